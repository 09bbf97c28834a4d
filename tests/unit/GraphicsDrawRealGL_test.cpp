// The drawing layer on a real driver: a 3-D block and 2-D rectangles under an orthographic projection reach
// the pixels in their colours, flat fills exactly and blends within one step.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "RealGLFixture.h"

namespace {

constexpr int SIZE = RealGL::SIZE;

class DrawRealGL : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
        // The textured programs sample the base texture: a white pixel, bound straight through GL, stands in
        // for "no texture".
        Graphics_ResetActiveTexture();
        glGenTextures(1, &m_White);
        glBindTexture(GL_TEXTURE_2D, m_White);
        const uint32_t white = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Draw_ResetState();
        GR_D3D_TransformSetIdentity();
        GR_D3D_SetProjectionOrtho(0, 0, SIZE, SIZE, 0);
    }

    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) glDeleteTextures(1, &m_White);
        RealGL::Fixture::TearDown();
    }

    // Room coordinates have y downwards; read-back rows count from the bottom.
    static uint32_t RoomPixel(int x, int y) { return Pixel(x, SIZE - 1 - y); }

    GLuint m_White = 0;
};

int Channel(uint32_t pixel, int index)
{
    return static_cast<int>((pixel >> (index * 8)) & 0xFF);
}

TEST_F(DrawRealGL, BlockAndRectanglesReachThePixels)
{
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    Draw_SetColour(0x0000FF);
    GR_D3D_DrawBlock(32, 32, -10, 56, 56, 10, -1, 1, 1);
    Draw_SetColour(0x00FF00);
    Draw_Rectangle(4, 4, 19, 19, false);
    Draw_SetColour(0xFFFFFF);
    Draw_SetAlpha(0.5f);
    Draw_Rectangle(4, 40, 19, 55, false);
    Graphics::Flush();

    // 3-D vertices in the draw colour carry bit 0 clear (it marks vertices with their own colour).
    EXPECT_EQ(RoomPixel(44, 44), 0xFF0000FEu);
    EXPECT_EQ(RoomPixel(33, 55), 0xFF0000FEu);
    EXPECT_EQ(RoomPixel(30, 44), 0xFF000000u);
    EXPECT_EQ(RoomPixel(10, 10), 0xFF00FF00u);  // green rectangle, right and bottom edges included
    EXPECT_EQ(RoomPixel(19, 19), 0xFF00FF00u);
    EXPECT_EQ(RoomPixel(20, 20), 0xFF000000u);
    uint32_t blend = RoomPixel(10, 48);  // half white over black
    for (int c = 0; c < 3; c++) EXPECT_LE(std::abs(Channel(blend, c) - 127), 1) << c;
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A background made from an engine colour (0x00BBGGRR) or a gradient of two shows those colours on the
// screen, red as red and blue as blue.
TEST_F(DrawRealGL, ColourAndGradientBackgroundsKeepRedAndBlue)
{
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    CBackground red;
    red.CreateColour(8, 8, 0x0000FF, false);
    CBackground gradient;
    gradient.CreateGradient(8, 8, 0xFF0000, 0xFF0000, 0, false);
    ASSERT_GE(red.GetTexture(), 0);
    ASSERT_GE(gradient.GetTexture(), 0);
    Draw_SetAlpha(1.0f);
    EXPECT_TRUE(GR_Texture_Draw(red.GetTexture(), 4, 4));
    EXPECT_TRUE(GR_Texture_Draw(gradient.GetTexture(), 20, 4));
    Graphics::Flush();
    EXPECT_EQ(RoomPixel(8, 8), 0xFF0000FFu);    // R 255, G 0, B 0
    EXPECT_EQ(RoomPixel(24, 8), 0xFFFF0000u);   // R 0, G 0, B 255
    EXPECT_EQ(RoomPixel(40, 8), 0xFF000000u);
}

}  // namespace
