// Font_Class: the run-time font: glyph records sorted by character, the image that holds them, a line
// height and a scale; made from a FONT record of the data file, a font file, sprite frames, or the
// built-in glyph sheet. Measuring and drawing one line of text with it.
#include "Files/Font/Font_Class.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Files/Base/Colour.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Value.h"
#include "Files/Font/Font_BuiltIn.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Platform/TFont.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/TexturePage.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Module-local helpers
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr uint32_t RECORD_WORDS = 11;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr float ROTATION_THRESHOLD = 0.001f;

uint32_t RecordWord(const uint8_t* record, uint32_t word)
{
    return DataFile_U32(record + 4 * word);
}

// The four corner words of a glyph quad: top-left, top-right, bottom-right, bottom-left. In corner-id
// mode bits 0 and 16 number the corners 0 to 3.
void CornerWords(int colour, float alpha, uint32_t out[4])
{
    uint32_t word = Colour_WithAlphaByte(colour, Colour_AlphaToByte(alpha));
    for (int k = 0; k < 4; k++) out[k] = word;
    if (!Draw_CornerIdFlag) return;
    static const uint32_t IDS[4] = {0x00000u, 0x00001u, 0x10000u, 0x10001u};
    for (int k = 0; k < 4; k++) out[k] = (word & ~0x10001u) | IDS[k];
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Making and releasing
// ---------------------------------------------------------------------------------------------------

CFontQV::CFontQV()
{
    Clear();
}

CFontQV::~CFontQV()
{
    Clear();
    m_Cache.FreeCells();
}

void CFontQV::FreeGlyphs()
{
    if (m_OwnGlyphs) {
        for (int i = 0; i < m_GlyphCount; i++) MemoryManager::Free(m_Glyphs[i]);
    }
    MemoryManager::Free(m_Glyphs);
    m_Glyphs = nullptr;
    m_GlyphCount = 0;
    m_OwnGlyphs = false;
}

// The glyph table goes too: every caller of Clear replaces it, and the cells that point at its records
// must not outlive them.
void CFontQV::Clear()
{
    m_Cache.FreeCells();
    FreeGlyphs();
    MemoryManager::Free(m_Name);
    m_Name = nullptr;
    FreeTexture();
    m_Cache.Release();
    MemoryManager::Free(m_FileBytes);
    m_FileBytes = nullptr;
    m_FileSize = 0;
    MemoryManager::Free(m_Cells);
    m_Cells = nullptr;
    MemoryManager::Free(m_Bitmap);
    m_Bitmap = nullptr;
    if (m_OwnPageEntry) MemoryManager::Free(m_PageEntry);
    m_PageEntry = nullptr;
    m_OwnPageEntry = false;
    m_Size = 12;
    m_Bold = m_Italic = false;
    m_First = 32;
    m_Last = 128;
    m_XScale = m_YScale = 1.0f;
    m_TexelInset = 0.5f;
    m_Sprite = -1;
    m_Texture = -1;
    m_BitmapSize = 0;
    m_LineHeight = 0;
    m_TextureWidth = m_TextureHeight = 0;
}

// ---------------------------------------------------------------------------------------------------
// The FONT record of the data file
// ---------------------------------------------------------------------------------------------------

bool CFontQV::LoadFromChunk(const uint8_t* record, const uint8_t* fileBase)
{
    Clear();
    uint32_t recordOffset = uint32_t(record - fileBase);
    uint32_t entryOffset = RecordWord(record, 7);
    if (entryOffset != 0) {
        const uint8_t* entry = DataFile_At(entryOffset, sizeof(STexturePageEntry), "font texture-page entry");
        if (entry == nullptr) return false;
        if ((entryOffset & 1) != 0)
            return DataFile_Damaged("font texture-page entry at offset %u is not on a 16-bit boundary", entryOffset);
        m_PageEntry = reinterpret_cast<STexturePageEntry*>(const_cast<uint8_t*>(entry));
    }
    m_Size = int32_t(RecordWord(record, 2));
    m_Bold = RecordWord(record, 3) != 0;
    m_Italic = RecordWord(record, 4) != 0;
    uint32_t packed = RecordWord(record, 5);
    if (((packed >> 16) & 0xFF) != 0) m_Charset = int((packed >> 16) & 0xFF);
    if ((packed >> 24) != 0) m_Antialias = int(packed >> 24) - 1;
    m_First = int(packed & 0xFFFF);
    m_Last = int32_t(RecordWord(record, 6));
    if (m_PageEntry != nullptr) {
        m_TextureWidth = m_PageEntry->w;
        m_TextureHeight = m_PageEntry->h;
    }
    uint32_t xscale = RecordWord(record, 8), yscale = RecordWord(record, 9);
    std::memcpy(&m_XScale, &xscale, 4);
    std::memcpy(&m_YScale, &yscale, 4);
    m_LineHeight = 0;

    uint32_t count = RecordWord(record, 10);
    if (count > 0x1FFFFFFFu) return DataFile_Damaged("font record at offset %u lists %u glyphs", recordOffset, count);
    const uint8_t* list = count == 0 ? nullptr
                                     : DataFile_At(recordOffset + 4 * RECORD_WORDS, 4 * count, "font glyph list");
    if (count != 0 && list == nullptr) return false;
    const char* face = DataFile_Text(RecordWord(record, 1), "font face name");
    if (RecordWord(record, 1) != 0 && face == nullptr) return false;
    if (face != nullptr) m_Name = String_Duplicate(face);

    m_Glyphs = static_cast<SFontGlyph**>(
        MemoryManager::Alloc(uint32_t(sizeof(SFontGlyph*)) * std::max(count, 1u), __FILE__, __LINE__, true));
    // The records are used in place; when one lies on an odd offset, where its 16-bit fields cannot be read
    // in place, every record is copied (with its kerning pairs) into a block of the font's own.
    bool copied = false;
    for (uint32_t i = 0; i < count && !copied; i++) copied = (DataFile_U32(list + 4 * i) & 1) != 0;
    m_OwnGlyphs = copied;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        const uint8_t* bytes = DataFile_At(offset, sizeof(SFontGlyph), "font glyph");
        if (bytes == nullptr) {
            if (offset == 0) DataFile_Damaged("font record at offset %u: glyph %u has no record", recordOffset, i);
            return false;
        }
        uint16_t kerningCount = 0;
        std::memcpy(&kerningCount, bytes + offsetof(SFontGlyph, kerningCount), 2);
        uint32_t size = uint32_t(sizeof(SFontGlyph)) + 4u * kerningCount;
        if (kerningCount != 0 &&
            DataFile_At(offset + uint32_t(sizeof(SFontGlyph)), 4u * kerningCount, "font kerning pairs") == nullptr)
            return false;
        // The table is searched by halving and is taken in the order stored: a character out of ascending
        // order may not be found. A glyph's rectangle is only ever drawn from the page, so one that
        // reaches past its entry shows other texels of the page and is taken as it is.
        SFontGlyph* glyph = reinterpret_cast<SFontGlyph*>(const_cast<uint8_t*>(bytes));
        if (copied) {
            glyph = static_cast<SFontGlyph*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
            std::memcpy(glyph, bytes, size);
        }
        m_Glyphs[i] = glyph;
        m_GlyphCount = int(i + 1);
        m_LineHeight = std::max(m_LineHeight, int(glyph->h));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Sprite fonts
// ---------------------------------------------------------------------------------------------------

// One frame per character. A proportional font fits each glyph to its frame's visible columns (the
// cropped image on the frame's texture-page entry, else the frame's visible bounds); otherwise, and for
// a glyph past the frames, the glyph spans the sprite's whole width.
CFontQV::CFontQV(int sprite, const char* chars, bool proportional, int separation)
{
    Clear();
    if (!Sprite_Exists(sprite)) return;
    CSprite* frames = Sprite_Get(sprite);
    m_Sprite = sprite;
    int frameCount = frames->GetNumFrames();
    int length = chars != nullptr ? UTF8_Length(chars) : 0;
    auto* codes = static_cast<uint16_t*>(
        MemoryManager::Alloc(uint32_t(sizeof(uint16_t)) * uint32_t(length + 1), __FILE__, __LINE__, true));
    bool hasSpace = false;
    const char* cursor = chars;
    for (int i = 0; i < length; i++) {
        codes[i] = UTF8_DecodeChar(&cursor);
        hasSpace = hasSpace || codes[i] == 32;
    }
    int kept = std::min(length, std::max(frameCount, 0));
    bool appendSpace = !hasSpace;
    if (appendSpace) codes[kept] = 32;
    int count = kept + (appendSpace ? 1 : 0);

    m_Glyphs = static_cast<SFontGlyph**>(
        MemoryManager::Alloc(uint32_t(sizeof(SFontGlyph*)) * uint32_t(std::max(count, 1)), __FILE__, __LINE__, true));
    m_OwnGlyphs = true;
    m_LineHeight = frames->GetHeight();
    int widest = -999;
    for (int i = 0; i < count; i++) {
        auto* glyph =
            static_cast<SFontGlyph*>(MemoryManager::Alloc(sizeof(SFontGlyph), __FILE__, __LINE__, true));
        int left = 0, right = frames->GetWidth();
        if (i < frameCount && proportional) {
            if (const STexturePageEntry* entry = frames->GetFrameEntry(i)) {
                left = entry->xoff;
                right = entry->xoff + entry->cropW;
            } else {
                int32_t* bounds = frames->GetFrameBBox(i);
                left = bounds[0];
                right = bounds[2];
                MemoryManager::Free(bounds);
            }
        }
        *glyph = SFontGlyph{codes[i], 0, 0, int16_t(i), int16_t(frames->GetHeight()),
                            int16_t(right - left + separation), int16_t(-left), 0};
        if (glyph->ch != 32) widest = std::max(widest, int(glyph->shift));
        m_Glyphs[i] = glyph;
        m_GlyphCount = i + 1;
    }
    if (appendSpace) m_Glyphs[count - 1]->shift = int16_t(widest);
    MemoryManager::Free(codes);
    std::stable_sort(m_Glyphs, m_Glyphs + count, [](const SFontGlyph* a, const SFontGlyph* b) { return a->ch < b->ch; });
    m_First = count > 0 ? m_Glyphs[0]->ch : 0;
    m_Last = m_First + count;
}

// ---------------------------------------------------------------------------------------------------
// The built-in font
// ---------------------------------------------------------------------------------------------------

CFontQV::CFontQV(const uint8_t* glyphBytes, int first, int last, int textureId)
{
    m_Name = String_Duplicate("debug");
    m_Size = BUILTIN_FONT_SIZE;
    m_First = first;
    m_Last = last;
    m_Antialias = 3;
    int count = std::max(last + 1 - first, 0);
    if (glyphBytes == nullptr) count = 0;
    m_Glyphs = static_cast<SFontGlyph**>(
        MemoryManager::Alloc(uint32_t(sizeof(SFontGlyph*)) * uint32_t(std::max(count, 1)), __FILE__, __LINE__, true));
    m_OwnGlyphs = true;
    for (int i = 0; i < count; i++) {
        const uint8_t* b = glyphBytes + 4 * i;
        auto* glyph = static_cast<SFontGlyph*>(MemoryManager::Alloc(sizeof(SFontGlyph), __FILE__, __LINE__, true));
        *glyph = SFontGlyph{uint16_t(first + i), b[0], b[1], b[2], b[3], b[2], 0, 0};
        m_Glyphs[i] = glyph;
        m_GlyphCount = i + 1;
        m_LineHeight = std::max(m_LineHeight, int(b[3]));
    }
    m_PageEntry =
        static_cast<STexturePageEntry*>(MemoryManager::Alloc(sizeof(STexturePageEntry), __FILE__, __LINE__, true));
    *m_PageEntry = STexturePageEntry{0, 0, 256, 128, 0, 0, 256, 128, 256, 128, int16_t(textureId)};
    m_OwnPageEntry = true;
    m_TextureWidth = 256;
    m_TextureHeight = 128;
}

// ---------------------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------------------

void CFontQV::FreeTexture()
{
    if (m_Texture >= 0) {
        if (m_Texture == m_Cache.GetTextureId()) m_Cache.ForgetTexture();
        GR_Texture_Free(m_Texture);
    }
    m_Texture = -1;
}

// Only a font with an alpha bitmap of its own gets a texture here; every other font draws from its
// texture page, its glyph cache or its sprite.
void CFontQV::CreateTexture()
{
    FreeTexture();
    if (m_Sprite >= 0 || m_Name == nullptr || m_Name[0] == '\0' || m_Bitmap == nullptr) return;
    m_Texture = GR_Texture_CreateFromAlpha(m_TextureWidth, m_TextureHeight, m_Bitmap);
}

STextureEntry* CFontQV::GlyphTexture() const
{
    if (m_PageEntry != nullptr) return GR_Texture_GetEntry(m_PageEntry->texture);
    if (m_Texture >= 0) return GR_Texture_GetEntry(m_Texture);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Glyph lookup
// ---------------------------------------------------------------------------------------------------

SFontGlyph* CFontQV::GetGlyph(int ch)
{
    int low = 0, high = m_GlyphCount - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        SFontGlyph* glyph = m_Glyphs[middle];
        if (glyph->ch == ch) {
            if (m_Cells == nullptr) return glyph;
            int frame = MemoryManager::FrameCounter();
            if (glyph->x == GLYPH_NOT_CACHED && glyph->y == GLYPH_NOT_CACHED)
                m_Cells[middle] = m_Cache.RasteriseGlyph(glyph, frame);
            if (m_Cells[middle] != nullptr) m_Cells[middle]->lastUsed = frame;
            return glyph;
        }
        if (ch < glyph->ch)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------------------------------

int CFontQV::GetCharAdvance(int ch)
{
    const SFontGlyph* glyph = GetGlyph(ch);
    return glyph != nullptr ? glyph->shift : 0;
}

int CFontQV::TextWidth(const uint16_t* text)
{
    if (text == nullptr) return 0;
    int width = 0;
    for (; *text != 0; text++) width += GetCharAdvance(*text);
    return width;
}

int CFontQV::TextHeight(const uint16_t*) const
{
    return m_LineHeight;
}

// ---------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------

void CFontQV::DrawString(float x, float y, const uint16_t* text, int colour, float alpha)
{
    if (m_Sprite >= 0)
        DrawSpriteGlyphs(x, y, text, m_XScale, m_YScale, 0.0f, false, colour, alpha);
    else
        DrawQuads(x, y, text, m_XScale, m_YScale, 0.0f, colour, alpha);
}

void CFontQV::DrawStringTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                    int colour, float alpha)
{
    if (m_Sprite >= 0)
        DrawSpriteGlyphs(x, y, text, xscale, yscale, angle, true, colour, alpha);
    else
        DrawQuads(x, y, text, xscale, yscale, angle, colour, alpha);
}

// The frame of each glyph (its w field) at the pen. The plain form scales the glyph's offset with the font;
// the transformed form places an unturned line at the unscaled offset and a turned one (0.001 degrees or
// more) at the turned, scaled offset.
void CFontQV::DrawSpriteGlyphs(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                               bool transformed, int colour, float alpha)
{
    if (text == nullptr || !Sprite_Exists(m_Sprite)) return;
    CSprite* sprite = Sprite_Get(m_Sprite);
    bool rotated = transformed && std::fabs(angle) >= ROTATION_THRESHOLD;
    float radians = angle * DEGREES_TO_RADIANS;
    float s = rotated ? std::sin(radians) : 0.0f, c = rotated ? std::cos(radians) : 1.0f;
    for (; *text != 0; text++) {
        const SFontGlyph* glyph = GetGlyph(*text);
        if (glyph == nullptr) continue;
        if (glyph->ch != 32) {
            float px = rotated ? x + c * xscale * glyph->offset
                               : x + (transformed ? float(glyph->offset) : glyph->offset * xscale);
            float py = rotated ? y - s * xscale * glyph->offset : y;
            sprite->Draw(glyph->w, px, py, xscale, yscale, transformed ? angle : 0.0f, uint32_t(colour), alpha);
        }
        x += c * xscale * glyph->shift;
        y -= s * xscale * glyph->shift;
    }
}

// Two triangles per glyph, widened by the texel inset k on every side; turned about the pen when the
// angle (degrees) is 0.001 or more in magnitude.
void CFontQV::DrawQuads(float x, float y, const uint16_t* text, float xscale, float yscale, float angle, int colour,
                        float alpha)
{
    if (text == nullptr || m_Sprite >= 0) return;
    uint32_t corners[4];
    CornerWords(colour, alpha, corners);
    bool rotated = std::fabs(angle) >= ROTATION_THRESHOLD;
    float radians = angle * DEGREES_TO_RADIANS;
    float s = rotated ? std::sin(radians) : 0.0f, c = rotated ? std::cos(radians) : 1.0f;
    float k = m_TexelInset;
    for (; *text != 0; text++) {
        const SFontGlyph* glyph = GetGlyph(*text);
        STextureEntry* texture = GlyphTexture();
        if (glyph == nullptr || texture == nullptr) continue;
        // A font-file glyph that found no cell (a face too large for any cell) only moves the pen.
        if (glyph->x == GLYPH_NOT_CACHED && glyph->y == GLYPH_NOT_CACHED) {
            x += c * xscale * glyph->shift;
            y -= s * xscale * glyph->shift;
            continue;
        }
        float gx = glyph->x, gy = glyph->y, w = glyph->w, h = glyph->h;
        float uL, vT, uR, vB;
        if (m_PageEntry != nullptr) {
            float ex = m_PageEntry->x, ey = m_PageEntry->y;
            uL = (ex + gx - k) * texture->texelWidth;
            vT = (ey + gy - k) * texture->texelHeight;
            uR = (ex + gx + w + k) * texture->texelWidth;
            vB = (ey + gy + h + k) * texture->texelHeight;
        } else {
            uL = gx * texture->texelWidth;
            vT = gy * texture->texelHeight;
            uR = (gx + w) * texture->texelWidth;
            vB = (gy + h) * texture->texelHeight;
        }
        bool emitted;
        if (!rotated) {
            float left = x + glyph->offset * xscale;
            float right = left + k + xscale * w, bottom = y + k + yscale * h;
            left -= k;
            float top = y - k;
            emitted = GR_Texture_EmitQuad(texture->texture, left, top, right, top, right, bottom, left, bottom, uL,
                                          vT, uR, vB, corners[0], corners[1], corners[2], corners[3]);
            x += glyph->shift * xscale;
        } else {
            float ox = x + c * xscale * glyph->offset, oy = y - s * xscale * glyph->offset;
            float wx = c * xscale * w, wy = -s * xscale * w;
            float hx = s * yscale * h, hy = c * yscale * h;
            emitted = GR_Texture_EmitQuad(texture->texture, ox - k, oy - k, ox + wx - k, oy + wy - k,
                                          ox + wx + hx + k, oy + wy + hy + k, ox + hx + k, oy + hy + k, uL, vT, uR,
                                          vB, corners[0], corners[1], corners[2], corners[3]);
            x += c * xscale * glyph->shift;
            y -= s * xscale * glyph->shift;
        }
        if (!emitted) return;
    }
}

void CFontQV::DrawStringColour(float x, float y, const uint16_t* text, int c1, int c2, int c3, int c4, float alpha)
{
    DrawColourRun(x, y, text, 1.0f, 1.0f, 0.0f, false, c1, c2, c3, c4, alpha);
}

void CFontQV::DrawStringTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale,
                                          float angle, int c1, int c2, int c3, int c4, float alpha)
{
    DrawColourRun(x, y, text, xscale, yscale, angle, true, c1, c2, c3, c4, alpha);
}

// The four corner colours spread over the whole line, glyph by glyph: the left edge of a glyph takes the
// colour at its place in the run, the right edge the colour one advance further. A line whose advances
// add up to 0 takes the colours of its left edge.
void CFontQV::DrawColourRun(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                            bool transformed, int c1, int c2, int c3, int c4, float alpha)
{
    if (text == nullptr) return;
    const bool spriteFont = m_Sprite >= 0;
    if (spriteFont && !Sprite_Exists(m_Sprite)) return;
    CSprite* sprite = spriteFont ? Sprite_Get(m_Sprite) : nullptr;
    float width = float(TextWidth(text));
    float radians = angle * DEGREES_TO_RADIANS;
    float s = transformed ? std::sin(radians) : 0.0f, c = transformed ? std::cos(radians) : 1.0f;
    // Glyphs on a texture page keep the font's scale unless the caller gives one; the others are unscaled.
    float sx = transformed ? xscale : m_PageEntry != nullptr ? m_XScale : 1.0f;
    float sy = transformed ? yscale : m_PageEntry != nullptr ? m_YScale : 1.0f;
    float run = 0.0f;
    for (; *text != 0; text++) {
        const SFontGlyph* glyph = GetGlyph(*text);
        if (glyph == nullptr) continue;
        float t0 = width != 0.0f ? run / width : 0.0f;
        float t1 = width != 0.0f ? (run + glyph->shift) / width : 0.0f;
        uint32_t topLeft = Colour_Merge(uint32_t(c1), uint32_t(c2), t0);
        uint32_t topRight = Colour_Merge(uint32_t(c1), uint32_t(c2), t1);
        uint32_t bottomRight = Colour_Merge(uint32_t(c4), uint32_t(c3), t1);
        uint32_t bottomLeft = Colour_Merge(uint32_t(c4), uint32_t(c3), t0);
        if (spriteFont) {
            // Sprite frames keep the font's scale in the plain form; the whole frame is drawn.
            float fx = transformed ? xscale : m_XScale, fy = transformed ? yscale : m_YScale;
            if (glyph->ch != 32) {
                float px = transformed ? x + c * xscale * glyph->offset : x + glyph->offset * fx;
                float py = transformed ? y - s * xscale * glyph->offset : y;
                sprite->DrawGeneral(glyph->w, 0.0f, 0.0f, float(sprite->GetWidth()), float(sprite->GetHeight()), px,
                                    py, fx, fy, transformed ? angle : 0.0f, topLeft, topRight, bottomRight,
                                    bottomLeft, alpha);
                run += glyph->shift;
            } else if (!transformed) {
                // A space moves the run by its scaled advance in the plain form and not at all when turned.
                run += glyph->shift * fx;
            }
            if (transformed) {
                x += c * xscale * glyph->shift;
                y -= s * xscale * glyph->shift;
            } else {
                x += glyph->shift * fx;
            }
            continue;
        }
        float px = transformed ? x + c * xscale * glyph->offset : x + glyph->offset;
        float py = transformed ? y - s * xscale * glyph->offset : y;
        float turn = transformed ? radians : 0.0f;
        bool imaged = glyph->x != GLYPH_NOT_CACHED || glyph->y != GLYPH_NOT_CACHED;
        if (imaged && m_PageEntry != nullptr)
            GR_Texture_DrawGeneralTPE(m_PageEntry, glyph->x, glyph->y, glyph->w, glyph->h, px, py, sx, sy, turn,
                                      topLeft, topRight, bottomRight, bottomLeft, alpha);
        else if (imaged && m_Texture >= 0)
            GR_Texture_DrawGeneral(m_Texture, glyph->x, glyph->y, glyph->w, glyph->h, px, py, sx, sy, turn, topLeft,
                                   topRight, bottomRight, bottomLeft, alpha);
        if (transformed) {
            x += c * xscale * glyph->shift;
            y -= s * xscale * glyph->shift;
        } else {
            x += glyph->shift;
        }
        run += glyph->shift;
    }
}

// ---------------------------------------------------------------------------------------------------
// Platform font descriptor
// ---------------------------------------------------------------------------------------------------

TFont* CFontQV::CreatePlatformFont()
{
    auto* font = new TFont();
    font->SetName(m_Name);
    font->SetSize(m_Size);
    font->SetStyle(0);
    if (m_Bold) font->SetStyle(font->GetStyle() | 1);
    if (m_Italic) font->SetStyle(font->GetStyle() | 2);
    return font;
}
