// Audio_SyncGroup: sync groups, which decode several Ogg Vorbis sounds on a thread of their own and mix them
// sample by sample into one OpenAL source, so that the layers of a piece of music play in exact step.
#include "Files/Sound/Audio_SyncGroup.h"

#include <AL/al.h>
#include <tremor/ivorbisfile.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

// The main thread fills slots and raises request flags; the group's thread takes both under one
// mutex at the top of a pass of about 16 ms, then opens streams, mixes and queues. Start queues
// two blocks, and Refill mixes a fresh one for each buffer the source has finished. The layers
// stay in step because a stream that is off the shared mixPosition, wrapped at its own length, is
// sought back to it. COggAudio keeps the groups in a table by id, which the Audio_ functions use.
// A group works from a successful Init until Quit, which joins the thread before anything is
// freed.
static const char* const AUDIO_SYNC_GROUP = "Files/Sound/Audio_SyncGroup";

namespace {

// Room for the two blocks that halves points to: 0x20000 is 131072 bytes, so with blocks of 65536
// the second half ends exactly at the end of the buffer.
constexpr int32_t MIX_BYTES = 0x20000;
constexpr int32_t BLOCK_BYTES = OGG_BLOCK_BYTES;
// The length a pass of the thread aims at, and so roughly how long a request of the main thread
// waits before it is taken.
constexpr int32_t PERIOD_MS = 16;
// A sound below this gain is neither decoded nor mixed.
constexpr float AUDIBLE_GAIN = 0.01f;
constexpr int32_t DEFAULT_RATE = 44100;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The group: main-thread side
// ---------------------------------------------------------------------------------------------------

COggSyncGroup::COggSyncGroup()
{
    log[0] = '\0';
    thread = new CThread();
}

// Quit returns at once if the group has already ended or its Init failed, so the destructor may
// follow an explicit Quit. The thread object goes last because Quit joins through it.
COggSyncGroup::~COggSyncGroup()
{
    Quit();
    delete thread;
}

// Everything the thread touches is made before StartThread, because the new thread may enter its
// first pass at once. The source keeps gain 0 until Start has queued sound. A false return means
// that the thread did not start and that Release has already undone the work done here.
bool COggSyncGroup::Init(int32_t index, int32_t slots, bool loop)
{
    looping = loop;
    capacity = slots;
    channels = new SOggChannel[static_cast<size_t>(slots)];
    for (int32_t i = 0; i < slots; i++) {
        channels[i].Init(0xFFFFFFFFu);
        channels[i].channelIndex = -1;
    }
    logPending = false;
    quit = false;
    suspended = false;
    groupIndex = index;
    mixBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(MIX_BYTES, AUDIO_SYNC_GROUP, __LINE__, true));
    halves[0] = mixBuffer;
    halves[1] = mixBuffer + BLOCK_BYTES;
    alGenSources(1, &source);
    alSourcef(source, AL_GAIN, 0.0f);
    alGenBuffers(2, buffers);
    currentHalf = 0;
    commands = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(slots) + 1, AUDIO_SYNC_GROUP, __LINE__, true));
    mutex = new CMutex("OggMutex");
    if (!StartThread()) return false;
    initialised = true;
    return true;
}

bool COggSyncGroup::StartThread()
{
    if (thread->Start(ThreadFunc, this)) return true;
    g_Console.Output("Error %d creating ogg thread\n", thread->GetError());
    Release();
    return false;
}

// Takes no lock and deletes the mutex itself, so the thread must have ended or not have started.
// The source goes before its buffers, since OpenAL refuses to delete a buffer that is still queued
// on a source. Afterwards initialised is false, which the table's methods test before they touch
// the mutex.
void COggSyncGroup::Release()
{
    delete mutex;
    mutex = nullptr;
    delete[] channels;
    channels = nullptr;
    capacity = 0;
    MemoryManager::Free(commands);
    commands = nullptr;
    MemoryManager::Free(mixBuffer);
    mixBuffer = nullptr;
    halves[0] = halves[1] = nullptr;
    if (source != 0) alDeleteSources(1, &source);
    source = 0;
    alDeleteBuffers(2, buffers);
    buffers[0] = buffers[1] = 0;
    initialised = false;
}

// The flag is set under the mutex and read at the top of a pass; Join then waits until the thread
// has stopped the source and closed the streams. The log is printed between Join and Release, when
// no more text can come and the mutex still exists.
void COggSyncGroup::Quit()
{
    if (!initialised) return;
    mutex->Lock();
    quit = true;
    mutex->Unlock();
    thread->Join();
    FlushLog();
    Release();
}

// Slots are handed out in rising order and are not reused: three sounds get 0, 1 and 2. The thread
// opens a stream in Start, so a sound added while the group plays joins the mix at the next start.
// With a capacity of 4, a fifth sound receives slot 4 and is not stored.
void COggSyncGroup::Add(int32_t* slot, CAudioSound* sound, bool loop, float startSeconds)
{
    *slot = addedCount;
    if (addedCount >= capacity) {
        g_Console.Output("Too many sounds added to sync group, not adding this one.\n");
        return;
    }
    addedCount++;
    // The thread takes the sound but not the command bits: every sound of a group starts at its beginning.
    mutex->Lock();
    channels[*slot].SetPlayCommand(sound, loop, startSeconds);
    mutex->Unlock();
}

// Leaves a request for the thread; an empty group ignores it, so playing stays as it was. The flag
// playing belongs to the main thread's side and changes here and in Stop.
void COggSyncGroup::Play()
{
    mutex->Lock();
    if (addedCount > 0) {
        playRequest = true;
        playing = true;
    }
    mutex->Unlock();
}

void COggSyncGroup::Stop()
{
    mutex->Lock();
    stopRequest = true;
    playing = false;
    mutex->Unlock();
}

void COggSyncGroup::Pause()
{
    mutex->Lock();
    pauseRequest = true;
    mutex->Unlock();
}

void COggSyncGroup::Resume()
{
    mutex->Lock();
    resumeRequest = true;
    mutex->Unlock();
}

CAudioSound* COggSyncGroup::GetSound(int32_t slot)
{
    if (!initialised || slot < 0 || slot >= capacity) return nullptr;
    mutex->Lock();
    CAudioSound* sound = channels[slot].pendingSound;
    mutex->Unlock();
    return sound;
}

int64_t COggSyncGroup::GetSampleCount(int32_t slot) const
{
    return initialised && slot >= 0 && slot < capacity ? channels[slot].sampleCount.load() : 0;
}

bool COggSyncGroup::IsChannelActive(int32_t slot)
{
    if (!initialised || slot < 0 || slot >= capacity) return false;
    mutex->Lock();
    bool active = channels[slot].active;
    mutex->Unlock();
    return active;
}

SOggChannel* COggSyncGroup::FindChannel(int32_t channelIndex) const
{
    if (!initialised) return nullptr;
    for (int32_t i = 0; i < addedCount && i < capacity; i++)
        if (channels[i].channelIndex == channelIndex) return &channels[i];
    return nullptr;
}

// The wait covers a pass that copied the old pointer before the slots were cleared. The first
// increment of passes may end such a pass, while the second belongs to one that began after the
// clearing. The unsigned difference survives a wrap: from 0xFFFFFFFF to 1 it is 2. The caller
// blocks for the time this takes, usually one or two periods, and must not hold the mutex.
void COggSyncGroup::ForgetSound(const CAudioSound* sound)
{
    if (!initialised) return;
    mutex->Lock();
    for (int32_t i = 0; i < capacity; i++)
        if (channels[i].pendingSound == sound) channels[i].pendingSound = nullptr;
    mutex->Unlock();
    // The thread takes the slots' sounds at the top of each pass: two whole passes later it holds none.
    uint32_t start = passes.load();
    while (passes.load() - start < 2) CThread::Sleep(1);
}

void COggSyncGroup::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Ogg_AppendLog(log, sizeof log, &logPending, mutex, format, args);
    va_end(args);
}

void COggSyncGroup::FlushLog()
{
    mutex->Lock();
    if (logPending) {
        g_Console.Output("%s", log);
        log[0] = '\0';
        logPending = false;
    }
    mutex->Unlock();
}

// ---------------------------------------------------------------------------------------------------
// The group's thread
// ---------------------------------------------------------------------------------------------------

void COggSyncGroup::ClearActive(SOggChannel* ch)
{
    mutex->Lock();
    ch->active = false;
    mutex->Unlock();
}

void COggSyncGroup::CloseAll()
{
    mutex->Lock();
    for (int32_t i = 0; i < capacity; i++) {
        channels[i].CloseDecoder();
        channels[i].active = false;
    }
    mutex->Unlock();
}

// One pass takes the requests and sounds under the mutex, lets it go, and then decodes and talks
// to OpenAL, so the main thread is not held up by a long decode. The slot's sound is the thread's
// own copy of pendingSound, which the main thread may change at any moment.
int COggSyncGroup::ThreadFunc(CThread* thread)
{
    COggSyncGroup* self = static_cast<COggSyncGroup*>(thread->GetArgument());
    // Slots in use since the last start.
    int32_t n = 0;
    for (;;) {
        int64_t t0 = Clock_GetMicroseconds();
        self->suspended = Ogg_SuspendRequested();
        self->mutex->Lock();
        bool quitting = self->quit;
        bool play = self->playRequest, stop = self->stopRequest;
        bool pause = self->pauseRequest, resume = self->resumeRequest;
        self->playRequest = self->stopRequest = self->pauseRequest = self->resumeRequest = false;
        if (!self->suspended) {
            for (int32_t i = 0; i < self->capacity; i++) {
                SOggChannel& ch = self->channels[i];
                self->commands[i] = ch.command;
                ch.command = 0;
                ch.sound = ch.pendingSound;
                ch.seekMs = static_cast<int32_t>(ch.seekSeconds * 1000.0f);
            }
        }
        self->mutex->Unlock();
        // Tested before the suspension, so that a group can be ended while the engine is suspended
        // and Quit does not wait in Join for the resume.
        if (quitting) {
            alSourceStop(self->source);
            self->CloseAll();
            return 0;
        }
        if (!self->suspended) {
            ALint st = Ogg_SourceState(self->source);
            if (play) self->Start(&n);
            if (stop) {
                alSourceStop(self->source);
                Ogg_UnqueueAll(self->source);
                n = 0;
            }
            // The second case is a source that ran dry: both blocks were played before a pass came
            // round. Refill replaces them, the source is started again and the event is counted in
            // fails. A requested stop sets n to 0, which keeps it from being taken for a dry
            // source.
            if (st == AL_PLAYING || (n > 0 && st == AL_STOPPED)) {
                self->Refill(n);
                if (st == AL_STOPPED) {
                    alSourcePlay(self->source);
                    self->fails++;
                }
            }
            if (pause && st == AL_PLAYING) alSourcePause(self->source);
            if (resume && st == AL_PAUSED) alSourcePlay(self->source);
        } else {
            // Requests that arrive while suspended are kept for the pass after the suspension.
            self->mutex->Lock();
            // Combined with OR because the main thread may have raised new requests since the
            // flags were cleared at the top of this pass; an assignment would lose them.
            self->playRequest |= play;
            self->stopRequest |= stop;
            self->pauseRequest |= pause;
            self->resumeRequest |= resume;
            self->mutex->Unlock();
        }
        self->passes++;
        // Work counts towards the period: a pass that took 5 ms sleeps 11, and one that took 20 ms
        // goes straight on to the next.
        int64_t elapsed = (Clock_GetMicroseconds() - t0) / 1000;
        if (PERIOD_MS - elapsed > 0) CThread::Sleep(static_cast<int32_t>(PERIOD_MS - elapsed));
    }
}

// The mix takes the format and rate of the stream in slot 0: mono for one channel, else stereo; a block holds
// 65536 bytes of samples for that stream's channel count. A slot 0 that did not open gives no format.
bool COggSyncGroup::FormatFromStreams(int32_t n)
{
    // For a stereo stream a block is 65536 / 4 = 16384 samples per channel, for a mono one 65536 /
    // 2 = 32768. The other slots are added without conversion, so the layers of a group need the
    // rate and channel count of slot 0.
    if (n < 1) return false;
    const SOggChannel& ch = channels[0];
    if (ch.state == OGG_IDLE || ch.info == nullptr) return false;
    format = ch.info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    rate = static_cast<int32_t>(ch.info->rate);
    blockSamples = BLOCK_BYTES / (2 * ch.info->channels);
    return true;
}

void COggSyncGroup::Start(int32_t* n)
{
    // A start while buffers are still queued (no stop between) begins from an empty source.
    alSourceStop(source);
    // Comes after the stop because OpenAL lets go only of processed buffers, and stopping a source
    // marks its whole queue as processed.
    Ogg_UnqueueAll(source);
    std::memset(mixBuffer, 0, MIX_BYTES);
    mixPosition = 0;
    reportPosition = 0;
    *n = 0;
    // One past the highest slot in use, not a count of sounds: with slots 0 and 2 filled and 1
    // forgotten, n is 3 and the loops step over the gap.
    for (int32_t i = 0; i < capacity; i++)
        if (channels[i].sound != nullptr) *n = i + 1;
    currentHalf = 0;
    OpenChannels(*n);
    if (!FormatFromStreams(*n)) {
        // Slot 0 did not open: there is no format to play in.
        *n = 0;
        return;
    }
    // OpenChannels has already mixed the first block into halves[0]. The position moves on before
    // the second mix so that MixChannels asks the streams for the samples that follow: 0 for the
    // first block, 16384 for the second in stereo.
    alBufferData(buffers[0], format, halves[0], BLOCK_BYTES, rate);
    mixPosition += blockSamples;
    reportPosition = mixPosition.load();
    currentHalf = 1;
    MixChannels(*n, looping);
    alBufferData(buffers[1], format, halves[1], BLOCK_BYTES, rate);
    mixPosition += blockSamples;
    alSourceQueueBuffers(source, 2, buffers);
    reportPosition = mixPosition.load();
    alSourcePlay(source);
    alSourcef(source, AL_GAIN, 1.0f);
    currentHalf = 0;
}

// OpenAL returns the oldest buffer first, and it goes back to the end of the queue with new sound.
// While the block is mixed, mixPosition still names its first sample; it moves on afterwards. In
// stereo the first block after Start is thus mixed from 32768, the next from 49152.
void COggSyncGroup::Refill(int32_t n)
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint k = 0; k < processed; k++) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        // The track position counts from the end of the block about to be mixed.
        reportPosition = mixPosition.load() + blockSamples;
        // MixBlock adds to what is there, so the half must be silent first. It can be reused soon
        // because alBufferData copies the samples into the buffer.
        std::memset(halves[currentHalf], 0, BLOCK_BYTES);
        MixChannels(n, looping);
        alBufferData(buffer, format, halves[currentHalf], BLOCK_BYTES, rate);
        currentHalf ^= 1;
        mixPosition = reportPosition.load();
        alSourceQueueBuffers(source, 1, &buffer);
    }
}

// Opens the streams of slots 0 to n - 1 and mixes their first block into the current half. A
// decoder left from an earlier start is closed first, so a restart begins at the beginning. A slot
// that fails is made inactive and the others go on.
void COggSyncGroup::OpenChannels(int32_t n)
{
    for (int32_t i = 0; i < n; i++) {
        SOggChannel* ch = &channels[i];
        CAudioSound* sound = ch->sound;
        if (ch->state != OGG_IDLE) ch->CloseDecoder();
        if (sound == nullptr) {
            ClearActive(ch);
            continue;
        }
        ch->lastGain = sound->gain;
        bool opened = sound->streamed ? ch->OpenFile(sound->path, nullptr) : ch->OpenMemory(nullptr);
        if (!opened) {
            ClearActive(ch);
            continue;
        }
        ch->state = OGG_LOOPING;
        ch->info = ov_info(&ch->decoder, -1);
        ch->buffersPlayed = 0;
        ogg_int64_t total = ov_pcm_total(&ch->decoder, -1);
        ch->sampleCount = total > 0 ? total : 0;
        ch->currentHalf = 0;
        // A silent sound keeps its open stream but costs no decoding. If its gain rises later,
        // MixChannels seeks it to the group's position, so it enters in step.
        if (sound->gain < AUDIBLE_GAIN) continue;
        // The first block rewinds a short sound whether or not the group loops.
        if (DecodeAndMix(ch, true) <= 0) {
            ch->CloseDecoder();
            ClearActive(ch);
        }
    }
}

void COggSyncGroup::MixChannels(int32_t n, bool loop)
{
    int64_t position = mixPosition.load();
    for (int32_t i = 0; i < n; i++) {
        SOggChannel* ch = &channels[i];
        // Only open streams take part: a failed or ended one is idle, a forgotten sound has left its slot.
        if (ch->state != OGG_LOOPING) continue;
        if (ch->sound == nullptr) {
            ch->CloseDecoder();
            ClearActive(ch);
            continue;
        }
        int64_t count = ch->sampleCount.load();
        if (count <= 0 || ch->sound->gain < AUDIBLE_GAIN) continue;
        // Every sound follows the group's position, wrapped at its own length.
        int64_t target = position % count;
        ch->buffersPlayed++;
        // With 100000 samples in the stream and the group at 114688, the target is 14688. A stream
        // decoded without a break already stands there, which spares the seek; one that was silent
        // for a while, or is shorter than the group's position, is moved.
        if (ov_pcm_tell(&ch->decoder) != target) ov_pcm_seek(&ch->decoder, target);
        if (DecodeAndMix(ch, loop) <= 0) {
            ch->CloseDecoder();
            ClearActive(ch);
        }
    }
}

// Decodes one block into the channel's own half and adds it to the group's. The gain is read once,
// so that the end of this block's ramp is also the start of the next one's. A result of 0 or less
// tells the caller to close the stream.
int32_t COggSyncGroup::DecodeAndMix(SOggChannel* ch, bool loop)
{
    char* dst = reinterpret_cast<char*>(ch->halves[ch->currentHalf]);
    long readError = 0;
    int seekError = 0;
    int32_t filled = Ogg_DecodeBlock(&ch->decoder, dst, loop, &readError, &seekError);
    if (readError != 0) Log("ov_read error: %ld\n", readError);
    if (seekError != 0) Log("ov_raw_seek error %d\n", seekError);
    if (filled > 0) {
        float gain = ch->sound->gain;
        MixBlock(reinterpret_cast<const int16_t*>(dst), filled, ch->lastGain, gain);
        ch->lastGain = gain;
    }
    ch->currentHalf ^= 1;
    return filled;
}

void COggSyncGroup::MixBlock(const int16_t* samples, int32_t bytes, float from, float to)
{
    int16_t* out = reinterpret_cast<int16_t*>(halves[currentHalf]);
    int32_t count = bytes / 2;
    // With four samples and a gain going from 0 to 1 the factors are 0, 0.25, 0.5 and 0.75; the
    // next block begins at 1. This avoids a click when the gain changes between blocks.
    float delta = to - from;
    for (int32_t i = 0; i < count; i++) {
        // The gain moves linearly from the previous block's to this one's over the block.
        float g = (static_cast<float>(i) / static_cast<float>(count)) * delta + from;
        int32_t v = static_cast<int32_t>(static_cast<float>(out[i]) + static_cast<float>(samples[i]) * g);
        // Sums are held at the 16-bit limit, since a plain cast would wrap a loud peak to the
        // opposite sign: 30000 + 10000 * 0.5 = 35000 becomes 32767.
        if (v > 32767) v = 32767;
        if (v < -32767) v = -32767;
        out[i] = static_cast<int16_t>(v);
    }
}

// ---------------------------------------------------------------------------------------------------
// The player's sync-group table (main thread)
// ---------------------------------------------------------------------------------------------------

COggSyncGroup* COggAudio::GetSyncGroup(int id)
{
    return id >= 0 && id < syncGroupCount ? syncGroups[id] : nullptr;
}

// Takes the first empty place in the table and grows it by one if there is none, so the id of a
// destroyed group can be given out again. The test of threadCount also guards the division that
// sets the number of slots.
int COggAudio::CreateSyncGroup(bool looping)
{
    if (threadCount < 1) return -1;
    int32_t id = 0;
    while (id < syncGroupCount && syncGroups[id] != nullptr) id++;
    if (id == syncGroupCount) {
        MemoryManager::ReAllocTyped(&syncGroups, static_cast<uint32_t>(id + 1) * sizeof(COggSyncGroup*), AUDIO_SYNC_GROUP,
                                    __LINE__);
        syncGroupCount = id + 1;
    }
    COggSyncGroup* group = new COggSyncGroup();
    syncGroups[id] = group;
    // A group whose thread could not start stays in the table without channels and does nothing.
    group->Init(id, channelTotal / threadCount, looping);
    return id;
}

// The place is emptied but the table keeps its length, so the ids of the other groups stay valid.
// An unknown or already destroyed id does nothing.
void COggAudio::DestroySyncGroup(int id)
{
    COggSyncGroup* group = GetSyncGroup(id);
    if (group == nullptr) return;
    group->Quit();
    delete group;
    syncGroups[id] = nullptr;
}

void COggAudio::DestroySyncGroups()
{
    for (int32_t i = 0; i < syncGroupCount; i++) DestroySyncGroup(i);
    MemoryManager::Free(syncGroups);
    syncGroups = nullptr;
    syncGroupCount = 0;
}

void COggAudio::ForgetSyncGroupSound(const CAudioSound* sound)
{
    for (int32_t i = 0; i < syncGroupCount; i++)
        if (syncGroups[i] != nullptr) syncGroups[i]->ForgetSound(sound);
}

int COggAudio::PlayInSyncGroup(CAudioSound* sound, int group)
{
    COggSyncGroup* g = GetSyncGroup(group);
    if (g == nullptr || !g->IsInitialised()) return -1;
    int32_t slot = -1;
    g->Add(&slot, sound, false, 0.0f);
    return slot;
}

void COggAudio::PlaySyncGroup(int id)
{
    COggSyncGroup* group = GetSyncGroup(id);
    if (group != nullptr && group->IsInitialised()) group->Play();
}

void COggAudio::StopSyncGroup(int id)
{
    COggSyncGroup* group = GetSyncGroup(id);
    if (group != nullptr && group->IsInitialised()) group->Stop();
}

void COggAudio::PauseSyncGroup(int id)
{
    COggSyncGroup* group = GetSyncGroup(id);
    if (group != nullptr && group->IsInitialised()) group->Pause();
}

void COggAudio::ResumeSyncGroup(int id)
{
    COggSyncGroup* group = GetSyncGroup(id);
    if (group != nullptr && group->IsInitialised()) group->Resume();
}

// Follows the last accepted play or stop request, not the state of the source, so a paused group
// still counts as playing.
bool COggAudio::IsSyncGroupPlaying(int id)
{
    COggSyncGroup* group = GetSyncGroup(id);
    return group != nullptr && group->IsPlaying();
}

// Gives seconds: -1 for an unknown group and 0 for one that could not start. The rate comes from
// the sound in slot 0, whose facts are read first if its rate is not known yet; with no sound
// there, DEFAULT_RATE stands in.
float COggAudio::GetSyncGroupTrackPosition(int id)
{
    COggSyncGroup* group = GetSyncGroup(id);
    if (group == nullptr) return -1.0f;
    if (!group->IsInitialised()) return 0.0f;
    ALint offset = 0;
    alGetSourcei(group->GetSource(), AL_SAMPLE_OFFSET, &offset);
    CAudioSound* first = group->GetSound(0);
    int32_t rate = DEFAULT_RATE;
    if (first != nullptr) {
        if (first->sampleRate <= 0) UpdateSoundInfo(first);
        rate = first->sampleRate;
    }
    if (rate <= 0) return 0.0f;
    return static_cast<float>(group->GetReportPosition() + offset) / static_cast<float>(rate);
}

void COggAudio::SetSyncGroupDebug(int id)
{
    debugGroup = id;
}

// ---------------------------------------------------------------------------------------------------
// The front end
// ---------------------------------------------------------------------------------------------------

int Audio_CreateSyncGroup(bool looping)
{
    int id = g_OggAudio.CreateSyncGroup(looping);
    // With audio off there is no context whose errors could be read.
    if (!Audio_IsOff()) Audio_CheckALError("Audio_CreateSyncGroup");
    return id;
}

void Audio_DestroySyncGroup(int group)
{
    g_OggAudio.DestroySyncGroup(group);
}

int Audio_PlayInSyncGroup(int group, int soundId)
{
    if (Audio_IsOff() || !Audio_UsingNewSystem()) return -1;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) {
        g_Console.Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->IsCompressed()) {
        g_Console.Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!CAudioGroupManager::IsLoaded(sound->group)) {
        g_Console.Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->group);
        return -1;
    }
    // The full path is worked out on first use and kept in the sound. If the file is not in the
    // bundle, path stays null and the next call looks again.
    if (sound->path == nullptr && sound->fileName != nullptr) {
        char path[1024];
        if (LoadSave_BundleFileName(path, sizeof path, sound->fileName) && LoadSave_BundleFileExists(sound->fileName))
            sound->path = String_Duplicate(path);
    }
    return g_OggAudio.PlaySound(sound, -1, false, 0.0f, group);
}

void Audio_StartSyncGroup(int group)
{
    g_OggAudio.PlaySyncGroup(group);
}

void Audio_StopSyncGroup(int group)
{
    g_OggAudio.StopSyncGroup(group);
}

void Audio_PauseSyncGroup(int group)
{
    g_OggAudio.PauseSyncGroup(group);
}

void Audio_ResumeSyncGroup(int group)
{
    g_OggAudio.ResumeSyncGroup(group);
}

float Audio_GetSyncGroupTrackPos(int group)
{
    return g_OggAudio.GetSyncGroupTrackPosition(group);
}

bool Audio_IsSyncGroupPlaying(int group)
{
    if (Audio_IsOff() || !Audio_UsingNewSystem()) return false;
    return g_OggAudio.IsSyncGroupPlaying(group);
}
