// JPEG_Main: decoding of JPEG, GIF and PNG images held in memory into 32-bit RGBA pixels, and halving.
//
// Every decoder reads only the bytes it was given: a stream cut short or damaged is a failed decode (null,
// and a console line), never a read past the data, an endless loop or the end of the program. The libraries
// report errors by long jumps; the functions that set the jump points hold no objects with destructors.
#include "Files/Graphics_API/JPEG_Main.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "Files/Base/Common.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------

// The graphics layer's texture scale: 1 on this platform, and nothing changes it.
int TextureScale()
{
    return 1;
}

uint8_t* AllocPixels(int width, int height)
{
    return static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(width) * uint32_t(height) * 4u, __FILE__, __LINE__, true));
}

void ReportSize(int* width, int* height, int w, int h)
{
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

// ---------------------------------------------------------------------------------------------------
// JPEG: memory source and error manager
// ---------------------------------------------------------------------------------------------------

// Handed to the decoder past the end of the data, so that a truncated stream ends as an image cut short.
const JOCTET JPEG_END_OF_IMAGE[2] = {0xFF, JPEG_EOI};

struct SJPEGError {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void JPEG_InitSource(j_decompress_ptr) {}

void JPEG_TermSource(j_decompress_ptr) {}

// The whole stream is in the buffer from the start, so a request for more means the data has ended.
boolean JPEG_FillInputBuffer(j_decompress_ptr cinfo)
{
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = JPEG_END_OF_IMAGE;
    cinfo->src->bytes_in_buffer = sizeof(JPEG_END_OF_IMAGE);
    return TRUE;
}

void JPEG_SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* source = cinfo->src;
    size_t skip = size_t(count);
    if (skip > source->bytes_in_buffer) skip = source->bytes_in_buffer;
    source->next_input_byte += skip;
    source->bytes_in_buffer -= skip;
}

void JPEG_SetMemorySource(j_decompress_ptr cinfo, const void* data, int size)
{
    if (cinfo->src == nullptr) {
        cinfo->src = static_cast<jpeg_source_mgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    }
    jpeg_source_mgr* source = cinfo->src;
    source->init_source = JPEG_InitSource;
    source->fill_input_buffer = JPEG_FillInputBuffer;
    source->skip_input_data = JPEG_SkipInputData;
    source->resync_to_restart = jpeg_resync_to_restart;
    source->term_source = JPEG_TermSource;
    source->next_input_byte = static_cast<const JOCTET*>(data);
    source->bytes_in_buffer = size_t(size);
}

// A fatal decoding error prints the library's message as its standard error manager does, but ends this
// decode only (not the program: a damaged image must not end the game); the loader then cleans up.
void JPEG_ErrorExit(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::fprintf(stderr, "%s\n", message);
    longjmp(reinterpret_cast<SJPEGError*>(cinfo->err)->jump, 1);
}

void JPEG_OutputMessage(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::fprintf(stderr, "%s\n", message);
}

// ---------------------------------------------------------------------------------------------------
// GIF: memory reader
// ---------------------------------------------------------------------------------------------------

struct SGIFCursor {
    const uint8_t* data;
    int size;
    int position;
};

// Copies what is left of the requested bytes; a short count makes giflib fail the read.
int GIF_ReadFromMemory(GifFileType* gif, GifByteType* out, int count)
{
    auto* cursor = static_cast<SGIFCursor*>(gif->UserData);
    int available = cursor->size - cursor->position;
    if (count > available) count = available;
    if (count <= 0) return 0;
    memcpy(out, cursor->data + cursor->position, size_t(count));
    cursor->position += count;
    return count;
}

// Reads an extension record with all its sub-blocks; a graphic-control block with its transparency flag set
// gives its transparent index. False on a read error.
bool GIF_ReadExtension(GifFileType* gif, int* transparent)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    // giflib hands each sub-block with its length byte first.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4 && (block[1] & 1) != 0) {
        *transparent = block[4];
    }
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// Reads the records up to the first image: the transparent index of the graphic-control blocks before it
// (the last one with its transparency flag set wins) and its raster, de-interlaced, in a new block.
uint8_t* GIF_ReadFirstImage(GifFileType* gif, int* transparent)
{
    *transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return nullptr;
        if (type == TERMINATE_RECORD_TYPE) return nullptr;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!GIF_ReadExtension(gif, transparent)) return nullptr;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif) == GIF_ERROR) return nullptr;
        int width = gif->Image.Width;
        int height = gif->Image.Height;
        if (!Image_SizeAllowed(width, height)) return nullptr;
        auto* raster = static_cast<uint8_t*>(
            MemoryManager::Alloc(uint32_t(width) * uint32_t(height), __FILE__, __LINE__, true));
        static const int START[4] = {0, 4, 2, 1};
        static const int STEP[4] = {8, 8, 4, 2};
        int passes = gif->Image.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; pass++) {
            int start = gif->Image.Interlace ? START[pass] : 0;
            int step = gif->Image.Interlace ? STEP[pass] : 1;
            for (int y = start; y < height; y += step) {
                if (DGifGetLine(gif, raster + size_t(y) * size_t(width), width) == GIF_ERROR) {
                    MemoryManager::Free(raster);
                    return nullptr;
                }
            }
        }
        return raster;
    }
}

// Reads the records after the first image up to the end of the stream, decoding every later image, so that
// a file damaged anywhere fails as a whole-file read fails; false on any error.
bool GIF_ReadRest(GifFileType* gif)
{
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == TERMINATE_RECORD_TYPE) return true;
        if (type == EXTENSION_RECORD_TYPE) {
            int unused = -1;
            if (!GIF_ReadExtension(gif, &unused)) return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
        int width = gif->Image.Width, height = gif->Image.Height;
        if (!Image_SizeAllowed(width, height)) return false;
        auto* row = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(std::max(width, 1)), __FILE__, __LINE__, false));
        bool read = true;
        for (int y = 0; y < height && read; y++) read = DGifGetLine(gif, row, width) != GIF_ERROR;
        MemoryManager::Free(row);
        if (!read) return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// PNG: memory reader and the passes
// ---------------------------------------------------------------------------------------------------

SPNGImage* s_HeldPNG = nullptr;

void PNG_ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* image = static_cast<SPNGImage*>(png_get_io_ptr(png));
    if (image->cursor > image->dataSize || count > size_t(image->dataSize - image->cursor)) {
        png_error(png, "read beyond the end of the data");
    }
    memcpy(out, image->data + image->cursor, count);
    image->cursor += uint32_t(count);
}

// The library's errors: its own line goes to the error stream as with its default handler, the message is
// kept with the image, and the pass is left through its jump buffer.
void PNG_Fail(png_structp png, png_const_charp message)
{
    auto* image = static_cast<SPNGImage*>(png_get_error_ptr(png));
    snprintf(image->reason, sizeof image->reason, "%s", message != nullptr ? message : "");
    std::fprintf(stderr, "libpng error: %s\n", message != nullptr ? message : "");
    png_longjmp(png, 1);
}

// The console text of a failed pass, with no line end: the next console text joins it.
void PNG_ReportFailure(const char* failText)
{
    g_Console.Output("%s", failText);
}

void PNG_DestroyStructures(SPNGImage* image)
{
    if (image->png != nullptr) {
        png_structp png = image->png;
        png_infop info = image->info;
        png_infop endInfo = image->endInfo;
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, endInfo != nullptr ? &endInfo : nullptr);
    }
    image->png = nullptr;
    image->info = nullptr;
    image->endInfo = nullptr;
}

// Asks libpng for 8-bit RGBA whatever the file holds: grey becomes RGB, a palette its colours, a tRNS chunk
// alpha, 16-bit samples 8-bit, and images without transparency get an opaque alpha channel.
void PNG_SetConversions(png_structp png, png_infop info)
{
    int colourType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p transparentColour = nullptr;
    bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0 &&
                           png_get_tRNS(png, info, &alphas, &alphaCount, &transparentColour) != 0 &&
                           (colourType != PNG_COLOR_TYPE_PALETTE || alphaCount >= 1);

    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (hasTransparency) png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!hasTransparency &&
        (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_PALETTE)) {
        png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
}

// One pass over the decoder. convert asks for RGBA output; decode reads the pixels as well as the header.
// failText is the console text of a library failure.
bool PNG_Pass(SPNGImage* image, bool convert, bool decode, const char* failText)
{
    if (image->data == nullptr || image->dataSize < 8 || png_sig_cmp(image->data, 0, 8) != 0) {
        g_Console.Output("Not a PNG");
        image->error = true;
        return false;
    }
    PNG_DestroyStructures(image);
    image->reason[0] = '\0';
    image->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, image, PNG_Fail, nullptr);
    if (image->png != nullptr) image->info = png_create_info_struct(image->png);
    if (image->png != nullptr) image->endInfo = png_create_info_struct(image->png);
    if (image->png == nullptr || image->info == nullptr || image->endInfo == nullptr) {
        PNG_DestroyStructures(image);
        image->error = true;
        PNG_ReportFailure(failText);
        return false;
    }
    if (setjmp(png_jmpbuf(image->png)) != 0) {
        PNG_DestroyStructures(image);
        image->error = true;
        PNG_ReportFailure(failText);
        return false;
    }

    png_structp png = image->png;
    png_infop info = image->info;
    png_set_read_fn(png, image, PNG_ReadFromMemory);
    image->cursor = 8;
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    if (!Image_SizeAllowed(png_get_image_width(png, info), png_get_image_height(png, info))) {
        png_error(png, "image too large");
    }
    if (convert) {
        PNG_SetConversions(png, info);
        png_read_update_info(png, info);
    }
    image->width = int32_t(png_get_image_width(png, info));
    image->height = int32_t(png_get_image_height(png, info));
    if (!decode) return true;

    size_t rowBytes = png_get_rowbytes(png, info);
    if (convert && rowBytes != size_t(image->width) * 4) png_error(png, "unexpected row layout");
    size_t total = rowBytes * size_t(image->height);
    if (total > size_t(INT32_MAX)) png_error(png, "image too large");
    if (image->pixels == nullptr) {
        image->pixels = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(total), __FILE__, __LINE__, false));
    } else if (MemoryManager::IsManaged(image->pixels) && MemoryManager::GetSize(image->pixels) < total) {
        png_error(png, "pixel block too small");
    }
    MemoryManager::Free(image->rows);
    image->rows = static_cast<uint8_t**>(
        MemoryManager::Alloc(uint32_t(sizeof(uint8_t*) * size_t(image->height)), __FILE__, __LINE__, false));
    for (int y = 0; y < image->height; y++) image->rows[y] = image->pixels + rowBytes * size_t(y);
    png_read_image(png, image->rows);
    return true;
}

// Runs a pass into the held slot unless a decoder is held already; false when the pass failed.
bool PNG_Hold(const void* data, int size, bool decode, void* pixels)
{
    if (s_HeldPNG != nullptr) {
        if (pixels != nullptr && pixels != s_HeldPNG->pixels) MemoryManager::Free(pixels);
        return true;
    }
    auto* image = new SPNGImage(data, size);
    image->pixels = static_cast<uint8_t*>(pixels);
    bool ok = decode ? ReadPNGImage(image) : ReadPNG(image);
    if (!ok) {
        delete image;
        return false;
    }
    s_HeldPNG = image;
    return true;
}

uint8_t* PNG_LoadHeld(const void* data, int size, int* width, int* height, void* pixels, bool allowScaling)
{
    bool fresh = s_HeldPNG == nullptr;
    if (!PNG_Hold(data, size, true, pixels)) {
        ReportSize(width, height, -1, -1);
        return nullptr;
    }
    SPNGImage* image = s_HeldPNG;
    int scale = allowScaling ? TextureScale() : 1;
    if (fresh && scale > 1 && image->width >= 2 && image->height >= 2) {
        auto* words = reinterpret_cast<uint32_t*>(image->pixels);
        HalfTextureRGBA(image->width / 2, image->height / 2, words, image->width, image->height, words);
    }
    ReportSize(width, height, image->width / scale, image->height / scale);
    return image->pixels;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// JPEG
// ---------------------------------------------------------------------------------------------------

uint8_t* LoadJPEGFromMemory(const void* data, int size, int* width, int* height, bool)
{
    if (data == nullptr || size <= 0) return nullptr;
    jpeg_decompress_struct cinfo;
    SJPEGError error;
    uint8_t* volatile result = nullptr;
    uint8_t* volatile scanline = nullptr;

    cinfo.err = jpeg_std_error(&error.base);
    error.base.error_exit = JPEG_ErrorExit;
    error.base.output_message = JPEG_OutputMessage;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        MemoryManager::Free(scanline);
        MemoryManager::Free(result);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    JPEG_SetMemorySource(&cinfo, data, size);

    // A tables-only datastream in front of the image is read and passed over; each one uses up data, so the
    // loop ends with the image, an error or the end of the data.
    int header;
    for (;;) {
        size_t before = cinfo.src->bytes_in_buffer;
        header = jpeg_read_header(&cinfo, FALSE);
        if (header != JPEG_HEADER_TABLES_ONLY || cinfo.src->bytes_in_buffer >= before) break;
    }
    if (header != JPEG_HEADER_OK || !Image_SizeAllowed(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }

    jpeg_start_decompress(&cinfo);
    int w = int(cinfo.output_width);
    int h = int(cinfo.output_height);
    int components = cinfo.output_components;
    if (!Image_SizeAllowed(w, h)) ERREXIT(&cinfo, JERR_WIDTH_OVERFLOW);
    ReportSize(width, height, w, h);
    scanline = static_cast<uint8_t*>(
        MemoryManager::Alloc(uint32_t(w) * uint32_t(components), __FILE__, __LINE__, false));
    result = AllocPixels(w, h);

    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* out = result + size_t(cinfo.output_scanline) * size_t(w) * 4;
        JSAMPROW row = scanline;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
        const uint8_t* in = scanline;
        for (int x = 0; x < w; x++, out += 4) {
            switch (components) {
            case 1:
                out[0] = out[1] = out[2] = in[x];
                out[3] = 255;
                break;
            case 3:
                out[0] = in[x * 3];
                out[1] = in[x * 3 + 1];
                out[2] = in[x * 3 + 2];
                out[3] = 255;
                break;
            case 4:
                memcpy(out, in + x * 4, 4);
                break;
            default:
                break;
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    MemoryManager::Free(scanline);
    return result;
}

// ---------------------------------------------------------------------------------------------------
// GIF
// ---------------------------------------------------------------------------------------------------

// The first image over the logical screen (its own size when the screen has none), placed at its offset;
// colours come from the image's own colour map, else the global one. Pixels of the transparent index, and
// pixels outside the image or of an index past the map, are left transparent black.
uint8_t* LoadGIFFromMemory(const void* data, int size, int* width, int* height, bool)
{
    if (data == nullptr || size <= 0) return nullptr;
    SGIFCursor cursor = {static_cast<const uint8_t*>(data), size, 0};
    int openError = 0;
    GifFileType* gif = DGifOpen(&cursor, GIF_ReadFromMemory, &openError);
    if (gif == nullptr) return nullptr;

    int transparent = -1;
    uint8_t* raster = GIF_ReadFirstImage(gif, &transparent);
    const ColorMapObject* map = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
    int imageWidth = gif->Image.Width;
    int imageHeight = gif->Image.Height;
    int w = gif->SWidth > 0 ? gif->SWidth : imageWidth;
    int h = gif->SHeight > 0 ? gif->SHeight : imageHeight;
    uint8_t* result = nullptr;
    if (raster != nullptr && map != nullptr && map->Colors != nullptr && Image_SizeAllowed(w, h)) {
        result = AllocPixels(w, h);
        for (int y = 0; y < imageHeight; y++) {
            int64_t ty = int64_t(gif->Image.Top) + y;
            if (ty < 0 || ty >= h) continue;
            for (int x = 0; x < imageWidth; x++) {
                int64_t tx = int64_t(gif->Image.Left) + x;
                if (tx < 0 || tx >= w) continue;
                int index = raster[size_t(y) * size_t(imageWidth) + size_t(x)];
                if (index >= map->ColorCount) continue;
                uint8_t* out = result + (size_t(ty) * size_t(w) + size_t(tx)) * 4;
                out[0] = map->Colors[index].Red;
                out[1] = map->Colors[index].Green;
                out[2] = map->Colors[index].Blue;
                out[3] = index == transparent ? 0 : 255;
            }
        }
        ReportSize(width, height, w, h);
    }
    MemoryManager::Free(raster);
    if (result != nullptr && !GIF_ReadRest(gif)) {
        MemoryManager::Free(result);
        result = nullptr;
    }
    int closeError = 0;
    DGifCloseFile(gif, &closeError);
    return result;
}

// ---------------------------------------------------------------------------------------------------
// PNG
// ---------------------------------------------------------------------------------------------------

SPNGImage::SPNGImage(const void* encoded, int size)
    : error(false), data(static_cast<const uint8_t*>(encoded)), dataSize(size > 0 ? uint32_t(size) : 0), width(0),
      height(0), png(nullptr), info(nullptr), endInfo(nullptr), pixels(nullptr), rows(nullptr), cursor(0), reason{}
{
}

SPNGImage::~SPNGImage()
{
    PNG_DestroyStructures(this);
    MemoryManager::Free(pixels);
    MemoryManager::Free(rows);
}

bool ReadPNG(SPNGImage* image)
{
    return image != nullptr && PNG_Pass(image, true, false, "ReadPNG :: a PNG error occured");
}

bool ReadPNGImage(SPNGImage* image)
{
    return image != nullptr && PNG_Pass(image, true, true, "ReadPNG :: a PNG error occured");
}

uint8_t* LoadPNGFromMemory(const void* data, int size, int* width, int* height, bool allowScaling)
{
    return PNG_LoadHeld(data, size, width, height, nullptr, allowScaling);
}

uint8_t* LoadPNGIntoBuffer(const void* data, int size, int* width, int* height, void* pixels, bool allowScaling)
{
    return PNG_LoadHeld(data, size, width, height, pixels, allowScaling);
}

void FreeLoadedPNG()
{
    delete s_HeldPNG;
    s_HeldPNG = nullptr;
}

bool GetPNGSize(const void* data, int size, int* width, int* height, bool allowScaling)
{
    if (!PNG_Hold(data, size, false, nullptr)) {
        ReportSize(width, height, -1, -1);
        return false;
    }
    int scale = allowScaling ? TextureScale() : 1;
    ReportSize(width, height, s_HeldPNG->width / scale, s_HeldPNG->height / scale);
    FreeLoadedPNG();
    return true;
}

bool PNG_ReadTextureInfo(const void* data, int size, int* width, int* height)
{
    SPNGImage image(data, size);
    bool ok = PNG_Pass(&image, false, false, "getTextureInfo :: a PNG error occured");
    ReportSize(width, height, ok ? image.width : -1, ok ? image.height : -1);
    return ok;
}

void getTextureInfo(SGLTexture* texture)
{
    int width = 0, height = 0;
    if (!PNG_ReadTextureInfo(texture->image, texture->imageSize, &width, &height)) return;
    GLTexture_SetWidth(texture, width);
    GLTexture_SetHeight(texture, height);
    GLTexture_SetFormat(texture, TEXTURE_FORMAT_RGBA8888);
}

int LoadPNGIntoTexture(SGLTexture* texture)
{
    int width = 0, height = 0;
    uint8_t* pixels = LoadPNGFromMemory(texture->image, texture->imageSize, &width, &height, false);
    if (pixels == nullptr) return -1;
    GLTexture_SetWidth(texture, width);
    GLTexture_SetHeight(texture, height);
    CreateTextureFromPNGRows(texture, PNG_COLOR_TYPE_RGBA, width, height, width * 4, 8, pixels);
    FreeLoadedPNG();
    GLTexture_SetFormat(texture, TEXTURE_FORMAT_RGBA8888);
    return int(texture->texture);
}

// ---------------------------------------------------------------------------------------------------
// Halving
// ---------------------------------------------------------------------------------------------------

namespace {

// Each destination pixel is the mean of the 2 x 2 source block at its fixed-point source position (16
// fractional bits); the block is clamped to the source's last row and column. All four source pixels are
// read before the destination is written, and a reduced destination never lies past the pixels it reads,
// so dst may be src.
void HalfTexture(int dstWidth, int dstHeight, uint8_t* dst, int srcWidth, int srcHeight, const uint8_t* src,
                 int bytesPerPixel)
{
    if (dst == nullptr || src == nullptr || dstWidth < 1 || dstHeight < 1 || srcWidth < 1 || srcHeight < 1) return;
    int64_t stepY = (int64_t(srcHeight) << 16) / dstHeight;
    int64_t stepX = (int64_t(srcWidth) << 16) / dstWidth;
    int64_t accumulatorY = 0;
    for (int y = 0; y < dstHeight; y++, accumulatorY += stepY) {
        int64_t row = accumulatorY >> 16;
        if (row >= srcHeight) row = srcHeight - 1;
        int64_t nextRow = row + 1 < srcHeight ? row + 1 : row;
        int64_t accumulatorX = 0;
        for (int x = 0; x < dstWidth; x++, accumulatorX += stepX) {
            int64_t column = accumulatorX >> 16;
            if (column >= srcWidth) column = srcWidth - 1;
            int64_t nextColumn = column + 1 < srcWidth ? column + 1 : column;
            const uint8_t* a = src + (row * srcWidth + column) * bytesPerPixel;
            const uint8_t* b = src + (row * srcWidth + nextColumn) * bytesPerPixel;
            const uint8_t* c = src + (nextRow * srcWidth + column) * bytesPerPixel;
            const uint8_t* d = src + (nextRow * srcWidth + nextColumn) * bytesPerPixel;
            uint8_t mean[4];
            for (int k = 0; k < bytesPerPixel; k++) mean[k] = uint8_t((a[k] + b[k] + c[k] + d[k]) >> 2);
            memcpy(dst + (int64_t(y) * dstWidth + x) * bytesPerPixel, mean, size_t(bytesPerPixel));
        }
    }
}

}  // namespace

void HalfTextureRGBA(int dstWidth, int dstHeight, uint32_t* dst, int srcWidth, int srcHeight, uint32_t* src)
{
    HalfTexture(dstWidth, dstHeight, reinterpret_cast<uint8_t*>(dst), srcWidth, srcHeight,
                reinterpret_cast<const uint8_t*>(src), 4);
}

void HalfTextureRGB(int dstWidth, int dstHeight, uint32_t* dst, int srcWidth, int srcHeight, uint32_t* src)
{
    g_Console.Output("HalfTextureRGB( %d, %d, 0x%X, %d,%d, 0x%X\n", dstWidth, dstHeight,
                     unsigned(reinterpret_cast<uintptr_t>(dst)), srcWidth, srcHeight,
                     unsigned(reinterpret_cast<uintptr_t>(src)));
    HalfTexture(dstWidth, dstHeight, reinterpret_cast<uint8_t*>(dst), srcWidth, srcHeight,
                reinterpret_cast<const uint8_t*>(src), 3);
}
