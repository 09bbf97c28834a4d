// Steam_UGC: workshop items: creating and updating items, subscriptions, item details, queries, shared
// file downloads, the install and download state of items, and the folders of installed items made
// readable through the file whitelist.
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/IO/Whitelist.h"
#include "Files/Run/Run_Async.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// The event number under which every map of this file is posted; scripts tell the kinds apart by
// the event_type key.
constexpr int STEAM_ASYNC_EVENT = 69;
constexpr int STEAM_PATH_SIZE = 1024;
constexpr int DOWNLOAD_NAME_SIZE = 1024;
// The most subscribed ids one block of the memory manager can hold (its size field keeps 31 bits).
constexpr uint32_t SUBSCRIBED_MAX_ITEMS = 0x7FFFFFFFu / sizeof(PublishedFileId_t);

void PostMap(int map)
{
    Async_PostDsMapEvent(map, STEAM_ASYNC_EVENT);
}

// Starts the map of an answered request. The id is the number the request function returned to the
// script, which is how the script matches the event to its call. The leading 3 must equal the
// number of key, number and text groups that follow.
int NewMap(int32_t id, const char* eventType, int result)
{
    return BuildDsMap(3, "id", double(id), nullptr, "event_type", 0.0, eventType, "result", double(result), nullptr);
}

// A map key with a text field of the library: its text up to its end byte, or the whole field when it fills
// it without one.
void AddField(int map, const char* key, const char* field, int size)
{
    char* text = Steam_DuplicateField(field, size);
    DsMapAddString(map, key, text);
    MemoryManager::Free(text);
}

// Writes one item's details into an existing map, for both the details request and each query
// result. Ids and handles go in as 64-bit integers because a real holds only 53 bits exactly and
// would round large ones.
void UGC_AddDetailsToMap(const SteamUGCDetails_t& d, int map)
{
    DsMapAddInt64(map, "published_file_id", int64_t(d.m_nPublishedFileId));
    // NewMap writes the same key; in a details event both carry the same code, since the handler
    // takes it from this field.
    DsMapAddReal(map, "result", double(d.m_eResult));
    DsMapAddReal(map, "file_type", double(d.m_eFileType));
    DsMapAddReal(map, "creator_app_id", double(d.m_nCreatorAppID));
    DsMapAddReal(map, "consumer_app_id", double(d.m_nConsumerAppID));
    AddField(map, "title", d.m_rgchTitle, sizeof(d.m_rgchTitle));
    AddField(map, "description", d.m_rgchDescription, sizeof(d.m_rgchDescription));
    DsMapAddInt64(map, "steam_id_owner", int64_t(d.m_ulSteamIDOwner));
    DsMapAddReal(map, "time_created", double(d.m_rtimeCreated));
    DsMapAddReal(map, "time_updated", double(d.m_rtimeUpdated));
    DsMapAddReal(map, "time_added_to_user_list", double(d.m_rtimeAddedToUserList));
    DsMapAddReal(map, "visibility", double(d.m_eVisibility));
    DsMapAddReal(map, "banned", d.m_bBanned ? 1.0 : 0.0);
    DsMapAddReal(map, "accepted_for_use", d.m_bAcceptedForUse ? 1.0 : 0.0);
    DsMapAddReal(map, "tags_truncated", d.m_bTagsTruncated ? 1.0 : 0.0);
    AddField(map, "tags", d.m_rgchTags, sizeof(d.m_rgchTags));
    DsMapAddInt64(map, "handle_file", int64_t(d.m_hFile));
    DsMapAddInt64(map, "handle_preview_file", int64_t(d.m_hPreviewFile));
    AddField(map, "filename", d.m_pchFileName, sizeof(d.m_pchFileName));
    DsMapAddReal(map, "file_size", double(d.m_nFileSize));
    DsMapAddReal(map, "preview_file_size", double(d.m_nPreviewFileSize));
    AddField(map, "url", d.m_rgchURL, sizeof(d.m_rgchURL));
    DsMapAddReal(map, "votes_up", double(d.m_unVotesUp));
    DsMapAddReal(map, "votes_down", double(d.m_unVotesDown));
    DsMapAddReal(map, "score", double(d.m_flScore));
    DsMapAddReal(map, "num_children", double(d.m_unNumChildren));
    // The account number is the low 32 bits of the owner's id, read as signed: an id ending in
    // 0x00000001 gives 1, one ending in 0x80000001 gives -2147483647.
    DsMapAddReal(map, "account_id_owner", double(int32_t(uint32_t(d.m_ulSteamIDOwner & 0xFFFFFFFFu))));
}

// Lets the game read an installed item's files by adding its folder to the file whitelist. Called
// at start-up, on each install notice and when a script asks for install info.
void UGC_WhitelistFolder(const char* folder, uint32_t state)
{
    char* directory = nullptr;
    const char* path = folder;
    // For a legacy item the library reports the path of a single file instead of a folder, so the
    // directory holding it is used.
    if ((state & k_EItemStateLegacyItem) != 0) {
        directory = File_GetDirectory(folder);
        path = directory != nullptr ? directory : "";
    }
    // A path already covered by an entry is not added again; without this test each install-info
    // query would lengthen the list.
    if (!Whitelist_MatchesPrefix(File_Whitelist, path)) {
        g_Console.Output("Adding Workshop Item to whitelist: %s\n", path);
        Whitelist_Add(&File_Whitelist, path, true);
    }
    // Only the legacy branch allocates; path may point into this block, so the free comes last.
    MemoryManager::Free(directory);
}

// Whitelists the item if the library reports it as installed; a subscribed item that is not yet on
// disk is passed over and is picked up later by OnItemInstalled.
void UGC_CheckInstalledItem(PublishedFileId_t item)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr) return;
    uint32_t state = ugc->GetItemState(item);
    uint64_t size = 0;
    char folder[STEAM_PATH_SIZE] = {};
    uint32_t stamp = 0;
    if (ugc->GetItemInstallInfo(item, &size, folder, sizeof(folder), &stamp)) {
        // Ends the text by force, so a path that fills the buffer cannot be read past its end.
        folder[sizeof(folder) - 1] = '\0';
        UGC_WhitelistFolder(folder, state);
    }
}

// Posts a notice no script request asked for, so unlike the maps of NewMap it has no id and no
// result.
void PostItemNotice(const char* eventType, PublishedFileId_t item)
{
    int map = BuildDsMap(1, "event_type", 0.0, eventType);
    DsMapAddInt64(map, "published_file_id", int64_t(item));
    PostMap(map);
}

// Holds the three standing registrations. Each member registers its own address when constructed
// and unregisters when destroyed, so creating and deleting this object is all that switches the
// notices on and off.
class CUGCCallbacks {
public:
    CUGCCallbacks()
        : m_subscribed(this, &CUGCCallbacks::OnItemSubscribed),
          m_unsubscribed(this, &CUGCCallbacks::OnItemUnsubscribed),
          m_installed(this, &CUGCCallbacks::OnItemInstalled)
    {
    }
    void OnItemSubscribed(RemoteStoragePublishedFileSubscribed_t* record)
    {
        // The notice may concern an item of another app; only those of the running app reach the
        // script. The other two handlers filter in the same way.
        if (record->m_nAppID != Steam_LibraryAppId()) return;
        g_Console.Output("Steam UGC - an item was subscribed (%ld)\n", long(record->m_nPublishedFileId));
        PostItemNotice("ugc_item_subscribed", record->m_nPublishedFileId);
    }
    void OnItemUnsubscribed(RemoteStoragePublishedFileUnsubscribed_t* record)
    {
        if (record->m_nAppID != Steam_LibraryAppId()) return;
        g_Console.Output("Steam UGC - an item was unsubscribed (%ld)\n", long(record->m_nPublishedFileId));
        PostItemNotice("ugc_item_unsubscribed", record->m_nPublishedFileId);
    }
    void OnItemInstalled(ItemInstalled_t* record)
    {
        if (record->m_unAppID != Steam_LibraryAppId()) return;
        g_Console.Output("SteamUGC - an item was installed (%x)\n", unsigned(record->m_nPublishedFileId));
        // The folder is whitelisted before the event is posted, so a script handling the event can
        // already open the item's files.
        UGC_CheckInstalledItem(record->m_nPublishedFileId);
        PostItemNotice("ugc_item_installed", record->m_nPublishedFileId);
    }

private:
    CCallback<CUGCCallbacks, RemoteStoragePublishedFileSubscribed_t> m_subscribed;
    CCallback<CUGCCallbacks, RemoteStoragePublishedFileUnsubscribed_t> m_unsubscribed;
    CCallback<CUGCCallbacks, ItemInstalled_t> m_installed;
};

CUGCCallbacks* s_Callbacks = nullptr;

// One started request: its id and the call result; posts its map and deletes itself.
template <class P>
class CResultHandler {
public:
    // Builds and posts the event map of one kind of request. It gets the handler for the id and
    // destination, and must not keep the pointer, because OnResult deletes the handler right
    // after.
    typedef void (*Poster)(CResultHandler* handler, P* result, int resultCode);
    CResultHandler(int32_t id, Poster poster) : m_requestId(id), m_poster(poster) {}
    // Registers this object's address with the library, so the handler has to live on the heap
    // until its answer arrives.
    void Arm(SteamAPICall_t call) { m_result.Set(call, this, &CResultHandler::OnResult); }
    void OnResult(P* result, bool ioFailure)
    {
        // A failed transfer is passed on as code 0, which differs from k_EResultOK (1), so posters
        // that test for success treat it as a failure. The result type must have its own
        // m_eResult; one that has not needs a specialisation.
        m_poster(this, result, ioFailure ? 0 : result->m_eResult);
        // CCallResult::Run cleared its call id before coming here, so this delete unregisters
        // nothing.
        delete this;
    }
    int32_t m_requestId;
    // Used by downloads only: the name the script gave, repeated in the event. It stays empty for
    // other requests.
    char m_destination[DOWNLOAD_NAME_SIZE] = {};

private:
    Poster m_poster;
    CCallResult<CResultHandler, P> m_result;
};

// Takes the next request id, starts the call with it and arms a handler of the poster.
template <class P, class Start>
double Request(typename CResultHandler<P>::Poster poster, Start start, const char* destination = nullptr)
{
    // Every request uses up one id, so ids do not repeat between kinds of request: with the
    // counter at 7 this call returns 7 and the next one 8. Callers return -1.0 before coming here
    // when the interface is missing, so no id is spent then.
    int32_t id = Async_NextRequestId++;
    auto* handler = new CResultHandler<P>(id, poster);
    // A name longer than 1023 bytes is cut in the event; the download itself uses the full
    // resolved path.
    if (destination != nullptr) Steam_CopyText(handler->m_destination, DOWNLOAD_NAME_SIZE, destination);
    // start runs here, before Request returns, so the callers' lambdas can capture their arguments
    // and local buffers by reference.
    handler->Arm(start());
    return double(id);
}

// This result keeps its code inside m_details, so the general OnResult would not compile for it.
// The specialisation has to stand before the first use that instantiates the handler for this
// type, which is in Steam_UGCRequestItemDetails.
template <>
void CResultHandler<SteamUGCRequestUGCDetailsResult_t>::OnResult(SteamUGCRequestUGCDetailsResult_t* result, bool ioFailure)
{
    m_poster(this, result, ioFailure ? 0 : result->m_details.m_eResult);
    delete this;
}

// Answer to Steam_UGCCreateItem: the script needs published_file_id from here to start an update
// of the new item.
void PostCreateItem(CResultHandler<CreateItemResult_t>* h, CreateItemResult_t* r, int code)
{
    int map = NewMap(h->m_requestId, "ugc_create_item", code);
    DsMapAddReal(map, "legal_agreement_required", r->m_bUserNeedsToAcceptWorkshopLegalAgreement ? 1.0 : 0.0);
    DsMapAddInt64(map, "published_file_id", int64_t(r->m_nPublishedFileId));
    PostMap(map);
}

void PostSubmit(CResultHandler<SubmitItemUpdateResult_t>* h, SubmitItemUpdateResult_t* r, int code)
{
    int map = NewMap(h->m_requestId, "ugc_update_item", code);
    DsMapAddReal(map, "legal_agreement_required", r->m_bUserNeedsToAcceptWorkshopLegalAgreement ? 1.0 : 0.0);
    PostMap(map);
}

void PostSubscribe(CResultHandler<RemoteStorageSubscribePublishedFileResult_t>* h,
                   RemoteStorageSubscribePublishedFileResult_t* r, int code)
{
    int map = NewMap(h->m_requestId, "ugc_subscribe_item", code);
    DsMapAddInt64(map, "published_file_id", int64_t(r->m_nPublishedFileId));
    PostMap(map);
}

void PostUnsubscribe(CResultHandler<RemoteStorageUnsubscribePublishedFileResult_t>* h,
                     RemoteStorageUnsubscribePublishedFileResult_t* r, int code)
{
    int map = NewMap(h->m_requestId, "ugc_unsubscribe_item", code);
    DsMapAddInt64(map, "published_file_id", int64_t(r->m_nPublishedFileId));
    PostMap(map);
}

void PostDetails(CResultHandler<SteamUGCRequestUGCDetailsResult_t>* h, SteamUGCRequestUGCDetailsResult_t* r, int code)
{
    int map = NewMap(h->m_requestId, "ugc_item_details", code);
    DsMapAddReal(map, "cached_data", r->m_bCachedData ? 1.0 : 0.0);
    // The details are added only on success, so a script must check result before it reads the
    // other keys.
    if (code == k_EResultOK) UGC_AddDetailsToMap(r->m_details, map);
    PostMap(map);
}

void PostDownload(CResultHandler<RemoteStorageDownloadUGCResult_t>* h, RemoteStorageDownloadUGCResult_t* r, int code)
{
    int map = NewMap(h->m_requestId, "ugc_download", code);
    AddField(map, "original_filename", r->m_pchFileName, sizeof(r->m_pchFileName));
    DsMapAddString(map, "dest_filename", h->m_destination);
    DsMapAddInt64(map, "ugc_handle", int64_t(r->m_hFile));
    PostMap(map);
}

// Turns a finished query into one map with a nested list of one map per item. The items are
// fetched while the query handle is still valid, then the handle is released, and only then is the
// event posted.
void PostQuery(CResultHandler<SteamUGCQueryCompleted_t>* h, SteamUGCQueryCompleted_t* r, int code)
{
    int map = NewMap(h->m_requestId, "ugc_query", code);
    DsMapAddReal(map, "num_results", double(r->m_unNumResultsReturned));
    DsMapAddReal(map, "total_matching", double(r->m_unTotalMatchingResults));
    DsMapAddInt64(map, "ugc_query_handle", int64_t(r->m_handle));
    DsMapAddReal(map, "cached_data", r->m_bCachedData ? 1.0 : 0.0);
    ISteamUGC* ugc = Steam_UGC();
    // Without success or without results the map has no results_list key at all, rather than an
    // empty list.
    if (code == k_EResultOK && r->m_unNumResultsReturned > 0 && ugc != nullptr) {
        int list = DsListCreate();
        DsMapAddList(map, "results_list", list);
        uint32_t count = r->m_unNumResultsReturned;
        // One block on the heap is reused for all results, as the record with its long text fields
        // is too big to put on the stack lightly.
        auto* details = static_cast<SteamUGCDetails_t*>(MemoryManager::Alloc(sizeof(SteamUGCDetails_t), __FILE__, __LINE__, true));
        for (uint32_t i = 0; i < count; i++) {
            // Clears the previous item, so no field of it can show up in the next map.
            memset(details, 0, sizeof(*details));
            // A result that cannot be fetched is skipped, so the list can be shorter than
            // num_results: 3 returned with one failing gives a list of 2.
            if (!ugc->GetQueryUGCResult(r->m_handle, i, details)) continue;
            int item = DsMapCreate();
            UGC_AddDetailsToMap(*details, item);
            DsListAddMap(list, item);
        }
        MemoryManager::Free(details);
    }
    // Done for failed queries too, as each handle holds resources in the library until it is
    // released. The ugc_query_handle in the event therefore only identifies the query and cannot
    // be used for further calls.
    if (ugc != nullptr) ugc->ReleaseQueryUGCRequest(r->m_handle);
    PostMap(map);
}

double Answer(bool yes)
{
    return yes ? 1.0 : 0.0;
}

}  // namespace

// Registers the notices, then whitelists the items already installed, for which no install notice
// is to be expected in this run.
void SteamUGC_Init()
{
    s_Callbacks = new CUGCCallbacks();
    ISteamUGC* ugc = Steam_UGC();
    uint32_t n = ugc != nullptr ? ugc->GetNumSubscribedItems() : 0;
    g_Console.Output("Found %d subscribed items\n", int(n));
    // n is above 0 only when the interface exists, so ugc needs no further null test below.
    if (n == 0 || n > SUBSCRIBED_MAX_ITEMS) return;
    auto* items = static_cast<PublishedFileId_t*>(MemoryManager::Alloc(uint32_t(n * sizeof(PublishedFileId_t)), __FILE__, __LINE__, true));
    uint32_t m = ugc->GetSubscribedItems(items, n);
    // The library may report more ids than were written; the loop must stay within the n that the
    // block holds.
    if (m > n) m = n;
    for (uint32_t i = 0; i < m; i++) UGC_CheckInstalledItem(items[i]);
    MemoryManager::Free(items);
}

void SteamUGC_Shutdown()
{
    // The members unregister through the function table, so this has to run while the library is
    // still loaded.
    delete s_Callbacks;
    s_Callbacks = nullptr;
}

// Like the other requests here, it returns the request id at once, or -1.0 without the interface;
// the outcome comes later as an event.
double Steam_UGCCreateItem(AppId_t app, int32_t fileType)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr) return -1.0;
    return Request<CreateItemResult_t>(PostCreateItem, [&] { return ugc->CreateItem(app, fileType); });
}

// The returned handle is what the SetItem functions and the submit take. All bits set is the
// library's invalid handle, given here when there is no interface.
uint64_t Steam_UGCStartItemUpdate(AppId_t app, uint64_t item)
{
    ISteamUGC* ugc = Steam_UGC();
    return ugc != nullptr ? ugc->StartItemUpdate(app, item) : uint64_t(-1);
}

double Steam_UGCSetItemTitle(uint64_t update, const char* title)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->SetItemTitle(update, title));
}

double Steam_UGCSetItemDescription(uint64_t update, const char* description)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->SetItemDescription(update, description));
}

double Steam_UGCSetItemVisibility(uint64_t update, int32_t visibility)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->SetItemVisibility(update, visibility));
}

double Steam_UGCSetItemTags(uint64_t update, const char** tags, int count)
{
    ISteamUGC* ugc = Steam_UGC();
    // Only wraps the caller's pointers without copying, so the tags must stay valid until
    // SetItemTags returns.
    SteamParamStringArray_t array{tags, count};
    return Answer(ugc != nullptr && ugc->SetItemTags(update, &array));
}

double Steam_UGCSetItemContent(uint64_t update, const char* directory)
{
    char path[STEAM_PATH_SIZE];
    // Tries the save area first and then the bundle. The second attempt overwrites path, so after
    // the test path holds the directory that was found.
    bool found = (LoadSave_SaveFileName(path, sizeof(path), directory) && File_DirectoryExists(path)) ||
                 (LoadSave_BundleFileName(path, sizeof(path), directory) && File_DirectoryExists(path));
    if (!found) {
        g_Console.Output("ERROR:failed to find content directory %s\n", directory);
        return 0.0;
    }
    g_Console.Output("Found content directory: %s\n", path);
    ISteamUGC* ugc = Steam_UGC();
    int answer = ugc != nullptr && ugc->SetItemContent(update, path) ? 1 : 0;
    g_Console.Output("SetItemContent result=%d\n", answer);
    return double(answer);
}

double Steam_UGCSetItemPreview(uint64_t update, const char* file)
{
    char path[STEAM_PATH_SIZE];
    // Same order as for the content directory, but the existence test takes the script's name and
    // the full path is built only after it succeeds.
    bool found = (LoadSave_SaveFileExists(file) && LoadSave_SaveFileName(path, sizeof(path), file)) ||
                 (LoadSave_BundleFileExists(file) && LoadSave_BundleFileName(path, sizeof(path), file));
    if (!found) {
        g_Console.Output("ERROR:failed to find preview file %s\n", file);
        return 0.0;
    }
    g_Console.Output("found preview file: %s\n", path);
    ISteamUGC* ugc = Steam_UGC();
    int answer = ugc != nullptr && ugc->SetItemPreview(update, path) ? 1 : 0;
    g_Console.Output("SetItemPreview result=%d\n", answer);
    return double(answer);
}

// Sends off everything set on the update handle; PostSubmit reports the end, and
// Steam_UGCGetItemUpdateProgress can be polled in between.
double Steam_UGCSubmitItemUpdate(uint64_t update, const char* note)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr) return -1.0;
    return Request<SubmitItemUpdateResult_t>(PostSubmit, [&] { return ugc->SubmitItemUpdate(update, note); });
}

// The answer is 1.0 in every case; the state is in the map. Without the interface the status stays
// 0, shown as Invalid with zero bytes.
double Steam_UGCGetItemUpdateProgress(uint64_t update, int map)
{
    static const char* const statusNames[] = {"Invalid", "PreparingConfig", "PreparingContent", "UploadingContent",
                                              "UploadingPreviewFile", "CommittingChanges"};
    ISteamUGC* ugc = Steam_UGC();
    uint64_t processed = 0;
    uint64_t total = 0;
    int32_t status = ugc != nullptr ? ugc->GetItemUpdateProgress(update, &processed, &total) : 0;
    if (map >= 0) {
        DsMapClear(map);
        DsMapAddReal(map, "status_code", double(status));
        // The range test matches the six names of the table; a status beyond them, such as 6,
        // reads unknown instead of indexing past its end.
        DsMapAddString(map, "status_string", status >= 0 && status < 6 ? statusNames[status] : "unknown");
        DsMapAddReal(map, "bytes_processed", double(processed));
        DsMapAddReal(map, "bytes_total", double(total));
    }
    return 1.0;
}

double Steam_UGCSubscribeItem(uint64_t item)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr) return -1.0;
    return Request<RemoteStorageSubscribePublishedFileResult_t>(PostSubscribe, [&] { return ugc->SubscribeItem(item); });
}

double Steam_UGCUnsubscribeItem(uint64_t item)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr) return -1.0;
    return Request<RemoteStorageUnsubscribePublishedFileResult_t>(PostUnsubscribe, [&] { return ugc->UnsubscribeItem(item); });
}

double Steam_UGCNumSubscribedItems()
{
    ISteamUGC* ugc = Steam_UGC();
    return ugc != nullptr ? double(ugc->GetNumSubscribedItems()) : 0.0;
}

double Steam_UGCGetSubscribedItems(int list)
{
    ISteamUGC* ugc = Steam_UGC();
    uint32_t n = ugc != nullptr ? ugc->GetNumSubscribedItems() : 0;
    // A negative list number means no list, and nothing is filled.
    if (list < 0) return 0.0;
    // Cleared before the count is tested, so with no subscriptions the script sees an empty list
    // and not the ids of an earlier call.
    DsListClear(list);
    if (n == 0 || n > SUBSCRIBED_MAX_ITEMS) return 0.0;
    auto* items = static_cast<PublishedFileId_t*>(MemoryManager::Alloc(uint32_t(n * sizeof(PublishedFileId_t)), __FILE__, __LINE__, true));
    uint32_t m = ugc->GetSubscribedItems(items, n);
    if (m > n) m = n;
    for (uint32_t i = 0; i < m; i++) DsListAddInt64(list, int64_t(items[i]));
    MemoryManager::Free(items);
    // The number of ids really added, which can be lower than the count asked for beforehand.
    return double(m);
}

double Steam_UGCGetItemInstallInfo(uint64_t item, int map)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr) return 0.0;
    uint32_t state = ugc->GetItemState(item);
    uint64_t size = 0;
    char folder[512] = {};
    uint32_t stamp = 0;
    bool ok = ugc->GetItemInstallInfo(item, &size, folder, sizeof(folder), &stamp);
    folder[sizeof(folder) - 1] = '\0';
    if (map >= 0) {
        // Cleared even when the item is not installed, so values of an item queried earlier do not
        // remain.
        DsMapClear(map);
        if (ok) {
            DsMapAddReal(map, "size_on_disk", double(size));
            DsMapAddReal(map, "legacy_item", (state & k_EItemStateLegacyItem) != 0 ? 1.0 : 0.0);
            DsMapAddString(map, "folder", folder);
        }
    }
    // Done even without a map, so a script can call this only to make the item's folder readable.
    if (ok) UGC_WhitelistFolder(folder, state);
    return Answer(ok);
}

// Reports the download state of an item already published, unlike Steam_UGCGetItemUpdateProgress,
// which follows an upload by its update handle.
double Steam_UGCGetItemUpdateInfo(uint64_t item, int map)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr) return 0.0;
    uint64_t downloaded = 0;
    uint64_t total = 0;
    bool ok = ugc->GetItemDownloadInfo(item, &downloaded, &total);
    // The state is a set of bits, so needs_update and is_downloading can both be 1.
    uint32_t state = ugc->GetItemState(item);
    if (map >= 0) {
        DsMapClear(map);
        if (ok) {
            DsMapAddReal(map, "needs_update", (state & k_EItemStateNeedsUpdate) != 0 ? 1.0 : 0.0);
            DsMapAddReal(map, "is_downloading", (state & k_EItemStateDownloading) != 0 ? 1.0 : 0.0);
            DsMapAddReal(map, "bytes_downloaded", double(downloaded));
            DsMapAddReal(map, "bytes_total", double(total));
        }
    }
    return Answer(ok);
}

double Steam_UGCRequestItemDetails(uint64_t item, uint32_t maxAge)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr) return -1.0;
    return Request<SteamUGCRequestUGCDetailsResult_t>(PostDetails, [&] { return ugc->RequestUGCDetails(item, maxAge); });
}

// The short form: lists for the logged-on user's own account, with creator app 0 and the running
// app as consumer. Without the user interface the account is 0.
uint64_t Steam_UGCCreateQueryUser(int32_t listType, int32_t matchingType, int32_t sortOrder, uint32_t page)
{
    ISteamUser* user = Steam_User();
    uint32_t account = user != nullptr ? user->GetSteamID().GetAccountID() : 0;
    return Steam_UGCCreateQueryUserEx(listType, matchingType, sortOrder, page, account, 0, Steam_LibraryAppId());
}

uint64_t Steam_UGCCreateQueryUserEx(int32_t listType, int32_t matchingType, int32_t sortOrder, uint32_t page,
                                    uint32_t account, AppId_t creatorApp, AppId_t consumerApp)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr) return uint64_t(-1);
    // The library takes the account first and the page last, unlike this function; the plain
    // integers would let a swapped order compile.
    return ugc->CreateQueryUserUGCRequest(account, listType, matchingType, sortOrder, creatorApp, consumerApp, page);
}

uint64_t Steam_UGCCreateQueryAll(int32_t queryType, int32_t matchingType, uint32_t page)
{
    return Steam_UGCCreateQueryAllEx(queryType, matchingType, page, 0, Steam_LibraryAppId());
}

uint64_t Steam_UGCCreateQueryAllEx(int32_t queryType, int32_t matchingType, uint32_t page, AppId_t creatorApp,
                                   AppId_t consumerApp)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr) return uint64_t(-1);
    return ugc->CreateQueryAllUGCRequest(queryType, matchingType, creatorApp, consumerApp, page);
}

// This and the following query functions change a query between its creation and
// Steam_UGCSendQuery. Each gives 1.0 when the library accepts the setting and 0.0 when it refuses
// or is not there.
double Steam_UGCQuerySetCloudFilenameFilter(uint64_t query, const char* name)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->SetCloudFileNameFilter(query, name));
}

double Steam_UGCQuerySetMatchAnyTag(uint64_t query, bool any)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->SetMatchAnyTag(query, any));
}

double Steam_UGCQuerySetSearchText(uint64_t query, const char* text)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->SetSearchText(query, text));
}

double Steam_UGCQuerySetRankedByTrendDays(uint64_t query, uint32_t days)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->SetRankedByTrendDays(query, days));
}

double Steam_UGCQueryAddRequiredTag(uint64_t query, const char* tag)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->AddRequiredTag(query, tag));
}

double Steam_UGCQueryAddExcludedTag(uint64_t query, const char* tag)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->AddExcludedTag(query, tag));
}

double Steam_UGCQuerySetReturnLongDescription(uint64_t query, bool on)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->SetReturnLongDescription(query, on));
}

double Steam_UGCQuerySetReturnTotalOnly(uint64_t query, bool on)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->SetReturnTotalOnly(query, on));
}

double Steam_UGCQuerySetAllowCachedResponse(uint64_t query, uint32_t maxAge)
{
    ISteamUGC* ugc = Steam_UGC();
    return Answer(ugc != nullptr && ugc->SetAllowCachedResponse(query, maxAge));
}

// A query can be sent once: PostQuery releases the handle with the answer, so another page needs a
// new query.
double Steam_UGCSendQuery(uint64_t query)
{
    ISteamUGC* ugc = Steam_UGC();
    if (ugc == nullptr) return -1.0;
    return Request<SteamUGCQueryCompleted_t>(PostQuery, [&] { return ugc->SendQueryUGCRequest(query); });
}

// Downloads through the remote storage interface, not the workshop one, and answers with a
// ugc_download event.
double Steam_UGCDownload(uint64_t handle, const char* destination)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (storage == nullptr) return -1.0;
    // The library writes the file: a destination that would leave the save area, or whose path is too
    // long, is refused with the save area's own line.
    char target[2048];
    if (!LoadSave_SaveFileName(target, sizeof(target), destination != nullptr ? destination : "")) return -1.0;
    // The library gets the resolved target, while the event repeats the destination as the script
    // wrote it, so the script can recognise and open it by that name.
    return Request<RemoteStorageDownloadUGCResult_t>(
        PostDownload, [&] { return storage->UGCDownloadToLocation(handle, target, 0); }, destination);
}
