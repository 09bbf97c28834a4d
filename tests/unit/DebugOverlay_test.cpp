// The debug overlay's less used services: centred and wrapped text (plain and scrambled) and the memory
// bars, read from the vertices they put into the batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "DrawCapture.h"
#include "Files/Base/Matrix.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Platform/EmbeddedData.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

namespace {

using DrawCapture::Draw;

constexpr uint32_t TEXT = 0xFF00FF00u, OUTLINE = 0xFF0000FFu;

class DebugOverlayServices : public DrawCapture::Fixture {
protected:
    void SetUp() override
    {
        DrawCapture::Fixture::SetUp();
        EmbeddedData_SetTable(EmbeddedData_BuiltInTable());
        DebugOverlay_Init();
        m_SavedWindow = g_WindowSize;
        g_WindowSize.width = 640;
        g_WindowSize.height = 480;
    }

    void TearDown() override
    {
        g_WindowSize = m_SavedWindow;
        DrawCapture::Fixture::TearDown();
    }

    // The place of every glyph of that colour (the first corner of its quad), in drawing order.
    static std::vector<std::pair<float, float>> Glyphs(uint32_t colour)
    {
        std::vector<std::pair<float, float>> places;
        for (const Draw& d : Flushed()) {
            if (d.mode != GL_TRIANGLES) continue;
            for (int i = 0; i + 5 < d.count; i += 6)
                if (d.At<SVertex>(i).colour == colour) places.emplace_back(d.At<SVertex>(i).x, d.At<SVertex>(i).y);
        }
        return places;
    }

    // Each line's top and left edge, from the glyphs of that colour.
    static std::map<float, float> Lines(uint32_t colour)
    {
        std::map<float, float> lines;
        for (auto [x, y] : Glyphs(colour))
            if (lines.count(y) == 0 || x < lines[y]) lines[y] = x;
        return lines;
    }

    // The corners of the rectangles of that colour drawn as triangle strips: left, top, right, bottom.
    static std::vector<float> Rect(uint32_t colour)
    {
        std::vector<float> box = {1e9f, 1e9f, -1e9f, -1e9f};
        for (const Draw& d : Flushed()) {
            if (d.mode != GL_TRIANGLE_STRIP) continue;
            for (int i = 0; i < d.count; i++) {
                const SVertex& v = d.At<SVertex>(i);
                if (v.colour != colour) continue;
                box = {std::min(box[0], v.x), std::min(box[1], v.y), std::max(box[2], v.x), std::max(box[3], v.y)};
            }
        }
        return box;
    }

    SWindowSizeState m_SavedWindow{};

    // The whole text as DebugOverlay_WrapLine breaks it.
    static std::vector<std::string> Wrap(const char* text, int maxWidth)
    {
        std::vector<std::string> lines;
        for (const char* at = text; *at != '\0';) {
            int next = 0;
            int n = DebugOverlay_WrapLine(at, maxWidth, &next);
            lines.emplace_back(at, size_t(n));
            at += next;
        }
        return lines;
    }
};

TEST_F(DebugOverlayServices, LinesBreakAtBlanksAndLineFeedsWithinTheWidth)
{
    // A glyph is 10 pixels wide and the blank 7.
    struct SCase {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const SCase cases[] = {
        {"aa bb cc", 47, {"aa bb", "cc"}},
        {"aa bb cc", 46, {"aa", "bb", "cc"}},
        {"aa bb", 20, {"aa", "bb"}},  // the blank that overflows is the break
        {"abcdefg", 35, {"abc", "def", "g"}},  // a word wider than the line is cut
        {"ab\ncd\n\nef", 100, {"ab", "cd", "", "ef"}},
        {"abc", 5, {"a", "b", "c"}},  // at least one character a line
    };
    for (const SCase& c : cases) EXPECT_EQ(Wrap(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

TEST_F(DebugOverlayServices, WrappedTextIsDrawnLineByLineAndCanBeCentred)
{
    int width = GR_Window_GetWidth();
    ASSERT_GT(width, 100);
    // Words of four letters and a blank (47 pixels) fill lines of the window width less 4.
    std::string text;
    for (int i = 0; i < 40; i++) text += "abcd ";
    text += "end";
    std::vector<std::string> wrapped = Wrap(text.c_str(), width - 4);
    ASSERT_GT(wrapped.size(), 2u);
    EXPECT_EQ(DebugOverlay_PrintWrapped(20, 50, 0, TEXT, "%s", text.c_str()), DebugOverlay_TextWidth(wrapped.back().c_str(), 2048))
        << "the width of the last line";
    std::map<float, float> lines = Lines(TEXT);
    ASSERT_EQ(lines.size(), wrapped.size());
    float y = 50;
    for (auto [top, left] : lines) {
        EXPECT_EQ(top, y);
        EXPECT_EQ(left, 20);
        y += DebugOverlay_LineHeight;
    }

    // Centred: each line in the window width less 4.
    DrawCapture::Draws().clear();
    EXPECT_EQ(DebugOverlay_PrintWrapped(OVERLAY_CENTRED, 10, 0, TEXT, "ab cd\n%s", "abcdef"), 60);
    lines = Lines(TEXT);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[10], float((width - 4 - 47) / 2));
    EXPECT_EQ(lines[10 + DebugOverlay_LineHeight], float((width - 4 - 60) / 2));

    // The outline: four copies around the text, then the text.
    DrawCapture::Draws().clear();
    DebugOverlay_PrintWrapped(30, 40, OUTLINE, TEXT, "a");
    std::vector<std::pair<float, float>> outline = Glyphs(OUTLINE);
    const std::vector<std::pair<float, float>> around = {{29, 40}, {31, 40}, {30, 39}, {30, 42}};
    EXPECT_EQ(outline, around);
    EXPECT_EQ(Glyphs(TEXT), (std::vector<std::pair<float, float>>{{30, 40}}));
}

TEST_F(DebugOverlayServices, ScrambledTextIsUnscrambledAndItsLinesCounted)
{
    std::string scrambled = "%d lines\nsecond";
    for (char& c : scrambled) c = char(uint8_t(c) ^ OVERLAY_SCRAMBLE_KEY);
    EXPECT_EQ(DebugOverlay_PrintWrappedScrambled(0, 0, 0, TEXT, scrambled.c_str(), 2), 2);
    EXPECT_EQ(Glyphs(TEXT).size(), std::string("2lines").size() + std::string("second").size());
    EXPECT_EQ(DebugOverlay_PrintWrappedScrambled(0, 0, 0, TEXT, nullptr), 0);
}

TEST_F(DebugOverlayServices, OutlinedTextIsCentredInTheWindow)
{
    int width = GR_Window_GetWidth();
    DebugOverlay_PrintOutlinedCentred(12, OUTLINE, TEXT, "abc");
    std::vector<std::pair<float, float>> glyphs = Glyphs(TEXT);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0], std::make_pair(float((width + 1 - 30) / 2), 12.0f));
    EXPECT_EQ(Glyphs(OUTLINE).size(), 12u);
}

// A tap's grid cell is its position over the screen size times 10, truncated toward zero: a tap just left
// of or above the screen still lies in cell 0; one a whole cell outside is ignored and keeps the progress.
TEST_F(DebugOverlayServices, TapsFindTheirGridCellByTruncation)
{
    int savedWidth = GR_Window_GetScreenWidth(), savedHeight = GR_Window_GetScreenHeight();
    GR_Window_SetScreenSize(100, 100);
    const uint32_t corner[2] = {0, 0};  // cell (0, 0) twice, no tolerance
    EXPECT_FALSE(DebugOverlay_MatchTap(95, 95, corner, 2));  // a wrong cell starts the sequence afresh
    EXPECT_FALSE(DebugOverlay_MatchTap(-5, -5, corner, 2));
    EXPECT_FALSE(DebugOverlay_MatchTap(-15, 5, corner, 2));  // cell -1: ignored, the progress stays
    EXPECT_TRUE(DebugOverlay_MatchTap(5, 5, corner, 2));
    GR_Window_SetScreenSize(savedWidth, savedHeight);
}

TEST_F(DebugOverlayServices, MemoryBarsShowTheDataFileAndTheTotalsAgainstATriplingScale)
{
    constexpr int64_t MIB = 1024 * 1024;
    struct SCase {
        int64_t total, scale;
    };
    const SCase scales[] = {{0, 24 * MIB}, {24 * MIB, 24 * MIB}, {24 * MIB + 1, 72 * MIB}, {72 * MIB + 1, 216 * MIB}};
    for (const SCase& c : scales) EXPECT_EQ(DebugOverlay_MemoryBarScale(c.total), c.scale) << c.total;

    int savedWidth = GR_Window_GetScreenWidth(), savedHeight = GR_Window_GetScreenHeight();
    GR_Window_SetScreenSize(960, 540);
    uint32_t savedSize = g_LoadedGame.size;
    g_LoadedGame.size = 12 * MIB;
    int64_t inUse = MemoryManager::BytesInUse();
    DebugOverlay_DrawMemoryBars();
    g_LoadedGame.size = savedSize;
    GR_Window_SetScreenSize(savedWidth, savedHeight);
    // The four segments side by side from the left edge, 30 to 40 high; with the three totals equal the
    // last two are empty.
    const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u, 0xFF808080u};
    double scale = double(DebugOverlay_MemoryBarScale(12 * MIB + inUse));
    const double edges[3] = {0, 12 * MIB / scale * 960, (12 * MIB + inUse) / scale * 960};
    for (int i = 0; i < 4; i++) {
        std::vector<float> r = Rect(colours[i]);
        EXPECT_EQ(r[1], 30) << i;
        EXPECT_EQ(r[3], 40) << i;
        EXPECT_NEAR(r[0], edges[std::min(i, 2)], 0.01) << i;
        EXPECT_NEAR(r[2], edges[std::min(i + 1, 2)], 0.01) << i;
    }
}

}  // namespace

// The line height is the "@" glyph's height plus 2: 15.
TEST_F(DebugOverlayServices, LineHeightIsFifteen)
{
    EXPECT_EQ(DebugOverlay_LineHeight, 15.0f);
}

// The frame end enters and leaves the drawing mode also with nothing to draw: alpha blending is on and the
// world matrix is identity for the next frame, whatever the game left.
TEST_F(DebugOverlayServices, TheFrameEndLeavesBlendingOnAndTheWorldAtIdentity)
{
    uint32_t savedFlags = DebugOverlay_Flags();
    DebugOverlay_Flags() = 0;
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    float moved[16];
    Matrix_Identity(moved);
    moved[12] = 40.0f;
    GR_SetMatrix(MATRIX_WORLD, moved);
    TimingStack_BeginFrame();
    DebugOverlay_EndFrame();
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHABLENDENABLE), 1);
    float world[16];
    Graphics::GetMatrix(MATRIX_WORLD, world);
    EXPECT_EQ(world[12], 0.0f);
    DebugOverlay_Flags() = savedFlags;
}
