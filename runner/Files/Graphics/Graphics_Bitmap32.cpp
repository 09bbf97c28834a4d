// Graphics_Bitmap32: CBitmap32, the runner's plain 32-bit image, and the colour-packing helpers.
#include "Files/Graphics/Graphics_Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// The integer at the start of the stream selects the layout: a compressed pixel block for the
// first value, an uncompressed sub-stream for the second. Another value yields an invalid bitmap.
constexpr int STREAM_VERSION_COMPRESSED = 540;
constexpr int STREAM_VERSION_SUBSTREAM = 800;
constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr uint32_t ALPHA_STEP = 0x20000000u;   // 32 of alpha, in the top byte

// An engine colour 0x00BBGGRR as an opaque pixel: the bytes red, green, blue, alpha in memory, the order
// the textures are uploaded in.
uint32_t EngineToPixel(uint32_t colour)
{
    // The top byte of the engine colour is dropped before the alpha is set, so stray bits there
    // cannot leak in: 0x000000FF becomes 0xFF0000FF.
    return OPAQUE | (colour & 0xFFFFFFu);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------------

CBitmap32::CBitmap32() : m_Valid(false), m_Width(0), m_Height(0), m_Data{0, nullptr} {}

CBitmap32::~CBitmap32()
{
    FreePixels();
}

// Releases the pixels and makes the bitmap invalid, but width and height keep their old values.
// Code must therefore test m_Valid before it relies on the size. A repeated call finds the null
// pointer and does nothing.
void CBitmap32::FreePixels()
{
    if (m_Data.pixels == nullptr) return;
    MemoryManager::Free(m_Data.pixels);
    m_Data.pixels = nullptr;
    m_Data.dataSize = 0;
    m_Valid = false;
}

// A valid bitmap of that size with zero-filled pixels; false, leaving it invalid, for an unusable size.
bool CBitmap32::AllocatePixels(int width, int height)
{
    // The old pixels go first, so a refused size leaves an invalid bitmap and not the previous
    // image.
    FreePixels();
    if (!Image_SizeAllowed(width, height)) return false;
    m_Valid = true;
    m_Width = width;
    m_Height = height;
    // Four bytes per pixel with no padding between rows: 64 by 32 takes 8192 bytes. The row
    // arithmetic elsewhere in the class relies on this tight layout.
    m_Data.dataSize = width * height * 4;
    m_Data.pixels = static_cast<uint32_t*>(MemoryManager::Alloc(uint32_t(m_Data.dataSize), __FILE__, __LINE__, true));
    return true;
}

// Returns a new bitmap that the caller owns, also on failure. A null stream, an unknown version or
// a refused size shows only as m_Valid being false.
CBitmap32* CBitmap32::CBitmap32FromStream(MemoryStream* stream)
{
    auto* bitmap = new CBitmap32();
    if (stream == nullptr) return bitmap;
    int version = stream->ReadInteger();
    if (version == STREAM_VERSION_COMPRESSED) {
        // A false flag means that no image follows, so neither size nor pixels are read.
        if (!stream->ReadBoolean()) return bitmap;
        int width = stream->ReadInteger();
        int height = stream->ReadInteger();
        if (!bitmap->AllocatePixels(width, height)) return bitmap;
        // A block that does not inflate leaves the pixels zero.
        MemoryStream* inflated = ZDecompressStream(stream);
        if (inflated != nullptr) inflated->Read(bitmap->m_Data.pixels, bitmap->m_Data.dataSize);
        MemoryStream_Delete(inflated);
    } else if (version == STREAM_VERSION_SUBSTREAM) {
        int width = stream->ReadInteger();
        int height = stream->ReadInteger();
        if (!bitmap->AllocatePixels(width, height)) return bitmap;
        MemoryStream* pixels = stream->ReadSubStream();
        // The byte count comes from the checked dimensions and not from the sub-stream, so surplus
        // data cannot run past the pixel buffer.
        pixels->Read(bitmap->m_Data.pixels, bitmap->m_Data.dataSize);
        MemoryStream_Delete(pixels);
    }
    return bitmap;
}

CBitmap32* CBitmap32::CBitmap32Copy(const CBitmap32& source)
{
    auto* bitmap = new CBitmap32();
    bitmap->Assign(source);
    return bitmap;
}

CBitmap32* CBitmap32::CBitmap32Region(const CBitmap32& source, int x, int y, int width, int height)
{
    auto* bitmap = new CBitmap32();
    // The sums are made in 64 bits, so a large x plus width cannot wrap round and pass the test.
    // In a source 100 wide, x = 90 with width 10 fits and width 11 does not. The allocation comes
    // last, so it happens only for a region that lies inside the source.
    if (!source.m_Valid || x < 0 || y < 0 || width < 1 || height < 1 || int64_t(x) + width > source.m_Width ||
        int64_t(y) + height > source.m_Height || !bitmap->AllocatePixels(width, height)) {
        return bitmap;
    }
    for (int row = 0; row < height; row++) {
        // Rows are copied one at a time because the source rows are m_Width pixels apart and those
        // of the region only width.
        memcpy(bitmap->m_Data.pixels + int64_t(row) * width,
               source.m_Data.pixels + int64_t(y + row) * source.m_Width + x, size_t(width) * 4);
    }
    return bitmap;
}

CBitmap32* CBitmap32::CBitmap32Filled(int width, int height, int colour)
{
    auto* bitmap = new CBitmap32();
    // Sizes below 1 are raised to 1, so a request for 0 by 0 gives a single pixel. A size that is
    // too large still ends in an invalid bitmap.
    if (!bitmap->AllocatePixels(std::max(width, 1), std::max(height, 1))) return bitmap;
    std::fill_n(bitmap->m_Data.pixels, bitmap->m_Data.dataSize / 4, EngineToPixel(uint32_t(colour)));
    return bitmap;
}

// Accepts 24-bit and 32-bit bitmaps and makes the pixels opaque, ignoring alpha in the source.
// CBitmap32FromBitmap32 takes 32-bit bitmaps only and keeps their alpha.
CBitmap32* CBitmap32::CBitmap32FromBitmap(IBitmap* bitmap, bool removeBack, bool smooth)
{
    auto* result = new CBitmap32();
    result->FromBitmapCore(bitmap, removeBack, smooth, false);
    return result;
}

// The last parameter is ignored; CBitmap32FromBitmapEx passes 0 for it.
CBitmap32* CBitmap32::CBitmap32FromBitmap32(IBitmap* bitmap, bool removeBack, bool smooth, int)
{
    auto* result = new CBitmap32();
    result->FromBitmapCore(bitmap, removeBack, smooth, true);
    return result;
}

CBitmap32* CBitmap32::CBitmap32FromBitmapEx(IBitmap* bitmap, bool removeBack, bool smooth, bool direct)
{
    return direct ? CBitmap32FromBitmap32(bitmap, removeBack, smooth, 0)
                  : CBitmap32FromBitmap(bitmap, removeBack, smooth);
}

// keepAlpha copies the rows of a 32-bit bitmap unchanged; otherwise 24- and 32-bit pixels become opaque.
void CBitmap32::FromBitmapCore(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha)
{
    // The bitmap is emptied before the checks, so each early return below leaves it invalid.
    FreePixels();
    if (bitmap == nullptr) return;
    int format = bitmap->GetPixelFormat();
    if (format != BITMAP_FORMAT_32 && (keepAlpha || format != BITMAP_FORMAT_24)) return;
    int width = bitmap->GetWidth();
    int height = bitmap->GetHeight();
    uint8_t* row = nullptr;
    int stride = 0;
    // The size is tested before the lock, so a refused size needs no Unlock. From here on, each
    // way out has to unlock.
    if (!Image_SizeAllowed(width, height) || bitmap->Lock(0, &row, &stride) == nullptr) return;
    int bytesPerPixel = format == BITMAP_FORMAT_32 ? 4 : 3;
    // A stride shorter than a row would make the loop read beyond the row's data. A negative
    // stride is refused by the same test.
    if (stride < width * bytesPerPixel) {
        bitmap->Unlock(0);
        return;
    }
    AllocatePixels(width, height);
    // The source advances by its stride, which may include padding, while the destination rows are
    // tightly packed.
    for (int y = 0; y < height; y++, row += stride) {
        uint32_t* out = m_Data.pixels + int64_t(y) * width;
        if (keepAlpha) {
            memcpy(out, row, size_t(width) * 4);
            continue;
        }
        const uint8_t* in = row;
        for (int x = 0; x < width; x++, in += bytesPerPixel) {
            // The byte order is kept and only the alpha is replaced: the source bytes 0x10, 0x20,
            // 0x30 become 0xFF302010.
            out[x] = OPAQUE | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
        }
    }
    bitmap->Unlock(0);
    // Smoothing works outward from transparent pixels, so it runs after the background is removed
    // and is ignored without that step.
    if (removeBack) {
        RemoveBackground();
        if (smooth) SmoothEdges();
    }
}

// ---------------------------------------------------------------------------------------------------
// Gradients
// ---------------------------------------------------------------------------------------------------

namespace {

// The colour at fraction t between two engine colours, as the bytes red, green, blue (the byte order of
// the pixels, which the conversion of the 24-bit bitmap keeps).
void GradientColour(uint32_t colour1, uint32_t colour2, double t, uint8_t* out)
{
    for (int channel = 0; channel < 3; channel++) {
        double c1 = (colour1 >> (8 * channel)) & 0xFF;
        double c2 = (colour2 >> (8 * channel)) & 0xFF;
        // Rounds to the nearest value where a plain cast would cut off: halfway from 0 to 255 is
        // 127.5, which is stored as 128 in the default rounding mode.
        out[channel] = uint8_t(std::lrint(c1 * (1 - t) + c2 * t));
    }
}

// Half of a one-pixel side is 0 in integer division. The test turns that into fraction 0, so such
// an image takes the first colour.
double Fraction(int numerator, int denominator)
{
    return denominator > 0 ? double(numerator) / denominator : 0.0;
}

}  // namespace

// Paints into a temporary 24-bit bitmap and converts it with FromBitmapCore, so the result is
// opaque. Kinds 0 and 1 run across and down, 2 runs inwards from all four edges, 3 is elliptical,
// and 4 and 5 are mirrored about the vertical and horizontal middle.
CBitmap32* CBitmap32::CBitmap32Gradient(int width, int height, int colour1, int colour2, int kind)
{
    auto* result = new CBitmap32();
    int w = std::max(width, 1);
    int h = std::max(height, 1);
    if (!Image_SizeAllowed(w, h)) return result;
    IBitmap* bitmap = TBitmap::Create();
    bitmap->SetPixelFormat(BITMAP_FORMAT_24);
    bitmap->SetWidth(w);
    bitmap->SetHeight(h);
    uint8_t* pixels = nullptr;
    int stride = 0;
    bitmap->Lock(0, &pixels, &stride);
    uint32_t c1 = uint32_t(colour1);
    uint32_t c2 = uint32_t(colour2);
    auto at = [&](int x, int y) { return pixels + int64_t(y) * stride + int64_t(x) * 3; };
    int shortSide = std::min(w, h);

    if (kind == 3) {
        // Rings from the outside in, each a smaller ellipse in the next colour.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) GradientColour(c1, c2, 0.0, at(x, y));
        // With a shorter side of 8 there are four rings, at fractions 0, 0.25, 0.5 and 0.75. Later
        // rings overwrite the inside of earlier ones, so the order must run from the outside in.
        for (int r = 0; r < shortSide / 2; r++) {
            uint8_t colour[3];
            GradientColour(c1, c2, Fraction(r, shortSide / 2), colour);
            // Since r stays below half the shorter side, both radii are at least 1 and the
            // divisions below are never by zero.
            double rx = (w - 2.0 * r) / 2.0;
            double ry = (h - 2.0 * r) / 2.0;
            for (int y = r; y < h - r; y++) {
                for (int x = r; x < w - r; x++) {
                    double dx = x - w / 2.0;
                    double dy = y - h / 2.0;
                    // Pixels in the corners lie outside even the largest ellipse and keep the
                    // first colour from the fill above.
                    if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0) memcpy(at(x, y), colour, 3);
                }
            }
        }
    } else if (kind >= 0 && kind <= 5) {
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                double t = 0.0;
                switch (kind) {
                // The divisor is the full width, so the last column stops just short of the second
                // colour: a width of 4 gives 0, 0.25, 0.5 and 0.75.
                case 0: t = Fraction(x, w); break;
                case 1: t = Fraction(y, h); break;
                // The distance to the nearest edge, relative to half the shorter side. In a 5 by 5
                // image the centre pixel has distance 2 of 2 and takes the second colour in full.
                case 2: t = Fraction(std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y)), shortSide / 2); break;
                // A width of 5 gives 0, 0.5, 1, 0.5, 0. With an even width the two middle columns
                // share the highest fraction, which stays below 1.
                case 4: t = Fraction(std::min(x, w - 1 - x), w / 2); break;
                case 5: t = Fraction(std::min(y, h - 1 - y), h / 2); break;
                default: break;
                }
                GradientColour(c1, c2, t, at(x, y));
            }
        }
    }
    bitmap->Unlock(0);
    result->FromBitmapCore(bitmap, false, false, false);
    // The conversion has copied the pixels into result, so the temporary bitmap is no longer
    // needed.
    delete bitmap;
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------------------------------

void CBitmap32::Assign(const CBitmap32& other)
{
    // Without this test, assigning a bitmap to itself would free the very pixels that are about to
    // be copied.
    if (&other == this) return;
    FreePixels();
    m_Valid = other.m_Valid;
    m_Width = other.m_Width;
    m_Height = other.m_Height;
    // An invalid source passes on its width and height but no pixels, and the target is marked
    // invalid.
    if (!other.m_Valid || other.m_Data.pixels == nullptr) {
        m_Valid = false;
        return;
    }
    m_Data.dataSize = other.m_Data.dataSize;
    m_Data.pixels = static_cast<uint32_t*>(MemoryManager::Alloc(uint32_t(m_Data.dataSize), __FILE__, __LINE__, false));
    memcpy(m_Data.pixels, other.m_Data.pixels, size_t(m_Data.dataSize));
}

// Takes the first pixel of the last row as the background colour and makes matching pixels
// transparent wherever they occur, also in areas enclosed by the picture. Alpha plays no part in
// the comparison.
void CBitmap32::RemoveBackground()
{
    if (!m_Valid || m_Width <= 0 || m_Height <= 0) return;
    uint32_t* pixels = m_Data.pixels;
    uint32_t key = pixels[int64_t(m_Height - 1) * m_Width] & 0xFFFFFFu;
    int64_t count = int64_t(m_Width) * m_Height;
    for (int64_t i = 0; i < count; i++) {
        // The key has a zero top byte, so storing it clears the alpha and keeps the colour.
        if ((pixels[i] & 0xFFFFFFu) == key) pixels[i] = key;
    }
    FillTransparentColours();
}

// A transparent pixel takes the colour of its first visible neighbour (left, right, above, below), so that
// filtering at the edges of the visible part does not bleed in the removed background colour.
void CBitmap32::FillTransparentColours()
{
    if (!m_Valid || m_Width <= 0 || m_Height <= 0) return;
    uint32_t* pixels = m_Data.pixels;
    for (int y = 0; y < m_Height; y++) {
        for (int x = 0; x < m_Width; x++) {
            uint32_t& pixel = pixels[int64_t(y) * m_Width + x];
            // A value of 0x1000000 or more has a non-zero alpha byte. This one comparison serves
            // as the visibility test here and in SmoothEdges.
            if (pixel >= 0x1000000u) continue;
            const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[0] >= m_Width || n[1] < 0 || n[1] >= m_Height) continue;
                uint32_t other = pixels[int64_t(n[1]) * m_Width + n[0]];
                if (other >= 0x1000000u) {
                    // The colour is taken over with alpha 0, so the pixel does not count as
                    // visible for those scanned after it. The fill therefore reaches one pixel out
                    // from the visible part and does not spread across the background.
                    pixel = other & 0xFFFFFFu;
                    break;
                }
            }
        }
    }
}

// Each transparent pixel takes 32 of alpha from every pixel in the 3 by 3 block around it. An
// opaque pixel on a straight edge touches three transparent ones and drops from 255 to 159.
void CBitmap32::SmoothEdges()
{
    if (!m_Valid || m_Width <= 0 || m_Height <= 0) return;
    uint32_t* pixels = m_Data.pixels;
    for (int y = 0; y < m_Height; y++) {
        for (int x = 0; x < m_Width; x++) {
            if (pixels[int64_t(y) * m_Width + x] >= 0x1000000u) continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, m_Height - 1); ny++) {
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, m_Width - 1); nx++) {
                    uint32_t& pixel = pixels[int64_t(ny) * m_Width + nx];
                    // The test prevents a borrow below zero. An opaque pixel goes no lower than
                    // 31, after seven steps, so it never turns transparent and sets off further
                    // fading during the scan.
                    if (pixel >= ALPHA_STEP) pixel -= ALPHA_STEP;
                }
            }
        }
    }
}

// Uses the mean of the other bitmap's three colour bytes as a mask, over the area that both share;
// pixels outside it keep their alpha.
void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other)
{
    if (!m_Valid || other == nullptr || !other->m_Valid) return;
    int width = std::min(m_Width, other->m_Width);
    int height = std::min(m_Height, other->m_Height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t source = other->m_Data.pixels[int64_t(y) * other->m_Width + x];
            uint32_t mean = ((source >> 16 & 0xFF) + (source >> 8 & 0xFF) + (source & 0xFF)) / 3;
            uint32_t& pixel = m_Data.pixels[int64_t(y) * m_Width + x];
            // The minimum means the mask can only lower alpha. Mask bytes 30, 60 and 90 have the
            // mean 60: a pixel with alpha 255 gets 60, and one with alpha 40 keeps 40.
            uint32_t alpha = std::min(pixel >> 24, mean);
            pixel = alpha << 24 | (pixel & 0xFFFFFFu);
        }
    }
}

// Resamples by picking the nearest source pixel at or before each position, without blending. An
// invalid bitmap, an unchanged size or a refused size leaves everything as it is.
void CBitmap32::Stretch(int newWidth, int newHeight)
{
    if (!m_Valid || (newWidth == m_Width && newHeight == m_Height) || !Image_SizeAllowed(newWidth, newHeight)) return;
    auto* pixels = static_cast<uint32_t*>(
        MemoryManager::Alloc(uint32_t(newWidth) * uint32_t(newHeight) * 4u, __FILE__, __LINE__, true));
    for (int y = 0; y < newHeight; y++) {
        int64_t sy = int64_t(y) * m_Height / newHeight;
        for (int x = 0; x < newWidth; x++) {
            // Going from 4 columns to 2 picks columns 0 and 2; going from 2 to 4 picks 0, 0, 1, 1.
            // The 64-bit product cannot overflow before the division.
            int64_t sx = int64_t(x) * m_Width / newWidth;
            if (sx < m_Width && sy < m_Height) pixels[int64_t(y) * newWidth + x] = m_Data.pixels[sy * m_Width + sx];
        }
    }
    // The old pixels and the old size are needed by the sampling loop, so they are replaced only
    // after it.
    MemoryManager::Free(m_Data.pixels);
    m_Data.pixels = pixels;
    m_Width = newWidth;
    m_Height = newHeight;
    m_Data.dataSize = newWidth * newHeight * 4;
}

// Returns left, top, right and bottom, with the last two inclusive, in a block from MemoryManager
// that the caller has to release. An invalid bitmap gives four zeros.
int32_t* CBitmap32::GetBoundingBox() const
{
    auto* box = static_cast<int32_t*>(MemoryManager::Alloc(4 * sizeof(int32_t), __FILE__, __LINE__, true));
    if (!m_Valid || m_Width <= 0 || m_Height <= 0) return box;
    // Left and top start at their largest values and right and bottom at 0, so the first visible
    // pixel sets all four. A fully transparent 10 by 8 image keeps 9, 7, 0, 0, with left greater
    // than right.
    box[0] = m_Width - 1;
    box[1] = m_Height - 1;
    for (int y = 0; y < m_Height; y++) {
        for (int x = 0; x < m_Width; x++) {
            if ((m_Data.pixels[int64_t(y) * m_Width + x] >> 24) == 0) continue;
            box[0] = std::min(box[0], x);
            box[2] = std::max(box[2], x);
            box[1] = std::min(box[1], y);
            box[3] = std::max(box[3], y);
        }
    }
    return box;
}

// The caller owns the returned bitmap, and gets null when this one is invalid. Rows are written at
// the stride that Lock reports, which may exceed the width in bytes.
IBitmap* CBitmap32::CreateTBitmap(int format) const
{
    if (!m_Valid) return nullptr;
    IBitmap* bitmap = TBitmap::Create();
    bitmap->SetPixelFormat(format);
    bitmap->SetWidth(m_Width);
    bitmap->SetHeight(m_Height);
    uint8_t* row = nullptr;
    int stride = 0;
    bitmap->Lock(0, &row, &stride);
    int bytesPerPixel = format == BITMAP_FORMAT_32 ? 4 : 3;
    for (int y = 0; y < m_Height; y++, row += stride) {
        const uint32_t* in = m_Data.pixels + int64_t(y) * m_Width;
        uint8_t* out = row;
        for (int x = 0; x < m_Width; x++, out += bytesPerPixel) {
            out[0] = uint8_t(in[x]);
            out[1] = uint8_t(in[x] >> 8);
            out[2] = uint8_t(in[x] >> 16);
            // Only the 32-bit form has room for alpha. In the 24-bit form transparent pixels show
            // whatever colour they store.
            if (bytesPerPixel == 4) out[3] = uint8_t(in[x] >> 24);
        }
    }
    bitmap->Unlock(0);
    return bitmap;
}

IBitmap* CBitmap32::CreateBitmap24() const
{
    return CreateTBitmap(BITMAP_FORMAT_24);
}

IBitmap* CBitmap32::CreateBitmap32() const
{
    return CreateTBitmap(BITMAP_FORMAT_32);
}

// ---------------------------------------------------------------------------------------------------
// Colour helpers
// ---------------------------------------------------------------------------------------------------

uint32_t Colour_FromBytes(uint8_t a, uint8_t b, uint8_t c, uint32_t alpha)
{
    // The first byte ends up highest below the alpha: 1, 2, 3 with alpha 255 gives 0xFF010203.
    // Bits of alpha above the lowest eight are shifted out.
    return alpha << 24 | uint32_t(a) << 16 | uint32_t(b) << 8 | c;
}

// Blends the three low bytes separately and leaves the top byte 0. An amount of 0 gives colour1
// and 1 gives colour2; black and white at 0.5 give 0x808080.
uint32_t Colour_MergeF(int colour1, int colour2, float amount)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        float c1 = float((uint32_t(colour1) >> shift) & 0xFF);
        float c2 = float((uint32_t(colour2) >> shift) & 0xFF);
        // The mask keeps an amount outside 0 to 1 from spilling into the next channel, but the
        // value wraps and is not clamped: 0 towards 255 at amount 2 is 510, stored as 0xFE.
        result |= (uint32_t(std::lrintf(c1 * (1.0f - amount) + c2 * amount)) & 0xFFu) << shift;
    }
    return result;
}
