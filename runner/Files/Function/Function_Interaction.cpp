// Function_Interaction: the interaction builtin group: splash and media screens, message and question
// boxes, input queries, file choosers, the keyboard and mouse queries and the high-score builtins.
#include "Files/Function/Function_Interaction.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Whitelist.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/Linux/InputQuery.h"
#include "Files/Platform/Linux/PlatformM.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Score.h"
#include "Files/Support/Linux/Support_StubsM.h"
#include "Linux/VorrimakM.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------------------

struct SSplash {
    // Owned by this struct: F_SplashSetCaption makes the copy with String_Duplicate and frees the
    // previous one. Null means no caption.
    char* caption;
    // The setters change these flags one by one, while SetShowFlags writes fullscreen and main
    // together as opposites.
    bool fullscreen, main, border, top, adapt, cursor, interrupt, stopKey, stopMouse;
    int32_t width, height;
    int32_t colour;
    double scale;
};
// Starts zeroed, so the caption is null, the flags are false and the scale is 0 until a script
// sets them.
SSplash s_Splash = {};
bool s_DoubleClick = true;

// Numeric arguments are taken without a kind check (Arg_Number: the number of a real or an integer, 0 for
// any other kind, so that no argument of these builtins ends the game), rounded to the nearest (halves
// to even) through a 64-bit whole number: beyond int32 its low 32 bits, and 0 for NaN and infinities.
int32_t ArgNearest(const Value* args, int i) { return static_cast<int32_t>(std::lrint(Arg_Number(args, i))); }
// The same toward zero, clamped to the int range; NaN gives 0.
int32_t ArgTrunc(const Value* args, int i) { return Real_TruncClamped(Arg_Number(args, i)); }

// The caption of the runner's dialogs: the window title, else the game's display name.
const char* Caption()
{
    const char* caption = GR_Window_GetCaption();
    if (caption == nullptr) caption = g_GameOptions.displayName;
    // Both sources can be null. The result goes straight to the dialogs as a C string, so the
    // chain ends in an empty text.
    return caption != nullptr ? caption : "";
}

// A copy of a script text with "#" turned into line breaks; the script's own string is left as it is.
std::string HashToNewline(const char* text)
{
    // The conversion works in place on a C string, so the copy carries its own terminator inside
    // the buffer. "a#b" becomes four characters with the terminator. Building the result from
    // c_str() stops at the first terminator and so drops the added one again, leaving three. A
    // null text gives an empty string, and even then &copy[0] is a valid character.
    std::string copy(text != nullptr ? text : "");
    copy.push_back('\0');
    String_HashToNewline(&copy[0]);
    return std::string(copy.c_str());
}

// Keeps a connected debugger's link alive while a modal dialog blocks the main thread.
template <typename F> auto WithDebuggerGuard(F dialog) -> decltype(dialog())
{
    // The connection state is read once, before the dialog, so that start and stop stay paired
    // even if the debugger connects or drops while the dialog is open.
    bool connected = Debug_IsConnected();
    if (connected) Debug_StartServiceThread();
    // The answer is held in a variable so that the service thread can be stopped before returning.
    // The dialog must therefore return a value; a void one would not compile.
    auto answer = dialog();
    if (connected) Debug_StopServiceThread();
    return answer;
}

// ---------------------------------------------------------------------------------------------------
// Splash and media screens (stored only: nothing is shown on this platform)
// ---------------------------------------------------------------------------------------------------

void F_SplashSetCaption(Value*, CInstance*, CInstance*, int, Value* args)
{
    MemoryManager::Free(s_Splash.caption);
    const char* text = Arg_Text(args, 0);
    // A copy is kept because the caption outlives the call, while the argument's text belongs to
    // the script.
    s_Splash.caption = text != nullptr ? String_Duplicate(text) : nullptr;
}

// Defines one setter per flag. The number is rounded first and then compared with 1, halves going
// to even: 0.5 rounds to 0 and clears the flag, 0.6 rounds to 1 and sets it, and negative numbers
// clear it.
#define SPLASH_FLAG(NAME, FIELD) \
    void NAME(Value*, CInstance*, CInstance*, int, Value* args) { s_Splash.FIELD = ArgNearest(args, 0) >= 1; }
SPLASH_FLAG(F_SplashSetFullscreen, fullscreen)
SPLASH_FLAG(F_SplashSetBorder, border)
SPLASH_FLAG(F_SplashSetAdapt, adapt)
SPLASH_FLAG(F_SplashSetTop, top)
SPLASH_FLAG(F_SplashSetMain, main)
SPLASH_FLAG(F_SplashSetCursor, cursor)
SPLASH_FLAG(F_SplashSetInterrupt, interrupt)
SPLASH_FLAG(F_SplashSetStopKey, stopKey)
SPLASH_FLAG(F_SplashSetStopMouse, stopMouse)
#undef SPLASH_FLAG

void F_SplashSetSize(Value*, CInstance*, CInstance*, int, Value* args)
{
    s_Splash.width = ArgNearest(args, 0);
    s_Splash.height = ArgNearest(args, 1);
}

void F_SplashSetColor(Value*, CInstance*, CInstance*, int, Value* args) { s_Splash.colour = ArgNearest(args, 0); }
void F_SplashSetScale(Value*, CInstance*, CInstance*, int, Value* args) { s_Splash.scale = Arg_Number(args, 0); }

// The media players show nothing here and report success: only the input is cleared.
void F_SplashShowMedia(Value*, CInstance*, CInstance*, int, Value*) { IO_Clear(); }

// Argument 1 is the fullscreen switch shared by show_image, show_video and show_text. For a whole
// number, > 0 and < 1 exclude each other, so exactly one of the two flags ends up set: 1 gives
// fullscreen, 0 gives main.
void SetShowFlags(const Value* args)
{
    s_Splash.fullscreen = ArgNearest(args, 1) > 0;
    s_Splash.main = ArgNearest(args, 1) < 1;
}

void F_ShowImageOrVideo(Value*, CInstance*, CInstance*, int, Value* args)
{
    SetShowFlags(args);
    IO_Clear();
}

// Does the same as F_ShowImageOrVideo and also keeps argument 2 as the colour.
void F_ShowText(Value*, CInstance*, CInstance*, int, Value* args)
{
    SetShowFlags(args);
    s_Splash.colour = ArgNearest(args, 2);
    IO_Clear();
}

// ---------------------------------------------------------------------------------------------------
// Messages and questions
// ---------------------------------------------------------------------------------------------------

// The text of show_message: a string with "#" as line breaks, or a number printed as an integer when it
// is one, else with two decimals. False for a string without text.
bool MessageText(const Value* arg, std::string* text)
{
    // A string without text returns false and leaves *text untouched; the callers then return with
    // the result they set beforehand.
    if (Value_IsString(arg)) {
        if (arg->str == nullptr) return false;
        *text = HashToNewline(arg->str);
        return true;
    }
    double value = Value_NumberOrZero(arg);
    // Examples: 3.0 equals its rounded self and prints as "3"; 2.5 rounds to 2, differs, and
    // prints as "2.50"; 2.999 rounds to 3, differs, and prints as "3.00". snprintf stops at 62
    // characters and a terminator, so a very large number is cut rather than written past the
    // buffer.
    char buffer[64];
    // A whole number is printed whole, in 64 bits so that one past the int range keeps its digits.
    if (value == double(std::lrint(value)))
        std::snprintf(buffer, 63, "%lld", static_cast<long long>(Real_ToInt64(value)));
    else
        std::snprintf(buffer, 63, "%.2f", value);
    *text = buffer;
    return true;
}

void F_ShowMessage(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // Set first, so a string without text still answers 1, although no box is shown and the input
    // is not cleared.
    Value_SetReal(result, 1.0);
    std::string text;
    if (!MessageText(&args[0], &text)) return;
    // The base library's message: a modal box when dialogs are up, else the console line.
    WithDebuggerGuard([&] {
        ShowMessage(text.c_str());
        // WithDebuggerGuard stores what the dialog returns, so this lambda hands back a dummy
        // value.
        return 0;
    });
    // The box blocks the game while it is open. Clearing afterwards keeps key and button states
    // from around the dialog from being taken as game input in the next step.
    IO_Clear();
}

// Uses the same text rules as F_ShowMessage, but without the debugger guard, which serves dialogs
// that block. The 1 set first remains only for a string without text; otherwise the number from
// InputQuery_ShowMessageAsync replaces it.
void F_ShowMessageAsync(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 1.0);
    std::string text;
    if (!MessageText(&args[0], &text)) return;
    Value_SetReal(result, InputQuery_ShowMessageAsync(Caption(), text.c_str()));
    IO_Clear();
}

void F_ShowQuestion(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // HashToNewline turns a missing text into an empty one, so the question is still asked,
    // whereas F_ShowMessage returns early in that case.
    std::string text = HashToNewline(Arg_Text(args, 0));
    bool answer = WithDebuggerGuard([&] { return ShowQuestion(Caption(), text.c_str()); });
    Value_SetReal(result, answer ? 1.0 : 0.0);
    IO_Clear();
}

// Asks without blocking: the result is the number InputQuery_ShowQuestionAsync gives for the
// request, not the player's answer.
void F_ShowQuestionAsync(Value* result, CInstance*, CInstance*, int, Value* args)
{
    std::string text = HashToNewline(Arg_Text(args, 0));
    Value_SetReal(result, InputQuery_ShowQuestionAsync(Caption(), text.c_str()));
    IO_Clear();
}

void F_ShowError(Value*, CInstance*, CInstance*, int, Value* args)
{
    // The flag is compared unrounded, so exactly 0.5 counts as true; through ArgNearest it would
    // round to 0.
    ShowErrorReport(Arg_Text(args, 0), Arg_Number(args, 1) >= 0.5);
}

// Builtins that only log that they are not supported; some clear the input and give real 0 or 1.
void LogOnly(Value* result, const char* line, bool clear, int value)
{
    // The line goes through "%s" so that a percent sign in it could not be read as a format.
    g_Console.Output("%s", line);
    // A negative value means that the builtin leaves its result untouched.
    if (value >= 0) Value_SetReal(result, value);
    if (clear) IO_Clear();
}

// Stamps out a builtin from its console line, whether it clears the input, and its result, where
// -1 stands for none. For instance, show_message_ext clears and answers 1, load_info answers 0
// without clearing, and the message_ settings only log.
#define LOG_ONLY(NAME, LINE, CLEAR, RESULT) \
    void NAME(Value* result, CInstance*, CInstance*, int, Value*) { LogOnly(result, LINE, CLEAR, RESULT); }
LOG_ONLY(F_ShowInfo, "show_info(str) not supported\n", true, -1)
LOG_ONLY(F_LoadInfo, "load_info(str) not supported\n", false, 0)
LOG_ONLY(F_ShowMessageExt, "show_message_ext(str,but1,but2,but3) not impleneted\n", true, 1)
LOG_ONLY(F_MessageBackground, "message_background(back) not impleneted\n", false, -1)
LOG_ONLY(F_MessageButton, "message_button(spr) not impleneted\n", false, -1)
LOG_ONLY(F_MessageAlpha, "message_alpha(alpha) not impleneted\n", false, -1)
LOG_ONLY(F_MessageTextFont, "message_text_font(name,size,color,style) not impleneted\n", false, -1)
LOG_ONLY(F_MessageButtonFont, "message_button_font(name,size,color,style) not impleneted\n", false, -1)
LOG_ONLY(F_MessageInputFont, "message_input_font(name,size,color,style) not impleneted\n", false, -1)
LOG_ONLY(F_MessageMouseColor, "message_mouse_color(col) not impleneted\n", false, -1)
LOG_ONLY(F_MessageInputColor, "message_input_color(col) not impleneted\n", false, -1)
LOG_ONLY(F_MessagePosition, "message_position(x,y) not impleneted\n", false, -1)
LOG_ONLY(F_MessageSize, "message_size(w,h)not impleneted\n", false, -1)
LOG_ONLY(F_MessageCaption, "message_caption(show,str) not impleneted\n", false, -1)
LOG_ONLY(F_ShowMenu, "show_menu(str,default) not implemented.\n", true, 0)
LOG_ONLY(F_ShowMenuPos, "show_menu_pos(X,Y,str,default) not implemented.\n", true, 0)
LOG_ONLY(F_GetColor, "get_color(def) is not implemented\n", true, 0)
#undef LOG_ONLY

// ---------------------------------------------------------------------------------------------------
// Input queries
// ---------------------------------------------------------------------------------------------------

// The default text of an input query: a string with "#" as line breaks, or a number in the given format.
// False for a string without text.
bool DefaultText(const Value* arg, const char* numberFormat, bool round, std::string* text)
{
    // numberFormat and round must agree: round passes an int and needs a format such as "%d",
    // while without it a double is passed, which needs one such as "%.2f". A mismatch is undefined
    // behaviour in snprintf.
    if (Value_IsString(arg)) {
        if (arg->str == nullptr) return false;
        *text = HashToNewline(arg->str);
        return true;
    }
    char buffer[64];
    // With 2.5 as the default, the rounded form gives "2", since halves go to even, and the other
    // gives "2.50".
    if (round)
        std::snprintf(buffer, 63, numberFormat, int(std::lrint(Value_NumberOrZero(arg))));
    else
        std::snprintf(buffer, 64, numberFormat, Value_NumberOrZero(arg));
    *text = buffer;
    return true;
}

void F_GetString(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The result starts as a string without text and stays so when the default has no text or the
    // dialog delivers none.
    Value_SetString(result, nullptr);
    std::string initial;
    if (!DefaultText(&args[1], "%.2f", false, &initial)) return;
    std::string prompt = HashToNewline(Arg_Text(args, 0));
    // Stays null unless the dialog delivers a text, so the check after the call tells an answer
    // from none.
    char* text = nullptr;
    WithDebuggerGuard([&] { return InputQuery_GetStringModal(Caption(), prompt.c_str(), initial.c_str(), &text); });
    // The buffer passes to the result here and must not be freed as well; F_GetInteger, which only
    // parses its text, frees it itself.
    if (text != nullptr) Value_SetStringOwned(result, text);
    IO_Clear();
}

void F_GetInteger(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The rounded default is the answer until the dialog delivers a text: a default of 7.6 answers
    // 8 if none comes back.
    Value_SetReal(result, double(std::lrint(Value_NumberOrZero(&args[1]))));
    std::string initial;
    if (!DefaultText(&args[1], "%d", true, &initial)) return;
    std::string prompt = HashToNewline(Arg_Text(args, 0));
    char* text = nullptr;
    WithDebuggerGuard([&] { return InputQuery_GetStringModal(Caption(), prompt.c_str(), initial.c_str(), &text); });
    if (text != nullptr) {
        // atof reads the leading number: "12abc" gives 12, and a text without a number gives 0
        // rather than the default.
        Value_SetReal(result, std::atof(text));
        MemoryManager::Free(text);
    }
    IO_Clear();
}

// Serves both get_integer_async and get_string_async. A numeric default is therefore shown as a
// whole number, while a string default is shown as it is apart from its line breaks. The result is
// 0 if the default has no text, otherwise the number InputQuery_GetStringAsync gives for the
// request.
void F_GetStringAsync(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    std::string initial;
    if (!DefaultText(&args[1], "%d", true, &initial)) return;
    std::string prompt = HashToNewline(Arg_Text(args, 0));
    Value_SetReal(result, InputQuery_GetStringAsync(Caption(), prompt.c_str(), initial.c_str()));
}

void F_GetLoginAsync(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    // Needs exactly two strings; with anything else no dialog is requested and the result is left
    // as it was. The texts are passed on as they are, without turning "#" into line breaks.
    if (argc != 2 || !Value_IsString(&args[0]) || !Value_IsString(&args[1])) return;
    Value_SetReal(result, InputQuery_GetLoginAsync(args[0].str, args[1].str));
}

// The names chosen for opening; nothing on this platform reads them.
SWhitelistEntry* s_OpenChosen = nullptr;

// Asks the platform's chooser (there is none on this platform, so the name stays empty); a chosen name
// joins the open list or the save list, which the save-area mapping accepts as it stands.
void GetFilename(Value* result, int argc, Value* args, int wanted, bool save)
{
    // The empty name is the answer for wrong arguments as well as for no choice, so a script tests
    // for one value only.
    Value_SetString(result, "");
    // wanted is 2 for the plain builtins and 4 for the _ext ones. The count is checked before args
    // is read, and the loop stops at the first argument that is not a string.
    bool strings = argc == wanted;
    for (int i = 0; strings && i < argc; ++i) strings = Value_IsString(&args[i]);
    if (strings) {
        const char* filter = args[0].str;
        const char* name = args[1].str;
        // The two-argument form has no directory or title and passes null for both.
        const char* directory = wanted == 4 ? args[2].str : nullptr;
        const char* title = wanted == 4 ? args[3].str : nullptr;
        const char* chosen = save ? Platform_GetSaveFileName(filter, name, directory, title)
                                  : Platform_GetOpenFileName(filter, name, directory, title);
        if (chosen != nullptr) {
            // The name is listed before the script receives it, so a name chosen for saving is
            // already in File_Whitelist when the script first uses it.
            Whitelist_Add(save ? &File_Whitelist : &s_OpenChosen, chosen, false);
            Value_SetString(result, chosen);
        }
    }
    // Runs on each path, even when the arguments were wrong and no chooser was asked.
    IO_Clear();
}

void F_GetOpenFilename(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    GetFilename(result, argc, args, 2, false);
}

void F_GetSaveFilename(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    GetFilename(result, argc, args, 2, true);
}

void F_GetOpenFilenameExt(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    GetFilename(result, argc, args, 4, false);
}

void F_GetSaveFilenameExt(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    GetFilename(result, argc, args, 4, true);
}

void F_GetDirectory(Value* result, CInstance*, CInstance*, int, Value*)
{
    g_Console.Output("get_directory(dname) not implemented.\n");
    Value_SetString(result, "");
    IO_Clear();
}

void F_GetDirectoryAlt(Value* result, CInstance*, CInstance*, int, Value*)
{
    g_Console.Output("get_directory_alt(capt,root) not implemented.\n");
    Value_SetString(result, "");
    IO_Clear();
}

// ---------------------------------------------------------------------------------------------------
// Keyboard, mouse and joystick
// ---------------------------------------------------------------------------------------------------

bool KeyTest(int key, bool (*test)(int))
{
    // Codes 0 and 1 are not keys but questions about the whole keyboard: 0 asks whether no key
    // passes the test, 1 whether any does. The scan starts at 2 to leave these two codes out and
    // stops at the first hit. With only key 65 down, code 1 gives true and code 0 gives false.
    if (key == 0 || key == 1) {
        bool any = false;
        for (int k = 2; k < IO_KEY_COUNT && !any; ++k) any = test(k);
        return key == 0 ? !any : any;
    }
    // The range is checked before the test is called, so a negative or too large code from a
    // script answers false and is not used as a key.
    return key >= 2 && key < IO_KEY_COUNT && test(key);
}

void F_KeyboardCheck(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, KeyTest(ArgNearest(args, 0), IO_KeyDown) ? 1.0 : 0.0);
}

void F_KeyboardCheckPressed(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The special codes follow the test passed in: here 0 asks whether no key was pressed, which
    // can be true while a key is still held.
    Value_SetReal(result, KeyTest(ArgNearest(args, 0), IO_KeyPressed) ? 1.0 : 0.0);
}

void F_KeyboardCheckReleased(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, KeyTest(ArgNearest(args, 0), IO_KeyReleased) ? 1.0 : 0.0);
}

void F_KeyboardSetMap(Value*, CInstance*, CInstance*, int, Value* args)
{
    IO_SetKeyboardMap(ArgNearest(args, 0), ArgNearest(args, 1));
}

void F_KeyboardGetMap(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, IO_GetKeyboardMap(ArgNearest(args, 0)));
}

void F_KeyboardUnsetMap(Value*, CInstance*, CInstance*, int, Value*) { IO_ResetKeyboardMap(); }

// Clears a single key. The code goes to IO_KeyClear directly, so 0 and 1 do not get the meaning
// they have in KeyTest.
void F_KeyboardClear(Value*, CInstance*, CInstance*, int, Value* args)
{
    // Waiting events are taken in first; one still in the queue could otherwise set the key again
    // right after it was cleared.
    ProcessMessages();
    IO_KeyClear(ArgNearest(args, 0));
}

bool ButtonTest(int button, int device, bool (*test)(int, int))
{
    // The special codes differ from those of KeyTest: here -1 means any of the three buttons and 0
    // means none of them. With only button 2 down, -1 and 2 give true while 0, 1 and 3 give false.
    // Other codes give false without calling the test.
    switch (button) {
    case -1: return test(1, device) || test(2, device) || test(3, device);
    case 0: return !(test(1, device) || test(2, device) || test(3, device));
    case 1:
    case 2:
    case 3: return test(button, device);
    default: return false;
    }
}

// The mouse_ checks look at device 0; the device_mouse_ builtins below take the device from the
// script.
void F_MouseCheckButton(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, ButtonTest(ArgNearest(args, 0), 0, IO_ButtonDown) ? 1.0 : 0.0);
}

void F_MouseCheckButtonPressed(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, ButtonTest(ArgNearest(args, 0), 0, IO_ButtonPressed) ? 1.0 : 0.0);
}

void F_MouseCheckButtonReleased(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, ButtonTest(ArgNearest(args, 0), 0, IO_ButtonReleased) ? 1.0 : 0.0);
}

void F_MouseWheelUp(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, IO_WheelUp(0) ? 1.0 : 0.0);
}

void F_MouseWheelDown(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, IO_WheelDown(0) ? 1.0 : 0.0);
}

void F_MouseClear(Value*, CInstance*, CInstance*, int, Value* args)
{
    ProcessMessages();
    if (ArgTrunc(args, 0) == -1) {
        // -1 stands for the three buttons, as in ButtonTest, so each is cleared in turn.
        for (int b = 1; b <= 3; ++b) IO_ButtonClear(b, 0);
    } else {
        IO_ButtonClear(ArgNearest(args, 0), 0);
    }
}

void F_IoClear(Value*, CInstance*, CInstance*, int, Value*)
{
    // As in F_KeyboardClear, events still waiting are taken in before the clear, so that they are
    // wiped with the rest.
    ProcessMessages();
    IO_Clear();
}

// Takes in waiting events without clearing, so a script that loops within one step can see new
// input.
void F_IoHandle(Value*, CInstance*, CInstance*, int, Value*) { ProcessMessages(); }

void F_DeviceMouseDbclickEnable(Value*, CInstance*, CInstance*, int argc, Value* args)
{
    // A call without exactly one real argument changes nothing. The comparison is strict: 0.5
    // itself switches the setting off.
    if (argc == 1 && Value_IsReal(&args[0])) s_DoubleClick = args[0].real > 0.5;
}

// Keyboard emulation, waits and the old joystick builtins do nothing here.
void F_Nothing(Value*, CInstance*, CInstance*, int, Value*) {}

// ---------------------------------------------------------------------------------------------------
// High scores
// ---------------------------------------------------------------------------------------------------

void F_HighscoreShow(Value*, CInstance*, CInstance*, int, Value* args)
{
    // The input is cleared after the table was shown, so keys used there do not carry over into
    // the game.
    HighScore_Show(ArgNearest(args, 0));
    IO_Clear();
}

void F_HighscoreSetBackground(Value*, CInstance*, CInstance*, int, Value* args)
{
    HighScore_Settings.background = ArgNearest(args, 0);
}

void F_HighscoreSetBorder(Value*, CInstance*, CInstance*, int, Value* args)
{
    HighScore_Settings.border = Arg_Number(args, 0) >= 0.5;
}

void F_HighscoreSetFont(Value*, CInstance*, CInstance*, int, Value* args)
{
    const char* name = Arg_Text(args, 0);
    // Without a name the whole call is dropped, so the font size keeps its old value too.
    if (name == nullptr) return;
    // The address of the field is passed so that the stored text can be replaced.
    HighScore_SetText(&HighScore_Settings.fontName, name);
    HighScore_Settings.fontSize = ArgNearest(args, 1);
    g_Console.Output("Function F_HighscoreSetFont has no implementation.\n\n");
}

void F_HighscoreSetStrings(Value*, CInstance*, CInstance*, int, Value* args)
{
    HighScore_SetText(&HighScore_Settings.caption, Arg_Text(args, 0));
    HighScore_SetText(&HighScore_Settings.nobody, Arg_Text(args, 1));
    HighScore_SetText(&HighScore_Settings.escape, Arg_Text(args, 2));
}

// Colours pass through ArgNearest, which keeps the low 32 bits, and are then taken as unsigned.
// 4294967295 becomes -1 as an int and 4294967295 again after the cast, so the full unsigned range
// survives.
void F_HighscoreSetColors(Value*, CInstance*, CInstance*, int, Value* args)
{
    HighScore_Settings.backColour = uint32_t(ArgNearest(args, 0));
    HighScore_Settings.newColour = uint32_t(ArgNearest(args, 1));
    HighScore_Settings.otherColour = uint32_t(ArgNearest(args, 2));
}

// Writes the settings before showing the table, so this call already uses them. They go to the
// same HighScore_Settings as the highscore_set_ builtins and stay in force for later calls. The
// back colour and the caption texts are not among the arguments and keep their values.
void F_HighscoreShowExt(Value*, CInstance*, CInstance*, int, Value* args)
{
    HighScore_Settings.background = ArgNearest(args, 1);
    HighScore_Settings.border = Arg_Number(args, 2) >= 0.5;
    HighScore_Settings.newColour = uint32_t(ArgNearest(args, 3));
    HighScore_Settings.otherColour = uint32_t(ArgNearest(args, 4));
    HighScore_SetText(&HighScore_Settings.fontName, Arg_Text(args, 5));
    HighScore_Settings.fontSize = ArgNearest(args, 6);
    HighScore_Show(ArgNearest(args, 0));
    IO_Clear();
}

void F_HighscoreClear(Value*, CInstance*, CInstance*, int, Value*) { HighScore_Clear(); }

void F_HighscoreAdd(Value*, CInstance*, CInstance*, int, Value* args)
{
    HighScore_Add(Arg_Text(args, 0), ArgNearest(args, 1));
}

void F_HighscoreAddCurrent(Value*, CInstance*, CInstance*, int, Value*)
{
    // Enters the game's current score under a fixed name, where F_HighscoreAdd takes both from the
    // script.
    HighScore_Add("DEFAULT", Run_Score);
    IO_Clear();
}

void F_HighscoreValue(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, HighScore_GetValue(ArgNearest(args, 0)));
}

void F_HighscoreName(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetString(result, HighScore_GetName(ArgNearest(args, 0)));
}

void F_DrawHighscore(Value*, CInstance*, CInstance*, int, Value* args)
{
    // The layout in 64 bits: corners far apart cannot overflow it.
    int64_t x = ArgNearest(args, 0);
    // The arguments are two corners: x and y of the first, then x and y of the second. With 100,
    // 50, 300, 250 the width is 200 and a row is 200 / 10 = 20 high, so place 3 is drawn at y = 50
    // + 2 * 20 = 90.
    int64_t y = ArgNearest(args, 1);
    // The difference is taken from the unrounded corners and rounded once, so the rounding errors
    // of two corners do not add up.
    int64_t width = Real_NearestClamped(Arg_Number(args, 2) - Arg_Number(args, 0));
    // The row height is rounded to a whole number before it is multiplied, which keeps the rows
    // evenly spaced: a height of 96 gives rows of 10, not 9.6.
    int64_t row = Real_NearestClamped((Arg_Number(args, 3) - Arg_Number(args, 1)) / 10.0);
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place) {
        int64_t rowY = y + (place - 1) * row;
        const char* name = HighScore_GetName(place);
        // A place without a name draws an empty text; its score is still drawn.
        GR_Text_Draw(float(x), float(rowY), name != nullptr ? name : "", -1, -1);
        char score[256];
        std::snprintf(score, sizeof score, "%d", HighScore_GetValue(place));
        // Measured with the same last two arguments that the drawing call gets, so that the width
        // fits the text as drawn.
        int textWidth = GR_Text_StringWidth(score, -1, -1);
        // Aligns the score to the right edge: with x = 100, width = 200 and a score 30 wide, it
        // starts at 270 and ends at 300.
        GR_Text_Draw(float(x + width - textWidth), float(rowY), score, -1, -1);
    }
}

}  // namespace

// Opens KeyTest to code outside this file, including its codes 0 for no key and 1 for any key.
bool Keyboard_CheckState(int key) { return KeyTest(key, IO_KeyDown); }

// The mouse checks of one of the ten pointer devices; a device outside them shows no button.
void F_DeviceMouseCheckButton(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // Scripts pass the device first and the button second, while ButtonTest takes the button
    // first, hence the swapped indexes. For a device that shows no button, code 0 answers 1, since
    // it asks whether none is down.
    Value_SetReal(result, ButtonTest(ArgNearest(args, 1), ArgNearest(args, 0), IO_ButtonDown) ? 1.0 : 0.0);
}

void F_DeviceMouseCheckButtonPressed(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // Uses the same swapped order and button codes as F_DeviceMouseCheckButton, but with the
    // pressed test.
    Value_SetReal(result, ButtonTest(ArgNearest(args, 1), ArgNearest(args, 0), IO_ButtonPressed) ? 1.0 : 0.0);
}

void F_DeviceMouseCheckButtonReleased(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, ButtonTest(ArgNearest(args, 1), ArgNearest(args, 0), IO_ButtonReleased) ? 1.0 : 0.0);
}

void F_DeviceMouseX(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, GR_Window_GetMouseRoomX(ArgNearest(args, 0)));
}

void F_DeviceMouseY(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, GR_Window_GetMouseRoomY(ArgNearest(args, 0)));
}

// A second name for the same check, so both must keep the same meaning for the special codes.
bool IO_KeyboardCheck(int key) { return Keyboard_CheckState(key); }

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord INTERACTION_BUILTINS[] = {
    {"splash_set_caption", F_SplashSetCaption, 1, true},
    {"splash_set_fullscreen", F_SplashSetFullscreen, 1, true},
    {"splash_set_border", F_SplashSetBorder, 1, true},
    {"splash_set_size", F_SplashSetSize, 2, true},
    {"splash_set_adapt", F_SplashSetAdapt, 1, true},
    {"splash_set_top", F_SplashSetTop, 1, true},
    {"splash_set_color", F_SplashSetColor, 1, true},
    {"splash_set_main", F_SplashSetMain, 1, true},
    {"splash_set_scale", F_SplashSetScale, 1, true},
    {"splash_set_cursor", F_SplashSetCursor, 1, true},
    {"splash_set_interrupt", F_SplashSetInterrupt, 1, true},
    {"splash_set_stop_key", F_SplashSetStopKey, 1, true},
    {"splash_set_stop_mouse", F_SplashSetStopMouse, 1, true},
    {"splash_show_video", F_SplashShowMedia, 2, true},
    {"splash_show_image", F_SplashShowMedia, 2, true},
    {"splash_show_text", F_SplashShowMedia, 2, true},
    {"show_image", F_ShowImageOrVideo, 3, true},
    {"show_video", F_ShowImageOrVideo, 3, true},
    {"show_text", F_ShowText, 4, true},
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_ShowInfo, 0},
    {"load_info", F_LoadInfo, 1},
    {"highscore_show", F_HighscoreShow, 1},
    {"highscore_set_background", F_HighscoreSetBackground, 1},
    {"highscore_set_border", F_HighscoreSetBorder, 1},
    {"highscore_set_font", F_HighscoreSetFont, 3},
    {"highscore_set_strings", F_HighscoreSetStrings, 3},
    {"highscore_set_colors", F_HighscoreSetColors, 3},
    {"highscore_show_ext", F_HighscoreShowExt, 7},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_add_current", F_HighscoreAddCurrent, 0},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
    {"show_message_ext", F_ShowMessageExt, 4},
    {"message_background", F_MessageBackground, 1},
    {"message_button", F_MessageButton, 1},
    {"message_alpha", F_MessageAlpha, 1},
    {"message_text_font", F_MessageTextFont, 4},
    {"message_button_font", F_MessageButtonFont, 4},
    {"message_input_font", F_MessageInputFont, 4},
    {"message_mouse_color", F_MessageMouseColor, 1},
    {"message_input_color", F_MessageInputColor, 1},
    {"message_position", F_MessagePosition, 2},
    {"message_size", F_MessageSize, 2},
    {"message_caption", F_MessageCaption, 2},
    {"show_menu", F_ShowMenu, 2},
    {"show_menu_pos", F_ShowMenuPos, 4},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_GetStringAsync, 2},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_color", F_GetColor, 1},
    {"get_open_filename", F_GetOpenFilename, 2},
    {"get_save_filename", F_GetSaveFilename, 2},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4},
    {"get_directory", F_GetDirectory, 1},
    {"get_directory_alt", F_GetDirectoryAlt, 2},
    {"keyboard_get_numlock", F_Nothing, 0},
    {"keyboard_set_numlock", F_Nothing, 1},
    {"keyboard_key_press", F_Nothing, 1},
    {"keyboard_key_release", F_Nothing, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_Nothing, 1},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"joystick_exists", F_Nothing, 1},
    {"joystick_direction", F_Nothing, 1},
    {"joystick_name", F_Nothing, 1},
    {"joystick_axes", F_Nothing, 1},
    {"joystick_buttons", F_Nothing, 1},
    {"joystick_has_pov", F_Nothing, 1},
    {"joystick_check_button", F_Nothing, 2},
    {"joystick_xpos", F_Nothing, 1},
    {"joystick_ypos", F_Nothing, 1},
    {"joystick_zpos", F_Nothing, 1},
    {"joystick_rpos", F_Nothing, 1},
    {"joystick_upos", F_Nothing, 1},
    {"joystick_vpos", F_Nothing, 1},
    {"joystick_pov", F_Nothing, 1},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"io_handle", F_IoHandle, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0},
    {"keyboard_wait", F_Nothing, 0},
    {"mouse_wait", F_Nothing, 0},
    {"browser_input_capture", F_Nothing, 1},
};

void InitInteractionFunctions()
{
    // The rows are added in one call and in table order. Since a row's position is its function
    // index, a row inserted in the middle would shift the index of those after it.
    Builtin_AddTable(INTERACTION_BUILTINS);
}
