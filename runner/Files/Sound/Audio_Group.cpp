// Audio_Group: the audio groups: the AGRP chunk, loading a group file on a loader thread, the per-frame
// step that finishes loads (with their async event) and unloads.
#include "Files/Sound/Audio_Group.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Run/Run_Async.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

static const char* const AUDIO_GROUP = "Files/Sound/Audio_Group";

namespace {

// The async event kind of save and load, which also reports finished group loads.
constexpr int ASYNC_SAVE_LOAD = 72;
// The sound chunk's tag is read at byte 8 and its length at byte 12, so its body starts at byte
// 16.
constexpr uint32_t GROUP_FILE_HEADER = 16;

// Indexed directly by the state value, so the order must follow the state constants of
// SAudioGroup, and a new state needs a name here.
const char* const STATE_NAMES[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

// The table owns its groups, and a group's index is its position here. Init builds it, Release
// empties it, and Get is the checked way in.
SAudioGroup** s_Groups = nullptr;
int32_t s_GroupCount = 0;

// Runs on the group's own thread and prepares every sound that belongs to the group. It leaves the
// state at LOADING: Tick notices that the thread has ended and makes the change. The group and its
// file image must outlive the thread.
int LoaderThread(CThread* thread)
{
    SAudioGroup* group = static_cast<SAudioGroup*>(thread->GetArgument());
    int count = Audio_GetSoundCount();
    for (int i = 0; i < count; i++) {
        CAudioSound* sound = Audio_GetSound(i);
        if (sound == nullptr || sound->group != group->index) continue;
        Audio_PrepareSound(sound, group->index);
        // Reported after the sound is prepared, so the progress counts finished sounds only.
        group->SoundLoaded();
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// SAudioGroup
// ---------------------------------------------------------------------------------------------------

void SAudioGroup::SetState(int32_t newState)
{
    // Setting the same state again is ignored, so the log holds one line for each real change.
    if (newState == state) return;
    state = newState;
    g_Console.Output("Audio group %d -> %s\n", index, STATE_NAMES[state]);
}

void SAudioGroup::SetName(const char* text)
{
    // The old name is freed before the new one is copied, so text must not point into the group's
    // present name.
    MemoryManager::Free(name);
    name = String_Duplicate(text);
}

// The list is allocated on the first call with room for soundCount entries, so every sound must
// have been counted before the first is added. Sounds beyond the count are dropped.
void SAudioGroup::AddSound(CAudioSound* sound)
{
    if (soundList == nullptr && soundCount > 0)
        soundList = static_cast<CAudioSound**>(
            MemoryManager::Alloc(static_cast<uint32_t>(soundCount) * sizeof(CAudioSound*), AUDIO_GROUP, __LINE__, true));
    if (soundsListed < soundCount) soundList[soundsListed++] = sound;
}

// Gives whole percents. Only a loading group needs the lock, because its loader thread is writing
// the value. 100 may be read before Tick has made the group LOADED, so it does not prove that the
// load is over.
double SAudioGroup::GetProgress() const
{
    if (state == LOADED) return 100.0;
    if (state != LOADING || loaderThread == nullptr) return 0.0;
    CMutex* mutex = loaderThread->GetMutex();
    mutex->Lock();
    int32_t value = progress;
    mutex->Unlock();
    return value;
}

// Called on the loader thread. soundsPrepared is written without the lock because LoadGroup resets
// it before the thread starts; progress is locked because GetProgress reads it from outside.
void SAudioGroup::SoundLoaded()
{
    soundsPrepared++;
    CMutex* mutex = loaderThread->GetMutex();
    mutex->Lock();
    // Multiplying before dividing keeps the whole-number result useful: three sounds give 33, 66
    // and 100, where 1 / 3 would be 0.
    progress = soundCount > 0 ? soundsPrepared * 100 / soundCount : 100;
    mutex->Unlock();
}

bool SAudioGroup::StartLoaderThread()
{
    // The thread object is made at the first load and used again for later ones; Release deletes
    // it.
    if (loaderThread == nullptr) loaderThread = new CThread();
    bool started = loaderThread->Start(LoaderThread, this);
    if (!started)
        g_Console.Output("Audio group %d: the loader thread could not start (%d); its sounds are silent\n", index,
                         loaderThread->GetError());
    return started;
}

// Must run before the file image is freed, since the sounds point into it. The list itself stays,
// so the group can be loaded and unloaded again.
void SAudioGroup::FreeSoundBuffers()
{
    for (int32_t i = 0; i < soundsListed; i++)
    {
        CAudioSound* sound = soundList[i];
        if (sound == nullptr) continue;
        sound->FreeALBuffer();
        // The data pointed into the file image, which goes with the unload.
        sound->data = nullptr;
        sound->compressedData = nullptr;
        sound->compressedSize = 0;
    }
}

// The thread goes first, because while it runs it still uses the group and the sounds' data in the
// file image.
void SAudioGroup::Release()
{
    delete loaderThread;  // joins a thread that still runs
    loaderThread = nullptr;
    MemoryManager::Free(soundList);
    soundList = nullptr;
    MemoryManager::Free(fileImage);
    fileImage = nullptr;
    fileImageSize = 0;
    MemoryManager::Free(name);
    name = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// CAudioGroupManager
// ---------------------------------------------------------------------------------------------------

void CAudioGroupManager::Init(int count)
{
    // Drops the groups of an earlier call, joining their loader threads, before the table is
    // replaced.
    Release();
    s_Groups = static_cast<SAudioGroup**>(
        MemoryManager::Alloc(static_cast<uint32_t>(count) * sizeof(SAudioGroup*), AUDIO_GROUP, __LINE__, true));
    s_GroupCount = count;
    for (int i = 0; i < count; i++) {
        s_Groups[i] = new SAudioGroup();
        s_Groups[i]->index = i;
    }
}

bool CAudioGroupManager::HasGroups()
{
    return s_GroupCount >= 1;
}

// Null for any index outside the table, which includes every index while there are no groups;
// callers test for that instead of checking the range.
SAudioGroup* CAudioGroupManager::Get(int index)
{
    return index >= 0 && index < s_GroupCount ? s_Groups[index] : nullptr;
}

int CAudioGroupManager::Count()
{
    return s_GroupCount;
}

void CAudioGroupManager::CountSound(int group)
{
    if (SAudioGroup* g = Get(group)) g->soundCount++;
}

// Needs two passes, because AddSound sizes each list from the finished count. Run it once for each
// Init: a second run would raise soundCount beyond the room in lists that are already allocated.
void CAudioGroupManager::AssignSounds()
{
    if (!HasGroups()) return;
    int count = Audio_GetSoundCount();
    for (int i = 0; i < count; i++)
        if (CAudioSound* sound = Audio_GetSound(i)) CountSound(sound->group);
    for (int i = 0; i < count; i++) {
        CAudioSound* sound = Audio_GetSound(i);
        if (sound == nullptr) continue;
        if (SAudioGroup* g = Get(sound->group)) g->AddSound(sound);
    }
}

// True means only that the load has begun; its end is reported by the event Tick posts. Each check
// comes before the group is touched, so a refused load leaves it UNLOADED and its image freed.
bool CAudioGroupManager::LoadGroup(int index)
{
    if (index == 0) return false;
    SAudioGroup* group = Get(index);
    if (group == nullptr || group->soundCount <= 0) return false;
    // Also refuses a group that is still unloading, whose old file image Tick has yet to free.
    if (group->state != SAudioGroup::UNLOADED) return false;
    char fileName[128];
    std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", index);
    int size = 0;
    uint8_t* image = static_cast<uint8_t*>(LoadSave_ReadBundleFile(fileName, &size));
    if (image == nullptr) {
        g_Console.Output("Failed to load %s\n", fileName);
        return false;
    }
    uint32_t imageSize = size > 0 ? static_cast<uint32_t>(size) : 0;
    // The length is read only when the header is complete. The test below relies on the same
    // order: its subtraction cannot wrap once the file has 16 bytes. A file of 1000 bytes allows a
    // chunk of up to 984.
    uint32_t chunkLength = imageSize >= GROUP_FILE_HEADER ? DataFile_U32(image + 12) : 0;
    // The chunk must also lie inside the file, and the data of the group's sounds inside it.
    if (imageSize < GROUP_FILE_HEADER || std::memcmp(image + 8, "AUDO", 4) != 0 || chunkLength == 0 ||
        chunkLength > imageSize - GROUP_FILE_HEADER ||
        !Audio_SoundDataFits(image + GROUP_FILE_HEADER, chunkLength, image, imageSize, index)) {
        g_Console.Output("Format error loading %s\n", fileName);
        MemoryManager::Free(image);
        return false;
    }
    // From here the group owns the image, which Tick frees after an unload and Release at the end.
    group->fileImage = image;
    group->fileImageSize = imageSize;
    // Tick takes a LOADING group whose thread is not running as finished, so no Tick may come
    // between this line and the start of the thread.
    group->SetState(SAudioGroup::LOADING);
    group->soundsPrepared = 0;
    group->progress = 0;
    // Finished before the loader thread starts, so the two never work on the group's sounds at the
    // same time.
    Audio_WAVs(image + GROUP_FILE_HEADER, chunkLength, image, index);
    group->StartLoaderThread();
    return true;
}

// Only marks the group and stops its sounds; Tick frees the memory once the group is idle. A group
// that is still loading is refused, as its thread is using the image.
bool CAudioGroupManager::UnloadGroup(int index)
{
    if (index == 0) return false;
    SAudioGroup* group = Get(index);
    if (group == nullptr || group->state != SAudioGroup::LOADED) return false;
    group->SetState(SAudioGroup::UNLOADING);
    Audio_GroupStopAll(index);
    return true;
}

bool CAudioGroupManager::IsLoaded(int index)
{
    // Group 0 is never loaded from a group file and counts as loaded even when there is no table.
    if (index == 0) return true;
    SAudioGroup* group = Get(index);
    return group != nullptr && group->IsLoaded();
}

double CAudioGroupManager::GetProgress(int index)
{
    if (index == 0) return 100.0;
    SAudioGroup* group = Get(index);
    return group != nullptr ? group->GetProgress() : 0.0;
}

const char* CAudioGroupManager::GetName(int index)
{
    SAudioGroup* group = Get(index);
    return group != nullptr ? group->name : "<undefined>";
}

// Finishes what LoadGroup and UnloadGroup began, without waiting: a group that is not ready is
// looked at again on the next call. Group 0 is left out because it can be neither loaded nor
// unloaded.
void CAudioGroupManager::Tick()
{
    for (int i = 1; i < s_GroupCount; i++) {
        SAudioGroup* group = s_Groups[i];
        if (group->state == SAudioGroup::UNLOADING) {
            if (!Audio_GroupIsIdle(i)) continue;
            group->FreeSoundBuffers();
            MemoryManager::Free(group->fileImage);
            group->fileImage = nullptr;
            group->fileImageSize = 0;
            group->SetState(SAudioGroup::UNLOADED);
        } else if (group->state == SAudioGroup::LOADING) {
            if (group->loaderThread == nullptr || group->loaderThread->IsRunning()) continue;
            // Set before the event is posted, so whoever handles the event finds the group loaded.
            group->SetState(SAudioGroup::LOADED);
            int map = BuildDsMap(2, "type", 0.0, "audiogroup_load", "group_id", double(i), nullptr);
            Async_PostDsMapEvent(map, ASYNC_SAVE_LOAD);
        }
    }
}

// With the count at 0, Get returns null for every index afterwards, and a repeated call finds no
// groups to free.
void CAudioGroupManager::Release()
{
    for (int i = 0; i < s_GroupCount; i++) {
        s_Groups[i]->Release();
        delete s_Groups[i];
    }
    MemoryManager::Free(s_Groups);
    s_Groups = nullptr;
    s_GroupCount = 0;
}

// ---------------------------------------------------------------------------------------------------
// The AGRP chunk
// ---------------------------------------------------------------------------------------------------

bool AudioGroup_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    g_Console.Output("AudioGroup_Load()\n");
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "audio group list")) return false;
    // A chunk without groups makes no table, so HasGroups stays false unless an earlier Init made
    // one.
    if (count == 0) return true;
    // Every name is read before the groups are made, so a damaged chunk leaves no half-made table.
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        const uint8_t* entry = DataFile_At(offset, 4, "audio group entry");
        // The text is not kept; this pass only brings out any fault. An entry that is null without
        // a fault is accepted and gets a fallback name below.
        if (entry != nullptr) DataFile_Text(DataFile_U32(entry), "audio group name");
        if (DataFile_HasFault()) return false;
    }
    CAudioGroupManager::Init(static_cast<int>(count));
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* entry = DataFile_At(DataFile_U32(list + 4 * i), 4, "audio group entry");
        // A group without an entry is called by its index.
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "audiogroup%u", i);
        const char* name = entry != nullptr ? DataFile_Text(DataFile_U32(entry), "audio group name") : fallback;
        // SetName makes its own copy, so the local fallback buffer may go out of scope. Entry 3
        // without a name becomes "audiogroup3".
        s_Groups[i]->SetName(name != nullptr ? name : fallback);
    }
    return true;
}
