// StoreApi: our own declarations of the store platform's flat entry points, the interfaces they give
// and the callback and result records the runner reads. Only what the runner's store layer uses is
// declared. The runner is not linked against the store's library: it opens it at run time and looks the
// entry points up by the names of StoreEntryPoints below.
#pragma once

#include <cstdint>

// Declares the types that let the runner call the store library through pointers found at run
// time. The flat entry points start the library and hand out interface objects. Requests made on
// those objects either answer at once or return a SteamAPICall_t, whose answer arrives later as
// one of the records below. Records reach the runner through CCallbackBase objects when
// SteamAPI_RunCallbacks is pumped, so a request and its answer meet only through the call handle.
// Signatures, the order of virtual methods and the record layouts form a binary contract with the
// library, which the compiler cannot check.
typedef uint32_t AppId_t;
typedef uint64_t SteamAPICall_t;
typedef uint64_t SteamLeaderboard_t;
typedef uint64_t SteamLeaderboardEntries_t;
typedef uint64_t UGCHandle_t;
typedef uint64_t PublishedFileId_t;
typedef uint64_t UGCUpdateHandle_t;
typedef uint64_t UGCQueryHandle_t;
typedef uint32_t ScreenshotHandle;
typedef int32_t EResult;

// A starting method that returns 0 has started nothing: no result record will follow, so the
// caller must finish the request itself instead of waiting.
constexpr SteamAPICall_t k_uAPICallInvalid = 0;
// Success is 1, not 0, so compare an EResult with this constant; testing it for non-zero would
// also accept failures such as 8.
constexpr EResult k_EResultOK = 1;
// In UserStatsStored_t this means that some stats broke their constraints and were set back, so
// values held by the caller should be read again.
constexpr EResult k_EResultInvalidParam = 8;

// Leaderboard request kinds and the upload method the runner uses.
enum ELeaderboardDataRequest : int32_t {
    k_ELeaderboardDataRequestGlobal = 0,
    // Here the range is relative to the user's own rank: start -4 and end 5 ask for up to ten
    // entries, four above the user and five below. For the global kind the range is made of
    // absolute ranks, starting at 1.
    k_ELeaderboardDataRequestGlobalAroundUser = 1,
    k_ELeaderboardDataRequestFriends = 2,
};
enum ELeaderboardUploadScoreMethod : int32_t {
    k_ELeaderboardUploadScoreMethodKeepBest = 1,
};
// As a 32-bit mask, -1 has every bit set and so selects every platform.
constexpr int32_t k_ERemoteStoragePlatformAll = -1;
constexpr int32_t k_ERemoteStoragePublishedFileVisibilityPublic = 0;
constexpr int32_t k_EWorkshopFileTypeCommunity = 0;
constexpr int32_t k_EOverlayToStoreFlag_None = 0;
// The item state constants are single bits to be tested with &, as several can be set together: 24
// is 8 + 16, an item that needs an update and is downloading.
constexpr uint32_t k_EItemStateLegacyItem = 2;
constexpr uint32_t k_EItemStateNeedsUpdate = 8;
constexpr uint32_t k_EItemStateDownloading = 16;

// A user id: 64 bits whose low 32 bits are the account id.
class CSteamID {
public:
    CSteamID() = default;
    // Explicit, so a plain number such as a file or leaderboard handle, also 64 bits wide, cannot
    // turn into a user id by accident.
    explicit CSteamID(uint64_t id) : m_id(id) {}
    uint64_t ConvertToUint64() const { return m_id; }
    // The narrow form is what CreateQueryUserUGCRequest takes. For example, 0x0110000100000005
    // gives 5; the upper half is lost, so the full id cannot be rebuilt from this value alone.
    uint32_t GetAccountID() const { return uint32_t(m_id & 0xFFFFFFFFu); }

private:
    uint64_t m_id = 0;
};

// A list of texts handed to the library (tags).
struct SteamParamStringArray_t {
    // Points to the caller's array of m_nNumStrings pointers. The struct owns neither the array
    // nor the texts, so both must stay alive during the call they are passed to.
    const char** m_ppStrings;
    int32_t m_nNumStrings;
};

// ---------------------------------------------------------------------------------------------------
// Callback and result records, each with its callback id
// ---------------------------------------------------------------------------------------------------

struct UserStatsReceived_t {
    // An enum constant takes no storage, so the record keeps its layout while generic code can
    // read the id from the type as T::k_iCallback.
    enum { k_iCallback = 1101 };
    // Stats records can arrive for other games too, so compare this with the running app before
    // using the result.
    uint64_t m_nGameID;
    EResult m_eResult;
    CSteamID m_steamIDUser;
};
struct UserStatsStored_t {
    enum { k_iCallback = 1102 };
    uint64_t m_nGameID;
    EResult m_eResult;
};
struct UserAchievementStored_t {
    enum { k_iCallback = 1103 };
    uint64_t m_nGameID;
    bool m_bGroupAchievement;
    char m_rgchAchievementName[128];
    // When both progress values are 0 the achievement has been unlocked; otherwise they report
    // partial progress, such as 20 of 50.
    uint32_t m_nCurProgress;
    uint32_t m_nMaxProgress;
};
struct LeaderboardFindResult_t {
    enum { k_iCallback = 1104 };
    SteamLeaderboard_t m_hSteamLeaderboard;
    // The call can succeed without finding a board; when this is 0 the handle above must not be
    // used.
    uint8_t m_bLeaderboardFound;
};
struct LeaderboardScoresDownloaded_t {
    enum { k_iCallback = 1105 };
    SteamLeaderboard_t m_hSteamLeaderboard;
    // Pass this to GetDownloadedLeaderboardEntry with indices 0 to m_cEntryCount - 1 and copy out
    // what is needed, since the library frees the entries once they have been read.
    SteamLeaderboardEntries_t m_hSteamLeaderboardEntries;
    int32_t m_cEntryCount;
};
struct LeaderboardScoreUploaded_t {
    enum { k_iCallback = 1106 };
    uint8_t m_bSuccess;
    SteamLeaderboard_t m_hSteamLeaderboard;
    int32_t m_nScore;
    // With the keep-best method an upload can succeed and still leave this 0: the stored score was
    // already as good, and the ranks did not move.
    uint8_t m_bScoreChanged;
    int32_t m_nGlobalRankNew;
    int32_t m_nGlobalRankPrevious;
};
// Not a callback record, hence no id: GetDownloadedLeaderboardEntry fills one per index.
struct LeaderboardEntry_t {
    CSteamID m_steamIDUser;
    int32_t m_nGlobalRank;
    int32_t m_nScore;
    int32_t m_cDetails;
    UGCHandle_t m_hUGC;
};
struct RemoteStorageFileShareResult_t {
    enum { k_iCallback = 1307 };
    EResult m_eResult;
    UGCHandle_t m_hFile;
    char m_rgchFilename[260];
};
struct RemoteStoragePublishFileResult_t {
    enum { k_iCallback = 1309 };
    EResult m_eResult;
    PublishedFileId_t m_nPublishedFileId;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};
struct RemoteStorageSubscribePublishedFileResult_t {
    enum { k_iCallback = 1313 };
    EResult m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};
struct RemoteStorageUnsubscribePublishedFileResult_t {
    enum { k_iCallback = 1315 };
    EResult m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};
struct RemoteStorageDownloadUGCResult_t {
    enum { k_iCallback = 1317 };
    EResult m_eResult;
    UGCHandle_t m_hFile;
    AppId_t m_nAppID;
    int32_t m_nSizeInBytes;
    char m_pchFileName[260];
    uint64_t m_ulSteamIDOwner;
};
struct RemoteStoragePublishedFileSubscribed_t {
    // A standing notice that also covers subscriptions made outside the runner, for instance in
    // the store client. RemoteStorageSubscribePublishedFileResult_t, in contrast, answers one
    // SubscribeItem call.
    enum { k_iCallback = 1321 };
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};
struct RemoteStoragePublishedFileUnsubscribed_t {
    enum { k_iCallback = 1322 };
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};
struct GameOverlayActivated_t {
    enum { k_iCallback = 331 };
    uint8_t m_bActive;
};
struct PersonaStateChange_t {
    enum { k_iCallback = 304 };
    uint64_t m_ulSteamID;
    int32_t m_nChangeFlags;
};
struct ScreenshotRequested_t {
    // Carries no data; its arrival is the message. It is sent after HookScreenshots(true), when
    // the runner must take the picture itself and hand it over with AddScreenshotToLibrary.
    enum { k_iCallback = 2302 };
};
// The text arrays alone take 129 + 8000 + 1025 + 260 + 256 = 9670 bytes, so keep few of these on
// the stack. Check m_eResult for each item, as a completed query can still hold an item whose
// details failed.
struct SteamUGCDetails_t {
    PublishedFileId_t m_nPublishedFileId;
    EResult m_eResult;
    int32_t m_eFileType;
    AppId_t m_nCreatorAppID;
    AppId_t m_nConsumerAppID;
    char m_rgchTitle[129];
    char m_rgchDescription[8000];
    uint64_t m_ulSteamIDOwner;
    uint32_t m_rtimeCreated;
    uint32_t m_rtimeUpdated;
    uint32_t m_rtimeAddedToUserList;
    int32_t m_eVisibility;
    bool m_bBanned;
    bool m_bAcceptedForUse;
    bool m_bTagsTruncated;
    char m_rgchTags[1025];
    UGCHandle_t m_hFile;
    UGCHandle_t m_hPreviewFile;
    char m_pchFileName[260];
    int32_t m_nFileSize;
    int32_t m_nPreviewFileSize;
    char m_rgchURL[256];
    uint32_t m_unVotesUp;
    uint32_t m_unVotesDown;
    float m_flScore;
    uint32_t m_unNumChildren;
};
struct SteamUGCQueryCompleted_t {
    enum { k_iCallback = 3401 };
    UGCQueryHandle_t m_handle;
    EResult m_eResult;
    uint32_t m_unNumResultsReturned;
    // Counts matches over all pages, while m_unNumResultsReturned covers this page only and bounds
    // the index for GetQueryUGCResult. With 50 results to a page, 120 matches need three requests.
    uint32_t m_unTotalMatchingResults;
    bool m_bCachedData;
};
struct SteamUGCRequestUGCDetailsResult_t {
    enum { k_iCallback = 3402 };
    SteamUGCDetails_t m_details;
    bool m_bCachedData;
};
struct CreateItemResult_t {
    enum { k_iCallback = 3403 };
    EResult m_eResult;
    // The id of a new, still empty item; StartItemUpdate needs it to give the item its content.
    PublishedFileId_t m_nPublishedFileId;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};
// Names no item, so the caller has to remember which item belongs to the call handle returned by
// SubmitItemUpdate.
struct SubmitItemUpdateResult_t {
    enum { k_iCallback = 3404 };
    EResult m_eResult;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};
struct ItemInstalled_t {
    enum { k_iCallback = 3405 };
    AppId_t m_unAppID;
    PublishedFileId_t m_nPublishedFileId;
};

// ---------------------------------------------------------------------------------------------------
// The callback object the library calls back: a standing callback (registered with its callback id) or
// a call result (registered with the handle of one asynchronous call).
// ---------------------------------------------------------------------------------------------------

class CCallbackBase {
public:
    virtual ~CCallbackBase() = default;
    // A standing callback's record.
    virtual void Run(void* param) = 0;
    // A call result's record, with the library's I/O-failure flag and the call it answers.
    virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
    // Must be the size of the record type that Run casts its pointer to, because the library
    // relies on it when it delivers a call result.
    virtual int GetCallbackSizeBytes() = 0;

    uint8_t m_nCallbackFlags = 0;
    // SteamAPI_RegisterCallResult takes no callback id, so a call result must have its record's
    // k_iCallback stored here before it is registered.
    int32_t m_iCallback = 0;
};

// ---------------------------------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------------------------------

typedef void (*SteamAPIWarningMessageHook_t)(int severity, const char* text);

class ISteamClient {
public:
    virtual void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) = 0;
};

class ISteamUser {
public:
    virtual bool BLoggedOn() = 0;
    virtual CSteamID GetSteamID() = 0;
};

class ISteamUtils {
public:
    virtual AppId_t GetAppID() = 0;
    // Can be false for a short while after start, until the overlay has loaded, so do not keep an
    // early answer for good.
    virtual bool IsOverlayEnabled() = 0;
};

class ISteamApps {
public:
    virtual const char* GetCurrentGameLanguage() = 0;
    virtual const char* GetAvailableGameLanguages() = 0;
};

class ISteamFriends {
public:
    virtual const char* GetPersonaName() = 0;
    virtual const char* GetFriendPersonaName(CSteamID user) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, CSteamID user) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToStore(AppId_t app, int32_t flag) = 0;
    // True when the name has to be fetched (a PersonaStateChange_t follows).
    virtual bool RequestUserInformation(CSteamID user, bool nameOnly) = 0;
};

class ISteamUserStats {
public:
    virtual bool RequestCurrentStats() = 0;
    // The overload must match the type the stat was defined with, otherwise the call returns
    // false. Stats have to be received first, through RequestCurrentStats.
    virtual bool GetStat(const char* name, int32_t* data) = 0;
    virtual bool GetStat(const char* name, float* data) = 0;
    virtual bool SetStat(const char* name, int32_t data) = 0;
    // A double argument is ambiguous between the two overloads and does not compile; write 1.0f or
    // cast.
    virtual bool SetStat(const char* name, float data) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    // Sets and clears change only the local copy until this sends them; UserStatsStored_t then
    // reports the outcome.
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t leaderboard) = 0;
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t leaderboard, int32_t request, int start, int end) = 0;
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry,
                                               int32_t* details, int detailsMax) = 0;
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t leaderboard, int32_t method, int32_t score,
                                                  const int32_t* details, int detailCount) = 0;
};

class ISteamRemoteStorage {
public:
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    // Returns the number of bytes read, which can be less than size; GetFileSize gives the size to
    // allocate beforehand.
    virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
    // Drops the file from the cloud but keeps the local copy, whereas FileDelete removes both.
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual SteamAPICall_t FileShare(const char* name) = 0;
    virtual bool SetSyncPlatforms(const char* name, int32_t platforms) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool FilePersisted(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool GetQuota(int32_t* total, int32_t* available) = 0;
    // The account and the app each have their own switch, and files synchronise only when both are
    // on.
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* location, uint32_t priority) = 0;
    // File and preview are names in remote storage, not disk paths, so both must have been written
    // there first.
    virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, AppId_t consumerApp, const char* title,
                                               const char* description, int32_t visibility,
                                               const SteamParamStringArray_t* tags, int32_t fileType) = 0;
};

class ISteamScreenshots {
public:
    virtual void HookScreenshots(bool hook) = 0;
    virtual ScreenshotHandle AddScreenshotToLibrary(const char* file, const char* thumbnail, int width, int height) = 0;
};

class ISteamUGC {
public:
    virtual SteamAPICall_t CreateItem(AppId_t consumerApp, int32_t fileType) = 0;
    // Opens an edit: pass the returned handle to the SetItem methods, then to SubmitItemUpdate.
    // Nothing is sent before the submit, and fields left unset keep their values.
    virtual UGCUpdateHandle_t StartItemUpdate(AppId_t consumerApp, PublishedFileId_t item) = 0;
    virtual bool SetItemTitle(UGCUpdateHandle_t update, const char* title) = 0;
    virtual bool SetItemDescription(UGCUpdateHandle_t update, const char* description) = 0;
    virtual bool SetItemVisibility(UGCUpdateHandle_t update, int32_t visibility) = 0;
    virtual bool SetItemTags(UGCUpdateHandle_t update, const SteamParamStringArray_t* tags) = 0;
    virtual bool SetItemContent(UGCUpdateHandle_t update, const char* folder) = 0;
    virtual bool SetItemPreview(UGCUpdateHandle_t update, const char* file) = 0;
    virtual SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t update, const char* note) = 0;
    virtual int32_t GetItemUpdateProgress(UGCUpdateHandle_t update, uint64_t* processed, uint64_t* total) = 0;
    virtual SteamAPICall_t SubscribeItem(PublishedFileId_t item) = 0;
    virtual SteamAPICall_t UnsubscribeItem(PublishedFileId_t item) = 0;
    virtual uint32_t GetNumSubscribedItems() = 0;
    // Writes at most maxEntries ids and returns how many it wrote; size the array with
    // GetNumSubscribedItems.
    virtual uint32_t GetSubscribedItems(PublishedFileId_t* items, uint32_t maxEntries) = 0;
    virtual uint32_t GetItemState(PublishedFileId_t item) = 0;
    // Returns false when the item is not installed. For an item with the legacy bit, folder
    // receives the path of the file itself rather than of a directory.
    virtual bool GetItemInstallInfo(PublishedFileId_t item, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                                    uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(PublishedFileId_t item, uint64_t* downloaded, uint64_t* total) = 0;
    virtual SteamAPICall_t RequestUGCDetails(PublishedFileId_t item, uint32_t maxAgeSeconds) = 0;
    // A query handle goes through create, options, SendQueryUGCRequest, reading the results and
    // ReleaseQueryUGCRequest. Options must be set before sending, and pages count from 1.
    virtual UGCQueryHandle_t CreateQueryUserUGCRequest(uint32_t account, int32_t listType, int32_t matchingType,
                                                       int32_t sortOrder, AppId_t creatorApp, AppId_t consumerApp,
                                                       uint32_t page) = 0;
    virtual UGCQueryHandle_t CreateQueryAllUGCRequest(int32_t queryType, int32_t matchingType, AppId_t creatorApp,
                                                      AppId_t consumerApp, uint32_t page) = 0;
    virtual bool SetCloudFileNameFilter(UGCQueryHandle_t query, const char* name) = 0;
    virtual bool SetMatchAnyTag(UGCQueryHandle_t query, bool any) = 0;
    virtual bool SetSearchText(UGCQueryHandle_t query, const char* text) = 0;
    virtual bool SetRankedByTrendDays(UGCQueryHandle_t query, uint32_t days) = 0;
    virtual bool AddRequiredTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool AddExcludedTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool SetReturnLongDescription(UGCQueryHandle_t query, bool on) = 0;
    virtual bool SetReturnTotalOnly(UGCQueryHandle_t query, bool on) = 0;
    virtual bool SetAllowCachedResponse(UGCQueryHandle_t query, uint32_t maxAgeSeconds) = 0;
    virtual SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) = 0;
    virtual bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details) = 0;
    // Needed for every created query, even one that failed or was never sent, and only after the
    // last GetQueryUGCResult, as it frees the results.
    virtual bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) = 0;
};

// ---------------------------------------------------------------------------------------------------
// The flat entry points, looked up by these names in this order
// ---------------------------------------------------------------------------------------------------

extern "C" {
// Must return true before the interface getters are of use.
typedef bool (*SteamAPI_Init_t)();
// Calls the Run methods on the calling thread, so it has to be called regularly; without it no
// answer arrives.
typedef void (*SteamAPI_RunCallbacks_t)();
typedef void (*SteamAPI_Shutdown_t)();
typedef ISteamApps* (*SteamApps_t)();
typedef ISteamClient* (*SteamClient_t)();
typedef ISteamFriends* (*SteamFriends_t)();
typedef ISteamRemoteStorage* (*SteamRemoteStorage_t)();
typedef ISteamScreenshots* (*SteamScreenshots_t)();
typedef ISteamUser* (*SteamUser_t)();
typedef ISteamUserStats* (*SteamUserStats_t)();
typedef ISteamUtils* (*SteamUtils_t)();
typedef ISteamUGC* (*SteamUGC_t)();
// The library keeps the pointer, so the object must stay at its address until it is unregistered.
typedef void (*SteamAPI_RegisterCallback_t)(CCallbackBase* callback, int callbackId);
typedef void (*SteamAPI_UnregisterCallback_t)(CCallbackBase* callback);
typedef void (*SteamAPI_RegisterCallResult_t)(CCallbackBase* callback, SteamAPICall_t call);
typedef void (*SteamAPI_UnregisterCallResult_t)(CCallbackBase* callback, SteamAPICall_t call);
}

// The library's file name and the entry points' names, in lookup order.
constexpr const char* STORE_LIBRARY_NAME = "libsteam_api.so";
constexpr int STORE_ENTRY_POINT_COUNT = 16;
// The order matches the typedefs above, from index 0, SteamAPI_Init, to 15,
// SteamAPI_UnregisterCallResult. Change names, typedefs, count and the lookup code together: a
// name too many fails to compile, but one too few leaves a null pointer at the end.
constexpr const char* StoreEntryPoints[STORE_ENTRY_POINT_COUNT] = {
    "SteamAPI_Init",      "SteamAPI_RunCallbacks", "SteamAPI_Shutdown",         "SteamApps",
    "SteamClient",        "SteamFriends",          "SteamRemoteStorage",        "SteamScreenshots",
    "SteamUser",          "SteamUserStats",        "SteamUtils",                "SteamUGC",
    "SteamAPI_RegisterCallback", "SteamAPI_UnregisterCallback", "SteamAPI_RegisterCallResult",
    "SteamAPI_UnregisterCallResult",
};
