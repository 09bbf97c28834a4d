// TBitmap: the platform bitmap (one block laid out like a Windows bitmap file) and the frame loader.
#pragma once

#include <cstdint>

class MemoryStream;

// ---------------------------------------------------------------------------------------------------
// Block layout
// ---------------------------------------------------------------------------------------------------

// A bitmap block starts with a 52-byte header (little-endian; the bitmap file's header without its two-byte
// signature): 0 file size, 4 reserved, 8 pixel offset (from the block), 12 header size 40, 16 width,
// 20 height, 24 planes (16 bits), 26 bits per pixel (16 bits), 28 compression, 32 unused. The pixel rows
// follow, top row first, without padding.
constexpr int BITMAP_HEADER_SIZE = 52;

// Pixel formats: 1 bit, 4 bits, 8 bits, 15 bits, 16 bits, 24 bits (blue, green, red), 32 bits (blue,
// green, red, alpha).
enum {
    BITMAP_FORMAT_1 = 1,
    BITMAP_FORMAT_4 = 2,
    BITMAP_FORMAT_8 = 3,
    BITMAP_FORMAT_15 = 4,
    BITMAP_FORMAT_16 = 5,
    BITMAP_FORMAT_24 = 6,
    BITMAP_FORMAT_32 = 7,
};

// ---------------------------------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------------------------------

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void LoadFromStream(MemoryStream* stream) = 0;
    virtual void SetWidth(int width) = 0;
    virtual int GetWidth() const = 0;
    virtual void SetHeight(int height) = 0;
    virtual int GetHeight() const = 0;
    virtual void SetPixelFormat(int format) = 0;
    virtual int GetPixelFormat() const = 0;
    virtual uint8_t* Lock(int row, uint8_t** rowOut, int* strideOut) = 0;
    virtual int Unlock(int token) = 0;
    virtual void Assign(IBitmap* other) = 0;
    virtual void FreeImage() = 0;
    virtual int GetInfoWord() const = 0;
    virtual void AdoptBlock(uint8_t* block, int size) = 0;
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool IsAnimation() const = 0;
    virtual int GetFrameCount() const = 0;
    virtual IBitmap* GetFrame(int index) = 0;
};

// ---------------------------------------------------------------------------------------------------
// TBitmap
// ---------------------------------------------------------------------------------------------------

class TBitmap : public IBitmap {
public:
    // A new empty bitmap of pixel format 7 and size 0 x 0; the caller deletes it.
    static IBitmap* Create();

    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Frees the image, then reads an uncompressed bitmap file ("BM") from the stream's position; anything
    // else, or a damaged file, leaves the bitmap empty.
    void LoadFromStream(MemoryStream* stream) override;

    // Size and format only set the fields and the stride: an existing block is neither grown nor moved.
    void SetWidth(int width) override;
    int GetWidth() const override { return m_Width; }
    void SetHeight(int height) override;
    int GetHeight() const override { return m_Height; }
    void SetPixelFormat(int format) override;
    int GetPixelFormat() const override { return m_PixelFormat; }

    // Allocates a zero-filled block of stride x height pixels the first time; gives the stride and the given
    // row, returns the first row. Null when the size is unusable (below 0, or above the image limits).
    uint8_t* Lock(int row, uint8_t** rowOut, int* strideOut) override;
    int Unlock(int token) override { return token; }

    // Frees the image and takes a copy of other's block (size, format and pixels from its header).
    void Assign(IBitmap* other) override;
    void FreeImage() override;
    int GetInfoWord() const override { return m_InfoWord; }

    // Takes a memory-manager block of header and 32-bit pixels; a block whose header does not fit its size
    // is freed and the bitmap left empty.
    void AdoptBlock(uint8_t* block, int size) override;

    const uint8_t* GetBlock() const { return m_Block; }
    int GetBlockSize() const { return m_BlockSize; }
    int GetStride() const { return m_Stride; }

private:
    void UpdateStride();
    bool ParseHeader(bool force32);
    void LoadBM(MemoryStream* stream);

    uint8_t* m_Block;
    int32_t m_InfoWord;
    uint8_t* m_Pixels;
    int32_t m_BlockSize;
    int32_t m_PixelFormat;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Stride;
};

// The bytes a row of width pixels takes in a format (rounded up to whole bytes for 1 and 4 bits).
int Bitmap_Stride(int format, int width);

// ---------------------------------------------------------------------------------------------------
// BitmapLoader
// ---------------------------------------------------------------------------------------------------

// Hands out one image given as 32-bit pixels as the frame of a bitmap.
class BitmapLoader : public IBitmapLoader {
public:
    // A loader of one frame holding a copy of width x height pixels; of no frame when the size is unusable.
    static IBitmapLoader* Create(const uint32_t* pixels, int width, int height);

    ~BitmapLoader() override;
    bool IsAnimation() const override { return false; }
    int GetFrameCount() const override { return m_FrameCount; }
    // A new TBitmap of pixel format 7 with a copy of the image; null when index is not a frame.
    IBitmap* GetFrame(int index) override;

private:
    BitmapLoader() : m_Block(nullptr), m_FrameCount(0) {}

    uint8_t* m_Block;
    int32_t m_FrameCount;
};
