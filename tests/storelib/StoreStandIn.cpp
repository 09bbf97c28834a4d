// StoreStandIn: a small stand-in for the store library, built only by the test tree. Every entry point the
// runner looks up is here; calls are recorded and answered from SStandInState, and results are delivered
// from SteamAPI_RunCallbacks as a store would.
#include "StoreStandIn.h"

#include <cstring>
#include <deque>
#include <string>

#include "store/StoreApi.h"

namespace {

// Shared by the interface objects below and handed out by StandIn_State, so a test can change an
// answer between two calls and read back what the runner stored.
SStandInState s_State;
// Handles count up from 100, so a call result never carries 0, which is what the queue stores for
// plain callbacks. StandIn_Reset leaves the counter running, so a handle kept from before a reset
// cannot match a later call.
SteamAPICall_t s_NextCall = 100;
SteamAPIWarningMessageHook_t s_Hook = nullptr;

// One queued delivery. With isResult set it goes to the object registered for call; otherwise it
// goes to the objects registered for callbackId.
struct SPending {
    bool isResult;
    int callbackId;
    SteamAPICall_t call;
    // A byte copy of the record, needed because the records are locals of the methods that queue
    // them and are gone by the time SteamAPI_RunCallbacks delivers.
    std::string bytes;
};
// First in, first out: deliveries happen in the order the calls were made.
std::deque<SPending> s_Pending;
// An object appears here once per registration, so the same pointer may stand in several pairs
// with different ids.
std::vector<std::pair<CCallbackBase*, int>> s_Callbacks;
// One-shot registrations: a pair leaves the list when its result is delivered or when it is
// unregistered.
std::vector<std::pair<CCallbackBase*, SteamAPICall_t>> s_Results;

// Appends to the call list that tests compare. Most methods log before they check their arguments,
// so a refused call still leaves its line, while plain reads such as GetStat and FileRead leave
// none.
void Log(const std::string& line)
{
    s_State.calls.push_back(line);
}

// Queues a result for one specific call and returns its handle. The caller has until the next
// SteamAPI_RunCallbacks to register for that handle, since a result that finds no registration
// then is dropped. P must be a plain struct, because its raw bytes are copied.
template <class P>
SteamAPICall_t Answer(const P& record)
{
    SteamAPICall_t call = s_NextCall++;
    s_Pending.push_back({true, P::k_iCallback, call, std::string(reinterpret_cast<const char*>(&record), sizeof(P))});
    return call;
}

// Queues a broadcast for the objects registered for P::k_iCallback. Like Answer it runs no handler
// itself, so the runner never gets a callback from inside its own store call.
template <class P>
void Post(const P& record)
{
    s_Pending.push_back({false, P::k_iCallback, 0, std::string(reinterpret_cast<const char*>(&record), sizeof(P))});
}

// Building a std::string from a null pointer is undefined, so null becomes the text "(null)".
// Lookups use the same conversion, so a null name searches for the key "(null)".
std::string Str(const char* text)
{
    return text != nullptr ? text : "(null)";
}

// Copies text into a fixed field, cut to fit and ended with a zero: with size 4, "abcdef" becomes
// "abc" and the terminator. The size must be at least 1, because size - 1 would wrap around on 0.
void Fill(char* field, size_t size, const std::string& text)
{
    // Clearing the whole field first supplies the terminator and leaves no old bytes behind a
    // shorter text.
    memset(field, 0, size);
    memcpy(field, text.data(), text.size() < size - 1 ? text.size() : size - 1);
}

class Client : public ISteamClient {
public:
    void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) override
    {
        Log("SetWarningMessageHook");
        s_Hook = hook;
    }
} s_Client;

class User : public ISteamUser {
public:
    bool BLoggedOn() override { return s_State.loggedOn; }
    CSteamID GetSteamID() override { return CSteamID(s_State.userId); }
} s_User;

class Utils : public ISteamUtils {
public:
    AppId_t GetAppID() override { return s_State.appId; }
    bool IsOverlayEnabled() override { return true; }
} s_Utils;

class Apps : public ISteamApps {
public:
    const char* GetCurrentGameLanguage() override { return "english"; }
    const char* GetAvailableGameLanguages() override { return "english,german"; }
} s_Apps;

// Names a user from the personas a test has set, or makes one up from the id: 42 without an entry
// gives "Player42".
std::string PersonaOf(uint64_t id)
{
    auto it = s_State.personas.find(id);
    return it != s_State.personas.end() ? it->second : "Player" + std::to_string(id);
}

class Friends : public ISteamFriends {
public:
    const char* GetPersonaName() override { return "Tester"; }
    const char* GetFriendPersonaName(CSteamID user) override
    {
        // The returned pointer refers to this member, so it holds only until the next
        // GetFriendPersonaName call; a caller that needs two names must copy the first.
        m_name = PersonaOf(user.ConvertToUint64());
        return m_name.c_str();
    }
    void ActivateGameOverlay(const char* dialog) override { Log("ActivateGameOverlay " + Str(dialog)); }
    void ActivateGameOverlayToUser(const char* dialog, CSteamID user) override
    {
        Log("ActivateGameOverlayToUser " + Str(dialog) + " " + std::to_string(user.ConvertToUint64()));
    }
    void ActivateGameOverlayToWebPage(const char* url) override { Log("ActivateGameOverlayToWebPage " + Str(url)); }
    void ActivateGameOverlayToStore(AppId_t app, int32_t flag) override
    {
        Log("ActivateGameOverlayToStore " + std::to_string(app) + " " + std::to_string(flag));
    }
    // Returns true for anyone but the signed-in user. No event is queued here, so a test that
    // wants one to follow has to send it through StandIn_Post.
    bool RequestUserInformation(CSteamID user, bool nameOnly) override
    {
        Log("RequestUserInformation " + std::to_string(user.ConvertToUint64()) + (nameOnly ? " name" : ""));
        return user.ConvertToUint64() != s_State.userId;
    }

private:
    std::string m_name;
} s_Friends;

// Setters change s_State at once, while the matching events and results wait in the queue for
// SteamAPI_RunCallbacks. Integer and float stats live in separate maps, so asking for a stat with
// the wrong type fails like an unknown name.
class UserStats : public ISteamUserStats {
public:
    // The answer is always a success, but the stats event arrives only with the next
    // SteamAPI_RunCallbacks, so the runner has to pump before it sees the stats as received.
    bool RequestCurrentStats() override
    {
        Log("RequestCurrentStats");
        UserStatsReceived_t record{};
        record.m_nGameID = s_State.appId;
        record.m_eResult = k_EResultOK;
        Post(record);
        return true;
    }
    // A stat must have been put into intStats by the test first. On an unknown name the output is
    // left untouched, so the caller must look at the return value.
    bool GetStat(const char* name, int32_t* data) override
    {
        auto it = s_State.intStats.find(Str(name));
        if (it == s_State.intStats.end()) return false;
        *data = it->second;
        return true;
    }
    bool GetStat(const char* name, float* data) override
    {
        auto it = s_State.floatStats.find(Str(name));
        if (it == s_State.floatStats.end()) return false;
        *data = it->second;
        return true;
    }
    // Only changes stats that already exist and never creates one, so a misspelt name returns
    // false instead of passing unnoticed.
    bool SetStat(const char* name, int32_t data) override
    {
        Log("SetStat " + Str(name) + " " + std::to_string(data));
        auto it = s_State.intStats.find(Str(name));
        if (it == s_State.intStats.end()) return false;
        it->second = data;
        return true;
    }
    bool SetStat(const char* name, float data) override
    {
        // std::to_string prints a float with six decimals, so 1.5 is logged as "1.500000" and
        // expected lines must be written that way.
        Log("SetStat " + Str(name) + " " + std::to_string(data));
        auto it = s_State.floatStats.find(Str(name));
        if (it == s_State.floatStats.end()) return false;
        it->second = data;
        return true;
    }
    bool UpdateAvgRateStat(const char* name, float count, double length) override
    {
        Log("UpdateAvgRateStat " + Str(name) + " " + std::to_string(count) + " " + std::to_string(length));
        auto it = s_State.floatStats.find(Str(name));
        if (it == s_State.floatStats.end()) return false;
        // Stores the rate of this one call and keeps no running average: a count of 10 over a
        // length of 4 gives 2.5, whatever the stat held before.
        it->second = float(count / length);
        return true;
    }
    bool GetAchievement(const char* name, bool* achieved) override
    {
        auto it = s_State.achievements.find(Str(name));
        if (it == s_State.achievements.end()) return false;
        *achieved = it->second;
        return true;
    }
    // Setting an achievement that is already set succeeds again; false means only that the name is
    // not in the map.
    bool SetAchievement(const char* name) override
    {
        Log("SetAchievement " + Str(name));
        auto it = s_State.achievements.find(Str(name));
        if (it == s_State.achievements.end()) return false;
        it->second = true;
        return true;
    }
    bool ClearAchievement(const char* name) override
    {
        Log("ClearAchievement " + Str(name));
        auto it = s_State.achievements.find(Str(name));
        if (it == s_State.achievements.end()) return false;
        it->second = false;
        return true;
    }
    bool StoreStats() override
    {
        Log("StoreStats");
        // With storeAnswer false the call fails and no stored event is queued, so a test can check
        // that the runner relies on the return value and does not wait for an event.
        if (s_State.storeAnswer) {
            UserStatsStored_t record{};
            record.m_nGameID = s_State.appId;
            record.m_eResult = k_EResultOK;
            Post(record);
        }
        return s_State.storeAnswer;
    }
    // Only the call is recorded; the values in s_State stay as they are, so a test checks the
    // logged line and not the stats.
    bool ResetAllStats(bool achievementsToo) override
    {
        Log(std::string("ResetAllStats ") + (achievementsToo ? "1" : "0"));
        return true;
    }
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override
    {
        Log("FindOrCreateLeaderboard " + Str(name) + " " + std::to_string(sort) + " " + std::to_string(display));
        // Only a new name gets a handle, so creating the same board twice leads to the same handle
        // and the same entries.
        if (s_State.boards.count(Str(name)) == 0) s_State.boards[Str(name)] = 100 + s_State.boards.size();
        return Found(name);
    }
    SteamAPICall_t FindLeaderboard(const char* name) override
    {
        Log("FindLeaderboard " + Str(name));
        return Found(name);
    }
    // Searches the map backwards, from handle to name. The pointer refers to the map's own key and
    // holds until that board is removed or the state is reset; an unknown handle gives an empty
    // text.
    const char* GetLeaderboardName(SteamLeaderboard_t board) override
    {
        for (auto& pair : s_State.boards)
            if (pair.second == board) return pair.first.c_str();
        return "";
    }
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int32_t request, int start, int end) override
    {
        Log("DownloadLeaderboardEntries " + std::to_string(board) + " " + std::to_string(request) + " " +
            std::to_string(start) + " " + std::to_string(end));
        LeaderboardScoresDownloaded_t record{};
        record.m_hSteamLeaderboard = board;
        // The entries handle is the board handle itself, which lets GetDownloadedLeaderboardEntry
        // find the list in s_State.entries without any extra bookkeeping.
        record.m_hSteamLeaderboardEntries = board;
        // A forced count of zero or more replaces the real one, so a test can announce more
        // entries than exist. Otherwise the whole list is counted, since request, start and end
        // are only logged. An unknown board gets an empty list and counts 0.
        record.m_cEntryCount = s_State.forcedEntryCount >= 0 ? s_State.forcedEntryCount : int32_t(s_State.entries[board].size());
        return Answer(record);
    }
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index, LeaderboardEntry_t* entry,
                                       int32_t* details, int detailsMax) override
    {
        std::vector<SStandInEntry>& list = s_State.entries[entries];
        // An index past the list gets an invented entry, so a forced count can still be read to
        // its end: index 3 gives user 4 with score 997. The index must not be negative.
        SStandInEntry e = index < int(list.size()) ? list[size_t(index)] : SStandInEntry{uint64_t(index + 1), 1000 - index, {}};
        entry->m_steamIDUser = CSteamID(e.user);
        // Ranks follow the order of the list, which is the upload order and not sorted by score.
        entry->m_nGlobalRank = index + 1;
        entry->m_nScore = e.score;
        entry->m_cDetails = int32_t(e.details.size());
        entry->m_hUGC = 0;
        // Stops at detailsMax so the caller's array is not overrun, while m_cDetails still tells
        // the stored count: with 5 stored and room for 3, three are written and the count says 5.
        for (int i = 0; i < int(e.details.size()) && i < detailsMax; i++) details[i] = e.details[size_t(i)];
        return true;
    }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int32_t method, int32_t score, const int32_t* details,
                                          int count) override
    {
        Log("UploadLeaderboardScore " + std::to_string(board) + " " + std::to_string(method) + " " + std::to_string(score) +
            " " + std::to_string(count));
        // Each upload adds an entry, even for a user who already has one; the method is only
        // logged. The count must match the array, as that many values are copied from details.
        s_State.entries[board].push_back({s_State.userId, score, std::vector<int32_t>(details, details + count)});
        LeaderboardScoreUploaded_t record{};
        record.m_bSuccess = 1;
        record.m_hSteamLeaderboard = board;
        record.m_nScore = score;
        record.m_bScoreChanged = 1;
        return Answer(record);
    }

private:
    // Shared end of both lookups. A missing board is still a delivered result, with the found flag
    // and the handle at 0, so the runner learns of it in its handler and not from the returned
    // call.
    SteamAPICall_t Found(const char* name)
    {
        LeaderboardFindResult_t record{};
        auto it = s_State.boards.find(Str(name));
        record.m_bLeaderboardFound = it != s_State.boards.end() ? 1 : 0;
        record.m_hSteamLeaderboard = it != s_State.boards.end() ? it->second : 0;
        return Answer(record);
    }
} s_UserStats;

// Files are strings in s_State.files, keyed by name, so nothing touches the disk and a test can
// place or inspect contents directly.
class RemoteStorage : public ISteamRemoteStorage {
public:
    bool FileWrite(const char* name, const void* data, int32_t size) override
    {
        Log("FileWrite " + Str(name) + " " + std::to_string(size));
        // Must come before the cast below, where a negative size would turn into a huge length.
        if (size < 0) return false;
        s_State.files[Str(name)] = std::string(static_cast<const char*>(data), size_t(size));
        return true;
    }
    int32_t FileRead(const char* name, void* data, int32_t size) override
    {
        auto it = s_State.files.find(Str(name));
        if (it == s_State.files.end()) return 0;
        // Copies the smaller of file and buffer: a 10-byte file read with size 4 gives 4 bytes and
        // returns 4. A missing file returns 0, the same as an empty one, so only FileExists tells
        // them apart.
        int32_t n = int32_t(it->second.size()) < size ? int32_t(it->second.size()) : size;
        memcpy(data, it->second.data(), size_t(n));
        return n;
    }
    // Unlike FileDelete, this keeps the contents, so the file can still be read afterwards.
    bool FileForget(const char* name) override
    {
        Log("FileForget " + Str(name));
        return true;
    }
    bool FileDelete(const char* name) override
    {
        Log("FileDelete " + Str(name));
        // erase returns the number of entries removed, so deleting a name that is not there
        // returns false.
        return s_State.files.erase(Str(name)) > 0;
    }
    // The outcome comes from shareResult alone. Whether the file exists is not checked, so a test
    // can have a share fail or succeed without writing anything first.
    SteamAPICall_t FileShare(const char* name) override
    {
        Log("FileShare " + Str(name));
        RemoteStorageFileShareResult_t record{};
        record.m_eResult = s_State.shareResult;
        Fill(record.m_rgchFilename, sizeof(record.m_rgchFilename), Str(name));
        return Answer(record);
    }
    bool SetSyncPlatforms(const char* name, int32_t platforms) override
    {
        Log("SetSyncPlatforms " + Str(name) + " " + std::to_string(platforms));
        return true;
    }
    bool FileExists(const char* name) override { return s_State.files.count(Str(name)) > 0; }
    bool FilePersisted(const char* name) override { return s_State.files.count(Str(name)) > 0; }
    int32_t GetFileSize(const char* name) override
    {
        auto it = s_State.files.find(Str(name));
        return it != s_State.files.end() ? int32_t(it->second.size()) : 0;
    }
    // Fixed figures that do not follow the stored files: 1000 bytes count as used however much has
    // been written.
    bool GetQuota(int32_t* total, int32_t* available) override
    {
        *total = 1000000;
        *available = 999000;
        return true;
    }
    bool IsCloudEnabledForAccount() override { return true; }
    bool IsCloudEnabledForApp() override { return true; }
    SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* location, uint32_t priority) override
    {
        Log("UGCDownloadToLocation " + std::to_string(content) + " " + Str(location) + " " + std::to_string(priority));
        RemoteStorageDownloadUGCResult_t record{};
        record.m_eResult = k_EResultOK;
        record.m_hFile = content;
        record.m_nAppID = s_State.appId;
        // A name that fills its field without an end: the runner must bound it.
        memset(record.m_pchFileName, 'n', sizeof(record.m_pchFileName));
        return Answer(record);
    }
    // The preview is logged in brackets so that an empty one stays visible as "[]". The tag array
    // is left out of the line, so a test cannot check it here.
    SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, AppId_t app, const char* title,
                                       const char* description, int32_t visibility, const SteamParamStringArray_t*,
                                       int32_t type) override
    {
        Log("PublishWorkshopFile " + Str(file) + " [" + Str(preview) + "] " + std::to_string(app) + " " + Str(title) + " " +
            Str(description) + " " + std::to_string(visibility) + " " + std::to_string(type));
        RemoteStoragePublishFileResult_t record{};
        record.m_eResult = k_EResultOK;
        record.m_nPublishedFileId = 9001;
        return Answer(record);
    }
} s_RemoteStorage;

class Screenshots : public ISteamScreenshots {
public:
    void HookScreenshots(bool hook) override { Log(std::string("HookScreenshots ") + (hook ? "1" : "0")); }
    ScreenshotHandle AddScreenshotToLibrary(const char* file, const char* thumb, int width, int height) override
    {
        Log("AddScreenshotToLibrary " + Str(file) + " " + Str(thumb) + " " + std::to_string(width) + " " + std::to_string(height));
        return 77;
    }
} s_Screenshots;

// Fills the details for both RequestUGCDetails and the query results, so the two paths give the
// same values for the same item.
void FillDetails(SteamUGCDetails_t* d, uint64_t item)
{
    // The struct comes from the caller and may hold old data; clearing it makes the fields not set
    // below read as zero.
    memset(d, 0, sizeof(*d));
    d->m_nPublishedFileId = item;
    d->m_eResult = k_EResultOK;
    d->m_nCreatorAppID = s_State.appId;
    d->m_nConsumerAppID = s_State.appId;
    Fill(d->m_rgchTitle, sizeof(d->m_rgchTitle), "Item " + std::to_string(item));
    // A title field without an end: the runner must bound it.
    if (item == 666) memset(d->m_rgchTitle, 't', sizeof(d->m_rgchTitle));
    Fill(d->m_rgchTags, sizeof(d->m_rgchTags), "maps,hard");
    d->m_ulSteamIDOwner = s_State.userId;
    d->m_unVotesUp = 5;
    d->m_flScore = 0.5f;
}

// Update and query handles are constants and the setters ignore them, so the log does not show
// which update or query a setter was meant for. What a test can check is the order of the logged
// lines.
class UGC : public ISteamUGC {
public:
    SteamAPICall_t CreateItem(AppId_t app, int32_t type) override
    {
        Log("CreateItem " + std::to_string(app) + " " + std::to_string(type));
        CreateItemResult_t record{};
        record.m_eResult = k_EResultOK;
        record.m_nPublishedFileId = 555;
        // Set on every creation, so the runner's handling of the agreement flag is exercised
        // whenever an item is created.
        record.m_bUserNeedsToAcceptWorkshopLegalAgreement = true;
        return Answer(record);
    }
    UGCUpdateHandle_t StartItemUpdate(AppId_t app, PublishedFileId_t item) override
    {
        Log("StartItemUpdate " + std::to_string(app) + " " + std::to_string(item));
        // The value needs the full 64-bit width: cut to 32 bits it would be 1, and a double could
        // not hold its lowest bit.
        return 0x7000000000000001ull;
    }
    bool SetItemTitle(UGCUpdateHandle_t, const char* title) override
    {
        Log("SetItemTitle " + Str(title));
        return true;
    }
    bool SetItemDescription(UGCUpdateHandle_t, const char* text) override
    {
        Log("SetItemDescription " + Str(text));
        return true;
    }
    bool SetItemVisibility(UGCUpdateHandle_t, int32_t visibility) override
    {
        Log("SetItemVisibility " + std::to_string(visibility));
        return true;
    }
    bool SetItemTags(UGCUpdateHandle_t, const SteamParamStringArray_t* tags) override
    {
        std::string line = "SetItemTags";
        // Tags are joined with single spaces, so "maps" and "hard" log as "SetItemTags maps hard".
        // A tag that itself contains a space looks like two in the log.
        for (int i = 0; i < tags->m_nNumStrings; i++) line += " " + Str(tags->m_ppStrings[i]);
        Log(line);
        return true;
    }
    bool SetItemContent(UGCUpdateHandle_t, const char* folder) override
    {
        Log("SetItemContent " + Str(folder));
        return true;
    }
    bool SetItemPreview(UGCUpdateHandle_t, const char* file) override
    {
        Log("SetItemPreview " + Str(file));
        return true;
    }
    SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t, const char* note) override
    {
        Log("SubmitItemUpdate " + Str(note));
        SubmitItemUpdateResult_t record{};
        record.m_eResult = k_EResultOK;
        return Answer(record);
    }
    // The byte counts are fixed at 10 of 40, a quarter done; only the status can be chosen by a
    // test, through updateStatus.
    int32_t GetItemUpdateProgress(UGCUpdateHandle_t, uint64_t* processed, uint64_t* total) override
    {
        *processed = 10;
        *total = 40;
        return int32_t(s_State.updateStatus);
    }
    SteamAPICall_t SubscribeItem(PublishedFileId_t item) override
    {
        Log("SubscribeItem " + std::to_string(item));
        RemoteStorageSubscribePublishedFileResult_t record{};
        record.m_eResult = k_EResultOK;
        record.m_nPublishedFileId = item;
        // The item counts as subscribed as soon as the call is made, before its result is
        // delivered. Subscribing twice lists it twice.
        s_State.subscribed.push_back(item);
        return Answer(record);
    }
    SteamAPICall_t UnsubscribeItem(PublishedFileId_t item) override
    {
        Log("UnsubscribeItem " + std::to_string(item));
        RemoteStorageUnsubscribePublishedFileResult_t record{};
        record.m_eResult = k_EResultOK;
        record.m_nPublishedFileId = item;
        return Answer(record);
    }
    uint32_t GetNumSubscribedItems() override { return uint32_t(s_State.subscribed.size()); }
    uint32_t GetSubscribedItems(PublishedFileId_t* items, uint32_t max) override
    {
        uint32_t n = 0;
        // Stops at whichever ends first, the caller's array or the list: with three items and max
        // 2, two are written and 2 is returned.
        for (; n < max && n < s_State.subscribed.size(); n++) items[n] = s_State.subscribed[n];
        return n;
    }
    uint32_t GetItemState(PublishedFileId_t item) override
    {
        auto it = s_State.itemStates.find(item);
        // An item without an entry reports 0, meaning no state flag is set.
        return it != s_State.itemStates.end() ? it->second : 0;
    }
    // An item counts as installed once a test gives it a folder in installFolders. For others the
    // outputs are not written. A folder longer than folderSize - 1 is cut by Fill.
    bool GetItemInstallInfo(PublishedFileId_t item, uint64_t* size, char* folder, uint32_t folderSize, uint32_t* stamp) override
    {
        auto it = s_State.installFolders.find(item);
        if (it == s_State.installFolders.end()) return false;
        *size = 4096;
        *stamp = 1;
        Fill(folder, folderSize, it->second);
        return true;
    }
    // The progress values are written even when the return value is false, so the caller must go
    // by the return value and not by the numbers.
    bool GetItemDownloadInfo(PublishedFileId_t item, uint64_t* downloaded, uint64_t* total) override
    {
        *downloaded = 5;
        *total = 10;
        return s_State.installFolders.count(item) > 0;
    }
    SteamAPICall_t RequestUGCDetails(PublishedFileId_t item, uint32_t age) override
    {
        Log("RequestUGCDetails " + std::to_string(item) + " " + std::to_string(age));
        SteamUGCRequestUGCDetailsResult_t record{};
        FillDetails(&record.m_details, item);
        // The call itself still succeeds and only the item's own result differs from k_EResultOK,
        // so the runner has to check the result inside the details too.
        if (item == 404) record.m_details.m_eResult = 9;
        return Answer(record);
    }
    UGCQueryHandle_t CreateQueryUserUGCRequest(uint32_t account, int32_t list, int32_t matching, int32_t sort,
                                               AppId_t creator, AppId_t consumer, uint32_t page) override
    {
        Log("CreateQueryUserUGCRequest " + std::to_string(account) + " " + std::to_string(list) + " " + std::to_string(matching) +
            " " + std::to_string(sort) + " " + std::to_string(creator) + " " + std::to_string(consumer) + " " + std::to_string(page));
        return 0x5000000000000002ull;
    }
    UGCQueryHandle_t CreateQueryAllUGCRequest(int32_t type, int32_t matching, AppId_t creator, AppId_t consumer,
                                              uint32_t page) override
    {
        Log("CreateQueryAllUGCRequest " + std::to_string(type) + " " + std::to_string(matching) + " " + std::to_string(creator) +
            " " + std::to_string(consumer) + " " + std::to_string(page));
        // Differs from the user query's handle in its last digit, and SendQueryUGCRequest tells
        // the two apart by it. A handle cut or rounded on its way through the runner would no
        // longer match and would find no items.
        return 0x5000000000000003ull;
    }
    bool SetCloudFileNameFilter(UGCQueryHandle_t, const char* name) override { return Option("SetCloudFileNameFilter " + Str(name)); }
    // std::to_string turns a bool into a number, so the line ends in 1 or 0, not in true or false.
    bool SetMatchAnyTag(UGCQueryHandle_t, bool any) override { return Option("SetMatchAnyTag " + std::to_string(any)); }
    bool SetSearchText(UGCQueryHandle_t, const char* text) override { return Option("SetSearchText " + Str(text)); }
    bool SetRankedByTrendDays(UGCQueryHandle_t, uint32_t days) override { return Option("SetRankedByTrendDays " + std::to_string(days)); }
    bool AddRequiredTag(UGCQueryHandle_t, const char* tag) override { return Option("AddRequiredTag " + Str(tag)); }
    bool AddExcludedTag(UGCQueryHandle_t, const char* tag) override { return Option("AddExcludedTag " + Str(tag)); }
    bool SetReturnLongDescription(UGCQueryHandle_t, bool on) override { return Option("SetReturnLongDescription " + std::to_string(on)); }
    bool SetReturnTotalOnly(UGCQueryHandle_t, bool on) override { return Option("SetReturnTotalOnly " + std::to_string(on)); }
    bool SetAllowCachedResponse(UGCQueryHandle_t, uint32_t age) override { return Option("SetAllowCachedResponse " + std::to_string(age)); }
    SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) override
    {
        Log("SendQueryUGCRequest " + std::to_string(query));
        SteamUGCQueryCompleted_t record{};
        record.m_handle = query;
        record.m_eResult = k_EResultOK;
        // The all-items query finds its items (two unless a test says otherwise); the user query finds none.
        record.m_unNumResultsReturned = query == 0x5000000000000003ull ? s_State.queryResults : 0;
        record.m_unTotalMatchingResults = record.m_unNumResultsReturned;
        return Answer(record);
    }
    bool GetQueryUGCResult(UGCQueryHandle_t, uint32_t index, SteamUGCDetails_t* details) override
    {
        // Items are numbered from 700 by index, so index 0 is item 700 and index 1 is item 701.
        // The index is not compared with the announced count.
        FillDetails(details, 700 + index);
        return true;
    }
    bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) override
    {
        // The line carries the handle, so a test can check that the query it sent is also the one
        // released.
        Log("ReleaseQueryUGCRequest " + std::to_string(query));
        return true;
    }

private:
    bool Option(const std::string& line)
    {
        Log(line);
        return true;
    }
} s_UGC;

// Compares pointers only and never follows them, so it can be asked about an object that a handler
// has just unregistered and destroyed.
bool Registered(CCallbackBase* callback)
{
    for (auto& pair : s_Callbacks)
        if (pair.first == callback) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The entry points
// ---------------------------------------------------------------------------------------------------

extern "C" {

// C linkage and default visibility keep the plain name findable in the built library, even if it
// is compiled with hidden symbols. The answer is the test's choice, and the interface getters
// below work whatever it is.
__attribute__((visibility("default"))) bool SteamAPI_Init()
{
    Log("SteamAPI_Init");
    return s_State.initAnswer;
}

__attribute__((visibility("default"))) void SteamAPI_RunCallbacks()
{
    std::deque<SPending> pending;
    // Taking the whole queue first means that anything a handler queues waits for the next call.
    // Without it, a handler that starts a new request would add to the container being looped
    // over.
    pending.swap(s_Pending);
    for (SPending& p : pending) {
        if (p.isResult) {
            for (size_t i = 0; i < s_Results.size(); i++) {
                if (s_Results[i].second != p.call) continue;
                CCallbackBase* target = s_Results[i].first;
                // The registration ends with the delivery; the handler may arm the object again.
                s_Results.erase(s_Results.begin() + long(i));
                // ioFailure is read at delivery, not when the call was made, so a test can set it
                // after the request and before pumping.
                target->Run(p.bytes.data(), s_State.ioFailure, p.call);
                // A result goes to one object at most. The loop must also end here because the
                // handler may have changed s_Results.
                break;
            }
        } else {
            // The targets are copied out first because a handler may register or unregister
            // objects, which would invalidate a loop over s_Callbacks itself.
            std::vector<CCallbackBase*> targets;
            for (auto& pair : s_Callbacks)
                if (pair.second == p.callbackId) targets.push_back(pair.first);
            // Checked again right before each run: if the first handler unregisters the second
            // object, the second is skipped and its possibly dead pointer is not called.
            for (CCallbackBase* target : targets)
                if (Registered(target)) target->Run(p.bytes.data());
        }
    }
}

// Leaves registrations and state in place, so StandIn_Registered can still show afterwards what
// the runner did not unregister.
__attribute__((visibility("default"))) void SteamAPI_Shutdown()
{
    Log("SteamAPI_Shutdown");
}

// This and the getters below return objects with static storage: the caller does not own them and
// must not delete them, and the pointers stay the same across StandIn_Reset.
__attribute__((visibility("default"))) ISteamApps* SteamApps() { return &s_Apps; }
__attribute__((visibility("default"))) ISteamClient* SteamClient() { return &s_Client; }
__attribute__((visibility("default"))) ISteamFriends* SteamFriends() { return &s_Friends; }
__attribute__((visibility("default"))) ISteamRemoteStorage* SteamRemoteStorage() { return &s_RemoteStorage; }
__attribute__((visibility("default"))) ISteamScreenshots* SteamScreenshots() { return &s_Screenshots; }
__attribute__((visibility("default"))) ISteamUser* SteamUser() { return &s_User; }
__attribute__((visibility("default"))) ISteamUserStats* SteamUserStats() { return &s_UserStats; }
__attribute__((visibility("default"))) ISteamUtils* SteamUtils() { return &s_Utils; }
__attribute__((visibility("default"))) ISteamUGC* SteamUGC() { return &s_UGC; }

// Only the pointer is kept, so the object must be unregistered before it is destroyed. Registering
// the same pair twice makes its handler run twice per event.
__attribute__((visibility("default"))) void SteamAPI_RegisterCallback(CCallbackBase* callback, int id)
{
    s_Callbacks.push_back({callback, id});
}

__attribute__((visibility("default"))) void SteamAPI_UnregisterCallback(CCallbackBase* callback)
{
    for (size_t i = 0; i < s_Callbacks.size(); i++) {
        // Removes the first registration of this object only, so one registered for two ids needs
        // two calls.
        if (s_Callbacks[i].first == callback) {
            s_Callbacks.erase(s_Callbacks.begin() + long(i));
            return;
        }
    }
}

__attribute__((visibility("default"))) void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    s_Results.push_back({callback, call});
}

__attribute__((visibility("default"))) void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    for (size_t i = 0; i < s_Results.size(); i++) {
        // Both parts must match, so cancelling an old call leaves the object's registration for a
        // newer one alone. If the result was already delivered, the pair is gone and nothing
        // happens.
        if (s_Results[i].first == callback && s_Results[i].second == call) {
            s_Results.erase(s_Results.begin() + long(i));
            return;
        }
    }
}

// Test controls.
__attribute__((visibility("default"))) SStandInState* StandIn_State() { return &s_State; }

// Lets a test send any event, including those no method here produces. The bytes are copied, so
// the record may go away afterwards; size must not be negative and must cover what the handler
// reads.
__attribute__((visibility("default"))) void StandIn_Post(int callbackId, const void* record, int size)
{
    s_Pending.push_back({false, callbackId, 0, std::string(static_cast<const char*>(record), size_t(size))});
}

__attribute__((visibility("default"))) void StandIn_Reset()
{
    // Assigned in place, so a pointer obtained earlier from StandIn_State stays valid and sees the
    // default values.
    s_State = SStandInState{};
    s_Pending.clear();
    // The objects are dropped without being told, so after a reset the runner has to register
    // again to receive anything.
    s_Callbacks.clear();
    s_Results.clear();
    s_Hook = nullptr;
}

// Counts callbacks and open call results together, so 0 means nothing is left registered; a call
// result leaves the count once delivered.
__attribute__((visibility("default"))) int StandIn_Registered()
{
    return int(s_Callbacks.size() + s_Results.size());
}
}
