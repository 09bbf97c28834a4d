// Audio_Main: the audio system's sound assets (seam: empty until the audio system is built).
#pragma once

#include <cstdint>

// The SOND chunk with the new audio system.
bool Audio_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// The AUDO chunk: points the data of the sounds of the group into the image.
bool Audio_WAVs(const uint8_t* body, uint32_t length, const uint8_t* fileBase, int group);
// Assigns the sounds to their groups and prepares group 0 (game preparation).
void Audio_Prepare();

// ---- Seam until the audio system is built: no voice plays. Replaced by its own.
// Stops every audio voice (free: also releases them).
void Audio_StopAll(bool free);
// ---- end of seam
