// Text layout: lines split at "#", CR and LF and wrapped at a width, measured, aligned and drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawCapture.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_Text.h"

namespace {

// The layout is tested with the built-in font drawn from the runner's dot sheet (its font file named
// missing), whose fixed cells make every character 10 pixels wide and every line 15 high.
constexpr int GLYPH_WIDTH = 10, LINE_HEIGHT = 15;
// Quads of the built-in font reach half a texel past the glyph on every side.
constexpr float INSET = 0.5f;

class GraphicsText : public DrawCapture::Fixture {
protected:
    void SetUp() override
    {
        DrawCapture::Fixture::SetUp();
        GR_Text_ResetState();
        GR_Text_SetDefaultFontFile("/nonexistent/dot-sheet.ttf");
    }
    void TearDown() override
    {
        GR_Text_Shutdown();
        GR_Text_SetDefaultFontFile(nullptr);
        DrawCapture::Fixture::TearDown();
    }

    static std::vector<std::string> Lines(const char* text, int width)
    {
        GR_Text_SelectFont();
        TStringList list;
        GR_Text_SplitLines(text, width, &list);
        std::vector<std::string> lines;
        for (int i = 0; i < list.GetCount(); i++) {
            std::string line;
            for (const uint16_t* c = GR_Text_Line(list, i); *c != 0; c++) line += static_cast<char>(*c);
            lines.push_back(line);
        }
        return lines;
    }

    // Top-left corner of each glyph drawn since the test began.
    static std::vector<std::pair<float, float>> GlyphCorners()
    {
        std::vector<std::pair<float, float>> corners;
        for (const auto& draw : Flushed())
            for (int i = 0; i < draw.count; i += 6) corners.push_back({draw.At<SVertex>(i).x, draw.At<SVertex>(i).y});
        return corners;
    }
};

TEST_F(GraphicsText, SplittingByBreaksAndWidth)
{
    const int w2 = 2 * GLYPH_WIDTH;
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a#b", -1, {"a", "b"}},
        {"a\\#b", -1, {"a#b"}},
        {"a\r\nb", -1, {"a", "b"}},
        {"a\n\rb", -1, {"a", "b"}},
        {"a\r\rb", -1, {"a", "", "b"}},
        {"a\r", -1, {"a"}},
        {"#a", -1, {"", "a"}},
        {"a\nb", 1000, {"a\nb"}},
        {"ab  \rcd", 1000, {"ab  ", "cd"}},
        {"ab cd", w2, {"ab", "cd"}},
        {"abcde", w2, {"ab", "cd", "e"}},
        {"word   ", 1000, {"word"}},
        {"  ab", 1000, {"  ab"}},
        {"   ", 100, {}},
        {"abc", 0, {}},
        {"#abc", 0, {""}},
        {"abcdefgh", TEXT_NO_WRAP, {"abcdefgh"}},
        {"ab cd ef", 5 * GLYPH_WIDTH, {"ab cd", "ef"}},
        // Lead bytes followed by plain ones: fewer characters than the bytes that start one.
        {"\xC3" "A\xC3" "B", -1, {"\xC1\xC2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << c.text << " / " << c.width;
    TStringList list;
    GR_Text_SplitLines(nullptr, -1, &list);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Get(0), nullptr);
}

TEST_F(GraphicsText, TheCallersTextIsNeverChanged)
{
    char text[] = "one#two\\#three";
    EXPECT_EQ(Lines(text, -1), (std::vector<std::string>{"one", "two#three"}));
    EXPECT_STREQ(text, "one#two\\#three");
}

TEST_F(GraphicsText, MeasuringWidthAndHeight)
{
    EXPECT_EQ(GR_Text_StringHeight("a#b#c", -1, -1), 3 * LINE_HEIGHT);
    EXPECT_EQ(GR_Text_StringHeight("a#b#c", 20, -1), LINE_HEIGHT + 2 * 20);
    EXPECT_EQ(GR_Text_StringHeight("abc", 20, 0), 0);
    EXPECT_EQ(GR_Text_StringWidth("ab#abcd#a", -1, -1), 4 * GLYPH_WIDTH);
    EXPECT_EQ(GR_Text_StringWidth("", -1, -1), 0);
    // Characters outside the font take no width.
    EXPECT_EQ(GR_Text_StringWidth("a\x01" "b", -1, -1), 2 * GLYPH_WIDTH);
}

TEST_F(GraphicsText, AlignmentMovesLines)
{
    GR_Text_SetVAlign(1);
    GR_Text_Draw(100, 100, "a#b#c", 15, -1);
    auto corners = GlyphCorners();
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[0].second, 100 - 22 - INSET);  // 45 / 2 in integers
    EXPECT_EQ(corners[2].second, 100 - 22 + 30 - INSET);

    DrawCapture::Draws().clear();
    GR_Text_SetVAlign(2);
    GR_Text_SetHAlign(1);
    GR_Text_Draw(100, 100, "abc##d", -1, -1);
    corners = GlyphCorners();
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0].first, 100 - 3 * GLYPH_WIDTH / 2 - INSET);
    EXPECT_EQ(corners[0].second, 100 - 3 * LINE_HEIGHT - INSET);
    EXPECT_EQ(corners[3].second, 100 - LINE_HEIGHT - INSET);  // the empty line still advanced

    DrawCapture::Draws().clear();
    GR_Text_SetVAlign(0);
    GR_Text_SetHAlign(2);
    GR_Text_Draw(100, 0, "ab", -1, -1);
    corners = GlyphCorners();
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_EQ(corners[0].first, 100 - 2 * GLYPH_WIDTH - INSET);
    GR_Text_SetHAlign(7);
    EXPECT_EQ(GR_Text_GetHAlign(), 0);
}

TEST_F(GraphicsText, DrawnGlyphsCarryTheDrawColourOrTheCornerColours)
{
    Draw_SetColour(0x00FF00);
    Draw_SetAlpha(0.5f);
    GR_Text_Draw(0, 0, "a", -1, -1);
    GR_Text_DrawColour(0, 20, "ab", -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].count, 18);
    EXPECT_EQ(draws[0].At<SVertex>(0).colour, 0x7F00FF00u);
    EXPECT_EQ(draws[0].At<SVertex>(6).colour, 0xFF0000FFu);   // left edge of the line
    EXPECT_EQ(draws[0].At<SVertex>(12).colour, 0xFF800080u);  // the middle: 127.5 rounds to even both ways
    EXPECT_EQ(draws[0].At<SVertex>(12).x, float(GLYPH_WIDTH));  // the corner colours draw without the inset
    EXPECT_EQ(draws[0].At<SVertex>(13).colour, 0xFFFF0000u);  // the right edge
}

TEST_F(GraphicsText, TransformedLinesStepAlongTheTurnedAxis)
{
    GR_Text_DrawTransformed(50, 50, "a#b", 10, -1, 2, 1, 90);
    auto corners = GlyphCorners();
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_NEAR(corners[0].first, 50 - INSET, 1e-4);
    // Turned a quarter to the left: the second line is 10 to the right of the first.
    EXPECT_NEAR(corners[1].first, 60 - INSET, 1e-4);
    EXPECT_NEAR(corners[1].second, 50 - INSET, 1e-4);
}

TEST_F(GraphicsText, AMissingFontSelectsTheBuiltInFont)
{
    GR_Text_SetFont(3);
    EXPECT_EQ(GR_Text_GetFont(), -1);
    GR_Text_SelectFont();
    ASSERT_NE(GR_Text_CurrentFont(), nullptr);
    EXPECT_STREQ(GR_Text_CurrentFont()->GetName(), "debug");
    EXPECT_EQ(GR_Text_CurrentFont()->GetCharAdvance(136), GLYPH_WIDTH);
    EXPECT_EQ(GR_Text_CurrentFont()->GetCharAdvance(137), 0);
}

}  // namespace
