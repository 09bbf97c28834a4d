// Steam_Init: the store library opened at run time, its entry points, the start-up driver, the per-frame
// pump and the shut-down of every store module.
#include "Files/Steam/Steam_Main.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/Base/IniFile.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Linux/VorrimakM.h"
#include "Platform/MemoryManager.h"

// Loads the Steam library into one table of function pointers and runs its whole lifetime.
// Steam_Init opens the library, resolves every entry point, calls its init and only then starts
// the store modules; Steam_Tick pumps callbacks and statistics until Steam_Shutdown ends the
// modules and closes the library. The accessors near the end give null unless start-up succeeded,
// so other modules need just a null check. MacAppSteamInit is a second way in, taking the app id
// from a settings file.
SteamFunctionTable g_SteamFunctions = {};
// The sign matters: any non-zero value enables Steam, but only a positive one makes Steam_Init
// write the app id file.
int32_t Steam_AppId = 0;

namespace {

bool s_Enabled = false;
bool s_Initialised = false;
// Blocks every further attempt after a failed start; only Steam_ResetForTest clears it. A normal
// Steam_Shutdown leaves it false, so Steam_Init can run again afterwards.
bool s_StartFailed = false;
// Points at string literals, so it is never freed.
const char* s_FailureReason = nullptr;

// Writes the app id into "steam_appid.txt" beside the executable, as decimal digits without a line end.
void WriteAppIdFile()
{
    // The directory string belongs to this function, which frees it once the path is built.
    char* directory = File_GetDirectory(Platform_GetExeName());
    char path[1024];
    snprintf(path, sizeof(path), "%s/steam_appid.txt", directory != nullptr ? directory : "");
    MemoryManager::Free(directory);
    g_Console.Output("steamfile:%s\n", path);
    FILE* file = fopen(path, "wb");
    if (file == nullptr) {
        // Failing to write the file is only logged; Steam_Init goes on.
        g_Console.Output("Failed to open %s\n", path);
        return;
    }
    char digits[32];
    int length = snprintf(digits, sizeof(digits), "%d", Steam_AppId);
    fwrite(digits, 1, size_t(length), file);
    fclose(file);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The loader
// ---------------------------------------------------------------------------------------------------

void* Steam_FindFunction(const char* name)
{
    // Clears any earlier error, so the dlerror after dlsym reports on this lookup alone.
    dlerror();
    void* symbol = dlsym(g_SteamFunctions.library, name);
    const char* error = dlerror();
    if (error != nullptr) g_Console.Output("ERROR: Failed to find function %s :error %s\n", name, error);
    return symbol;
}

bool Steam_LoadFunctions()
{
    // The pointers follow the library handle in the table, in the order of the names.
    void** slots = reinterpret_cast<void**>(&g_SteamFunctions.init);
    // Catches a name added without a slot, or the reverse, but not a wrong order: two swapped
    // names would compile and put each function in the other's slot.
    static_assert(sizeof(SteamFunctionTable) == sizeof(void*) * (1 + STORE_ENTRY_POINT_COUNT), "one slot per name");
    bool all = true;
    for (int i = 0; i < STORE_ENTRY_POINT_COUNT; i++) {
        slots[i] = Steam_FindFunction(StoreEntryPoints[i]);
        // The loop goes on after a miss, so one run logs every missing function.
        if (slots[i] == nullptr) all = false;
    }
    return all;
}

bool Steam_LoadLibrary()
{
    g_SteamFunctions.library = dlopen(STORE_LIBRARY_NAME, RTLD_LAZY);
    if (g_SteamFunctions.library == nullptr) {
        const char* error = dlerror();
        g_Console.Output("Error: Failed to load libsteam_api.so: %s\n", error != nullptr ? error : "");
        s_FailureReason = "Error loading libsteam_api.so";
        return false;
    }
    if (!Steam_LoadFunctions()) {
        s_FailureReason = "Failed to find steam api functions";
        // The library is still open here; Steam_Init closes it on its failure path.
        return false;
    }
    return true;
}

void Steam_UnloadLibrary()
{
    // Also reached when dlopen failed, hence the null check.
    if (g_SteamFunctions.library != nullptr) dlclose(g_SteamFunctions.library);
    // No pointer into the closed library is kept.
    g_SteamFunctions = SteamFunctionTable{};
}

void Steam_WarningHook(int, const char* text)
{
    g_Console.Output("%s", text != nullptr ? text : "");
}

// ---------------------------------------------------------------------------------------------------
// Start-up, pump and shut-down
// ---------------------------------------------------------------------------------------------------

void Steam_Init()
{
    if (s_Initialised || s_StartFailed) {
        g_Console.Output("Steam already initialised\n");
        return;
    }
    // The "-steam" switch turns the store platform on as a non-zero app id does.
    if (Steam_AppId != 0 || g_CommandLine.steam) s_Enabled = true;
    // Written before the library starts, because the Steam API can take its app id from this file
    // when the game is launched outside the Steam client.
    if (Steam_AppId > 0) WriteAppIdFile();
    if (!s_Enabled) return;
    g_Console.Output("Steam_Init\n");
    bool started = false;
    if (Steam_LoadLibrary()) {
        started = g_SteamFunctions.init();
        if (!started) s_FailureReason = "SteamAPI_Init returned false";
    }
    if (started) {
        // Must be set before the calls below: Steam_Client and the other accessors return null
        // until it is true, which would leave the warning hook and the screenshot hook unset.
        s_Initialised = true;
        if (ISteamClient* client = Steam_Client()) client->SetWarningMessageHook(Steam_WarningHook);
        SteamStats_Init();
        SteamRemoteStorage_Init();
        SteamScreenshots_Init();
        SteamFriends_Init();
        SteamUGC_Init();
        return;
    }
    s_StartFailed = true;
    // Logged before unloading; the reason comes from whichever step failed: opening, lookup or
    // init.
    if (s_FailureReason != nullptr) g_Console.Output("SteamInit failed: %s\n", s_FailureReason);
    Steam_UnloadLibrary();
}

bool Steam_IsInitialised()
{
    return s_Initialised;
}

void Steam_Tick()
{
    if (!s_Initialised) return;
    // Listeners such as the overlay and persona ones run inside this call, on the calling thread.
    g_SteamFunctions.runCallbacks();
    StoreStats();
}

void Steam_Shutdown()
{
    if (!s_Initialised) return;
    g_Console.Output("Steam_Shutdown\n");
    // The modules end first, while the accessors still answer and the library is open for their
    // callbacks to unregister.
    SteamStats_Shutdown();
    SteamRemoteStorage_Shutdown();
    SteamScreenshots_Shutdown();
    SteamFriends_Shutdown();
    SteamUGC_Shutdown();
    g_SteamFunctions.shutdown();
    s_Initialised = false;
    Steam_UnloadLibrary();
}

void MacAppSteamInit(const char* settingsPath)
{
    int size = 0;
    char* text = static_cast<char*>(LoadSave_ReadFile(settingsPath, &size));
    if (text == nullptr) return;
    int appId = 0;
    {
        IniFile ini;
        // The inner block destroys ini before text is freed, so it cannot outlive the buffer it
        // was opened from.
        ini.OpenFromString(text);
        // A missing key or text that is not a number gives 0, which leaves Steam off.
        appId = atoi(ini.ReadString("Mac", "SteamAppId", "0"));
    }
    MemoryManager::Free(text);
    g_Console.Output("MacAppSteamInit %d\n", appId);
    if (appId != 0) {
        // Negated so that Steam_Init enables Steam yet writes no app id file: 1234 becomes -1234,
        // which passes its test for non-zero but not the one for above zero.
        Steam_AppId = -appId;
        Steam_Init();
    }
}

// Leaves s_Initialised and Steam_AppId alone, so a running session must be ended with
// Steam_Shutdown, and a non-zero id enables Steam again at the next Steam_Init.
void Steam_ResetForTest()
{
    s_StartFailed = false;
    s_Enabled = false;
    s_FailureReason = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Interface accessors and shared helpers
// ---------------------------------------------------------------------------------------------------

namespace {

template <class I, class F>
I* Accessor(F accessor)
{
    return s_Initialised && accessor != nullptr ? accessor() : nullptr;
}

}  // namespace

// Each accessor reads the table on every call, so none holds a pointer from before an unload.
ISteamApps* Steam_Apps() { return Accessor<ISteamApps>(g_SteamFunctions.apps); }
ISteamClient* Steam_Client() { return Accessor<ISteamClient>(g_SteamFunctions.client); }
ISteamFriends* Steam_Friends() { return Accessor<ISteamFriends>(g_SteamFunctions.friends); }
ISteamRemoteStorage* Steam_RemoteStorage() { return Accessor<ISteamRemoteStorage>(g_SteamFunctions.remoteStorage); }
ISteamScreenshots* Steam_Screenshots() { return Accessor<ISteamScreenshots>(g_SteamFunctions.screenshots); }
ISteamUser* Steam_User() { return Accessor<ISteamUser>(g_SteamFunctions.user); }
ISteamUserStats* Steam_UserStats() { return Accessor<ISteamUserStats>(g_SteamFunctions.userStats); }
ISteamUtils* Steam_Utils() { return Accessor<ISteamUtils>(g_SteamFunctions.utils); }
ISteamUGC* Steam_UGC() { return Accessor<ISteamUGC>(g_SteamFunctions.ugc); }

bool Steam_LoggedOn()
{
    ISteamUser* user = Steam_User();
    return user != nullptr && user->BLoggedOn();
}

// The id Steam itself reports, which can differ from Steam_AppId when that is negated or when only
// the "-steam" switch enabled Steam.
AppId_t Steam_LibraryAppId()
{
    ISteamUtils* utils = Steam_Utils();
    return utils != nullptr ? utils->GetAppID() : 0;
}

void Steam_CopyText(char* out, int size, const char* text)
{
    if (size <= 0) return;
    // Leaves room for the terminator: with size 8, "Achievements" is cut to "Achieve" plus the
    // zero byte. Null text gives an empty string, and a size of 0 or less leaves out untouched.
    size_t length = text != nullptr ? strnlen(text, size_t(size - 1)) : 0;
    if (length > 0) memcpy(out, text, length);
    out[length] = '\0';
}

char* Steam_DuplicateField(const char* field, int maxLength)
{
    // The field may fill all maxLength bytes without a terminator, so the scan stops there: four
    // characters with maxLength 4 give a five-byte copy. Null gives an empty string, and the
    // caller owns the result.
    size_t length = field != nullptr ? strnlen(field, size_t(maxLength)) : 0;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), __FILE__, __LINE__, false));
    if (length > 0) memcpy(copy, field, length);
    copy[length] = '\0';
    return copy;
}
