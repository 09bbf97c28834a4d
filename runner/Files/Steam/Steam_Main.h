// Steam_Main: the store platform's services: the run-time loading of its library, the start-up, the
// per-frame pump and the shut-down, and the operations of every store module that the steam_ builtins
// call. Every operation answers its neutral value while the store is not initialised.
#pragma once

#include <cstdint>

#include "store/StoreApi.h"

// ---------------------------------------------------------------------------------------------------
// Loading, start-up, pump and shut-down
// ---------------------------------------------------------------------------------------------------

// The library handle and one pointer per entry point, in lookup order.
struct SteamFunctionTable {
    void* library;
    SteamAPI_Init_t init;
    SteamAPI_RunCallbacks_t runCallbacks;
    SteamAPI_Shutdown_t shutdown;
    SteamApps_t apps;
    SteamClient_t client;
    SteamFriends_t friends;
    SteamRemoteStorage_t remoteStorage;
    SteamScreenshots_t screenshots;
    SteamUser_t user;
    SteamUserStats_t userStats;
    SteamUtils_t utils;
    SteamUGC_t ugc;
    SteamAPI_RegisterCallback_t registerCallback;
    SteamAPI_UnregisterCallback_t unregisterCallback;
    SteamAPI_RegisterCallResult_t registerCallResult;
    SteamAPI_UnregisterCallResult_t unregisterCallResult;
};
extern SteamFunctionTable g_SteamFunctions;

// The app id of the data header (0 when it carries none); set before Steam_Init.
extern int32_t Steam_AppId;

void Steam_Init();
bool Steam_IsInitialised();
void Steam_Tick();
void Steam_Shutdown();
void MacAppSteamInit(const char* settingsPath);
bool Steam_LoadLibrary();
bool Steam_LoadFunctions();
void* Steam_FindFunction(const char* name);
void Steam_UnloadLibrary();
void Steam_WarningHook(int severity, const char* text);
// Clears the start-up failed flag and the reason: a test starts the layer again from scratch.
void Steam_ResetForTest();

// The interfaces through the accessors; null while not initialised or when the accessor gives none.
ISteamApps* Steam_Apps();
ISteamClient* Steam_Client();
ISteamFriends* Steam_Friends();
ISteamRemoteStorage* Steam_RemoteStorage();
ISteamScreenshots* Steam_Screenshots();
ISteamUser* Steam_User();
ISteamUserStats* Steam_UserStats();
ISteamUtils* Steam_Utils();
ISteamUGC* Steam_UGC();
// True when the user accessor gives an interface that reports the user logged on.
bool Steam_LoggedOn();
// The app id the library reports (0 without the utils interface).
AppId_t Steam_LibraryAppId();

// ---------------------------------------------------------------------------------------------------
// Callback objects: registration and removal go through the looked-up entry points
// ---------------------------------------------------------------------------------------------------

// A standing callback bound to one member function of its owner; registered while it lives.
template <class T, class P>
class CCallback : public CCallbackBase {
public:
    typedef void (T::*Handler)(P*);
    CCallback(T* owner, Handler handler) : m_owner(owner), m_handler(handler)
    {
        m_iCallback = P::k_iCallback;
        if (g_SteamFunctions.registerCallback != nullptr) g_SteamFunctions.registerCallback(this, P::k_iCallback);
    }
    ~CCallback() override
    {
        if (g_SteamFunctions.unregisterCallback != nullptr) g_SteamFunctions.unregisterCallback(this);
    }
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;
    void Run(void* param) override { (m_owner->*m_handler)(static_cast<P*>(param)); }
    void Run(void* param, bool, SteamAPICall_t) override { Run(param); }
    int GetCallbackSizeBytes() override { return int(sizeof(P)); }

private:
    T* m_owner;
    Handler m_handler;
};

// The result of one asynchronous call. Arming it again first removes the previous registration. The
// library drops the registration when it delivers the result, so the handler may delete the owner or arm
// the object again.
template <class T, class P>
class CCallResult : public CCallbackBase {
public:
    typedef void (T::*Handler)(P*, bool);
    CCallResult() { m_iCallback = P::k_iCallback; }
    ~CCallResult() override { Cancel(); }
    CCallResult(const CCallResult&) = delete;
    CCallResult& operator=(const CCallResult&) = delete;
    void Set(SteamAPICall_t call, T* owner, Handler handler)
    {
        Cancel();
        m_call = call;
        m_owner = owner;
        m_handler = handler;
        if (call != k_uAPICallInvalid && g_SteamFunctions.registerCallResult != nullptr)
            g_SteamFunctions.registerCallResult(this, call);
    }
    void Cancel()
    {
        if (m_call != k_uAPICallInvalid && g_SteamFunctions.unregisterCallResult != nullptr)
            g_SteamFunctions.unregisterCallResult(this, m_call);
        m_call = k_uAPICallInvalid;
    }
    void Run(void*) override {}
    void Run(void* param, bool ioFailure, SteamAPICall_t call) override
    {
        if (call != m_call) return;
        m_call = k_uAPICallInvalid;
        // Nothing of this object is touched after the handler: it may delete it.
        (m_owner->*m_handler)(static_cast<P*>(param), ioFailure);
    }
    int GetCallbackSizeBytes() override { return int(sizeof(P)); }

private:
    SteamAPICall_t m_call = k_uAPICallInvalid;
    T* m_owner = nullptr;
    Handler m_handler = nullptr;
};

// Copies at most size - 1 bytes of a text the library gave (null gives the empty text), always ending it.
void Steam_CopyText(char* out, int size, const char* text);
// A new memory-manager copy of at most maxLength bytes of a fixed-size text field (ended or not).
char* Steam_DuplicateField(const char* field, int maxLength);

// ---------------------------------------------------------------------------------------------------
// Statistics and achievements
// ---------------------------------------------------------------------------------------------------

void SteamStats_Init();
void SteamStats_Shutdown();
void StoreStats();
double Steam_SetAchievement(const char* name);
double Steam_GetAchievement(const char* name);
double Steam_ClearAchievement(const char* name);
double Steam_SetStatInt(const char* name, double value);
double Steam_SetStatFloat(const char* name, double value);
double Steam_SetStatAvgRate(const char* name, double count, double duration);
double Steam_GetStatInt(const char* name);
double Steam_GetStatFloat(const char* name);
double Steam_GetStatAvgRate(const char* name);
double Steam_ResetAllStats();
double Steam_ResetAllStatsAchievements();
double Steam_StatsReady();

// ---------------------------------------------------------------------------------------------------
// Leaderboards
// ---------------------------------------------------------------------------------------------------

void Leaderboard_CreateTable();
void Leaderboard_FreeAll();
double Steam_CreateLeaderboard(const char* name, double sortMethod, double displayType);
double Steam_UploadScore(const char* name, double score, int bufferId);
double Steam_DownloadScores(const char* name, double start, double end);
double Steam_DownloadScoresAroundUser(const char* name, double start, double end);
double Steam_DownloadFriendsScores(const char* name);
// Writes in with '"' and '\' escaped by a backslash into out (at most outSize bytes, always ended).
void Leaderboard_EscapeText(char* out, int outSize, const char* in);

// ---------------------------------------------------------------------------------------------------
// Cloud files, sharing and workshop publishing
// ---------------------------------------------------------------------------------------------------

void SteamRemoteStorage_Init();
void SteamRemoteStorage_Shutdown();
double Steam_IsCloudEnabledForApp();
double Steam_IsCloudEnabledForAccount();
double Steam_FilePersisted(const char* name);
double Steam_GetQuotaTotal();
double Steam_GetQuotaFree();
double Steam_FileWrite(const char* name, const void* data, double size);
double Steam_FileWriteFile(const char* cloudName, const char* localName);
// A memory-manager copy of the file's bytes with a zero after them (the caller frees it), or null.
char* Steam_FileRead(const char* name);
double Steam_FileDelete(const char* name);
double Steam_FileExists(const char* name);
double Steam_FileSize(const char* name);
double Steam_FileShare(const char* name);
double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description);

// ---------------------------------------------------------------------------------------------------
// Friends, overlay, persona names and screenshots
// ---------------------------------------------------------------------------------------------------

void SteamScreenshots_Init();
void SteamScreenshots_Shutdown();
void SteamFriends_Init();
void SteamFriends_Shutdown();
double Steam_ActivateOverlay(int dialog);
double Steam_ActivateOverlayBrowser(const char* url);
double Steam_ActivateOverlayUser(const char* dialog, uint64_t user);
double Steam_ActivateOverlayStore(double app);
double Steam_IsOverlayEnabled();
double Steam_IsOverlayActivated();
const char* Steam_GetPersonaName();
double Steam_GetUserPersonaName(uint64_t user);
double Steam_IsScreenshotRequested();
double Steam_SendScreenshot(const char* file, double width, double height);

// ---------------------------------------------------------------------------------------------------
// Workshop items
// ---------------------------------------------------------------------------------------------------

void SteamUGC_Init();
void SteamUGC_Shutdown();
double Steam_UGCCreateItem(AppId_t app, int32_t fileType);
uint64_t Steam_UGCStartItemUpdate(AppId_t app, uint64_t item);
double Steam_UGCSetItemTitle(uint64_t update, const char* title);
double Steam_UGCSetItemDescription(uint64_t update, const char* description);
double Steam_UGCSetItemVisibility(uint64_t update, int32_t visibility);
double Steam_UGCSetItemTags(uint64_t update, const char** tags, int count);
double Steam_UGCSetItemContent(uint64_t update, const char* directory);
double Steam_UGCSetItemPreview(uint64_t update, const char* file);
double Steam_UGCSubmitItemUpdate(uint64_t update, const char* note);
double Steam_UGCGetItemUpdateProgress(uint64_t update, int map);
double Steam_UGCSubscribeItem(uint64_t item);
double Steam_UGCUnsubscribeItem(uint64_t item);
double Steam_UGCNumSubscribedItems();
double Steam_UGCGetSubscribedItems(int list);
double Steam_UGCGetItemInstallInfo(uint64_t item, int map);
double Steam_UGCGetItemUpdateInfo(uint64_t item, int map);
double Steam_UGCRequestItemDetails(uint64_t item, uint32_t maxAge);
uint64_t Steam_UGCCreateQueryUser(int32_t listType, int32_t matchingType, int32_t sortOrder, uint32_t page);
uint64_t Steam_UGCCreateQueryUserEx(int32_t listType, int32_t matchingType, int32_t sortOrder, uint32_t page,
                                    uint32_t account, AppId_t creatorApp, AppId_t consumerApp);
uint64_t Steam_UGCCreateQueryAll(int32_t queryType, int32_t matchingType, uint32_t page);
uint64_t Steam_UGCCreateQueryAllEx(int32_t queryType, int32_t matchingType, uint32_t page, AppId_t creatorApp,
                                   AppId_t consumerApp);
double Steam_UGCQuerySetCloudFilenameFilter(uint64_t query, const char* name);
double Steam_UGCQuerySetMatchAnyTag(uint64_t query, bool any);
double Steam_UGCQuerySetSearchText(uint64_t query, const char* text);
double Steam_UGCQuerySetRankedByTrendDays(uint64_t query, uint32_t days);
double Steam_UGCQueryAddRequiredTag(uint64_t query, const char* tag);
double Steam_UGCQueryAddExcludedTag(uint64_t query, const char* tag);
double Steam_UGCQuerySetReturnLongDescription(uint64_t query, bool on);
double Steam_UGCQuerySetReturnTotalOnly(uint64_t query, bool on);
double Steam_UGCQuerySetAllowCachedResponse(uint64_t query, uint32_t maxAge);
double Steam_UGCSendQuery(uint64_t query);
double Steam_UGCDownload(uint64_t handle, const char* destination);
