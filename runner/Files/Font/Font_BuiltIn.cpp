// Font_BuiltIn: the glyph sheet of the built-in font, rendered from a font file through FreeType.
#include "Files/Font/Font_BuiltIn.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "Files/Font/Font_Main.h"

namespace {

// Characters 127 to 136 of the built-in font, as on the runner's dot sheet.
constexpr FT_ULong SYMBOLS[] = {0x25A1, 0x2191, 0x2193, 0x2190, 0x2192, 0x2588, 0x2592, 0x25A0, 0x2713, 0x2665};
constexpr int FIRST_SYMBOL = 127;

FT_ULong CodeOf(int ch)
{
    int symbol = ch - FIRST_SYMBOL;
    if (symbol >= 0) return symbol < int(sizeof(SYMBOLS) / sizeof(SYMBOLS[0])) ? SYMBOLS[symbol] : 0;
    return FT_ULong(ch);
}

// A 26.6 value in whole pixels, rounded to the nearest.
int Round(FT_Pos value)
{
    return int((value + 32) >> 6);
}

// The alpha of a column of a rendered row; FreeType renders the normal mode as one byte per pixel, and
// monochrome bitmaps of faces with embedded bitmaps as one bit.
int AlphaAt(const FT_Bitmap& bitmap, const uint8_t* row, int column)
{
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (row[column >> 3] & (0x80 >> (column & 7))) != 0 ? 255 : 0;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) return row[column];
    return 0;
}

}  // namespace

bool Font_RenderBuiltInSheet(const char* path, int size, int first, int last, uint8_t* glyphBytes, uint8_t* alpha,
                             int width, int height)
{
    if (path == nullptr || glyphBytes == nullptr || alpha == nullptr || width < 1 || height < 1 || last < first)
        return false;
    std::memset(alpha, 0, size_t(width) * size_t(height));
    std::memset(glyphBytes, 0, size_t(last + 1 - first) * 4);
    // A file that cannot be used leaves the caller to another sheet; text operations report nothing.
    FT_Library library = Font_FreeTypeLibrary();
    if (library == nullptr) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face) != 0) return false;
    bool ok = FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 72, 72) == 0 &&
              FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
    // Every image spans the whole line: its first row is the ascender's, its last the descender's.
    const int ascender = ok ? Round(face->size->metrics.ascender) : 0;
    const int lineHeight = ok ? ascender - Round(face->size->metrics.descender) : 0;
    if (ok && (lineHeight < 1 || lineHeight + 2 > height || lineHeight > 255)) ok = false;
    int x = 1, y = 1;
    for (int ch = first; ok && ch <= last; ch++) {
        uint8_t* bytes = glyphBytes + 4 * (ch - first);
        FT_ULong code = CodeOf(ch);
        FT_UInt index = code != 0 ? FT_Get_Char_Index(face, code) : 0;
        if (index == 0) continue;  // an empty glyph on the clear corner
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The pen advances by the image's width, so an image that reaches left of the pen is moved right and
        // one that reaches past the advance widens the glyph: no part of a letter is cut off.
        int left = std::max(slot->bitmap_left, 0);
        int glyphWidth = std::max(Round(slot->advance.x), left + int(bitmap.width));
        if (glyphWidth > width - 2 || glyphWidth > 255) continue;
        if (x + glyphWidth + 1 > width) {
            x = 1;
            y += lineHeight + 1;
        }
        if (y + lineHeight + 1 > height) {
            ok = false;
            break;
        }
        bytes[0] = uint8_t(x);
        bytes[1] = uint8_t(y);
        bytes[2] = uint8_t(glyphWidth);
        bytes[3] = uint8_t(lineHeight);
        const uint8_t* firstRow = bitmap.pitch < 0 ? bitmap.buffer + size_t(bitmap.rows - 1) * size_t(-bitmap.pitch)
                                                   : bitmap.buffer;
        int top = ascender - slot->bitmap_top;
        for (int r = 0; r < int(bitmap.rows); r++) {
            int row = top + r;
            if (row < 0 || row >= lineHeight) continue;  // kept to its own line
            const uint8_t* source = firstRow + ptrdiff_t(r) * bitmap.pitch;
            uint8_t* target = alpha + size_t(y + row) * size_t(width) + size_t(x + left);
            for (int c = 0; c < int(bitmap.width); c++) target[c] = uint8_t(AlphaAt(bitmap, source, c));
        }
        x += glyphWidth + 1;
    }
    FT_Done_Face(face);
    return ok;
}
