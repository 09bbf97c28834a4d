// Path_Main: the path registry (seam: empty until the paths are built).
#pragma once

#include <cstdint>

// Empties the path table (before a load, and at shut-down).
void Path_FreeAll();
// The PATH chunk.
bool Path_LoadChunk(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
