// Font_Main: the font registry: every font of the game by its index, the FONT chunk of the data file, the
// fonts that scripts add at run time, and the FreeType library that font files are read with.
#pragma once

#include <cstdint>

class CFontQV;
struct FT_LibraryRec_;

// Starts FreeType (once) and empties the registry (second-pass start).
void Font_Clear();
// The FONT chunk: {N, N record offsets, the records, a table of 256 16-bit character codes at the end}.
// False, with the damage recorded, when a count or offset reaches outside the file.
bool Font_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);

int Font_GetCount();
// The index lies inside the registry and its slot holds a font.
bool Font_Exists(int index);
// The font of the index, null when out of range or empty.
CFontQV* Font_Get(int index);
// The slot's name; "<undefined>" when out of range or empty.
const char* Font_GetName(int index);
// The lowest index whose slot holds a font of that name (case-sensitive); -1 when none.
int Font_Find(const char* name);

// New fonts take a new slot at the end, named "__newfont" and their index; each returns that index.
int Font_Add(const char* name, int size, bool bold, bool italic, int first, int last);
// Frame j of the sprite gets the character of entry first + j of the data file's character table.
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
// chars (UTF-8) gives the character of each frame in order.
int Font_AddSpriteExt(int sprite, const char* chars, bool proportional, int separation);
// A new font in an existing slot (index inside the registry), which keeps its name; false otherwise.
bool Font_Replace(int index, const char* name, int size, bool bold, bool italic, int first, int last);
// Frame j gets the character first + j.
bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int index, int sprite, const char* chars, bool proportional, int separation);
// Deletes the font and empties its slot; the slot is never reused.
bool Font_Delete(int index);

void Font_InitTextures();
void Font_FreeTextures();
// Shut-down: textures, then every font.
void Font_FreeAll();

// The library handle; null when FreeType could not be started.
FT_LibraryRec_* Font_FreeTypeLibrary();
