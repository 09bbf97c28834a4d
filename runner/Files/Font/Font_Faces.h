// Font_Faces: the search over the faces of a font file held in memory for the one of a given style.
#pragma once

#include <cstdint>

// FreeType style flags of a face.
constexpr int FONT_STYLE_ITALIC = 1;
constexpr int FONT_STYLE_BOLD = 2;

// The index of the first face of the font file whose style flags equal style, trying faces 0, 1, ... up to
// the file's face count; -1 when none does, or when the bytes are no font FreeType can open.
int Font_FindFaceWithStyle(const uint8_t* bytes, int size, int style);
