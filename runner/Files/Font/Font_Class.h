// Font_Class: the run-time font: glyph records sorted by character, the image that holds them, a line
// height and a scale; made from a FONT record of the data file, a font file, sprite frames, or the
// built-in glyph sheet. Measuring and drawing one line of text with it.
#pragma once

#include <cstdint>

struct STexturePageEntry;
struct SGLTexture;
struct STextureEntry;
struct FT_FaceRec_;
class TFont;
class MemoryStream;

// One glyph; also the layout of the glyph records in the data file, which are used where they lie.
// kerningCount pairs {u16 other character, i16 amount} follow the record.
struct SFontGlyph {
    uint16_t ch;
    int16_t x, y;    // top-left of the image; both GLYPH_NOT_CACHED while a font-file glyph is not cached
    int16_t w, h;    // size of the image, h measured from the top of the line; a sprite font's frame in w
    int16_t shift;   // horizontal advance of the pen
    int16_t offset;  // from the pen to the left of the image
    uint16_t kerningCount;
};
static_assert(sizeof(SFontGlyph) == 16, "a glyph record is 16 bytes");

constexpr int16_t GLYPH_NOT_CACHED = -1;  // 0xFFFF in the record

// One cell of a glyph cache: a fixed rectangle of the cache texture.
struct SGlyphCacheCell {
    SGlyphCacheCell* next;
    SGlyphCacheCell* prev;
    SFontGlyph* glyph;  // null while free
    int32_t x, y;       // top-left texel on the cache texture
    int32_t lastUsed;   // frame counter at the last use
};

// The cells of a font-file font on one texture, rendered by FreeType on demand and reused, the cell
// assigned longest ago first.
class CFontGlyphCache {
public:
    CFontGlyphCache() = default;
    ~CFontGlyphCache() { FreeCells(); }
    CFontGlyphCache(const CFontGlyphCache&) = delete;
    CFontGlyphCache& operator=(const CFontGlyphCache&) = delete;

    // Makes the cache texture of width x height and its cells of cellWidth x cellHeight; false when the
    // texture cannot be made. ascender is the face's ascender in 26.6 units.
    bool Init(int width, int height, FT_FaceRec_* face, int cellWidth, int cellHeight, int ascender);
    // Puts the glyph's image into the cell assigned longest ago and returns that cell.
    SGlyphCacheCell* RasteriseGlyph(SFontGlyph* glyph, int frame);
    void FreeCells();
    // Forgets the texture, which its owner frees.
    void ForgetTexture();
    // Forgets the texture and closes the face.
    void Release();

    int GetTextureId() const { return m_TextureId; }
    int GetCellCount() const { return m_CellCount; }
    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    FT_FaceRec_* GetFace() const { return m_Face; }
    void SetFace(FT_FaceRec_* face) { m_Face = face; }

private:
    SGlyphCacheCell* m_Head = nullptr;  // most recently assigned first
    SGlyphCacheCell* m_Tail = nullptr;
    SGLTexture* m_GLTexture = nullptr;
    int m_TextureId = -1;
    int m_CellCount = 0;
    FT_FaceRec_* m_Face = nullptr;
    int m_CellWidth = 0, m_CellHeight = 0;
    int m_TextureWidth = 0, m_TextureHeight = 0;
    int m_XPadding = 2, m_YPadding = 2;
    int m_Ascender = 0;  // 26.6
};

class CFontQV {
public:
    // An empty font (no glyphs, no texture) in the state of Clear.
    CFontQV();
    // A font from a font file through FreeType; glyph images are rendered when first looked up. A file
    // that cannot be read leaves a font without glyphs (the reason is printed).
    CFontQV(const char* fileName, int size, bool bold, bool italic, int first, int last);
    // A font of one sprite frame per character of chars (UTF-8).
    CFontQV(int sprite, const char* chars, bool proportional, int separation);
    // The built-in font: x, y, w, h bytes per character first..last on a 256 x 128 texture.
    CFontQV(const uint8_t* glyphBytes, int first, int last, int textureId);
    virtual ~CFontQV();
    CFontQV(const CFontQV&) = delete;
    CFontQV& operator=(const CFontQV&) = delete;

    void Clear();
    // Reads one FONT record of the loaded data file (11 + n words, glyph records in place); false, with the
    // damage recorded, when anything it names lies outside the file.
    bool LoadFromChunk(const uint8_t* record, const uint8_t* fileBase);

    // Reads the stream form (version 540 or 800, name, size, bold, italic, packed first, last, 256 glyphs of
    // six integers, texture size, alpha bitmap); false after Clear for another version or a damaged size.
    bool LoadFromStream(MemoryStream* stream);
    // Becomes a copy of other (name, sizes, style, characters, glyphs, and the bitmap of a font that is not
    // a sprite font), then makes its texture. The glyph records are copied, so either font may go first.
    void Assign(const CFontQV* other);

    void FreeTexture();
    void CreateTexture();

    // The glyph of a character, null when the font has none; a font-file glyph is rendered into the cache.
    SFontGlyph* GetGlyph(int ch);

    const char* GetName() const { return m_Name; }
    int GetSize() const { return m_Size; }
    bool GetBold() const { return m_Bold; }
    bool GetItalic() const { return m_Italic; }
    int GetFirst() const { return m_First; }
    int GetLast() const { return m_Last; }
    int GetCharset() const { return m_Charset; }
    int GetAntialias() const { return m_Antialias; }
    int GetSprite() const { return m_Sprite; }
    int GetGlyphCount() const { return m_GlyphCount; }
    SFontGlyph* GetGlyphAt(int index) const { return index >= 0 && index < m_GlyphCount ? m_Glyphs[index] : nullptr; }
    float GetXScale() const { return m_XScale; }
    float GetYScale() const { return m_YScale; }
    int GetTextureId() const { return m_Texture; }
    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    int GetLineHeight() const { return m_LineHeight; }
    const uint8_t* GetBitmap() const { return m_Bitmap; }
    STexturePageEntry* GetTexturePageEntry() const { return m_PageEntry; }
    CFontGlyphCache& GetCache() { return m_Cache; }

    // One line of 16-bit characters.
    int GetCharAdvance(int ch);
    int TextWidth(const uint16_t* text);
    int TextHeight(const uint16_t* text) const;
    void DrawString(float x, float y, const uint16_t* text, int colour, float alpha);
    void DrawStringTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                               int colour, float alpha);
    void DrawStringColour(float x, float y, const uint16_t* text, int c1, int c2, int c3, int c4, float alpha);
    void DrawStringTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                     int c1, int c2, int c3, int c4, float alpha);

    // A new platform descriptor of this font (face name, size, bold 1 | italic 2) that the caller deletes.
    TFont* CreatePlatformFont();

private:
    bool LoadFontFile();
    void FreeGlyphs();
    // The texture the glyphs are drawn from: the page of the texture-page entry, else the font's own.
    STextureEntry* GlyphTexture() const;
    // Sprite fonts: one frame of the font's sprite per glyph (nothing for a space, which only advances).
    void DrawSpriteGlyphs(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                          bool transformed, int colour, float alpha);
    void DrawQuads(float x, float y, const uint16_t* text, float xscale, float yscale, float angle, int colour,
                   float alpha);
    void DrawColourRun(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                       bool transformed, int c1, int c2, int c3, int c4, float alpha);

    char* m_Name = nullptr;
    int m_Size = 12;
    bool m_Bold = false;
    bool m_Italic = false;
    int m_Charset = 0;
    int m_Antialias = 0;
    int m_First = 32;
    int m_Last = 128;
    int m_Sprite = -1;
    int m_TextureWidth = 0;
    int m_TextureHeight = 0;
    int m_LineHeight = 0;
    int m_BitmapSize = 0;
    uint8_t* m_Bitmap = nullptr;
    int m_Texture = -1;
    STexturePageEntry* m_PageEntry = nullptr;
    bool m_OwnPageEntry = false;
    int m_GlyphCount = 0;
    SFontGlyph** m_Glyphs = nullptr;
    bool m_OwnGlyphs = false;  // the records were made by the font (not the data file's)
    float m_XScale = 1.0f;
    float m_YScale = 1.0f;
    float m_TexelInset = 0.5f;
    uint8_t* m_FileBytes = nullptr;
    int m_FileSize = 0;
    CFontGlyphCache m_Cache;
    SGlyphCacheCell** m_Cells = nullptr;
};
