// Brommet_Functions: the maker-platform builtin group (see the header).
#include "Files/Function/Brommet_Functions.h"

#include <strings.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Hash.h"
#include "Files/Function/Function_IAP.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Platform/Linux/PlatformM.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/AchievementCache.h"
#include "Files/Run/PauseEvent.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/ScriptCallback.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Shared argument checks and results
// ---------------------------------------------------------------------------------------------------

namespace {

// Makes the result a string value whose text is null, which differs from the empty string that
// F_FacebookEmptyText gives. The old content is released before the new is set, so that a string
// the result already holds is not lost.
void SetNoText(Value* result)
{
    Value_Free(result);
    Value_SetStringOwned(result, nullptr);
}

// May be called more than once on the same result. Many builtins below set a default before their
// checks, so that each early return leaves a defined answer, and replace it once the real one is
// known.
void SetReal(Value* result, double d)
{
    Value_Free(result);
    Value_SetReal(result, d);
}

// Reports "Illegal argument count" and answers false when the count is not the one expected.
bool CountIs(int argc, int expected)
{
    // Control comes back here after the report, so a false answer does not end the builtin by
    // itself: the caller has to return before it reads an argument that may not be there.
    if (argc == expected) return true;
    ShowErrorReport("Illegal argument count", false);
    return false;
}

// The caller does the test and passes its outcome, so the arguments have been read by the time
// this runs. CountIs therefore has to come first, and a caller must leave or skip its work on
// false.
bool TypesOk(bool ok)
{
    if (!ok) ShowErrorReport("Illegal argument type", false);
    return ok;
}

// The plain stub for numbers: arguments and their count are ignored, so unlike the F_ZeroChecked
// routines it makes no report of its own.
void F_ReturnZero(Value* result, CInstance*, CInstance*, int, Value*)
{
    SetReal(result, 0.0);
}

// Stands for the console-only builtins of the second table, whose scripts get -1 where
// F_ReturnZero would give 0.
void F_ReturnMinusOne(Value* result, CInstance*, CInstance*, int, Value*)
{
    SetReal(result, -1.0);
}

// Used by window_has_focus and os_is_network_connected, which answer 1 without a query.
void F_ReturnOne(Value* result, CInstance*, CInstance*, int, Value*)
{
    SetReal(result, 1.0);
}

// The counterpart of F_ReturnZero for builtins that answer with text: the result has the string
// type, but holds no text.
void F_ReturnNoText(Value* result, CInstance*, CInstance*, int, Value*)
{
    SetNoText(result);
}

// A builtin of zero arguments that answers 0 after the count check.
void F_ZeroChecked0(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    // The answer is set before the check, so a wrong count gives both the report and a 0. There is
    // one routine for each count because a builtin receives the actual count, not the count in its
    // table row. The number in the name, the one passed to CountIs and the one in the row belong
    // together.
    SetReal(result, 0.0);
    CountIs(argc, 0);
}

void F_ZeroChecked1(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    CountIs(argc, 1);
}

void F_ZeroChecked2(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    CountIs(argc, 2);
}

void F_ZeroChecked3(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    CountIs(argc, 3);
}

void F_ZeroChecked4(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    CountIs(argc, 4);
}

// The counts run 0 to 5 and then 7, as the rows below need them; facebook_post_message takes the
// 7.
void F_ZeroChecked5(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    CountIs(argc, 5);
}

void F_ZeroChecked7(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    CountIs(argc, 7);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Achievement builtins (this platform has no achievement service: the platform operations do nothing)
// ---------------------------------------------------------------------------------------------------

namespace {

// Answers from the achievement cache's flag, which InitBrommetFunctions sets to false at start-up.
// A wrong count is reported and answers 0 without asking the cache.
void F_AchievementAvailable(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    if (!CountIs(argc, 0)) return;
    SetReal(result, AchievementCache_IsAvailable() ? 1.0 : 0.0);
}

// achievement_post, achievement_increment, achievement_post_score: a name and a number.
void F_AchievementPosting(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    // The answer is 0 on each path; the checks serve only to report a script's wrong call. The
    // count is tested before the types because args[1] is read there.
    SetReal(result, 0.0);
    if (!CountIs(argc, 2)) return;
    if (!TypesOk(Value_IsString(&args[0]) && Value_IsReal(&args[1]))) return;
    // Only a service that is available is called; there is none on this platform.
}

// Leaves a line on the console for each call and answers 0; the argument is not looked at.
void F_AchievementEvent(Value* result, CInstance*, CInstance*, int, Value*)
{
    SetReal(result, 0.0);
    g_Console.Output("Calling F_Brommet_AchievementEvent\n");
}

void F_AchievementMapLeaderboard(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    // Two counts are accepted, which CountIs cannot express, hence the test of its own. A wrong
    // count is reported and still answers 0.
    if (argc != 2 && argc != 3) ShowErrorReport("Illegal argument count", false);
}

// The type of the answer depends on the count: the number 0 after a wrong one, an empty string
// after the right one.
void F_OFAcceptChallenge(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    if (!CountIs(argc, 0)) return;
    Value_Free(result);
    Value_SetString(result, "");
}

// ---------------------------------------------------------------------------------------------------
// Virtual keys
// ---------------------------------------------------------------------------------------------------

void F_VirtualKeyAdd(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    if (!CountIs(argc, 5)) return;
    if (!TypesOk(Arg_AllReal(args, 5))) return;
    // A slot is asked for only after the arguments have passed, so a wrong call does not use one
    // up. When there is none, the answer stays 0, which is not a valid handle.
    SVirtualKey* key = IO_FindFreeVirtualKey();
    if (key == nullptr) return;
    key->x = Real_ToInt32(args[0].real);
    key->y = Real_ToInt32(args[1].real);
    key->w = Real_ToInt32(args[2].real);
    key->h = Real_ToInt32(args[3].real);
    key->key = Real_ToInt32(args[4].real);
    // Far corners are held at the int range's ends rather than wrapping.
    key->right = Real_TruncClamped(double(key->x) + double(key->w));
    // Two 32-bit integers add exactly as doubles: y 2000000000 and height 2000000000 make
    // 4000000000, which is then held at 2147483647. An integer sum would overflow first.
    key->bottom = Real_TruncClamped(double(key->y) + double(key->h));
    key->u = key->v = 0;
    key->button = 0;
    // Assigned, not added to the old bits, so nothing of a key that used the slot before is left.
    // The new key is in use but does not have the shown flag until virtual_key_show sets it.
    key->flags = IO_VIRTUAL_KEY_IN_USE;
    // The handle is the slot's position plus 1: the first slot gives 1 and the fifth gives 5. That
    // keeps 0 free for failure, and VirtualKeySlot takes the 1 off again.
    SetReal(result, double(key - IO_VirtualKeys) + 1.0);
}

// The slot of a handle argument, or -1 after the report.
int VirtualKeySlot(int argc, const Value* args)
{
    // Does all the checks for delete, show and hide, in the order count, type, range. Each failure
    // has been reported when -1 comes back, so those builtins simply do nothing then.
    if (!CountIs(argc, 1)) return -1;
    if (!Value_IsReal(&args[0])) {
        ShowErrorReport("Illegal argument", false);
        return -1;
    }
    // Widened to 64 bits before the subtraction, since the lowest 32-bit value minus 1 would
    // overflow. Handle 0 becomes -1 and is refused, and handle 1 becomes slot 0.
    int64_t slot = int64_t(Real_ToInt32(args[0].real)) - 1;
    if (slot < 0 || slot >= IO_VirtualKeyCount || IO_VirtualKeys == nullptr) {
        ShowErrorReport("Illegal virtual key handle", false);
        return -1;
    }
    return int(slot);
}

void F_VirtualKeyDelete(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    int slot = VirtualKeySlot(argc, args);
    // Slot 0 is a valid key, so the test is for 0 or more and not for a nonzero value.
    if (slot >= 0) IO_DeleteVirtualKey(slot);
}

void F_VirtualKeyShow(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    int slot = VirtualKeySlot(argc, args);
    // Only the shown bit is added; the in-use bit and the key's place stay as they are.
    if (slot >= 0) IO_VirtualKeys[slot].flags |= IO_VIRTUAL_KEY_SHOWN;
}

void F_VirtualKeyHide(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    int slot = VirtualKeySlot(argc, args);
    // Clears the one bit and keeps the others, so a hidden key still holds its slot and its
    // handle. The mask is worked out as an int, hence the cast back to the 16-bit flags.
    if (slot >= 0) IO_VirtualKeys[slot].flags = uint16_t(IO_VirtualKeys[slot].flags & ~IO_VIRTUAL_KEY_SHOWN);
}

// ---------------------------------------------------------------------------------------------------
// URLs, cloud, advertising, social networks, analytics
// ---------------------------------------------------------------------------------------------------

// The async event of cloud results.
constexpr int ASYNC_EVENT_CLOUD = 67;

// The longest file address and cloud path, zero byte included.
constexpr size_t URL_SIZE = 1024;

// Compares just the prefix's length, so "FILE:/x" matches "file:/". A text shorter than the prefix
// fails at its own zero byte.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// A file's address as "file:/" and its path, the path made absolute and behind an empty host: after
// "file:/" alone the opener would take an absolute path's first folder for a host, and would resolve a
// relative path (the bundle's) against the root.
void FileUrl(char* out, size_t size, const char* path)
{
    char folder[LOADSAVE_PATH_SIZE];
    if (path[0] != '/' && getcwd(folder, sizeof folder) != nullptr) {
        std::snprintf(out, size, "file://%s/%s", folder, path);
    } else {
        std::snprintf(out, size, "file://%s", path);
    }
}

// Sorts the address into three cases: a file name is looked up and opened as a file address built
// here, a "file:/" address from the script is refused, and an address with another protocol goes
// to the opener unchanged. The opener's answer becomes the result in the last case alone; in the
// others the result stays 0.
void F_UrlOpen(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    if (!CountIs(argc, 1)) return;
    const char* address = Value_GetText(&args[0]);
    // The searches below need a text, so a null one is reported as a wrong type and ends the call.
    if (!TypesOk(address != nullptr)) return;
    const char* colon = std::strchr(address, ':');
    // A colon in second place is read as a drive letter's: "C:\a.txt" has it at index 1 and counts
    // as a file name, while "mailto:" has it at index 6 and counts as a protocol. It follows that
    // a protocol of a single letter cannot be opened.
    if (colon == nullptr || colon == address + 1) {
        // A file name (a drive letter's colon included): a file of the save area, else of the bundle.
        char path[LOADSAVE_PATH_SIZE];
        // Each half needs both the file to exist and its path to be built, so path is filled
        // whenever found is true. A saved file hides an included one of the same name.
        bool found = (LoadSave_SaveFileExists(address) && LoadSave_SaveFileName(path, sizeof path, address)) ||
                     (LoadSave_BundleFileExists(address) && LoadSave_BundleFileName(path, sizeof path, address));
        if (!found) {
            ShowErrorReport("Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                            "saved or included file.",
                            false);
            return;
        }
        char url[URL_SIZE];
        FileUrl(url, sizeof url, path);
        Platform_OpenURL(url);
        return;
    }
    // Tested without regard to case, so "File:/" is refused as well. The file addresses built
    // above do not pass through here, since that branch has already returned.
    if (StartsWithNoCase(address, "file:/")) {
        ShowErrorReport("file URI protocol not support.", false);
        return;
    }
    // The opener gets the address as one argument of its own: no shell reads it.
    SetReal(result, Platform_OpenURL(address));
}

void F_UrlOpenExt(Value* result, CInstance* self, CInstance* other, int argc, Value* args)
{
    // The extended forms are registered with 2 and 3 arguments, but F_UrlOpen insists on exactly
    // 1, so the count is cut to 1 and the extra arguments are ignored. With no arguments the 0 is
    // passed on as it is, and F_UrlOpen makes the report.
    F_UrlOpen(result, self, other, argc < 1 ? argc : 1, args);
}

// A fixed answer: the argument is not looked at.
void F_UrlGetDomain(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_Free(result);
    Value_SetString(result, "localhost");
}

}  // namespace

// The function handed to the platform with each cloud request. It turns the finished request into
// a map for the script and returns the async event that the map belongs to; the map's id goes out
// through mapIdOut. The sign of the HTTP status decides which key receives the text.
int CloudRequest_Complete(HTTP_REQ_CONTEXT* request, void*, int* mapIdOut)
{
    // Two zero bytes after the data, so that the text after its first zero byte ends even when the data
    // holds none.
    int length = request->data != nullptr && request->dataLength > 0 ? request->dataLength : 0;
    // With no data the copy is two zero bytes, so both texts below are empty strings inside the
    // buffer.
    std::vector<char> copy(size_t(length) + 2, '\0');
    if (length > 0) std::memcpy(copy.data(), request->data, size_t(length));
    const char* text = copy.data();
    // Data of "ok", a zero byte and "body" gives "ok" as text and "body" here. For "abc" without a
    // zero byte this points at index 4, the second of the added zeros, and reads as an empty text.
    const char* afterZero = text + std::strlen(text) + 1;
    // A negative status puts the text under "errorString" and a positive one puts it under
    // "resultString". A status of 0 means two texts: the first goes under "description" and the
    // one after the zero byte under "resultString". The keys that do not apply are still passed,
    // with a null text.
    int status = request->httpStatus;
    // Each of the five entries below is a key, a number and a text. The null has a variable of its
    // own so that it enters the argument list as a char pointer.
    const char* none = nullptr;
    *mapIdOut = BuildDsMap(5, "id", double(request->id), none, "errorString", 0.0, status < 0 ? text : none,
                           "resultString", 0.0, status > 0 ? text : status == 0 ? afterZero : none, "status",
                           double(status), none, "description", 0.0, status == 0 ? text : none);
    return ASYNC_EVENT_CLOUD;
}

namespace {

void F_CloudStringSave(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    if (!CountIs(argc, 2)) return;
    if (!TypesOk(Value_IsString(&args[0]) && Value_IsString(&args[1]))) return;
    // The id the request takes when the platform starts one; reading it does not advance the counter.
    SetReal(result, double(Async_NextRequestId));
    // Must come after the id has been read: starting the request uses that id up, and the counter
    // would then name the next request. The script finds the same number under "id" in the map of
    // CloudRequest_Complete.
    Platform_CloudStringSave(Value_GetText(&args[0]), Value_GetText(&args[1]), CloudRequest_Complete);
}

// Saves the content of the named file through the same platform call as F_CloudStringSave, so the
// script gets the same kind of id and the same async event. The file is sought in the save area
// first and then in the bundle.
void F_CloudFileSave(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    if (!CountIs(argc, 2)) return;
    if (!TypesOk(Value_IsString(&args[0]) && Value_IsString(&args[1]))) return;
    const char* name = Value_GetText(&args[0]);
    char path[LOADSAVE_SHORT_PATH_SIZE];
    bool found = name != nullptr && ((LoadSave_SaveFileExists(name) && LoadSave_SaveFileName(path, sizeof path, name)) ||
                                     (LoadSave_BundleFileExists(name) && LoadSave_BundleFileName(path, sizeof path, name)));
    if (!found) {
        // A file that cannot be found is noted on the console, not raised as an error report. The
        // answer stays 0 and no request is started.
        g_Console.Output("ERROR!!! :: Failed to open file: %s\n", name != nullptr ? name : "");
        return;
    }
    // A file that cannot be read whole (a folder, say) fails as one that does not open: nothing is saved.
    auto* text = static_cast<char*>(LoadSave_ReadFile(path, nullptr));
    if (text == nullptr) {
        g_Console.Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    SetReal(result, double(Async_NextRequestId));
    Platform_CloudStringSave(text, Value_GetText(&args[1]), CloudRequest_Complete);
    // The text read from the file belongs to this builtin and goes away as soon as the platform
    // call returns, so that call must not keep the pointer for later.
    MemoryManager::Free(text);
}

void F_CloudSynchronise(Value* result, CInstance*, CInstance*, int, Value*)
{
    // The id is read before the request starts, for the same reason as in F_CloudStringSave. The
    // arguments are not checked, as none are used.
    SetReal(result, double(Async_NextRequestId));
    Platform_CloudSynchronise(CloudRequest_Complete);
}

// Slots run from 0 to 4. The outcome decides only whether a report is made: the advertising
// builtins that call this answer 0 either way. They have tested the argument's type before.
bool SlotOk(const Value* v)
{
    int slot = Arg_RealTruncOrMin(v, 0);
    if (slot >= 0 && slot <= 4) return true;
    ShowErrorReport("Illegal advertising slot number", false);
    return false;
}

void F_AdsEnable(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    // The type check hangs on the count check, so args[2] is not read when fewer than three
    // arguments came. Its outcome is dropped because nothing follows it.
    if (CountIs(argc, 3)) TypesOk(Arg_AllReal(args, 3));
}

void F_EnableAdsOld(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    if (CountIs(argc, 5)) TypesOk(Arg_AllReal(args, 5));
}

// ads_disable, ads_get_display_width, ads_get_display_height: one slot number.
void F_AdsSlot1(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    // The && keeps the order count, type, range. Each step relies on the one before, and a wrong
    // call gets one report, not several.
    if (CountIs(argc, 1) && TypesOk(Value_IsReal(&args[0]))) SlotOk(&args[0]);
}

void F_AdsMove(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    // The slot is the third argument here; the first two only have to be real numbers.
    if (CountIs(argc, 3) && TypesOk(Arg_AllReal(args, 3))) SlotOk(&args[2]);
}

// Checks for four strings and then does nothing: the answer is 0 for a right call as for a wrong
// one, and only the report tells them apart.
void F_ShopLeaveRating(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    if (!CountIs(argc, 4)) return;
    TypesOk(Value_IsString(&args[0]) && Value_IsString(&args[1]) && Value_IsString(&args[2]) &&
            Value_IsString(&args[3]));
}

// The status is fixed, so a script that polls it does not see a login begin or end. The argument
// count is not checked.
void F_FacebookStatus(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_Free(result);
    Value_SetString(result, "IDLE");
}

// Serves both facebook_user_id and facebook_accesstoken. The empty text replaces the number 0 only
// when the count is right.
void F_FacebookEmptyText(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    if (!CountIs(argc, 0)) return;
    Value_Free(result);
    Value_SetString(result, "");
}

// Answers -1 for a right count too; a wrong one adds the report.
void F_FacebookRequestPermissions(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, -1.0);
    CountIs(argc, 1);
}

void F_AnalyticsEvent(Value* result, CInstance*, CInstance*, int, Value*)
{
    // There is no analytics service on this platform.
    SetNoText(result);
}

void F_AnalyticsEventExt(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetNoText(result);
    // A call without an event name, or with one that is not a string, ends here without a message.
    // The argc test comes first, as args[0] may not exist.
    if (argc < 1 || !Value_IsString(&args[0])) return;
    bool malformed = false;
    // The pairs start behind the event name: with 5 arguments the loop visits 1 and 3, testing a
    // string at 1 and 3 and a number at 2 and 4. Testing i + 1 keeps the second half of the pair
    // inside the arguments. The flag gathers the outcome, so several bad pairs give one message.
    for (int i = 1; i + 1 < argc; i += 2)
        if (!Value_IsString(&args[i]) || !Value_IsReal(&args[i + 1])) malformed = true;
    if (malformed) ShowErrorMessage("malformed analytics parameter must be string, number pair", false);
}

// ---------------------------------------------------------------------------------------------------
// OS and device queries
// ---------------------------------------------------------------------------------------------------

void F_OSGetConfig(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    // Stands as the answer both after a wrong count and when the loaded game has no configuration
    // name.
    SetNoText(result);
    if (!CountIs(argc, 0)) return;
    if (g_LoadedGame.configName != nullptr) {
        Value_Free(result);
        Value_SetString(result, g_LoadedGame.configName);
    }
}

void F_OSGetInfo(Value* result, CInstance*, CInstance*, int, Value*)
{
    SetReal(result, double(Platform_GetOSInfo()));
}

void F_OSGetLanguage(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_Free(result);
    Value_SetString(result, Platform_GetLanguage());
}

void F_OSGetRegion(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_Free(result);
    Value_SetString(result, Platform_GetRegion());
}

// Reads the pause state that PauseEvent_Update, called from BrommetFunctions_Update, works on;
// asking does not change it.
void F_OSIsPaused(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    if (CountIs(argc, 0)) SetReal(result, PauseEvent_IsPaused() ? 1.0 : 0.0);
}

void F_OSLockOrientation(Value* result, CInstance*, CInstance*, int, Value* args)
{
    SetReal(result, 0.0);
    // The orientation of a desktop window is not changed; the argument is still checked.
    Arg_GetInt32(args, 0);
}

void F_CodeIsCompiled(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    if (CountIs(argc, 0)) SetReal(result, 1.0);
}

void F_GetTimer(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    // The microseconds go out as a double, which holds whole numbers exactly up to
    // 9007199254740992. That is about 285 years of microseconds, so no tick is lost in the
    // conversion.
    if (CountIs(argc, 0)) SetReal(result, double(Clock_GetMicroseconds()));
}

void F_GetPlatform(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    if (CountIs(argc, 0)) SetReal(result, Platform_GetOSType());
}

void F_GetDevice(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    if (CountIs(argc, 0)) SetReal(result, Platform_GetDevice());
}

// For the picture builtins, where -1 cannot be mistaken for an index. As in the F_ZeroChecked
// routines, the answer is set before the count is checked.
void F_MinusOneChecked0(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, -1.0);
    CountIs(argc, 0);
}

void F_DeviceMouseRawX(Value* result, CInstance*, CInstance*, int, Value* args)
{
    int device = Arg_RealTruncOrMin(args, 0);
    // The range test guards the table of positions: a device number outside it answers 0 without a
    // report. The position is given as stored, without the scaling that MouseToGUI applies.
    // F_DeviceMouseRawY does the same for the other axis.
    SetReal(result, device >= 0 && device < IO_DEVICE_COUNT ? IO_PointerPositions[device].x : 0.0);
}

void F_DeviceMouseRawY(Value* result, CInstance*, CInstance*, int, Value* args)
{
    int device = Arg_RealTruncOrMin(args, 0);
    SetReal(result, device >= 0 && device < IO_DEVICE_COUNT ? IO_PointerPositions[device].y : 0.0);
}

void F_DisplayGetDpiX(Value* result, CInstance*, CInstance*, int, Value*)
{
    SetReal(result, Platform_GetDisplayDPIX());
}

void F_DisplayGetDpiY(Value* result, CInstance*, CInstance*, int, Value*)
{
    SetReal(result, Platform_GetDisplayDPIY());
}

// ---------------------------------------------------------------------------------------------------
// Stubs of services this platform does not have
// ---------------------------------------------------------------------------------------------------

const char* const WINPHONE_UNSUPPORTED = "Windows Phone functionality not supported on this platform\n";

// What F_WinPhoneTile needs to know of each tile builtin: its name, the type of its single
// argument, and the line printed when the call is wrong.
struct SWinPhoneTile {
    const char* name;
    bool real;  // the one argument is a real, else a string
    const char* usage;
};

// The rows are found by exact name, so each must be spelled as in BROMMET_BUILTINS_AFTER_HASHING.
// A new tile builtin with one argument needs a row in both tables; with a row only there, its
// arguments would go unchecked.
const SWinPhoneTile s_WinPhoneTiles[] = {
    {"winphone_tile_title", false, "incorrect arguments to winphone_tile_title( title )\n"},
    {"winphone_tile_count", true, "incorrect arguments to winphone_tile_count( count )\n"},
    {"winphone_tile_back_title", false, "incorrect arguments to winphone_tile_back_title( title )\n"},
    {"winphone_tile_back_content", false, "incorrect arguments to winphone_tile_back_content( content )\n"},
    {"winphone_tile_back_content_wide", false, "incorrect arguments to winphone_tile_back_content_wide( content )\n"},
    {"winphone_tile_front_image", false, "incorrect arguments to winphone_tile_front_image( filename )\n"},
    {"winphone_tile_front_image_small", false, "incorrect arguments to winphone_tile_front_image_small( filename )\n"},
    {"winphone_tile_front_image_wide", false, "incorrect arguments to winphone_tile_front_image_wide( filename )\n"},
    {"winphone_tile_back_image", false, "incorrect arguments to winphone_tile_back_image( filename )\n"},
    {"winphone_tile_back_image_wide", false, "incorrect arguments to winphone_tile_back_image_wide( filename )\n"},
    {"winphone_tile_background_color", true, "incorrect arguments to winphone_tile_background_color( color )\n"},
    {"winphone_tile_icon_image", false, "incorrect arguments to winphone_tile_icon_image( filename )\n"},
    {"winphone_tile_small_icon_image", false, "incorrect arguments to winphone_tile_small_icon_image( filename )\n"},
    {"winphone_tile_small_background_image", false,
     "incorrect arguments to winphone_tile_small_background_image( filename )\n"},
};

// The one-argument tile builtins share this routine: the entry is found by the builtin being run.
void F_WinPhoneTile(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    const char* name = Builtin_CurrentName();
    // The two spellings are registered separately but share one row here, so the second is turned
    // into the first before the search. Its usage line therefore shows the "color" spelling.
    if (std::strcmp(name, "winphone_tile_background_colour") == 0) name = "winphone_tile_background_color";
    for (const SWinPhoneTile& tile : s_WinPhoneTiles) {
        if (std::strcmp(tile.name, name) != 0) continue;
        // The count is tested first, so args[0] is not read when there is no argument. The row
        // then says which of the two types is wanted.
        bool ok = argc == 1 && (tile.real ? Value_IsReal(&args[0]) : Value_IsString(&args[0]));
        g_Console.Output("%s", ok ? WINPHONE_UNSUPPORTED : tile.usage);
        return;
    }
    // Reached when the running builtin has no row: its arguments are not judged, and the plain
    // message is printed.
    g_Console.Output("%s", WINPHONE_UNSUPPORTED);
}

void F_WinPhoneTileWideContent(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    const char* usage = "incorrect arguments to winphone_tile_wide_content( content, index )\n";
    // Must come before the arguments are looked at, since both may be read below. Unlike
    // F_WinPhoneTile, this builtin adds an error report to the usage line on the console.
    if (argc != 2) {
        g_Console.Output("%s", usage);
        ShowErrorReport("Illegal argument count", false);
        return;
    }
    if (Value_IsString(&args[0]) || Value_IsReal(&args[1])) {
        g_Console.Output("%s", WINPHONE_UNSUPPORTED);
        return;
    }
    g_Console.Output("%s", usage);
    ShowErrorReport("Illegal argument type", false);
}

void F_WinPhoneTileCycleImages(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    SetReal(result, 0.0);
    // The builtin is registered with a count of -1, so the limit of 1 to 9 file names is kept
    // here. The lower bound stands before the read of args[0].
    if (argc >= 1 && argc <= 9 && Value_IsString(&args[0])) {
        g_Console.Output("%s", WINPHONE_UNSUPPORTED);
        return;
    }
    g_Console.Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    ShowErrorReport("Illegal argument count", false);
}

void F_ImmersionPlayEffect(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    SetReal(result, 0.0);
    // This platform has no haptics: a well-formed call does nothing.
    if (argc < 1) ShowErrorMessage("Too few arguments to immersion_play()", false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// GUI layer size, application surface and player
// ---------------------------------------------------------------------------------------------------

namespace {

// Both GUI setters call this before they store values of their own, so no scale or offset of an
// earlier setting survives. The offsets take a marker for "not set" instead of 0, which would be
// an offset like any other.
void ResetGUITransform()
{
    Room_GUI.offsetX = Room_GUI.offsetY = GUI_OFFSET_UNSET;
    Room_GUI.scaleX = Room_GUI.scaleY = 1.0f;
}

// Gives the GUI layer a fixed size and takes back what display_set_gui_maximise had set: the flag,
// the scales and the offsets.
void F_DisplaySetGUISize(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Display_GUISize = SGUISize{Real_ToInt32(args[0].real), Real_ToInt32(args[1].real)};
    Room_GUI.maximise = false;
    ResetGUITransform();
    // During the GUI pass the new values have to show at once, so the view is set up again. At
    // other times it is enough to have stored them.
    if (Room_DrawState.guiPass) Room_SetupGUIView();
    SetReal(result, 0.0);
}

void F_DisplaySetGUIMaximise(Value*, CInstance*, CInstance*, int argc, Value* args)
{
    Room_GUI.maximise = true;
    ResetGUITransform();
    // A size of -1 means that the layer has none of its own; the width and height getters and
    // MouseToGUI then use the window's size.
    Display_GUISize = SGUISize{-1, -1};
    // The optional arguments come in the order scale x, scale y, offset x, offset y, and each
    // replaces one value of the reset above, which therefore has to run first. With 2 arguments
    // the scales are taken and both offsets stay unset. An argument that is not a number counts as
    // 0.
    if (argc > 0) Room_GUI.scaleX = float(Value_NumberOrZero(&args[0]));
    if (argc > 1) Room_GUI.scaleY = float(Value_NumberOrZero(&args[1]));
    if (argc > 2) Room_GUI.offsetX = float(Value_NumberOrZero(&args[2]));
    if (argc > 3) Room_GUI.offsetY = float(Value_NumberOrZero(&args[3]));
    if (Room_DrawState.guiPass) Room_SetupGUIView();
}

void F_DisplayGetGUIWidth(Value* result, CInstance*, CInstance*, int, Value*)
{
    // A negative width is the mark left by display_set_gui_maximise, answered with the window's
    // width. A width of 0 is taken as set and returned as it is.
    SetReal(result, Display_GUISize.width < 0 ? Platform_GetWindowWidth() : double(Display_GUISize.width));
}

void F_DisplayGetGUIHeight(Value* result, CInstance*, CInstance*, int, Value*)
{
    SetReal(result, Display_GUISize.height < 0 ? Platform_GetWindowHeight() : double(Display_GUISize.height));
}

// The device's pointer along one axis in GUI units: the application surface's place in the window is
// stretched onto the GUI layer.
void MouseToGUI(Value* result, int argc, Value* args, bool vertical, const char* message)
{
    if (argc != 1 || !Value_IsReal(&args[0])) {
        ShowErrorMessage(message, false);
        return;
    }
    int device = Real_ToInt32(args[0].real);
    // A device number outside the table of pointers ends the call before the table is read.
    if (device < 0 || device >= IO_DEVICE_COUNT) return;
    int left, top, right, bottom;
    GR_Window_GetApplicationPosition(&left, &top, &right, &bottom);
    int origin = vertical ? top : left;
    float pointer = float(vertical ? IO_PointerPositions[device].y : IO_PointerPositions[device].x);
    float window = float(vertical ? GR_Window_GetHeight() : GR_Window_GetWidth());
    float gui = float(vertical ? Display_GUISize.height : Display_GUISize.width);
    // Without a fixed size the layer is measured by the whole window. With one, it is laid over
    // the application surface, so the margins are taken off the window's length; they are taken to
    // be equal on both sides, hence twice the origin.
    if (gui < 0) {
        gui = float(vertical ? Platform_GetWindowHeight() : Platform_GetWindowWidth());
    } else {
        window -= 2.0f * float(origin);
    }
    // A length of 0 gives scale 0, and so the answer 0, instead of a division by zero.
    float scale = window != 0.0f ? gui / window : 0.0f;
    // With a window 1000 wide, a left margin of 100 and a GUI width of 400, 800 remain and the
    // scale is 0.5. A pointer at 300 then gives 150 - 50 = 100, and one at the margin gives 0.
    // Rounding goes down, so a pointer at 99 gives -1 and is not confused with the first column.
    SetReal(result, std::floor(pointer * scale - float(origin) * scale));
}

void F_DeviceMouseXToGUI(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    MouseToGUI(result, argc, args, false, "Too few arguments to device_mouse_x_to_gui()");
}

void F_DeviceMouseYToGUI(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    MouseToGUI(result, argc, args, true, "Too few arguments to device_mouse_y_to_gui()");
}

void F_ApplicationGetPosition(Value* result, CInstance*, CInstance*, int, Value*)
{
    int left, top, right, bottom;
    GR_Window_GetApplicationPosition(&left, &top, &right, &bottom);
    Value_Free(result);
    // Scripts read the array by position, so the order left, top, right, bottom must stay.
    Value_CreateRealArray(result, 4, double(left), double(top), double(right), double(bottom));
}

void F_ApplicationSurfaceEnable(Value* result, CInstance*, CInstance*, int, Value* args)
{
    SetReal(result, 0.0);
    SApplicationSurface& app = Run_ApplicationSurface;
    // The size is noted before the switch changes, and only while the surface is on. Switching it
    // off twice in a row therefore does not write over the size saved the first time.
    if (app.enabled) {
        app.savedWidth = app.width;
        app.savedHeight = app.height;
    }
    // The script's number counts as true above 0.5: 1 switches the surface on, while 0 and 0.5
    // switch it off.
    app.enabled = Value_NumberOrZero(&args[0]) > 0.5;
}

void F_ApplicationSurfaceDrawEnable(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc != 1 || !Value_IsReal(&args[0])) {
        ShowErrorMessage("Too few arguments to application_surface_draw_enable()", false);
        return;
    }
    SetReal(result, 0.0);
    // Touches the automatic drawing alone; whether the surface is enabled is left to
    // F_ApplicationSurfaceEnable.
    Run_ApplicationSurface.autoDraw = args[0].real > 0.5;
}

void F_ApplicationSurfaceIsEnabled(Value* result, CInstance*, CInstance*, int, Value*)
{
    SetReal(result, Run_ApplicationSurface.enabled ? 1.0 : 0.0);
}

void F_QvlReleaseMode(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc != 1 || !Value_IsReal(&args[0])) {
        ShowErrorMessage("Too few arguments to qvl_release_mode()", false);
        return;
    }
    // The argument is turned round: qvl_release_mode(1) calls SetReleaseMode(false), and
    // qvl_release_mode(0) calls SetReleaseMode(true).
    SetReleaseMode(!(args[0].real > 0.5));
    SetReal(result, 0.0);
}

void F_KjgPlayerRun(Value*, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc != 4) {
        ShowErrorMessage("Incorrect arguments to player_run()", false);
        return;
    }
    // An argument that is not a string, or has no text, is handled as an empty name, so the calls
    // below do not meet a null pointer.
    const char* name = Value_IsString(&args[0]) && args[0].str != nullptr ? args[0].str : "";
    char path[1024];
    char bundle[1024];
    // True only when the file is there and its path has been built. If not, the bundle is tried,
    // with its path built in a buffer of its own and copied over once complete. A name found in
    // neither place gets its save area path, so a game is queued even then.
    bool inSave = LoadSave_SaveFileExists(name) && LoadSave_SaveFileName(path, sizeof path, name);
    if (!inSave && LoadSave_BundleFileExists(name) && LoadSave_BundleFileName(bundle, sizeof bundle, name))
        std::memcpy(path, bundle, sizeof path);
    else if (!inSave)
        LoadSave_SaveFileName(path, sizeof path, name);
    // The second path is the run's first game file when there is one, and the command line's game
    // file when that is null.
    CommandLine_QueueGame(path, Run_FirstGameFile != nullptr ? Run_FirstGameFile : g_CommandLine.gameFile);
}

void F_KjgPlayerRestarted(Value* result, CInstance*, CInstance*, int, Value*)
{
    SetReal(result, Run_PlayerRestarted ? 1.0 : 0.0);
}

void F_KjgPlayerLaunchArgs(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_Free(result);
    // The value takes ownership of the string it is given, so it gets a duplicate: the command
    // line keeps its own text and can be asked again. With no launch argument the result is a
    // string value without text.
    Value_SetStringOwned(result, g_CommandLine.launchArgument != nullptr ? String_Duplicate(g_CommandLine.launchArgument)
                                                                        : nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Registration and hooks
// ---------------------------------------------------------------------------------------------------

// The group in its registration order: the position of a row is its function index. The hashing group
// (Function_Hash.cpp) takes its place within it.
const SBuiltinRecord BROMMET_BUILTINS[] = {
    {"Brommet_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"Brommet_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"Brommet_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"Brommet_HideVirtualKey", F_VirtualKeyHide, 1},
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
    {"Brommet_LoginAchievements", F_ZeroChecked0, 0},
    {"Brommet_LogoutAchievements", F_ZeroChecked0, 0},
    {"Brommet_PostAchievement", F_AchievementPosting, 2},
    {"Brommet_PostScore", F_AchievementPosting, 2},
    {"Brommet_AchievementsAvailable", F_AchievementAvailable, 0},
    {"achievement_available", F_AchievementAvailable, 0},
    {"achievement_post_score", F_AchievementPosting, 2},
    {"achievement_post", F_AchievementPosting, 2},
    {"achievement_increment", F_AchievementPosting, 2},
    {"achievement_event", F_AchievementEvent, 1},
    {"achievement_login", F_ZeroChecked0, 0},
    {"achievement_logout", F_ZeroChecked0, 0},
    {"achievement_reset", F_ReturnZero, 0},
    {"achievement_show_achievements", F_ReturnZero, 0},
    {"achievement_show", F_ReturnZero, 2},
    {"achievement_show_leaderboards", F_ReturnZero, 0},
    {"achievement_load_friends", F_ReturnZero, 0},
    {"achievement_load_leaderboard", F_ReturnZero, 4},
    {"achievement_get_pic", F_ReturnZero, 1},
    {"achievement_get_info", F_ReturnZero, 1},
    {"achievement_load_progress", F_ReturnZero, 0},
    {"achievement_send_challenge", F_ReturnZero, 5},
    {"achievement_get_challenges", F_ReturnZero, 0},
    {"achievement_show_challenge_notifications", F_ReturnZero, 3},
    {"cloud_file_save", F_CloudFileSave, 2, true},
    {"cloud_string_save", F_CloudStringSave, 2, true},
    {"cloud_synchronise", F_CloudSynchronise, 0, true},
    {"Brommet_OpenURL", F_UrlOpen, 1},
    {"Brommet_OpenURL_ext", F_UrlOpenExt, 2},
    {"Brommet_OpenURL_full", F_UrlOpenExt, 3},
    {"url_open", F_UrlOpen, 1},
    {"url_open_ext", F_UrlOpenExt, 2},
    {"url_open_full", F_UrlOpenExt, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
    {"Brommet_EnableAds", F_EnableAdsOld, 5},
    {"Brommet_DisableAds", F_AdsSlot1, 0},
    {"Brommet_LeaveRating", F_ShopLeaveRating, 4},
    {"ads_enable", F_AdsEnable, 3},
    {"ads_disable", F_AdsSlot1, 1},
    {"ads_event", F_ZeroChecked1, 1},
    {"ads_event_preload", F_ZeroChecked1, 1},
    {"ads_get_display_width", F_AdsSlot1, 1},
    {"ads_get_display_height", F_AdsSlot1, 1},
    {"ads_move", F_AdsMove, 3},
    {"ads_interstitial_available", F_ReturnZero, 0},
    {"ads_interstitial_display", F_ReturnZero, 0},
    {"ads_engagement_available", F_ReturnZero, 1},
    {"ads_engagement_launch", F_ReturnZero, 1},
    {"ads_engagement_active", F_ReturnZero, 1},
    {"ads_setup", F_ReturnZero, 2},
    {"ads_set_reward_callback", F_ReturnZero, 1},
    {"playhaven_add_notification_badge", F_ReturnZero, 5},
    {"playhaven_hide_notification_badge", F_ReturnZero, 0},
    {"playhaven_update_notification_badge", F_ReturnZero, 0},
    {"playhaven_position_notification_badge", F_ReturnZero, 4},
    {"pocketchange_display_reward", F_ReturnZero, 0},
    {"pocketchange_display_shop", F_ReturnZero, 0},
    {"clickable_add", F_ReturnZero, 6},
    {"clickable_add_ext", F_ReturnZero, 8},
    {"clickable_change", F_ReturnZero, 4},
    {"clickable_change_ext", F_ReturnZero, 5},
    {"clickable_delete", F_ReturnZero, 1},
    {"clickable_exists", F_ReturnZero, 1},
    {"clickable_set_style", F_ReturnZero, 2},
    {"shop_leave_rating", F_ShopLeaveRating, 4},
    {"Brommet_GetTimer", F_GetTimer, 0},
    {"Brommet_GetPlatform", F_GetPlatform, 0},
    {"Brommet_GetDevice", F_GetDevice, 0},
    {"Brommet_GetCPUDetails", F_ZeroChecked0, 0},
    {"Brommet_GetConfig", F_OSGetConfig, 0},
    {"get_timer", F_GetTimer, 0},
    {"os_get_config", F_OSGetConfig, 0},
    {"os_get_info", F_OSGetInfo, 0},
    {"os_get_language", F_OSGetLanguage, 0},
    {"os_get_region", F_OSGetRegion, 0},
    {"code_is_compiled", F_CodeIsCompiled, 0},
    {"display_get_dpi_x", F_DisplayGetDpiX, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0},
    {"display_set_gui_size", F_DisplaySetGUISize, 2},
    {"display_get_gui_width", F_DisplayGetGUIWidth, 0},
    {"display_get_gui_height", F_DisplayGetGUIHeight, 0},
    {"display_set_gui_maximise", F_DisplaySetGUIMaximise, 2},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGUI, 1},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGUI, 1},
    {"Brommet_SelectPicture", F_MinusOneChecked0, 0},
    {"Brommet_GetPictureSprite", F_MinusOneChecked0, 0},
    {"device_ios_get_imagename", F_MinusOneChecked0, 0},
    {"device_ios_get_image", F_MinusOneChecked0, 0},
    {"Brommet_OF_StartDashboard", F_ZeroChecked0, 0},
    {"Brommet_OF_AddAchievement", F_ZeroChecked2, 2},
    {"Brommet_OF_AddLeaderboard", F_AchievementMapLeaderboard, 3},
    {"Brommet_OF_SendChallenge", F_ZeroChecked3, 3},
    {"Brommet_OF_SendInvite", F_ZeroChecked1, 1},
    {"Brommet_OF_SendSocial", F_ZeroChecked3, 3},
    {"Brommet_OF_SetURL", F_ZeroChecked1, 1},
    {"Brommet_OF_AcceptChallenge", F_OFAcceptChallenge, 0},
    {"Brommet_OF_IsOnline", F_ZeroChecked0, 0},
    {"Brommet_OF_SendChallengeResult", F_ZeroChecked2, 2},
    {"openfeint_start", F_ZeroChecked0, 0},
    {"achievement_map_achievement", F_ZeroChecked2, 2},
    {"achievement_map_leaderboard", F_AchievementMapLeaderboard, 3},
    {"openfeint_send_challenge", F_ZeroChecked3, 3},
    {"openfeint_send_invite", F_ZeroChecked1, 1},
    {"openfeint_send_social", F_ZeroChecked3, 3},
    {"openfeint_set_url", F_ZeroChecked1, 1},
    {"openfeint_accept_challenge", F_OFAcceptChallenge, 0},
    {"achievement_login_status", F_ZeroChecked0, 0},
    {"openfeint_send_result", F_ZeroChecked2, 2},
    {"Brommet_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"Brommet_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Brommet_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"Brommet_MouseX", F_DeviceMouseX, 1},
    {"Brommet_MouseY", F_DeviceMouseY, 1},
    {"Brommet_MouseXRaw", F_DeviceMouseRawX, 1},
    {"Brommet_MouseYRaw", F_DeviceMouseRawY, 1},
    {"Brommet_GetTiltX", F_ZeroChecked0, 0},
    {"Brommet_GetTiltY", F_ZeroChecked0, 0},
    {"Brommet_GetTiltZ", F_ZeroChecked0, 0},
    {"Brommet_IsKeypadOpen", F_ReturnZero, 0},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"device_get_tilt_x", F_ZeroChecked0, 0},
    {"device_get_tilt_y", F_ZeroChecked0, 0},
    {"device_get_tilt_z", F_ZeroChecked0, 0},
    {"device_is_keypad_open", F_ReturnZero, 0},
    {"facebook_init", F_ReturnZero, 0},
    {"facebook_login", F_ZeroChecked2, 2},
    {"facebook_status", F_FacebookStatus, 0},
    {"facebook_graph_request", F_ZeroChecked4, 4},
    {"facebook_dialog", F_ZeroChecked3, 3},
    {"facebook_logout", F_ZeroChecked0, 0},
    {"facebook_user_id", F_FacebookEmptyText, 0},
    {"facebook_accesstoken", F_FacebookEmptyText, 0},
    {"facebook_launch_offerwall", F_ReturnZero, 1},
    {"facebook_post_message", F_ZeroChecked7, 7},
    {"facebook_send_invite", F_ZeroChecked5, 5},
    {"facebook_check_permission", F_ZeroChecked1, 1},
    {"facebook_request_read_permissions", F_FacebookRequestPermissions, 1},
    {"facebook_request_publish_permissions", F_FacebookRequestPermissions, 1},
    {"Brommet_OSPauseEvent", F_OSIsPaused, 0},
    {"os_is_paused", F_OSIsPaused, 0},
    {"window_has_focus", F_ReturnOne, 0},
};

// The rows after the hashing group's, which the registrar enters between the two tables.
const SBuiltinRecord BROMMET_BUILTINS_AFTER_HASHING[] = {
    {"os_is_network_connected", F_ReturnOne, 0},
    {"os_powersave_enable", F_ReturnZero, 1},
    {"os_lock_orientation", F_OSLockOrientation, 1},
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
    {"winphone_tile_title", F_WinPhoneTile, 1},
    {"winphone_tile_count", F_WinPhoneTile, 1},
    {"winphone_tile_back_title", F_WinPhoneTile, 1},
    {"winphone_tile_back_content", F_WinPhoneTile, 1},
    {"winphone_tile_back_content_wide", F_WinPhoneTile, 1},
    {"winphone_tile_front_image", F_WinPhoneTile, 1},
    {"winphone_tile_front_image_small", F_WinPhoneTile, 1},
    {"winphone_tile_front_image_wide", F_WinPhoneTile, 1},
    {"winphone_tile_back_image", F_WinPhoneTile, 1},
    {"winphone_tile_back_image_wide", F_WinPhoneTile, 1},
    {"winphone_tile_background_color", F_WinPhoneTile, 1},
    {"winphone_tile_background_colour", F_WinPhoneTile, 1},
    {"winphone_tile_icon_image", F_WinPhoneTile, 1},
    {"winphone_tile_small_icon_image", F_WinPhoneTile, 1},
    {"winphone_tile_wide_content", F_WinPhoneTileWideContent, 2},
    {"winphone_tile_cycle_images", F_WinPhoneTileCycleImages, -1},
    {"winphone_tile_small_background_image", F_WinPhoneTile, 1},
    {"redidodavoLogin", F_ReturnNoText, 2},
    {"redidodavoSave", F_ReturnNoText, 2},
    {"redidodavoLoad", F_ReturnNoText, 1},
    {"redidodavoIsLoggedIn", F_ReturnNoText, 0},
    {"redidodavoIsLoaded", F_ReturnNoText, 0},
    {"immersion_play_effect", F_ImmersionPlayEffect, 1},
    {"immersion_stop", F_ReturnZero, 0},
    {"qvl_release_mode", F_QvlReleaseMode, 1, true},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, true},
    {"application_get_position", F_ApplicationGetPosition, 0},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1, true},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, true},
    {"kjg_player_run", F_KjgPlayerRun, 4},
    {"kjg_player_restarted", F_KjgPlayerRestarted, 0},
    {"kjg_player_launch_args", F_KjgPlayerLaunchArgs, 0},
    {"extension_stubfunc_real", F_ReturnZero, 0},
    {"extension_stubfunc_string", F_ReturnNoText, 0},
    {"ps4_share_screenshot_enable", F_ReturnMinusOne, 1, true},
    {"ps4_share_video_enable", F_ReturnMinusOne, 1, true},
    {"xboxone_get_user_count", F_ReturnMinusOne, 0, true},
    {"xboxone_get_user", F_ReturnMinusOne, 1, true},
    {"xboxone_get_activating_user", F_ReturnMinusOne, 1, true},
    {"xboxone_user_is_active", F_ReturnMinusOne, 1, true},
    {"xboxone_user_is_guest", F_ReturnMinusOne, 1, true},
    {"xboxone_user_is_signed_in", F_ReturnMinusOne, 1, true},
    {"xboxone_user_is_remote", F_ReturnMinusOne, 1, true},
    {"xboxone_gamedisplayname_for_user", F_ReturnMinusOne, 1, true},
    {"xboxone_appdisplayname_for_user", F_ReturnMinusOne, 1, true},
    {"xboxone_user_id_for_user", F_ReturnMinusOne, 1, true},
    {"xboxone_agegroup_for_user", F_ReturnMinusOne, 1, true},
    {"xboxone_gamerscore_for_user", F_ReturnMinusOne, 1, true},
    {"xboxone_reputation_for_user", F_ReturnMinusOne, 1, true},
    {"xboxone_user_for_pad", F_ReturnMinusOne, 1, true},
    {"xboxone_pad_count_for_user", F_ReturnMinusOne, 1, true},
    {"xboxone_pad_for_user", F_ReturnMinusOne, 2, true},
    {"xboxone_sponsor_for_user", F_ReturnMinusOne, 2, true},
    {"xboxone_show_account_picker", F_ReturnMinusOne, 2, true},
    {"xboxone_sprite_add_from_gamerpicture", F_ReturnMinusOne, 4, true},
    {"xboxone_show_profile_card_for_user", F_ReturnMinusOne, 2, true},
    {"xboxone_set_savedata_user", F_ReturnMinusOne, 1, true},
    {"xboxone_get_savedata_user", F_ReturnMinusOne, 0, true},
    {"xboxone_get_file_error", F_ReturnMinusOne, 0, true},
    {"xboxone_was_terminated", F_ReturnMinusOne, 0, true},
    {"xboxone_is_suspending", F_ReturnMinusOne, 0, true},
    {"xboxone_is_constrained", F_ReturnMinusOne, 0, true},
    {"xboxone_suspend", F_ReturnMinusOne, 0, true},
    {"xboxone_show_help", F_ReturnMinusOne, 1, true},
    {"xboxone_check_privilege", F_ReturnMinusOne, 3, true},
    {"xboxone_fire_event", F_ReturnMinusOne, -1, true},
    {"xboxone_get_stats_for_user", F_ReturnMinusOne, -1, true},
    {"xboxone_stats_setup", F_ReturnMinusOne, 2, true},
    {"xboxone_set_rich_presence", F_ReturnMinusOne, 3, true},
    {"xboxone_matchmaking_create", F_ReturnMinusOne, 4, true},
    {"xboxone_matchmaking_find", F_ReturnMinusOne, 3, true},
    {"xboxone_matchmaking_start", F_ReturnMinusOne, 1, true},
    {"xboxone_matchmaking_stop", F_ReturnMinusOne, 1, true},
    {"xboxone_matchmaking_session_get_users", F_ReturnMinusOne, 1, true},
    {"xboxone_matchmaking_session_leave", F_ReturnMinusOne, 1, true},
    {"xboxone_matchmaking_send_invites", F_ReturnMinusOne, 3, true},
    {"xboxone_matchmaking_set_joinable_session", F_ReturnMinusOne, 2, true},
    {"xboxone_matchmaking_join_invite", F_ReturnMinusOne, 4, true},
    {"xboxone_chat_add_user_to_channel", F_ReturnMinusOne, 2, true},
    {"xboxone_chat_remove_user_from_channel", F_ReturnMinusOne, 2, true},
    {"xboxone_chat_set_muted", F_ReturnMinusOne, 1, true},
};

// Brings up the group: first the achievement cache and the script callbacks, then the hook for the
// step, then the builtins themselves. It is the counterpart of BrommetFunctions_Shutdown.
void InitBrommetFunctions()
{
    AchievementCache_Init();
    ScriptCallback_Init();
    // Follows AchievementCache_Init, which prepares the cache that is filled here;
    // BrommetFunctions_Shutdown writes it back.
    AchievementCache_Read();
    // From here on the step's platform stage runs BrommetFunctions_Update; nothing else in this
    // group calls it.
    Run_StepStages.platformStep = BrommetFunctions_Update;
    InitIAPFunctions();
    // No achievement service on this platform.
    AchievementCache_SetAvailable(false);

    // These three calls must keep their order, because indices are given out as rows are
    // registered. Swapping them, or putting a row into the middle of a table, would shift the
    // index of each builtin behind it.
    Builtin_AddTable(BROMMET_BUILTINS);
    InitHashingFunctions();
    Builtin_AddTable(BROMMET_BUILTINS_AFTER_HASHING);
}

// The platform stage of the step: it lets the achievement cache do its pending work and then
// brings the pause state up to date, which os_is_paused answers from.
void BrommetFunctions_Update()
{
    AchievementCache_Process();
    PauseEvent_Update();
}

// Writes out the cache that InitBrommetFunctions reads at the next start. It has to run while the
// cache still holds its entries.
void BrommetFunctions_Shutdown()
{
    AchievementCache_Write();
}
