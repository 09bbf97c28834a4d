// TexturePage: texture pages of the data file (the TPAG and TXTR chunks), the texture-page entry record,
// and the checked handles under which entries are handed to scripts and to the game.
#include "Files/Sprite/TexturePage.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------

const uint8_t* s_PageEntryChunk = nullptr;
uint32_t s_PageEntryChunkLength = 0;

int* s_PageTextures = nullptr;
int s_PageCount = 0;
STexturePageEntry** s_Entries = nullptr;
int s_EntryCount = 0;

constexpr int HANDLE_SLOT_BITS = 18;
constexpr int HANDLE_SLOT_LIMIT = 1 << HANDLE_SLOT_BITS;
constexpr int HANDLE_GENERATIONS = 256;

struct SHandleSlot {
    STexturePageEntry* entry;  // null while the slot is free
    int generation;
};
SHandleSlot* s_Slots = nullptr;
int s_SlotCount = 0;
int s_LastFound = -1;

// One bit per 2-byte position of the TPAG chunk, where its entries lie: set for an entry found opaque.
uint8_t* s_OpaqueBits = nullptr;

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// The u32 at byte at of a body, false when it does not lie inside the body.
bool BodyU32(const uint8_t* body, uint32_t length, uint64_t at, uint32_t* out)
{
    if (at + 4 > length) return false;
    *out = ReadU32(body + at);
    return true;
}

// Where an absolute file offset lies inside a chunk body: its position in the body, or -1 when the
// bytes [offset, offset + bytes) are not all inside it.
int64_t InBody(const uint8_t* body, uint32_t length, const uint8_t* fileBase, uint32_t offset, uint32_t bytes)
{
    if (body < fileBase) return -1;
    uint64_t bodyStart = uint64_t(body - fileBase);
    if (offset < bodyStart || uint64_t(offset) + bytes > bodyStart + length) return -1;
    return int64_t(offset - bodyStart);
}

int MakeHandle(int slot)
{
    return TPE_HANDLE_BASE + ((s_Slots[slot].generation << HANDLE_SLOT_BITS) | slot);
}

// Rewrites each kept TPAG entry's page index into the texture id of its page; false, with a recorded
// data-file fault, when the entry list or an entry lies outside the chunk.
bool RewriteEntries(const uint8_t* fileBase)
{
    MemoryManager::Free(s_Entries);
    s_Entries = nullptr;
    s_EntryCount = 0;
    uint32_t count = 0;
    if (!BodyU32(s_PageEntryChunk, s_PageEntryChunkLength, 0, &count) || count > (s_PageEntryChunkLength - 4) / 4) {
        return DataFile_Damaged("the TPAG entry list does not fit its chunk");
    }
    s_Entries = static_cast<STexturePageEntry**>(
        MemoryManager::Alloc(count * uint32_t(sizeof(STexturePageEntry*)), __FILE__, __LINE__, true));
    s_EntryCount = int(count);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = ReadU32(s_PageEntryChunk + 4 + 4 * i);
        if (offset == 0) continue;
        int64_t at = InBody(s_PageEntryChunk, s_PageEntryChunkLength, fileBase, offset, sizeof(STexturePageEntry));
        // The entries are used in place, so they must lie inside the chunk on 16-bit boundaries.
        if (at < 0) return DataFile_Damaged("TPAG entry %u at offset %u lies outside its chunk", i, offset);
        if ((offset & 1) != 0)
            return DataFile_Damaged("TPAG entry %u at offset %u is not on a 16-bit boundary", i, offset);
        auto* entry = reinterpret_cast<STexturePageEntry*>(const_cast<uint8_t*>(s_PageEntryChunk) + at);
        s_Entries[i] = entry;
        int page = entry->texture;
        if (page >= 0 && page < s_PageCount)
            entry->texture = int16_t(s_PageTextures[page]);
        else
            g_Console.Output("what!!!!\n");
    }
    // The data file's entries take the first handles, in file order: a handle that a script keeps (and a
    // saved game holds) names the same entry in every run of the same data file.
    if (s_SlotCount == 0 && count > 0 && count <= uint32_t(HANDLE_SLOT_LIMIT)) {
        MemoryManager::ReAllocTyped(&s_Slots, uint32_t(sizeof(SHandleSlot)) * count, __FILE__, __LINE__);
        for (uint32_t i = 0; i < count; i++) {
            if (s_Entries[i] != nullptr) s_Slots[s_SlotCount++] = SHandleSlot{s_Entries[i], 0};
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Chunk loading
// ---------------------------------------------------------------------------------------------------

void TexturePage_KeepChunk(const uint8_t* body, uint32_t length)
{
    MemoryManager::Free(s_OpaqueBits);
    s_OpaqueBits = nullptr;
    s_PageEntryChunk = body;
    s_PageEntryChunkLength = length;
}

bool TXTR_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase, uint32_t fileSize)
{
    // New pages: no entry is known to be opaque until its page's pixels are sent.
    MemoryManager::Free(s_OpaqueBits);
    s_OpaqueBits = nullptr;
    MemoryManager::Free(s_PageTextures);
    s_PageTextures = nullptr;
    s_PageCount = 0;
    uint32_t count = 0;
    if (!BodyU32(body, length, 0, &count) || count > (length - 4) / 4) {
        return DataFile_Damaged("the TXTR page list does not fit its chunk");
    }
    s_PageTextures =
        static_cast<int*>(MemoryManager::Alloc(count * uint32_t(sizeof(int)), __FILE__, __LINE__, true));
    s_PageCount = int(count);
    for (uint32_t k = 0; k < count; k++) {
        s_PageTextures[k] = -1;
        uint32_t recordOffset = ReadU32(body + 4 + 4 * k);
        if (recordOffset == 0) continue;  // no page record: the page gets no texture
        // Page records and images are file offsets: they may lie anywhere in the file.
        if (recordOffset > fileSize || fileSize - recordOffset < 8) {
            return DataFile_Damaged("TXTR page %u at offset %u lies outside the file", k, recordOffset);
        }
        uint32_t flags = ReadU32(fileBase + recordOffset);
        uint32_t imageOffset = ReadU32(fileBase + recordOffset + 4);
        const uint8_t* image = nullptr;
        uint32_t imageSize = 0;
        if (imageOffset != 0) {
            // The decoders are given the chunk's length as the image's size, cut at the end of the file.
            if (imageOffset >= fileSize) {
                return DataFile_Damaged("the image of TXTR page %u lies outside the file", k);
            }
            image = fileBase + imageOffset;
            imageSize = std::min(length, fileSize - imageOffset);
        }
        s_PageTextures[k] = GR_Texture_CreateFromPage(image, int(imageSize), false, (flags & 1) != 0);
    }
    return s_PageEntryChunk == nullptr || RewriteEntries(fileBase);
}

const int* TexturePage_TextureIds()
{
    return s_PageTextures;
}

int TexturePage_PageCount()
{
    return s_PageCount;
}

STexturePageEntry* TexturePage_GetEntry(int index)
{
    return (index >= 0 && index < s_EntryCount) ? s_Entries[index] : nullptr;
}

int TexturePage_EntryCount()
{
    return s_EntryCount;
}

STexturePageEntry* TexturePage_EntryAtOffset(uint32_t offset)
{
    uint8_t* file = g_LoadedGame.data;
    uint32_t size = g_LoadedGame.size;
    // Entries are read in place as 16-bit fields: one must lie whole in the file at an even offset.
    if (file == nullptr || offset == 0 || (offset & 1) != 0 || offset > size ||
        size - offset < uint32_t(sizeof(STexturePageEntry))) {
        return nullptr;
    }
    return reinterpret_cast<STexturePageEntry*>(file + offset);
}

void TexturePage_Clear()
{
    MemoryManager::Free(s_OpaqueBits);
    s_OpaqueBits = nullptr;
    s_PageEntryChunk = nullptr;
    s_PageEntryChunkLength = 0;
    MemoryManager::Free(s_PageTextures);
    s_PageTextures = nullptr;
    s_PageCount = 0;
    MemoryManager::Free(s_Entries);
    s_Entries = nullptr;
    s_EntryCount = 0;
    MemoryManager::Free(s_Slots);
    s_Slots = nullptr;
    s_SlotCount = 0;
    s_LastFound = -1;
}

// ---------------------------------------------------------------------------------------------------
// Opaque entries
// ---------------------------------------------------------------------------------------------------

namespace {

// The bit of an entry that lies in the kept chunk; -1 for any other.
int64_t OpaqueBit(const STexturePageEntry* entry)
{
    const auto* at = reinterpret_cast<const uint8_t*>(entry);
    if (s_PageEntryChunk == nullptr || at < s_PageEntryChunk ||
        at + sizeof(STexturePageEntry) > s_PageEntryChunk + s_PageEntryChunkLength)
        return -1;
    return int64_t(at - s_PageEntryChunk) / 2;
}

// Whether every texel of columns x0..x1 and rows y0..y1 (inclusive, taken modulo the page's size, as a
// repeating sampler reads them; a clamping one reads the edge texels, which the rectangle holds) has full
// alpha.
bool RegionOpaque(const void* pixels, int width, int height, bool sixteenBit, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; y++) {
        size_t row = size_t((y % height + height) % height) * size_t(width);
        for (int x = x0; x <= x1; x++) {
            size_t at = row + size_t((x % width + width) % width);
            bool full = sixteenBit ? (static_cast<const uint16_t*>(pixels)[at] & 0xFu) == 0xFu
                                   : static_cast<const uint8_t*>(pixels)[at * 4 + 3] == 0xFF;
            if (!full) return false;
        }
    }
    return true;
}

}  // namespace

void TexturePage_NotePixels(const SGLTexture* texture, const void* pixels, int width, int height, bool sixteenBit)
{
    if (texture == nullptr || pixels == nullptr || width < 1 || height < 1 || s_PageEntryChunk == nullptr) return;
    int page = -1;
    for (int k = 0; k < s_PageCount && page < 0; k++)
        if (s_PageTextures[k] >= 0 && GR_Texture_GetGLTexture(s_PageTextures[k]) == texture) page = s_PageTextures[k];
    if (page < 0) return;
    // A page scaled on its way to GL no longer matches its entries' rectangles: none of them is marked.
    const STextureEntry* pageEntry = GR_Texture_GetEntry(page);
    bool sameSize = pageEntry != nullptr && pageEntry->width == width && pageEntry->height == height;
    if (s_OpaqueBits == nullptr) {
        uint32_t bytes = s_PageEntryChunkLength / 16 + 1;
        s_OpaqueBits = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    }
    for (int i = 0; i < s_EntryCount; i++) {
        const STexturePageEntry* entry = s_Entries[i];
        if (entry == nullptr || entry->texture != page) continue;
        int64_t bit = OpaqueBit(entry);
        if (bit < 0) continue;
        // The ring around the rectangle is what linear filtering and a quad edge that lands on the
        // rectangle's far side read.
        bool opaque = sameSize && entry->w > 0 && entry->h > 0 && entry->x >= 0 && entry->y >= 0 &&
                      entry->x + entry->w <= width && entry->y + entry->h <= height &&
                      RegionOpaque(pixels, width, height, sixteenBit, entry->x - 1, entry->y - 1, entry->x + entry->w,
                                   entry->y + entry->h);
        uint8_t mask = uint8_t(1u << (bit & 7));
        if (opaque)
            s_OpaqueBits[bit >> 3] |= mask;
        else
            s_OpaqueBits[bit >> 3] &= uint8_t(~mask);
    }
}

bool TexturePage_EntryOpaque(const STexturePageEntry* entry)
{
    if (s_OpaqueBits == nullptr || entry == nullptr) return false;
    int64_t bit = OpaqueBit(entry);
    return bit >= 0 && (s_OpaqueBits[bit >> 3] & (1u << (bit & 7))) != 0;
}

// ---------------------------------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------------------------------

int TPE_GetHandle(STexturePageEntry* entry)
{
    if (entry == nullptr) return -1;
    if (s_LastFound >= 0 && s_LastFound < s_SlotCount && s_Slots[s_LastFound].entry == entry)
        return MakeHandle(s_LastFound);
    int free = -1;
    for (int slot = 0; slot < s_SlotCount; slot++) {
        if (s_Slots[slot].entry == entry) {
            s_LastFound = slot;
            return MakeHandle(slot);
        }
        if (s_Slots[slot].entry == nullptr && free < 0) free = slot;
    }
    if (free < 0) {
        if (s_SlotCount >= HANDLE_SLOT_LIMIT) return -1;
        free = s_SlotCount++;
        MemoryManager::ReAllocTyped(&s_Slots, uint32_t(sizeof(SHandleSlot)) * uint32_t(s_SlotCount), __FILE__, __LINE__);
    }
    s_Slots[free].entry = entry;
    s_LastFound = free;
    return MakeHandle(free);
}

bool TPE_IsHandle(int value)
{
    return value >= TPE_HANDLE_BASE && value - TPE_HANDLE_BASE < (HANDLE_GENERATIONS << HANDLE_SLOT_BITS);
}

STexturePageEntry* TPE_FromHandle(int handle)
{
    if (handle == -1) return nullptr;
    if (TPE_IsHandle(handle)) {
        int bits = handle - TPE_HANDLE_BASE;
        int slot = bits & (HANDLE_SLOT_LIMIT - 1);
        int generation = bits >> HANDLE_SLOT_BITS;
        if (slot < s_SlotCount && s_Slots[slot].entry != nullptr && s_Slots[slot].generation == generation)
            return s_Slots[slot].entry;
    }
    return nullptr;
}

void TPE_Forget(STexturePageEntry* entry)
{
    if (entry == nullptr) return;
    for (int slot = 0; slot < s_SlotCount; slot++) {
        if (s_Slots[slot].entry != entry) continue;
        s_Slots[slot].entry = nullptr;
        s_Slots[slot].generation = (s_Slots[slot].generation + 1) % HANDLE_GENERATIONS;
    }
}

void TPE_GetUVs(const STexturePageEntry* entry, double uv[4])
{
    if (entry == nullptr) {
        uv[0] = uv[1] = 0.0;
        uv[2] = uv[3] = 1.0;
        return;
    }
    // A page that no longer exists counts as one pixel each way.
    const STextureEntry* page = GR_Texture_GetEntry(entry->texture);
    float width = page != nullptr && page->width > 0 ? page->width : 1.0f;
    float height = page != nullptr && page->height > 0 ? page->height : 1.0f;
    float rw = 1.0f / width, rh = 1.0f / height;
    uv[0] = entry->x * rw;
    uv[1] = entry->y * rh;
    uv[2] = (entry->x + entry->cropW) * rw;
    uv[3] = (entry->y + entry->cropH) * rh;
}
