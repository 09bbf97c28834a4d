// Font_File: fonts made at run time from a font file through FreeType: the metrics of every character of
// the file's Unicode map read once, and the glyph cache whose cells receive the images on first use.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Module-local helpers
// ---------------------------------------------------------------------------------------------------

namespace {

// Caps the pairs kept per glyph, since LoadFontFile collects them in a fixed array on the stack;
// further pairs of a character are dropped.
constexpr int MAX_KERNING_PAIRS = 128;
constexpr int FIRST_CACHE_SIDE = 512;
// Glyph records keep a cell's texel position in 16 bits and the texture's pixels are counted in 32-bit
// bytes, so a cache side stops here even where the device would make a larger texture.
constexpr int LAST_CACHE_SIDE = 16384;
constexpr int MIN_CACHE_CELLS = 20;
// Clear and drawn texels share white and differ only in alpha, so filtering across a glyph's edge
// brings in no dark fringe.
constexpr uint32_t CLEAR_TEXEL = 0x00FFFFFFu;  // white, fully transparent

// A 26.6 value in whole pixels, rounded up.
int Pixels(FT_Pos value)
{
    // Adding 63 before the shift rounds up: 64 gives 1 and 65 gives 2. Negative values round
    // towards zero, so -65 gives -1.
    return int((value + 63) >> 6);
}

// Must stay two 16-bit fields in this order, because NewGlyph copies the pairs byte for byte into
// the space behind a glyph record.
struct SKerningPair {
    uint16_t other;
    int16_t amount;
};

SFontGlyph* NewGlyph(uint16_t ch, int16_t x, int16_t y, int w, int h, int shift, int offset,
                     const SKerningPair* pairs, int pairCount)
{
    // Record and pairs share one block, as in the data file: three pairs take 16 + 12 = 28 bytes.
    // The pairs are therefore found at glyph + 1 and go when the block is freed.
    uint32_t bytes = uint32_t(sizeof(SFontGlyph)) + 4u * uint32_t(pairCount);
    auto* glyph = static_cast<SFontGlyph*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    *glyph = SFontGlyph{ch, x, y, int16_t(w), int16_t(h), int16_t(shift), int16_t(offset), uint16_t(pairCount)};
    if (pairCount > 0) std::memcpy(glyph + 1, pairs, 4u * uint32_t(pairCount));
    return glyph;
}

// The alpha of texel column of a bitmap row in FreeType's pixel modes; -1 for a mode that is not copied.
int BitmapAlpha(const FT_Bitmap& bitmap, const uint8_t* row, int column)
{
    // Packed modes put the leftmost texel in the highest bits. In MONO, column 10 is byte 1, mask
    // 0x20; in GRAY2, column 5 is byte 1, shifted right by 4; in GRAY4, column 3 is byte 1, not
    // shifted.
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (row[column >> 3] & (0x80 >> (column & 7))) != 0 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V: return row[column];
    case FT_PIXEL_MODE_GRAY2: return ((row[column >> 2] >> (6 - 2 * (column & 3))) & 3) * 63;
    case FT_PIXEL_MODE_GRAY4: return ((row[column >> 1] >> (4 - 4 * (column & 1))) & 15) * 7;
    default: return -1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The font-file font
// ---------------------------------------------------------------------------------------------------

CFontQV::CFontQV(const char* fileName, int size, bool bold, bool italic, int first, int last)
{
    Clear();
    m_Name = String_Duplicate(fileName != nullptr ? fileName : "");
    m_Size = size;
    m_Bold = bold;
    m_Italic = italic;
    // The range is clamped to 0..255 and kept as a property of the font; LoadFontFile reads the
    // whole character map whatever the range is.
    m_First = std::max(first, 0);
    m_Last = std::min(last, 255);
    m_Charset = 0;
    m_Antialias = 3;
    LoadFontFile();
    // The result of LoadFontFile is not needed here: m_Texture leaves -1 only once the cache has
    // its texture, and that texture must not be replaced.
    if (m_Texture == -1) CreateTexture();
}

// Runs in a fixed order: file bytes, face, size, character map, glyph metrics, sorting, cache.
// Metrics depend on the size set before them, and the cache needs the final cell size. A failure
// before the glyph array is made leaves the font without glyphs.
bool CFontQV::LoadFontFile()
{
    const char* name = m_Name;
    int size = 0;
    void* bytes = nullptr;
    // The save area is asked first, so a saved file hides a bundled one of the same name.
    if (LoadSave_SaveFileExists(name))
        bytes = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name))
        bytes = LoadSave_ReadBundleFile(name, &size);
    if (bytes == nullptr) {
        g_Console.Output("FreeType :: unable to find font file %s\n", name);
        return false;
    }
    // FreeType reads from this buffer for as long as the face is open and makes no copy, so the
    // bytes must outlive the face and may be freed only after FT_Done_Face.
    m_FileBytes = static_cast<uint8_t*>(bytes);
    m_FileSize = size;

    FT_Face face = nullptr;
    FT_Error error = FT_New_Memory_Face(Font_FreeTypeLibrary(), m_FileBytes, m_FileSize, 0, &face);
    if (error != 0) {
        g_Console.Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", error, error, name);
        MemoryManager::Free(m_FileBytes);
        m_FileBytes = nullptr;
        m_FileSize = 0;
        return false;
    }
    // From here on the cache holds the face, so the early returns below leave it open for
    // CFontGlyphCache::Release to close.
    m_Cache.SetFace(face);
    // Zero width means the same as the height, and zero resolution means 72 dpi, where a point is
    // a pixel: size 24 gives an em of 24 pixels.
    error = FT_Set_Char_Size(face, 0, FT_F26Dot6(m_Size) * 64, 0, 0);
    if (error != 0) {
        g_Console.Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", error, error);
        return false;
    }
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error != 0) {
        g_Console.Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", error,
                         error);
        return false;
    }
    // Kept in 26.6 units and also handed to the cache, so that the heights computed here and the
    // rows filled by RasteriseGlyph are measured from the same line top.
    FT_Pos ascender = face->size->metrics.ascender;

    // Text is held in 16-bit characters, so characters of the map beyond 0xFFFF can never be asked for.
    std::vector<FT_ULong> codes;
    std::vector<FT_UInt> indices;
    FT_UInt index = 0;
    // FreeType walks the map in ascending code order and reports its end with glyph index 0, not
    // with a code.
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index)) {
        if (code > 0xFFFF) continue;
        codes.push_back(code);
        indices.push_back(index);
    }
    // One more than the map's characters, for the extra space in entry 0.
    int count = int(codes.size()) + 1;
    m_Glyphs = static_cast<SFontGlyph**>(
        MemoryManager::Alloc(uint32_t(sizeof(SFontGlyph*)) * uint32_t(count), __FILE__, __LINE__, true));
    m_OwnGlyphs = true;

    // Entry 0 is a space of its own with an empty image, whether or not the map has one.
    FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT);
    m_Glyphs[0] = NewGlyph(32, 0, 0, 0, 0, Pixels(face->glyph->metrics.horiAdvance), 0, nullptr, 0);
    m_GlyphCount = 1;

    bool kerning = FT_HAS_KERNING(face);
    SKerningPair pairs[MAX_KERNING_PAIRS];
    for (size_t i = 0; i < codes.size(); i++) {
        FT_Load_Glyph(face, indices[i], FT_LOAD_DEFAULT);
        const FT_Glyph_Metrics metrics = face->glyph->metrics;
        int pairCount = 0;
        // A pair is filed under its right-hand character i, with the left-hand character e in
        // other. Only characters earlier in the map, thus with lower codes, are tried as e.
        for (size_t e = 0; kerning && e < i && pairCount < MAX_KERNING_PAIRS; e++) {
            FT_Vector delta;
            if (FT_Get_Kerning(face, indices[e], indices[i], FT_KERNING_DEFAULT, &delta) == 0 && delta.x != 0)
                pairs[pairCount++] = SKerningPair{uint16_t(codes[e]), int16_t(Pixels(delta.x))};
        }
        // The height runs from the line top to the bottom of the image. With ascender 768, bearing
        // 576 and height 640 it is 832 / 64 = 13 pixels: 3 above the image and 10 of image. The
        // position stays uncached until RasteriseGlyph assigns a cell.
        m_Glyphs[m_GlyphCount++] = NewGlyph(uint16_t(codes[i]), GLYPH_NOT_CACHED, GLYPH_NOT_CACHED,
                                            Pixels(metrics.width), Pixels(metrics.height + ascender - metrics.horiBearingY),
                                            Pixels(metrics.horiAdvance), Pixels(metrics.horiBearingX), pairs, pairCount);
    }
    // Stability keeps the added space ahead of the map's own space. Characters below 32 move in
    // front of both, so the space need not stay at index 0.
    std::stable_sort(m_Glyphs, m_Glyphs + m_GlyphCount,
                     [](const SFontGlyph* a, const SFontGlyph* b) { return a->ch < b->ch; });

    m_LineHeight = Pixels(face->size->metrics.height);
    int cellWidth = Pixels(face->size->metrics.max_advance);
    // The line spacing of some faces is less than ascender plus descender: cells take the larger, so
    // that descenders are not cut off.
    int cellHeight = std::max(Pixels(face->size->metrics.height),
                              Pixels(face->size->metrics.ascender - face->size->metrics.descender));
    // Past the device's largest texture the texture layer makes that one anyway.
    int lastSide = std::min(GetMaxTextureSize(), LAST_CACHE_SIDE);
    int side = FIRST_CACHE_SIDE;
    // Doubles the side until about 20 cells fit. Cells of 120 x 140 count as 124 x 144: 512 gives
    // 14, so the side becomes 1024, which gives 58. The 64-bit product avoids overflow at large
    // sides.
    while (side < lastSide &&
           int64_t(side) * side / (int64_t(cellWidth + 4) * (cellHeight + 4)) < MIN_CACHE_CELLS)
        side *= 2;
    if (!m_Cache.Init(side, side, face, cellWidth, cellHeight, int(ascender))) return false;
    // One cell pointer per glyph record, so this has to wait until m_GlyphCount is final.
    m_Cells = static_cast<SGlyphCacheCell**>(
        MemoryManager::Alloc(uint32_t(sizeof(SGlyphCacheCell*)) * uint32_t(m_GlyphCount), __FILE__, __LINE__, true));
    m_Texture = m_Cache.GetTextureId();
    m_TexelInset = 0.0f;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The glyph cache
// ---------------------------------------------------------------------------------------------------

bool CFontGlyphCache::Init(int width, int height, FT_FaceRec_* face, int cellWidth, int cellHeight, int ascender)
{
    // Cells of an earlier Init go first; otherwise the new ones would be appended to the old list.
    FreeCells();
    m_Face = face;
    m_Ascender = ascender;
    m_TextureId = GR_Texture_CreateEmpty(width, height, false);
    m_GLTexture = GR_Texture_GetGLTexture(m_TextureId);
    int pitch = 0;
    uint32_t* pixels = m_GLTexture != nullptr ? GLTexture_GetPixels(m_GLTexture, &pitch) : nullptr;
    if (pixels == nullptr) {
        GR_Texture_Free(m_TextureId);
        m_TextureId = -1;
        m_GLTexture = nullptr;
        return false;
    }
    // The sizes are read back from the texture, since it may differ from the size asked for; the
    // cell grid must follow the real one.
    m_TextureWidth = GLTexture_GetWidth(m_GLTexture);
    m_TextureHeight = GLTexture_GetHeight(m_GLTexture);
    std::fill(pixels, pixels + size_t(m_TextureWidth) * size_t(m_TextureHeight), CLEAR_TEXEL);
    m_XPadding = m_YPadding = 2;
    m_CellWidth = cellWidth;
    m_CellHeight = cellHeight;
    // Two texels separate neighbouring cells, so filtering does not pick up the next glyph. A 1024
    // texture with 120 x 140 cells has 1020 / 122 = 8 columns and 1020 / 142 = 7 rows, 56 cells.
    int columns = (m_TextureWidth - 4) / (cellWidth + 2);
    int rows = (m_TextureHeight - 4) / (cellHeight + 2);
    m_CellCount = std::max(columns, 0) * std::max(rows, 0);
    int x = 2, y = 2;
    for (int i = 0; i < m_CellCount; i++) {
        auto* cell = static_cast<SGlyphCacheCell*>(MemoryManager::Alloc(sizeof(SGlyphCacheCell), __FILE__, __LINE__, true));
        cell->x = x;
        cell->y = y;
        cell->prev = m_Tail;
        if (m_Tail != nullptr) m_Tail->next = cell; else m_Head = cell;
        m_Tail = cell;
        x += cellWidth + 2;
        // Starts a new row once another cell would cross the right edge. With cells 120 wide on
        // 1024, the eighth starts at 856, and the next position, 978, exceeds 904.
        if (x > m_TextureWidth - cellWidth) {
            y += cellHeight + 2;
            x = 2;
        }
    }
    return true;
}

// Reuse goes by order of assignment: looking a glyph up again does not move its cell in the list.
// The frame is only compared here, and lastUsed is not updated by this method.
SGlyphCacheCell* CFontGlyphCache::RasteriseGlyph(SFontGlyph* glyph, int frame)
{
    SGlyphCacheCell* cell = m_Tail;
    if (cell == nullptr) return nullptr;
    // The tail becomes the head.
    if (cell != m_Head) {
        // With a single cell, head and tail are the same and prev is null, which is why that case
        // skips the relinking.
        m_Tail = cell->prev;
        m_Tail->next = nullptr;
        cell->prev = nullptr;
        cell->next = m_Head;
        m_Head->prev = cell;
        m_Head = cell;
    }
    if (cell->glyph != nullptr) {
        // Quads queued this frame still sample the old image.
        if (cell->lastUsed == frame) Graphics::Flush();
        // Marks the evicted glyph as uncached, so its old coordinates are not taken for its own
        // image. This comes before the new assignment, so a cell given back to the same glyph
        // still ends with a valid position.
        cell->glyph->x = cell->glyph->y = GLYPH_NOT_CACHED;
    }
    cell->glyph = glyph;
    glyph->x = int16_t(cell->x);
    glyph->y = int16_t(cell->y);
    if (m_GLTexture == nullptr) return cell;

    int pitch = 0;
    uint32_t* pixels = GLTexture_GetPixels(m_GLTexture, &pitch);
    // The pitch is in bytes and a texel has four.
    int stride = pitch / 4;
    // The whole cell is wiped because a smaller glyph would leave parts of the previous image
    // around it. If loading or rendering fails below, the cell stays blank.
    for (int r = 0; r < m_CellHeight; r++)
        std::fill_n(pixels + size_t(cell->y + r) * size_t(stride) + size_t(cell->x), m_CellWidth, CLEAR_TEXEL);

    FT_Face face = m_Face;
    if (face != nullptr && FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->ch), FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        int top = Pixels(m_Ascender - face->glyph->metrics.horiBearingY);
        // With a negative pitch the rows are stored bottom up, so the top row is the last in
        // memory. For 10 rows and pitch -8 it starts at byte 72, and adding the pitch per row ends
        // at byte 0.
        const uint8_t* first = bitmap.pitch < 0 ? bitmap.buffer + size_t(bitmap.rows - 1) * size_t(-bitmap.pitch)
                                                : bitmap.buffer;
        // The image is kept to its cell, so that a glyph larger than the cell never reaches a neighbour.
        int columns = std::min(int(bitmap.width), m_CellWidth);
        for (int r = 0; r < int(bitmap.rows); r++) {
            int row = top + r;
            if (row < 0 || row >= m_CellHeight) continue;
            const uint8_t* source = first + ptrdiff_t(r) * bitmap.pitch;
            uint32_t* target = pixels + size_t(cell->y + row) * size_t(stride) + size_t(cell->x);
            for (int c = 0; c < columns; c++) {
                int alpha = BitmapAlpha(bitmap, source, c);
                if (alpha >= 0) target[c] = 0x00FFFFFFu | (uint32_t(alpha) << 24);
            }
        }
    }
    // Comes after all pixel writes, and covers the full cell so that the wiped texels replace the
    // old image too.
    UpdateTextureRect(m_GLTexture, cell->x, cell->y, m_CellWidth, m_CellHeight);
    return cell;
}

// Frees only the list nodes; the glyph records they point to belong to the font.
void CFontGlyphCache::FreeCells()
{
    SGlyphCacheCell* cell = m_Head;
    while (cell != nullptr) {
        SGlyphCacheCell* next = cell->next;
        MemoryManager::Free(cell);
        cell = next;
    }
    m_Head = m_Tail = nullptr;
    m_CellCount = 0;
}

void CFontGlyphCache::ForgetTexture()
{
    m_GLTexture = nullptr;
    m_TextureId = -1;
}

// The cells stay allocated until FreeCells, which the destructor calls. Clearing m_Face keeps a
// second call from closing the face twice.
void CFontGlyphCache::Release()
{
    ForgetTexture();
    if (m_Face != nullptr) FT_Done_Face(m_Face);
    m_Face = nullptr;
}
