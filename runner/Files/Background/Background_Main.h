// Background_Main: the background registry (seam: empty until the backgrounds are built).
#pragma once

#include <cstdint>

// Empties the registry (second-pass start).
void Background_Init();
// The BGND chunk.
bool Background_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
