// Steam_UserStats: the user's statistics and achievements (read after they arrived, stored once per
// frame) and the leaderboards: a table of looked-up names, requests queued while a lookup runs, uploads
// and downloads, and their results as Steam async events.
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Run/Run_Async.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// Uploads post their result map under this event number directly; downloads return it from their
// completion callback.
constexpr int STEAM_ASYNC_EVENT = 69;

// ---------------------------------------------------------------------------------------------------
// Statistics and achievements
// ---------------------------------------------------------------------------------------------------

bool s_StatsReady = false;
// Set when Steam accepts a change or a reset is requested. StoreStats clears it once its own call
// is accepted, so several changes share one store.
bool s_StatsPending = false;

// The three standing callbacks; each ignores a record of another game.
class UserStatCallbacks {
public:
    UserStatCallbacks()
        : m_stored(this, &UserStatCallbacks::OnUserStatsStored),
          m_achievementStored(this, &UserStatCallbacks::OnUserAchievementStored),
          m_received(this, &UserStatCallbacks::OnUserStatsReceived)
    {
    }

    // Reports the outcome of an earlier StoreStats call. It touches neither flag, as
    // s_StatsPending was already settled when that call returned.
    void OnUserStatsStored(UserStatsStored_t* record)
    {
        if (record->m_nGameID != uint64_t(Steam_LibraryAppId())) return;
        if (record->m_eResult == k_EResultOK) {
            g_Console.Output("StoreStats - success\n");
        } else if (record->m_eResult == k_EResultInvalidParam) {
            g_Console.Output("StoreStats - some failed to validate\n");
        } else {
            g_Console.Output("Error storing stats\n");
        }
    }

    void OnUserAchievementStored(UserAchievementStored_t* record)
    {
        if (record->m_nGameID != uint64_t(Steam_LibraryAppId())) return;
        g_Console.Output("achievement store SUCCESS\n");
    }

    // The one place that sets s_StatsReady to true. After a failed result the flag stays as it
    // was, so until a good one arrives the functions that go through ReadyStats return 0 or do
    // nothing.
    void OnUserStatsReceived(UserStatsReceived_t* record)
    {
        if (record->m_nGameID != uint64_t(Steam_LibraryAppId())) return;
        if (record->m_eResult == k_EResultOK) {
            g_Console.Output("Received stats and achievements from Steam\n");
            s_StatsReady = true;
        } else {
            g_Console.Output("RequestStats - failed: %d\n", record->m_eResult);
        }
    }

private:
    // A CCallback registers with Steam when constructed with its owner and unregisters when
    // destroyed, so the lifetime of this object is the lifetime of the three subscriptions.
    CCallback<UserStatCallbacks, UserStatsStored_t> m_stored;
    CCallback<UserStatCallbacks, UserAchievementStored_t> m_achievementStored;
    CCallback<UserStatCallbacks, UserStatsReceived_t> m_received;
};

UserStatCallbacks* s_StatCallbacks = nullptr;

// The interface when the statistics have arrived; null otherwise.
ISteamUserStats* ReadyStats()
{
    return s_StatsReady ? Steam_UserStats() : nullptr;
}

// Turns Steam's answer to a change into the script's 1 or 0. A refused change leaves the pending
// flag untouched, so it neither causes a store nor cancels one that is due.
double Changed(bool accepted)
{
    if (!accepted) return 0.0;
    s_StatsPending = true;
    return 1.0;
}

}  // namespace

void SteamStats_Init()
{
    // The callbacks must exist before the request at the end of this function, because its answer
    // arrives through OnUserStatsReceived and nothing else marks the statistics as ready.
    s_StatCallbacks = new UserStatCallbacks();
    Leaderboard_CreateTable();
    s_StatsReady = false;
    s_StatsPending = false;
    if (ISteamUserStats* stats = Steam_UserStats()) stats->RequestCurrentStats();
}

void SteamStats_Shutdown()
{
    delete s_StatCallbacks;
    s_StatCallbacks = nullptr;
    Leaderboard_FreeAll();
}

// Does nothing until the statistics have arrived and something has changed, so it can be called
// regularly at little cost.
void StoreStats()
{
    ISteamUserStats* stats = ReadyStats();
    if (stats == nullptr || !s_StatsPending) return;
    g_Console.Output("StoreStats called\n");
    // True means that the store was started; its outcome comes later in OnUserStatsStored. On
    // false the flag stays set and the next call tries again.
    s_StatsPending = !stats->StoreStats();
}

double Steam_SetAchievement(const char* name)
{
    ISteamUserStats* stats = ReadyStats();
    return stats != nullptr ? Changed(stats->SetAchievement(name)) : 0.0;
}

// Returns 1 only for an unlocked achievement. Statistics that have not arrived, a name Steam does
// not accept and a locked achievement all give 0.
double Steam_GetAchievement(const char* name)
{
    ISteamUserStats* stats = ReadyStats();
    bool achieved = false;
    return stats != nullptr && stats->GetAchievement(name, &achieved) && achieved ? 1.0 : 0.0;
}

double Steam_ClearAchievement(const char* name)
{
    ISteamUserStats* stats = ReadyStats();
    return stats != nullptr ? Changed(stats->ClearAchievement(name)) : 0.0;
}

double Steam_SetStatInt(const char* name, double value)
{
    ISteamUserStats* stats = ReadyStats();
    // The type of the argument picks the SetStat overload: int32_t selects the integer one. An
    // unconverted double would be ambiguous between the integer and the float version.
    return stats != nullptr ? Changed(stats->SetStat(name, Real_ToInt32(value))) : 0.0;
}

double Steam_SetStatFloat(const char* name, double value)
{
    ISteamUserStats* stats = ReadyStats();
    return stats != nullptr ? Changed(stats->SetStat(name, float(value))) : 0.0;
}

double Steam_SetStatAvgRate(const char* name, double count, double duration)
{
    ISteamUserStats* stats = ReadyStats();
    return stats != nullptr ? Changed(stats->UpdateAvgRateStat(name, float(count), duration)) : 0.0;
}

double Steam_GetStatInt(const char* name)
{
    ISteamUserStats* stats = ReadyStats();
    // The type of this variable selects the integer overload of GetStat, just as the float in
    // Steam_GetStatFloat selects the other.
    int32_t value = 0;
    return stats != nullptr && stats->GetStat(name, &value) ? double(value) : 0.0;
}

double Steam_GetStatFloat(const char* name)
{
    ISteamUserStats* stats = ReadyStats();
    float value = 0;
    return stats != nullptr && stats->GetStat(name, &value) ? double(value) : 0.0;
}

double Steam_GetStatAvgRate(const char* name)
{
    // Steam works out the average itself and hands it back as a float statistic, so the float
    // getter serves here.
    return Steam_GetStatFloat(name);
}

double Steam_ResetAllStats()
{
    ISteamUserStats* stats = ReadyStats();
    if (stats == nullptr) return 0.0;
    // False resets the statistics and leaves the achievements alone;
    // Steam_ResetAllStatsAchievements passes true to reset both.
    stats->ResetAllStats(false);
    s_StatsPending = true;
    return 1.0;
}

double Steam_ResetAllStatsAchievements()
{
    ISteamUserStats* stats = ReadyStats();
    if (stats == nullptr) return 0.0;
    stats->ResetAllStats(true);
    s_StatsPending = true;
    return 1.0;
}

double Steam_StatsReady()
{
    return s_StatsReady ? 1.0 : 0.0;
}

// ---------------------------------------------------------------------------------------------------
// Leaderboards
// ---------------------------------------------------------------------------------------------------

namespace {

// A leaderboard name is kept and compared over at most 128 bytes; its field has room for a terminator too.
constexpr int LEADERBOARD_NAME_SIZE = 128;
constexpr int LEADERBOARD_NAME_FIELD = LEADERBOARD_NAME_SIZE + 1;
// The table starts with this many rows and grows by as many each time it fills up.
constexpr int LEADERBOARD_TABLE_STEP = 64;
constexpr int DOWNLOAD_MAX_ENTRIES = 100;
constexpr int DOWNLOAD_MAX_DETAILS = 64;
// 256 bytes are 64 words of 4 bytes, which matches DOWNLOAD_MAX_DETAILS, so the longest upload
// fits into one downloaded entry.
constexpr int UPLOAD_MAX_DETAIL_BYTES = 256;

// One name's state. A row with found false has a lookup running, and its handle must not be used;
// a successful result fills in the handle and sets found; a failed one removes the row, so that a
// later call can look the name up again.
struct SLeaderboardEntry {
    SteamLeaderboard_t handle;
    char name[LEADERBOARD_NAME_FIELD];
    bool found;
    bool createRequested;
};

// A request waiting for its leaderboard's handle. An upload uses score, postId and the details; a
// download uses requestType, the range and asyncRequest. The isUpload flag decides which set is
// read.
struct SLeaderboardRequest {
    char name[LEADERBOARD_NAME_FIELD];
    bool isUpload;
    int32_t requestType;
    int32_t score;
    int32_t rangeStart;
    int32_t rangeEnd;
    HTTP_REQ_CONTEXT* asyncRequest;
    SLeaderboardRequest* next;
    int32_t postId;
    // Owned by the request and released by FreeRequest. Null when the upload carries no details.
    int32_t* details;
    int32_t detailCount;
};

// The record a download's async request holds in its data buffer.
struct SLeaderboardDetails {
    // Number of valid words, kept within 0 to DOWNLOAD_MAX_DETAILS by the download handler, so
    // that readers can use it as a bound without checking.
    int32_t count;
    int32_t words[DOWNLOAD_MAX_DETAILS];
};
// Of fixed size, so that the whole buffer can be allocated when the request is made, before the
// number of entries is known. The bytes are used through a cast and no constructor runs, so the
// members must stay plain data.
struct SLeaderboardDownload {
    char name[LEADERBOARD_NAME_FIELD];
    int32_t entryCount;
    LeaderboardEntry_t entries[DOWNLOAD_MAX_ENTRIES];
    SLeaderboardDetails details[DOWNLOAD_MAX_ENTRIES];
};

// Unsorted rows, searched from the start. Growing the table may move it and removing a row
// reorders it, so a row pointer must not be kept across either.
SLeaderboardEntry* s_Table = nullptr;
int s_TableCount = 0;
int s_TableCapacity = 0;
// Linked list with the newest request at its head; requests that become ready together are
// therefore sent newest first.
SLeaderboardRequest* s_Queue = nullptr;
// Counts up from 1, so a post id stays distinct from the -1 that Steam_UploadScore returns when
// the user is not logged on.
int32_t s_NextPostId = 1;

bool SameName(const char* a, const char* b)
{
    return strncmp(a, b, LEADERBOARD_NAME_SIZE) == 0;
}

SLeaderboardEntry* FindRow(const char* name)
{
    for (int i = 0; i < s_TableCount; i++)
        if (SameName(s_Table[i].name, name)) return &s_Table[i];
    return nullptr;
}

// Appends a row in the state of a running lookup. The caller must have checked with FindRow that
// the name is absent, as duplicates are not detected here.
void Leaderboard_AddEntry(const char* name, bool createRequested)
{
    SLeaderboardEntry& row = s_Table[s_TableCount++];
    row = SLeaderboardEntry{};
    Steam_CopyText(row.name, LEADERBOARD_NAME_FIELD, name);
    row.createRequested = createRequested;
    // Growing right after the append keeps one row free for the next call, which writes before it
    // checks. With 64 rows allocated, adding the 64th raises the capacity to 128. The row
    // reference above may dangle after this.
    if (s_TableCount >= s_TableCapacity) {
        s_TableCapacity += LEADERBOARD_TABLE_STEP;
        MemoryManager::ReAllocTyped(&s_Table, uint32_t(sizeof(SLeaderboardEntry) * s_TableCapacity), __FILE__, __LINE__);
    }
}

// Moves the last row into the gap, so the order of rows changes and a pointer to the former last
// row no longer names a live one. Removing the last row itself just copies it onto itself.
void RemoveRow(SLeaderboardEntry* row)
{
    *row = s_Table[--s_TableCount];
}

// Only looks, unlike Leaderboard_Find: an unknown name starts no lookup and adds no row, so the
// queue can be walked with it without side effects.
bool Leaderboard_GetFoundHandle(const char* name, SteamLeaderboard_t* handle)
{
    SLeaderboardEntry* row = FindRow(name);
    if (row == nullptr || !row->found) return false;
    *handle = row->handle;
    return true;
}

// The leaderboard's name as the library reports it; empty without one.
const char* LeaderboardName(SteamLeaderboard_t handle)
{
    ISteamUserStats* stats = Steam_UserStats();
    const char* name = stats != nullptr ? stats->GetLeaderboardName(handle) : nullptr;
    return name != nullptr ? name : "";
}

// Carries one name lookup. It lives on the heap because the answer comes long after the starting
// call has returned, and it deletes itself in OnResult unless it retries.
class CLeaderboardFindHandler {
public:
    CLeaderboardFindHandler(const char* name, bool create, int32_t sortMethod, int32_t displayType)
        : m_create(create), m_sortMethod(sortMethod), m_displayType(displayType)
    {
        // A copy of its own, because the result handler needs the name later, when the caller's
        // string may be gone.
        Steam_CopyText(m_name, LEADERBOARD_NAME_FIELD, name);
    }
    // Starts the lookup of the name (the script's at first, the kept one on a retry) and arms the call
    // result with it.
    void Start(const char* name)
    {
        ISteamUserStats* stats = Steam_UserStats();
        if (stats == nullptr) return;
        SteamAPICall_t call = m_create ? stats->FindOrCreateLeaderboard(name, m_sortMethod, m_displayType)
                                       : stats->FindLeaderboard(name);
        m_result.Set(call, this, &CLeaderboardFindHandler::OnResult);
    }
    void OnResult(LeaderboardFindResult_t* result, bool ioFailure);

    char m_name[LEADERBOARD_NAME_FIELD];
    bool m_create;
    int32_t m_sortMethod;
    int32_t m_displayType;
    CCallResult<CLeaderboardFindHandler, LeaderboardFindResult_t> m_result;
};

// Remembers the async request by id instead of by pointer, since the request may no longer exist
// when Steam answers. OnResult looks it up again and then deletes the handler.
class CLeaderboardDownloadHandler {
public:
    explicit CLeaderboardDownloadHandler(int32_t id) : m_requestId(id) {}
    void OnResult(LeaderboardScoresDownloaded_t* result, bool ioFailure);
    int32_t m_requestId;
    CCallResult<CLeaderboardDownloadHandler, LeaderboardScoresDownloaded_t> m_result;
};

// Carries the post id from the upload call to its result, where it goes into the event map so that
// the script can match the two. Deletes itself in OnResult.
class CLeaderboardUploadHandler {
public:
    explicit CLeaderboardUploadHandler(int32_t postId) : m_postId(postId) {}
    void OnResult(LeaderboardScoreUploaded_t* result, bool ioFailure);
    int32_t m_postId;
    CCallResult<CLeaderboardUploadHandler, LeaderboardScoreUploaded_t> m_result;
};

void StartLookup(const char* name, bool create, int32_t sortMethod, int32_t displayType)
{
    auto* handler = new CLeaderboardFindHandler(name, create, sortMethod, displayType);
    handler->Start(name);
}

// Returns true and fills in the handle only for a name already resolved. Otherwise a lookup is
// running on return, and the caller has to queue its request for Leaderboard_SendQueued to pick
// up.
bool Leaderboard_Find(const char* name, SteamLeaderboard_t* handle)
{
    SLeaderboardEntry* row = FindRow(name);
    if (row != nullptr) {
        if (!row->found) return false;
        *handle = row->handle;
        return true;
    }
    // The row goes in before the lookup starts: further calls then find it and do not start a
    // second one, and the result handler needs it to store the handle.
    Leaderboard_AddEntry(name, false);
    StartLookup(name, false, 0, 0);
    return false;
}

// Like Leaderboard_Find, but the lookup may create the leaderboard. The sort method and display
// type matter only when such a lookup starts; for a name already found they are ignored.
bool Leaderboard_FindOrCreate(const char* name, SteamLeaderboard_t* handle, int32_t sortMethod, int32_t displayType)
{
    SLeaderboardEntry* row = FindRow(name);
    if (row == nullptr) {
        Leaderboard_AddEntry(name, true);
        StartLookup(name, true, sortMethod, displayType);
        return false;
    }
    if (row->found) {
        *handle = row->handle;
        return true;
    }
    // The row stems from a plain lookup, which cannot create anything, so a creating one is
    // started as well. The flag limits that to once per row.
    if (!row->createRequested) {
        row->createRequested = true;
        StartLookup(name, true, sortMethod, displayType);
    }
    return false;
}

void StartUpload(SteamLeaderboard_t handle, int32_t score, const int32_t* details, int detailCount, int32_t postId)
{
    ISteamUserStats* stats = Steam_UserStats();
    if (stats == nullptr) return;
    // With the keep-best method Steam leaves a better existing score in place. The upload then
    // still succeeds, and the event reports "updated" as 0.
    SteamAPICall_t call = stats->UploadLeaderboardScore(handle, k_ELeaderboardUploadScoreMethodKeepBest, score, details, detailCount);
    auto* handler = new CLeaderboardUploadHandler(postId);
    handler->m_result.Set(call, handler, &CLeaderboardUploadHandler::OnResult);
}

void StartDownload(SteamLeaderboard_t handle, int32_t id, int32_t type, int32_t start, int32_t end)
{
    ISteamUserStats* stats = Steam_UserStats();
    if (stats == nullptr) return;
    auto* handler = new CLeaderboardDownloadHandler(id);
    SteamAPICall_t call = stats->DownloadLeaderboardEntries(handle, type, start, end);
    handler->m_result.Set(call, handler, &CLeaderboardDownloadHandler::OnResult);
}

// Starts the call that was put off while the name was being looked up. The request stays the
// caller's to free.
void Leaderboard_SendRequest(SLeaderboardRequest* request, SteamLeaderboard_t handle)
{
    const char* name = LeaderboardName(handle);
    if (request->isUpload) {
        g_Console.Output("Sending queued LB post: %s, %d \n", name, request->score);
        StartUpload(handle, request->score, request->details, request->detailCount, request->postId);
    } else {
        g_Console.Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name, request->asyncRequest->id,
                         request->requestType, request->rangeStart, request->rangeEnd);
        StartDownload(handle, request->asyncRequest->id, request->requestType, request->rangeStart, request->rangeEnd);
    }
}

void FreeRequest(SLeaderboardRequest* request)
{
    MemoryManager::Free(request->details);
    MemoryManager::Free(request);
}

// Sends every queued request whose name has been resolved, whichever lookup has just finished, and
// leaves the others in the queue.
void Leaderboard_SendQueued()
{
    // Points at the link leading to the current request, so the head needs no special case. After
    // a removal it stays put, because that link already leads to the next request; it advances
    // only past requests that are kept.
    SLeaderboardRequest** link = &s_Queue;
    while (*link != nullptr) {
        SLeaderboardRequest* request = *link;
        SteamLeaderboard_t handle = 0;
        if (Leaderboard_GetFoundHandle(request->name, &handle)) {
            *link = request->next;
            Leaderboard_SendRequest(request, handle);
            FreeRequest(request);
        } else {
            link = &request->next;
        }
    }
}

// A download that will never be answered is finished with status -1, so that its failure map arrives.
void FailDownload(HTTP_REQ_CONTEXT* request)
{
    request->state = ASYNC_STATE_FINISHED;
    request->httpStatus = -1;
}

// Clears out the requests for a name whose lookup failed. A download is finished as failed so that
// the script hears of it; an upload is freed without an event.
void Leaderboard_DropQueued(const char* name)
{
    SLeaderboardRequest** link = &s_Queue;
    while (*link != nullptr) {
        SLeaderboardRequest* request = *link;
        if (SameName(request->name, name)) {
            *link = request->next;
            if (!request->isUpload && request->asyncRequest != nullptr) FailDownload(request->asyncRequest);
            FreeRequest(request);
        } else {
            link = &request->next;
        }
    }
}

// Puts a new request at the head of the queue. Callers set only the fields of their own kind and
// rely on the rest being zero: Download leaves isUpload and details alone, which the sending and
// freeing code reads.
SLeaderboardRequest* NewRequest(const char* name)
{
    auto* request = static_cast<SLeaderboardRequest*>(MemoryManager::Alloc(sizeof(SLeaderboardRequest), __FILE__, __LINE__, true));
    Steam_CopyText(request->name, LEADERBOARD_NAME_FIELD, name);
    request->next = s_Queue;
    s_Queue = request;
    return request;
}

void CLeaderboardFindHandler::OnResult(LeaderboardFindResult_t* result, bool ioFailure)
{
    // The row is looked up anew by name, since the table may have moved or been rebuilt while the
    // lookup ran.
    SLeaderboardEntry* row = FindRow(m_name);
    if (row == nullptr) {
        g_Console.Output("ERROR: failed to find entry for leaderboard: %s\n", m_name);
    } else if (ioFailure) {
        g_Console.Output("IO Error finding leaderboard \"%s\" - retrying\n", m_name);
        // The same handler is armed again, so this path must leave without reaching the delete at
        // the end.
        Start(m_name);
        return;
    } else if (result->m_bLeaderboardFound) {
        g_Console.Output("found leaderboard: %s\n", m_name);
        // The flag and the handle must both be set before the queue is sent, because
        // Leaderboard_SendQueued reads them back through the table.
        row->found = true;
        row->handle = result->m_hSteamLeaderboard;
        Leaderboard_SendQueued();
    } else {
        g_Console.Output("Failed to find leaderboard \"%s\"\n", m_name);
        Leaderboard_DropQueued(m_name);
        // With the row gone, the next call for this name starts a fresh lookup instead of waiting
        // for one that has ended.
        RemoveRow(row);
    }
    delete this;
}

HTTP_REQ_CONTEXT* Leaderboard_FindDownloadContext(int32_t id)
{
    for (HTTP_REQ_CONTEXT* request = Async_RequestList; request != nullptr; request = request->next)
        if (request->id == id) return request;
    return nullptr;
}

void CLeaderboardDownloadHandler::OnResult(LeaderboardScoresDownloaded_t* result, bool ioFailure)
{
    HTTP_REQ_CONTEXT* request = Leaderboard_FindDownloadContext(m_requestId);
    // The buffer is about to be used as an SLeaderboardDownload, so it must exist and be large
    // enough to hold a whole one.
    if (request == nullptr || request->data == nullptr || request->dataCapacity < int(sizeof(SLeaderboardDownload))) {
        g_Console.Output("ERROR: failed to identify context for leaderboard download result\n");
        delete this;
        return;
    }
    // Marked finished before the failure check, so that the request completes either way.
    // Leaderboard_OnDownloadComplete tells the cases apart by the sign of httpStatus.
    request->state = ASYNC_STATE_FINISHED;
    request->httpStatus = 1;
    if (ioFailure) {
        request->httpStatus = -1;
        g_Console.Output("Download leaderboard scores: IO Failure\n");
        delete this;
        return;
    }
    auto* record = reinterpret_cast<SLeaderboardDownload*>(request->data);
    int count = result->m_cEntryCount;
    // The count is forced into the record's fixed array: 250 reported entries become 100, and the
    // rest are dropped.
    if (count < 0) count = 0;
    if (count > DOWNLOAD_MAX_ENTRIES) count = DOWNLOAD_MAX_ENTRIES;
    record->entryCount = count;
    Steam_CopyText(record->name, LEADERBOARD_NAME_FIELD, LeaderboardName(result->m_hSteamLeaderboard));
    g_Console.Output("got scores for lb:%s %d entries\n", record->name, count);
    ISteamUserStats* stats = Steam_UserStats();
    for (int i = 0; i < count; i++) {
        LeaderboardEntry_t& entry = record->entries[i];
        // Entry and details are cleared first, so one that Steam does not fill reads as zeros
        // instead of leftover buffer content.
        entry = LeaderboardEntry_t{};
        SLeaderboardDetails& details = record->details[i];
        memset(&details, 0, sizeof(details));
        if (stats != nullptr) {
            stats->GetDownloadedLeaderboardEntry(result->m_hSteamLeaderboardEntries, i, &entry, details.words,
                                                 DOWNLOAD_MAX_DETAILS);
        }
        int n = entry.m_cDetails;
        // EntriesText encodes count * 4 bytes from words, so the count must not exceed the 64
        // words there are.
        details.count = n < 0 ? 0 : (n > DOWNLOAD_MAX_DETAILS ? DOWNLOAD_MAX_DETAILS : n);
    }
    delete this;
}

void CLeaderboardUploadHandler::OnResult(LeaderboardScoreUploaded_t* result, bool ioFailure)
{
    const char* name = LeaderboardName(result->m_hSteamLeaderboard);
    int success = 0;
    int updated = 0;
    if (ioFailure) {
        g_Console.Output("IO Error uploading score %d to \"%s\"\n", result->m_nScore, name);
    } else if (result->m_bSuccess) {
        success = 1;
        updated = result->m_bScoreChanged ? 1 : 0;
        g_Console.Output(updated ? "uploaded score %d to lb %s - score was updated\n"
                                 : "uploaded score %d to lb %s - score was not updated\n",
                         result->m_nScore, name);
    } else {
        g_Console.Output("Failed to upload score %d to \"%s\"\n", result->m_nScore, name);
    }
    // The leading 6 is the number of triples that follow. Each is a key, a number and a text; the
    // number is the value where the text is null. A triple added or removed must change the 6 too.
    int map = BuildDsMap(6, "event_type", 0.0, "leaderboard_upload", "lb_name", 0.0, name, "success", double(success),
                         nullptr, "updated", double(updated), nullptr, "post_id", double(m_postId), nullptr, "score",
                         double(result->m_nScore), nullptr);
    Async_PostDsMapEvent(map, STEAM_ASYNC_EVENT);
    delete this;
}

// Appends text to a growing memory-manager text.
void Append(char** text, int* length, int* capacity, const char* part)
{
    int n = int(strlen(part));
    // The extra 1 is for the terminator. With capacity 1024, length 1000 and a part of 50
    // characters, 1051 bytes are needed and the capacity doubles to 2048.
    if (*length + n + 1 > *capacity) {
        while (*length + n + 1 > *capacity) *capacity *= 2;
        MemoryManager::ReAllocTyped(text, uint32_t(*capacity), __FILE__, __LINE__);
    }
    // Copies the terminator too, so the text is a complete string after each call, while length
    // leaves it out.
    memcpy(*text + *length, part, size_t(n) + 1);
    *length += n;
}

// The entries text of a download record.
char* EntriesText(const SLeaderboardDownload* record)
{
    int capacity = 1024;
    int length = 0;
    auto* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, false));
    text[0] = '\0';
    Append(&text, &length, &capacity, "{\n\"entries\": [\n");
    ISteamFriends* friends = Steam_Friends();
    for (int i = 0; i < record->entryCount; i++) {
        const LeaderboardEntry_t& entry = record->entries[i];
        const SLeaderboardDetails& details = record->details[i];
        const char* persona = friends != nullptr ? friends->GetFriendPersonaName(entry.m_steamIDUser) : nullptr;
        if (persona == nullptr) persona = "";
        // Escaping at most doubles the name.
        int escapedSize = 2 * int(strlen(persona)) + 1;
        auto* escaped = static_cast<char*>(MemoryManager::Alloc(uint32_t(escapedSize), __FILE__, __LINE__, false));
        Leaderboard_EscapeText(escaped, escapedSize, persona);
        char* line;
        // An entry without details gets no "data" key at all, rather than an empty one.
        if (details.count == 0) {
            line = String_Printf("{ \"name\":\"%s\" , \"score\":%d , \"rank\":%d }", escaped, entry.m_nScore,
                                 entry.m_nGlobalRank);
        } else {
            // Base64 turns each started group of 3 bytes into 4 characters. At most 64 * 4 = 256
            // bytes make 86 groups, hence 344 characters and a terminator, 345 in all.
            char data[4 * ((DOWNLOAD_MAX_DETAILS * 4 + 2) / 3) + 1];
            Base64_Encode(reinterpret_cast<const uint8_t*>(details.words), details.count * 4, data);
            line = String_Printf("{ \"name\":\"%s\" , \"score\":%d , \"rank\":%d, \"data\":\"%s\" }", escaped,
                                 entry.m_nScore, entry.m_nGlobalRank, data);
        }
        Append(&text, &length, &capacity, line);
        MemoryManager::Free(line);
        MemoryManager::Free(escaped);
        // JSON allows no comma after the last element, so that one gets just a line break. With no
        // entries the loop is skipped and the list stays empty.
        Append(&text, &length, &capacity, i + 1 < record->entryCount ? ",\n" : "\n");
    }
    Append(&text, &length, &capacity, "]}");
    return text;
}

// Builds the event map for a finished download. Both outcomes carry the same six keys, so a script
// can read any of them and tell failure from success by "status", -1 or 0.
int Leaderboard_OnDownloadComplete(HTTP_REQ_CONTEXT* request, void*, int* mapIdOut)
{
    int map;
    if (request->httpStatus < 0 || request->data == nullptr) {
        map = BuildDsMap(6, "event_type", 0.0, "leaderboard_download", "id", double(request->id), nullptr, "status",
                         -1.0, nullptr, "lb_name", 0.0, nullptr, "num_entries", 0.0, nullptr, "entries", 0.0, nullptr);
    } else {
        auto* record = reinterpret_cast<const SLeaderboardDownload*>(request->data);
        char* entries = EntriesText(record);
        map = BuildDsMap(6, "event_type", 0.0, "leaderboard_download", "id", double(request->id), nullptr, "status", 0.0,
                         nullptr, "lb_name", 0.0, record->name, "num_entries", double(record->entryCount), nullptr,
                         "entries", 0.0, entries);
        MemoryManager::Free(entries);
    }
    *mapIdOut = map;
    return STEAM_ASYNC_EVENT;
}

// Shared by the three script functions below. The returned id is the one in the event map's "id",
// whether the download starts now or waits for the lookup; -1 means that nothing was requested.
double Download(const char* name, int32_t type, double start, double end)
{
    if (!Steam_LoggedOn()) {
        g_Console.Output("Download scores failed: must be logged on\n");
        return -1.0;
    }
    auto* request = new HTTP_REQ_CONTEXT(nullptr, int(sizeof(SLeaderboardDownload)), Leaderboard_OnDownloadComplete,
                                         nullptr, nullptr);
    int32_t id = request->id;
    // The completion callback reads this buffer as a record, so it starts out as a valid empty one
    // with no entries and no name.
    reinterpret_cast<SLeaderboardDownload*>(request->data)->entryCount = 0;
    reinterpret_cast<SLeaderboardDownload*>(request->data)->name[0] = '\0';
    int32_t first = Real_ToInt32(start);
    int32_t last = Real_ToInt32(end);
    SteamLeaderboard_t handle = 0;
    if (Leaderboard_Find(name, &handle)) {
        StartDownload(handle, id, type, first, last);
    } else {
        SLeaderboardRequest* queued = NewRequest(name);
        // The queue entry only refers to the async request: FreeRequest leaves it alone, and
        // dropping the entry marks it as failed.
        queued->asyncRequest = request;
        queued->requestType = type;
        queued->rangeStart = first;
        queued->rangeEnd = last;
    }
    return double(id);
}

}  // namespace

void Leaderboard_CreateTable()
{
    // Clears what an earlier initialisation left, so that calling this again neither leaks the old
    // table nor strands queued downloads.
    Leaderboard_FreeAll();
    s_TableCapacity = LEADERBOARD_TABLE_STEP;
    s_Table = static_cast<SLeaderboardEntry*>(
        MemoryManager::Alloc(uint32_t(sizeof(SLeaderboardEntry) * s_TableCapacity), __FILE__, __LINE__, true));
}

void Leaderboard_FreeAll()
{
    // A queued download will never be answered: it is finished with its failure map.
    while (s_Queue != nullptr) {
        // Read before FreeRequest releases the node that holds it.
        SLeaderboardRequest* next = s_Queue->next;
        if (!s_Queue->isUpload && s_Queue->asyncRequest != nullptr) FailDownload(s_Queue->asyncRequest);
        FreeRequest(s_Queue);
        s_Queue = next;
    }
    MemoryManager::Free(s_Table);
    // Pointer and sizes are reset together: lookups then find no rows, and a second call has
    // nothing left to do. Leaderboard_CreateTable must run before another row is added.
    s_Table = nullptr;
    s_TableCount = 0;
    s_TableCapacity = 0;
}

// Puts a backslash before quotes and backslashes, for use inside a JSON string. Output is cut to
// fit and, for a positive outSize, terminated; a null input gives an empty text.
void Leaderboard_EscapeText(char* out, int outSize, const char* in)
{
    if (outSize <= 0) return;
    int n = 0;
    for (const char* p = in != nullptr ? in : ""; *p != '\0'; p++) {
        bool escape = *p == '"' || *p == '\\';
        // Room is checked for the whole pair and the terminator, so an escape is never split. For
        // the input a"b and an outSize of 4, the output is a\" and the b is dropped; with 3 it is
        // just a.
        if (n + (escape ? 2 : 1) >= outSize) break;
        if (escape) out[n++] = '\\';
        out[n++] = *p;
    }
    out[n] = '\0';
}

// A result of 1 means that the request was taken, not that the leaderboard exists. The handle is
// not needed here: later calls get it from the table.
double Steam_CreateLeaderboard(const char* name, double sortMethod, double displayType)
{
    if (!Steam_LoggedOn()) {
        g_Console.Output("Create leaderboard failed: must be logged on\n");
        return 0.0;
    }
    SteamLeaderboard_t handle = 0;
    Leaderboard_FindOrCreate(name, &handle, Real_ToInt32(sortMethod), Real_ToInt32(displayType));
    return 1.0;
}

double Steam_UploadScore(const char* name, double scoreReal, int bufferId)
{
    if (!Steam_LoggedOn()) {
        g_Console.Output("Upload score failed: must be logged on\n");
        return -1.0;
    }
    int32_t score = Real_ToInt32(scoreReal);
    // Zeroed so that a last word only partly covered by the buffer's bytes is padded with zeros.
    int32_t words[UPLOAD_MAX_DETAIL_BYTES / 4] = {};
    int detailCount = 0;
    // A negative id means a score without details. A buffer that does not exist is reported, and
    // the score is still uploaded without them.
    if (bufferId >= 0) {
        IBuffer* buffer = BufferPool_Get(bufferId);
        if (buffer == nullptr) {
            g_Console.Output("buffer index %d does not exist - no data will be uploaded\n", bufferId);
        } else {
            // A position seeked past the end names bytes the buffer does not have: only its own are taken.
            int n = buffer->GetPosition() < buffer->GetSize() ? buffer->GetPosition() : buffer->GetSize();
            if (n > 0 && buffer->GetData() != nullptr) {
                if (n > UPLOAD_MAX_DETAIL_BYTES) {
                    g_Console.Output("steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n", n);
                    n = UPLOAD_MAX_DETAIL_BYTES;
                }
                memcpy(words, buffer->GetData(), size_t(n));
                // Rounds up to whole words: 6 bytes give (6 + 3) / 4 = 2 words, the last two bytes
                // being padding.
                detailCount = (n + 3) / 4;
            }
        }
    }
    int32_t postId = s_NextPostId;
    SteamLeaderboard_t handle = 0;
    if (Leaderboard_Find(name, &handle)) {
        StartUpload(handle, score, detailCount > 0 ? words : nullptr, detailCount, postId);
    } else {
        SLeaderboardRequest* queued = NewRequest(name);
        queued->isUpload = true;
        queued->score = score;
        queued->postId = postId;
        // The words array ends with this call, but the lookup outlasts it, so the queued request
        // gets its own copy.
        if (detailCount > 0) {
            queued->details = static_cast<int32_t*>(MemoryManager::Alloc(uint32_t(detailCount * 4), __FILE__, __LINE__, false));
            memcpy(queued->details, words, size_t(detailCount) * 4);
            queued->detailCount = detailCount;
        }
    }
    s_NextPostId++;
    return double(postId);
}

double Steam_DownloadScores(const char* name, double start, double end)
{
    return Download(name, k_ELeaderboardDataRequestGlobal, start, end);
}

double Steam_DownloadScoresAroundUser(const char* name, double start, double end)
{
    // Here Steam counts the range from the user's own rank: -3 to 3 asks for up to seven entries
    // with the user in the middle.
    return Download(name, k_ELeaderboardDataRequestGlobalAroundUser, start, end);
}

double Steam_DownloadFriendsScores(const char* name)
{
    // Steam ignores the range for a friends request, so zeros will do.
    return Download(name, k_ELeaderboardDataRequestFriends, 0, 0);
}
