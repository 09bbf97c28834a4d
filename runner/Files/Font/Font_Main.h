// Font_Main: the font registry (seam: empty until the fonts are built).
#pragma once

#include <cstdint>

// Empties the registry (second-pass start).
void Font_Clear();
// The FONT chunk.
bool Font_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
