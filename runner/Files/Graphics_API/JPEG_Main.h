// JPEG_Main: decoding of JPEG, GIF and PNG images held in memory into 32-bit RGBA pixels, and halving.
#pragma once

#include <cstdint>

// libpng's own structures, kept opaque here so that callers need not include png.h.
struct png_struct_def;
struct png_info_def;
struct SGLTexture;

// ---------------------------------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------------------------------

// The largest image any decoder here produces: its RGBA bytes, with a file header in front, and a table of
// one pointer a row must each stay a block of the memory manager (below 2^31 bytes), and the byte count a
// number that a signed 32-bit int holds. A header that claims more is refused before anything is allocated.
constexpr int64_t IMAGE_MAX_PIXELS = (int64_t(1) << 29) - 1024;
constexpr int64_t IMAGE_MAX_SIDE = int64_t(1) << 28;

// True for a size of at least 1 x 1 within the limits above.
inline bool Image_SizeAllowed(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE &&
           width * height <= IMAGE_MAX_PIXELS;
}

// ---------------------------------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------------------------------

// The PNG decoder. Its pixels are rows of 4 bytes a pixel (red, green, blue, alpha), top row first.
struct SPNGImage {
    bool error;                 // set when a pass failed
    const uint8_t* data;        // the encoded bytes, not owned
    uint32_t dataSize;
    int32_t width;
    int32_t height;
    png_struct_def* png;
    png_info_def* info;
    png_info_def* endInfo;
    uint8_t* pixels;            // owned: the whole image, rows of the library's row size
    uint8_t** rows;             // owned: one pointer per row into pixels
    uint32_t cursor;            // read position of the library's reads, in bytes from data
    char reason[96];            // the library's message for the last failed pass ("" when none)

    SPNGImage(const void* encoded, int size);
    ~SPNGImage();
    SPNGImage(const SPNGImage&) = delete;
    SPNGImage& operator=(const SPNGImage&) = delete;
};

// ---------------------------------------------------------------------------------------------------
// Decoders
// ---------------------------------------------------------------------------------------------------

// A new memory-manager block of width x height RGBA pixels, or null when the data does not decode; the
// caller frees it with MemoryManager::Free. allowScaling has no effect.
uint8_t* LoadJPEGFromMemory(const void* data, int size, int* width, int* height, bool allowScaling);
uint8_t* LoadGIFFromMemory(const void* data, int size, int* width, int* height, bool allowScaling);

// Decodes a PNG into the one held decoder and returns its pixels, which stay valid until FreeLoadedPNG.
// While a decoder is held nothing is decoded: the held image's pixels and size come back. On failure
// width and height are -1 and the result is null.
uint8_t* LoadPNGFromMemory(const void* data, int size, int* width, int* height, bool allowScaling);

// As LoadPNGFromMemory, decoding into the caller's memory-manager block, which the decoder takes over
// (it is freed with the decoder, or at once when it cannot be used). The block must hold width x height x 4
// bytes; a smaller one fails the decode.
uint8_t* LoadPNGIntoBuffer(const void* data, int size, int* width, int* height, void* pixels, bool allowScaling);

// Releases the held decoder with its structures and pixels; nothing when none is held.
void FreeLoadedPNG();

// Reads the header only and reports the size; true on success, -1 and -1 and false otherwise. Releases the
// held decoder.
bool GetPNGSize(const void* data, int size, int* width, int* height, bool allowScaling);

// The two passes over a decoder: the header pass validates the signature, sets up the conversion to 8-bit
// RGBA and fills width and height; the whole pass then allocates the rows and decodes the image.
bool ReadPNG(SPNGImage* image);
bool ReadPNGImage(SPNGImage* image);

// The header pass of a texture's encoded PNG, without conversions: the stored width and height. Writes
// "Not a PNG" or "getTextureInfo :: a PNG error occured" on failure, as the texture loader reports them,
// with no line end (the next console text joins them).
bool PNG_ReadTextureInfo(const void* data, int size, int* width, int* height);

// The header pass over a texture's kept PNG: its width, height and pixel format 6; left as they were
// when the PNG does not read.
void getTextureInfo(SGLTexture* texture);
// Decodes the texture's kept PNG and uploads it with mip levels as RGBA; its GL name, or -1.
int LoadPNGIntoTexture(SGLTexture* texture);

// ---------------------------------------------------------------------------------------------------
// Halving
// ---------------------------------------------------------------------------------------------------

// 2 x 2 box reduction of 4-byte (RGBA) or 3-byte (RGB) pixels; dst may be src itself.
void HalfTextureRGBA(int dstWidth, int dstHeight, uint32_t* dst, int srcWidth, int srcHeight, uint32_t* src);
void HalfTextureRGB(int dstWidth, int dstHeight, uint32_t* dst, int srcWidth, int srcHeight, uint32_t* src);
