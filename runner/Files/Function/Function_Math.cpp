// Function_Math: the math and string builtins, the comparison epsilon of reals and the UTF-8 routines the rest of the runner shares.
#include "Files/Function/Function_Math.h"

double g_MathEpsilon = 1e-10;

// ---------------------------------------------------------------------------------------------------
// UTF-8 routines
// ---------------------------------------------------------------------------------------------------

uint16_t UTF8_DecodeChar(const char** cursor)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    unsigned b0 = p[0];
    if (b0 < 0x80) {
        *cursor += 1;
        return static_cast<uint16_t>(b0);
    }
    // A continuation byte that is the terminator ends the character there, so the next read sees it.
    int length = (b0 & 0x20) ? 3 : 2;
    unsigned value = (length == 3) ? (b0 & 0x0F) : (b0 & 0x1F);
    int used = 1;
    for (; used < length && p[used] != 0; ++used) value = (value << 6) | (p[used] & 0x3F);
    value <<= 6 * (length - used);
    *cursor += used;
    return static_cast<uint16_t>(value);
}

void UTF8_EncodeChar(char** cursor, uint16_t ch)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(*cursor);
    if (ch < 0x80) {
        p[0] = static_cast<unsigned char>(ch);
        *cursor += 1;
    } else if (ch < 0x800) {
        p[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        *cursor += 2;
    } else {
        p[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
        p[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        *cursor += 3;
    }
}

int UTF8_Length(const char* text)
{
    if (text == nullptr) return 0;
    int count = 0;
    while (*text != 0) {
        UTF8_DecodeChar(&text);
        ++count;
    }
    return count;
}
