// Audio_Ogg: Ogg Vorbis in the audio engine: the whole-file decoding of a sound into one OpenAL buffer and
// the stream information; the streaming player (COggAudio) that plays streamed and compressed sounds on
// worker threads is a seam with no channels yet: such sounds do not start.
#pragma once

#include <cstdint>

class CAudioSound;

// One streaming channel of the player (one per source).
struct SOggChannel {
    int32_t buffersPlayed = 0;
    float seekSeconds = 0.0f;
};

// The streaming player. Until it is built, PlaySound refuses every sound and no channel ever plays, so
// no streamed voice becomes active.
class COggAudio {
public:
    void Init(int threadCount, int channelCount);
    void Shutdown();
    // Plays the sound on the channel of the source; -1 when it cannot be played.
    int PlaySound(CAudioSound* sound, int channel, bool loop, float startOffset, int syncGroup);
    void StopSound(int channel);
    void PauseSound(int channel);
    void ResumeSound(int channel);
    void SetTrackPosition(int channel, float seconds);
    // Reads the stream information of the sound (length, sample rate, channels) into it.
    void UpdateSoundInfo(CAudioSound* sound);
    SOggChannel* GetChannel(int channel, int syncGroup);
    // Prints the worker threads' lines and releases the streamed voices whose channel stopped.
    void Tick();
};

extern COggAudio g_OggAudio;

// Decodes the whole Ogg Vorbis data of the sound (its compressed data) into a new OpenAL buffer of 16-bit
// samples and fills its length, sample rate, channels and sample count; 0 when the data is not a stream
// Tremor can decode (with a console line naming the sound's file).
uint32_t DecompressOgg(CAudioSound* sound);
// Reads the stream information of Ogg Vorbis data in memory into the sound; false when it is not valid.
bool Ogg_ReadInfo(CAudioSound* sound, const uint8_t* data, int32_t size);
