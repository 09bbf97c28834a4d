// Font_Main: the font registry: every font of the game by its index.
#pragma once

#include <cstdint>

class CFontQV;

// The index lies inside the registry and its slot holds a font.
bool Font_Exists(int index);
// The font of the index, null when out of range or empty.
CFontQV* Font_Get(int index);
// Empties the registry (second-pass start).
void Font_Clear();
// The FONT chunk.
bool Font_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
