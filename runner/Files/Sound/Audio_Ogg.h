// Audio_Ogg: Ogg Vorbis in the audio engine: the streaming player (COggAudio) that decodes streamed and
// compressed sounds on four worker threads into two OpenAL buffers per source, the whole-file decoding of a
// sound into one OpenAL buffer, and the stream information of a sound.
#pragma once

#include <tremor/ivorbisfile.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

class CAudioSound;
class CMutex;
class CThread;
class COggThread;
class COggSyncGroup;

// Command bits a main-thread operation leaves in a channel for its worker.
constexpr uint8_t OGG_COMMAND_PLAY = 1;
constexpr uint8_t OGG_COMMAND_LOOP = 2;
constexpr uint8_t OGG_COMMAND_PAUSE = 4;
constexpr uint8_t OGG_COMMAND_STOP = 8;
constexpr uint8_t OGG_COMMAND_SEEK = 16;

// Channel states.
constexpr int32_t OGG_IDLE = 0;
constexpr int32_t OGG_PLAYING = 1;
constexpr int32_t OGG_LOOPING = 2;
constexpr int32_t OGG_DRAINING = 3;

// Ogg bytes in memory read through Tremor's callbacks; positions are unsigned 32-bit.
struct SOggMemory {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
};

// One decoding channel: an open Ogg Vorbis stream feeding two OpenAL buffers queued on one source.
struct SOggChannel {
    SOggChannel() = default;
    ~SOggChannel();
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;

    // Takes the source, generates the two buffers and allocates the 128 KB decode buffer.
    void Init(uint32_t alSource);
    // Opens the sound's compressed bytes in memory; false (logged to the owner when given) when refused.
    bool OpenMemory(COggThread* owner);
    // Opens the file at path; false (logged to the owner when given) when missing or not Ogg Vorbis.
    bool OpenFile(const char* filePath, COggThread* owner);
    // Stops the source, unqueues its buffers and closes the stream (nothing when idle).
    void Close();

    OggVorbis_File decoder{};
    vorbis_info* info = nullptr;
    uint8_t* decodeBuffer = nullptr;
    uint8_t* halves[2] = {nullptr, nullptr};
    int32_t currentHalf = 0;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0xFFFFFFFFu;
    int32_t channelIndex = -1;
    CAudioSound* sound = nullptr;
    SOggMemory memory;
    int32_t state = OGG_IDLE;
    bool buffersCreated = false;
    // Guarded by the worker's mutex.
    bool active = false;
    uint8_t command = 0;
    CAudioSound* pendingSound = nullptr;
    // Read by the main thread without the mutex for the track position.
    std::atomic<int32_t> buffersPlayed{0};
    int32_t seekMs = 0;
    std::atomic<float> seekSeconds{0.0f};
    // Sync groups only: the gain the previous block was mixed at, and the stream's samples per channel (the
    // largest 64-bit value until a stream is opened).
    float lastGain = 1.0f;
    std::atomic<int64_t> sampleCount{INT64_MAX};

    // Closes the stream (and a file it owns) without touching OpenAL (sync groups).
    void CloseDecoder();
    // Leaves a play command for the owner's thread; the caller holds the owner's mutex.
    void SetPlayCommand(CAudioSound* playSound, bool loop, float startSeconds);
};

// The byte size of one decoded block (half of a channel's decode buffer).
constexpr int32_t OGG_BLOCK_BYTES = 0x10000;

// Decodes up to one block of 16-bit samples into dst, rewinding at the end of the stream when looping (a rewind
// that decodes nothing ends the block). Returns the bytes decoded; a failed read drops the block (0, its code in
// readError) and a failed rewind ends it (its code in seekError); both are 0 when nothing failed.
int32_t Ogg_DecodeBlock(OggVorbis_File* decoder, char* dst, bool loop, long* readError, int* seekError);
// Appends formatted text (at most 254 characters) to a thread's log under its mutex.
void Ogg_AppendLog(char* log, size_t logSize, bool* pending, CMutex* mutex, const char* format, va_list args);
// Source helpers shared by the workers and the sync groups.
void Ogg_UnqueueAll(uint32_t source);
int32_t Ogg_SourceState(uint32_t source);

// One worker: a thread that serves channelCount channels every 16 ms.
class COggThread {
public:
    COggThread();
    ~COggThread();
    COggThread(const COggThread&) = delete;
    COggThread& operator=(const COggThread&) = delete;

    // Creates the channels of slots 0..count-1 (engine channel slot * stride + index) and starts the thread.
    bool Init(int32_t index, int32_t stride, int32_t count);
    bool StartThread();
    void Release();
    void Quit();
    void Join();
    void WaitSuspended();
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintLog();

    // Main-thread side of the command protocol; each takes the mutex.
    void Play(int32_t slot, CAudioSound* sound, bool loop, float startSeconds);
    void Stop(int32_t slot);
    void Seek(int32_t slot, float seconds);
    void SetPaused(int32_t slot, bool paused);
    bool IsActive(int32_t slot);
    // Forgets the sound in every pending command; returns the worker's pass count for WaitPasses.
    uint32_t ForgetSound(const CAudioSound* sound);
    // Returns once the worker has finished a whole pass begun after the count was taken.
    void WaitPasses(uint32_t start);
    uint32_t Passes() const { return passes.load(); }

    bool IsInitialised() const { return initialised; }
    int32_t GetChannelCount() const { return channelCount; }
    SOggChannel* GetChannel(int32_t slot) { return slot >= 0 && slot < channelCount ? &channels[slot] : nullptr; }

private:
    static int ThreadFunc(CThread* thread);
    void CloseAll();
    void ClearActive(SOggChannel* ch);
    void StartChannel(SOggChannel* ch, bool loop, int32_t seekMs);
    void SeekChannel(SOggChannel* ch, int32_t seekMs);
    void UpdateChannel(SOggChannel* ch, bool loop);
    int32_t FillBuffer(SOggChannel* ch, uint32_t buffer, bool loop);
    // Queues what was filled and plays it; false (the channel closed and ended) when nothing was.
    bool QueueFilled(SOggChannel* ch, bool loop);

    char log[2048];
    bool logPending = false;
    bool quit = false;
    bool initialised = false;
    SOggChannel* channels = nullptr;
    int32_t channelCount = 0;
    int32_t threadIndex = -1;
    uint8_t* commands = nullptr;
    CMutex* mutex = nullptr;
    CThread* thread = nullptr;
    std::atomic<bool> suspended{false};
    std::atomic<uint32_t> passes{0};
};

// The streaming player: one channel per OpenAL source, channel c served by worker c mod 4 in slot c div 4.
class COggAudio {
public:
    COggAudio() = default;
    ~COggAudio();
    COggAudio(const COggAudio&) = delete;
    COggAudio& operator=(const COggAudio&) = delete;

    void Init(int threadCount, int channelCount);
    void Shutdown();
    // The worker of the channel, started on first use; null when it cannot be started.
    COggThread* GetThreadForChannel(int channel, int32_t* slot);
    // Plays the sound on the channel of the source; the slot used, or -1 when it cannot be played.
    int PlaySound(CAudioSound* sound, int channel, bool loop, float startOffset, int syncGroup);
    void StopSound(int channel);
    void PauseSound(int channel);
    void ResumeSound(int channel);
    void SetTrackPosition(int channel, float seconds);
    // Resolves a streamed sound's path and reads its stream information (length, rate, channels, samples).
    void UpdateSoundInfo(CAudioSound* sound);
    // syncGroup -1: the channel's slot in its worker (null before the worker started); else the group's
    // channel of that engine channel among its added sounds (null when none is, or no group has the id).
    SOggChannel* GetChannel(int channel, int syncGroup);
    // Prints the workers' logs and releases the streamed voices whose channel ended.
    void Tick();
    // Returns once no worker refers to the sound any more (its voices were stopped first).
    void ForgetSound(const CAudioSound* sound);
    // Returns once every worker has finished a whole pass begun after the call: each has refilled the
    // buffers its sources had played by then.
    void WaitWholePass();
    void SuspendThreads();
    void ResumeThreads();

    int32_t GetThreadCount() const { return threadCount; }
    int32_t GetChannelTotal() const { return channelTotal; }

    // Sync groups (Audio_SyncGroup): each mixes its sounds on a thread of its own into one source.
    // The new group's id, or -1 when the player was never started.
    int CreateSyncGroup(bool looping);
    void DestroySyncGroup(int id);
    void PlaySyncGroup(int id);
    void StopSyncGroup(int id);
    void PauseSyncGroup(int id);
    void ResumeSyncGroup(int id);
    // Seconds played; -1 for a group that does not exist.
    float GetSyncGroupTrackPosition(int id);
    bool IsSyncGroupPlaying(int id);
    void SetSyncGroupDebug(int id);
    int32_t GetSyncGroupDebug() const { return debugGroup; }
    void DrawSyncGroupDebug();
    COggSyncGroup* GetSyncGroup(int id);

private:
    int PlayInSyncGroup(CAudioSound* sound, int group);
    void DestroySyncGroups();
    void ForgetSyncGroupSound(const CAudioSound* sound);

    COggSyncGroup** syncGroups = nullptr;
    int32_t syncGroupCount = 0;
    int32_t debugGroup = 0;
    COggThread* threads = nullptr;
    int32_t threadCount = 0;
    int32_t channelTotal = 0;
};

extern COggAudio g_OggAudio;

// The process-wide suspend flag that every worker and sync group copies at the top of its period.
bool Ogg_SuspendRequested();

// Decodes the whole Ogg Vorbis data of the sound (its compressed data) into a new OpenAL buffer of 16-bit
// samples and fills its length, sample rate, channels and sample count; 0 when the data is not a stream
// Tremor can decode (with a console line naming the sound's file).
uint32_t DecompressOgg(CAudioSound* sound);
// Reads the stream information of Ogg Vorbis data in memory into the sound; false when it is not valid.
bool Ogg_ReadInfo(CAudioSound* sound, const uint8_t* data, int32_t size);
// Reads the stream information of the sound from its file (streamed) or its compressed data.
void Ogg_ReadSoundInfo(CAudioSound* sound);
