// Audio_OggStream: the music player: one piece of Ogg Vorbis music at a time through a source of its own,
// refilled once per frame on the main thread, and the music wrappers that the legacy sound layer calls.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cstdint>
#include <cstdio>

class OggStream {
public:
    OggStream() = default;
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    // Plays the Ogg file named like the music file (its last four characters replaced by ".ogg").
    bool Play(const char* name, bool loop);
    bool Open(const char* path, bool loop);
    void Close();
    void Pause();
    void Resume();
    void SetGain(float value);
    bool IsPlaying() const { return playing; }
    bool IsSourcePlaying() const;
    // The per-frame refill.
    void Update();
    // Closes the stream and deletes the source and buffers.
    void Destroy();

private:
    void Release();
    void UnqueueAll();
    bool Start();
    bool FillBuffer(uint32_t buffer);
    void Prefetch(int32_t bytes);
    void Refill(int32_t elapsedMs);
    static void CheckALError();

    FILE* file = nullptr;
    int64_t lastUpdate = 0;
    int32_t prefetched = 0;
    bool playing = false;
    bool created = false;
    bool streaming = false;
    bool loop = false;
    float gain = 1.0f;
    OggVorbis_File decoder{};
    vorbis_info* info = nullptr;
    uint32_t buffers[2] = {0, 0};
    uint32_t source = 0;
    int32_t format = 0;
};

extern OggStream g_OggStream;

// The music wrappers of the audio engine.
void OpenAL_PlayMP3(const char* name, bool loop);
void OpenAL_PauseMP3();
void OpenAL_ResumeMP3();
void OpenAL_StopMP3();
void OpenAL_SetMP3Volume(float volume);
bool OpenAL_IsMP3Playing();
void OpenAL_UpdateMP3();
void OpenAL_ReleaseMP3();
