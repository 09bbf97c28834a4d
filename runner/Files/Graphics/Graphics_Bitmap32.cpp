// Graphics_Bitmap32: 32-bit bitmaps of the graphics layer; so far only the colour helpers kept with them.
#include "Files/Graphics/Graphics_Bitmap32.h"

#include <cmath>

uint32_t Colour_AlphaToByte(float alpha)
{
    if (!(alpha > 0.0f)) return 0;
    if (alpha > 1.0f) alpha = 1.0f;
    return static_cast<uint32_t>(alpha * 255.0f);
}

uint32_t Colour_FromBytes(uint8_t a, uint8_t b, uint8_t c, uint32_t alpha)
{
    return (alpha << 24) | (static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(b) << 8) | c;
}

uint32_t Colour_WithAlphaByte(int colour, uint32_t alpha)
{
    return (alpha << 24) | (static_cast<uint32_t>(colour) & 0xFFFFFFu);
}

int Colour_MergeF(int colour1, int colour2, float amount)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        float c1 = static_cast<float>((static_cast<uint32_t>(colour1) >> shift) & 0xFF);
        float c2 = static_cast<float>((static_cast<uint32_t>(colour2) >> shift) & 0xFF);
        long mixed = std::lrintf(c1 * (1.0f - amount) + c2 * amount);
        result |= (static_cast<uint32_t>(mixed) & 0xFF) << shift;
    }
    return static_cast<int>(result);
}
