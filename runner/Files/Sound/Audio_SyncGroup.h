// Audio_SyncGroup: sync groups, which decode several Ogg Vorbis sounds on a thread of their own and mix them
// sample by sample into one OpenAL source, so that the layers of a piece of music play in exact step.
#pragma once

#include <atomic>
#include <cstdint>

#include "Files/Sound/Audio_Ogg.h"

class CAudioSound;
class CMutex;
class CThread;

class COggSyncGroup {
public:
    COggSyncGroup();
    ~COggSyncGroup();
    COggSyncGroup(const COggSyncGroup&) = delete;
    COggSyncGroup& operator=(const COggSyncGroup&) = delete;

    // Makes the channels, the mix buffer, the source and its two buffers, and starts the thread.
    bool Init(int32_t index, int32_t capacity, bool loop);
    // Adds the sound in the next slot; slot receives it (the capacity when the group is full).
    void Add(int32_t* slot, CAudioSound* sound, bool loop, float startSeconds);
    void Play();
    void Stop();
    void Pause();
    void Resume();
    // Ends the thread (which stops the source and closes the streams), prints the log, frees everything.
    void Quit();
    // Drops the sound from every slot; returns once the thread no longer uses it.
    void ForgetSound(const CAudioSound* sound);

    bool IsInitialised() const { return initialised; }
    bool IsPlaying() const { return playing; }
    int32_t GetAddedCount() const { return addedCount; }
    int32_t GetCapacity() const { return capacity; }
    int32_t GetFails() const { return fails.load(); }
    uint32_t GetSource() const { return source; }
    int64_t GetMixPosition() const { return mixPosition.load(); }
    // The group position, in samples per channel, from which the track position counts the source's offset:
    // the end of the blocks mixed so far.
    int64_t GetReportPosition() const { return reportPosition.load(); }
    // The sound of a slot as the main thread last added it (null for none).
    CAudioSound* GetSound(int32_t slot);
    int64_t GetSampleCount(int32_t slot) const;
    // Whether the slot's stream counts as playing (set when it is added, cleared when it fails or ends).
    bool IsChannelActive(int32_t slot);
    // The first channel among the slots of the added sounds whose engine channel is the given one; null when
    // none is (a group's channels have none: -1).
    SOggChannel* FindChannel(int32_t channelIndex) const;
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FlushLog();

private:
    static int ThreadFunc(CThread* thread);
    void Release();
    bool StartThread();
    void CloseAll();
    void ClearActive(SOggChannel* ch);
    void OpenChannels(int32_t n);
    void MixChannels(int32_t n, bool loop);
    int32_t DecodeAndMix(SOggChannel* ch, bool loop);
    void MixBlock(const int16_t* samples, int32_t bytes, float from, float to);
    void Start(int32_t* n);
    void Refill(int32_t n);
    bool FormatFromStreams(int32_t n);

    char log[2048];
    bool logPending = false;
    bool quit = false;
    bool initialised = false;
    SOggChannel* channels = nullptr;
    int32_t capacity = 0;
    int32_t addedCount = 0;
    int32_t groupIndex = -1;
    std::atomic<int64_t> reportPosition{0};
    std::atomic<int64_t> mixPosition{0};
    std::atomic<int32_t> fails{0};
    uint8_t* commands = nullptr;
    CMutex* mutex = nullptr;
    CThread* thread = nullptr;
    std::atomic<bool> suspended{false};
    bool stopRequest = false;
    bool playRequest = false;
    bool pauseRequest = false;
    bool resumeRequest = false;
    bool looping = false;
    bool playing = false;
    uint8_t* mixBuffer = nullptr;
    uint8_t* halves[2] = {nullptr, nullptr};
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int32_t currentHalf = 0;
    // The thread's own: the OpenAL format and rate of the mix and the samples per channel of one block.
    int32_t format = 0;
    int32_t rate = 0;
    int32_t blockSamples = 0;
    std::atomic<uint32_t> passes{0};
};

// ---------------------------------------------------------------------------------------------------
// The front end behind the audio_*_sync_group builtins
// ---------------------------------------------------------------------------------------------------

// The new group's id; -1 when the streaming player was never started.
int Audio_CreateSyncGroup(bool looping);
void Audio_DestroySyncGroup(int group);
// Adds a compressed or streamed sound to the group: its track number, or -1.
int Audio_PlayInSyncGroup(int group, int soundId);
void Audio_StartSyncGroup(int group);
void Audio_StopSyncGroup(int group);
void Audio_PauseSyncGroup(int group);
void Audio_ResumeSyncGroup(int group);
float Audio_GetSyncGroupTrackPos(int group);
bool Audio_IsSyncGroupPlaying(int group);
