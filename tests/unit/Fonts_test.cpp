// Fonts: the FONT chunk written by tools/datafile and read into the font registry, damaged font records,
// glyph metrics and text layout with data-file fonts, sprite fonts, fonts rasterised from a DejaVu file
// through the glyph cache, and the platform font descriptor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DrawCapture.h"
#include "datafile/DataFile.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Font/Font_Stream.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Platform/TFont.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/TexturePage.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Platform/MemoryManager.h"

#include "FontFixture.h"

namespace {

using namespace FontFixture;

// Checks fonts by loading a small game file built in memory, or adding a font file or sprite, and
// comparing the registry's answers, measured sizes and captured vertices with numbers worked out
// by hand. The registry, the text state and the sprites are shared by the whole process, so the
// fixture resets the text state before a test and releases text, fonts and sprites after it.
// Drawing tests read their vertices through QuadCorners or Flushed and clear the captured draws
// between two drawings. Much of the arithmetic rests on font 0 of DialogueGame: A and B advance 7,
// the space 4, W 11, and the tallest glyph is 10 high.
class Fonts : public DrawCapture::Fixture {
protected:
    void SetUp() override
    {
        DrawCapture::Fixture::SetUp();
        GR_Text_ResetState();
    }
    void TearDown() override
    {
        // Text state goes first and the base fixture last, so fonts and sprites are released while
        // the capture that the base set up is still in place.
        GR_Text_Shutdown();
        // Undoes the path that the dot-sheet test sets; left alone it would carry over into later
        // tests of the same process.
        GR_Text_SetDefaultFontFile(nullptr);
        UnloadFonts();
        Sprite_FreeAll();
        DrawCapture::Fixture::TearDown();
    }

    // Top-left corner and top-left texture coordinate of each glyph quad drawn since the test began.
    static std::vector<SVertex> QuadCorners()
    {
        std::vector<SVertex> corners;
        // A glyph is two triangles, six vertices in the order top-left, top-right, bottom-right,
        // bottom-right, bottom-left, top-left. Stepping by 6 therefore picks the top-left ones: a
        // draw of 12 vertices gives entries 0 and 6. "Since the test began" holds until a test
        // clears the captured draws, after which only later quads are returned.
        for (const auto& draw : Flushed())
            for (int i = 0; i < draw.count; i += 6) corners.push_back(draw.At<SVertex>(i));
        return corners;
    }
};

// One byte becomes one 16-bit character, with no UTF-8 decoding. The cast to uint8_t stops a byte
// above 127 from being sign-extended where char is signed: 0xE9 would turn into 0xFFE9. The
// closing zero lets data() serve as a terminated string, and a temporary passed as
// Wide("AB").data() lives until the end of the full expression.
std::vector<uint16_t> Wide(const char* text)
{
    std::vector<uint16_t> wide;
    for (; *text != 0; text++) wide.push_back(uint8_t(*text));
    wide.push_back(0);
    return wide;
}

TEST_F(Fonts, TheChunkFillsTheRegistry)
{
    ASSERT_TRUE(LoadFonts(DialogueGame()));
    // The count is of slots, not of fonts: slot 1 is empty and still counted. For an empty slot or
    // an index past the end the name lookup answers with a placeholder text, while Font_Get gives
    // null for the empty one, so callers have to check the pointer.
    EXPECT_EQ(Font_GetCount(), 4);
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_EQ(Font_Get(1), nullptr);
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_STREQ(Font_GetName(4), "<undefined>");
    EXPECT_EQ(Font_Find("fnt_dialogue"), 0) << "the lower of two equal names";
    EXPECT_EQ(Font_Find("fnt_title"), 2);
    EXPECT_EQ(Font_Find("fnt_none"), -1);

    CFontQV* font = Font_Get(0);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "Dialogue Sans");
    EXPECT_EQ(font->GetSize(), 14);
    EXPECT_TRUE(font->GetBold());
    EXPECT_FALSE(font->GetItalic());
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetCharset(), 1);
    EXPECT_EQ(font->GetAntialias(), 1);
    EXPECT_EQ(font->GetLast(), 127);
    EXPECT_EQ(font->GetGlyphCount(), 4);
    // Null asks for the height of the font itself. A is only 8 high; the 10 comes from a taller
    // glyph.
    EXPECT_EQ(font->TextHeight(nullptr), 10) << "the tallest glyph";
    ASSERT_NE(font->GetTexturePageEntry(), nullptr);
    EXPECT_EQ(font->GetTexturePageEntry()->w, 32);
    // Records are used where they lie in the file.
    const uint8_t* glyph = reinterpret_cast<const uint8_t*>(font->GetGlyph('B'));
    EXPECT_GT(glyph, g_LoadedGame.data);
    EXPECT_LT(glyph, g_LoadedGame.data + g_LoadedGame.size);
    EXPECT_EQ(font->GetGlyph('B')->offset, 1);
    EXPECT_EQ(font->GetGlyph('?'), nullptr);
    EXPECT_EQ(Font_Get(3)->GetXScale(), 2.0f);
    EXPECT_TRUE(Font_Get(2)->GetItalic());
    EXPECT_EQ(Font_Get(2)->GetCharset(), 0) << "no charset or antialias stored";
    EXPECT_EQ(Font_Get(2)->GetAntialias(), 0);

    // Deleting empties the slot without closing the gap, so the indices of the other fonts stay
    // valid and the count stays 4. A second delete finds nothing and reports false.
    EXPECT_TRUE(Font_Delete(2));
    EXPECT_FALSE(Font_Exists(2));
    EXPECT_FALSE(Font_Delete(2));
    EXPECT_EQ(Font_GetCount(), 4);
    testing::internal::CaptureStdout();
    // The new font goes to the end, index 4, although slots 1 and 2 are empty. A file that cannot
    // be found still takes its slot and a name made from the index, but has no glyphs.
    int added = Font_Add("missing.ttf", 12, false, false, 32, 127);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(added, 4);
    EXPECT_STREQ(Font_GetName(4), "__newfont4");
    EXPECT_NE(console.find("FreeType :: unable to find font file missing.ttf\n"), std::string::npos) << console;
    EXPECT_EQ(Font_Get(4)->GetGlyphCount(), 0);
    // There are now five slots, 0 to 4, so 5 is the first index out of range. Replacing is allowed
    // by range and not by whether the slot holds a font, which is why 1 works next.
    EXPECT_FALSE(Font_Replace(5, "missing.ttf", 12, false, false, 32, 127));
    EXPECT_TRUE(Font_Replace(1, "missing.ttf", 12, false, false, 32, 127)) << "an empty slot inside the registry";
    EXPECT_TRUE(Font_Exists(1));
    EXPECT_EQ(Font_Find("__newfont1"), -1) << "a replaced empty slot keeps no name";
}

TEST_F(Fonts, DamagedRecordsAreRefusedWithAClearMessage)
{
    struct Case {
        const char* what;
        // Receives the whole file and the offset of font 0's record. The damage functions capture
        // nothing, so they convert to this plain function pointer.
        void (*damage)(std::vector<uint8_t>& bytes, size_t record);
        const char* message;
    };
    // The offsets used here follow the file's layout. In a font record the face name's offset is
    // at 4, the texture-page entry's at 28, the glyph count at 40 and the list of glyph offsets
    // from 44, four bytes apiece. A glyph record keeps its kerning count at 14. The chunk body
    // starts with the font count, then the list of record offsets. The two glyph counts test
    // different limits: 0x10000000 entries need 0x40000000 bytes, which is merely more than the
    // file has, while the byte size of 0xFFFFFFF0 entries no longer fits in 32 bits.
    const Case cases[] = {
        {"glyph count past the file", [](auto& b, size_t r) { Put32(b, r + 40, 0x10000000u); }, "font glyph list"},
        {"glyph count beyond any word", [](auto& b, size_t r) { Put32(b, r + 40, 0xFFFFFFF0u); }, "lists"},
        {"glyph offset past the file", [](auto& b, size_t r) { Put32(b, r + 44, uint32_t(b.size()) - 4); },
         "font glyph at offset"},
        {"glyph offset of zero", [](auto& b, size_t r) { Put32(b, r + 44, 0); }, "has no record"},
        {"kerning pairs past the file", [](auto& b, size_t r) { Put16(b, Get32(b, r + 48) + 14, 0xFFFF); },
         "font kerning pairs"},
        {"texture-page entry past the file", [](auto& b, size_t r) { Put32(b, r + 28, uint32_t(b.size()) - 2); },
         "font texture-page entry"},
        {"face name past the file", [](auto& b, size_t r) { Put32(b, r + 4, uint32_t(b.size()) + 10); },
         "font face name"},
        {"record past the file", [](auto& b, size_t) { Put32(b, FontBody(b) + 4, uint32_t(b.size()) - 8); },
         "font record"},
        {"too many fonts for the chunk", [](auto& b, size_t) { Put32(b, FontBody(b), 0x00FFFFFFu); }, "FONT"},
    };
    for (const Case& c : cases) {
        // A fresh file for every case keeps the damage to one place, so the message found belongs
        // to that damage alone.
        std::vector<uint8_t> bytes = Written(DialogueGame());
        size_t body = FontBody(bytes);
        // The record's offset is read before the damage is done, so the case that overwrites this
        // very list entry still gets a valid record position.
        c.damage(bytes, Get32(bytes, body + 4));
        testing::internal::CaptureStdout();
        EXPECT_FALSE(LoadFontBytes(bytes)) << c.what;
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(DataFile_HasFault()) << c.what;
        std::string text = DataFile_FaultText();
        // Searching backwards from position 0 can only match at the start, which makes this a test
        // for the prefix.
        EXPECT_EQ(text.rfind("Damaged data file: ", 0), 0u) << c.what << ": " << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        UnloadFonts();
    }

    // Glyph records on odd offsets read as they do on even ones: here copies of them at the end of the
    // file's last chunk.
    std::vector<uint8_t> bytes = Written(DialogueGame());
    ASSERT_TRUE(LoadFontBytes(bytes));
    // The values are copied out because the glyph pointers refer to records inside the loaded
    // file, which is unloaded before the comparison.
    std::vector<std::vector<int>> aligned;
    for (int i = 0; i < Font_Get(0)->GetGlyphCount(); i++) {
        const SFontGlyph* g = Font_Get(0)->GetGlyphAt(i);
        aligned.push_back({g->ch, g->x, g->y, g->w, g->h, g->shift, g->offset});
    }
    UnloadFonts();
    // Chunks start at 8, after the file's own header, and have an 8-byte header with their length
    // at offset 4. The walk stops at the chunk that ends where the file ends, leaving the position
    // of its header here.
    size_t last = 8;
    while (last + 8 + Get32(bytes, last + 4) < bytes.size()) last += 8 + Get32(bytes, last + 4);
    size_t before = bytes.size();
    // An even file size gets one byte of padding so that the first copy starts on an odd offset. A
    // record takes 16 bytes plus 4 per kerning pair, an even number, so the copies after it start
    // on odd offsets too.
    if (bytes.size() % 2 == 0) bytes.push_back(0);
    size_t record = Get32(bytes, FontBody(bytes) + 4);
    for (uint32_t i = 0; i < Get32(bytes, record + 40); i++) {
        size_t at = Get32(bytes, record + 44 + 4 * i);
        // The kerning count is stored low byte first at offset 14, and its pairs follow the 16
        // fixed bytes: two pairs make a record of 24 bytes. Leaving the pairs out would make the
        // copy's count point into the next record.
        size_t size = 16 + 4 * size_t(bytes[at + 14] | bytes[at + 15] << 8);
        // The present end of the file is where the copy will begin, so the list entry has to be
        // redirected before the bytes are appended.
        Put32(bytes, record + 44 + 4 * i, uint32_t(bytes.size()));
        bytes.insert(bytes.end(), bytes.begin() + long(at), bytes.begin() + long(at + size));
    }
    // The last chunk and the outer container, whose length is at offset 4, both grow by the added
    // bytes, padding included. Without this the copies would lie outside the lengths that the file
    // declares.
    Put32(bytes, last + 4, Get32(bytes, last + 4) + uint32_t(bytes.size() - before));
    Put32(bytes, 4, Get32(bytes, 4) + uint32_t(bytes.size() - before));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(LoadFontBytes(bytes)) << DataFile_FaultText();
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < Font_Get(0)->GetGlyphCount(); i++) {
        SFontGlyph g;
        // The record lies on an odd address, so its 16-bit fields are read from an aligned copy
        // and not through the pointer.
        std::memcpy(&g, Font_Get(0)->GetGlyphAt(i), sizeof g);
        EXPECT_EQ((std::vector<int>{g.ch, g.x, g.y, g.w, g.h, g.shift, g.offset}), aligned[size_t(i)]) << i;
    }
    UnloadFonts();

    // What only changes what is drawn loads: a glyph reaching past its entry, equal neighbours, and glyphs
    // out of ascending order (the halving search may then miss one).
    const Case accepted[] = {
        {"glyphs out of order",
         [](auto& b, size_t r) {
             // Exchanging the first two list entries puts the larger character first. The writer
             // refuses such an order, so it can only be made by editing the finished bytes.
             uint32_t first = Get32(b, r + 44);
             Put32(b, r + 44, Get32(b, r + 48));
             Put32(b, r + 48, first);
         },
         ""},
        {"glyph wider than its entry", [](auto& b, size_t r) { Put16(b, Get32(b, r + 48) + 6, 40); }, ""},
        {"negative glyph height", [](auto& b, size_t r) { Put16(b, Get32(b, r + 48) + 8, 0xFFFF); }, ""},
        {"equal neighbours", [](auto& b, size_t r) { Put16(b, Get32(b, r + 48), b[Get32(b, r + 44)]); }, ""},
    };
    // The message of these cases is unused. The width case stores 40 where the page entry is 32
    // wide; the height case stores 0xFFFF, which is -1 as a signed 16-bit number.
    for (const Case& c : accepted) {
        std::vector<uint8_t> bytes = Written(DialogueGame());
        c.damage(bytes, Get32(bytes, FontBody(bytes) + 4));
        testing::internal::CaptureStdout();
        EXPECT_TRUE(LoadFontBytes(bytes)) << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(DataFile_HasFault()) << c.what << ": " << DataFile_FaultText();
        UnloadFonts();
    }
}

// The character table is the chunk's last 512 bytes, even where they also hold the offset list; a chunk
// shorter than the table is damaged.
TEST_F(Fonts, TheCharacterTableIsTheLast512BytesOfTheChunk)
{
    // The body is exactly as long as the table, so the two overlap: the font count and the one
    // record offset are also table entries 0 to 3, and the value at 510 is entry 255. The record
    // offset stays 0, which loads as an empty slot and is no damage, unlike a glyph offset of
    // zero.
    std::vector<uint8_t> body(512, 0);
    Put32(body, 0, 1);
    Put16(body, 510, 0x41);
    Runner_SetGameData(static_cast<uint8_t*>(MemoryManager::Alloc(512, __FILE__, __LINE__, true)), 512);
    DataFile_ClearFault();
    Font_Clear();
    ASSERT_TRUE(Font_Load(body.data(), 512, body.data())) << DataFile_FaultText();
    EXPECT_EQ(Font_GetCount(), 1);
    EXPECT_FALSE(Font_Exists(0));
    // One byte less than 256 entries of two bytes, the smallest shortfall there is.
    EXPECT_FALSE(Font_Load(body.data(), 511, body.data()));
    EXPECT_NE(std::string(DataFile_FaultText()).find("the character table does not fit in a chunk of 511 bytes"), std::string::npos)
        << DataFile_FaultText();
    UnloadFonts();
}

TEST_F(Fonts, TheWriterRefusesFontsItCannotDescribe)
{
    DataFile::Game game = DialogueGame();
    // The glyphs of a font must ascend by character because lookup halves the list; exchanging two
    // neighbours is enough to break that.
    std::swap(game.fonts[0]->glyphs[0], game.fonts[0]->glyphs[1]);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(DataFile::Write(game, bytes, error));
    EXPECT_NE(error.find("ascending"), std::string::npos) << error;
    // Starting again from an intact game leaves the next mistake as the only one for the writer to
    // report.
    game = DialogueGame();
    game.fonts[2]->pageEntry = 5;
    EXPECT_FALSE(DataFile::Write(game, bytes, error));
    EXPECT_NE(error.find("texture-page entry"), std::string::npos) << error;
    game = DialogueGame();
    // Three entries in place of 256; the reader takes the table as a fixed 512 bytes, so a shorter
    // one cannot be written.
    game.fontCharacters = {1, 2, 3};
    EXPECT_FALSE(DataFile::Write(game, bytes, error));
    EXPECT_NE(error.find("256"), std::string::npos) << error;
}

TEST_F(Fonts, LinesAreMeasuredWithTheFontsAdvances)
{
    ASSERT_TRUE(LoadFonts(DialogueGame()));
    CFontQV* font = Font_Get(0);
    EXPECT_EQ(font->TextWidth(nullptr), 0);
    EXPECT_EQ(font->TextWidth(Wide("??").data()), 0) << "characters the font lacks";
    // 7 for A, 7 for B, 4 for the space and 11 for W: 29.
    EXPECT_EQ(font->TextWidth(Wide("AB W").data()), 7 + 7 + 4 + 11);
    // The font's height does not depend on the text, so an empty text still gives 10. The string
    // height of an empty text, in the last case below, is 0.
    EXPECT_EQ(font->TextHeight(Wide("").data()), 10);

    GR_Text_SetFont(0);
    EXPECT_EQ(GR_Text_GetFont(), 0);
    struct Case {
        const char* text;
        // A sep of -1 takes the font's own line height and a width of -1 turns wrapping off.
        int sep, width;
        int expectedWidth, expectedHeight;
    };
    // '#' starts a new line. The height is one line of 10 plus sep for each further line, so three
    // lines at 12 give 34. "AB AB" is 14 + 4 + 14 = 32 wide; wrapped at 20 it breaks at the space,
    // which then counts for neither line. In "ABABAB" two letters take 14 and a third would reach
    // 21, so it is cut into three lines of 14.
    const Case cases[] = {
        {"AB", -1, -1, 14, 10},
        {"AB#W", -1, -1, 14, 20},
        {"A?B", -1, -1, 14, 10},
        {"AB#W#A", 12, -1, 14, 10 + 2 * 12},
        {"AB AB", -1, -1, 32, 10},
        {"AB AB", -1, 20, 14, 20},       // wrapped at the space
        {"ABABAB", -1, 20, 14, 30},      // a word wider than the line is cut
        {"AB AB#W", -1, 20, 14, 30},
        {"", -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GR_Text_StringWidth(c.text, c.sep, c.width), c.expectedWidth) << c.text << " / " << c.width;
        EXPECT_EQ(GR_Text_StringHeight(c.text, c.sep, c.width), c.expectedHeight) << c.text << " / " << c.width;
    }
}

TEST_F(Fonts, GlyphQuadsFollowThePenOffsetsScaleAndInset)
{
    ASSERT_TRUE(LoadFonts(DialogueGame()));
    GR_Text_SetFont(0);
    // The quads and their texture coordinates are both widened by half a unit on every side, so A
    // at x = 10 starts at 9.5 and, being 6 wide, ends at 16.5.
    GR_Text_Draw(10, 20, "A?B", -1, -1);
    std::vector<SVertex> corners = QuadCorners();
    ASSERT_EQ(corners.size(), 2u) << "the missing glyph draws nothing and does not move the pen";
    EXPECT_EQ(corners[0].x, 9.5f);
    EXPECT_EQ(corners[0].y, 19.5f);
    // 10 + 7 + 1 - 0.5 = 17.5. The offset moves only the image, and the '?' between the letters
    // adds nothing.
    EXPECT_EQ(corners[1].x, 10 + 7 + 1 - 0.5f) << "advance of A, then the offset of B";
    const DrawCapture::Draw& quads = Flushed().at(0);
    ASSERT_EQ(quads.count, 12);
    EXPECT_FLOAT_EQ(quads.At<SVertex>(1).x, 10 + 6 + 0.5f) << "top-right of A";
    EXPECT_FLOAT_EQ(quads.At<SVertex>(2).y, 20 + 8 + 0.5f) << "bottom-right of A";
    // B's image starts 8 texels into the page entry, widened by half a texel.
    EXPECT_FLOAT_EQ(quads.At<SVertex>(6).u, (8 - 0.5f) / 32);
    // Vertex 7 is B's top-right: (8 + 6 + 0.5) / 32. The quad covers 7 pixels and the coordinates
    // 7 texels, so the widening does not stretch the image.
    EXPECT_FLOAT_EQ(quads.At<SVertex>(7).u, (8 + 6 + 0.5f) / 32);

    DrawCapture::Draws().clear();
    GR_Text_SetFont(3);
    GR_Text_Draw(0, 0, "AA", -1, -1);  // font 3 has a scale of 2
    corners = QuadCorners();
    ASSERT_EQ(corners.size(), 2u);
    // The advance of 7 is doubled to 14 while the half pixel stays as it is, so the inset is not
    // part of what the font's scale multiplies.
    EXPECT_EQ(corners[1].x, 14 - 0.5f);
}

TEST_F(Fonts, DrawingColoursFollowTheAlphaAndTheCornerIds)
{
    ASSERT_TRUE(LoadFonts(DialogueGame()));
    CFontQV* font = Font_Get(0);
    struct Case {
        float alpha;
        uint32_t alphaByte;
    };
    // Alpha is limited to 0 to 1 and then cut off, not rounded: 0.999 * 255 is 254.7 and gives
    // 254.
    for (const Case& c : {Case{1.5f, 255}, Case{-0.2f, 0}, Case{0.999f, 254}}) {
        DrawCapture::Draws().clear();
        font->DrawString(0, 0, Wide("A").data(), 0x123456, c.alpha);
        EXPECT_EQ(QuadCorners().at(0).colour, c.alphaByte << 24 | 0x123456u) << c.alpha;
    }
    DrawCapture::Draws().clear();
    // The flag is global, so it is cleared straight after the one draw and before the first
    // assertion that could leave the test.
    Draw_CornerIdFlag = true;
    font->DrawString(0, 0, Wide("A").data(), 0xFFFFFF, 1.0f);
    Draw_CornerIdFlag = false;
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    // The corner is coded in two colour bits, bit 16 and bit 0, on top of white: top-left has both
    // clear (FEFFFE), top-right only bit 16 (FEFFFF), bottom-right only bit 0 (FFFFFE), and
    // bottom-left neither. Vertices shared by the two triangles, 0 with 5 and 2 with 3, carry the
    // same value.
    const uint32_t expected[6] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFEFFFEu};
    for (int i = 0; i < 6; i++) EXPECT_EQ(draws[0].At<SVertex>(i).colour, expected[i]) << i;

    // Red on the left running to blue on the right, glyph by glyph over the line's advance.
    DrawCapture::Draws().clear();
    // The corner colours go clockwise from the top-left, with red in the low byte. The line is 14
    // wide and A ends at 7, so its right edge is an even mix: half of 255 is stored as 0x80 in
    // both red and blue. B's right edge at 14 is pure blue.
    font->DrawStringColour(0, 0, Wide("AB").data(), 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
    const auto& run = Flushed();
    ASSERT_EQ(run.size(), 1u);
    ASSERT_EQ(run[0].count, 12);
    EXPECT_EQ(run[0].At<SVertex>(0).colour, 0xFF0000FFu);
    EXPECT_EQ(run[0].At<SVertex>(1).colour, 0xFF800080u) << "half way along the line";
    EXPECT_EQ(run[0].At<SVertex>(7).colour, 0xFFFF0000u);
    EXPECT_EQ(run[0].At<SVertex>(6).x, 7 + 1) << "no inset: advance and offset";
}

TEST_F(Fonts, TurnedLinesUseTheRotatedQuadFromAThousandthOfADegree)
{
    ASSERT_TRUE(LoadFonts(DialogueGame()));
    CFontQV* font = Font_Get(0);
    // Half a thousandth of a degree is below the limit and takes the unrotated path, so the
    // expected values are exact. The x scale of 2 applies to the advance and to B's offset: 10 +
    // 14 + 2 - 0.5 = 25.5.
    font->DrawStringTransformed(10, 10, Wide("AB").data(), 2, 1, 0.0005f, 0xFFFFFF, 1);
    std::vector<SVertex> corners = QuadCorners();
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_EQ(corners[1].x, 10 + 2 * 7 + 2 * 1 - 0.5f) << "unrotated, with the caller's scale";
    EXPECT_EQ(corners[1].y, 9.5f);
    DrawCapture::Draws().clear();
    font->DrawStringTransformed(10, 10, Wide("AB").data(), 1, 1, 90, 0xFFFFFF, 1);
    corners = QuadCorners();
    ASSERT_EQ(corners.size(), 2u);
    // A quarter turn to the left: the pen moves up the screen.
    EXPECT_NEAR(corners[1].x, 10 - 0.5f, 1e-4);
    // B's corner is 8 along the line, which the turn carries to (10, 2). The half pixel then comes
    // off along the screen's axes, giving (9.5, 1.5); had it turned with the glyph, y would be
    // 2.5. The comparison allows for rounding in the sine and cosine.
    EXPECT_NEAR(corners[1].y, 10 - 7 - 1 - 0.5f, 1e-4);
}

TEST_F(Fonts, SpriteFontsTakeTheirCharactersFromTheTableOrTheText)
{
    DataFile::Game game = DialogueGame();
    game.fontCharacters.resize(256);
    // The table maps every code to itself except 33, so a character taken from the table can be
    // told from one that was merely counted up.
    for (int i = 0; i < 256; i++) game.fontCharacters[size_t(i)] = uint16_t(i);
    game.fontCharacters[33] = 0x20AC;
    ASSERT_TRUE(LoadFonts(game));
    int three = Sprite_CreateNew();
    Sprite_Get(three)->SetFrames(16, 20, 0, 0, 3);
    int two = Sprite_CreateNew();
    Sprite_Get(two)->SetFrames(8, 12, 0, 0, 2);

    // Three frames from code 32 on give the characters 32, 0x20AC and 34. The advance is the
    // sprite's width plus the separation, 16 + 2 = 18.
    int index = Font_AddSprite(three, 32, false, 2);
    CFontQV* font = Font_Get(index);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphCount(), 3) << "the table's 32 is a space: none is added";
    ASSERT_NE(font->GetGlyph(0x20AC), nullptr);
    // In a sprite font the glyph's w holds the number of its frame, not a width; code that needs
    // the width has to use the advance.
    EXPECT_EQ(font->GetGlyph(0x20AC)->w, 1) << "frame 1";
    EXPECT_EQ(font->GetCharAdvance(34), 18);
    EXPECT_EQ(font->TextHeight(nullptr), 20);

    ASSERT_TRUE(Font_ReplaceSprite(index, three, 65, false, 0));
    // Fetched again because the slot may hold another object after the replacement.
    font = Font_Get(index);
    EXPECT_NE(font->GetGlyph('C'), nullptr);
    EXPECT_EQ(font->GetGlyphCount(), 4) << "A, B, C and an added space";

    // Two frames serve x and y, and the added space makes three glyphs. The range is counted from
    // 32 by the number of glyphs, 32 + 3 = 35, and says nothing about which characters the font
    // has.
    font = Font_Get(Font_AddSpriteExt(two, "xyz", false, 1));
    ASSERT_EQ(font->GetGlyphCount(), 3);
    EXPECT_EQ(font->GetGlyph('z'), nullptr) << "only as many characters as frames";
    EXPECT_EQ(font->GetCharAdvance(' '), 9) << "the added space takes the widest advance";
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetLast(), 35);

    // Whether a space is added depends on the whole text, but glyphs are made only for as many
    // characters as there are frames. Here the third character is the space: it gets no frame and
    // also prevents the added one.
    font = Font_Get(Font_AddSpriteExt(two, "xy ", false, 1));
    EXPECT_EQ(font->GetGlyph(' '), nullptr) << "the text's only space lies past the frames";
    font = Font_Get(Font_AddSpriteExt(two, "", false, 1));
    ASSERT_EQ(font->GetGlyphCount(), 1);
    // With no other glyph there is no widest advance to take over, and the space is left with
    // -999.
    EXPECT_EQ(font->GetCharAdvance(' '), -999);
}

// A proportional sprite font fits each glyph to the cropped image of its frame; a fixed one, and a glyph
// past the frames, spans the sprite's width.
TEST_F(Fonts, ProportionalSpriteFontsFitEachGlyphToItsFrame)
{
    DataFile::Game game = DialogueGame();
    // An image 3 wide that sits 2 columns into a frame of 8 x 8; the next entry is 5 wide and sits
    // 1 column in. The frames name them as entries 1 and 2, after the one that DialogueGame
    // already has.
    DataFile::TexturePageEntry narrow{0, 0, 3, 8, 2, 0, 3, 8, 8, 8, 0};
    DataFile::TexturePageEntry broad{0, 0, 5, 8, 1, 0, 5, 8, 8, 8, 0};
    game.pageEntries.push_back(narrow);
    game.pageEntries.push_back(broad);
    DataFile::Sprite letters;
    letters.name = "spr_letters";
    letters.width = letters.height = 8;
    letters.frames = {1, 2};
    letters.masks = {std::vector<uint8_t>(64, 1), std::vector<uint8_t>(64, 1)};
    game.sprites = {letters};
    std::vector<uint8_t> bytes = Written(game);
    ASSERT_TRUE(LoadFontBytes(bytes));
    // The sprite chunk is looked up in the local bytes but loaded from the game's copy in memory,
    // because the offsets inside it are taken from the start of that copy.
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + Get32(bytes, at + 4))
        if (std::memcmp(&bytes[at], "SPRT", 4) == 0)
            ASSERT_TRUE(Sprite_Load(g_LoadedGame.data + at + 8, Get32(bytes, at + 4), g_LoadedGame.data));
    ASSERT_TRUE(Sprite_Exists(0));

    CFontQV* font = Font_Get(Font_AddSpriteExt(0, "ab", true, 1));
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetGlyph('a'), nullptr);
    // The cropped width plus the separation, 3 + 1; the offset of -2 cancels the frame's two empty
    // columns on the left.
    EXPECT_EQ(font->GetCharAdvance('a'), 3 + 1);
    EXPECT_EQ(font->GetGlyph('a')->offset, -2);
    EXPECT_EQ(font->GetCharAdvance('b'), 5 + 1);
    EXPECT_EQ(font->GetGlyph('b')->offset, -1);
    EXPECT_EQ(font->GetCharAdvance(' '), 6) << "the added space takes the widest advance";
    const uint16_t text[] = {'a', 'b', 'a', 0};
    // 4 + 6 + 4, without the offsets.
    EXPECT_EQ(font->TextWidth(text), 14);

    // Drawn, each frame's visible image starts at the pen: the glyph offset takes back the frame's empty
    // columns. A space only moves the pen.
    GR_Text_SetFont(Font_AddSpriteExt(0, "ab", true, 1));
    // Switched off around the one draw so that the quads do not depend on what the view covers,
    // and back on at once because the setting outlasts the call.
    GR_D3D_SetViewCullOff(true);
    GR_Text_Draw(10, 20, "a b", -1, -1);
    GR_D3D_SetViewCullOff(false);
    std::vector<SVertex> corners = QuadCorners();
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_FLOAT_EQ(corners[0].x, 10);
    EXPECT_FLOAT_EQ(corners[0].y, 20);
    // a advances 4 and the added space 6, so b's image starts at 20. No half pixel is taken off
    // here, unlike with the glyph quads of a data-file font.
    EXPECT_FLOAT_EQ(corners[1].x, 10 + 4 + 6);

    font = Font_Get(Font_AddSpriteExt(0, "ab", false, 1));
    // The full sprite width plus the separation, 8 + 1, with no offset since nothing is cropped
    // away.
    EXPECT_EQ(font->GetCharAdvance('a'), 9);
    EXPECT_EQ(font->GetGlyph('a')->offset, 0);
}

TEST_F(Fonts, FontFilesAreReadThroughFreeType)
{
    TempBundle bundle;
    testing::internal::CaptureStdout();
    // The limits are drawn into one byte: -5 becomes 0 and 300 becomes 255.
    int mono = Font_Add("dejavusansmono.ttf", 12, false, false, -5, 300);
    int refused = Font_Add("notafont.ttf", 12, false, false, 32, 127);
    std::string console = testing::internal::GetCapturedStdout();

    CFontQV* font = Font_Get(mono);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFirst(), 0);
    EXPECT_EQ(font->GetLast(), 255);
    EXPECT_GT(font->GetGlyphCount(), 3000) << "every character of the map, not only first to last";
    ASSERT_NE(font->GetGlyph(0x416), nullptr) << "a Cyrillic letter";
    // The synthetic space and the map's own space carry the same advance.
    int spaces = 0;
    // Glyph 0 is the synthetic space, so it serves as the reference for the one that the font's
    // own map supplies.
    for (int i = 0; i < font->GetGlyphCount(); i++) {
        if (font->GetGlyphAt(i)->ch != ' ') continue;
        spaces++;
        EXPECT_EQ(font->GetGlyphAt(i)->shift, font->GetGlyphAt(0)->shift);
    }
    EXPECT_EQ(spaces, 2);
    int advance = font->GetCharAdvance('M');
    // A range and not one number, since hinting and rounding can differ between builds of
    // FreeType.
    EXPECT_GE(advance, 6);
    EXPECT_LE(advance, 8);
    EXPECT_EQ(font->TextWidth(Wide("iiii").data()), 4 * advance) << "one advance for every character";
    EXPECT_GE(font->TextHeight(nullptr), 13);
    EXPECT_LE(font->TextHeight(nullptr), 16);
    EXPECT_EQ(font->GetCache().GetTextureWidth(), 512);
    EXPECT_GT(font->GetCache().GetCellCount(), 20);

    // Descenders reach the last row of their image: the cells are tall enough to hold them.
    int pitch = 0;
    const uint32_t* pixels = GLTexture_GetPixels(GR_Texture_GetGLTexture(font->GetTextureId()), &pitch);
    for (int ch : {'g', 'j', 'y'}) {
        // The lookup also puts the glyph into the cache; only after it do x and y name a place in
        // the texture.
        const SFontGlyph* g = font->GetGlyph(ch);
        int ink = 0;
        // The pitch is in bytes and a texel has four, hence the division. The top byte is the
        // coverage, summed over the bottom row of the glyph's image.
        for (int x = 0; x < g->w; x++) ink += int(pixels[(g->y + g->h - 1) * (pitch / 4) + g->x + x] >> 24);
        EXPECT_GT(ink, 0) << char(ch);
    }

    GR_Text_SetFont(mono);
    EXPECT_EQ(GR_Text_StringWidth("MM#MMM", -1, -1), 3 * advance);
    // "MM MM" needs five advances and only three are allowed, so it breaks at the space into two
    // lines.
    EXPECT_EQ(GR_Text_StringHeight("MM MM", -1, 3 * advance), 2 * font->TextHeight(nullptr));

    ASSERT_NE(Font_Get(refused), nullptr) << "a refused file still takes its slot";
    EXPECT_NE(console.find("FreeType :: error = "), std::string::npos) << console;
    EXPECT_NE(console.find(") :: Unable to open font file notafont.ttf\n"), std::string::npos) << console;
    EXPECT_EQ(Font_Get(refused)->GetGlyphCount(), 0);
    EXPECT_EQ(Font_Get(refused)->TextHeight(nullptr), 0);
    EXPECT_EQ(Font_Get(refused)->GetTextureId(), -1);
    // A font without glyphs or texture can still be selected and drawn with; it simply yields no
    // quads.
    GR_Text_SetFont(refused);
    GR_Text_Draw(0, 0, "MM", -1, -1);
    EXPECT_EQ(QuadCorners().size(), 0u);
}

TEST_F(Fonts, TheGlyphCacheRendersOnFirstUseAndReusesTheOldestCell)
{
    TempBundle bundle;
    int size = 140;
    CFontQV* font = Font_Get(Font_Add("dejavusansmono.ttf", size, false, false, 32, 127));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetCache().GetTextureWidth(), 1024) << "fewer than 20 cells of this size fit 512 x 512";
    SFontGlyph* m = font->GetGlyph('M');
    ASSERT_NE(m, nullptr);
    // The lookup itself renders the glyph, and x keeps the marker value until then. As the first
    // character looked up here, M also becomes the oldest entry, which the second half of the test
    // relies on.
    EXPECT_NE(m->x, GLYPH_NOT_CACHED);

    // The image is really there: white texels with some coverage inside the cell.
    SGLTexture* texture = GR_Texture_GetGLTexture(font->GetTextureId());
    ASSERT_NE(texture, nullptr);
    int pitch = 0;
    const uint32_t* pixels = GLTexture_GetPixels(texture, &pitch);
    int covered = 0;
    for (int y = 0; y < font->TextHeight(nullptr); y++)
        for (int x = 0; x < m->w; x++) covered += (pixels[(m->y + y) * (pitch / 4) + m->x + x] >> 24) > 128;
    EXPECT_GT(covered, 50);

    // Looking up more characters in one frame than there are cells: every reuse of a cell used in this
    // frame flushes the batch first, and the evicted glyph is rendered again into another cell later.
    int cells = font->GetCache().GetCellCount();
    // The loop stops at one character more than there are cells: 20 cells would give 21
    // characters. M stands first and is not repeated, so the last character is the one that needs
    // a cell already in use. The loop starts at 1 to pass the synthetic space and skips the map's
    // own.
    std::vector<uint16_t> line{'M'};
    for (int i = 1; int(line.size()) <= cells; i++) {
        uint16_t ch = font->GetGlyphAt(i)->ch;
        if (ch != ' ' && ch != 'M') line.push_back(ch);
    }
    line.push_back(0);
    // Counting starts here so that only batches drawn from inside DrawString are seen.
    Graphics::ResetFlushCount();
    font->DrawString(0, 0, line.data(), 0xFFFFFF, 1.0f);
    // Age is counted from when a cell was assigned and not from its last use: M loses its cell
    // although this same string has just drawn it.
    EXPECT_EQ(m->x, GLYPH_NOT_CACHED) << "M was assigned longest ago";
    EXPECT_EQ(Graphics::DrawnBatchCount(), 1) << "M's quad was drawn before its cell took another glyph";
    // One batch went out when M's cell was taken over, and Flushed adds the rest of the line as
    // the second.
    EXPECT_EQ(Flushed().size(), 2u);
    font->GetGlyph('M');
    EXPECT_NE(m->x, GLYPH_NOT_CACHED);
}

TEST_F(Fonts, TheCacheTextureOfAVeryLargeFontStillHoldsTwentyCells)
{
    // Only the device's largest texture stops the doubling.
    TempBundle bundle;
    // The limit is raised only while the font is created, where the texture size is chosen, and
    // put back before the first assertion that could leave the test.
    int savedMax = GetMaxTextureSize();
    SetMaxTextureSize(16384);
    CFontQV* font = Font_Get(Font_Add("dejavusansmono.ttf", 1200, false, false, 32, 127));
    SetMaxTextureSize(savedMax);
    ASSERT_NE(font, nullptr);
    const CFontGlyphCache& cache = font->GetCache();
    // 512 doubled four times; doubling stops at the first size with room for 20 cells, so 4096 had
    // too few.
    EXPECT_EQ(cache.GetTextureWidth(), 8192);
    EXPECT_GE(cache.GetCellCount(), 20);
    EXPECT_FLOAT_EQ(GR_Texture_GetEntry(font->GetTextureId())->texelWidth, 1.0f / 8192.0f);
}

TEST_F(Fonts, DejaVuRasterisedIntoTheDataFileMeasuresLikeTheFontFile)
{
    DataFile::Game game;
    DataFile::Font written;
    written.name = "fnt_dejavu";
    std::string error;
    // The game is passed along with the font because the rasterised image and its page entry
    // belong to the game; the font only refers to them, so it is added to that same game.
    ASSERT_TRUE(DataFile::RasteriseFont(DEJAVU_MONO, 16, 32, 126, game, written, error)) << error;
    game.fonts = {written};
    ASSERT_TRUE(LoadFonts(game));
    CFontQV* fromData = Font_Get(0);
    ASSERT_NE(fromData, nullptr);
    // Both ends of the range count: 126 - 32 + 1 = 95.
    EXPECT_EQ(fromData->GetGlyphCount(), 126 - 32 + 1);
    TempBundle bundle;
    CFontQV* fromFile = Font_Get(Font_Add("dejavusansmono.ttf", 16, false, false, 32, 126));
    ASSERT_NE(fromFile, nullptr);
    for (const char* text : {"Hello, world", "iiiWWW", "{}|~ `"})
        EXPECT_EQ(fromData->TextWidth(Wide(text).data()), fromFile->TextWidth(Wide(text).data())) << text;
    EXPECT_GT(fromData->TextHeight(nullptr), 10);
    // The data-file font is as high as its tallest glyph, while the font file sets its own line
    // height, so the two are compared with a bound and not for equality.
    EXPECT_LE(fromData->TextHeight(nullptr), fromFile->TextHeight(nullptr) + 1);

    int advance = fromData->GetCharAdvance('w');
    GR_Text_SetFont(0);
    // The wider line is "world!!" with seven characters. Below, "one two" takes seven of the eight
    // advances allowed and "three" moves to a second line.
    EXPECT_EQ(GR_Text_StringWidth("Hello#world!!", -1, -1), 7 * advance);
    EXPECT_EQ(GR_Text_StringHeight("one two three", -1, 8 * advance), 2 * fromData->TextHeight(nullptr));

    DataFile::Font missing;
    EXPECT_FALSE(DataFile::RasteriseFont("/nonexistent/font.ttf", 16, 32, 126, game, missing, error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
}

TEST_F(Fonts, KerningPairsAreKeptWithTheRightHandGlyph)
{
    TempBundle bundle;
    CFontQV* font = Font_Get(Font_Add("dejavusans.ttf", 12, false, false, 32, 127));
    ASSERT_NE(font, nullptr);
    // A pair is kept with its right-hand glyph and names the character before it in the map.
    const SFontGlyph* v = font->GetGlyph('V');
    ASSERT_NE(v, nullptr);
    ASSERT_GT(v->kerningCount, 0);
    EXPECT_LE(v->kerningCount, 128);
    // The pairs follow directly after the glyph record, as in the data file: the left-hand
    // character, then the distance, 16 bits each. One past the glyph is therefore the first pair,
    // which holds only while the glyph is used where it lies and not as a copy.
    const auto* pairs = reinterpret_cast<const uint16_t*>(v + 1);
    bool afterL = false;
    for (int i = 0; i < v->kerningCount; i++) {
        EXPECT_LT(pairs[2 * i], 'V');
        if (pairs[2 * i] == 'L') {
            afterL = true;
            // The distance is stored unsigned; 0xFFFF has to pass through int16_t to read as -1.
            EXPECT_EQ(int16_t(pairs[2 * i + 1]), -1) << "one pixel closer, in whole pixels";
        }
    }
    EXPECT_TRUE(afterL);
    // Measuring leaves kerning out.
    EXPECT_EQ(font->TextWidth(Wide("LV").data()), font->GetCharAdvance('L') + font->GetCharAdvance('V'));
}

TEST(FontDescriptor, NamesSizesAndStyles)
{
    TFont font;
    EXPECT_EQ(font.GetAttribute(), 0);
    EXPECT_EQ(font.GetSize(), 0);
    EXPECT_EQ(font.GetStyle(), 0);
    EXPECT_EQ(font.GetExtra(), 0);
    EXPECT_EQ(font.GetName(), nullptr);
    // The setters return the object, so they can be chained.
    font.SetName("DejaVu Sans")->SetSize(11)->SetAttribute(4);
    const char* block = font.PeekName();
    font.SetName("Serif");
    EXPECT_EQ(font.PeekName(), block) << "a shorter name reuses the block";
    // GetName hands out a copy that the caller must release through MemoryManager, whereas
    // PeekName shows the descriptor's own block, which must not be freed.
    char* copy = font.GetName();
    EXPECT_STREQ(copy, "Serif");
    EXPECT_NE(copy, block);
    MemoryManager::Free(copy);
    font.SetName(nullptr);
    EXPECT_EQ(font.GetName(), nullptr);

    struct Other : TFont {
        // Assign obtains this value through the virtual call, returns it and keeps it, so a plain
        // TFont answers 7 afterwards.
        int32_t GetExtra() override { return 7; }
    } other;
    other.SetName("Other")->SetSize(9)->SetStyle(TFONT_ITALIC);
    EXPECT_EQ(font.Assign(&other), 7);
    EXPECT_EQ(font.GetExtra(), 7);
    EXPECT_EQ(font.GetSize(), 9);
    EXPECT_EQ(font.GetStyle(), TFONT_ITALIC);
    EXPECT_STREQ(font.PeekName(), "Other");

    CFontQV empty;
    EXPECT_EQ(empty.GetGlyphCount(), 0);
    EXPECT_EQ(empty.GetSize(), 12);
    EXPECT_EQ(empty.GetFirst(), 32);
    EXPECT_EQ(empty.GetLast(), 128);
    EXPECT_EQ(empty.TextHeight(nullptr), 0);
}

TEST_F(Fonts, ABoldItalicFontDescribesItselfWithStyleThree)
{
    DataFile::Game game = DialogueGame();
    game.fonts[0]->italic = true;
    ASSERT_TRUE(LoadFonts(game));
    // The descriptor is newly made and belongs to the caller, hence the delete at the end. Font 0
    // is bold already, so adding italic sets both style bits.
    TFont* descriptor = Font_Get(0)->CreatePlatformFont();
    EXPECT_EQ(descriptor->GetStyle(), TFONT_BOLD | TFONT_ITALIC);
    EXPECT_EQ(descriptor->GetSize(), 14);
    EXPECT_STREQ(descriptor->PeekName(), "Dialogue Sans");
    delete descriptor;
}

TEST_F(Fonts, TheBuiltInFontHasOneGlyphPerCharacterOfTheSheet)
{
    GR_Text_SelectFont();
    CFontQV* font = GR_Text_CurrentFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphCount(), 105);
    EXPECT_EQ(font->GetSize(), 10);
    EXPECT_EQ(font->GetAntialias(), 3);
    // The glyphs rendered from the font file lie on the 256 x 128 sheet, each a whole line high.
    const SFontGlyph* a = font->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    // x + w may equal the sheet's width, because the right edge is one past the last column.
    EXPECT_LE(a->x + a->w, 256);
    EXPECT_LE(a->y + a->h, 128);
    EXPECT_EQ(a->h, font->TextHeight(nullptr));
    ASSERT_NE(font->GetTexturePageEntry(), nullptr);
    EXPECT_EQ(font->GetTexturePageEntry()->w, 256);
    EXPECT_EQ(font->GetTexturePageEntry()->h, 128);
}

// The credits: eighteen lines in the built-in font, drawn from the top of a 480 x 272 view.
TEST_F(Fonts, TheCreditsFitTheirView)
{
    std::string credits = "The road home is long,";
    // Seventeen lines are added to the first one, with '#' as the line break. Eighteen lines fit
    // into 272 only while a line is at most 15 high, so a taller built-in font fails here.
    for (int i = 1; i < 18; i++) credits += "#Cameras and collisions: the game's authors";
    GR_Text_SelectFont();
    CFontQV* font = GR_Text_CurrentFont();
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "debug");
    EXPECT_EQ(font->GetGlyphCount(), 105);
    EXPECT_LE(GR_Text_StringHeight(credits.c_str(), -1, -1), 272);
    EXPECT_LE(GR_Text_StringWidth(credits.c_str(), -1, -1), 480);
    // Proportional: an i is narrower than an M.
    EXPECT_LT(font->GetCharAdvance('i'), font->GetCharAdvance('M'));
}

TEST_F(Fonts, WithoutItsFontFileTheBuiltInFontUsesTheDotSheet)
{
    // The path has to be set before the font is selected, because selecting is what creates it.
    GR_Text_SetDefaultFontFile("/nonexistent/builtin.ttf");
    testing::internal::CaptureStdout();
    GR_Text_SelectFont();
    // Quietly: no text operation reports an error.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    CFontQV* font = GR_Text_CurrentFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphCount(), 105);
    // On the dot sheet the characters share one advance, unlike the proportional glyphs rendered
    // from a font file.
    EXPECT_EQ(font->GetCharAdvance('i'), font->GetCharAdvance('M'));
    EXPECT_EQ(font->TextHeight(nullptr), 15);
    GR_Text_Draw(0, 0, "Hi", -1, -1);
    ASSERT_EQ(Flushed().size(), 1u);
    EXPECT_EQ(Flushed()[0].count, 12);
}

}  // namespace

// The stream form of a font in both versions, refused versions and sizes, and a copy made by Assign that
// owns its glyphs and bitmap.
TEST_F(Fonts, StreamFontsAndCopiesOfThem)
{
    // Writes one font in stream form and rewinds it for reading. The caller owns the stream and
    // gives it back with MemoryStream_Delete.
    auto write = [](int version, int width, int height) {
        auto* stream = new MemoryStream(0);
        stream->WriteInteger(version);
        stream->WriteString("streamed");
        stream->WriteInteger(14);
        stream->WriteBoolean(true);
        stream->WriteBoolean(false);
        // One integer holds three values: the low 16 bits the first character, the next 8 the
        // charset, and the top 8 the antialias level plus one, so a stored 3 reads back as 2.
        stream->WriteInteger((3 << 24) | (7 << 16) | 40);  // antialias 2, charset 7, first 40
        stream->WriteInteger(90);
        for (int ch = 0; ch < 256; ch++) {
            // The six integers are x, y, w, h, shift and offset. A is 65, so x is 1 and y is 4,
            // and its height of 11 against 9 elsewhere sets the line height. The offset 0x10001
            // shows that only the low half is kept.
            for (int field : {ch % 16, ch / 16, 5, ch == 'A' ? 11 : 9, 6, 0x10001}) stream->WriteInteger(field);
        }
        stream->WriteInteger(width);
        stream->WriteInteger(height);
        // The refused case with a width of -1 would ask for a negative size; it gets an empty
        // bitmap and the stream is still written.
        std::vector<uint8_t> bitmap(size_t(std::max(width * height, 0)));
        for (size_t i = 0; i < bitmap.size(); i++) bitmap[i] = uint8_t(i * 3);
        MemoryStream raw(0);
        raw.Write(bitmap.data(), int(bitmap.size()));
        raw.SetPosition(0);
        // Version 540 stores the bitmap as a compressed block; the other versions written here
        // store its length and then the plain bytes.
        if (version == 540) {
            stream->WriteCompressed(&raw);
        } else {
            stream->WriteInteger(int(bitmap.size()));
            stream->Write(bitmap.data(), int(bitmap.size()));
        }
        stream->SetPosition(0);
        return stream;
    };
    for (int version : {540, 800}) {
        MemoryStream* stream = write(version, 4, 3);
        CFontQV font;
        ASSERT_TRUE(font.LoadFromStream(stream)) << version;
        EXPECT_STREQ(font.GetName(), "streamed");
        EXPECT_EQ(font.GetSize(), 14);
        EXPECT_TRUE(font.GetBold());
        EXPECT_FALSE(font.GetItalic());
        EXPECT_EQ(font.GetFirst(), 40);
        EXPECT_EQ(font.GetLast(), 90);
        EXPECT_EQ(font.GetCharset(), 7);
        EXPECT_EQ(font.GetAntialias(), 2);
        EXPECT_EQ(font.GetGlyphCount(), 256);
        const SFontGlyph* a = font.GetGlyph('A');
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->x, 'A' % 16);
        EXPECT_EQ(a->y, 'A' / 16);
        EXPECT_EQ(a->offset, 1) << "the low 16 bits";
        EXPECT_EQ(font.GetLineHeight(), 11);
        EXPECT_EQ(font.GetTextureWidth(), 4);
        EXPECT_EQ(font.GetTextureHeight(), 3);
        ASSERT_NE(font.GetBitmap(), nullptr);
        // Byte 11 is the last of 4 x 3 and holds 11 * 3 = 33, so finding it shows that the whole
        // bitmap arrived.
        EXPECT_EQ(font.GetBitmap()[11], 33) << version;
        MemoryStream_Delete(stream);

        auto* copy = new CFontQV();
        {
            CFontQV source;
            stream = write(version, 4, 3);
            ASSERT_TRUE(source.LoadFromStream(stream));
            MemoryStream_Delete(stream);
            // The source is destroyed at the end of this block while the copy lives on, so a
            // pointer shared between them would be left dangling or freed twice.
            copy->Assign(&source);
        }  // the source is gone: the copy's glyphs and bitmap are its own
        EXPECT_STREQ(copy->GetName(), "streamed");
        EXPECT_EQ(copy->GetGlyph('A')->h, 11);
        EXPECT_EQ(copy->GetBitmap()[11], 33);
        EXPECT_EQ(copy->GetCharset(), 7);
        EXPECT_GE(copy->GetTextureId(), 0) << "a named font with a bitmap makes its texture";
        delete copy;
    }
    struct Refused {
        // 700 lies between the two accepted versions, so versions are matched exactly and not by
        // range. The other two have a valid version and fail on their size alone.
        int version, width, height;
    } refused[] = {{700, 4, 3}, {800, -1, 3}, {800, 4, 1 << 20}};
    for (const Refused& r : refused) {
        MemoryStream* stream = write(r.version, r.width, r.height);
        CFontQV font;
        EXPECT_FALSE(font.LoadFromStream(stream)) << r.version << " " << r.width << "x" << r.height;
        // A refused stream leaves the font as it was made, without even the name that comes ahead
        // of the bad values.
        EXPECT_EQ(font.GetGlyphCount(), 0);
        EXPECT_EQ(font.GetName(), nullptr);
        MemoryStream_Delete(stream);
    }
    // A bitmap block shorter than width x height leaves the rest clear.
    MemoryStream* stream = write(800, 4, 3);
    CFontQV whole;
    ASSERT_TRUE(whole.LoadFromStream(stream));
    // After the load the position marks the end of the font's data. Dropping 6 bytes leaves the
    // declared length at 12 with only bytes 0 to 5 behind it, so byte 11 must read 0 where the
    // complete stream gives 33.
    std::vector<uint8_t> bytes(stream->GetBuffer(), stream->GetBuffer() + stream->GetPosition() - 6);
    MemoryStream cut(0);
    cut.Write(bytes.data(), int(bytes.size()));
    cut.SetPosition(0);
    CFontQV font;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(font.LoadFromStream(&cut));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(font.GetBitmap(), nullptr);
    EXPECT_EQ(font.GetBitmap()[11], 0);
    MemoryStream_Delete(stream);

    // The null-safe wrappers.
    EXPECT_EQ(FontQV_GetName(nullptr), nullptr);
    EXPECT_EQ(FontQV_GetSize(nullptr), 0);
    EXPECT_EQ(FontQV_LoadFromStream(nullptr, &cut), 0);
    EXPECT_EQ(FontQV_TextWidth(nullptr, Wide("ab").data()), 0);
    // These three return nothing to compare; they pass by not touching the null font.
    FontQV_DrawString(nullptr, 0, 0, Wide("ab").data(), 0, 1);
    FontQV_Assign(nullptr, &font);
    FontQV_Delete(nullptr);
    CFontQV* made = FontQV_Create();
    FontQV_Assign(made, &font);
    // The size shows that the wrapper really copied: a newly made font would answer 12.
    EXPECT_EQ(FontQV_GetSize(made), 14);
    EXPECT_EQ(FontQV_GetBold(made), 1);
    FontQV_Delete(made);
}
