// Colour: conversions between 0xBBGGRR colour numbers, red-green-blue and hue-saturation-value byte
// triples, and the linear mix of two colours.
#pragma once

#include <cstdint>

// Bytes blue, green, red: read as a big-endian 24-bit number it is the colour.
struct SColourRGB {
    uint8_t b, g, r;
};

// Hue (0-255 for 0-360 degrees), saturation and value (0-255 for 0-1).
struct SColourHSV {
    uint8_t h, s, v;
};

SColourRGB Colour_SetRGB(uint8_t r, uint8_t g, uint8_t b);
SColourHSV Colour_SetHSV(uint8_t h, uint8_t s, uint8_t v);
SColourRGB Colour_ToRGB(const uint32_t& colour);
uint32_t Colour_FromRGB(const SColourRGB& rgb);
SColourHSV Colour_ToHSV(uint32_t colour);
SColourHSV Colour_RGBToHSV(SColourRGB rgb);
uint32_t Colour_FromHSV(const SColourHSV& hsv);
SColourRGB Colour_HSVToRGB(const SColourHSV& hsv);
// Per channel c1 (1 - amount) + c2 amount, rounded half to even and kept to its low 8 bits, so amounts
// outside 0 to 1 wrap around.
uint32_t Colour_Merge(uint32_t colour1, uint32_t colour2, float amount);
SColourRGB Colour_MergeRGB(SColourRGB rgb1, SColourRGB rgb2, float amount);
