// Function_Steam: the script face of the store platform. Every builtin writes its default result, checks
// its argument count and kinds, gives the default while the store is not initialised, and otherwise
// converts its arguments and calls one store operation.
#include "Files/Function/Function_Steam.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Steam/Steam_Main.h"
#include "Platform/MemoryManager.h"

// Lets scripts drive the Steam library through builtins that share one frame. InitSteamFunctions
// starts the store and registers the table; after that a script call lands in an F_ routine, which
// goes through Begin, BeginInt64 or BeginText and overwrites the default only once the store call
// has an answer. Reals carry states and counts, int64 results carry ids and handles, and texts end
// up as strings of the result. Handles from the start and create builtins live in the script,
// which passes them back to later calls. This helper frees the result first, so it can replace a
// default already written.
void Steam_SetResultInt64(Value* result, int64_t value)
{
    Value_Free(result);
    Value_SetInt64(result, value);
}

// Builtins share one signature; most use only some of its parameters.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

// ---------------------------------------------------------------------------------------------------
// The frame of every builtin
// ---------------------------------------------------------------------------------------------------

// Writes the real default, checks the arguments and tells whether the operation may run.
bool Begin(Value* result, double fallback, int argc, const Value* args, const char* kinds)
{
    // The old content is released before the default goes in, because the setters that follow
    // write straight over the value.
    Value_Free(result);
    // The default is in place before any check, so an early return leaves a valid real behind.
    Value_SetReal(result, fallback);
    // The kinds string has one letter per argument and its length is the expected count: "srr"
    // asks for three, "" for none. In the routines below, r is read as a real, s as text, i as a
    // 64-bit integer and a as an array. The argument check comes first, so it also runs while the
    // store is not initialised.
    return Builtin_CheckArgTypes(argc, args, int(strlen(kinds)), kinds) && Steam_IsInitialised();
}

// The same frame for ids and handles. The default -1 has all 64 bits set, which is also the
// pattern the Steam library uses for an invalid update or query handle, so a script can pass it
// back without naming a real one.
bool BeginInt64(Value* result, int argc, const Value* args, const char* kinds)
{
    Steam_SetResultInt64(result, -1);
    return Builtin_CheckArgTypes(argc, args, int(strlen(kinds)), kinds) && Steam_IsInitialised();
}

// The same frame for text results. With check false the argument count and kinds are ignored; the
// two language builtins need that, because the table registers them with one argument while their
// kinds string is empty.
bool BeginText(Value* result, int argc, const Value* args, const char* kinds, bool check)
{
    Value_Free(result);
    // The default is a string that has no text, so the result is already of the string kind when a
    // caller returns early.
    Value_SetStringOwned(result, nullptr);
    if (check && !Builtin_CheckArgTypes(argc, args, int(strlen(kinds)), kinds)) return false;
    return Steam_IsInitialised();
}

// Meant for use after Begin: the result then holds a plain real, which owns nothing, so no
// Value_Free is needed before the overwrite.
void SetReal(Value* result, double value)
{
    Value_SetReal(result, value);
}

// A copy of the text into the result; a null text leaves a string without text.
void SetText(Value* result, const char* text)
{
    // No Value_Free here either, since BeginText has left the result without a text that could
    // leak.
    Value_SetString(result, text);
}

// ---------------------------------------------------------------------------------------------------
// State, overlay, user, app, language and screenshots
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_SteamActivateOverlay)
{
    // The argument goes to a 32-bit integer straight from the value's real field, without the
    // nearbyint step used for scores and sizes. Reading the field directly relies on the "r" check
    // in Begin having passed.
    if (Begin(result, -1, argc, args, "r")) SetReal(result, Steam_ActivateOverlay(Real_ToInt32(args[0].real)));
}

BUILTIN(F_SteamIsOverlayEnabled)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_IsOverlayEnabled());
}

BUILTIN(F_SteamIsOverlayActivated)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_IsOverlayActivated());
}

BUILTIN(F_SteamGetPersonaName)
{
    if (BeginText(result, argc, args, "", true)) SetText(result, Steam_GetPersonaName());
}

// Stands outside the shared frame on purpose: here a store that is not running is the answer
// itself, 0, and not a reason for the -1 default. Arguments are not checked.
BUILTIN(F_SteamInitialised)
{
    Value_Free(result);
    Value_SetReal(result, Steam_IsInitialised() ? 1.0 : 0.0);
}

// Three answers are possible: 1 for logged on, 0 for not logged on, and -1 when the arguments are
// refused or the store is not initialised.
BUILTIN(F_SteamIsUserLoggedOn)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_LoggedOn() ? 1.0 : 0.0);
}

// The id travels as an int64 because a real holds whole numbers exactly only up to 2^53, about
// 9.0e15, while the Steam id of an ordinary user is around 7.6e16. The cast keeps the bit pattern,
// so Arg_GetUint64 can take the same id in other builtins.
BUILTIN(F_SteamGetUserSteamId)
{
    if (!BeginInt64(result, argc, args, "")) return;
    ISteamUser* user = Steam_User();
    // Without a user interface the -1 from BeginInt64 stays.
    if (user != nullptr) Steam_SetResultInt64(result, int64_t(user->GetSteamID().ConvertToUint64()));
}

// The account id is the low 32 bits of the Steam id. Its largest value, 4294967295, fits a real
// exactly, so this builtin needs no int64 result.
BUILTIN(F_SteamGetUserAccountId)
{
    if (!Begin(result, -1, argc, args, "")) return;
    ISteamUser* user = Steam_User();
    if (user != nullptr) SetReal(result, double(user->GetSteamID().GetAccountID()));
}

BUILTIN(F_SteamGetAppId)
{
    if (!Begin(result, -1, argc, args, "")) return;
    // The utils interface is only tested for presence; the number itself comes from
    // Steam_LibraryAppId. Without the interface the result stays -1.
    if (Steam_Utils() != nullptr) SetReal(result, double(Steam_LibraryAppId()));
}

// No argument check, see BeginText. Without the apps interface the result remains a string that
// has no text.
BUILTIN(F_SteamCurrentGameLanguage)
{
    if (!BeginText(result, argc, args, "", false)) return;
    ISteamApps* apps = Steam_Apps();
    if (apps != nullptr) SetText(result, apps->GetCurrentGameLanguage());
}

BUILTIN(F_SteamAvailableLanguages)
{
    if (!BeginText(result, argc, args, "", false)) return;
    ISteamApps* apps = Steam_Apps();
    if (apps != nullptr) SetText(result, apps->GetAvailableGameLanguages());
}

// From here to steam_get_user_persona_name the default is 0 instead of -1, so a refused call or a
// store that is not running reads as 0 in these four builtins.
BUILTIN(F_SteamActivateOverlayBrowser)
{
    if (Begin(result, 0, argc, args, "s")) SetReal(result, Steam_ActivateOverlayBrowser(Arg_TextOrEmpty(args, 0)));
}

// The text comes first and the 64-bit user id second, the reverse of the workshop item builtins,
// which take the id first.
BUILTIN(F_SteamActivateOverlayUser)
{
    if (Begin(result, 0, argc, args, "si")) SetReal(result, Steam_ActivateOverlayUser(Arg_TextOrEmpty(args, 0), Arg_GetUint64(args, 1)));
}

// The number is handed on as the real it is; any conversion to an app id is left to
// Steam_ActivateOverlayStore.
BUILTIN(F_SteamActivateOverlayStore)
{
    if (Begin(result, 0, argc, args, "r")) SetReal(result, Steam_ActivateOverlayStore(args[0].real));
}

// Despite the name, the result is a number and never the name: the frame is the real one and the
// operation's answer goes through SetReal.
BUILTIN(F_SteamGetUserPersonaName)
{
    if (Begin(result, 0, argc, args, "i")) SetReal(result, Steam_GetUserPersonaName(Arg_GetUint64(args, 0)));
}

BUILTIN(F_SteamIsScreenshotRequested)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_IsScreenshotRequested());
}

// Both numbers are rounded to whole values before the call. In the default rounding mode nearbyint
// sends halves to the even neighbour, so 640.5 becomes 640 and 641.5 becomes 642.
BUILTIN(F_SteamSendScreenshot)
{
    if (Begin(result, -1, argc, args, "srr"))
        SetReal(result, Steam_SendScreenshot(Arg_TextOrEmpty(args, 0), std::nearbyint(Arg_Real(args, 1)), std::nearbyint(Arg_Real(args, 2))));
}

// ---------------------------------------------------------------------------------------------------
// Cloud files and workshop publishing
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_SteamIsCloudEnabledForApp)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_IsCloudEnabledForApp());
}

BUILTIN(F_SteamIsCloudEnabledForAccount)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_IsCloudEnabledForAccount());
}

BUILTIN(F_SteamFilePersisted)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_FilePersisted(Arg_TextOrEmpty(args, 0)));
}

// The quota reaches the script as a real, which holds whole numbers exactly up to 2^53.
BUILTIN(F_SteamGetQuotaTotal)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_GetQuotaTotal());
}

BUILTIN(F_SteamGetQuotaFree)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_GetQuotaFree());
}

BUILTIN(F_SteamFileWrite)
{
    if (!Begin(result, -1, argc, args, "ssr")) return;
    // The size is bounded by the text the script handed over; a negative one goes to the library,
    // which refuses it.
    double size = std::nearbyint(Arg_Real(args, 2));
    // strlen counts bytes up to the first zero byte, so a letter stored in two bytes counts as 2.
    // It needs a real pointer, which is why the text is fetched with Arg_TextOrEmpty and not from
    // the value's str field.
    double length = double(strlen(Arg_TextOrEmpty(args, 1)));
    // For the text "hello" the length is 5: a size of 9 is cut to 5 and a size of 3 stays 3, which
    // writes a prefix. Without the cut the write would read past the end of the script's string.
    if (size > length) size = length;
    SetReal(result, Steam_FileWrite(Arg_TextOrEmpty(args, 0), Arg_TextOrEmpty(args, 1), size));
}

BUILTIN(F_SteamFileWriteFile)
{
    if (Begin(result, -1, argc, args, "ss")) SetReal(result, Steam_FileWriteFile(Arg_TextOrEmpty(args, 0), Arg_TextOrEmpty(args, 1)));
}

BUILTIN(F_SteamFileRead)
{
    if (!BeginText(result, argc, args, "s", true)) return;
    char* text = Steam_FileRead(Arg_TextOrEmpty(args, 0));
    // The buffer from Steam_FileRead becomes the result's own string, so it must not be freed
    // here. A null answer keeps the string without text that BeginText wrote.
    if (text != nullptr) Value_SetStringOwned(result, text);
}

BUILTIN(F_SteamFileDelete)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_FileDelete(Arg_TextOrEmpty(args, 0)));
}

BUILTIN(F_SteamFileExists)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_FileExists(Arg_TextOrEmpty(args, 0)));
}

BUILTIN(F_SteamFileSize)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_FileSize(Arg_TextOrEmpty(args, 0)));
}

BUILTIN(F_SteamFileShare)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_FileShare(Arg_TextOrEmpty(args, 0)));
}

BUILTIN(F_SteamPublishWorkshopFile)
{
    if (Begin(result, -1, argc, args, "ssss"))
        SetReal(result, Steam_PublishWorkshopFile(Arg_TextOrEmpty(args, 0), Arg_TextOrEmpty(args, 1), Arg_TextOrEmpty(args, 2), Arg_TextOrEmpty(args, 3)));
}

// ---------------------------------------------------------------------------------------------------
// Statistics, achievements and leaderboards
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_SteamStatsReady)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_StatsReady());
}

BUILTIN(F_SteamSetAchievement)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_SetAchievement(Arg_TextOrEmpty(args, 0)));
}

BUILTIN(F_SteamGetAchievement)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_GetAchievement(Arg_TextOrEmpty(args, 0)));
}

BUILTIN(F_SteamClearAchievement)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_ClearAchievement(Arg_TextOrEmpty(args, 0)));
}

// The value is rounded to a whole number first, with halves going to the even neighbour: 2.5 is
// stored as 2 and 3.5 as 4.
BUILTIN(F_SteamSetStatInt)
{
    if (Begin(result, -1, argc, args, "sr")) SetReal(result, Steam_SetStatInt(Arg_TextOrEmpty(args, 0), std::nearbyint(Arg_Real(args, 1))));
}

// Unlike the integer variant, the value is passed on with its fraction.
BUILTIN(F_SteamSetStatFloat)
{
    if (Begin(result, -1, argc, args, "sr")) SetReal(result, Steam_SetStatFloat(Arg_TextOrEmpty(args, 0), args[1].real));
}

// Both numbers go on unrounded, in the order the script gave them.
BUILTIN(F_SteamSetStatAvgRate)
{
    if (Begin(result, -1, argc, args, "srr"))
        SetReal(result, Steam_SetStatAvgRate(Arg_TextOrEmpty(args, 0), args[1].real, args[2].real));
}

BUILTIN(F_SteamGetStatInt)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_GetStatInt(Arg_TextOrEmpty(args, 0)));
}

BUILTIN(F_SteamGetStatFloat)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_GetStatFloat(Arg_TextOrEmpty(args, 0)));
}

BUILTIN(F_SteamGetStatAvgRate)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_GetStatAvgRate(Arg_TextOrEmpty(args, 0)));
}

BUILTIN(F_SteamResetAllStats)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_ResetAllStats());
}

BUILTIN(F_SteamResetAllStatsAchievements)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_ResetAllStatsAchievements());
}

BUILTIN(F_SteamCreateLeaderboard)
{
    if (Begin(result, -1, argc, args, "srr"))
        SetReal(result, Steam_CreateLeaderboard(Arg_TextOrEmpty(args, 0), std::nearbyint(Arg_Real(args, 1)), std::nearbyint(Arg_Real(args, 2))));
}

// Shares Steam_UploadScore with the buffer variant below; the fixed -1 in the third place fills
// the slot where that variant passes its buffer number.
BUILTIN(F_SteamUploadScore)
{
    if (Begin(result, -1, argc, args, "sr")) SetReal(result, Steam_UploadScore(Arg_TextOrEmpty(args, 0), std::nearbyint(Arg_Real(args, 1)), -1));
}

// The score is rounded with nearbyint as in steam_upload_score, and the third argument, converted
// to an integer, replaces the fixed -1.
BUILTIN(F_SteamUploadScoreBuffer)
{
    if (Begin(result, -1, argc, args, "srr"))
        SetReal(result, Steam_UploadScore(Arg_TextOrEmpty(args, 0), std::nearbyint(Arg_Real(args, 1)), Arg_NumberNearest(args, 2)));
}

// The two bounds keep their sign through the rounding, so a range such as -4 to 5 around the user
// arrives intact.
BUILTIN(F_SteamDownloadScoresAroundUser)
{
    if (Begin(result, -1, argc, args, "srr"))
        SetReal(result, Steam_DownloadScoresAroundUser(Arg_TextOrEmpty(args, 0), std::nearbyint(Arg_Real(args, 1)), std::nearbyint(Arg_Real(args, 2))));
}

// The result is the one real that Steam_DownloadScores returns at once. The Steam library delivers
// leaderboard entries later, as the outcome of an asynchronous call, so they cannot be in it.
BUILTIN(F_SteamDownloadScores)
{
    if (Begin(result, -1, argc, args, "srr"))
        SetReal(result, Steam_DownloadScores(Arg_TextOrEmpty(args, 0), std::nearbyint(Arg_Real(args, 1)), std::nearbyint(Arg_Real(args, 2))));
}

BUILTIN(F_SteamDownloadFriendsScores)
{
    if (Begin(result, -1, argc, args, "s")) SetReal(result, Steam_DownloadFriendsScores(Arg_TextOrEmpty(args, 0)));
}

// ---------------------------------------------------------------------------------------------------
// Workshop items
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_SteamUGCDownload)
{
    // Workshop ids are taken as kind "i" and read with Arg_GetUint64, because a detour through a
    // real would lose digits: 9007199254740993 would turn into 9007199254740992.
    if (Begin(result, -1, argc, args, "is")) SetReal(result, Steam_UGCDownload(Arg_GetUint64(args, 0), Arg_TextOrEmpty(args, 1)));
}

// The first number reaches uint32_t by way of int64, since converting a double outside the
// target's range directly is undefined in C++, while the integer step simply wraps: 4294967295
// stays as it is and -1 becomes 4294967295. The operation's answer also passes through an int64,
// so the script receives a whole number.
BUILTIN(F_SteamUGCCreateItem)
{
    if (Begin(result, -1, argc, args, "rr"))
        SetReal(result, double(Real_ToInt64(Steam_UGCCreateItem(uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 0)))), Arg_NumberNearest(args, 1)))));
}

// The handle comes back as an int64 with its bits unchanged. The script keeps it and passes it to
// the steam_ugc_set_item_ builtins and finally to steam_ugc_submit_item_update, so this call has
// to come first. Here the plain number leads and the 64-bit id follows.
BUILTIN(F_SteamUGCStartItemUpdate)
{
    if (BeginInt64(result, argc, args, "ri"))
        Steam_SetResultInt64(result, int64_t(Steam_UGCStartItemUpdate(uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 0)))), Arg_GetUint64(args, 1))));
}

BUILTIN(F_SteamUGCSetItemTitle)
{
    if (Begin(result, -1, argc, args, "is")) SetReal(result, Steam_UGCSetItemTitle(Arg_GetUint64(args, 0), Arg_TextOrEmpty(args, 1)));
}

BUILTIN(F_SteamUGCSetItemDescription)
{
    if (Begin(result, -1, argc, args, "is")) SetReal(result, Steam_UGCSetItemDescription(Arg_GetUint64(args, 0), Arg_TextOrEmpty(args, 1)));
}

BUILTIN(F_SteamUGCSetItemVisibility)
{
    if (Begin(result, -1, argc, args, "ir")) SetReal(result, Steam_UGCSetItemVisibility(Arg_GetUint64(args, 0), Arg_NumberNearest(args, 1)));
}

// Gathers the strings in the first row of the script's array into a temporary pointer list for the
// store call. The result is -1 when the frame refuses the call, 0 when there is no tag to send,
// and otherwise the operation's answer.
BUILTIN(F_SteamUGCSetItemTags)
{
    if (!Begin(result, -1, argc, args, "ia")) return;
    // From here on the arguments are accepted, so an early return reports 0 and no longer the -1
    // of a refused call.
    SetReal(result, 0);
    const ValueArray* array = Value_GetArray(&args[1]);
    if (array == nullptr || array->rowCount <= 0 || array->rows == nullptr) return;
    // Only row 0 is read; further rows of a two-dimensional array are ignored.
    const ValueArrayRow& row = array->rows[0];
    if (row.length <= 0) return;
    // Sized for the whole row, as if each cell held a string, so the filling loop needs no bounds
    // check. The length test above keeps an empty row from reaching the allocation.
    auto* tags = static_cast<const char**>(MemoryManager::Alloc(uint32_t(sizeof(char*) * row.length), __FILE__, __LINE__, true));
    int count = 0;
    // Cells that are not strings, or strings without text, are skipped and the list closes up: a
    // row of "map", 5, "coop" gives count 2 with "map" and "coop" next to each other.
    for (int i = 0; i < row.length; i++)
        if (Value_IsString(&row.values[i]) && row.values[i].str != nullptr) tags[count++] = row.values[i].str;
    // The entries are borrowed pointers into the script's array, which still owns the texts. With
    // no usable cell the store is not called and the 0 stays.
    if (count > 0) SetReal(result, Steam_UGCSetItemTags(Arg_GetUint64(args, 0), tags, count));
    // Frees the list alone, not the strings it points to. Steam_UGCSetItemTags must be done with
    // the list when it returns.
    MemoryManager::Free(tags);
}

BUILTIN(F_SteamUGCSetItemContent)
{
    if (Begin(result, -1, argc, args, "is")) SetReal(result, Steam_UGCSetItemContent(Arg_GetUint64(args, 0), Arg_TextOrEmpty(args, 1)));
}

BUILTIN(F_SteamUGCSetItemPreview)
{
    if (Begin(result, -1, argc, args, "is")) SetReal(result, Steam_UGCSetItemPreview(Arg_GetUint64(args, 0), Arg_TextOrEmpty(args, 1)));
}

// Ends the sequence begun by steam_ugc_start_item_update, using the same handle. Title, tags,
// content and the like have to be set before this call to be part of the submitted update.
BUILTIN(F_SteamUGCSubmitItemUpdate)
{
    if (Begin(result, -1, argc, args, "is")) SetReal(result, Steam_UGCSubmitItemUpdate(Arg_GetUint64(args, 0), Arg_TextOrEmpty(args, 1)));
}

BUILTIN(F_SteamUGCGetItemUpdateProgress)
{
    if (Begin(result, -1, argc, args, "ir"))
        SetReal(result, Steam_UGCGetItemUpdateProgress(Arg_GetUint64(args, 0), Arg_NumberNearest(args, 1)));
}

BUILTIN(F_SteamUGCSubscribeItem)
{
    if (Begin(result, -1, argc, args, "i")) SetReal(result, Steam_UGCSubscribeItem(Arg_GetUint64(args, 0)));
}

BUILTIN(F_SteamUGCUnsubscribeItem)
{
    if (Begin(result, -1, argc, args, "i")) SetReal(result, Steam_UGCUnsubscribeItem(Arg_GetUint64(args, 0)));
}

BUILTIN(F_SteamUGCNumSubscribedItems)
{
    if (Begin(result, -1, argc, args, "")) SetReal(result, Steam_UGCNumSubscribedItems());
}

BUILTIN(F_SteamUGCGetSubscribedItems)
{
    if (Begin(result, -1, argc, args, "r")) SetReal(result, Steam_UGCGetSubscribedItems(Arg_NumberNearest(args, 0)));
}

BUILTIN(F_SteamUGCGetItemInstallInfo)
{
    if (Begin(result, -1, argc, args, "ir"))
        SetReal(result, Steam_UGCGetItemInstallInfo(Arg_GetUint64(args, 0), Arg_NumberNearest(args, 1)));
}

BUILTIN(F_SteamUGCGetItemUpdateInfo)
{
    if (Begin(result, -1, argc, args, "ir"))
        SetReal(result, Steam_UGCGetItemUpdateInfo(Arg_GetUint64(args, 0), Arg_NumberNearest(args, 1)));
}

// The second number becomes an unsigned 32-bit value through the same int64 step as in
// steam_ugc_create_item.
BUILTIN(F_SteamUGCRequestItemDetails)
{
    if (Begin(result, -1, argc, args, "ir"))
        SetReal(result, Steam_UGCRequestItemDetails(Arg_GetUint64(args, 0), uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 1))))));
}

// Returns a query handle as an int64, for the steam_ugc_query_ builtins and steam_ugc_send_query.
// The first three numbers become signed integers; the last is unsigned, so values from 2147483648
// to 4294967295 also fit.
BUILTIN(F_SteamUGCCreateQueryUser)
{
    if (BeginInt64(result, argc, args, "rrrr"))
        Steam_SetResultInt64(result, int64_t(Steam_UGCCreateQueryUser(Arg_NumberNearest(args, 0), Arg_NumberNearest(args, 1),
                                                                      Arg_NumberNearest(args, 2), uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 3)))))));
}

// The variant with seven numbers: three signed ones first, as in steam_ugc_create_query_user, then
// four that go through int64 to unsigned 32 bits. The script's order is the order of the call, so
// a swapped pair would still pass the "rrrrrrr" check.
BUILTIN(F_SteamUGCCreateQueryUserEx)
{
    if (BeginInt64(result, argc, args, "rrrrrrr"))
        Steam_SetResultInt64(result, int64_t(Steam_UGCCreateQueryUserEx(
                                         Arg_NumberNearest(args, 0), Arg_NumberNearest(args, 1), Arg_NumberNearest(args, 2), uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 3)))),
                                         uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 4)))), uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 5)))), uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 6)))))));
}

// Works like the user query but takes one signed number less: two signed, then one unsigned.
BUILTIN(F_SteamUGCCreateQueryAll)
{
    if (BeginInt64(result, argc, args, "rrr"))
        Steam_SetResultInt64(result, int64_t(Steam_UGCCreateQueryAll(Arg_NumberNearest(args, 0), Arg_NumberNearest(args, 1),
                                                                     uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 2)))))));
}

// Two signed numbers followed by three unsigned ones; the handle is used in the same way as that
// of the shorter variant.
BUILTIN(F_SteamUGCCreateQueryAllEx)
{
    if (BeginInt64(result, argc, args, "rrrrr"))
        Steam_SetResultInt64(result, int64_t(Steam_UGCCreateQueryAllEx(Arg_NumberNearest(args, 0), Arg_NumberNearest(args, 1),
                                                                       uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 2)))), uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 3)))),
                                                                       uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 4)))))));
}

BUILTIN(F_SteamUGCQuerySetCloudFilenameFilter)
{
    if (Begin(result, -1, argc, args, "is"))
        SetReal(result, Steam_UGCQuerySetCloudFilenameFilter(Arg_GetUint64(args, 0), Arg_TextOrEmpty(args, 1)));
}

// The number is turned into an integer before the comparison with 0, so 0.2 counts as false, while
// 1 and -1 both count as true.
BUILTIN(F_SteamUGCQuerySetMatchAnyTag)
{
    if (Begin(result, -1, argc, args, "ir"))
        SetReal(result, Steam_UGCQuerySetMatchAnyTag(Arg_GetUint64(args, 0), Arg_NumberNearest(args, 1) != 0));
}

BUILTIN(F_SteamUGCQuerySetSearchText)
{
    if (Begin(result, -1, argc, args, "is")) SetReal(result, Steam_UGCQuerySetSearchText(Arg_GetUint64(args, 0), Arg_TextOrEmpty(args, 1)));
}

// The number of days is a count, not a flag, and goes to the store as an unsigned 32-bit value.
BUILTIN(F_SteamUGCQuerySetRankedByTrendDays)
{
    if (Begin(result, -1, argc, args, "ir"))
        SetReal(result, Steam_UGCQuerySetRankedByTrendDays(Arg_GetUint64(args, 0), uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 1))))));
}

BUILTIN(F_SteamUGCQueryAddRequiredTag)
{
    if (Begin(result, -1, argc, args, "is")) SetReal(result, Steam_UGCQueryAddRequiredTag(Arg_GetUint64(args, 0), Arg_TextOrEmpty(args, 1)));
}

BUILTIN(F_SteamUGCQueryAddExcludedTag)
{
    if (Begin(result, -1, argc, args, "is")) SetReal(result, Steam_UGCQueryAddExcludedTag(Arg_GetUint64(args, 0), Arg_TextOrEmpty(args, 1)));
}

BUILTIN(F_SteamUGCQuerySetReturnLongDescription)
{
    if (Begin(result, -1, argc, args, "ir"))
        SetReal(result, Steam_UGCQuerySetReturnLongDescription(Arg_GetUint64(args, 0), Arg_NumberNearest(args, 1) != 0));
}

BUILTIN(F_SteamUGCQuerySetReturnTotalOnly)
{
    if (Begin(result, -1, argc, args, "ir"))
        SetReal(result, Steam_UGCQuerySetReturnTotalOnly(Arg_GetUint64(args, 0), Arg_NumberNearest(args, 1) != 0));
}

// Unlike the two flag builtins above, this one hands over the number itself: in the Steam library
// it is the greatest age, in seconds, that a cached answer may have. Comparing it with 0 would
// lose that limit.
BUILTIN(F_SteamUGCQuerySetAllowCachedResponse)
{
    if (Begin(result, -1, argc, args, "ir"))
        SetReal(result, Steam_UGCQuerySetAllowCachedResponse(Arg_GetUint64(args, 0), uint32_t(Real_ToInt64(std::nearbyint(Arg_Real(args, 1))))));
}

// The last step of a query: create it, set its filters and options, then send it with the same
// handle. The real returned here is the operation's immediate answer; the items found arrive
// later, because the library runs queries asynchronously.
BUILTIN(F_SteamUGCSendQuery)
{
    if (Begin(result, -1, argc, args, "i")) SetReal(result, Steam_UGCSendQuery(Arg_GetUint64(args, 0)));
}

// Ties script names to routines. The last number is the argument count and has to agree with the
// length of the kinds string in the routine: steam_file_write has 3 here and "ssr" there. The two
// language builtins are the exception, with 1 here and no check there. A new builtin needs its
// entry here and a new total in the assertion below.
const SBuiltinRecord s_SteamBuiltins[] = {
    {"steam_activate_overlay", F_SteamActivateOverlay, 1},
    {"steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0},
    {"steam_is_overlay_activated", F_SteamIsOverlayActivated, 0},
    {"steam_get_persona_name", F_SteamGetPersonaName, 0},
    {"steam_initialised", F_SteamInitialised, 0},
    {"steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0},
    {"steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0},
    {"steam_file_persisted", F_SteamFilePersisted, 1},
    {"steam_get_quota_total", F_SteamGetQuotaTotal, 0},
    {"steam_get_quota_free", F_SteamGetQuotaFree, 0},
    {"steam_file_write", F_SteamFileWrite, 3},
    {"steam_file_write_file", F_SteamFileWriteFile, 2},
    {"steam_file_read", F_SteamFileRead, 1},
    {"steam_file_delete", F_SteamFileDelete, 1},
    {"steam_file_exists", F_SteamFileExists, 1},
    {"steam_file_size", F_SteamFileSize, 1},
    {"steam_file_share", F_SteamFileShare, 1},
    {"steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4},
    {"steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0},
    {"steam_send_screenshot", F_SteamSendScreenshot, 3},
    {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0},
    {"steam_get_user_steam_id", F_SteamGetUserSteamId, 0},
    {"steam_current_game_language", F_SteamCurrentGameLanguage, 1},
    {"steam_available_languages", F_SteamAvailableLanguages, 1},
    {"steam_activate_overlay_browser", F_SteamActivateOverlayBrowser, 1},
    {"steam_activate_overlay_user", F_SteamActivateOverlayUser, 2},
    {"steam_activate_overlay_store", F_SteamActivateOverlayStore, 1},
    {"steam_get_user_persona_name", F_SteamGetUserPersonaName, 1},
    {"steam_set_achievement", F_SteamSetAchievement, 1},
    {"steam_get_achievement", F_SteamGetAchievement, 1},
    {"steam_clear_achievement", F_SteamClearAchievement, 1},
    {"steam_set_stat_int", F_SteamSetStatInt, 2},
    {"steam_set_stat_float", F_SteamSetStatFloat, 2},
    {"steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3},
    {"steam_get_stat_int", F_SteamGetStatInt, 1},
    {"steam_get_stat_float", F_SteamGetStatFloat, 1},
    {"steam_get_stat_avg_rate", F_SteamGetStatAvgRate, 1},
    {"steam_reset_all_stats", F_SteamResetAllStats, 0},
    {"steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0},
    {"steam_stats_ready", F_SteamStatsReady, 0},
    {"steam_create_leaderboard", F_SteamCreateLeaderboard, 3},
    {"steam_upload_score", F_SteamUploadScore, 2},
    {"steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3},
    {"steam_download_scores", F_SteamDownloadScores, 3},
    {"steam_download_friends_scores", F_SteamDownloadFriendsScores, 1},
    {"steam_upload_score_buffer", F_SteamUploadScoreBuffer, 3},
    {"steam_get_app_id", F_SteamGetAppId, 0},
    {"steam_get_user_account_id", F_SteamGetUserAccountId, 0},
    {"steam_ugc_download", F_SteamUGCDownload, 2},
    {"steam_ugc_create_item", F_SteamUGCCreateItem, 2},
    {"steam_ugc_start_item_update", F_SteamUGCStartItemUpdate, 2},
    {"steam_ugc_set_item_title", F_SteamUGCSetItemTitle, 2},
    {"steam_ugc_set_item_description", F_SteamUGCSetItemDescription, 2},
    {"steam_ugc_set_item_visibility", F_SteamUGCSetItemVisibility, 2},
    {"steam_ugc_set_item_tags", F_SteamUGCSetItemTags, 2},
    {"steam_ugc_set_item_content", F_SteamUGCSetItemContent, 2},
    {"steam_ugc_set_item_preview", F_SteamUGCSetItemPreview, 2},
    {"steam_ugc_submit_item_update", F_SteamUGCSubmitItemUpdate, 2},
    {"steam_ugc_get_item_update_progress", F_SteamUGCGetItemUpdateProgress, 2},
    {"steam_ugc_subscribe_item", F_SteamUGCSubscribeItem, 1},
    {"steam_ugc_unsubscribe_item", F_SteamUGCUnsubscribeItem, 1},
    {"steam_ugc_num_subscribed_items", F_SteamUGCNumSubscribedItems, 0},
    {"steam_ugc_get_subscribed_items", F_SteamUGCGetSubscribedItems, 1},
    {"steam_ugc_get_item_install_info", F_SteamUGCGetItemInstallInfo, 2},
    {"steam_ugc_get_item_update_info", F_SteamUGCGetItemUpdateInfo, 2},
    {"steam_ugc_request_item_details", F_SteamUGCRequestItemDetails, 2},
    {"steam_ugc_create_query_user", F_SteamUGCCreateQueryUser, 4},
    {"steam_ugc_create_query_user_ex", F_SteamUGCCreateQueryUserEx, 7},
    {"steam_ugc_create_query_all", F_SteamUGCCreateQueryAll, 3},
    {"steam_ugc_create_query_all_ex", F_SteamUGCCreateQueryAllEx, 5},
    {"steam_ugc_query_set_cloud_filename_filter", F_SteamUGCQuerySetCloudFilenameFilter, 2},
    {"steam_ugc_query_set_match_any_tag", F_SteamUGCQuerySetMatchAnyTag, 2},
    {"steam_ugc_query_set_search_text", F_SteamUGCQuerySetSearchText, 2},
    {"steam_ugc_query_set_ranked_by_trend_days", F_SteamUGCQuerySetRankedByTrendDays, 2},
    {"steam_ugc_query_add_required_tag", F_SteamUGCQueryAddRequiredTag, 2},
    {"steam_ugc_query_add_excluded_tag", F_SteamUGCQueryAddExcludedTag, 2},
    {"steam_ugc_query_set_return_long_description", F_SteamUGCQuerySetReturnLongDescription, 2},
    {"steam_ugc_query_set_return_total_only", F_SteamUGCQuerySetReturnTotalOnly, 2},
    {"steam_ugc_query_set_allow_cached_response", F_SteamUGCQuerySetAllowCachedResponse, 2},
    {"steam_ugc_send_query", F_SteamUGCSendQuery, 1},
};
// Stops the build when an entry is added or dropped without changing the total. It does not notice
// a wrong routine or argument count inside an entry.
static_assert(sizeof(s_SteamBuiltins) / sizeof(s_SteamBuiltins[0]) == 80, "eighty steam_ builtins");

}  // namespace

// Has to run after the game's data is loaded, because the app id is taken from g_LoadedGame.
void InitSteamFunctions()
{
    // Set before Steam_Init, which takes no arguments, so that the game's app id is in place when
    // the store starts.
    Steam_AppId = int32_t(g_LoadedGame.steamAppId);
    Steam_Init();
    // Registered whatever came of Steam_Init: without a running store the names still exist for
    // scripts, and the frame makes the builtins answer with their defaults.
    Builtin_AddTable(s_SteamBuiltins);
}
