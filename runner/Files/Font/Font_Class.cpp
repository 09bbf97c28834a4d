// Font_Class: the font resource object: its glyph table, metrics and the glyph quads of a line of text.
// So far only the built-in fixed-metrics font exists; fonts of the data file and font files come later.
#include "Files/Font/Font_Class.h"

#include <cmath>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Platform/MemoryManager.h"

CFontQV::CFontQV(const uint8_t* glyphTable, int first, int last, int textureId)
    : m_Name("debug"), m_First(first), m_Last(last), m_Texture(textureId)
{
    int count = last - first + 1;
    if (count <= 0 || glyphTable == nullptr) {
        m_Last = m_First - 1;
        return;
    }
    m_Glyphs = static_cast<SFontGlyph*>(
        MemoryManager::Alloc(sizeof(SFontGlyph) * static_cast<uint32_t>(count), __FILE__, __LINE__, true));
    for (int i = 0; i < count; i++) {
        const uint8_t* g = glyphTable + i * 4;
        m_Glyphs[i] = SFontGlyph{g[0], g[1], g[2], g[3], true};
        if (g[3] > m_LineHeight) m_LineHeight = g[3];
    }
}

CFontQV::~CFontQV()
{
    MemoryManager::Free(m_Glyphs);
}

const SFontGlyph* CFontQV::Glyph(uint16_t ch) const
{
    if (ch < m_First || ch > m_Last || !m_Glyphs[ch - m_First].present) return nullptr;
    return &m_Glyphs[ch - m_First];
}

int CFontQV::GetCharAdvance(uint16_t ch) const
{
    const SFontGlyph* glyph = Glyph(ch);
    return glyph != nullptr ? glyph->w : 0;
}

int CFontQV::TextWidth(const uint16_t* text) const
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

void CFontQV::DrawString(float x, float y, const uint16_t* text, uint32_t colour, float alpha) const
{
    int c = static_cast<int>(colour);
    DrawLine(x, y, text, 1.0f, 1.0f, 0.0f, c, c, c, c, alpha);
}

void CFontQV::DrawStringColour(float x, float y, const uint16_t* text, int c1, int c2, int c3, int c4,
                               float alpha) const
{
    DrawLine(x, y, text, 1.0f, 1.0f, 0.0f, c1, c2, c3, c4, alpha);
}

void CFontQV::DrawStringTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                    uint32_t colour, float alpha) const
{
    int c = static_cast<int>(colour);
    DrawLine(x, y, text, xscale, yscale, angle, c, c, c, c, alpha);
}

void CFontQV::DrawStringTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale,
                                          float angle, int c1, int c2, int c3, int c4, float alpha) const
{
    DrawLine(x, y, text, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

// One quad (two triangles) per glyph, scaled and turned about (x, y); the four corner colours spread over
// the whole line: c1 top left, c2 top right, c3 bottom right, c4 bottom left.
void CFontQV::DrawLine(float x, float y, const uint16_t* text, float xscale, float yscale, float angle, int c1,
                       int c2, int c3, int c4, float alpha) const
{
    if (text == nullptr) return;
    float width = static_cast<float>(TextWidth(text));
    if (width <= 0.0f) return;
    float radians = angle * 3.1415927f / 180.0f;
    float s = std::sin(radians), c = std::cos(radians);
    uint32_t alphaByte = Colour_AlphaToByte(alpha);
    SGLTexture* texture = GR_Texture_GetGLTexture(m_Texture);
    float depth = GR_D3D_GetDepth();
    auto corner = [&](float lx, float ly, float u, float v, int top, int bottom, float down) {
        lx *= xscale;
        ly *= yscale;
        uint32_t colour = Colour_WithAlphaByte(Colour_MergeF(top, bottom, down), alphaByte);
        return SVertex{u, v, colour, x + c * lx + s * ly, y - s * lx + c * ly, depth};
    };
    float pen = 0.0f;
    for (; *text != 0; text++) {
        const SFontGlyph* glyph = Glyph(*text);
        if (glyph == nullptr) continue;
        float left = pen, right = pen + static_cast<float>(glyph->w), height = static_cast<float>(glyph->h);
        pen = right;
        if (glyph->w == 0 || glyph->h == 0) continue;
        int topLeft = Colour_MergeF(c1, c2, left / width), topRight = Colour_MergeF(c1, c2, right / width);
        int bottomLeft = Colour_MergeF(c4, c3, left / width), bottomRight = Colour_MergeF(c4, c3, right / width);
        float u0 = static_cast<float>(glyph->x) / m_TextureWidth;
        float v0 = static_cast<float>(glyph->y) / m_TextureHeight;
        float u1 = static_cast<float>(glyph->x + glyph->w) / m_TextureWidth;
        float v1 = static_cast<float>(glyph->y + glyph->h) / m_TextureHeight;
        auto* quad = static_cast<SVertex*>(Graphics::ReserveVertices(PR_TRIANGLELIST, texture, 24, 6));
        if (quad == nullptr) return;
        quad[0] = corner(left, 0, u0, v0, topLeft, bottomLeft, 0);
        quad[1] = corner(right, 0, u1, v0, topRight, bottomRight, 0);
        quad[2] = corner(right, height, u1, v1, topRight, bottomRight, 1);
        quad[3] = quad[2];
        quad[4] = corner(left, height, u0, v1, topLeft, bottomLeft, 1);
        quad[5] = quad[0];
    }
}
