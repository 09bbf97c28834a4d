// Colour: conversions between 0xBBGGRR colour numbers, red-green-blue and hue-saturation-value byte
// triples, and the linear mix of two colours.
#include "Files/Base/Colour.h"

#include <cmath>

// All arithmetic is single precision; a value of 0 to 1 becomes a byte by truncating x * 255 + 0.5.
static uint8_t ScaleToByte(float x)
{
    float scaled = x * 255.0f + 0.5f;
    // Written as a negated test so that NaN, for which every comparison is false, gives 0 as well.
    // Converting NaN or a value outside the byte range to uint8_t would be undefined.
    if (!(scaled >= 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

SColourRGB Colour_SetRGB(uint8_t r, uint8_t g, uint8_t b)
{
    // The struct stores blue first, so the initialiser order is the reverse of the parameters.
    return SColourRGB{b, g, r};
}

SColourHSV Colour_SetHSV(uint8_t h, uint8_t s, uint8_t v)
{
    return SColourHSV{h, s, v};
}

SColourRGB Colour_ToRGB(const uint32_t& colour)
{
    return Colour_SetRGB(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

uint32_t Colour_FromRGB(const SColourRGB& rgb)
{
    return uint32_t(rgb.b) * 65536u + uint32_t(rgb.g) * 256u + rgb.r;
}

SColourHSV Colour_ToHSV(uint32_t colour)
{
    return Colour_RGBToHSV(Colour_ToRGB(colour));
}

SColourHSV Colour_RGBToHSV(SColourRGB rgb)
{
    float r = rgb.r / 255.0f, g = rgb.g / 255.0f, b = rgb.b / 255.0f;
    float max = std::fmax(r, std::fmax(g, b));
    float min = std::fmin(r, std::fmin(g, b));
    float delta = max - min;
    // Black has a maximum of 0 and gets saturation 0 here instead of a division by zero.
    float s = max != 0.0f ? delta / max : 0.0f;
    float h = 0.0f;
    // Saturation is 0 exactly when delta is 0, so greys keep hue 0 and never reach the divisions
    // by delta.
    if (s != 0.0f) {
        if (r == max) h = 60.0f * (g - b) / delta;
        else if (g == max) h = 120.0f + 60.0f * (b - r) / delta;
        else h = 240.0f + 60.0f * (r - g) / delta;
        // With red largest and blue above green the angle comes out negative: r 255, g 0, b 128
        // gives about -30.1, which becomes 329.9 and then hue byte 234.
        if (h < 0.0f) h += 360.0f;
    }
    float hue = h * 255.0f / 360.0f + 0.5f;
    uint8_t hueByte = hue >= 255.0f ? 255 : (hue > 0.0f ? static_cast<uint8_t>(hue) : 0);
    return Colour_SetHSV(hueByte, ScaleToByte(s), ScaleToByte(max));
}

uint32_t Colour_FromHSV(const SColourHSV& hsv)
{
    return Colour_FromRGB(Colour_HSVToRGB(hsv));
}

SColourRGB Colour_HSVToRGB(const SColourHSV& hsv)
{
    float h = hsv.h * 360.0f / 255.0f;
    // Hue byte 255 is the full circle. Left at 360 it would give sector 6, fall into the default
    // case and turn a saturated red into magenta.
    if (h == 360.0f) h = 0.0f;
    float s = hsv.s / 255.0f, v = hsv.v / 255.0f;
    float r, g, b;
    if (s == 0.0f) {
        r = g = b = v;
    } else {
        // i is the 60-degree sector and f the position inside it. Hue byte 85 is 120 degrees, so i
        // is 2 and f is 0, and at full saturation and value only green is left.
        int i = static_cast<int>(h / 60.0f);
        float f = h / 60.0f - i;
        float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
        switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    return Colour_SetRGB(ScaleToByte(r), ScaleToByte(g), ScaleToByte(b));
}

static uint8_t MergeChannel(uint8_t c1, uint8_t c2, float amount)
{
    // Mixing 0 and 255 by 0.5 gives 127.5, which rounds to 128 in the default rounding mode. By
    // 2.0 it gives 510, whose low byte is 254.
    float mixed = c1 * (1.0f - amount) + c2 * amount;
    return static_cast<uint8_t>(std::lrintf(mixed) & 0xFF);
}

SColourRGB Colour_MergeRGB(SColourRGB rgb1, SColourRGB rgb2, float amount)
{
    return Colour_SetRGB(MergeChannel(rgb1.r, rgb2.r, amount), MergeChannel(rgb1.g, rgb2.g, amount),
                         MergeChannel(rgb1.b, rgb2.b, amount));
}

uint32_t Colour_Merge(uint32_t colour1, uint32_t colour2, float amount)
{
    return Colour_FromRGB(Colour_MergeRGB(Colour_ToRGB(colour1), Colour_ToRGB(colour2), amount));
}
