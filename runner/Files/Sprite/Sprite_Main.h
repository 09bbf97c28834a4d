// Sprite_Main: the sprite registry (seam: empty until the sprites are built).
#pragma once

#include <cstdint>

// Deletes every sprite (before the data file's chunks are read).
void Sprite_Clear();
// The SPRT chunk.
bool Sprite_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
