// The built-in font's glyph sheet rendered from DejaVu Sans: every character on a line of its own height,
// on one baseline, each image apart from the others; a font file that cannot be used is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Font/Font_BuiltIn.h"

namespace {

constexpr int FIRST = 32, LAST = 136, COUNT = LAST + 1 - FIRST;
constexpr int WIDTH = 256, HEIGHT = 128;

struct Sheet {
    std::vector<uint8_t> glyphs = std::vector<uint8_t>(COUNT * 4, 0xEE);
    std::vector<uint8_t> alpha = std::vector<uint8_t>(WIDTH * HEIGHT, 0xEE);
    bool ok = false;

    explicit Sheet(const char* path, int width = WIDTH, int height = HEIGHT)
    {
        ok = Font_RenderBuiltInSheet(path, BUILTIN_FONT_SIZE, FIRST, LAST, glyphs.data(), alpha.data(), width, height);
    }
    const uint8_t* Glyph(int ch) const { return glyphs.data() + 4 * (ch - FIRST); }
    uint8_t At(int x, int y) const { return alpha[size_t(y) * WIDTH + size_t(x)]; }
    // The first and last rows of the glyph's image with ink, relative to its top; -1, -1 for none.
    std::pair<int, int> InkRows(int ch) const
    {
        const uint8_t* g = Glyph(ch);
        int top = -1, bottom = -1;
        for (int r = 0; r < g[3]; r++)
            for (int c = 0; c < g[2]; c++)
                if (At(g[0] + c, g[1] + r) > 96) {
                    if (top < 0) top = r;
                    bottom = r;
                }
        return {top, bottom};
    }
};

TEST(FontBuiltIn, DejaVuGlyphsShareOneLineAndKeepApartOnTheSheet)
{
    Sheet sheet(BUILTIN_FONT_FILE);
    ASSERT_TRUE(sheet.ok) << "fonts-dejavu-core is installed by scripts/install-deps";

    // One line height for every glyph: ascender to descender of a 10-pixel face, with room above the
    // capitals and below the descenders, so that lines drawn at that step never touch.
    const int line = sheet.Glyph('M')[3];
    EXPECT_GE(line, 11);
    EXPECT_LE(line, 14);
    // Each image inside the sheet with its clear border, and no other image within one texel of it.
    std::vector<int> owner(size_t(WIDTH) * HEIGHT, -1);
    for (int ch = FIRST; ch <= LAST; ch++) {
        const uint8_t* g = sheet.Glyph(ch);
        SCOPED_TRACE(ch);
        ASSERT_EQ(g[3], line);
        ASSERT_GT(g[2], 0) << "every character of the range is in the face";
        ASSERT_GE(g[0], 1);
        ASSERT_GE(g[1], 1);
        ASSERT_LE(g[0] + g[2] + 1, WIDTH);
        ASSERT_LE(g[1] + g[3] + 1, HEIGHT);
        for (int y = g[1]; y < g[1] + g[3]; y++)
            for (int x = g[0]; x < g[0] + g[2]; x++) owner[size_t(y) * WIDTH + size_t(x)] = ch;
        if (ch != ' ') {
            EXPECT_GE(sheet.InkRows(ch).first, 0) << "no ink";
        }
    }
    for (int ch = FIRST; ch <= LAST; ch++) {
        const uint8_t* g = sheet.Glyph(ch);
        for (int y = g[1] - 1; y <= g[1] + g[3]; y++)
            for (int x = g[0] - 1; x <= g[0] + g[2]; x++) {
                int other = owner[size_t(y) * WIDTH + size_t(x)];
                ASSERT_TRUE(other == -1 || other == ch) << "glyph " << ch << " meets glyph " << other << " at " << x
                                                        << "," << y;
            }
    }
    EXPECT_EQ(sheet.InkRows(' ').first, -1);
    // Ink only inside the glyphs' images.
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
            if (sheet.At(x, y) != 0) {
                ASSERT_GE(owner[size_t(y) * WIDTH + size_t(x)], 0) << x << "," << y;
            }

    // A proportional face on one baseline: x, a and M end on the same row, g and p below it; the capitals
    // start on one row.
    EXPECT_GT(sheet.Glyph('M')[2], sheet.Glyph('i')[2]);
    const int baseline = sheet.InkRows('x').second;
    EXPECT_EQ(sheet.InkRows('a').second, baseline);
    EXPECT_EQ(sheet.InkRows('M').second, baseline);
    EXPECT_GT(sheet.InkRows('g').second, baseline);
    EXPECT_GT(sheet.InkRows('p').second, baseline);
    EXPECT_EQ(sheet.InkRows('H').first, sheet.InkRows('M').first);
    // Letters and digits leave at least one clear row between a line and the next.
    int top = line, bottom = -1;
    for (int ch = FIRST; ch <= LAST; ch++)
        if (std::isalnum(ch)) {
            top = std::min(top, sheet.InkRows(ch).first);
            bottom = std::max(bottom, sheet.InkRows(ch).second);
        }
    EXPECT_GE(top + (line - 1 - bottom), 1) << "ink from row " << top << " to row " << bottom << " of " << line;
}

// A file that cannot be used is refused without a word: no text operation reports an error.
TEST(FontBuiltIn, AFontFileThatCannotBeUsedIsRefusedQuietly)
{
    const std::string garbage = testing::TempDir() + "builtin-not-a-font.ttf";
    FILE* f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is no font at all", f);
    std::fclose(f);
    struct Case {
        std::string path;
        int width, height;
    };
    const Case cases[] = {
        {"/nonexistent/builtin.ttf", WIDTH, HEIGHT},  // no file
        {garbage, WIDTH, HEIGHT},                     // not a face
        {BUILTIN_FONT_FILE, WIDTH, 10},               // a line does not fit
        {BUILTIN_FONT_FILE, 64, 32},                  // the characters do not fit
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        Sheet sheet(c.path.c_str(), c.width, c.height);
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(sheet.ok) << c.path << " " << c.width << "x" << c.height;
        EXPECT_EQ(console, "") << c.path << " " << c.width << "x" << c.height;
    }
    std::remove(garbage.c_str());
}

}  // namespace
