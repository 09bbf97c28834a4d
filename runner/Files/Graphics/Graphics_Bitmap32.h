// Graphics_Bitmap32: CBitmap32, the runner's plain 32-bit image, and the colour-packing helpers.
#pragma once

#include <cstdint>

class IBitmap;
class MemoryStream;

// ---------------------------------------------------------------------------------------------------
// CBitmap32
// ---------------------------------------------------------------------------------------------------

// The pixel block and its byte count, as GetData hands them out.
struct SBitmap32Data {
    int32_t dataSize;   // width x height x 4 when valid
    uint32_t* pixels;   // memory-manager block; rows top to bottom, each pixel the bytes R, G, B, A
                        // (0xAABBGGRR as a word), the order textures are uploaded in
};

// Unusable input (a null or unsupported bitmap, an unknown stream record, a rectangle that does not fit, a
// size below 1 or past the image limits) gives an invalid bitmap without pixels; operations on an invalid
// bitmap do nothing and its factories return null. The constructors are the static Create functions below,
// each returning a new bitmap that the caller deletes.
class CBitmap32 {
public:
    CBitmap32();
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    // Stream record of version 540 (valid flag, width, height, compressed pixels) or 800 (width, height,
    // sub-stream of pixels); bytes the record does not supply stay zero.
    static CBitmap32* CBitmap32FromStream(MemoryStream* stream);
    static CBitmap32* CBitmap32Copy(const CBitmap32& source);
    // The rectangle (x, y, width, height) of source; it must lie wholly inside source.
    static CBitmap32* CBitmap32Region(const CBitmap32& source, int x, int y, int width, int height);
    // Every pixel the opaque engine colour (0x00BBGGRR); width and height at least 1.
    static CBitmap32* CBitmap32Filled(int width, int height, int colour);
    // Kinds 0 horizontal, 1 vertical, 2 rectangle, 3 ellipse, 4 double horizontal, 5 double vertical.
    static CBitmap32* CBitmap32Gradient(int width, int height, int colour1, int colour2, int kind);
    // An opaque copy of a 24- or 32-bit bitmap.
    static CBitmap32* CBitmap32FromBitmap(IBitmap* bitmap, bool removeBack, bool smooth);
    // A copy of a 32-bit bitmap that keeps its alpha.
    static CBitmap32* CBitmap32FromBitmap32(IBitmap* bitmap, bool removeBack, bool smooth, int ignored);
    static CBitmap32* CBitmap32FromBitmapEx(IBitmap* bitmap, bool removeBack, bool smooth, bool direct);

    void Assign(const CBitmap32& other);
    // Each pixel's alpha becomes min(own alpha, mean of other's red, green and blue) over the common area.
    void SetAlphaFromBitmap(const CBitmap32* other);
    // Nearest-pixel resize; sizes below 1 are refused.
    void Stretch(int newWidth, int newHeight);
    // A new memory-manager block {left, top, right, bottom} of the pixels with alpha above 0, which the
    // caller frees; {0, 0, 0, 0} for an invalid or empty bitmap.
    int32_t* GetBoundingBox() const;
    // New TBitmaps of pixel format 6 (alpha dropped) or 7; null when invalid.
    IBitmap* CreateBitmap24() const;
    IBitmap* CreateBitmap32() const;
    void FreePixels();

    bool IsValid() const { return m_Valid; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const SBitmap32Data* GetData() const { return &m_Data; }
    SBitmap32Data* GetData() { return &m_Data; }

    // The finishing steps of the bitmap constructors.
    void RemoveBackground();
    void FillTransparentColours();
    void SmoothEdges();

private:
    bool AllocatePixels(int width, int height);
    void FromBitmapCore(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha);
    IBitmap* CreateTBitmap(int format) const;

    bool m_Valid;
    int32_t m_Width;
    int32_t m_Height;
    SBitmap32Data m_Data;
};

// ---------------------------------------------------------------------------------------------------
// Colour helpers
// ---------------------------------------------------------------------------------------------------

// Alpha held to 0..1, times 255, truncated (0.5 gives 127).
inline uint32_t Colour_AlphaToByte(float alpha)
{
    if (!(alpha > 0.0f)) return 0;
    if (alpha > 1.0f) alpha = 1.0f;
    return uint32_t(alpha * 255.0f);
}
// alpha << 24 | a << 16 | b << 8 | c.
uint32_t Colour_FromBytes(uint8_t a, uint8_t b, uint8_t c, uint32_t alpha);
// alpha << 24 over the low 24 bits of colour.
inline uint32_t Colour_WithAlphaByte(int colour, uint32_t alpha)
{
    return alpha << 24 | (uint32_t(colour) & 0xFFFFFFu);
}
// Each of the three low bytes mixed by amount, rounded to nearest, in single precision; the top byte 0.
uint32_t Colour_MergeF(int colour1, int colour2, float amount);
