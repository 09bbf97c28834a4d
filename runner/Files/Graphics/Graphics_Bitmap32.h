// Graphics_Bitmap32: 32-bit bitmaps of the graphics layer; so far only the colour helpers kept with them.
#pragma once

#include <cstdint>

// An alpha of 0..1 as its byte: held to 0..1, times 255, truncated toward zero (0.5 gives 127).
uint32_t Colour_AlphaToByte(float alpha);
// alpha << 24 | a << 16 | b << 8 | c.
uint32_t Colour_FromBytes(uint8_t a, uint8_t b, uint8_t c, uint32_t alpha);
// The alpha byte over the low 24 bits of the colour.
uint32_t Colour_WithAlphaByte(int colour, uint32_t alpha);
// Each of the three low bytes mixed as lrint(c1 x (1 - amount) + c2 x amount) in single precision.
int Colour_MergeF(int colour1, int colour2, float amount);
