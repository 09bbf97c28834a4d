// Variable_Global: the builtin variables of the game as a whole: script arguments, value constants, the
// current room with its backgrounds and views, score, lives and health, input, names and directories,
// frame rate and clock, the running event and the last error, closed by the six read-only system
// variables (os_ and browser_). Their ids follow the 84 instance ones.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Base/Date.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Event_Class.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/Linux/PlatformM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Linux/VorrimakM.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Conversions of this group: ints round the real itself (halves to even); bools are true from 1 up.
// ---------------------------------------------------------------------------------------------------

int32_t ToInt(const Value* in)
{
    // In the default rounding mode 2.5 gives 2, 3.5 gives 4 and 2.6 gives 3. Rounding happens
    // before the conversion, so fractions are not simply cut off.
    return Real_ToInt32(std::nearbyint(Variable_SetterReal(in)));
}

bool ToBool(const Value* in)
{
    // Because the value is rounded first, 0.5 becomes 0 and is false, while 0.6 becomes 1 and is
    // true. Negative numbers are false.
    return ToInt(in) >= 1;
}

float ToFloat(const Value* in)
{
    // A float keeps about seven significant digits, so 0.1 stored in such a field reads back as
    // roughly 0.1000000015.
    return static_cast<float>(Variable_SetterReal(in));
}

bool Real(Value* out, double d)
{
    *out = Value_MakeReal(d);
    // The constant result lets a getter write its value and report success in a single return
    // statement.
    return true;
}

// A new string value with a copy of the text; a string without text for null.
bool Text(Value* out, const char* text)
{
    *out = Value_MakeString(text);
    return true;
}

// Replaces an owned text with a copy of the value's text (null clears it).
void ReplaceText(char** field, const Value* in)
{
    MemoryManager::Free(*field);
    const char* text = Value_GetText(in);
    *field = text != nullptr ? String_Duplicate(text) : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Arguments and value constants
// ---------------------------------------------------------------------------------------------------

bool GV_ArgumentRelative(CInstance*, int, Value* out) { return Real(out, Code_GetArgumentRelative() ? 1.0 : 0.0); }

bool GV_Argument(CInstance*, int index, Value* out)
{
    // The index is checked against the number of arguments passed, not against the slots. If the
    // report returns, the read goes on: with three arguments, index 5 then reads slot 5 and index
    // 20 reads slot 0.
    if (index < 0 || index >= Variable_ArgumentCount) {
        ShowErrorReport("illegal access of argument, argument is not provided to script", true);
    }
    // An index outside the slots reads slot 0 rather than memory beyond them.
    int slot = index >= 0 && index < SCRIPT_ARGUMENT_SLOTS ? index : 0;
    // Like every getter, the out value is overwritten: callers hand in a value that holds nothing.
    *out = Value_MakeReal(0.0);
    // The element index has already been used to pick the slot, so the argument is copied whole,
    // an array included.
    Value_Copy(out, &Variable_Arguments[slot]);
    return true;
}

bool SV_Argument(CInstance*, int index, const Value* in)
{
    // The same fallback as in the getter, but without a report: a write to index 20 lands in slot
    // 0.
    int slot = index >= 0 && index < SCRIPT_ARGUMENT_SLOTS ? index : 0;
    // Raised before the write, because slots at or past both counts are taken to hold zero bytes
    // and are not saved or cleared by a script call. With 2 in use, a write to slot 5 raises this
    // to 6.
    if (slot >= Variable_ArgumentsUsed) Variable_ArgumentsUsed = slot + 1;
    // ARRAY_INDEX_NONE replaces the argument as a whole; index chose the slot and must not be used
    // again as an element.
    Value_SetArrayElement(&Variable_Arguments[slot], in, ARRAY_INDEX_NONE);
    return true;
}

template <int Slot>
bool GV_ArgumentN(CInstance*, int index, Value* out)
{
    *out = Value_MakeReal(0.0);
    // The slot is fixed by the template, so here index picks an element inside the argument's own
    // value. The result of the read is ignored and success reported, which is why out was set to 0
    // beforehand.
    Value_GetArrayElement(out, &Variable_Arguments[Slot], index);
    return true;
}

template <int Slot>
bool SV_ArgumentN(CInstance*, int index, const Value* in)
{
    // The same raise as in SV_Argument, needed for each write that can reach a slot nobody has
    // used yet.
    if (Slot >= Variable_ArgumentsUsed) Variable_ArgumentsUsed = Slot + 1;
    Value_SetArrayElement(&Variable_Arguments[Slot], in, index);
    return true;
}

bool GV_ArgumentCount(CInstance*, int, Value* out) { return Real(out, Variable_ArgumentCount); }
// Debug mode is on when the lowest header bit is clear: flags of 2 give 1, flags of 3 give 0.
bool GV_DebugMode(CInstance*, int, Value* out) { return Real(out, (g_LoadedGame.headerFlags & 1) == 0 ? 1.0 : 0.0); }

// The invalid pointer has all its bits set, which keeps it distinct from the null one below.
bool GV_PointerInvalid(CInstance*, int, Value* out)
{
    *out = Value_MakePointer(reinterpret_cast<void*>(intptr_t(-1)));
    return true;
}

bool GV_PointerNull(CInstance*, int, Value* out)
{
    *out = Value_MakePointer(nullptr);
    return true;
}

bool GV_Undefined(CInstance*, int, Value* out)
{
    *out = Value_MakeUndefined();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Room and game
// ---------------------------------------------------------------------------------------------------

bool GV_Room(CInstance*, int, Value* out) { return Real(out, Run_RoomIndex); }

bool SV_Room(CInstance*, int, const Value* in)
{
    // The room index is not assigned here. The change is handed to Command_RoomGoto, along with
    // the transition kind that SV_TransitionKind leaves at 0.
    Command_RoomGoto(ToInt(in), Run_TransitionKind);
    return true;
}

bool GV_RoomFirst(CInstance*, int, Value* out) { return Real(out, Room_First()); }
bool GV_RoomLast(CInstance*, int, Value* out) { return Real(out, Room_Last()); }
bool GV_TransitionKind(CInstance*, int, Value* out) { return Real(out, Run_TransitionKind); }

bool SV_TransitionKind(CInstance*, int, const Value* in)
{
    Run_TransitionKind = ToInt(in);
    g_Console.Output("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                     "SV_TransitionKind() .\n");
    // Whatever was asked for, 0 is what stays, so reading transition_kind after a write gives 0.
    Run_TransitionKind = 0;
    return true;
}

bool GV_TransitionSteps(CInstance*, int, Value* out) { return Real(out, 0.0); }
// Writes are accepted and discarded, so a script that sets the variable carries on, and reads keep
// giving 0.
bool SV_TransitionSteps(CInstance*, int, const Value*) { return true; }
bool GV_Score(CInstance*, int, Value* out) { return Real(out, Run_Score); }

bool SV_Score(CInstance*, int, const Value* in)
{
    // The score is a whole number: writing 10.5 stores 10 and writing 11.5 stores 12.
    Run_Score = ToInt(in);
    return true;
}

bool GV_Lives(CInstance*, int, Value* out) { return Real(out, Run_Lives); }

// Crossing below 1 raises the no-more-lives event (other 6) on every instance.
bool SV_Lives(CInstance*, int, const Value* in)
{
    // The old count is kept because the event belongs to the crossing, not to the state: going
    // from 1 to 0 raises it, going on from 0 to -1 does not. After lives are raised to 1 or more
    // again, the next drop raises it once more.
    int32_t old = Run_Lives;
    // Stored before the event is raised, so code run by the event reads the new count.
    Run_Lives = ToInt(in);
    if (old >= 1 && Run_Lives < 1) PerformEventAll(7, 6);
    return true;
}

bool GV_Health(CInstance*, int, Value* out) { return Real(out, Run_Health); }

// Crossing to 0 or below raises the no-more-health event (other 9) on every instance.
bool SV_Health(CInstance*, int, const Value* in)
{
    double old = Run_Health;
    // Unlike lives, health keeps its fraction: 0.4 is still above 0 and raises nothing, and a
    // later write of 0 does. It too is stored before the event.
    Run_Health = Variable_SetterReal(in);
    if (old > 0.0 && Run_Health <= 0.0) PerformEventAll(7, 9);
    return true;
}

bool GV_GameId(CInstance*, int, Value* out) { return Real(out, g_LoadedGame.gameId); }
// Reads as a string without text, whatever game is loaded.
bool GV_GameGuid(CInstance*, int, Value* out) { return Text(out, nullptr); }
bool GV_GameDisplayName(CInstance*, int, Value* out) { return Text(out, g_GameOptions.displayName); }

bool GV_GameProjectName(CInstance*, int, Value* out)
{
    const char* name = Runner_GetProjectName();
    // A missing name becomes empty text, since a null would give a string value without text.
    return Text(out, name != nullptr ? name : "");
}

bool GV_GameSaveId(CInstance*, int, Value* out) { return Text(out, Platform_GetSavePrePend()); }
bool GV_WorkingDirectory(CInstance*, int, Value* out) { return Text(out, Variable_GetWorkingDirectory()); }

bool GV_TempDirectory(CInstance*, int, Value* out)
{
    char* directory = File_GetTempDirectory();
    // Text makes its own copy, so the directory block is freed right after it and must not be
    // freed before.
    Text(out, directory);
    MemoryManager::Free(directory);
    return true;
}

bool GV_ProgramDirectory(CInstance*, int, Value* out)
{
    char* directory = File_GetDirectory(Platform_GetExeName());
    if (directory != nullptr) {
        size_t length = strlen(directory);
        // Removes a single trailing separator of either kind: "/games/demo/" becomes
        // "/games/demo". The length test keeps an empty path from being indexed before its start,
        // and a lone "/" becomes empty text.
        if (length > 0 && (directory[length - 1] == '/' || directory[length - 1] == '\\')) directory[length - 1] = '\0';
    }
    // The null case is replaced by empty text, so the variable reads as a string with text even
    // when no directory could be found.
    Text(out, directory != nullptr ? directory : "");
    MemoryManager::Free(directory);
    return true;
}

bool GV_InstanceCount(CInstance*, int, Value* out)
{
    // Without a room there are no instances to count, so the value is 0.
    return Real(out, Run_Room != nullptr ? Run_Room->GetInstanceCount() : 0);
}

bool GV_InstanceId(CInstance*, int index, Value* out)
{
    if (Run_Room != nullptr && index >= 0 && index < Run_Room->GetInstanceCount()) {
        CInstance* inst = Run_Room->GetActiveList()->GetHead();
        // The list has no direct access, so each read walks from the head; a script that loops
        // over all n indices takes about n * n / 2 steps. The null test ends the walk should the
        // list be shorter than the count.
        for (int i = 0; i < index && inst != nullptr; ++i) inst = inst->GetListNext();
        if (inst != nullptr) return Real(out, inst->GetID());
    }
    // Reached without a room, for an index outside the count, and when the walk ran out of
    // instances.
    return Real(out, -4.0);
}

// ---------------------------------------------------------------------------------------------------
// Current room fields: without a room, reads give 0 and writes change nothing.
// ---------------------------------------------------------------------------------------------------

template <int32_t CRoom::*Field>
bool GV_RoomInt(CInstance*, int, Value* out)
{
    // The field is a template argument, so each room variable gets a plain function of its own
    // that fits the getter type of the registry.
    return Real(out, Run_Room != nullptr ? Run_Room->*Field : 0);
}

template <int32_t CRoom::*Field>
bool SV_RoomInt(CInstance*, int, const Value* in)
{
    // The number goes straight into the field with no range check, which is why room_speed has a
    // setter of its own.
    if (Run_Room != nullptr) Run_Room->*Field = ToInt(in);
    return true;
}

template <bool CRoom::*Field>
bool GV_RoomBool(CInstance*, int, Value* out)
{
    return Real(out, Run_Room != nullptr && Run_Room->*Field ? 1.0 : 0.0);
}

template <bool CRoom::*Field>
bool SV_RoomBool(CInstance*, int, const Value* in)
{
    // Goes through ToBool, so a written 0.5 counts as false.
    if (Run_Room != nullptr) Run_Room->*Field = ToBool(in);
    return true;
}

// Without a room this gives a string without text rather than a number.
bool GV_RoomCaption(CInstance*, int, Value* out) { return Text(out, Run_Room != nullptr ? Run_Room->GetCaption() : nullptr); }

bool SV_RoomCaption(CInstance*, int, const Value* in)
{
    if (Run_Room != nullptr) Run_Room->SetCaption(Value_GetText(in));
    return true;
}

bool SV_RoomSpeed(CInstance*, int, const Value* in)
{
    int32_t speed = ToInt(in);
    // The test comes after rounding, so 0.5 is refused as 0 while 0.6 passes as 1. It also comes
    // before the room test, so a bad speed is reported even when there is no room to change.
    if (speed < 1) {
        ShowErrorReport("Trying to set the room speed to a value <= 0.", false);
        // False tells the caller that the write was refused; a write that is merely dropped for
        // want of a room returns true.
        return false;
    }
    if (Run_Room != nullptr) Run_Room->SetSpeed(speed);
    return true;
}

// The 0u keeps both branches unsigned, so a colour with its top bit set reads as a positive
// number. background_blend, in contrast, reads as signed.
bool GV_BackgroundColour(CInstance*, int, Value* out) { return Real(out, Run_Room != nullptr ? Run_Room->colour : 0u); }

bool SV_BackgroundColour(CInstance*, int, const Value* in)
{
    // A negative number wraps when cast: -1 is stored with all 32 bits set.
    if (Run_Room != nullptr) Run_Room->colour = static_cast<uint32_t>(ToInt(in));
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Background and view records: the array index names the record, 0 outside 0 to 7.
// ---------------------------------------------------------------------------------------------------

int Layer(int index)
{
    return index >= 0 && index < ROOM_LAYERS ? index : 0;
}

// Specialised for each record type, so that GV_Record and SV_Record can serve backgrounds and
// views with the same code. Another record type would need its own specialisation before it could
// be used with them.
template <typename Record>
Record* RecordAt(int index);

template <>
SRoomBackground* RecordAt<SRoomBackground>(int index)
{
    return Run_Room != nullptr ? Run_Room->GetBackground(Layer(index)) : nullptr;
}

template <>
SRoomView* RecordAt<SRoomView>(int index)
{
    return Run_Room != nullptr ? Run_Room->GetView(Layer(index)) : nullptr;
}

// The type of the field is a template argument beside the field itself, so that the conversion is
// chosen at compile time. The plain return at the end serves the signed integer and float fields.
template <typename Record, typename T, T Record::*Field>
bool GV_Record(CInstance*, int index, Value* out)
{
    Record* record = RecordAt<Record>(index);
    if (record == nullptr) return Real(out, 0.0);
    if constexpr (std::is_same_v<T, bool>) return Real(out, record->*Field ? 1.0 : 0.0);
    // The blend colour reads as the signed word it is stored as.
    if constexpr (std::is_same_v<T, uint32_t>) return Real(out, static_cast<int32_t>(record->*Field));
    return Real(out, static_cast<double>(record->*Field));
}

// The counterpart of GV_Record. Float fields keep fractions, bool fields go through ToBool, and
// the integer fields are rounded, so 2.5 written to an int field stores 2.
template <typename Record, typename T, T Record::*Field>
bool SV_Record(CInstance*, int index, const Value* in)
{
    Record* record = RecordAt<Record>(index);
    // Without a room the write is dropped and still reported as done, so no error follows.
    if (record == nullptr) return true;
    if constexpr (std::is_same_v<T, bool>) {
        record->*Field = ToBool(in);
    } else if constexpr (std::is_same_v<T, float>) {
        record->*Field = ToFloat(in);
    } else {
        // For the unsigned blend colour the cast wraps, so -1 is stored with all bits set, and
        // GV_Record reads it back as -1.
        record->*Field = static_cast<T>(ToInt(in));
    }
    return true;
}

template <bool Height>
bool GV_BackgroundSize(CInstance*, int index, Value* out)
{
    SRoomBackground* record = RecordAt<SRoomBackground>(index);
    // The record only names a background by index; the size is taken from that background and
    // leaves out the record's xscale and yscale. An index without a background gives 0.
    CBackground* background = record != nullptr ? Background_Get(record->index) : nullptr;
    if (background == nullptr) return Real(out, 0.0);
    return Real(out, Height ? background->GetHeight() : background->GetWidth());
}

bool GV_ViewCurrent(CInstance*, int, Value* out) { return Real(out, Run_ViewCurrent); }

// ---------------------------------------------------------------------------------------------------
// Input (mouse device 0)
// ---------------------------------------------------------------------------------------------------

bool GV_MouseX(CInstance*, int, Value* out) { return Real(out, GR_Window_GetMouseRoomX(0)); }
bool GV_MouseY(CInstance*, int, Value* out) { return Real(out, GR_Window_GetMouseRoomY(0)); }
bool GV_MouseButton(CInstance*, int, Value* out) { return Real(out, IO_GetCurrentButton(0)); }

bool SV_MouseButton(CInstance*, int, const Value* in)
{
    int button = ToInt(in);
    // Numbers outside 1 to 3 are ignored but reported as success, so writing 0 does not clear the
    // current button.
    if (button >= 1 && button <= 3) IO_SetCurrentButton(button, 0);
    return true;
}

bool GV_MouseLastButton(CInstance*, int, Value* out) { return Real(out, IO_GetLastButton(0)); }

bool SV_MouseLastButton(CInstance*, int, const Value* in)
{
    int button = ToInt(in);
    // The same range as for the current button: other numbers leave the last button as it was.
    if (button >= 1 && button <= 3) IO_SetLastButton(button, 0);
    return true;
}

bool GV_KeyboardKey(CInstance*, int, Value* out) { return Real(out, IO_GetCurrentKey()); }

bool SV_KeyboardKey(CInstance*, int, const Value* in)
{
    int key = ToInt(in);
    // Keys outside the table of IO_KEY_COUNT entries are dropped, while the write still counts as
    // done.
    if (key >= 0 && key < IO_KEY_COUNT) IO_SetCurrentKey(key);
    return true;
}

bool GV_KeyboardLastKey(CInstance*, int, Value* out) { return Real(out, IO_GetLastKey()); }

bool SV_KeyboardLastKey(CInstance*, int, const Value* in)
{
    // No range test is made here, unlike for the current key: the rounded number is passed on as
    // it is.
    IO_SetLastKey(ToInt(in));
    return true;
}

bool GV_KeyboardLastChar(CInstance*, int, Value* out)
{
    // A character takes at most 4 bytes in UTF-8, so 8 leave room for the terminator.
    char text[8] = {};
    char* cursor = text;
    // The encoder moves the cursor past the bytes it wrote, so the terminator belongs at the
    // cursor afterwards.
    UTF8_EncodeChar(&cursor, IO_GetLastChar());
    *cursor = '\0';
    return Text(out, text);
}

bool SV_KeyboardLastChar(CInstance*, int, const Value* in)
{
    const char* text = Value_GetText(in);
    // A value without text changes nothing, while empty text sets the character to 0, its
    // terminator.
    if (text != nullptr) IO_SetLastChar(text[0]);
    return true;
}

bool GV_KeyboardString(CInstance*, int, Value* out) { return Text(out, IO_GetKeyboardString()); }

bool SV_KeyboardString(CInstance*, int, const Value* in)
{
    IO_SetKeyboardString(Value_GetText(in));
    return true;
}

bool GV_CursorSprite(CInstance*, int, Value* out) { return Real(out, Run_CursorSprite); }

bool SV_CursorSprite(CInstance*, int, const Value* in)
{
    // Any rounded number is stored; whether a sprite with that index exists is not checked here.
    Run_CursorSprite = ToInt(in);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Score display
// ---------------------------------------------------------------------------------------------------

template <bool* Flag>
bool GV_Flag(CInstance*, int, Value* out)
{
    // The address of the flag is a template argument, so the value is read afresh on each call and
    // every flag has a getter of its own.
    return Real(out, *Flag ? 1.0 : 0.0);
}

template <bool* Flag>
bool SV_Flag(CInstance*, int, const Value* in)
{
    *Flag = ToBool(in);
    return true;
}

// Used in place of SV_Flag because it must also record that the game has set show_score itself.
// That note is made for a write of false as well, so an explicit "off" can be told from a value
// nobody touched.
bool SV_ShowScore(CInstance*, int, const Value* in)
{
    Run_ShowScore = ToBool(in);
    Run_ShowScoreSet = true;
    return true;
}

template <char** Caption>
bool GV_Caption(CInstance*, int, Value* out)
{
    return Text(out, *Caption);
}

template <char** Caption>
bool SV_Caption(CInstance*, int, const Value* in)
{
    // The template argument is the address of the global pointer, not the pointer, because the old
    // text is freed and the pointer replaced.
    ReplaceText(Caption, in);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Time and frame
// ---------------------------------------------------------------------------------------------------

bool GV_Fps(CInstance*, int, Value* out) { return Real(out, Run_Fps); }
bool GV_FpsReal(CInstance*, int, Value* out) { return Real(out, DebugOverlay_FrameRate); }
// The division comes before the conversion to double, so an integer count of 1999 microseconds
// gives 1 and not 1.999.
bool GV_CurrentTime(CInstance*, int, Value* out) { return Real(out, static_cast<double>(Clock_GetMicroseconds() / 1000)); }

// Picks the clock field at compile time, so that one template can provide all seven getters.
enum class Now { YEAR, MONTH, DAY, WEEKDAY, HOUR, MINUTE, SECOND };

template <Now Field>
bool GV_Current(CInstance*, int, Value* out)
{
    struct tm t;
    // When the time cannot be broken down, t holds nothing usable, so the variable reads as 0.
    if (!Date_CurrentBrokenDown(&t)) return Real(out, 0.0);
    switch (Field) {
    // tm_year counts from 1900, so 124 stands for 2024.
    case Now::YEAR: return Real(out, t.tm_year + 1900);
    // tm_mon runs from 0 to 11, and adding 1 makes January 1.
    case Now::MONTH: return Real(out, t.tm_mon + 1);
    case Now::DAY: return Real(out, t.tm_mday);
    // Passed on as the C library gives it: 0 for Sunday up to 6 for Saturday.
    case Now::WEEKDAY: return Real(out, t.tm_wday);
    case Now::HOUR: return Real(out, t.tm_hour);
    case Now::MINUTE: return Real(out, t.tm_min);
    case Now::SECOND: return Real(out, t.tm_sec);
    }
    // The cases above cover all the enumerators; this return serves a path that no instantiation
    // takes.
    return Real(out, 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Events, errors and surfaces
// ---------------------------------------------------------------------------------------------------

template <int32_t* Field>
bool GV_Global(CInstance*, int, Value* out)
{
    // Reads through the address at the time of the call, so event_type and its companions describe
    // the event running at that moment.
    return Real(out, *Field);
}

// A constant: the variable exists for scripts that ask for it and has no state behind it.
bool GV_SecureMode(CInstance*, int, Value* out) { return Real(out, 0.0); }
bool GV_ErrorOccurred(CInstance*, int, Value* out) { return Real(out, Code_ErrorOccurred ? 1.0 : 0.0); }

bool SV_ErrorOccurred(CInstance*, int, const Value* in)
{
    // The number itself is compared, without rounding, so 0.5 counts as true here although ToBool
    // would make it false.
    Code_ErrorOccurred = Variable_SetterReal(in) >= 0.5;
    return true;
}

bool GV_ErrorLast(CInstance*, int, Value* out) { return Text(out, Code_LastErrorText); }

bool SV_ErrorLast(CInstance*, int, const Value* in)
{
    // The stored text is owned, so the old one is freed and a copy of the new one kept. Writing a
    // value without text leaves null, which GV_ErrorLast then reads as a string without text.
    ReplaceText(&Code_LastErrorText, in);
    return true;
}

bool GV_ApplicationSurface(CInstance*, int, Value* out) { return Real(out, Run_ApplicationSurface.id); }

// ---------------------------------------------------------------------------------------------------
// The system: six read-only variables that close the group
// ---------------------------------------------------------------------------------------------------

constexpr double BROWSER_NOT_A_BROWSER = -1.0;

bool GV_OSType(CInstance*, int, Value* out) { return Real(out, Platform_GetOSType()); }
bool GV_OSDevice(CInstance*, int, Value* out) { return Real(out, Platform_GetDevice()); }
bool GV_OSVersion(CInstance*, int, Value* out) { return Real(out, Platform_GetOSVersion()); }
bool GV_OSBrowser(CInstance*, int, Value* out) { return Real(out, BROWSER_NOT_A_BROWSER); }
// The size is that of the window the platform reports, since os_browser is fixed at "not a
// browser".
bool GV_BrowserWidth(CInstance*, int, Value* out) { return Real(out, Platform_GetWindowWidth()); }
bool GV_BrowserHeight(CInstance*, int, Value* out) { return Real(out, Platform_GetWindowHeight()); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Registration: the order fixes the ids.
// ---------------------------------------------------------------------------------------------------

void InitGlobalVariables()
{
    using B = SRoomBackground;
    using V = SRoomView;
    // A null setter is what makes an entry read-only; the last argument is not consulted and
    // merely agrees with it. As ids are given out in this order, inserting or moving a line shifts
    // the id of every entry after it. With 84 instance entries ahead, this one is 84, argument is
    // 85 and argument0 is 86.
    Variable_AddBuiltin("argument_relative", GV_ArgumentRelative, nullptr, false);
    Variable_AddBuiltin("argument", GV_Argument, SV_Argument, true);
    static const char* const ARGUMENT_NAMES[SCRIPT_ARGUMENT_SLOTS] = {
        "argument0", "argument1", "argument2",  "argument3",  "argument4",  "argument5",  "argument6",  "argument7",
        "argument8", "argument9", "argument10", "argument11", "argument12", "argument13", "argument14", "argument15",
    };
    // The slot is a template argument and has to be a compile-time constant, so the loop below
    // cannot form these functions from its counter. Entry i in each of the three tables must
    // belong to slot i.
    static const TGetVar ARGUMENT_GETTERS[SCRIPT_ARGUMENT_SLOTS] = {
        GV_ArgumentN<0>,  GV_ArgumentN<1>,  GV_ArgumentN<2>,  GV_ArgumentN<3>,  GV_ArgumentN<4>,  GV_ArgumentN<5>,
        GV_ArgumentN<6>,  GV_ArgumentN<7>,  GV_ArgumentN<8>,  GV_ArgumentN<9>,  GV_ArgumentN<10>, GV_ArgumentN<11>,
        GV_ArgumentN<12>, GV_ArgumentN<13>, GV_ArgumentN<14>, GV_ArgumentN<15>,
    };
    static const TSetVar ARGUMENT_SETTERS[SCRIPT_ARGUMENT_SLOTS] = {
        SV_ArgumentN<0>,  SV_ArgumentN<1>,  SV_ArgumentN<2>,  SV_ArgumentN<3>,  SV_ArgumentN<4>,  SV_ArgumentN<5>,
        SV_ArgumentN<6>,  SV_ArgumentN<7>,  SV_ArgumentN<8>,  SV_ArgumentN<9>,  SV_ArgumentN<10>, SV_ArgumentN<11>,
        SV_ArgumentN<12>, SV_ArgumentN<13>, SV_ArgumentN<14>, SV_ArgumentN<15>,
    };
    // Gives the numbered arguments consecutive ids in slot order, directly after argument.
    for (int i = 0; i < SCRIPT_ARGUMENT_SLOTS; ++i) {
        Variable_AddBuiltin(ARGUMENT_NAMES[i], ARGUMENT_GETTERS[i], ARGUMENT_SETTERS[i], true);
    }
    Variable_AddBuiltin("argument_count", GV_ArgumentCount, nullptr, false);
    Variable_AddBuiltin("debug_mode", GV_DebugMode, nullptr, false);
    Variable_AddBuiltin("pointer_invalid", GV_PointerInvalid, nullptr, false);
    Variable_AddBuiltin("pointer_null", GV_PointerNull, nullptr, false);
    Variable_AddBuiltin("undefined", GV_Undefined, nullptr, false);
    Variable_AddBuiltin("room", GV_Room, SV_Room, true);
    Variable_AddBuiltin("room_first", GV_RoomFirst, nullptr, false);
    Variable_AddBuiltin("room_last", GV_RoomLast, nullptr, false);
    Variable_AddBuiltin("transition_kind", GV_TransitionKind, SV_TransitionKind, true);
    Variable_AddBuiltin("transition_steps", GV_TransitionSteps, SV_TransitionSteps, true);
    Variable_AddBuiltin("score", GV_Score, SV_Score, true);
    Variable_AddBuiltin("lives", GV_Lives, SV_Lives, true);
    Variable_AddBuiltin("health", GV_Health, SV_Health, true);
    Variable_AddBuiltin("game_id", GV_GameId, nullptr, false);
    Variable_AddBuiltin("game_guid", GV_GameGuid, nullptr, false);
    Variable_AddBuiltin("game_display_name", GV_GameDisplayName, nullptr, false);
    Variable_AddBuiltin("game_project_name", GV_GameProjectName, nullptr, false);
    Variable_AddBuiltin("game_save_id", GV_GameSaveId, nullptr, false);
    Variable_AddBuiltin("working_directory", GV_WorkingDirectory, nullptr, false);
    Variable_AddBuiltin("temp_directory", GV_TempDirectory, nullptr, false);
    Variable_AddBuiltin("program_directory", GV_ProgramDirectory, nullptr, false);
    Variable_AddBuiltin("instance_count", GV_InstanceCount, nullptr, false);
    Variable_AddBuiltin("instance_id", GV_InstanceId, nullptr, false);
    Variable_AddBuiltin("room_width", GV_RoomInt<&CRoom::width>, SV_RoomInt<&CRoom::width>, true);
    Variable_AddBuiltin("room_height", GV_RoomInt<&CRoom::height>, SV_RoomInt<&CRoom::height>, true);
    Variable_AddBuiltin("room_caption", GV_RoomCaption, SV_RoomCaption, true);
    // Read like any other integer field of the room, but written through SV_RoomSpeed, which
    // refuses speeds below 1.
    Variable_AddBuiltin("room_speed", GV_RoomInt<&CRoom::speed>, SV_RoomSpeed, true);
    Variable_AddBuiltin("room_persistent", GV_RoomBool<&CRoom::persistent>, SV_RoomBool<&CRoom::persistent>, true);
    Variable_AddBuiltin("background_color", GV_BackgroundColour, SV_BackgroundColour, true);
    Variable_AddBuiltin("background_showcolor", GV_RoomBool<&CRoom::showcolour>, SV_RoomBool<&CRoom::showcolour>, true);
    // The second spelling is a separate entry with an id of its own, but it shares the functions
    // of background_color, so both names reach the same field of the room.
    Variable_AddBuiltin("background_colour", GV_BackgroundColour, SV_BackgroundColour, true);
    Variable_AddBuiltin("background_showcolour", GV_RoomBool<&CRoom::showcolour>, SV_RoomBool<&CRoom::showcolour>,
                        true);
    // From here the array index of the script picks the record: background_x[2] reaches background
    // 2, and an index outside the layers reaches background 0.
    Variable_AddBuiltin("background_visible", GV_Record<B, bool, &B::visible>, SV_Record<B, bool, &B::visible>, true);
    Variable_AddBuiltin("background_foreground", GV_Record<B, bool, &B::foreground>,
                        SV_Record<B, bool, &B::foreground>, true);
    Variable_AddBuiltin("background_index", GV_Record<B, int32_t, &B::index>, SV_Record<B, int32_t, &B::index>, true);
    Variable_AddBuiltin("background_x", GV_Record<B, float, &B::x>, SV_Record<B, float, &B::x>, true);
    Variable_AddBuiltin("background_y", GV_Record<B, float, &B::y>, SV_Record<B, float, &B::y>, true);
    // Width and height have no setter because they come from the background resource and not from
    // the room's record.
    Variable_AddBuiltin("background_width", GV_BackgroundSize<false>, nullptr, false);
    Variable_AddBuiltin("background_height", GV_BackgroundSize<true>, nullptr, false);
    Variable_AddBuiltin("background_htiled", GV_Record<B, bool, &B::htiled>, SV_Record<B, bool, &B::htiled>, true);
    Variable_AddBuiltin("background_vtiled", GV_Record<B, bool, &B::vtiled>, SV_Record<B, bool, &B::vtiled>, true);
    Variable_AddBuiltin("background_xscale", GV_Record<B, float, &B::xscale>, SV_Record<B, float, &B::xscale>, true);
    Variable_AddBuiltin("background_yscale", GV_Record<B, float, &B::yscale>, SV_Record<B, float, &B::yscale>, true);
    Variable_AddBuiltin("background_hspeed", GV_Record<B, float, &B::hspeed>, SV_Record<B, float, &B::hspeed>, true);
    Variable_AddBuiltin("background_vspeed", GV_Record<B, float, &B::vspeed>, SV_Record<B, float, &B::vspeed>, true);
    // The one unsigned record field in this list, which brings in the signed reading in GV_Record.
    Variable_AddBuiltin("background_blend", GV_Record<B, uint32_t, &B::blend>, SV_Record<B, uint32_t, &B::blend>, true);
    Variable_AddBuiltin("background_alpha", GV_Record<B, float, &B::alpha>, SV_Record<B, float, &B::alpha>, true);
    Variable_AddBuiltin("view_enabled", GV_RoomBool<&CRoom::enableviews>, SV_RoomBool<&CRoom::enableviews>, true);
    Variable_AddBuiltin("view_current", GV_ViewCurrent, nullptr, false);
    Variable_AddBuiltin("view_visible", GV_Record<V, bool, &V::visible>, SV_Record<V, bool, &V::visible>, true);
    // The area a view shows is held in floats and keeps fractions, whereas its port on the screen,
    // registered below, is held in ints and is rounded on writing.
    Variable_AddBuiltin("view_xview", GV_Record<V, float, &V::xview>, SV_Record<V, float, &V::xview>, true);
    Variable_AddBuiltin("view_yview", GV_Record<V, float, &V::yview>, SV_Record<V, float, &V::yview>, true);
    Variable_AddBuiltin("view_wview", GV_Record<V, float, &V::wview>, SV_Record<V, float, &V::wview>, true);
    Variable_AddBuiltin("view_hview", GV_Record<V, float, &V::hview>, SV_Record<V, float, &V::hview>, true);
    Variable_AddBuiltin("view_xport", GV_Record<V, int32_t, &V::xport>, SV_Record<V, int32_t, &V::xport>, true);
    Variable_AddBuiltin("view_yport", GV_Record<V, int32_t, &V::yport>, SV_Record<V, int32_t, &V::yport>, true);
    Variable_AddBuiltin("view_wport", GV_Record<V, int32_t, &V::wport>, SV_Record<V, int32_t, &V::wport>, true);
    Variable_AddBuiltin("view_hport", GV_Record<V, int32_t, &V::hport>, SV_Record<V, int32_t, &V::hport>, true);
    Variable_AddBuiltin("view_angle", GV_Record<V, float, &V::angle>, SV_Record<V, float, &V::angle>, true);
    Variable_AddBuiltin("view_hborder", GV_Record<V, int32_t, &V::hborder>, SV_Record<V, int32_t, &V::hborder>, true);
    Variable_AddBuiltin("view_vborder", GV_Record<V, int32_t, &V::vborder>, SV_Record<V, int32_t, &V::vborder>, true);
    // These speeds are ints, unlike background_hspeed and background_vspeed: 1.5 written here is
    // stored as 2, and 0.5 as 0.
    Variable_AddBuiltin("view_hspeed", GV_Record<V, int32_t, &V::hspeed>, SV_Record<V, int32_t, &V::hspeed>, true);
    Variable_AddBuiltin("view_vspeed", GV_Record<V, int32_t, &V::vspeed>, SV_Record<V, int32_t, &V::vspeed>, true);
    Variable_AddBuiltin("view_object", GV_Record<V, int32_t, &V::object>, SV_Record<V, int32_t, &V::object>, true);
    Variable_AddBuiltin("view_surface_id", GV_Record<V, int32_t, &V::surface_id>,
                        SV_Record<V, int32_t, &V::surface_id>, true);
    Variable_AddBuiltin("mouse_x", GV_MouseX, nullptr, false);
    Variable_AddBuiltin("mouse_y", GV_MouseY, nullptr, false);
    Variable_AddBuiltin("mouse_button", GV_MouseButton, SV_MouseButton, true);
    Variable_AddBuiltin("mouse_lastbutton", GV_MouseLastButton, SV_MouseLastButton, true);
    Variable_AddBuiltin("keyboard_key", GV_KeyboardKey, SV_KeyboardKey, true);
    Variable_AddBuiltin("keyboard_lastkey", GV_KeyboardLastKey, SV_KeyboardLastKey, true);
    Variable_AddBuiltin("keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar, true);
    Variable_AddBuiltin("keyboard_string", GV_KeyboardString, SV_KeyboardString, true);
    Variable_AddBuiltin("cursor_sprite", GV_CursorSprite, SV_CursorSprite, true);
    // Shares its getter with show_lives and show_health but not its setter, because a write has to
    // be noted in Run_ShowScoreSet too.
    Variable_AddBuiltin("show_score", GV_Flag<&Run_ShowScore>, SV_ShowScore, true);
    Variable_AddBuiltin("show_lives", GV_Flag<&Run_ShowLives>, SV_Flag<&Run_ShowLives>, true);
    Variable_AddBuiltin("show_health", GV_Flag<&Run_ShowHealth>, SV_Flag<&Run_ShowHealth>, true);
    Variable_AddBuiltin("caption_score", GV_Caption<&Run_CaptionScore>, SV_Caption<&Run_CaptionScore>, true);
    Variable_AddBuiltin("caption_lives", GV_Caption<&Run_CaptionLives>, SV_Caption<&Run_CaptionLives>, true);
    Variable_AddBuiltin("caption_health", GV_Caption<&Run_CaptionHealth>, SV_Caption<&Run_CaptionHealth>, true);
    Variable_AddBuiltin("fps", GV_Fps, nullptr, false);
    Variable_AddBuiltin("fps_real", GV_FpsReal, nullptr, false);
    Variable_AddBuiltin("current_time", GV_CurrentTime, nullptr, false);
    Variable_AddBuiltin("current_year", GV_Current<Now::YEAR>, nullptr, false);
    Variable_AddBuiltin("current_month", GV_Current<Now::MONTH>, nullptr, false);
    Variable_AddBuiltin("current_day", GV_Current<Now::DAY>, nullptr, false);
    Variable_AddBuiltin("current_weekday", GV_Current<Now::WEEKDAY>, nullptr, false);
    Variable_AddBuiltin("current_hour", GV_Current<Now::HOUR>, nullptr, false);
    Variable_AddBuiltin("current_minute", GV_Current<Now::MINUTE>, nullptr, false);
    Variable_AddBuiltin("current_second", GV_Current<Now::SECOND>, nullptr, false);
    // The four event variables are read-only views of globals kept elsewhere, so a script cannot
    // alter which event is taken to be running.
    Variable_AddBuiltin("event_type", GV_Global<&Event_CurrentType>, nullptr, false);
    Variable_AddBuiltin("event_number", GV_Global<&Event_CurrentNumber>, nullptr, false);
    Variable_AddBuiltin("event_object", GV_Global<&Event_CurrentObject>, nullptr, false);
    Variable_AddBuiltin("event_action", GV_Global<&Event_CurrentAction>, nullptr, false);
    Variable_AddBuiltin("secure_mode", GV_SecureMode, nullptr, false);
    Variable_AddBuiltin("error_occurred", GV_ErrorOccurred, SV_ErrorOccurred, true);
    Variable_AddBuiltin("error_last", GV_ErrorLast, SV_ErrorLast, true);
    Variable_AddBuiltin("application_surface", GV_ApplicationSurface, nullptr, false);
    // Called last so that the system variables come after all the others and leave the ids above
    // them unchanged.
    InitBrommetVariables();
}

// InitGlobalVariables already ends with this call. Calling it once more would use up table entries
// on duplicates that Variable_FindBuiltin never returns, since it stops at the first match.
void InitBrommetVariables()
{
    Variable_AddBuiltin("os_type", GV_OSType, nullptr, false);
    Variable_AddBuiltin("os_device", GV_OSDevice, nullptr, false);
    Variable_AddBuiltin("os_version", GV_OSVersion, nullptr, false);
    Variable_AddBuiltin("os_browser", GV_OSBrowser, nullptr, false);
    Variable_AddBuiltin("browser_width", GV_BrowserWidth, nullptr, false);
    Variable_AddBuiltin("browser_height", GV_BrowserHeight, nullptr, false);
}
