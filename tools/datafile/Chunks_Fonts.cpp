// Chunks_Fonts: fonts (FONT): the font records with their glyph records, and the character table that
// closes the chunk.
#include "datafile/Chunks.h"

namespace DataFile {

namespace {

constexpr uint32_t CHARACTER_TABLE_ENTRIES = 256;

// 16 bytes and 4 per kerning pair, on a 16-bit boundary: the runner uses the records in place.
void WriteGlyph(const FontGlyph& glyph, ChunkBuilder& chunk)
{
    chunk.U16(glyph.ch);
    for (int16_t field : {glyph.x, glyph.y, glyph.w, glyph.h, glyph.shift, glyph.offset}) chunk.U16(uint16_t(field));
    chunk.U16(uint16_t(glyph.kerning.size()));
    for (const auto& [other, amount] : glyph.kerning) {
        chunk.U16(other);
        chunk.U16(uint16_t(amount));
    }
}

// Eleven words, then one offset per glyph; the glyph records follow the record.
void WriteFont(const Game& game, const Font& font, uint32_t index, ChunkBuilder& chunk)
{
    std::string where = "font " + std::to_string(index) + " (" + font.name + ")";
    if (font.pageEntry >= 0 && size_t(font.pageEntry) >= game.pageEntries.size())
        chunk.Fail(where + " names no texture-page entry (" + std::to_string(font.pageEntry) + ")");
    if (font.glyphs.size() > 0xFFFF) chunk.Fail(where + " has more glyphs than characters");
    if (font.antialias > 254 || font.antialias < -1) chunk.Fail(where + " has an antialias level outside 0 to 254");
    for (size_t i = 1; i < font.glyphs.size(); i++) {
        if (font.glyphs[i].ch <= font.glyphs[i - 1].ch)
            chunk.Fail(where + ": glyphs are not in ascending character order at glyph " + std::to_string(i));
    }
    for (const FontGlyph& glyph : font.glyphs) {
        if (glyph.kerning.size() > 0xFFFF) chunk.Fail(where + ": a glyph has too many kerning pairs");
    }
    chunk.Text(font.name);
    chunk.TextOrNone(font.faceName);
    chunk.I32(font.size);
    chunk.Bool(font.bold);
    chunk.Bool(font.italic);
    chunk.U32(uint32_t(font.first) | uint32_t(font.charset) << 16 | uint32_t(font.antialias + 1) << 24);
    chunk.I32(font.last);
    if (font.pageEntry >= 0)
        chunk.LabelRef(PageEntryLabel(uint32_t(font.pageEntry)));
    else
        chunk.U32(0);
    chunk.F32(font.xscale);
    chunk.F32(font.yscale);
    uint32_t list = chunk.OffsetList(uint32_t(font.glyphs.size()));
    for (uint32_t i = 0; i < font.glyphs.size(); i++) {
        chunk.PointEntryHere(list, i);
        WriteGlyph(font.glyphs[i], chunk);
    }
}

}  // namespace

// {count, count record offsets}, the records, then 256 u16 character codes as the chunk's last 512 bytes.
bool WriteFONT(const Game& game, ChunkBuilder& chunk)
{
    if (game.fonts.empty()) return false;
    if (!game.fontCharacters.empty() && game.fontCharacters.size() != CHARACTER_TABLE_ENTRIES)
        chunk.Fail("the character table has " + std::to_string(game.fontCharacters.size()) + " entries, not 256");
    chunk.RecordList(game.fonts, [&](const Font& font, uint32_t i) { WriteFont(game, font, i, chunk); });
    for (uint32_t i = 0; i < CHARACTER_TABLE_ENTRIES; i++)
        chunk.U16(game.fontCharacters.size() == CHARACTER_TABLE_ENTRIES ? game.fontCharacters[i] : uint16_t(i));
    return true;
}

}  // namespace DataFile
