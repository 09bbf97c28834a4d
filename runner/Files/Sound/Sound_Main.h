// Sound_Main: the sound hardware (the OpenAL device and context for the whole process, the start and
// end of the audio engine, the per-frame sound tick) and the legacy sound registry (seam: empty until
// the legacy sound system is built).
#pragma once

#include <cstdint>

// Deletes every legacy sound (before the data file's chunks are read).
void Sound_Clear();
// The SOND chunk when the new audio system is not in use; the AUDO chunk likewise.
bool Sound_Init(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
bool Wave_Init(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Starts the sound hardware and the audio system (game preparation).
void Sound_Prepare();
// Prepares every legacy sound; true.
bool Sound_PrepareAll();
// The runner's shut-down: stops the audio engine and closes the device.
bool Sound_Quit();
// Once per frame: the hardware's tick, then the audio engine's update.
void SoundTick();

// How the process opens and closes its OpenAL device and context. The default opens the default device
// through freealut; tests install a loopback device. open returns false when no device can be opened.
struct SSoundDeviceHooks {
    bool (*open)();
    void (*close)();
};
void Sound_SetDeviceHooks(const SSoundDeviceHooks& hooks);
// The hooks that open the default device.
SSoundDeviceHooks Sound_DefaultDeviceHooks();

// ---- Seam until the legacy sound system is built: the registry holds no sound. Replaced by its own.
// One legacy sound: its file name (music is played by name) and its hardware sample.
class CSound {
public:
    const char* GetFileName() const { return m_fileName; }
    int GetSampleId() const { return m_sampleId; }
    int GetKind() const { return m_kind; }
    bool GetPreload() const { return m_preload; }

private:
    const char* m_fileName = nullptr;
    int m_sampleId = -1;
    int m_kind = 0;
    bool m_preload = false;
};
// The legacy sound of that index, null when none.
CSound* Sound_Get(int index);
void Sound_PlaySample(const char* fileName, int sampleId, bool loop);
void Sound_StopSample(const char* fileName, int sampleId);
bool Sound_IsSamplePlaying(const char* fileName, int sampleId);
// Loads the sound at index anew from the file; false for an index outside the registry.
bool Sound_Replace(int index, const char* fileName, int kind, bool preload);
// ---- end of seam
