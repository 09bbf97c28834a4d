// Font_Class: the font resource object: its glyph table, metrics and the glyph quads of a line of text.
// So far only the built-in fixed-metrics font exists; fonts of the data file and font files come later.
#pragma once

#include <cstdint>

struct SFontGlyph {
    int16_t x, y, w, h;  // rectangle on the font texture; the advance is the width
    bool present;
};

class CFontQV {
public:
    // A font named "debug" of size 10 from four bytes per character (x, y, width, height on a 256 x 128
    // texture) for the characters first..last.
    CFontQV(const uint8_t* glyphTable, int first, int last, int textureId);
    virtual ~CFontQV();
    CFontQV(const CFontQV&) = delete;
    CFontQV& operator=(const CFontQV&) = delete;

    int GetCharAdvance(uint16_t ch) const;
    int TextWidth(const uint16_t* text) const;
    int TextHeight(const uint16_t* text) const;
    void DrawString(float x, float y, const uint16_t* text, uint32_t colour, float alpha) const;
    void DrawStringColour(float x, float y, const uint16_t* text, int c1, int c2, int c3, int c4, float alpha) const;
    void DrawStringTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                               uint32_t colour, float alpha) const;
    void DrawStringTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                     int c1, int c2, int c3, int c4, float alpha) const;

    const char* GetName() const { return m_Name; }
    int GetSize() const { return m_Size; }
    int GetTexture() const { return m_Texture; }

private:
    const SFontGlyph* Glyph(uint16_t ch) const;
    void DrawLine(float x, float y, const uint16_t* text, float xscale, float yscale, float angle, int c1, int c2,
                  int c3, int c4, float alpha) const;

    const char* m_Name;
    int m_Size = 10;
    int m_First = 0;
    int m_Last = -1;
    SFontGlyph* m_Glyphs = nullptr;  // last - first + 1 entries
    int m_LineHeight = 0;
    int m_Texture = -1;
    float m_TextureWidth = 256.0f;
    float m_TextureHeight = 128.0f;
};
