// Sound_Main: the legacy sound system and the sound hardware under both systems: the OpenAL device and
// context for the whole process, the start and end of the audio engine, the per-frame sound tick, the
// legacy sound table, its hardware samples (one buffer played through four sources in turn) and music
// played by file name.
#pragma once

#include <cstdint>

#include "Files/Sound/CSound.h"

// ---------------------------------------------------------------------------------------------------
// The legacy sound table
// ---------------------------------------------------------------------------------------------------

// Deletes every legacy sound (before the data file's chunks are read).
void Sound_Clear();
// The SOND chunk when the new audio system is not in use; the AUDO chunk likewise.
bool Sound_Init(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
bool Wave_Init(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
int Sound_GetCount();
bool Sound_Exists(int index);
// The sound of that index, null when none.
CSound* Sound_Get(int index);
// A new memory-manager copy of the name, "<undefined>" for a sound that does not exist, null for no name.
char* Sound_GetName(int index);
// The first sound of that name, or -1.
int Sound_Find(const char* name);
// A new sound from the file at a new index: the index, or -1 (the empty sound stays at that index).
int Sound_Add(const char* fileName, int kind, bool preload);
// Loads the sound at index anew from the file; false for an index outside the table or a missing file.
bool Sound_Replace(int index, const char* fileName, int kind, bool preload);
bool Sound_Delete(int index);
// Deletes every sound (shut-down); names and count stay for the next Sound_Clear.
void Sound_FreeAll();

// ---------------------------------------------------------------------------------------------------
// Start, end and the tick
// ---------------------------------------------------------------------------------------------------

// Starts the sound hardware and the audio system (game preparation).
void Sound_Prepare();
// Prepares every legacy sound marked to preload; true.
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

// ---------------------------------------------------------------------------------------------------
// Samples and music
// ---------------------------------------------------------------------------------------------------

// A new row for a sound file image ({u32 length, bytes}, or none for music); its index.
int Sound_CreateSampleFromImage(const uint8_t* entry, int kind);
// A new row with a sample of the bytes (a whole sound file); its index.
int Sound_CreateSampleFromStream(const uint8_t* bytes, int size, int kind);
int Sound_GetSampleCount();
// Plays music when the file name names an ".mp3", ".mid" or ".midi" file, else the row's sample.
void Sound_PlaySample(const char* fileName, int sampleId, bool loop);
void Sound_StopSample(const char* fileName, int sampleId);
bool Sound_IsSamplePlaying(const char* fileName, int sampleId);
void Sound_StopAllSamples();
// A fade over ms (0: the next tick) of a row's sample, or of the music for a music row.
void Sound_SetSampleVolume(int sampleId, double volume, int ms);
void Sound_SetMasterVolume(float volume);
