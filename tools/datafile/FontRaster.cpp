// FontRaster: a data-file font made from a font file through FreeType: the glyph images of a range of
// characters packed onto a new texture page, with the glyph records that the FONT chunk carries.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "datafile/DataFile.h"

namespace DataFile {

namespace {

constexpr int PAGE_WIDTH = 256;
// Clear texels between glyph boxes: drawing samples up to half a texel past a glyph's image.
constexpr int GAP = 2;

// A 26.6 value in whole pixels, rounded up, as the runner rounds the metrics of font files.
int Pixels(FT_Pos value)
{
    return int((value + 63) >> 6);
}

struct RenderedGlyph {
    FontGlyph glyph;
    int top = 0;  // rows from the top of the line to the top of the bitmap
    int rows = 0, columns = 0;
    std::vector<uint8_t> alpha;
};

std::vector<uint8_t> RawImage(int width, int height, const std::vector<uint8_t>& alpha)
{
    std::vector<uint8_t> image(16 + size_t(width) * size_t(height) * 4, 255);
    const int32_t header[4] = {0, width, height, 0};
    std::memcpy(image.data(), header, sizeof header);
    std::memcpy(image.data(), "RAW ", 4);
    for (size_t i = 0; i < alpha.size(); i++) image[16 + i * 4 + 3] = alpha[i];
    return image;
}

}  // namespace

bool RasteriseFont(const std::string& path, int size, uint16_t first, uint16_t last, Game& game, Font& font,
                   std::string& error)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        error = "FreeType cannot be started";
        return false;
    }
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0 || FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 0, 0) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        error = "FreeType cannot read " + path + " at size " + std::to_string(size);
        if (face != nullptr) FT_Done_Face(face);
        FT_Done_FreeType(library);
        return false;
    }
    FT_Pos ascender = face->size->metrics.ascender;
    std::vector<RenderedGlyph> rendered;
    for (uint32_t ch = first; ch <= last; ch++) {
        FT_UInt index = FT_Get_Char_Index(face, ch);
        if (index == 0 && ch != ' ') continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0) continue;
        RenderedGlyph g;
        g.top = std::max(Pixels(ascender - face->glyph->metrics.horiBearingY), 0);
        g.rows = int(bitmap.rows);
        g.columns = int(bitmap.width);
        for (int r = 0; r < g.rows; r++) {
            const uint8_t* row = bitmap.buffer + ptrdiff_t(r) * bitmap.pitch;
            g.alpha.insert(g.alpha.end(), row, row + g.columns);
        }
        g.glyph.ch = uint16_t(ch);
        g.glyph.w = int16_t(g.columns);
        g.glyph.h = int16_t(g.rows > 0 ? g.top + g.rows : 0);
        g.glyph.shift = int16_t(Pixels(face->glyph->metrics.horiAdvance));
        g.glyph.offset = int16_t(Pixels(face->glyph->metrics.horiBearingX));
        rendered.push_back(std::move(g));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Boxes in rows across the page, left to right; the page is as tall as the rows need.
    int x = GAP, y = GAP, rowHeight = 0;
    for (RenderedGlyph& g : rendered) {
        if (g.glyph.w + 2 * GAP > PAGE_WIDTH) {
            error = path + " at size " + std::to_string(size) + " has glyphs wider than a page";
            return false;
        }
        if (x + g.glyph.w + GAP > PAGE_WIDTH) {
            x = GAP;
            y += rowHeight + GAP;
            rowHeight = 0;
        }
        g.glyph.x = int16_t(x);
        g.glyph.y = int16_t(y);
        x += g.glyph.w + GAP;
        rowHeight = std::max(rowHeight, int(g.glyph.h));
    }
    int height = 1;
    while (height < y + rowHeight + GAP) height *= 2;
    if (height > 0x4000) {
        error = path + " at size " + std::to_string(size) + " needs a page taller than 16384 texels";
        return false;
    }
    std::vector<uint8_t> alpha(size_t(PAGE_WIDTH) * size_t(height), 0);
    font.glyphs.clear();
    for (const RenderedGlyph& g : rendered) {
        for (int r = 0; r < g.rows; r++)
            std::memcpy(&alpha[size_t(g.glyph.y + g.top + r) * PAGE_WIDTH + size_t(g.glyph.x)],
                        &g.alpha[size_t(r) * size_t(g.columns)], size_t(g.columns));
        font.glyphs.push_back(g.glyph);
    }

    game.texturePages.push_back({0, RawImage(PAGE_WIDTH, height, alpha)});
    int16_t page = int16_t(game.texturePages.size() - 1);
    game.pageEntries.push_back({0, 0, PAGE_WIDTH, int16_t(height), 0, 0, PAGE_WIDTH, int16_t(height), PAGE_WIDTH,
                                int16_t(height), page});
    font.pageEntry = int32_t(game.pageEntries.size() - 1);
    font.size = size;
    font.first = first;
    font.last = last;
    return true;
}

}  // namespace DataFile
