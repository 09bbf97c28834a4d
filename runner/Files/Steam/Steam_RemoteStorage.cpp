// Steam_RemoteStorage: the user's cloud files (write, read, delete, queries), copying a local file into
// the cloud, sharing a cloud file, and publishing a cloud file as a workshop item after its shares.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Steam/Steam_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int STEAM_PATH_SIZE = 1024;
// A file is read into one block with a zero after it, and a file read from the cloud becomes a text: a
// block keeps a 31-bit size and a text stops at the longest a value holds. A larger file is not read.
constexpr int32_t CLOUD_FILE_MAX = int32_t(STRING_RESULT_LIMIT);

// True from the moment a publish has passed its checks until its result arrives, a share fails, or
// the interfaces are gone. The counter, the failure flag and the saved texts exist once, so a
// second publish in that time would overwrite those of the first.
bool s_PublishInProgress = false;
// Shares whose answer is still awaited: it starts at 1 for the file alone, or 2 with a preview.
int32_t s_SharesPending = 0;
// Stays set once either share fails, so a later success of the other share cannot start the
// publish.
bool s_ShareFailed = false;
// The publish call is made later, from a share callback, when the caller's strings may be gone, so
// the four texts are kept as copies owned here until the next publish or the shut-down.
char* s_SavedFile = nullptr;
char* s_SavedPreview = nullptr;
char* s_SavedTitle = nullptr;
char* s_SavedDescription = nullptr;

// Frees the previous copy before storing the new one, so repeated publishes do not pile up texts.
void SaveText(char** field, const char* text)
{
    MemoryManager::Free(*field);
    *field = String_Duplicate(text);
}

class RemoteStorageCallbacks {
public:
    // Last step of a publish: reports the outcome of the call made by OnWorkshopFileShared.
    void OnPublishFileResult(RemoteStoragePublishFileResult_t* result, bool ioFailure)
    {
        if (result->m_eResult == k_EResultOK && !ioFailure) {
            g_Console.Output("workshop publish success\n");
        } else {
            g_Console.Output("Error publishing to workshop - error code %d\n", result->m_eResult);
        }
        // Cleared on success and failure alike; otherwise every later publish would be refused as
        // still in progress.
        s_PublishInProgress = false;
    }
    CCallResult<RemoteStorageCallbacks, RemoteStoragePublishFileResult_t> m_publish;
};

RemoteStorageCallbacks* s_Callbacks = nullptr;

// One heap object per started share. It owns the call result that calls it back and deletes itself
// at the end of either handler, so nobody else may keep or free it.
class CFileShareResultHandler {
public:
    void OnFileShareResult(RemoteStorageFileShareResult_t* result, bool ioFailure)
    {
        if (ioFailure) {
            g_Console.Output("File share failed : IO Failure\n");
        } else if (result->m_eResult == k_EResultOK) {
            g_Console.Output("File share success\n");
        } else {
            g_Console.Output("File share failed with error: %d\n", result->m_eResult);
        }
        // The call result has already forgotten its call id when this runs, so its destructor
        // unregisters nothing, and CCallResult::Run touches no member afterwards.
        delete this;
    }

    // Runs once for each share of a publish, in whichever order they finish. With a preview the
    // counter goes 2, 1, 0 and only the second answer decides what happens; a failure of the first
    // still waits for the second.
    void OnWorkshopFileShared(RemoteStorageFileShareResult_t* result, bool ioFailure)
    {
        if (result->m_eResult == k_EResultOK && !ioFailure) {
            g_Console.Output("File share success\n");
        } else {
            if (ioFailure) {
                g_Console.Output("File share failed: IO Failure\n");
            } else {
                g_Console.Output("File share failed with error: %d\n", result->m_eResult);
            }
            // The failure is only noted here; the publish is given up once no share is pending, so
            // no late answer can run into a newer publish's counter.
            s_ShareFailed = true;
        }
        s_SharesPending--;
        if (s_SharesPending <= 0) {
            if (s_ShareFailed) {
                s_PublishInProgress = false;
            } else {
                ISteamRemoteStorage* storage = Steam_RemoteStorage();
                // After the shut-down s_Callbacks is null and the saved texts are freed, so a late
                // share answer must not publish.
                if (storage != nullptr && s_Callbacks != nullptr) {
                    // Uses the app id the library reports, not the one of the data header. The
                    // item is published as public, with no tags.
                    SteamAPICall_t call = storage->PublishWorkshopFile(
                        s_SavedFile, s_SavedPreview, Steam_LibraryAppId(), s_SavedTitle, s_SavedDescription,
                        k_ERemoteStoragePublishedFileVisibilityPublic, nullptr, k_EWorkshopFileTypeCommunity);
                    // The in-progress flag stays set here; OnPublishFileResult clears it.
                    s_Callbacks->m_publish.Set(call, s_Callbacks, &RemoteStorageCallbacks::OnPublishFileResult);
                } else {
                    s_PublishInProgress = false;
                }
            }
        }
        delete this;
    }

    CCallResult<CFileShareResultHandler, RemoteStorageFileShareResult_t> m_result;
};

// Starts a share and hands the new handler over to its own callback; forPublish chooses whether
// the answer only prints a line or also advances the publish.
void Share(ISteamRemoteStorage* storage, const char* name, bool forPublish)
{
    SteamAPICall_t call = storage->FileShare(name);
    auto* handler = new CFileShareResultHandler();
    handler->m_result.Set(call, handler,
                          forPublish ? &CFileShareResultHandler::OnWorkshopFileShared : &CFileShareResultHandler::OnFileShareResult);
}

double Answer(bool yes)
{
    return yes ? 1.0 : 0.0;
}

}  // namespace

void SteamRemoteStorage_Init()
{
    s_Callbacks = new RemoteStorageCallbacks();
    s_PublishInProgress = false;
}

void SteamRemoteStorage_Shutdown()
{
    // Deleting the object also cancels a publish result still awaited, through the destructor of
    // m_publish.
    delete s_Callbacks;
    s_Callbacks = nullptr;
    for (char** text : {&s_SavedFile, &s_SavedPreview, &s_SavedTitle, &s_SavedDescription}) {
        // The pointers are cleared after the free because SaveText frees the old value again at
        // the next publish.
        MemoryManager::Free(*text);
        *text = nullptr;
    }
}

double Steam_IsCloudEnabledForApp()
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    return Answer(storage != nullptr && storage->IsCloudEnabledForApp());
}

double Steam_IsCloudEnabledForAccount()
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    return Answer(storage != nullptr && storage->IsCloudEnabledForAccount());
}

double Steam_FilePersisted(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    return Answer(storage != nullptr && storage->FilePersisted(name));
}

double Steam_GetQuotaTotal()
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    int32_t total = 0;
    int32_t available = 0;
    // Without the interface both numbers keep their 0, which is then the answer.
    if (storage != nullptr) storage->GetQuota(&total, &available);
    return double(total);
}

double Steam_GetQuotaFree()
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    int32_t total = 0;
    int32_t available = 0;
    if (storage != nullptr) storage->GetQuota(&total, &available);
    return double(available);
}

double Steam_FileWrite(const char* name, const void* data, double sizeReal)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (storage == nullptr) return 0.0;
    storage->FileForget(name);
    // A failed write returns before the sync platforms are set, so 1.0 means the bytes were
    // accepted.
    if (!storage->FileWrite(name, data, Real_ToInt32(sizeReal))) return 0.0;
    storage->SetSyncPlatforms(name, k_ERemoteStoragePlatformAll);
    return 1.0;
}

double Steam_FileWriteFile(const char* cloudName, const char* localName)
{
    char path[STEAM_PATH_SIZE];
    // The save area is searched before the bundle, so a saved file hides a bundled one of the same
    // name.
    if (LoadSave_SaveFileExists(localName)) {
        LoadSave_SaveFileName(path, sizeof(path), localName);
    } else if (LoadSave_BundleFileExists(localName)) {
        LoadSave_BundleFileName(path, sizeof(path), localName);
    } else {
        g_Console.Output("Failed to find local file %s\n", localName);
        return 0.0;
    }
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        g_Console.Output("ERROR!!! :: Failed to open file: %s\n", path);
        return 0.0;
    }
    // The size is found by seeking to the end; the position must go back to the start or the read
    // would get nothing.
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    // A size that no block holds (with the zero after it) cannot be read whole: nothing is written.
    if (size < 0 || size > CLOUD_FILE_MAX) {
        fclose(file);
        return 0.0;
    }
    // One byte more than the file for the closing zero: a 5-byte file takes a 6-byte block.
    auto* block = static_cast<char*>(MemoryManager::Alloc(uint32_t(size + 1), __FILE__, __LINE__, false));
    size_t got = fread(block, 1, size_t(size), file);
    block[got] = '\0';
    fclose(file);
    // Passes the count really read, without the closing zero, so the cloud file does not gain a
    // byte.
    double written = Steam_FileWrite(cloudName, block, double(got));
    MemoryManager::Free(block);
    return written;
}

char* Steam_FileRead(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (storage == nullptr) return nullptr;
    if (!storage->FileExists(name)) {
        g_Console.Output("File read failed: file does not exist\n");
        return nullptr;
    }
    int32_t size = storage->GetFileSize(name);
    // An empty file gives null just like a missing one, but without a console line.
    if (size <= 0 || size > CLOUD_FILE_MAX) return nullptr;
    auto* block = static_cast<char*>(MemoryManager::Alloc(uint32_t(size + 1), __FILE__, __LINE__, false));
    // A partial read counts as a failure: the block is freed here, since the caller only owns what
    // is returned.
    if (storage->FileRead(name, block, size) != size) {
        MemoryManager::Free(block);
        return nullptr;
    }
    block[size] = '\0';
    return block;
}

double Steam_FileDelete(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    return Answer(storage != nullptr && storage->FileDelete(name));
}

double Steam_FileExists(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    return Answer(storage != nullptr && storage->FileExists(name));
}

double Steam_FileSize(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    return storage != nullptr ? double(storage->GetFileSize(name)) : 0.0;
}

// 1.0 means only that the upload was started; its outcome appears later as a console line from
// OnFileShareResult.
double Steam_FileShare(const char* name)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (storage == nullptr) return 0.0;
    if (!Steam_LoggedOn()) {
        g_Console.Output("File share failed: must be logged on\n");
        return 0.0;
    }
    if (!storage->FileExists(name)) {
        g_Console.Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0.0;
    }
    g_Console.Output("Uploading %s to cloud...\n", name);
    Share(storage, name, false);
    return 1.0;
}

// Checks everything first, then starts one or two shares and returns; the publish itself follows
// from OnWorkshopFileShared. 1.0 therefore means started, not published.
double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description)
{
    ISteamRemoteStorage* storage = Steam_RemoteStorage();
    if (storage == nullptr) return 0.0;
    if (s_PublishInProgress) {
        g_Console.Output("Workshop publish already in progress...\n");
        return 0.0;
    }
    if (!storage->FileExists(file)) {
        g_Console.Output("Write file \"%s\" to remote storage first\n", file);
        return 0.0;
    }
    // The preview is optional: null or an empty name skips both its check and its share.
    bool hasPreview = preview != nullptr && preview[0] != '\0';
    if (hasPreview && !storage->FileExists(preview)) {
        g_Console.Output("Write file \"%s\" to remote storage first\n", preview);
        return 0.0;
    }
    if (!Steam_LoggedOn()) {
        g_Console.Output("Workshop publish error - user must be logged on\n");
        return 0.0;
    }
    g_Console.Output("workshop publish - uploading to cloud...\n");
    // The library answers the shares from its callback pump, never inside FileShare.
    Share(storage, file, true);
    s_SharesPending = 1;
    if (hasPreview) {
        Share(storage, preview, true);
        s_SharesPending = 2;
    }
    // Set only after all checks have passed, so a refused call leaves no publish marked as
    // running.
    s_PublishInProgress = true;
    s_ShareFailed = false;
    SaveText(&s_SavedFile, file);
    SaveText(&s_SavedPreview, preview);
    SaveText(&s_SavedTitle, title);
    SaveText(&s_SavedDescription, description);
    return 1.0;
}
