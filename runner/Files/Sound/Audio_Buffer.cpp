// Audio_Buffer: sounds made from the PCM samples of engine buffers, and play queues that play such sounds
// one after another on one voice, telling the game through the audio playback event as each one ends.
#include "Files/Sound/Audio_Buffer.h"

#include <AL/al.h>

#include <cstdint>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Run/Run_Async.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/Support_Data_Structures.h"

// ---------------------------------------------------------------------------------------------------
// Formats
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr int AUDIO_MONO = 0;
constexpr int AUDIO_STEREO = 1;
constexpr int AUDIO_3D = 2;
constexpr int RATE_MIN = 1000;
constexpr int RATE_MAX = 48000;
// A new queue voice: as a simple play at priority 10.
constexpr float QUEUE_PRIORITY = 10.0f;
constexpr float QUEUE_MAX_DISTANCE = 100000.0f;
// The buffer-sound table grows this many slots at a time.
constexpr int32_t BUFFER_SOUND_GROWTH = 16;

bool SupportedType(int dataType)
{
    return dataType == BUFFER_U8 || dataType == BUFFER_S16;
}

bool SupportedChannels(int channels)
{
    return channels == AUDIO_MONO || channels == AUDIO_STEREO || channels == AUDIO_3D;
}

int ClampRate(int rate)
{
    if (rate < RATE_MIN) return RATE_MIN;
    if (rate > RATE_MAX) return RATE_MAX;
    return rate;
}

ALenum ALFormat(int dataType, int channels)
{
    bool stereo = channels == AUDIO_STEREO;
    if (dataType == BUFFER_U8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

bool HasALBuffer(const CAudioSound* sound)
{
    return sound->alBuffer != 0 && sound->alBuffer != 0xFFFFFFFFu;
}

// The first null slot, else a new one after growing the table by growth slots.
int32_t TakeSlot(cARRAY_CLASS<CAudioSound>& table, int32_t growth)
{
    int32_t length = table.GetLength();
    for (int32_t i = 0; i < length; i++)
        if (table.Get(i) == nullptr) return i;
    table.SetLength(length + growth);
    for (int32_t i = length; i < length + growth; i++) table.Set(i, nullptr);
    return length;
}

CAudioSound* GetQueue(int id)
{
    cARRAY_CLASS<CAudioSound>& queues = Audio_PlayQueueTable();
    // The slot is worked out once the id is known to be a queue's: any other id could overflow it.
    if (!Audio_IsPlayQueueId(id)) return nullptr;
    int32_t slot = id - AUDIO_PLAY_QUEUE_BASE;
    if (slot >= queues.GetLength()) return nullptr;
    return queues.Get(slot);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Buffer sounds
// ---------------------------------------------------------------------------------------------------

int Audio_CreateBufferSound(int bufferId, int dataType, int rate, int offset, int length, int channels)
{
    if (!SupportedType(dataType)) {
        ShowErrorMessage("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    IBuffer* buffer = BufferPool_Get(bufferId);
    if (buffer == nullptr) {
        g_Console.Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferId);
        return -1;
    }
    int32_t used = buffer->GetUsedSize();
    if (used == 0) {
        g_Console.Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferId);
        return -1;
    }
    rate = ClampRate(rate);
    if (!SupportedChannels(channels)) {
        ShowErrorMessage("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    int start = offset < 0 ? 0 : offset;
    // A negative length passes this test: OpenAL refuses its size below, and that error is reported.
    if (int64_t(start) + int64_t(length) > int64_t(used)) {
        g_Console.Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                         offset, length);
        return -1;
    }
    if (length == 0) length = used - start;

    cARRAY_CLASS<CAudioSound>& table = Audio_BufferSoundTable();
    int32_t slot = TakeSlot(table, BUFFER_SOUND_GROWTH);
    CAudioSound* sound = new CAudioSound();
    ALuint alBuffer = 0;
    // Without audio there is no OpenAL context: the sound exists, silent, and can never be queued.
    if (!Audio_IsOff()) {
        alGenBuffers(1, &alBuffer);
        Audio_CheckALError("Audio_CreateBufferSound(1)");
        alBufferData(alBuffer, ALFormat(dataType, channels), buffer->GetData() + start, length, rate);
        Audio_CheckALError("Audio_CreateBufferSound(2)");
    }
    sound->alBuffer = alBuffer;
    sound->channels = channels == AUDIO_STEREO ? 2 : 1;
    sound->bufferId = bufferId;
    sound->sampleRate = rate;
    int bytesPerSample = dataType == BUFFER_U8 ? 1 : 2;
    sound->length = static_cast<float>(double(length) / (double(rate) * sound->channels * bytesPerSample));
    sound->gain = 1.0f;
    sound->pitch = 1.0f;
    sound->group = 0;
    table.Set(slot, sound);
    buffer->AddUse();
    return AUDIO_BUFFER_SOUND_BASE + slot;
}

bool Audio_FreeBufferSound(int id)
{
    cARRAY_CLASS<CAudioSound>& table = Audio_BufferSoundTable();
    if (id < AUDIO_BUFFER_SOUND_BASE) return false;
    int32_t slot = id - AUDIO_BUFFER_SOUND_BASE;
    if (slot >= table.GetLength() || table.Get(slot) == nullptr) return false;
    for (int32_t i = 0; i < Audio_GetVoiceCount(); i++) {
        SAudioVoice* v = Audio_GetVoice(i);
        if (v->soundId == id) Audio_StopVoice(v, true);
    }
    CAudioSound* sound = table.Get(slot);
    IBuffer* buffer = BufferPool_Get(sound->bufferId);
    if (buffer != nullptr) buffer->ReleaseUse();
    delete sound;
    table.Set(slot, nullptr);
    return true;
}

void Audio_ReleaseBufferUses()
{
    cARRAY_CLASS<CAudioSound>& table = Audio_BufferSoundTable();
    for (int32_t i = 0; i < table.GetLength(); i++) {
        CAudioSound* sound = table.Get(i);
        IBuffer* buffer = sound != nullptr ? BufferPool_Get(sound->bufferId) : nullptr;
        if (buffer != nullptr) buffer->ReleaseUse();
    }
}

// ---------------------------------------------------------------------------------------------------
// Play queues
// ---------------------------------------------------------------------------------------------------

int Audio_CreatePlayQueue(int dataType, int rate, int channels)
{
    if (!SupportedChannels(channels)) {
        ShowErrorMessage("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    rate = ClampRate(rate);
    if (!SupportedType(dataType)) {
        ShowErrorMessage("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    cARRAY_CLASS<CAudioSound>& queues = Audio_PlayQueueTable();
    int32_t slot = TakeSlot(queues, 1);
    CAudioSound* queue = new CAudioSound();
    queue->isQueue = true;
    queue->alBuffer = 0;
    queue->length = 0.0f;
    queue->sampleRate = rate;
    queue->queueFormat = dataType;
    queue->queueChannels = channels;
    queue->queueVoice = nullptr;
    queues.Set(slot, queue);
    int id = AUDIO_PLAY_QUEUE_BASE + slot;
    g_Console.Output("create queue %d\n", id);
    return id;
}

namespace {

// The queue's own voice: found again by its sound id, so that a voice the pool has since given to another
// sound is never fed; a new one is set up as a simple play when there is none.
SAudioVoice* QueueVoice(CAudioSound* queue, int queueId)
{
    SAudioVoice* v = Audio_FindVoiceBySound(queueId);
    if (v != nullptr) {
        queue->queueVoice = v;
        return v;
    }
    v = Audio_AcquireVoice(queueId, QUEUE_PRIORITY);
    if (v == nullptr) return nullptr;
    v->playId = Audio_TakePlayId();
    v->soundId = queueId;
    v->loop = false;
    v->gain = 1.0f;
    v->gainStepsLeft = 0;
    v->listenerMask = 1;
    v->priority = QUEUE_PRIORITY;
    v->streamed = false;
    ALuint source = Audio_GetSource(v->sourceIndex);
    alSourcef(source, AL_MAX_DISTANCE, QUEUE_MAX_DISTANCE);
    alSourcef(source, AL_GAIN, queue->gain);
    alSourcef(source, AL_PITCH, queue->pitch);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    queue->queueVoice = v;
    return v;
}

}  // namespace

int Audio_QueueBufferSound(int queueId, int bufferId, int offset, int length)
{
    if (Audio_IsOff() || !Audio_UsingNewSystem()) return -1;
    CAudioSound* queue = GetQueue(queueId);
    if (queue == nullptr) {
        g_Console.Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    int soundId = Audio_CreateBufferSound(bufferId, queue->queueFormat, queue->sampleRate, offset, length,
                                          queue->queueChannels);
    CAudioSound* sound = Audio_GetSound(soundId);
    if (soundId < AUDIO_BUFFER_SOUND_BASE || sound == nullptr) {
        g_Console.Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    SAudioVoice* v = QueueVoice(queue, queueId);
    if (v == nullptr) {
        // No voice to be had: nothing is queued.
        Audio_FreeBufferSound(soundId);
        return -1;
    }
    ALuint source = Audio_GetSource(v->sourceIndex);
    // A stopped source counts every buffer queued on it as played: what it did play is collected first, and
    // the rewound source keeps the new buffer until the queue is played again.
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
        Audio_ProcessQueueBuffers(v, queueId, false);
        alSourceRewind(source);
    }
    if (HasALBuffer(sound)) {
        ALuint alBuffer = sound->alBuffer;
        alSourceQueueBuffers(source, 1, &alBuffer);
        if (alGetError() != AL_NO_ERROR) g_Console.Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        alSourcei(source, AL_LOOPING, AL_FALSE);
    }
    if (alGetError() != AL_NO_ERROR) g_Console.Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return v->playId;
}

void Audio_ProcessQueueBuffers(SAudioVoice* v, int queueId, bool shutdown)
{
    // Only play queues queue buffers of their own; a streamed voice's queue belongs to its worker.
    if (v == nullptr || !Audio_IsPlayQueueId(queueId)) return;
    ALuint source = Audio_GetSource(v->sourceIndex);
    if (source == 0) return;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    cARRAY_CLASS<CAudioSound>& table = Audio_BufferSoundTable();
    // The async stage delivers the newest request first: the events are posted once every finished
    // buffer is known, from the last to finish to the first, so that the game receives them in the order
    // the buffers finished.
    std::vector<int> maps;
    for (ALint k = 0; k < processed; k++) {
        ALuint alBuffer = 0;
        alSourceUnqueueBuffers(source, 1, &alBuffer);
        int bufferId = -1;
        for (int32_t i = 0; i < table.GetLength(); i++) {
            CAudioSound* sound = table.Get(i);
            if (sound == nullptr || sound->alBuffer != alBuffer) continue;
            bufferId = sound->bufferId;
            Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE + i);
            break;
        }
        if (!Audio_IsPlayQueueId(v->soundId)) continue;
        maps.push_back(BuildDsMap(3, "queue_id", double(queueId), nullptr, "buffer_id", double(bufferId), nullptr,
                                  "queue_shutdown", shutdown ? 1.0 : 0.0, nullptr));
    }
    for (size_t k = maps.size(); k > 0; k--) Async_PostDsMapEvent(maps[k - 1], AUDIO_PLAYBACK_EVENT);
}

void Audio_QueueStep()
{
    cARRAY_CLASS<CAudioSound>& queues = Audio_PlayQueueTable();
    for (int32_t i = 0; i < queues.GetLength(); i++) {
        if (queues.Get(i) == nullptr) continue;
        int queueId = AUDIO_PLAY_QUEUE_BASE + i;
        SAudioVoice* v = Audio_FindVoiceBySound(queueId);
        if (v != nullptr) Audio_ProcessQueueBuffers(v, queueId, false);
    }
}

bool Audio_FreePlayQueue(int id)
{
    CAudioSound* queue = GetQueue(id);
    if (queue == nullptr) return false;
    SAudioVoice* v = Audio_FindVoiceBySound(id);
    if (v != nullptr) {
        // Playing and stopping marks every buffer still queued as processed.
        ALuint source = Audio_GetSource(v->sourceIndex);
        alSourcePlay(source);
        alSourceStop(source);
        Audio_ProcessQueueBuffers(v, id, true);
        Audio_StopVoice(v, true);
    }
    cARRAY_CLASS<CAudioSound>& queues = Audio_PlayQueueTable();
    int32_t slot = id - AUDIO_PLAY_QUEUE_BASE;
    delete queues.Get(slot);
    queues.Set(slot, nullptr);
    return true;
}
