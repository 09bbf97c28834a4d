// Audio_Main: the audio engine over OpenAL: sound assets, voices drawn from a fixed pool of sources,
// playing and controlling sounds, the per-frame update, emitters, the listener and the falloff model.
#pragma once

#include <atomic>
#include <cstdint>

#include "Platform/cARRAY.h"

struct SAudioEmitter;
class CAudioSound;

// ---------------------------------------------------------------------------------------------------
// Ids
// ---------------------------------------------------------------------------------------------------

constexpr int32_t AUDIO_BUFFER_SOUND_BASE = 100000;
constexpr int32_t AUDIO_PLAY_QUEUE_BASE = 200000;
constexpr int32_t AUDIO_STREAM_BASE = 300000;
constexpr int32_t AUDIO_PLAY_ID_BASE = 400000;
// The priority of a voice that is soft-stopping: below any priority a script gives.
constexpr float AUDIO_STOPPING_PRIORITY = -1000000000.0f;

// ---------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------

// One playable sound of any kind (assets here; buffer sounds, play queues and streams in their tables).
class CAudioSound {
public:
    CAudioSound() = default;
    ~CAudioSound();
    CAudioSound(const CAudioSound&) = delete;
    CAudioSound& operator=(const CAudioSound&) = delete;

    // Fills the record from a 36-byte SOND entry (the file name already resolved to its text).
    bool LoadFromChunk(const uint8_t* entry, const char* fileNameText);
    // Deletes the AL buffer when OpenAL knows it; the buffer becomes -1.
    void FreeALBuffer();
    bool IsCompressed() const { return streamed || compressed; }

    char* fileName = nullptr;
    // Read by the sync groups' threads while the main thread changes it.
    std::atomic<float> gain{1.0f};
    float pitch = 1.0f;
    const uint8_t* data = nullptr;  // {u32 length, bytes} inside a file image; not owned
    int32_t bufferId = 0;
    int32_t audoIndex = 0;
    uint32_t alBuffer = 0xFFFFFFFFu;  // -1 or 0: none
    float gainStep = 0.0f;
    int32_t gainStepsLeft = 0;
    bool streamed = false;
    bool compressed = false;
    bool decompressOnLoad = false;
    const uint8_t* compressedData = nullptr;
    int32_t compressedSize = 0;
    char* path = nullptr;
    float length = 0.0f;  // negative: not worked out yet
    int32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t sampleCount = 0;
    float startOffset = 0.0f;
    int32_t group = 0;
    int32_t queueFormat = 0;
    int32_t queueChannels = 0;
    struct SAudioVoice* queueVoice = nullptr;
    bool isQueue = false;
};

// One playing sound, bound to source sourceIndex for its whole life.
struct SAudioVoice {
    bool loop = false;
    bool active = false;
    int32_t stopCountdown = 0;
    bool streamed = false;
    bool stopRequested = false;
    int32_t sourceIndex = -1;
    int32_t playId = 0;
    int32_t soundId = 0;
    float priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    float gainStep = 0.0f;
    int32_t gainStepsLeft = 0;
    int32_t syncGroup = -1;
    uint32_t listenerMask = 1;
    SAudioEmitter* emitter = nullptr;
};

// A movable point that any number of playing sounds share.
struct SAudioEmitter {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    bool active = false;
    float falloffRef = 100.0f;
    float falloffMax = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    int32_t voiceCount = 0;
    SAudioVoice** voices = nullptr;  // memory-manager block; a slot may be null

    void Reset();
    void AddVoice(SAudioVoice* v);
    void RemoveVoice(SAudioVoice* v);
    // Every slot becomes null; the list keeps its length.
    void ClearVoices();
};

// The one listener; its gain is the master gain.
struct SAudioListener {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float lookAt[3] = {0, 0, -1};
    float up[3] = {0, 0, 1};
    float gain = 1.0f;

    // Pushes position, velocity and orientation to OpenAL (nothing without a current context).
    void Apply() const;
    void SetGain(float value);
    float GetGain() const { return gain; }
};

// ---------------------------------------------------------------------------------------------------
// Sound assets and the data file
// ---------------------------------------------------------------------------------------------------

// The SOND chunk with the new audio system.
bool Audio_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// The AUDO chunk: points the data of the sounds of the group into the image: the data file's (an entry
// outside it is a damaged data file), or the file image of the group's record (checked beforehand with
// Audio_SoundDataFits; an entry outside it leaves its sound without data).
bool Audio_WAVs(const uint8_t* body, uint32_t length, const uint8_t* fileBase, int group);
// The same over a file image of imageSize bytes that is not the data file (an audio-group file).
bool Audio_WAVsInImage(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize, int group);
// Whether the chunk's sound data list fits in the chunk and the entries of the group's sounds lie inside the
// image of imageSize bytes (an audio-group file that is not damaged).
bool Audio_SoundDataFits(const uint8_t* body, uint32_t length, const uint8_t* image, uint32_t imageSize, int group);
// Assigns the sounds to their groups and prepares group 0 (game preparation).
void Audio_Prepare();
// Makes the OpenAL side of one sound of the group (also run on a group's loader thread).
void Audio_PrepareSound(CAudioSound* sound, int group);
// The last asset of that name, or -1.
int Audio_FindSound(const char* name);
int Audio_GetSoundCount();
// Any band of ids; null for ids that name nothing.
CAudioSound* Audio_GetSound(int id);
bool Audio_IsPlayQueueId(int id);

// ---------------------------------------------------------------------------------------------------
// The engine
// ---------------------------------------------------------------------------------------------------

// Start-up with the legacy hardware object (kept, not used); needs a current OpenAL context.
void Audio_Init(void* hardware);
// Drops the listener that the process keeps from game to game (for tests, each of which is a program of
// its own).
void Audio_DropListener();
void Audio_Shutdown();
void Audio_CreateSources(int n);
void Audio_SetChannelCount(int n);
bool Audio_UsingNewSystem();
bool Audio_IsOff();

SAudioVoice* Audio_AcquireVoice(int soundId, float priority);
void Audio_ReleaseVoice(SAudioVoice* v);
void Audio_StopVoice(SAudioVoice* v, bool immediate);
// Stops every audio voice (immediate: at once, else the soft stop).
void Audio_StopAll(bool immediate);
SAudioVoice* Audio_GetVoiceByPlayId(int playId);
SAudioVoice* Audio_FindVoiceBySound(int soundId);
int Audio_GetVoiceCount();
SAudioVoice* Audio_GetVoice(int index);
// The OpenAL source of a voice index; 0 outside the pool.
uint32_t Audio_GetSource(int index);
void Audio_CheckALError(const char* tag);
void Audio_DrawSyncGroupDebug();
// Frames of a timed change of timeMs at the current room's speed (30 without a room); at least 1.
int Audio_TimedFrames(int timeMs);
// The next play id of the counter that only grows.
int Audio_TakePlayId();
// The tables of buffer sounds and play queues (Audio_Buffer keeps their records).
cARRAY_CLASS<CAudioSound>& Audio_BufferSoundTable();
cARRAY_CLASS<CAudioSound>& Audio_PlayQueueTable();

// ---------------------------------------------------------------------------------------------------
// Playing and controlling sounds
// ---------------------------------------------------------------------------------------------------

int Audio_PlaySimpleSound(int soundId, double priority, int loop);
int Audio_PlaySoundAt(int soundId, double x, double y, double z, double falloffRef, double falloffMax,
                      double falloffFactor, int loop, double priority);
int Audio_PlaySound(int emitter, int soundId, int loop, double priority);
bool Audio_StartVoice(CAudioSound* sound, SAudioVoice* v);
void Audio_StopSound(int id);
void Audio_PauseSound(int id);
void Audio_ResumeSound(int id);
void Audio_PauseAll();
void Audio_ResumeAll();
void Audio_PauseVoice(SAudioVoice* v);
void Audio_ResumeVoice(SAudioVoice* v);
bool Audio_IsPlaying(int id);
bool Audio_IsPaused(int id);
bool Audio_IsVoicePlaying(const SAudioVoice* v);
bool Audio_IsVoicePaused(const SAudioVoice* v);
bool Audio_Exists(int id);
int Audio_GetType(int id);
const char* Audio_GetName(int id);
void Audio_SoundGain(int id, float gain, int timeMs);
float Audio_SoundGetGain(int id);
void Audio_SoundPitch(int id, float pitch);
float Audio_SoundGetPitch(int id);
void Audio_SetMasterGain(int listener, double gain);
float Audio_GetMasterGain(int listener);
float Audio_SoundLength(int id);
void Audio_SetTrackPosition(int id, float seconds);
float Audio_GetTrackPos(int id);
void Audio_GroupStopAll(int group);
bool Audio_GroupIsIdle(int group);
void Audio_GroupSetGain(int group, float gain, int timeMs);
float Audio_GetSoundBaseGain(int id);
void Audio_ApplyVoiceGain(SAudioVoice* v);
void Audio_ApplySoundGain(int id);
void Audio_VoiceSetGain(SAudioVoice* v, float gain, int timeMs);

// ---------------------------------------------------------------------------------------------------
// Streams and suspension
// ---------------------------------------------------------------------------------------------------

// A stream of an Ogg Vorbis file in the save area or among the game's files: its id, or -1.
int Audio_CreateStream(const char* name);
// 1, or -1 for an id outside the stream band or a slot without a stream.
int Audio_DestroyStream(int id);
bool Audio_IsStreamId(int id);
void Audio_Suspend();
void Audio_Resume();
bool Audio_IsSuspended();
const char* Audio_GetDeviceName();

// ---------------------------------------------------------------------------------------------------
// The per-frame update
// ---------------------------------------------------------------------------------------------------

void Audio_Tick();

// ---------------------------------------------------------------------------------------------------
// Emitters, listener and falloff
// ---------------------------------------------------------------------------------------------------

int Audio_EmitterCreate();
void Audio_EmitterFree(int emitter);
bool Audio_EmitterExists(int emitter);
void Audio_EmitterSetPosition(int emitter, double x, double y, double z);
void Audio_EmitterGetPosition(int emitter, float* x, float* y, float* z);
void Audio_EmitterSetVelocity(int emitter, double vx, double vy, double vz);
void Audio_EmitterGetVelocity(int emitter, float* vx, float* vy, float* vz);
void Audio_EmitterFalloff(int emitter, double falloffRef, double falloffMax, double falloffFactor);
void Audio_EmitterSetGain(int emitter, double gain);
float Audio_EmitterGetGain(int emitter);
void Audio_EmitterSetPitch(int emitter, double pitch);
float Audio_EmitterGetPitch(int emitter);
void Audio_EmitterSetListenerMask(int emitter, uint32_t mask);
uint32_t Audio_EmitterGetListenerMask(int emitter);
int Audio_GetEmitterCount();
void Audio_ListenerSetPosition(int listener, double x, double y, double z);
void Audio_ListenerSetVelocity(int listener, double vx, double vy, double vz);
void Audio_ListenerSetOrientation(int listener, double lookAtX, double lookAtY, double lookAtZ, double upX,
                                  double upY, double upZ);
int Audio_ListenerGetData(int listener);
void Audio_SetFalloffModel(int model);
uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);
uint32_t Audio_SoundGetListenerMask(int id);
void Audio_SoundSetListenerMask(int playId, uint32_t mask);
int Audio_GetListenerInfo(int index);
int Audio_GetListenerCount();
