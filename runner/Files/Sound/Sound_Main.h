// Sound_Main: the legacy sound registry (seam: empty until the legacy sound system is built).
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
