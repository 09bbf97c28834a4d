// Sprite_Class: one sprite resource: its frames, origin, bounding box, textures and collision masks.
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Files/Sprite/TexturePage.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Record layout
// ---------------------------------------------------------------------------------------------------

constexpr uint32_t RECORD_HEADER = 60;      // name .. frame count
constexpr uint32_t KIND_FORM = 0xFFFFFFFFu;  // frame count word of the kind form
// A mask holds width x height bytes and records that size in 32 bits.
constexpr uint64_t MASK_SIZE_LIMIT = UINT32_MAX;

uint8_t* AllocBytes(uint32_t size)
{
    return static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
}

template <typename T>
T* AllocArray(int count)
{
    return static_cast<T*>(MemoryManager::Alloc(uint32_t(count) * uint32_t(sizeof(T)), __FILE__, __LINE__, true));
}

// The eight mask pixels (0 or 1, the leftmost first) of each byte of a packed mask row.
struct SMaskByteTable {
    uint8_t pixels[256][8];
};

constexpr SMaskByteTable MakeMaskByteTable()
{
    SMaskByteTable table{};
    for (int byte = 0; byte < 256; byte++)
        for (int bit = 0; bit < 8; bit++) table.pixels[byte][bit] = uint8_t((byte >> (7 - bit)) & 1);
    return table;
}

constexpr SMaskByteTable MASK_BYTE_PIXELS = MakeMaskByteTable();

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Construction and release
// ---------------------------------------------------------------------------------------------------

CSprite::CSprite()
{
    Clear();
}

CSprite::~CSprite()
{
    Clear();
}

void CSprite::FreeOwnedEntries()
{
    if (!m_ownsEntries) return;
    for (int i = 0; i < m_ownedEntryCount; i++) {
        TPE_Forget(m_entries[i]);
        MemoryManager::Free(m_entries[i]);
    }
    MemoryManager::Free(m_entries);
    m_entries = nullptr;
    m_ownsEntries = false;
    m_ownedEntryCount = 0;
}

void CSprite::Clear()
{
    FreeVectorData();
    delete m_skeleton;
    m_skeleton = nullptr;
    FreeOwnedEntries();
    for (int i = 0; i < m_bitmapCount; i++) delete m_bitmaps[i];
    FreeTextures();
    MemoryManager::Free(m_bitmaps);
    MemoryManager::Free(m_textures);
    m_bitmaps = nullptr;
    m_textures = nullptr;
    m_bitmapCount = m_textureCount = m_numFrames = 0;
    for (int32_t& side : m_bbox) side = 0;
    m_width = m_height = 1;
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_bboxMode = 0;
    m_precise = true;
    m_xorigin = m_yorigin = 0;
    // Shared entries belong to the file image; the array of them is the sprite's.
    MemoryManager::Free(m_entries);
    m_entries = nullptr;
    FreeMasks();
    m_name = nullptr;
    m_index = 0;
    m_kind = 0;
}

// ---------------------------------------------------------------------------------------------------
// Reading a SPRT record
// ---------------------------------------------------------------------------------------------------

bool CSprite::LoadFromChunk(uint32_t recordOffset)
{
    Clear();
    const uint8_t* record = DataFile_At(recordOffset, RECORD_HEADER, "sprite record");
    if (record == nullptr) return DataFile_Damaged("a sprite record at offset %u is missing", recordOffset);
    auto word = [&](uint32_t at) { return DataFile_U32(record + at); };
    auto integer = [&](uint32_t at) { return int32_t(word(at)); };
    m_width = integer(4);
    m_height = integer(8);
    m_bbox[0] = integer(12);
    m_bbox[2] = integer(16);
    m_bbox[3] = integer(20);
    m_bbox[1] = integer(24);
    m_transparent = word(28) != 0;
    m_smooth = word(32) != 0;
    m_preload = word(36) != 0;
    m_bboxMode = integer(40);
    m_precise = word(44) != 0;
    m_xorigin = integer(48);
    m_yorigin = integer(52);
    uint32_t frames = word(56);
    // Any size is kept, but the box of a size is size - 1, and a mask of the frame (read below or made at
    // run time) is width x height bytes: sizes these cannot hold are damage.
    if (m_width == INT32_MIN || m_height == INT32_MIN || int64_t(m_width) * m_height > int64_t(MASK_SIZE_LIMIT)) {
        return DataFile_Damaged("sprite record at %u has a frame size of %d x %d", recordOffset, m_width, m_height);
    }

    uint32_t listAt = recordOffset + RECORD_HEADER;
    if (frames == KIND_FORM) {
        // The kind form: a vector payload from 72, or a skeleton payload (five words at 72, data at 92).
        // A bitmap kind still reads the mask list at 60.
        const uint8_t* kind = DataFile_At(listAt, 8, "sprite kind");
        if (kind == nullptr) return false;
        m_kind = int32_t(DataFile_U32(kind + 4));
        if (m_kind == 1) return LoadVectorFromRecord(recordOffset);
        if (m_kind == 2) return LoadSkeletonFromRecord(recordOffset);
        // Any other kind keeps its number and gives a sprite with no frames; nothing more is read.
        if (m_kind != 0) return true;
        frames = 0;
    } else {
        // A frame keeps a pointer to its entry where it lies in the file; an entry the TPAG chunk does not
        // list keeps the page index it was stored with. Entries are read in place as 16-bit fields, so one
        // must lie whole in the file at an even offset.
        if (frames > (g_LoadedGame.size - listAt) / 4 + 1) {
            return DataFile_Damaged("sprite record at %u lists %u frames past the end of the file", recordOffset,
                                    frames);
        }
        const uint8_t* list = DataFile_At(listAt, frames * 4, "sprite frame list");
        if (list == nullptr && frames > 0) return false;
        m_entries = AllocArray<STexturePageEntry*>(int(frames));
        m_numFrames = int32_t(frames);
        for (uint32_t i = 0; i < frames; i++) {
            uint32_t offset = DataFile_U32(list + 4 * i);
            if (offset == 0) continue;
            m_entries[i] = TexturePage_EntryAtOffset(offset);
            if (m_entries[i] == nullptr) {
                return DataFile_Damaged("frame %u of a sprite names offset %u, where no texture-page entry can lie", i,
                                        offset);
            }
        }
    }
    uint32_t maskAt = listAt + frames * 4;
    const uint8_t* maskWord = DataFile_At(maskAt, 4, "sprite mask count");
    if (maskWord == nullptr) return false;
    int32_t masks = int32_t(DataFile_U32(maskWord));
    if (masks > 0 && !ReadMasks(maskWord + 4, uint32_t(masks))) return false;
    if (m_kind == 0) ComputeRadius();
    return true;
}

namespace {

// The record's own name for messages (the registry names the sprite after reading it).
const char* RecordName(uint32_t recordOffset)
{
    const uint8_t* word = DataFile_At(recordOffset, 4, "sprite name");
    const char* name = word != nullptr ? DataFile_Text(DataFile_U32(word), "sprite name") : nullptr;
    return name != nullptr ? name : "";
}

}  // namespace

bool CSprite::LoadVectorFromRecord(uint32_t recordOffset)
{
    const uint32_t payloadAt = recordOffset + 72;
    if (payloadAt < recordOffset || payloadAt > g_LoadedGame.size)
        return DataFile_Damaged("vector sprite %s has no payload", RecordName(recordOffset));
    m_vectorFromFile = true;
    const char* error = "";
    if (!LoadVector(g_LoadedGame.data + payloadAt, g_LoadedGame.size - payloadAt, m_xorigin, m_yorigin, &error))
        return DataFile_Damaged("vector sprite %s: %s", RecordName(recordOffset), error);
    return true;
}

bool CSprite::LoadSkeletonFromRecord(uint32_t recordOffset)
{
    const char* name = RecordName(recordOffset);
    const uint8_t* words = DataFile_At(recordOffset + 72, 20, "skeleton sprite");
    if (words == nullptr) return false;
    const uint32_t J = DataFile_U32(words), A = DataFile_U32(words + 4), T = DataFile_U32(words + 8);
    const uint64_t total = uint64_t(J) + A + T;
    if (J > 0x7FFFFFFF || A > 0x7FFFFFFF || T > 0x7FFFFFFF || total > g_LoadedGame.size ||
        DataFile_At(recordOffset + 92, uint32_t(total), "skeleton data") == nullptr)
        return DataFile_Damaged("skeleton sprite %s: its texts and texture do not fit in the file", name);
    const uint8_t* data = g_LoadedGame.data + recordOffset + 92;
    m_skeleton = new CSkeletonSprite();
    m_numFrames = SPRITE_SKELETON_FRAMES;
    // A skeleton whose texts do not parse still gives the sprite, without a usable skeleton.
    m_skeleton->LoadFromChunk(data, int(J), int(A), int(T), int32_t(DataFile_U32(words + 12)),
                              int32_t(DataFile_U32(words + 16)));
    return true;
}

// count masks of height rows of (width + 7) / 8 bytes, the top bit the leftmost pixel.
bool CSprite::ReadMasks(const uint8_t* at, uint32_t count)
{
    // A size of 0 gives masks of no bytes; rows are read only when both sides are positive. A negative
    // side has no rows to expand: not even two of them make a mask.
    const int64_t pixelCount = m_width < 0 || m_height < 0 ? -1 : int64_t(m_width) * int64_t(m_height);
    const bool rows = m_width > 0 && m_height > 0;
    uint64_t rowBytes = rows ? (uint64_t(m_width) + 7) / 8 : 0;
    uint64_t maskBytes = rows ? rowBytes * uint64_t(m_height) : 0;
    uint64_t available = g_LoadedGame.size - uint64_t(at - g_LoadedGame.data);
    // Masks of no bytes take no room in the file, so the file does not bound their number; a sprite has
    // one mask a frame at most (a frame past the count is taken modulo it), so more than that is damage,
    // however little room it takes.
    const bool emptyPastFrames = maskBytes == 0 && int64_t(count) > std::max<int64_t>(m_numFrames, 1);
    if (pixelCount < 0 || pixelCount > int64_t(UINT32_MAX) || maskBytes * count > available || emptyPastFrames ||
        uint64_t(count) * sizeof(SSpriteMask) > UINT32_MAX) {
        return DataFile_Damaged("%u collision masks of %d x %d pixels do not fit in the file", count, m_width,
                                m_height);
    }
    m_maskPerFrame = int64_t(count) == m_numFrames;
    m_maskCount = int32_t(count);
    m_masks = AllocArray<SSpriteMask>(m_maskCount);
    uint32_t size = uint32_t(pixelCount);
    for (int32_t k = 0; k < m_maskCount; k++) {
        m_masks[k].size = size;
        m_masks[k].data = AllocBytes(size);
        // A mask of no bytes has no rows to expand, however long its other side.
        for (int32_t y = 0; rows && y < m_height; y++) {
            const uint8_t* row = at + rowBytes * uint64_t(y);
            uint8_t* pixels = m_masks[k].data + size_t(y) * size_t(m_width);
            // Whole bytes of the row eight pixels at a time, then the pixels the last byte holds.
            int32_t x = 0;
            for (; x + 8 <= m_width; x += 8) std::memcpy(pixels + x, MASK_BYTE_PIXELS.pixels[row[x / 8]], 8);
            for (; x < m_width; x++) pixels[x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
        at += maskBytes;
    }
    m_masksPresent = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Building from pixels
// ---------------------------------------------------------------------------------------------------

bool CSprite::LoadFromFile(const char* name, int frames, bool precise, bool transparent, bool smooth, bool,
                           int xorig, int yorig, bool direct)
{
    // A skeleton file: the sprite takes it only when it reads completely; otherwise it is an image.
    size_t length = std::strlen(name);
    if (length >= 5 && strcasecmp(name + length - 5, ".json") == 0) {
        // The skeleton reader opens its files by path: the name is resolved into the save area when the
        // file is there, else into the bundle, as the image read below does.
        char path[LOADSAVE_SHORT_PATH_SIZE];
        bool resolved = LoadSave_SaveFileExists(name) ? LoadSave_SaveFileName(path, sizeof(path), name)
                                                      : LoadSave_BundleFileName(path, sizeof(path), name);
        auto* skeleton = new CSkeletonSprite();
        if (resolved) skeleton->LoadFromFile(path);
        if (skeleton->IsValid()) {
            delete m_skeleton;
            m_skeleton = skeleton;
            m_numFrames = SPRITE_SKELETON_FRAMES;
            m_kind = 2;
            return true;
        }
        delete skeleton;
    }
    int size = 0;
    void* data = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size)
                                               : LoadSave_ReadBundleFile(name, &size);
    if (data == nullptr) return false;
    bool loaded = LoadFromMemory(data, size, frames, precise, transparent, smooth, xorig, yorig, direct);
    MemoryManager::Free(data);
    return loaded;
}

bool CSprite::LoadFromMemory(const void* data, int size, int frames, bool precise, bool transparent, bool smooth,
                             int xorig, int yorig, bool direct, bool pngBySignature)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    bool loaded = false;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        loaded = LoadFromJPEG(data, size, frames, precise, transparent, smooth, xorig, yorig, direct);
    if (!loaded && size >= 4 && std::memcmp(bytes, "GIF8", 4) == 0)
        loaded = LoadFromGIF(data, size, frames, precise, transparent, smooth, xorig, yorig, direct);
    bool png = !pngBySignature || (size >= 4 && bytes[0] == 0x89 && std::memcmp(bytes + 1, "PNG", 3) == 0);
    if (!loaded && png) loaded = LoadFromPNG(data, size, frames, precise, transparent, smooth, xorig, yorig, direct);
    return loaded;
}

namespace {

using TDecoder = uint8_t* (*)(const void* data, int size, int* width, int* height, bool allowScaling);

// Decodes data and builds the sprite from the pixels; false when the decoder does not take the data.
// The PNG decoder keeps its pixels until FreeLoadedPNG; the others hand out a block of their own.
bool BuildFromImage(CSprite* sprite, TDecoder decode, bool held, const void* data, int size, int frames,
                    bool precise, bool transparent, bool smooth, int xorig, int yorig, bool direct)
{
    int width = 0, height = 0;
    uint8_t* pixels = decode(data, size, &width, &height, false);
    if (pixels == nullptr) return false;
    sprite->CreateFromPixels(reinterpret_cast<const uint32_t*>(pixels), width, height, frames, precise, transparent,
                             smooth, xorig, yorig, direct);
    if (held) {
        FreeLoadedPNG();
    } else {
        MemoryManager::Free(pixels);
    }
    return true;
}

}  // namespace

bool CSprite::LoadFromJPEG(const void* data, int size, int frames, bool precise, bool transparent, bool smooth,
                           int xorig, int yorig, bool direct)
{
    return BuildFromImage(this, LoadJPEGFromMemory, false, data, size, frames, precise, transparent, smooth, xorig,
                          yorig, direct);
}

bool CSprite::LoadFromGIF(const void* data, int size, int frames, bool precise, bool transparent, bool smooth,
                          int xorig, int yorig, bool direct)
{
    return BuildFromImage(this, LoadGIFFromMemory, false, data, size, frames, precise, transparent, smooth, xorig,
                          yorig, direct);
}

bool CSprite::LoadFromPNG(const void* data, int size, int frames, bool precise, bool transparent, bool smooth,
                          int xorig, int yorig, bool direct)
{
    return BuildFromImage(this, LoadPNGFromMemory, true, data, size, frames, precise, transparent, smooth, xorig,
                          yorig, direct);
}

bool CSprite::CreateFromPixels(const uint32_t* pixels, int width, int height, int frames, bool precise,
                               bool transparent, bool smooth, int xorig, int yorig, bool direct)
{
    IBitmapLoader* loader = BitmapLoader::Create(pixels, width, height);
    LoadStrip(loader, transparent, smooth, frames, direct);
    delete loader;
    m_bboxMode = 0;
    m_preload = true;
    m_precise = precise;
    m_xorigin = xorig;
    m_yorigin = yorig;
    FinishFromBitmaps();
    return true;
}

void CSprite::FinishFromBitmaps()
{
    InitTextures();
    InitLocalTPE();
    ComputeBoundingBox();
    CreateMask();
}

bool CSprite::CreateFromBitmap(IBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                               int xorig, int yorig, bool keepAlpha)
{
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_precise = precise;
    m_xorigin = xorig;
    m_yorigin = yorig;
    CBitmap32* frame = CBitmap32::CBitmap32FromBitmapEx(bitmap, transparent, smooth, keepAlpha);
    if (frame == nullptr || !frame->IsValid()) {
        delete frame;
        return false;
    }
    m_width = frame->GetWidth();
    m_height = frame->GetHeight();
    m_bitmaps = AllocArray<CBitmap32*>(1);
    m_bitmaps[0] = frame;
    m_bitmapCount = m_numFrames = 1;
    g_Console.Output("Init Texture\n");
    InitTextures();
    g_Console.Output("Init local TPE\n");
    InitLocalTPE();
    g_Console.Output("Compute Bounding Box\n");
    ComputeBoundingBox();
    g_Console.Output("Create Mask\n");
    CreateMask();
    return true;
}

bool CSprite::AddFrameFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    if (m_kind != 0 || OnSharedPages() || m_bitmapCount != m_numFrames) return false;
    CBitmap32* frame = CBitmap32::CBitmap32FromBitmapEx(bitmap, transparent, smooth, keepAlpha);
    if (frame == nullptr || !frame->IsValid()) {
        delete frame;
        return false;
    }
    if (m_numFrames == 0) {
        m_width = frame->GetWidth();
        m_height = frame->GetHeight();
    } else if (frame->GetWidth() != m_width || frame->GetHeight() != m_height) {
        frame->Stretch(m_width, m_height);
    }
    auto** bitmaps = AllocArray<CBitmap32*>(m_bitmapCount + 1);
    std::copy(m_bitmaps, m_bitmaps + m_bitmapCount, bitmaps);
    bitmaps[m_bitmapCount] = frame;
    MemoryManager::Free(m_bitmaps);
    m_bitmaps = bitmaps;
    m_numFrames = ++m_bitmapCount;
    FinishFromBitmaps();
    return true;
}

bool CSprite::Merge(const CSprite* src)
{
    // A sprite merged with itself doubles its frames: the copies are read from the old array, and the
    // source's count is the one from before the merge.
    if (src == nullptr || m_kind != 0 || src->m_kind != 0) return false;
    // Frames that live only on texture pages (not read back by a duplicate), and a sprite with no bitmap
    // array at all, cannot be merged.
    if (m_bitmaps == nullptr || OnSharedPages() || m_bitmapCount != m_numFrames) {
        ShowErrorReport("sprite_merge() requires the destination sprite to have been duplicated", false);
        return false;
    }
    if (src->m_bitmaps == nullptr || src->OnSharedPages() || src->m_bitmapCount != src->m_numFrames) {
        ShowErrorReport("sprite_merge() requires the source sprite to have been duplicated", false);
        return false;
    }
    if (src->m_bitmapCount == 0) return true;
    const int added = src->m_bitmapCount;
    auto** bitmaps = AllocArray<CBitmap32*>(m_bitmapCount + added);
    std::copy(m_bitmaps, m_bitmaps + m_bitmapCount, bitmaps);
    for (int i = 0; i < added; i++) {
        CBitmap32* frame = CBitmap32::CBitmap32Copy(*src->m_bitmaps[i]);
        if (m_bitmapCount > 0 && (frame->GetWidth() != m_width || frame->GetHeight() != m_height))
            frame->Stretch(m_width, m_height);
        bitmaps[m_bitmapCount + i] = frame;
    }
    if (m_bitmapCount == 0) {
        m_width = src->m_width;
        m_height = src->m_height;
    }
    MemoryManager::Free(m_bitmaps);
    m_bitmaps = bitmaps;
    m_bitmapCount += added;
    m_numFrames = m_bitmapCount;
    FinishFromBitmaps();
    return true;
}

bool CSprite::SetAlphaFromSprite(const CSprite* src)
{
    if (src == nullptr || m_kind != 0 || src->m_kind != 0 || src->m_numFrames <= 0) return false;
    if (OnSharedPages() || m_bitmapCount != m_numFrames) {
        ShowErrorReport("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated",
                        false);
        return false;
    }
    if (src->m_bitmaps == nullptr || src->OnSharedPages() || src->m_bitmapCount != src->m_numFrames) {
        ShowErrorReport("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
        return false;
    }
    for (int i = 0; i < m_bitmapCount; i++) m_bitmaps[i]->SetAlphaFromBitmap(src->m_bitmaps[i % src->m_bitmapCount]);
    // The box and the masks stay as they were.
    InitTextures();
    InitLocalTPE();
    return true;
}

IBitmap* CSprite::CreateBitmap24(int frame) const
{
    if (m_kind != 0 || m_bitmaps == nullptr || frame < 0 || frame >= m_bitmapCount) return nullptr;
    return m_bitmaps[frame]->CreateBitmap24();
}

IBitmap* CSprite::CreateBitmap32(int frame) const
{
    if (m_kind != 0 || m_bitmaps == nullptr || frame < 0 || frame >= m_bitmapCount) return nullptr;
    return m_bitmaps[frame]->CreateBitmap32();
}

int32_t* CSprite::GetFrameBBox(int frame) const
{
    auto* box = static_cast<int32_t*>(MemoryManager::Alloc(4 * sizeof(int32_t), __FILE__, __LINE__, true));
    if (frame < 0 || frame >= m_numFrames) return box;
    if (m_kind == 1) {
        // A vector frame's bounds: xmin, xmax, ymin, ymax in pixels.
        if (m_vectorTimeline != nullptr && frame < m_vectorTimeline->frameCount) {
            const float* bounds = m_vectorTimeline->frames[frame].bounds;
            // A damaged file's floats may not fit an integer: such a bound counts as 0.
            auto whole = [](float v) { return std::fabs(v) < 2.0e9f ? int32_t(v) : 0; };
            box[0] = whole(bounds[0]);
            box[1] = whole(bounds[2]);
            box[2] = whole(bounds[1]);
            box[3] = whole(bounds[3]);
        }
        return box;
    }
    if (m_kind != 0) return box;
    if (m_entries != nullptr && m_entries[frame] != nullptr) {
        const STexturePageEntry* entry = m_entries[frame];
        box[0] = entry->xoff;
        box[1] = entry->yoff;
        box[2] = entry->xoff + entry->w;
        box[3] = entry->yoff + entry->h;
    } else if (frame < m_bitmapCount) {
        int32_t* visible = m_bitmaps[frame]->GetBoundingBox();
        std::copy(visible, visible + 4, box);
        MemoryManager::Free(visible);
    }
    return box;
}

bool CSprite::LoadFramesFromTextures()
{
    if (m_kind != 0 || m_entries == nullptr || m_numFrames <= 0) return false;
    for (int i = 0; i < m_bitmapCount; i++) delete m_bitmaps[i];
    MemoryManager::Free(m_bitmaps);
    m_bitmaps = AllocArray<CBitmap32*>(m_numFrames);
    m_bitmapCount = 0;
    for (int frame = 0; frame < m_numFrames; frame++) {
        const STexturePageEntry* entry = m_entries[frame];
        if (entry == nullptr) return false;  // a frame the data file left without an image
        uint8_t* rect = Graphics::ReadTexturePixels(GR_Texture_GetGLTexture(entry->texture), entry->x, entry->y,
                                                    entry->w, entry->h);
        if (rect == nullptr) return false;
        // The uncropped frame, clear where the page holds nothing; rows that would fall outside it (a
        // damaged entry) are cut.
        CBitmap32* bitmap = CBitmap32::CBitmap32Filled(entry->origW, entry->origH, 0);
        SBitmap32Data* data = bitmap->GetData();
        if (data->pixels != nullptr) {
            std::memset(data->pixels, 0, size_t(data->dataSize));
            const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
            const int columns = std::min<int>(entry->w, width - entry->xoff);
            for (int row = 0; row < entry->h && entry->yoff + row < height; row++) {
                if (columns <= 0 || entry->xoff < 0 || entry->yoff + row < 0) continue;
                std::memcpy(data->pixels + size_t(entry->yoff + row) * width + entry->xoff,
                            rect + size_t(row) * entry->w * 4, size_t(columns) * 4);
            }
        }
        MemoryManager::Free(rect);
        m_bitmaps[frame] = bitmap;
        m_bitmapCount = frame + 1;
    }
    return true;
}

void CSprite::DetachFromPages()
{
    if (!OnSharedPages()) return;
    MemoryManager::Free(m_entries);
    m_entries = nullptr;
    InitTextures();
    InitLocalTPE();
}

void CSprite::LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int frames, bool direct)
{
    IBitmap* image = loader != nullptr ? loader->GetFrame(0) : nullptr;
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_numFrames = frames;
    if (image == nullptr) {
        g_Console.Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    if (frames < 1) frames = 1;
    m_numFrames = frames;
    m_width = image->GetWidth() / frames;
    m_height = image->GetHeight();
    // Direct keeps the pixels and their alpha as they are.
    CBitmap32* strip = direct ? CBitmap32::CBitmap32FromBitmap32(image, false, false, 0)
                              : CBitmap32::CBitmap32FromBitmap(image, transparent, smooth);
    delete image;
    m_bitmaps = AllocArray<CBitmap32*>(frames);
    m_bitmapCount = frames;
    for (int i = 0; i < frames; i++) m_bitmaps[i] = CBitmap32::CBitmap32Region(*strip, i * m_width, 0, m_width, m_height);
    delete strip;
}

void CSprite::Assign(const CSprite* src)
{
    if (src == nullptr || src == this || src->m_kind != 0) return;
    Clear();
    m_width = src->m_width;
    m_height = src->m_height;
    std::copy(src->m_bbox, src->m_bbox + 4, m_bbox);
    m_transparent = src->m_transparent;
    m_smooth = src->m_smooth;
    m_preload = src->m_preload;
    m_bboxMode = src->m_bboxMode;
    m_precise = src->m_precise;
    m_xorigin = src->m_xorigin;
    m_yorigin = src->m_yorigin;
    m_numFrames = src->m_numFrames;
    m_maxRadius = src->m_maxRadius;
    if (src->OnSharedPages()) {
        // The entries live in the file image; the copy gets its own array of the same pointers.
        m_entries = AllocArray<STexturePageEntry*>(m_numFrames);
        std::copy(src->m_entries, src->m_entries + m_numFrames, m_entries);
    }
    if (src->m_bitmapCount > 0) {
        m_bitmaps = AllocArray<CBitmap32*>(src->m_bitmapCount);
        m_bitmapCount = src->m_bitmapCount;
        for (int i = 0; i < m_bitmapCount; i++) m_bitmaps[i] = CBitmap32::CBitmap32Copy(*src->m_bitmaps[i]);
    }
    InitTextures();
    if (!src->OnSharedPages()) InitLocalTPE();
    CreateMask();
}

// ---------------------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------------------

void CSprite::InitTextures()
{
    FreeTextures();
    if (OnSharedPages()) return;
    MemoryManager::Free(m_textures);
    m_textures = m_bitmapCount > 0 ? AllocArray<int32_t>(m_bitmapCount) : nullptr;
    m_textureCount = m_bitmapCount;
    for (int i = 0; i < m_bitmapCount; i++) {
        m_textures[i] = GR_Texture_CreateFromBitmap(m_bitmaps[i]);
        if (m_preload && m_textures[i] >= 0) GR_Texture_Preload(m_textures[i]);
    }
}

void CSprite::InitLocalTPE()
{
    if (OnSharedPages()) return;
    FreeOwnedEntries();
    m_entries = m_bitmapCount > 0 ? AllocArray<STexturePageEntry*>(m_bitmapCount) : nullptr;
    for (int i = 0; i < m_bitmapCount; i++) {
        auto* entry = static_cast<STexturePageEntry*>(
            MemoryManager::Alloc(sizeof(STexturePageEntry), __FILE__, __LINE__, true));
        int16_t w = int16_t(m_bitmaps[i]->GetWidth()), h = int16_t(m_bitmaps[i]->GetHeight());
        *entry = STexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, int16_t(i < m_textureCount ? m_textures[i] : -1)};
        m_entries[i] = entry;
    }
    m_ownsEntries = m_entries != nullptr;
    m_ownedEntryCount = m_bitmapCount;
}

void CSprite::FreeTextures()
{
    for (int i = 0; i < m_textureCount; i++) {
        if (m_textures[i] >= 0) GR_Texture_Free(m_textures[i]);
        m_textures[i] = -1;
    }
}

int CSprite::FrameOf(int frame) const
{
    int index = frame % m_numFrames;
    return index < 0 ? index + m_numFrames : index;
}

int CSprite::GetTexture(int frame) const
{
    if (m_kind != 0 || m_numFrames <= 0) return -1;
    int index = FrameOf(frame);
    if (OnSharedPages()) return TPE_GetHandle(m_entries[index]);
    return TextureOf(index);
}

int CSprite::TextureOf(int index) const
{
    return index < m_textureCount ? m_textures[index] : -1;
}

STexturePageEntry* CSprite::GetFrameEntry(int frame) const
{
    if (m_numFrames <= 0 || m_entries == nullptr) return nullptr;
    int index = FrameOf(frame);
    if (m_ownsEntries && index >= m_ownedEntryCount) return nullptr;
    return m_entries[index];
}

const CBitmap32* CSprite::GetBitmap(int i) const
{
    return i >= 0 && i < m_bitmapCount ? m_bitmaps[i] : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Radius and bounding box
// ---------------------------------------------------------------------------------------------------

// The largest distance, rounded up, from the origin to a corner of the frame; held to the 32-bit range
// (sizes and origins from a file can put a corner farther away).
void CSprite::ComputeRadius()
{
    // A side less an origin lies within 2^32 either way, so its square is exact in 64 unsigned bits.
    auto square = [](int64_t v) {
        const uint64_t magnitude = v < 0 ? uint64_t(-v) : uint64_t(v);
        return float(magnitude * magnitude);
    };
    float xo = square(m_xorigin), yo = square(m_yorigin);
    float xw = square(int64_t(m_width) - m_xorigin), yh = square(int64_t(m_height) - m_yorigin);
    float corners[4] = {xo + yo, xw + yo, xw + yh, xo + yh};
    m_maxRadius = 0;
    for (float sum : corners) {
        double radius = std::min(std::ceil(std::sqrt(double(sum))), double(INT32_MAX));
        m_maxRadius = std::max(m_maxRadius, int32_t(radius));
    }
}

void CSprite::ComputeBoundingBox()
{
    ComputeRadius();
    if (m_bboxMode == 2) return;
    if (!m_transparent || m_bboxMode == 1) {
        m_bbox[0] = m_bbox[1] = 0;
        m_bbox[2] = m_width - 1;
        m_bbox[3] = m_height - 1;
    }
    if (m_numFrames == 0) {
        for (int32_t& side : m_bbox) side = 0;
    }
    // A vector sprite with a timeline takes the timeline's bounds (checked at load to fit an integer);
    // other vector sprites, and frames on the data file's pages (which keep no pixels), keep that box.
    if (m_kind == 1 && m_vectorTimeline != nullptr) {
        m_bbox[0] = int32_t(m_vectorTimeline->xmin);
        m_bbox[1] = int32_t(m_vectorTimeline->ymin);
        m_bbox[2] = int32_t(m_vectorTimeline->xmax);
        m_bbox[3] = int32_t(m_vectorTimeline->ymax);
        return;
    }
    if (m_kind == 1 || OnSharedPages()) return;
    // Widened by the visible pixels of every frame bitmap.
    m_bbox[0] = m_width - 1;
    m_bbox[1] = m_height - 1;
    m_bbox[2] = m_bbox[3] = 0;
    for (int i = 0; i < m_bitmapCount; i++) {
        int32_t* box = m_bitmaps[i]->GetBoundingBox();
        if (box == nullptr) continue;
        m_bbox[0] = std::min(m_bbox[0], box[0]);
        m_bbox[1] = std::min(m_bbox[1], box[1]);
        m_bbox[2] = std::max(m_bbox[2], box[2]);
        m_bbox[3] = std::max(m_bbox[3], box[3]);
        MemoryManager::Free(box);
    }
}

// ---------------------------------------------------------------------------------------------------
// Masks
// ---------------------------------------------------------------------------------------------------

const SSpriteMask* CSprite::GetMask(int i) const
{
    return m_masksPresent && i >= 0 && i < m_maskCount ? &m_masks[i] : nullptr;
}

void CSprite::FreeMasks()
{
    for (int i = 0; i < m_maskCount; i++) MemoryManager::Free(m_masks[i].data);
    MemoryManager::Free(m_masks);
    m_masks = nullptr;
    m_maskCount = 0;
    m_masksPresent = false;
}

// One mask per frame from alpha, for precise transparent bitmap sprites with their own bitmaps.
void CSprite::CreateMask()
{
    FreeMasks();
    if (!m_precise || !m_transparent || m_numFrames <= 0 || m_kind != 0 || OnSharedPages()) return;
    if (m_bitmapCount < m_numFrames || m_width < 1 || m_height < 1) return;
    m_maskCount = m_numFrames;
    m_masks = AllocArray<SSpriteMask>(m_maskCount);
    uint32_t size = uint32_t(m_width) * uint32_t(m_height);
    for (int i = 0; i < m_maskCount; i++) {
        m_masks[i].size = size;
        m_masks[i].data = AllocBytes(size);
        const CBitmap32* bitmap = m_bitmaps[i];
        if (!bitmap->IsValid() || bitmap->GetWidth() != m_width || bitmap->GetHeight() != m_height) continue;
        const uint32_t* pixels = bitmap->GetData()->pixels;
        for (uint32_t p = 0; p < size; p++) m_masks[i].data[p] = (pixels[p] >> 24) != 0 ? 1 : 0;
    }
    m_masksPresent = true;
}

void CSprite::SetCollisionMask(bool separate, int bboxMode, const int rect[4], int kind, int tolerance)
{
    if (m_kind != 0) return;
    FreeMasks();
    if (OnSharedPages() || m_width < 1 || m_height < 1) return;
    if (bboxMode == 2) {
        m_bbox[0] = std::clamp(rect[0], 0, m_width - 1);
        m_bbox[1] = std::clamp(rect[1], 0, m_height - 1);
        m_bbox[2] = std::clamp(rect[2], 0, m_width - 1);
        m_bbox[3] = std::clamp(rect[3], 0, m_height - 1);
    } else if (bboxMode < 2) {
        m_bbox[0] = m_bbox[1] = 0;
        m_bbox[2] = m_width - 1;
        m_bbox[3] = m_height - 1;
    }
    // A sprite without frames gets no masks, but has them present: its shape tests then find nothing.
    m_maskCount = std::max(m_numFrames, 0);
    m_masks = AllocArray<SSpriteMask>(m_maskCount);
    for (int i = 0; i < m_maskCount; i++) {
        m_masks[i].size = uint32_t(m_width) * uint32_t(m_height);
        m_masks[i].data = AllocBytes(m_masks[i].size);
        BuildCollisionMask(separate || i == 0 ? nullptr : &m_masks[0], &m_masks[i], GetBitmap(i), kind, tolerance);
    }
    m_masksPresent = true;
}

void CSprite::BuildCollisionMask(const SSpriteMask* orWith, SSpriteMask* out, const CBitmap32* frame, int kind,
                                 int tolerance) const
{
    const int w = m_width, h = m_height;
    std::memset(out->data, 0, out->size);
    if (kind == 0) {
        // The alpha byte stays in the top bits, so every tolerance below 2^24 makes non-zero alpha solid.
        bool usable = frame != nullptr && frame->IsValid() && frame->GetWidth() == w && frame->GetHeight() == h;
        for (uint32_t p = 0; usable && p < out->size; p++)
            out->data[p] = uint32_t(tolerance) < (frame->GetData()->pixels[p] & 0xFF000000u) ? 1 : 0;
    } else {
        const int left = m_bbox[0], top = m_bbox[1], right = m_bbox[2], bottom = m_bbox[3];
        // A bbox mode above 2 keeps the box as it is, which may hold any ints: the sums are taken wide.
        const float cx = float((int64_t(left) + right) / 2), cy = float((int64_t(top) + bottom) / 2);
        const float rx = (cx - float(left)) + 0.5f, ry = (cy - float(top)) + 0.5f;
        for (int y = std::max(top, 0); y <= std::min(bottom, h - 1); y++) {
            for (int x = std::max(left, 0); x <= std::min(right, w - 1); x++) {
                bool solid = false;
                if (kind == 1) {
                    solid = true;
                } else if (kind == 2) {
                    float dx = (float(x) - cx) / rx, dy = (float(y) - cy) / ry;
                    solid = rx > 0 && ry > 0 && dx * dx + dy * dy < 1.0f;
                } else if (kind == 3) {
                    solid = std::abs(int(std::trunc((float(x) - cx) / rx))) +
                                std::abs(int(std::trunc((float(y) - cy) / ry))) <
                            1;
                }
                out->data[size_t(y) * size_t(w) + size_t(x)] = solid ? 1 : 0;
            }
        }
    }
    if (orWith != nullptr) {
        for (uint32_t p = 0; p < out->size && p < orWith->size; p++) out->data[p] |= orWith->data[p];
    }
}

// ---------------------------------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------------------------------

void CSprite::SetBBoxMode(int mode)
{
    if (mode < 0 || mode > 2 || mode == m_bboxMode) return;
    m_bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::SetBBox(const int32_t rect[4])
{
    if (m_bboxMode != 2) return;
    for (int i = 0; i < 4; ++i) m_bbox[i] = rect[i];
}

void CSprite::SetPrecise(bool precise)
{
    if (precise == m_precise) return;
    m_precise = precise;
    if (m_kind == 0) CreateMask();
}

void CSprite::SetFrames(int width, int height, int xorigin, int yorigin, int numFrames)
{
    m_width = width;
    m_height = height;
    m_xorigin = xorigin;
    m_yorigin = yorigin;
    m_numFrames = numFrames;
    ComputeRadius();
}

