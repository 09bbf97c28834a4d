// Sprite_Stream: a sprite read from its stream record (frames as 32-bit bitmaps, masks as 0/1 integers).
#include <algorithm>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// Rebuilds a sprite from its stream record. LoadFromStream empties the sprite, then reads the
// header, the frame bitmaps and the masks in record order. Version 542 carries size, box and flags
// in the header and has its mask computed from the bitmaps; version 800 takes its size from the
// bitmaps and reads stored masks through LoadMaskFromStream. The size must be settled before a
// mask is read, since masks are laid out by m_width and m_height.
constexpr int32_t STREAM_VERSION_OLD = 542;
constexpr int32_t STREAM_VERSION = 800;
constexpr int32_t MASK_VERSION = 800;

int64_t Left(const MemoryStream* stream)
{
    return int64_t(stream->GetSize()) - stream->GetPosition();
}

}  // namespace

// Reads one mask into cells laid out by the sprite's width, not the record's. False means the
// version or the size was refused before mask->data was allocated, which is how the caller knows
// it must supply a clear mask itself.
bool CSprite::LoadMaskFromStream(MemoryStream* stream, SSpriteMask* mask, int* width, int* height)
{
    *width = *height = 0;
    if (stream->ReadInteger() != MASK_VERSION) return false;
    const int32_t w = stream->ReadInteger();
    const int32_t h = stream->ReadInteger();
    for (int i = 0; i < 4; i++) stream->ReadInteger();  // kept in the record, not used
    // Dividing what is left, at four bytes a cell, avoids a product that could overflow: with 400
    // bytes left and w = 10, h may be at most 10. The w > 0 test also keeps the division from a
    // zero divisor.
    if (w < 0 || h < 0 || (w > 0 && int64_t(h) > Left(stream) / 4 / w)) return false;
    // The mask always covers the sprite: cells outside the record stay clear, cells outside the sprite
    // are read and dropped.
    mask->size = uint32_t(m_width) * uint32_t(m_height);
    mask->data = static_cast<uint8_t*>(MemoryManager::Alloc(mask->size, __FILE__, __LINE__, true));
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            const bool solid = stream->ReadBoolean();
            if (x < m_width && y < m_height) mask->data[y * m_width + x] = solid ? 1 : 0;
        }
    }
    *width = w;
    *height = h;
    m_masksPresent = true;
    return true;
}

bool CSprite::LoadFromStream(MemoryStream* stream)
{
    Clear();
    if (stream == nullptr) return false;
    const int32_t version = stream->ReadInteger();
    if (version != STREAM_VERSION_OLD && version != STREAM_VERSION) return false;
    if (version == STREAM_VERSION_OLD) {
        m_width = stream->ReadInteger();
        m_height = stream->ReadInteger();
        // The record keeps the box as left, right, bottom, top.
        m_bbox[0] = stream->ReadInteger();
        m_bbox[2] = stream->ReadInteger();
        m_bbox[3] = stream->ReadInteger();
        m_bbox[1] = stream->ReadInteger();
        m_transparent = stream->ReadBoolean();
        m_smooth = stream->ReadBoolean();
        m_preload = stream->ReadBoolean();
        m_bboxMode = stream->ReadInteger();
        m_precise = stream->ReadBoolean();
    }
    m_xorigin = stream->ReadInteger();
    m_yorigin = stream->ReadInteger();
    const int32_t frames = stream->ReadInteger();
    // Every bitmap record takes at least a word.
    if (frames < 0 || frames > Left(stream) / 4) {
        Clear();
        return false;
    }
    // A record with no frames still gets a table of one pointer, so the allocation is not of zero
    // bytes.
    m_bitmaps = static_cast<CBitmap32**>(
        MemoryManager::Alloc(uint32_t(std::max(frames, 1)) * uint32_t(sizeof(CBitmap32*)), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < frames; i++) {
        CBitmap32* bitmap = CBitmap32::CBitmap32FromStream(stream);
        if (!bitmap->IsValid()) {
            delete bitmap;
            Clear();
            return false;
        }
        m_bitmaps[i] = bitmap;
        // The count moves on only once the bitmap is stored, so a later refusal leaves Clear with
        // a count that matches the filled entries.
        m_bitmapCount = m_numFrames = i + 1;
        if (version == STREAM_VERSION) {
            // Each frame overwrites the size, so the last bitmap's size is the one the masks are
            // laid out by.
            m_width = bitmap->GetWidth();
            m_height = bitmap->GetHeight();
        }
    }
    if (m_width < 1 || m_height < 1) {
        Clear();
        return false;
    }
    InitTextures();
    InitLocalTPE();
    if (version == STREAM_VERSION_OLD) {
        ComputeRadius();
        CreateMask();
        return true;
    }
    m_maskPerFrame = stream->ReadBoolean();
    if (frames > 0) {
        m_maskCount = m_maskPerFrame ? frames : 1;
        m_masks = static_cast<SSpriteMask*>(
            MemoryManager::Alloc(uint32_t(m_maskCount) * uint32_t(sizeof(SSpriteMask)), __FILE__, __LINE__, true));
        for (int i = 0; i < m_maskCount; i++) {
            int w = 0, h = 0;
            if (LoadMaskFromStream(stream, &m_masks[i], &w, &h)) continue;
            // Data already allocated means the mask is in place; only a refused record, which left
            // the pointer null, gets a clear one.
            if (m_masks[i].data != nullptr) continue;
            // A mask record of another version ends that mask: it stays clear.
            m_masks[i].size = uint32_t(m_width) * uint32_t(m_height);
            m_masks[i].data = static_cast<uint8_t*>(MemoryManager::Alloc(m_masks[i].size, __FILE__, __LINE__, true));
            m_masksPresent = true;
        }
    }
    ComputeBoundingBox();
    return true;
}
