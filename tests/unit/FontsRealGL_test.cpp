// Text on a real driver: a data-file font, the built-in font and a font rasterised from DejaVu put their
// glyph pixels where the glyphs are and nowhere else.
#include <gtest/gtest.h>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Platform/EmbeddedData.h"
#include "FontFixture.h"
#include "RealGLFixture.h"

namespace {

using namespace FontFixture;

constexpr int SIZE = RealGL::SIZE;

class FontsRealGL : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
        EmbeddedData_SetTable(EmbeddedData_BuiltInTable());
        Draw_ResetState();
        GR_Text_ResetState();
        GR_D3D_TransformSetIdentity();
        GR_D3D_SetProjectionOrtho(0, 0, SIZE, SIZE, 0);
    }

    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) {
            GR_Text_Shutdown();
            GR_Text_SetDefaultFontFile(nullptr);
            UnloadFonts();
        }
        RealGL::Fixture::TearDown();
    }

    // Room coordinates have y downwards; read-back rows count from the bottom.
    static bool Lit(int x, int y)
    {
        uint32_t pixel = Pixel(x, SIZE - 1 - y);
        return (pixel & 0xFF) > 128 || ((pixel >> 8) & 0xFF) > 128 || ((pixel >> 16) & 0xFF) > 128;
    }
};

struct Box {
    int left, top, right, bottom;  // right and bottom excluded
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

TEST_F(FontsRealGL, GlyphPixelsLieWhereTheGlyphsAre)
{
    ASSERT_TRUE(LoadFonts(DialogueGame()));
    TempBundle bundle;
    int dejavu = Font_Add("dejavusansmono.ttf", 20, false, false, 32, 127);
    Graphics::ClearAll(static_cast<int>(0xFF000000u));

    // The data-file font: A a solid block at (4, 4), B a frame from x = 4 + 7 + 1.
    GR_Text_SetFont(0);
    Draw_SetColour(0x00FF00);
    GR_Text_Draw(4, 4, "AB", -1, -1);
    // The built-in font drawn from the runner's dot sheet (its font file named missing): "I" of 3 x 3
    // pixel dots, a full top and bottom row and a middle stem.
    GR_Text_SetDefaultFontFile("/nonexistent/dot-sheet.ttf");
    GR_Text_SetFont(-1);
    Draw_SetColour(0xFFFFFF);
    GR_Text_Draw(4, 30, "I", -1, -1);
    // DejaVu Sans Mono through the glyph cache.
    GR_Text_SetFont(dejavu);
    GR_Text_Draw(34, 24, "M", -1, -1);
    Graphics::Flush();

    EXPECT_EQ(Pixel(6, SIZE - 1 - 8), 0xFF00FF00u) << "inside A, in the draw colour";
    EXPECT_TRUE(Lit(4, 4));
    EXPECT_TRUE(Lit(9, 11));
    EXPECT_TRUE(Lit(12, 5)) << "B's frame";
    EXPECT_TRUE(Lit(17, 11));
    EXPECT_FALSE(Lit(14, 7)) << "the hole in B";
    EXPECT_FALSE(Lit(15, 8));
    EXPECT_FALSE(Lit(10, 8)) << "between A and B";

    EXPECT_TRUE(Lit(5, 31));
    EXPECT_TRUE(Lit(11, 31));
    EXPECT_FALSE(Lit(5, 34)) << "beside the stem";
    EXPECT_TRUE(Lit(8, 34));
    EXPECT_TRUE(Lit(8, 38));
    EXPECT_TRUE(Lit(5, 43));

    const SFontGlyph* m = Font_Get(dejavu)->GetGlyph('M');
    ASSERT_NE(m, nullptr);
    Box mBox{34 + m->offset, 24, 34 + m->offset + m->w, 24 + m->h};
    int inM = 0;
    for (int y = mBox.top; y < mBox.bottom; y++)
        for (int x = mBox.left; x < mBox.right; x++) inM += Lit(x, y);
    EXPECT_GT(inM, 30);
    EXPECT_TRUE(Lit(mBox.left + 1, mBox.bottom - 2)) << "M's left stem";
    EXPECT_TRUE(Lit(mBox.right - 2, mBox.bottom - 2)) << "M's right stem";
    EXPECT_FALSE(Lit((mBox.left + mBox.right) / 2, mBox.bottom - 2)) << "open between the stems";

    // Nothing outside the three glyph areas.
    const Box boxes[] = {{4, 4, 19, 12}, {4, 30, 13, 45}, mBox};
    int stray = 0;
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            bool inside = false;
            for (const Box& box : boxes) inside = inside || box.Holds(x, y);
            if (!inside && Lit(x, y)) stray++;
        }
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
