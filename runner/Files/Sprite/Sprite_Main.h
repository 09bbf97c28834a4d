// Sprite_Main: the sprite registry: slots of sprites by index, never reused.
#pragma once

#include <cstdint>

class CSprite;

// True when 0 <= index < count and the slot holds a sprite.
bool Sprite_Exists(int index);
// The slot's sprite; null for an empty slot or an index outside the table.
CSprite* Sprite_Get(int index);
// Appends a slot with a new empty sprite; its index.
int Sprite_CreateNew();
// Deletes every sprite and the table (shut-down).
void Sprite_FreeAll();
// Deletes every sprite (before the data file's chunks are read).
void Sprite_Clear();
// The SPRT chunk.
bool Sprite_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
