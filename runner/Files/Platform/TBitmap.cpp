// TBitmap: the platform bitmap (one block laid out like a Windows bitmap file) and the frame loader.
#include "Files/Platform/TBitmap.h"

#include <climits>
#include <cstring>

#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Header fields
// ---------------------------------------------------------------------------------------------------

constexpr int FIELD_FILE_SIZE = 0;
// These positions count from a block without the "BM" signature, so each is 2 less than in a
// bitmap file: the pixel offset is at byte 10 there and at 8 here.
constexpr int FIELD_PIXEL_OFFSET = 8;
constexpr int FIELD_HEADER_SIZE = 12;
constexpr int FIELD_WIDTH = 16;
constexpr int FIELD_HEIGHT = 20;
constexpr int FIELD_PLANES = 24;
constexpr int FIELD_BITS = 26;
constexpr int FIELD_COMPRESSION = 28;
constexpr int FIELD_COLOURS_USED = 44;
constexpr int INFO_HEADER_SIZE = 40;

// Compression codes of a bitmap file that this loader reads.
constexpr uint32_t COMPRESSION_NONE = 0;
constexpr uint32_t COMPRESSION_BITFIELDS = 3;

// Reads little-endian byte by byte, so neither the host's byte order nor the alignment of p
// matters. The bytes 34 00 00 00 (hexadecimal) give 52. Each byte is widened before its shift,
// which keeps the top one out of the sign bit of an int.
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void Put32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

void Put16(uint8_t* p, uint16_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

// Any depth not listed is treated as 32 bits, so callers that must refuse odd depths have to check
// before calling, as ConvertFileBlock does.
int BitsToPixelFormat(int bits)
{
    switch (bits) {
    case 1: return BITMAP_FORMAT_1;
    case 4: return BITMAP_FORMAT_4;
    case 8: return BITMAP_FORMAT_8;
    case 15: return BITMAP_FORMAT_15;
    case 16: return BITMAP_FORMAT_16;
    case 24: return BITMAP_FORMAT_24;
    default: return BITMAP_FORMAT_32;
    }
}

int PixelFormatToBits(int format)
{
    // Indexed directly by the format number. Entry 0 is a filler that the range check never lets
    // through.
    static const int BITS[] = {32, 1, 4, 8, 15, 16, 24, 32};
    return format >= 1 && format <= 7 ? BITS[format] : 32;
}

// Fills the header of an in-memory block: pixels at 52, counted from the block.
void WriteHeader(uint8_t* block, int width, int height, int bits)
{
    Put32(block + FIELD_PIXEL_OFFSET, BITMAP_HEADER_SIZE);
    Put32(block + FIELD_HEADER_SIZE, INFO_HEADER_SIZE);
    Put32(block + FIELD_WIDTH, uint32_t(width));
    Put32(block + FIELD_HEIGHT, uint32_t(height));
    Put16(block + FIELD_PLANES, 1);
    Put16(block + FIELD_BITS, uint16_t(bits));
    Put32(block + FIELD_COMPRESSION, COMPRESSION_NONE);
}

// The size is narrowed to 32 bits for the allocator, so callers work it out in 64 bits and check
// the image dimensions first.
uint8_t* NewBlock(int64_t size)
{
    return static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, true));
}

// A bitmap file read whole into a block without its two-byte signature: file offsets are 2 lower.
// Returns a new in-memory block (top row first, unpadded rows, pixels at 52), images of 1, 4 or 8 bits
// expanded through their palette to opaque 32 bits; null when the file is damaged or of a kind not read here.
uint8_t* ConvertFileBlock(const uint8_t* file, int64_t fileSize, int64_t* blockSize)
{
    if (fileSize < BITMAP_HEADER_SIZE) return nullptr;
    // The stored offset counts from the start of the file, signature included: the usual 54
    // becomes 52 here.
    int64_t pixelOffset = int64_t(Get32(file + FIELD_PIXEL_OFFSET)) - 2;
    int64_t headerSize = Get32(file + FIELD_HEADER_SIZE);
    int32_t width = int32_t(Get32(file + FIELD_WIDTH));
    int32_t storedHeight = int32_t(Get32(file + FIELD_HEIGHT));
    int bits = Get16(file + FIELD_BITS);
    uint32_t compression = Get32(file + FIELD_COMPRESSION);
    // Shorter headers place their fields elsewhere, so the values read above would be meaningless.
    // The lowest 32-bit height is refused because its magnitude does not fit the int that
    // WriteHeader takes.
    if (headerSize < INFO_HEADER_SIZE || storedHeight == INT32_MIN) return nullptr;
    // A negative height marks a file whose rows are already stored from the top down.
    bool topDown = storedHeight < 0;
    int64_t height = topDown ? -int64_t(storedHeight) : storedHeight;
    if (!Image_SizeAllowed(width, height)) return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;

    // Bit fields are read only in the usual 32-bit layout (red, green, blue masks behind the 40-byte header).
    if (compression == COMPRESSION_BITFIELDS) {
        // The three masks take 12 bytes behind the header, so at least 12 + 40 + 12 = 64 bytes
        // must be there before they are read. With these mask values the pixels have the same
        // layout as uncompressed 32-bit ones, and rows can be copied unchanged.
        if (bits != 32 || fileSize < 12 + INFO_HEADER_SIZE + 12) return nullptr;
        const uint8_t* masks = file + 12 + INFO_HEADER_SIZE;
        if (Get32(masks) != 0x00FF0000u || Get32(masks + 4) != 0x0000FF00u || Get32(masks + 8) != 0x000000FFu) {
            return nullptr;
        }
    } else if (compression != COMPRESSION_NONE) {
        return nullptr;
    }

    int format = BitsToPixelFormat(bits);
    // File rows are padded to whole 4-byte units. For 5 pixels of 24 bits, (120 + 31) / 32 = 4
    // units make 16 bytes, of which rowBytes counts the 15 used.
    int64_t fileStride = ((int64_t(width) * bits + 31) / 32) * 4;
    int64_t rowBytes = Bitmap_Stride(format, width);
    // The last row is counted without its padding, so a file that ends right after its last pixel
    // is accepted. The first test also keeps the palette room computed below from being negative.
    if (pixelOffset < 12 + headerSize || pixelOffset > fileSize ||
        fileStride * (height - 1) + rowBytes > fileSize - pixelOffset) {
        return nullptr;
    }
    const uint8_t* filePixels = file + pixelOffset;

    bool expand = bits <= 8;
    int64_t outStride = expand ? int64_t(width) * 4 : rowBytes;
    *blockSize = BITMAP_HEADER_SIZE + outStride * height;
    uint8_t* block = NewBlock(*blockSize);
    // Copying the header first keeps the fields that WriteHeader does not set; the size, depth and
    // compression are then overwritten to describe the converted pixels, with a positive height.
    memcpy(block, file, BITMAP_HEADER_SIZE);
    WriteHeader(block, width, int(height), expand ? 32 : bits);

    // The palette follows the info header: blue, green, red and a spare byte per entry.
    const uint8_t* palette = file + 12 + headerSize;
    int64_t paletteCount = 0;
    if (expand) {
        paletteCount = Get32(file + FIELD_COLOURS_USED);
        // A count of 0 means a full palette, and larger counts are cut to the 2, 16 or 256 entries
        // that the depth can address. The space between header and pixels then limits it again, so
        // no entry is read out of pixel data.
        if (paletteCount == 0 || paletteCount > (int64_t(1) << bits)) paletteCount = int64_t(1) << bits;
        int64_t room = (pixelOffset - (12 + headerSize)) / 4;
        if (paletteCount > room) paletteCount = room;
    }
    for (int64_t y = 0; y < height; y++) {
        // Turns bottom-up files over: with a height of 3, output row 0 reads stored row 2.
        const uint8_t* in = filePixels + fileStride * (topDown ? y : height - 1 - y);
        uint8_t* out = block + BITMAP_HEADER_SIZE + outStride * y;
        if (!expand) {
            memcpy(out, in, size_t(rowBytes));
            continue;
        }
        for (int64_t x = 0; x < width; x++, out += 4) {
            int perByte = 8 / bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1
            // by 0; at 1 bit, x = 3 shifts by 8 - 1 - 3 = 4.
            int shift = 8 - bits - int(x % perByte) * bits;
            int index = (in[x / perByte] >> shift) & ((1 << bits) - 1);
            out[3] = 255;
            // Three bytes are copied because the entry's fourth is spare and not alpha. An index
            // beyond the stored palette copies nothing.
            if (index < paletteCount) memcpy(out, palette + index * 4, 3);
        }
    }
    return block;
}

}  // namespace

// Bytes per row without padding. The packed formats round up to a whole byte: 10 pixels take 2
// bytes at 1 bit, and 5 pixels take 3 bytes at 4 bits.
int Bitmap_Stride(int format, int width)
{
    switch (format) {
    case BITMAP_FORMAT_1: return (width + 7) / 8;
    case BITMAP_FORMAT_4: return (width + 1) / 2;
    case BITMAP_FORMAT_8: return width;
    case BITMAP_FORMAT_15:
    case BITMAP_FORMAT_16: return width * 2;
    case BITMAP_FORMAT_24: return width * 3;
    default: return width * 4;
    }
}

// ---------------------------------------------------------------------------------------------------
// TBitmap
// ---------------------------------------------------------------------------------------------------

IBitmap* TBitmap::Create()
{
    return new TBitmap();
}

TBitmap::TBitmap()
    : m_Block(nullptr), m_InfoWord(0), m_Pixels(nullptr), m_BlockSize(0), m_PixelFormat(BITMAP_FORMAT_32), m_Width(0),
      m_Height(0), m_Stride(0)
{
}

TBitmap::~TBitmap()
{
    FreeImage();
}

// Width, height and format are to be set before the first Lock, which sizes the block from them
// and the stride; the setters do not touch a block that already exists.
void TBitmap::UpdateStride()
{
    m_Stride = Bitmap_Stride(m_PixelFormat, m_Width);
}

void TBitmap::SetWidth(int width)
{
    m_Width = width;
    UpdateStride();
}

void TBitmap::SetHeight(int height)
{
    m_Height = height;
    UpdateStride();
}

void TBitmap::SetPixelFormat(int format)
{
    m_PixelFormat = format;
    UpdateStride();
}

// Allocates the block on first use and afterwards returns the same one. The return value is the
// first pixel of the image whatever the row; rowOut receives the row's own address, 60 bytes
// further on for row 2 with a stride of 30. The row is not checked, and on null the outputs stay
// unset.
uint8_t* TBitmap::Lock(int row, uint8_t** rowOut, int* strideOut)
{
    if (m_Block == nullptr) {
        // A zero width or height is allowed and gives a block that holds only the header.
        if (m_Width < 0 || m_Height < 0 || (m_Width > 0 && m_Height > 0 && !Image_SizeAllowed(m_Width, m_Height))) {
            return nullptr;
        }
        int64_t size = BITMAP_HEADER_SIZE + int64_t(m_Stride) * m_Height;
        m_Block = NewBlock(size);
        m_BlockSize = int32_t(size);
        WriteHeader(m_Block, m_Width, m_Height, PixelFormatToBits(m_PixelFormat));
        m_Pixels = m_Block + BITMAP_HEADER_SIZE;
    }
    if (strideOut != nullptr) *strideOut = m_Stride;
    if (rowOut != nullptr) *rowOut = m_Pixels + int64_t(row) * m_Stride;
    return m_Pixels;
}

// Size, format and stride are kept, so a later Lock allocates a new block of the same shape.
void TBitmap::FreeImage()
{
    MemoryManager::Free(m_Block);
    m_Block = nullptr;
    m_Pixels = nullptr;
    m_BlockSize = 0;
}

// Takes size, format, stride and pixel position from the block's header; false when the pixels it
// describes do not lie inside the block. force32 reads the pixels as 32-bit whatever the header says.
bool TBitmap::ParseHeader(bool force32)
{
    if (m_Block == nullptr || m_BlockSize < BITMAP_HEADER_SIZE) return false;
    int64_t offset = Get32(m_Block + FIELD_PIXEL_OFFSET);
    int32_t width = int32_t(Get32(m_Block + FIELD_WIDTH));
    int32_t height = int32_t(Get32(m_Block + FIELD_HEIGHT));
    int format = force32 ? BITMAP_FORMAT_32 : BitsToPixelFormat(Get16(m_Block + FIELD_BITS));
    if (width < 0 || height < 0 || (width > 0 && height > 0 && !Image_SizeAllowed(width, height))) return false;
    int64_t stride = Bitmap_Stride(format, width);
    // The sum is formed in 64 bits, so large header values cannot wrap around and pass. Members
    // are assigned only after this last check; a refused header leaves them as they were.
    if (offset < BITMAP_HEADER_SIZE || offset + stride * height > m_BlockSize) return false;
    m_Width = width;
    m_Height = height;
    m_PixelFormat = format;
    m_Stride = int32_t(stride);
    m_Pixels = m_Block + offset;
    return true;
}

void TBitmap::Assign(IBitmap* other)
{
    FreeImage();
    if (other == nullptr) return;
    m_Width = other->GetWidth();
    m_Height = other->GetHeight();
    UpdateStride();
    auto* source = dynamic_cast<TBitmap*>(other);
    // A source that is another kind of bitmap, or has no block yet, passes on its size only; the
    // pixels are then allocated by the first Lock.
    if (source == nullptr || source->m_Block == nullptr) return;
    m_Block = NewBlock(source->m_BlockSize);
    memcpy(m_Block, source->m_Block, size_t(source->m_BlockSize));
    m_BlockSize = source->m_BlockSize;
    // Parsing the copied header points m_Pixels into this bitmap's own block, not the source's,
    // and takes over the format.
    if (!ParseHeader(false)) FreeImage();
}

// Takes ownership of the block, which must come from MemoryManager because FreeImage releases it
// there. A block whose header is refused is released at once, so the caller must not use or free
// it after this call in either case.
void TBitmap::AdoptBlock(uint8_t* block, int size)
{
    FreeImage();
    m_Block = block;
    m_BlockSize = size;
    if (!ParseHeader(true)) FreeImage();
}

// Reports nothing to the caller: too short a stream, another signature or a damaged file leaves
// the bitmap without a block, the old image having been freed first.
void TBitmap::LoadFromStream(MemoryStream* stream)
{
    FreeImage();
    if (stream == nullptr || stream->GetSize() - stream->GetPosition() < 2) return;
    uint8_t signature[2];
    stream->Read(signature, 2);
    if (signature[0] == 'B' && signature[1] == 'M') LoadBM(stream);
}

// The whole stream is one bitmap file; its rows, bottom row first and padded to 4 bytes, become the block's
// rows, top row first and unpadded.
void TBitmap::LoadBM(MemoryStream* stream)
{
    int64_t fileSize = int64_t(stream->GetSize()) - 2;
    if (fileSize < BITMAP_HEADER_SIZE) return;
    uint8_t* file = NewBlock(fileSize);
    stream->SetPosition(2);
    stream->Read(file, int(fileSize));
    int64_t blockSize = 0;
    uint8_t* block = ConvertFileBlock(file, fileSize, &blockSize);
    // The conversion made its own block, so the raw file is released here for success and failure
    // alike.
    MemoryManager::Free(file);
    if (block == nullptr) return;
    m_Block = block;
    m_BlockSize = int32_t(blockSize);
    // The size field counts the missing signature as well: a 2 x 2 image of 24 bits has a block of
    // 52 + 12 = 64 bytes and stores 66.
    Put32(m_Block + FIELD_FILE_SIZE, uint32_t(blockSize + 2));
    if (!ParseHeader(false)) FreeImage();
}

// ---------------------------------------------------------------------------------------------------
// BitmapLoader
// ---------------------------------------------------------------------------------------------------

IBitmapLoader* BitmapLoader::Create(const uint32_t* pixels, int width, int height)
{
    auto* loader = new BitmapLoader();
    if (pixels == nullptr || !Image_SizeAllowed(width, height)) return loader;
    int64_t bytes = int64_t(width) * height * 4;
    loader->m_Block = NewBlock(BITMAP_HEADER_SIZE + bytes);
    WriteHeader(loader->m_Block, width, height, 32);
    memcpy(loader->m_Block + BITMAP_HEADER_SIZE, pixels, size_t(bytes));
    loader->m_FrameCount = 1;
    return loader;
}

BitmapLoader::~BitmapLoader()
{
    MemoryManager::Free(m_Block);
}

IBitmap* BitmapLoader::GetFrame(int index)
{
    if (index < 0 || index >= m_FrameCount || m_Block == nullptr) return nullptr;
    // The loader keeps no block size, so it is worked out again from the header that Create wrote,
    // at 4 bytes per pixel.
    int64_t size = BITMAP_HEADER_SIZE + int64_t(Get32(m_Block + FIELD_WIDTH)) * Get32(m_Block + FIELD_HEIGHT) * 4;
    uint8_t* copy = NewBlock(size);
    memcpy(copy, m_Block, size_t(size));
    auto* bitmap = new TBitmap();
    // The new bitmap owns this copy, so frames stay valid after the loader is deleted, and
    // changing one does not affect later calls.
    bitmap->AdoptBlock(copy, int(size));
    return bitmap;
}
