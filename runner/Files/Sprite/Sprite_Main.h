// Sprite_Main: the sprite registry: slots of sprites by index, never reused, with their names.
#pragma once

#include <cstdint>

class MemoryStream;

class CSprite;

// ---- Lifecycle

// Deletes every sprite and name (before the data file's chunks are read).
void Sprite_Clear();
// The stream form of the sprite list: version 400 (rows inline) or 800 (each row a compressed block), the
// count, then per slot an exists flag and, when set, the name and the sprite's stream record. The list is
// emptied first; false for another version, a count or block the stream cannot hold, or a refused sprite
// record, with the slots read so far kept.
bool Sprite_LoadStream(MemoryStream* stream);
// The SPRT chunk: {count, count record offsets}; false with the damage recorded when a record is damaged.
bool Sprite_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Textures and own texture-page entries of every sprite with bitmaps, once the graphics device exists.
void Sprite_InitTextures();
void Sprite_FreeTextures();
// Deletes every sprite; the count becomes 0.
void Sprite_DeleteAll();
// Shut-down: names, textures, sprites.
void Sprite_FreeAll();

// ---- Lookups (never report)

int Sprite_Count();
// True when 0 <= index < count and the slot holds a sprite.
bool Sprite_Exists(int index);
// The slot's sprite; null for an empty slot or an index outside the table.
CSprite* Sprite_Get(int index);
// The slot's name; "<undefined>" for an empty slot or an index outside the table.
const char* Sprite_GetName(int index);
// The lowest index whose sprite has exactly this name (case matters); -1 when none.
int Sprite_Find(const char* name);

// ---- Run-time additions (new slots are named "__newsprite" and their index)

// A new sprite from an image file of the save area or the bundle; -1 (and no new slot) when the file
// is missing or does not decode. An address of the web ("http://", "https://") gets its slot at once and
// is downloaded: the reply is decoded into the slot and an Image Loaded async event (60) reports it with
// a map of "filename", "id", "http_status" and "status".
int Sprite_Add(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorig,
               int yorig);
// Replaces the sprite of a slot (an empty slot gets one) from an image file; false when the index is
// outside the table or the file is missing or does not decode. An address is downloaded into the slot as
// for Sprite_Add, and the answer is false at once.
bool Sprite_Replace(int index, const char* name, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xorig, int yorig);
// As Sprite_Add and Sprite_Replace, keeping the image's own alpha (no background removal or smoothing).
int Sprite_AddAlpha(const char* name, int frames, bool precise, bool preload, int xorig, int yorig);
bool Sprite_ReplaceAlpha(int index, const char* name, int frames, bool precise, bool preload, int xorig, int yorig);
// Appends a slot with a new empty sprite; its index.
int Sprite_CreateNew();
// A new sprite cut from a strip of 32-bit pixels; its index.
int Sprite_CreateFromPixels(const uint32_t* pixels, int width, int height, int frames, bool precise, bool smooth,
                            int xorig, int yorig);
// Deletes the sprite of a slot; the slot stays empty. False when it holds none.
bool Sprite_Delete(int index);
// A copy of a bitmap sprite in a new slot; -1 when the index holds no sprite.
int Sprite_Duplicate(int index);
// The source sprite copied into the destination slot (made when empty); false when either is not valid.
bool Sprite_Assign(int dest, int src);
