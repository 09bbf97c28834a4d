// Graphics_Text: text laid out in lines ("#" breaks, CR and LF, word wrapping at a width), aligned, measured
// and drawn with the current font.
#include "Files/Graphics/Graphics_Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/MathConstants.h"
#include "Files/Base/Common.h"
#include "Files/Base/UTF8.h"
#include "Files/Font/Font_BuiltIn.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Platform/EmbeddedData.h"
#include "Files/Support/Linux/Support_StubsM.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr uint16_t CR = 13, LF = 10, SPACE = 32;
constexpr int DEFAULT_FIRST = 32, DEFAULT_LAST = 136;
constexpr int SHEET_WIDTH = 256, SHEET_HEIGHT = 128;
// The built-in font's glyphs on the embedded dot sheet: one column of space after each glyph's dots.
// The glyph is no taller than its dots: its quad samples half a texel past the image, and the next cell
// of the sheet starts right under the cell's one clear row.
constexpr int DOT_ADVANCE = EMBEDDED_FONT_GLYPH_WIDTH + 1, DOT_LINE_HEIGHT = EMBEDDED_FONT_GLYPH_HEIGHT;

struct STextState {
    int font = -1;
    int halign = 0;
    int valign = 0;
    CFontQV* defaultFont = nullptr;
    int sheetTexture = -1;  // the texture of the built-in font's glyph sheet, owned here
    CFontQV* current = nullptr;
};

STextState s_Text;
const char* s_DefaultFontFile = BUILTIN_FONT_FILE;  // not owned: a constant text

// The built-in font's fallback: the embedded dot sheet, in the texture table.
void CreateDotSheet(uint8_t* glyphs)
{
    const int columns = SHEET_WIDTH / EMBEDDED_FONT_CELL;
    for (int i = 0; i <= DEFAULT_LAST - DEFAULT_FIRST; i++) {
        glyphs[i * 4 + 0] = static_cast<uint8_t>((i % columns) * EMBEDDED_FONT_CELL);
        glyphs[i * 4 + 1] = static_cast<uint8_t>((i / columns) * EMBEDDED_FONT_CELL);
        glyphs[i * 4 + 2] = DOT_ADVANCE;
        glyphs[i * 4 + 3] = DOT_LINE_HEIGHT;
    }
    SGLTexture* sheet = EmbeddedImage_LoadTexture(EMBEDDED_IMAGE_FONT);
    if (sheet != nullptr) {
        s_Text.sheetTexture = GR_Texture_AddGLTexture(sheet, SHEET_WIDTH, SHEET_HEIGHT);
    } else {
        s_Text.sheetTexture = GR_Texture_CreateEmpty(SHEET_WIDTH, SHEET_HEIGHT, false);
        uint32_t* pixels = GR_Texture_GetGLTexture(s_Text.sheetTexture) != nullptr
                               ? GR_Texture_GetGLTexture(s_Text.sheetTexture)->pixels
                               : nullptr;
        if (pixels != nullptr) std::memset(pixels, 0, size_t(SHEET_WIDTH) * SHEET_HEIGHT * 4);
    }
}

// A line of the colour variants: four corner colours and an alpha, or none for the draw colour.
struct SLineColours {
    bool own;
    int c1, c2, c3, c4;
    float alpha;
};

void AddLine(TStringList* list, uint16_t* line)
{
    list->Add(reinterpret_cast<const char*>(line));
}

bool IsEmpty(const uint16_t* line)
{
    return line == nullptr || line[0] == 0;
}

void SplitUnwrapped(uint16_t* a, int n, TStringList* list)
{
    int s = 0;
    while (s < n) {
        int e = s;
        while (e < n && a[e] != CR && a[e] != LF) e++;
        if (e >= n) {
            AddLine(list, a + s);
            break;
        }
        uint16_t brk = a[e];
        a[e] = 0;
        AddLine(list, a + s);
        int next = e + 1;
        // CR LF and LF CR are one break each.
        if (next < n && ((brk == CR && a[next] == LF) || (brk == LF && a[next] == CR))) next++;
        s = next;
    }
}

// a has room for n + 1 + (number of cut words) units: every cut inserts one space.
void SplitWrapped(uint16_t* a, int n, int w, CFontQV* font, TStringList* list)
{
    int s = 0;
    while (s < n) {
        // Leading spaces are not measured but stay in the line.
        int q = s;
        while (q < n && a[q] == SPACE) q++;
        int p = q, width = 0;
        while (p < n && width < w) {
            if (a[p] == CR) break;
            width += font->GetCharAdvance(a[p]);
            p++;
        }
        if (width > w) {
            p--;
            width -= font->GetCharAdvance(a[p]);
        }
        if (p < n && a[p] == CR) {
            a[p] = 0;
            AddLine(list, a + s);
            s = p + 1;
            continue;
        }
        if (p == q) return;
        int brk;
        if (p >= n) {
            brk = n;
        } else if (a[p] == SPACE) {
            brk = p;
        } else {
            brk = -1;
            for (int k = p - 1; k > s; k--)
                if (a[k] == SPACE) {
                    brk = k;
                    break;
                }
            if (brk < 0) {
                // A word wider than the line is cut: a space is inserted to end the line on.
                std::memmove(a + p + 1, a + p, sizeof(uint16_t) * static_cast<size_t>(n - p + 1));
                a[p] = SPACE;
                n++;
                brk = p;
            }
        }
        int e = brk;
        while (e > s && a[e - 1] == SPACE) e--;
        if (e == s) {
            s++;
            continue;
        }
        a[e] = 0;
        AddLine(list, a + s);
        s = brk + 1;
    }
}

void DrawCore(float x, float y, const char* text, int sep, int width, const SLineColours& colours)
{
    GR_Text_SelectFont();
    CFontQV* font = s_Text.current;
    TStringList lines;
    GR_Text_SplitLines(text, width, &lines);
    if (sep < 0) sep = font->TextHeight(nullptr);
    int count = lines.GetCount();
    if (s_Text.valign == 1) y -= static_cast<float>((count * sep) / 2);
    if (s_Text.valign == 2) y -= static_cast<float>(count * sep);
    for (int i = 0; i < count; i++) {
        uint16_t* line = GR_Text_Line(lines, i);
        if (!IsEmpty(line)) {
            int lineWidth = font->TextWidth(line);
            int offset = s_Text.halign == 1 ? -(lineWidth / 2) : s_Text.halign == 2 ? -lineWidth : 0;
            float lx = x + static_cast<float>(offset);
            if (colours.own)
                font->DrawStringColour(lx, y, line, colours.c1, colours.c2, colours.c3, colours.c4, colours.alpha);
            else
                font->DrawString(lx, y, line, Draw_GetColour(), Draw_GetAlpha());
        }
        y += static_cast<float>(sep);
    }
}

void DrawTransformedCore(float x, float y, const char* text, int sep, int width, float xscale, float yscale,
                         float angle, const SLineColours& colours)
{
    GR_Text_SelectFont();
    CFontQV* font = s_Text.current;
    TStringList lines;
    GR_Text_SplitLines(text, width, &lines);
    float radians = angle * PI_SINGLE / 180.0f;
    float s = std::sin(radians), c = std::cos(radians);
    if (sep < 0) sep = font->TextHeight(nullptr);
    float stepX = s * yscale * static_cast<float>(sep), stepY = c * yscale * static_cast<float>(sep);
    float count = static_cast<float>(lines.GetCount());
    if (s_Text.valign == 1) {
        x -= count * stepX / 2.0f;
        y += count * stepY / -2.0f;
    } else if (s_Text.valign == 2) {
        x -= count * stepX;
        y -= count * stepY;
    }
    for (int i = 0; i < lines.GetCount(); i++) {
        uint16_t* line = GR_Text_Line(lines, i);
        if (!IsEmpty(line)) {
            float lineWidth = static_cast<float>(font->TextWidth(line));
            float offset = s_Text.halign == 1 ? -(xscale * lineWidth / 2.0f)
                           : s_Text.halign == 2 ? -(xscale * lineWidth)
                                                : 0.0f;
            float px = x + c * offset, py = y - s * offset;
            if (colours.own)
                font->DrawStringTransformedColour(px, py, line, xscale, yscale, angle, colours.c1, colours.c2,
                                                  colours.c3, colours.c4, colours.alpha);
            else
                font->DrawStringTransformed(px, py, line, xscale, yscale, angle, Draw_GetColour(), Draw_GetAlpha());
        }
        x += stepX;
        y += stepY;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The line list
// ---------------------------------------------------------------------------------------------------

uint16_t* GR_Text_Line(const TStringList& list, int index)
{
    return reinterpret_cast<uint16_t*>(const_cast<char*>(list.Get(index)));
}

// ---------------------------------------------------------------------------------------------------
// Text state and fonts
// ---------------------------------------------------------------------------------------------------

void GR_Text_SetFont(int index)
{
    if (Font_Exists(index)) {
        s_Text.font = index;
        return;
    }
    GR_Text_CreateDefaultFont();
    s_Text.font = -1;
}

int GR_Text_GetFont()
{
    return s_Text.font;
}

void GR_Text_SetHAlign(int align)
{
    s_Text.halign = align == 1 || align == 2 ? align : 0;
}

int GR_Text_GetHAlign()
{
    return s_Text.halign;
}

void GR_Text_SetVAlign(int align)
{
    s_Text.valign = align == 1 || align == 2 ? align : 0;
}

int GR_Text_GetVAlign()
{
    return s_Text.valign;
}

// A font that was deleted since it was chosen falls back to the built-in font.
void GR_Text_SelectFont()
{
    if (Font_Exists(s_Text.font)) {
        s_Text.current = Font_Get(s_Text.font);
        return;
    }
    GR_Text_CreateDefaultFont();
    s_Text.current = s_Text.defaultFont;
}

CFontQV* GR_Text_CurrentFont()
{
    return s_Text.current;
}

// The built-in font is rendered from a font file at its size; when that file cannot be used, it draws from
// the runner's embedded dot sheet, and without that its glyphs stay blank.
void GR_Text_CreateDefaultFont()
{
    if (s_Text.defaultFont != nullptr) return;
    uint8_t glyphs[(DEFAULT_LAST - DEFAULT_FIRST + 1) * 4];
    auto* sheet = static_cast<uint8_t*>(
        MemoryManager::Alloc(uint32_t(SHEET_WIDTH * SHEET_HEIGHT), __FILE__, __LINE__, false));
    if (Font_RenderBuiltInSheet(s_DefaultFontFile, BUILTIN_FONT_SIZE, DEFAULT_FIRST, DEFAULT_LAST, glyphs, sheet,
                                SHEET_WIDTH, SHEET_HEIGHT))
        s_Text.sheetTexture = GR_Texture_CreateFromAlpha(SHEET_WIDTH, SHEET_HEIGHT, sheet);
    MemoryManager::Free(sheet);
    if (s_Text.sheetTexture < 0) CreateDotSheet(glyphs);
    s_Text.defaultFont = new CFontQV(glyphs, DEFAULT_FIRST, DEFAULT_LAST, s_Text.sheetTexture);
}

void GR_Text_SetDefaultFontFile(const char* path)
{
    s_DefaultFontFile = path != nullptr ? path : BUILTIN_FONT_FILE;
}

void GR_Text_ResetState()
{
    s_Text.font = -1;
    s_Text.halign = 0;
    s_Text.valign = 0;
    Draw_ResetState();
}

void GR_Text_Shutdown()
{
    delete s_Text.defaultFont;
    s_Text.defaultFont = nullptr;
    if (s_Text.sheetTexture >= 0) GR_Texture_Free(s_Text.sheetTexture);
    s_Text.sheetTexture = -1;
    s_Text.current = nullptr;
    GR_Text_ResetState();
}

// ---------------------------------------------------------------------------------------------------
// Splitting and measuring
// ---------------------------------------------------------------------------------------------------

void GR_Text_SplitLines(const char* text, int width, TStringList* list)
{
    if (text == nullptr) return;
    if (width < 0) width = TEXT_NO_WRAP;
    list->Clear();
    // The "#" conversion works on a copy: the caller's text stays as it was.
    size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(bytes), __FILE__, __LINE__, false));
    std::memcpy(copy, text, bytes);
    int n = String_HashToNewline(copy);
    // Room for one inserted space per cut word; a cut takes at least one character.
    auto* a = static_cast<uint16_t*>(
        MemoryManager::Alloc(sizeof(uint16_t) * static_cast<uint32_t>(2 * n + 1), __FILE__, __LINE__, true));
    // The count above takes every byte that is not a continuation byte as a character, but a lead byte
    // followed by a plain one decodes as one character: the text's end stops the decoding.
    const char* cursor = copy;
    int decoded = 0;
    while (decoded < n && *cursor != '\0') a[decoded++] = UTF8_DecodeChar(&cursor);
    n = decoded;
    a[n] = 0;
    MemoryManager::Free(copy);
    list->SetCharacters(a);
    if (width == TEXT_NO_WRAP) {
        SplitUnwrapped(a, n, list);
        return;
    }
    if (s_Text.current == nullptr) GR_Text_SelectFont();
    SplitWrapped(a, n, width, s_Text.current, list);
}

int GR_Text_StringWidth(const char* text, int, int width)
{
    GR_Text_SelectFont();
    TStringList lines;
    GR_Text_SplitLines(text, width, &lines);
    int widest = 0;
    for (int i = 0; i < lines.GetCount(); i++)
        widest = std::max(widest, s_Text.current->TextWidth(GR_Text_Line(lines, i)));
    return widest;
}

// The first line always counts the font's line height, whatever the separation.
int GR_Text_StringHeight(const char* text, int sep, int width)
{
    GR_Text_SelectFont();
    TStringList lines;
    GR_Text_SplitLines(text, width, &lines);
    if (lines.GetCount() == 0) return 0;
    int lineHeight = s_Text.current->TextHeight(nullptr);
    if (sep < 0) sep = lineHeight;
    return lineHeight + (lines.GetCount() - 1) * sep;
}

// ---------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------

void GR_Text_Draw(float x, float y, const char* text, int sep, int width)
{
    TimingStack_Push(0xFFFF00, "Text");
    DrawCore(x, y, text, sep, width, SLineColours{false, 0, 0, 0, 0, 0.0f});
    TimingStack_Pop();
}

void GR_Text_DrawColour(float x, float y, const char* text, int sep, int width, int c1, int c2, int c3, int c4,
                        float alpha)
{
    DrawCore(x, y, text, sep, width, SLineColours{true, c1, c2, c3, c4, alpha});
}

void GR_Text_DrawTransformed(float x, float y, const char* text, int sep, int width, float xscale, float yscale,
                             float angle)
{
    TimingStack_Push(0xFFFF00, "Text");
    DrawTransformedCore(x, y, text, sep, width, xscale, yscale, angle, SLineColours{false, 0, 0, 0, 0, 0.0f});
    TimingStack_Pop();
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, int sep, int width, float xscale,
                                   float yscale, float angle, int c1, int c2, int c3, int c4, float alpha)
{
    DrawTransformedCore(x, y, text, sep, width, xscale, yscale, angle, SLineColours{true, c1, c2, c3, c4, alpha});
}
