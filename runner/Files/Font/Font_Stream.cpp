// Font_Stream: a font read from its stream form, a font made a copy of another, and the flat null-safe
// wrappers over the font operations.
#include "Files/Font/Font_Stream.h"

#include <algorithm>
#include <cstring>

#include "Files/Font/Font_Class.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// The version read first decides how the bitmap block at the end is unpacked: 540 goes through
// ZDecompressStream, 800 is taken as it stands by ReadSubStream. The fields before the block are
// read alike for both.
constexpr int32_t STREAM_VERSION_COMPRESSED = 540;
constexpr int32_t STREAM_VERSION_RAW = 800;
// The stream carries no glyph count. It holds exactly 256 records, for characters 0 to 255,
// whatever first and last say, so this number is part of the format.
constexpr int STREAM_GLYPHS = 256;
// Larger than any texture the runner makes: a bigger size is damage, refused before any allocation.
constexpr int32_t MAX_BITMAP_SIDE = 16384;

// Gives the copying font a name of its own, zero byte included: "abc" takes 4 bytes. A null name
// stays null.
char* CopyText(const char* text)
{
    if (text == nullptr) return nullptr;
    const uint32_t size = uint32_t(std::strlen(text) + 1);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

// Reads strictly in stream order: version, name, size, bold, italic, packed first character, last
// character, 256 glyph records, bitmap width and height, bitmap block. No read can be moved or
// dropped without misreading the rest. Clear runs before the checks, so a refused stream does not
// bring the former content back. No texture is made here.
bool CFontQV::LoadFromStream(MemoryStream* stream)
{
    Clear();
    if (stream == nullptr) return false;
    const int32_t version = stream->ReadInteger();
    if (version != STREAM_VERSION_COMPRESSED && version != STREAM_VERSION_RAW) return false;
    m_Name = stream->ReadNewString();
    m_Size = stream->ReadInteger();
    m_Bold = stream->ReadBoolean();
    m_Italic = stream->ReadBoolean();
    // The first character packed as in the FONT record: charset and antialias level above it.
    const uint32_t packed = uint32_t(stream->ReadInteger());
    // Bits 16 to 23 hold the charset and bits 24 to 31 the antialias level plus one; a zero in
    // either leaves the member as it is. 0x03010020 gives charset 1, antialias level 2 and first
    // character 32.
    if (((packed >> 16) & 0xFF) != 0) m_Charset = int((packed >> 16) & 0xFF);
    if ((packed >> 24) != 0) m_Antialias = int(packed >> 24) - 1;
    m_First = int(packed & 0xFFFF);
    m_Last = stream->ReadInteger();
    m_Glyphs = static_cast<SFontGlyph**>(
        MemoryManager::Alloc(uint32_t(sizeof(SFontGlyph*)) * STREAM_GLYPHS, __FILE__, __LINE__, true));
    m_OwnGlyphs = true;
    for (int ch = 0; ch < STREAM_GLYPHS; ch++) {
        auto* glyph = static_cast<SFontGlyph*>(MemoryManager::Alloc(sizeof(SFontGlyph), __FILE__, __LINE__, true));
        int32_t fields[6];
        // Each record is six integers, cut to 16 bits below. The character code comes from the
        // loop, and the last field, which the stream does not carry, is set to 0.
        for (int32_t& field : fields) field = stream->ReadInteger();
        *glyph = SFontGlyph{uint16_t(ch),          int16_t(fields[0]), int16_t(fields[1]), int16_t(fields[2]),
                            int16_t(fields[3]),    int16_t(fields[4]), int16_t(fields[5]), 0};
        m_Glyphs[ch] = glyph;
        // Raised after the entry is stored, so the count does not cover an entry that is still
        // empty.
        m_GlyphCount = ch + 1;
        // The line height is not in the stream: it grows to the height of the tallest record.
        m_LineHeight = std::max(m_LineHeight, int(glyph->h));
    }
    const int32_t width = stream->ReadInteger();
    const int32_t height = stream->ReadInteger();
    // Has to stand before the product below: with both sides at most 16384 it is at most
    // 268435456, which fits 32 bits. The glyphs are already in place here, so they are released
    // along with the rest. A side of 0 passes and gives a font without a bitmap.
    if (width < 0 || height < 0 || width > MAX_BITMAP_SIDE || height > MAX_BITMAP_SIDE) {
        Clear();
        FreeGlyphs();
        return false;
    }
    m_TextureWidth = width;
    m_TextureHeight = height;
    const int32_t bytes = width * height;
    // The block is taken even when the bitmap has 0 bytes. Either call hands over a stream that is
    // deleted at the end.
    MemoryStream* block = version == STREAM_VERSION_COMPRESSED ? ZDecompressStream(stream) : stream->ReadSubStream();
    if (bytes > 0) {
        // Bytes the block does not hold stay 0 (clear texels).
        m_Bitmap = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes), __FILE__, __LINE__, true));
        m_BitmapSize = bytes;
        if (block != nullptr) block->Read(m_Bitmap, bytes);
    }
    MemoryStream_Delete(block);
    return true;
}

// The self check must come before Clear, which would otherwise wipe the source. A null source
// leaves the font unchanged.
void CFontQV::Assign(const CFontQV* other)
{
    if (other == nullptr || other == this) return;
    Clear();
    FreeGlyphs();
    m_Name = CopyText(other->m_Name);
    m_Size = other->m_Size;
    m_Bold = other->m_Bold;
    m_Italic = other->m_Italic;
    m_First = other->m_First;
    m_Last = other->m_Last;
    m_Sprite = other->m_Sprite;
    m_Charset = other->m_Charset;
    m_Antialias = other->m_Antialias;
    m_LineHeight = other->m_LineHeight;
    // Each font owns its records (kerning pairs included): a shared table would be freed twice.
    if (other->m_GlyphCount > 0) {
        m_Glyphs = static_cast<SFontGlyph**>(MemoryManager::Alloc(
            uint32_t(sizeof(SFontGlyph*)) * uint32_t(other->m_GlyphCount), __FILE__, __LINE__, true));
        m_OwnGlyphs = true;
        for (int i = 0; i < other->m_GlyphCount; i++) {
            const SFontGlyph* source = other->m_Glyphs[i];
            // The kerning pairs lie behind the record, 4 bytes each, so 3 pairs add 12 bytes to
            // the copy. An empty source entry becomes a zeroed record instead of a null one.
            const uint32_t size = uint32_t(sizeof(SFontGlyph)) + 4u * (source != nullptr ? source->kerningCount : 0);
            auto* glyph = static_cast<SFontGlyph*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
            if (source != nullptr) std::memcpy(glyph, source, size);
            m_Glyphs[i] = glyph;
            m_GlyphCount = i + 1;
        }
    }
    // A font made from a sprite is copied by its sprite index above; texture size and bitmap are
    // taken over only for the others.
    if (other->m_Sprite < 0) {
        m_TextureWidth = other->m_TextureWidth;
        m_TextureHeight = other->m_TextureHeight;
        if (other->m_Bitmap != nullptr && other->m_BitmapSize > 0) {
            m_Bitmap = static_cast<uint8_t*>(
                MemoryManager::Alloc(uint32_t(other->m_BitmapSize), __FILE__, __LINE__, false));
            std::memcpy(m_Bitmap, other->m_Bitmap, size_t(other->m_BitmapSize));
            m_BitmapSize = other->m_BitmapSize;
        }
    }
    // The other font's texture is not taken over: this one makes its own, once the fields above
    // are in place.
    CreateTexture();
}

// ---------------------------------------------------------------------------------------------------
// Null-safe wrappers
// ---------------------------------------------------------------------------------------------------

CFontQV* FontQV_Create()
{
    return new CFontQV();
}

CFontQV* FontQV_CreateFromFile(const char* fileName, int size, int bold, int italic, int first, int last)
{
    return new CFontQV(fileName, size, bold == 1, italic == 1, first, last);
}

// No null check is needed: delete does nothing for a null pointer.
void FontQV_Delete(CFontQV* font)
{
    delete font;
}

const char* FontQV_GetName(const CFontQV* font)
{
    return font != nullptr ? font->GetName() : nullptr;
}

int FontQV_GetSize(const CFontQV* font)
{
    return font != nullptr ? font->GetSize() : 0;
}

int FontQV_GetBold(const CFontQV* font)
{
    return font != nullptr ? int(font->GetBold()) : 0;
}

int FontQV_GetItalic(const CFontQV* font)
{
    return font != nullptr ? int(font->GetItalic()) : 0;
}

int FontQV_GetFirst(const CFontQV* font)
{
    return font != nullptr ? font->GetFirst() : 0;
}

int FontQV_GetLast(const CFontQV* font)
{
    return font != nullptr ? font->GetLast() : 0;
}

void FontQV_Assign(CFontQV* font, const CFontQV* other)
{
    if (font != nullptr) font->Assign(other);
}

// Returns 1 when the font was loaded; 0 stands both for a refused stream and for a null font.
int FontQV_LoadFromStream(CFontQV* font, MemoryStream* stream)
{
    return font != nullptr ? int(font->LoadFromStream(stream)) : 0;
}

// FontQV_Assign already ends with this call, FontQV_LoadFromStream does not.
void FontQV_CreateTexture(CFontQV* font)
{
    if (font != nullptr) font->CreateTexture();
}

void FontQV_FreeTexture(CFontQV* font)
{
    if (font != nullptr) font->FreeTexture();
}

void FontQV_DrawString(CFontQV* font, float x, float y, const uint16_t* text, int colour, float alpha)
{
    if (font != nullptr) font->DrawString(x, y, text, colour, alpha);
}

void FontQV_DrawStringTransformed(CFontQV* font, float x, float y, const uint16_t* text, float xscale, float yscale,
                                  float angle, int colour, float alpha)
{
    if (font != nullptr) font->DrawStringTransformed(x, y, text, xscale, yscale, angle, colour, alpha);
}

void FontQV_DrawStringColour(CFontQV* font, float x, float y, const uint16_t* text, int c1, int c2, int c3, int c4,
                             float alpha)
{
    if (font != nullptr) font->DrawStringColour(x, y, text, c1, c2, c3, c4, alpha);
}

void FontQV_DrawStringTransformedColour(CFontQV* font, float x, float y, const uint16_t* text, float xscale,
                                        float yscale, float angle, int c1, int c2, int c3, int c4, float alpha)
{
    if (font != nullptr) font->DrawStringTransformedColour(x, y, text, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

int FontQV_TextWidth(CFontQV* font, const uint16_t* text)
{
    return font != nullptr ? font->TextWidth(text) : 0;
}

int FontQV_TextHeight(const CFontQV* font, const uint16_t* text)
{
    return font != nullptr ? font->TextHeight(text) : 0;
}
