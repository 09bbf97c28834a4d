// The 2-D drawing layer: draw colour and alpha, and the vertices each primitive puts into the batch.
#include <gtest/gtest.h>

#include <cmath>

#include "DeathTest.h"
#include "DrawCapture.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/TexturePage.h"

namespace {

using DrawCapture::Draw;

// Each test issues drawing calls and then takes Flushed(), which gives the captured draws in the
// order they were made. Counts, modes and vertices are checked on those records, so an expected
// index is a position in draw order.
class GraphicsDraw : public DrawCapture::Fixture {};

TEST_F(GraphicsDraw, AlphaAndColourPacking)
{
    // Alpha is held as a byte: the input is limited to 0..1, multiplied by 255 and cut off, so 0.5
    // gives 127.5 and is stored as 127, while 2 and -1 end at 255 and 0.
    const struct {
        float alpha;
        uint32_t byte;
    } alphas[] = {{0.5f, 127}, {2.0f, 255}, {-1.0f, 0}, {1.0f, 255}, {0.0f, 0}};
    for (const auto& c : alphas) {
        Draw_SetAlpha(c.alpha);
        EXPECT_EQ(Draw_GetAlphaByte(), c.byte) << c.alpha;
        EXPECT_EQ(Draw_GetColour() >> 24, c.byte) << c.alpha;
    }
    Draw_SetAlpha(0.5f);
    // The getter works back from the stored byte, so the 0.5 that went in comes out as about
    // 0.498.
    EXPECT_FLOAT_EQ(Draw_GetAlpha(), 127.0f / 255.0f);

    Draw_SetAlpha(1.0f);
    // Red sits in the lowest byte and blue in the third, so 0x123456 has red 0x56 and blue 0x12;
    // the alpha byte goes on top.
    Draw_SetColour(0x123456);
    EXPECT_EQ(Draw_GetColour(), 0xFF123456u);
    EXPECT_EQ(Draw_GetColourRed(), 0x56);
    EXPECT_EQ(Draw_GetColourGreen(), 0x34);
    EXPECT_EQ(Draw_GetColourBlue(), 0x12);
    // The first byte lands where blue is stored and the third where red is, the reverse of the
    // argument order of Colour_FromRGB below.
    Draw_SetColourBytesAlpha(1, 2, 3, 0.0f);
    EXPECT_EQ(Draw_GetColour(), 0x00010203u);
    EXPECT_EQ(Colour_FromRGB(0x56, 0x34, 0x12), 0x123456);
    EXPECT_EQ(Colour_MergeD(0x000000, 0xFF00FF, 0.5), 0x800080);  // lrint rounds 127.5 to even
    // Each channel is mixed by itself and rounded: red 255 * 0.75 = 191.25 gives 0xBF, and blue
    // 255 * 0.25 = 63.75 gives 0x40, where cutting off would give 0x3F.
    EXPECT_EQ(Colour_MergeF(0x0000FF, 0xFF0000, 0.25f), 0x4000BF);
    Draw_ResetState();
    EXPECT_EQ(Draw_GetColour(), 0xFF000000u);
}

TEST_F(GraphicsDraw, CirclePrecisionIsAMultipleOfFourWithinRange)
{
    // Pairs of requested and stored precision. Values are limited to 4..64 and go down to a
    // multiple of four, so 30 becomes 28. The last valid value of 24 is also the one the circle
    // counts in the next test are based on.
    const int cases[][2] = {{3, 4}, {30, 28}, {100, 64}, {24, 24}, {-5, 4}};
    for (const auto& c : cases) {
        Draw_SetCirclePrecision(c[0]);
        EXPECT_EQ(Draw_GetCirclePrecision(), c[1]) << c[0];
    }
}

TEST_F(GraphicsDraw, CirclesAreFansOfTheTableOrOutlines)
{
    Draw_SetColour(0x0000FF);
    // The two colours passed here override the draw colour set above: the first is for the centre,
    // the second for the rim.
    Draw_CircleColour(100, 50, 10, 0x00FF00, 0xFF0000, false);
    Draw_Circle(100, 50, 10, true);
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].mode, static_cast<GLenum>(GL_TRIANGLES));
    // 24 segments of one triangle each, with the centre repeated in every triangle: 24 * 3 = 72
    // vertices.
    EXPECT_EQ(draws[0].count, 72);
    const auto& centre = draws[0].At<SVertexColoured>(0);
    EXPECT_FLOAT_EQ(centre.x, 100);
    EXPECT_EQ(centre.colour, 0xFF00FF00u);
    const auto& rim = draws[0].At<SVertexColoured>(1);
    EXPECT_FLOAT_EQ(rim.x, 110);
    EXPECT_FLOAT_EQ(rim.y, 50);
    EXPECT_EQ(rim.colour, 0xFFFF0000u);
    // The last vertex closes the circle at angle 0 again. It is compared with a tolerance because
    // table values and scaling need not give 110 exactly.
    EXPECT_NEAR(draws[0].At<SVertexColoured>(71).x, 110, 1e-4);
    EXPECT_EQ(draws[1].mode, static_cast<GLenum>(GL_LINE_STRIP));
    // A strip of 24 segments needs 25 points, the last one repeating the first.
    EXPECT_EQ(draws[1].count, 25);
    EXPECT_NEAR(draws[1].At<SVertexColoured>(6).y, 60, 1e-4);  // a quarter turn at precision 24
}

TEST_F(GraphicsDraw, RectanglesNudgeTheirEdges)
{
    // The corners are given in reverse. They are put in order first and the fill then adds 1 to
    // the right and bottom edges, so 10..20 is stored as 10..21.
    Draw_Rectangle(20, 20, 10, 10, false);
    Draw_Rectangle(10, 10, 20, 20, true);
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].count, 6);
    // Two triangles that share the diagonal from (10, 10) to (21, 21).
    const float filled[6][2] = {{10, 10}, {21, 10}, {21, 21}, {21, 21}, {10, 21}, {10, 10}};
    for (int i = 0; i < 6; i++) {
        EXPECT_FLOAT_EQ(draws[0].At<SVertex>(i).x, filled[i][0]) << i;
        EXPECT_FLOAT_EQ(draws[0].At<SVertex>(i).y, filled[i][1]) << i;
    }
    EXPECT_EQ(draws[1].mode, static_cast<GLenum>(GL_LINE_STRIP));
    EXPECT_EQ(draws[1].count, 5);
    EXPECT_FLOAT_EQ(draws[1].At<SVertex>(0).x, 10.01f);
    EXPECT_FLOAT_EQ(draws[1].At<SVertex>(2).y, 20.01f);
    // An outline is two draws: the closed strip of five vertices and then a point for each of the
    // four corners.
    EXPECT_EQ(draws[2].mode, static_cast<GLenum>(GL_POINTS));
    EXPECT_EQ(draws[2].count, 4);
}

TEST_F(GraphicsDraw, ColouredRectangleOrdersCornersBeforeColouring)
{
    Draw_RectangleColour(30, 5, 10, 15, 0x1, 0x2, 0x3, 0x4, false);
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, static_cast<GLenum>(GL_TRIANGLE_FAN));
    EXPECT_EQ(draws[0].count, 5);
    const SVertex& first = draws[0].At<SVertex>(0);
    // The fill nudge goes to the given x2 (10 -> 11) before ordering; the larger x (30) then gains 0.01.
    EXPECT_FLOAT_EQ(first.x, 11);
    // Colours belong to the corners after ordering: the first one is at the left although the
    // first x given, 30, is the right edge.
    EXPECT_EQ(first.colour, 0xFF000001u);
    EXPECT_FLOAT_EQ(draws[0].At<SVertex>(1).x, 30.01f);
    // The given y2 goes from 15 to 16 by the fill nudge and then gains 0.01 as the larger y.
    EXPECT_FLOAT_EQ(draws[0].At<SVertex>(2).y, 16.01f);
    EXPECT_EQ(draws[0].At<SVertex>(3).colour, 0xFF000004u);
    EXPECT_EQ(draws[0].At<SVertex>(4).colour, 0xFF000001u);
}

TEST_F(GraphicsDraw, RoundRectangleCornersNeverExceedTheBox)
{
    // The corner width of 30 is more than the box is wide, which would push the arcs outside if it
    // were used unchanged.
    Draw_RoundRect(0, 0, 10, 40, 30, 8, false);
    Draw_RoundRect(0, 0, 10, 40, 4, 4, true);
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].mode, static_cast<GLenum>(GL_TRIANGLE_FAN));
    EXPECT_EQ(draws[0].count, 30);
    float minX = 1e9f, maxX = -1e9f;
    for (int i = 0; i < 30; i++) {
        minX = std::min(minX, draws[0].At<SVertex>(i).x);
        maxX = std::max(maxX, draws[0].At<SVertex>(i).x);
    }
    // The corner diameter is held to the width: the rim spans exactly the (nudged) box.
    EXPECT_NEAR(minX, 0.0f, 1e-4);
    EXPECT_NEAR(maxX, 10.01f, 1e-4);
    // Vertex 0 is the middle of the fan, so the rim runs from 1 to 29 and must end where it began,
    // or a wedge would be left open.
    EXPECT_FLOAT_EQ(draws[0].At<SVertex>(29).x, draws[0].At<SVertex>(1).x);
    EXPECT_EQ(draws[1].mode, static_cast<GLenum>(GL_LINE_STRIP));
    // The outline strip holds its starting point twice.
    EXPECT_FLOAT_EQ(draws[1].At<SVertex>(0).x, draws[1].At<SVertex>(1).x);
    EXPECT_FLOAT_EQ(draws[1].At<SVertex>(0).y, draws[1].At<SVertex>(1).y);
}

TEST_F(GraphicsDraw, ArrowHeadIsAtMostTheWholeArrow)
{
    // A head size of 50 on a line of length 10 is cut to 10, so the base of the head falls on the
    // start of the line.
    Draw_Arrow(0, 0, 10, 0, 50);
    Draw_Arrow(5, 5, 5, 5, 10);  // zero length: nothing
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].mode, static_cast<GLenum>(GL_LINES));
    EXPECT_EQ(draws[1].count, 3);
    // The base reaches a third of the head's length to each side of the line: 10 / 3 above and
    // below y = 0.
    const float head[3][2] = {{0, 10.0f / 3}, {10, 0}, {0, -10.0f / 3}};
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(draws[1].At<SVertex>(i).x, head[i][0], 1e-4) << i;
        EXPECT_NEAR(draws[1].At<SVertex>(i).y, head[i][1], 1e-4) << i;
    }
}

TEST_F(GraphicsDraw, LineOfAWidthIsAQuadAcrossTheLine)
{
    Draw_LineWidth(0, 0, 10, 0, 4);
    Draw_LineWidth(3, 3, 3, 3, 4);
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, static_cast<GLenum>(GL_TRIANGLE_FAN));
    // Half the width, 2, goes to each side of the line and every coordinate is shifted by 0.01,
    // giving 2.01 and -1.99. The line of zero length has no direction and adds no draw.
    const float quad[4][2] = {{0.01f, 2.01f}, {10.01f, 2.01f}, {10.01f, -1.99f}, {0.01f, -1.99f}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(draws[0].At<SVertexColoured>(i).x, quad[i][0], 1e-4) << i;
        EXPECT_NEAR(draws[0].At<SVertexColoured>(i).y, quad[i][1], 1e-4) << i;
    }
}

TEST_F(GraphicsDraw, HealthBarByAmount)
{
    struct Case {
        float amount;
        size_t fans;      // background plus bar
        float barRight;   // right edge of the bar, as stored (fill nudge and whole-number nudge)
        uint32_t colour;  // bar colour
    };
    // Amount 0 draws the background alone. At 50 the bar ends at 50 + 1 + 0.01 in the middle
    // colour; 150 is held to the full width and takes the last colour.
    const Case cases[] = {{0, 1, 0, 0}, {50, 2, 51.01f, 0xFF00FF00u}, {150, 2, 101.01f, 0xFFFF0000u}};
    for (const Case& c : cases) {
        // Cleared for each case, so that index 0 is this case's background and index 1 its bar.
        DrawCapture::Draws().clear();
        Draw_HealthBar(0, 0, 100, 10, c.amount, 0x111111, 0x0000FF, 0x00FF00, 0xFF0000, 0, true, false);
        const auto& draws = Flushed();
        // Consecutive fans never join in the batch: one draw each.
        ASSERT_EQ(draws.size(), c.fans) << c.amount;
        EXPECT_EQ(draws[0].At<SVertex>(0).colour, 0xFF111111u);
        if (c.fans < 2) continue;
        EXPECT_FLOAT_EQ(draws[1].At<SVertex>(1).x, c.barRight) << c.amount;
        EXPECT_EQ(draws[1].At<SVertex>(0).colour, c.colour) << c.amount;
    }
}

TEST_F(GraphicsDraw, VerticesCarryTheDrawingDepthIn3DMode)
{
    g_GraphicsDisplay.mode3D = true;
    // A depth of 20000 is over the limit and reaches the vertex as 16000.
    GR_D3D_SetDepth(20000);
    Draw_Point(1, 2);
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].At<SVertexColoured>(0).z, 16000);
    EXPECT_FLOAT_EQ(draws[0].At<SVertexColoured>(0).x, 1.01f);
    // The mode is global, so it is switched off again here; with it off, setting a depth of 50
    // leaves 0.
    g_GraphicsDisplay.mode3D = false;
    GR_D3D_SetDepth(50);
    EXPECT_EQ(GR_D3D_GetDepth(), 0.0f);
}

TEST_F(GraphicsDraw, PrimitiveBuilderSubmitsWholePrimitivesOnly)
{
    struct Case {
        int kind;
        int vertices;
        int submitted;
    };
    // A kind with too few vertices for one primitive submits nothing, and neither does the unknown
    // kind 7. The last fan loses its final vertex: 1002 are given and 1001 arrive.
    const Case cases[] = {{PR_TRIANGLELIST, 5, 5}, {PR_TRIANGLELIST, 2, 0}, {PR_LINESTRIP, 1, 0},
                          {PR_POINTLIST, 1, 1},    {7, 9, 0},               {PR_TRIANGLEFAN, 1002, 1001}};
    for (const Case& c : cases) {
        DrawCapture::Draws().clear();
        Draw_PrimitiveBegin(c.kind, -1);
        for (int i = 0; i < c.vertices; i++) Draw_Vertex(static_cast<float>(i), 0);
        Draw_PrimitiveEnd();
        const auto& draws = Flushed();
        // The vertex count can still be read after the end call, also when nothing was submitted.
        EXPECT_EQ(Draw_PrimitiveCount(), std::min(c.vertices, DRAW_PRIMITIVE_VERTICES)) << c.kind;
        if (c.submitted == 0) {
            EXPECT_TRUE(draws.empty()) << c.kind << " " << c.vertices;
            continue;
        }
        ASSERT_EQ(draws.size(), 1u) << c.kind;
        EXPECT_EQ(draws[0].count, c.submitted) << c.kind;
        // Each x equals its index, so this shows that the vertices kept are the first ones, in
        // order.
        EXPECT_FLOAT_EQ(draws[0].At<SVertex>(c.submitted - 1).x, static_cast<float>(c.submitted - 1));
    }
}

TEST_F(GraphicsDraw, PrimitiveBuilderMapsThroughATexturePageEntry)
{
    SGLTexture* page = CreateTexture(256, 128, 1, 0, 6);
    int id = GR_Texture_AddGLTexture(page, 256, 128);
    STexturePageEntry entry{16, 32, 8, 8, 0, 0, 8, 4, 8, 8, static_cast<int16_t>(id)};
    int handle = TPE_GetHandle(&entry);
    // Asking again for the same entry gives the same handle, not a second one.
    EXPECT_EQ(TPE_GetHandle(&entry), handle);

    Draw_PrimitiveBegin(PR_TRIANGLELIST, handle);
    // The entry turns u = 2 into 16 + 2 * 8 = 32 texels, and the page width of 256 makes that
    // 0.125. Alpha 0.5 becomes the byte 0x7F.
    Draw_VertexTextureColour(1, 2, 2.0f, 1.0f, 0x0000FF, 0.5f);
    Draw_VertexTexture(0, 0, 0, 0);
    Draw_VertexTexture(0, 0, 0, 0);
    Draw_PrimitiveEnd();
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    const SVertex& v = draws[0].At<SVertex>(0);
    // Coordinates are not wrapped inside the entry's rectangle.
    EXPECT_FLOAT_EQ(v.u, (16 + 2 * 8) / 256.0f);
    EXPECT_FLOAT_EQ(v.v, (32 + 1 * 4) / 128.0f);
    EXPECT_EQ(v.colour, 0x7F0000FFu);

    // An existing texture id is used as it is, unmapped.
    Draw_PrimitiveBegin(PR_POINTLIST, id);
    Draw_VertexTexture(0, 0, 0.5f, 0.25f);
    EXPECT_EQ(g_PrimitivePage.entry, nullptr);
    // The entry is a local variable, so its handle has to be dropped before the test returns; from
    // then on the handle resolves to null.
    TPE_Forget(&entry);
    EXPECT_EQ(TPE_FromHandle(handle), nullptr);
    GR_Texture_Free(id);
}

TEST_F(GraphicsDraw, IllegalTexturesAreFatal)
{
    Draw_PrimitiveBegin(PR_TRIANGLELIST, -1);
    // Neither number names a texture here, and the run ends with exit code 1. The message is
    // matched as a pattern, hence the escaped dot.
    RUNNER_EXPECT_EXIT(Draw_PrimitiveBegin(PR_TRIANGLELIST, 5), 1, "Illegal texture supplied\\.");
    // A number above the texture ids that names no live entry is never read as one.
    RUNNER_EXPECT_EXIT(Draw_PrimitiveBegin(PR_TRIANGLELIST, 0x7FFFFFF0), 1, "Illegal texture supplied\\.");
}

}  // namespace
