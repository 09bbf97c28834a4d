// Pixel read-back, surface copies and grabs on a real driver, and the PNG and BMP writers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"
#include "RealGLFixture.h"
#include "TempSaveArea.h"

namespace {

// Draws small scenes of known colours through the engine's drawing calls into an off-screen 64 x
// 64 frame and into surfaces, then compares single pixels obtained through the frame, surface,
// texture and bitmap read paths. The fixture replaces the global room, window size and back buffer
// size before a test, so the tests may change targets, view and transform freely. The tests at the
// end need no OpenGL context: they write PNG files into a temporary save area and check BMP bytes
// in memory. Pixel buffers are released with MemoryManager::Free and bitmaps with delete.
constexpr int SIZE = RealGL::SIZE;
// Colours are words with red in the low byte and alpha in the top one, so 0xFF00FFFF is full red
// plus full green, which is yellow.
constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t RED3D = 0xFF0000FEu;  // 3-D vertices in the draw colour carry bit 0 clear
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t BLUE = 0xFFFF0000u;
constexpr uint32_t YELLOW = 0xFF00FFFFu;
constexpr uint32_t MAGENTA = 0xFFFF00FFu;
constexpr uint32_t CYAN = 0xFFFFFF00u;

// Rows are packed without padding, so width must be the width the reader wrote back, not the one
// first asked for. At(region, 8, 3, 3) reads byte offset (3 * 8 + 3) * 4 = 108.
uint32_t At(const uint8_t* pixels, int width, int x, int y)
{
    uint32_t word;
    std::memcpy(&word, pixels + (size_t(y) * width + x) * 4, 4);
    return word;
}

// A pixel of a 32-bit bitmap, rows from the top.
uint32_t BitmapPixel(IBitmap* bitmap, int x, int y)
{
    uint8_t* row = nullptr;
    int stride = 0;
    // A failed lock gives a word that equals none of the colours above, so the comparison in the
    // test fails instead of reading through a null row.
    if (bitmap->Lock(y, &row, &stride) == nullptr) return 0xDEADBEEFu;
    uint32_t word;
    std::memcpy(&word, row + x * 4, 4);
    bitmap->Unlock(0);
    return word;
}

// Index 0 is red, 1 green, 2 blue and 3 alpha: Channel(GREEN, 1) is 255.
int Channel(uint32_t pixel, int index)
{
    return int((pixel >> (index * 8)) & 0xFF);
}

// Half of 255 is 127.5, which a driver may round either way, so one step of difference per channel
// is accepted. Alpha is not compared.
void ExpectBlend(uint32_t pixel, int r, int g, int b)
{
    EXPECT_LE(std::abs(Channel(pixel, 0) - r), 1) << std::hex << pixel;
    EXPECT_LE(std::abs(Channel(pixel, 1) - g), 1) << std::hex << pixel;
    EXPECT_LE(std::abs(Channel(pixel, 2) - b), 1) << std::hex << pixel;
}

class ReadBack : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        // The skip in the base SetUp returns from that function only, so this one would go on and
        // call OpenGL without a context if it did not check again.
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
        m_SavedRoom = Run_Room;
        // A room smaller than the window changes how screen positions map to window pixels.
        // Without a room, the tests can use window positions directly; the one scaling case sets
        // its own room.
        Run_Room = nullptr;
        m_SavedWindow = g_WindowSize;
        g_WindowSize.width = SIZE;
        g_WindowSize.height = SIZE;
        g_GraphicsDisplay.backBufferWidth = SIZE;
        g_GraphicsDisplay.backBufferHeight = SIZE;
        RenderTarget_ResetStack();
        SetupBlankTexture();
        Draw_ResetState();
        GR_D3D_TransformSetIdentity();
        GR_D3D_SetViewport(0, 0, SIZE, SIZE);
        GR_D3D_SetViewArea(0, 0, SIZE, SIZE, 0);
        // Point sampling, so that copied texels land exactly.
        GR_D3D_SetTextureInterpolation(false);
        // What is still queued goes out before the clear, so it cannot be drawn over the black
        // frame that the tests start from.
        Graphics::Flush();
        Graphics::ClearAll(int(BLACK));
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp. In that case nothing was saved, and restoring
        // would overwrite the globals with the members' empty defaults.
        if (RealGL::Context().context != EGL_NO_CONTEXT) {
            GR_D3D_Set3DMode(false);
            // Surfaces refer to their textures by id, so they go before the textures, and both go
            // before the base class resets the batch and deletes the shaders.
            GR_Surface_FreeAll();
            GR_Texture_FreeAll();
            FreeTextureResources();
            RenderTarget_ResetStack();
            Run_Room = m_SavedRoom;
            g_WindowSize = m_SavedWindow;
        }
        RealGL::Fixture::TearDown();
    }

    // Both corners are inclusive: Fill(4, 4, 19, 19) paints (19, 19) but not (20, 20), and Fill(0,
    // 0, 0, 0) paints one pixel. The mask drops the top byte, so opacity comes from Draw_SetAlpha
    // and not from the colour.
    static void Fill(int x1, int y1, int x2, int y2, uint32_t colour)
    {
        Draw_SetColour(int(colour & 0xFFFFFF));
        Draw_Rectangle(float(x1), float(y1), float(x2), float(y2), false);
    }

    // A red block drawn with 3-D mode and its depth test on, over the given target size.
    static void RedBlock(int size, float x1, float y1, float x2, float y2)
    {
        // The projection and the depth clear come after the switch to 3-D mode and before the
        // block, so that depth left by an earlier block cannot hide it.
        GR_D3D_Set3DMode(true);
        GR_D3D_SetProjectionOrtho(0, 0, float(size), float(size), 0);
        GR_D3D_ClearDepthIn3D();
        Draw_SetColour(0x0000FF);
        GR_D3D_DrawBlock(x1, y1, -10, x2, y2, 10, -1, 1, 1);
        GR_D3D_Set3DMode(false);
        // The orthographic projection was for the block only. The flat view of the same size is
        // put back so that later Fill calls land on whole pixel positions again.
        GR_D3D_SetViewArea(0, 0, float(size), float(size), 0);
    }

    static SGLTexture* SurfaceTexture(int id) { return GR_Texture_GetGLTexture(GR_Surface_GetTexture(id)); }

    // Copies the pixels into a vector and frees the reader's buffer, so callers have nothing to
    // release. A failed read gives an empty vector, which is why the tests check the size before
    // they index.
    static std::vector<uint32_t> ReadSurface(int id, int x, int y, int w, int h)
    {
        uint8_t* pixels = Graphics::ReadSurfacePixels(SurfaceTexture(id), x, y, w, h);
        std::vector<uint32_t> out;
        if (pixels == nullptr) return out;
        out.resize(size_t(w) * h);
        std::memcpy(out.data(), pixels, out.size() * 4);
        MemoryManager::Free(pixels);
        return out;
    }

    CRoom* m_SavedRoom = nullptr;
    SWindowSizeState m_SavedWindow{};
};

// ---------------------------------------------------------------------------------------------------
// A small scene, read back through every path
// ---------------------------------------------------------------------------------------------------

TEST_F(ReadBack, SceneInASurfaceAndTheFrameReadsBackItsColours)
{
    // The surface: a red 3-D block over its left half, a yellow rectangle in its bottom-right corner.
    int surface = GR_Surface_Create(16, 16, -1);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    // The surface gets a background that differs from the frame's black, so a surface pixel can be
    // told from a frame pixel the surface never covered.
    Graphics::ClearAll(int(BLUE));
    RedBlock(16, 0, 0, 8, 16);
    Fill(12, 12, 15, 15, YELLOW);
    ASSERT_TRUE(GR_Surface_ResetTarget());

    // The frame: a red block, a green rectangle, half white over black, and the surface at (40, 4).
    RedBlock(SIZE, 32, 32, 56, 56);
    Fill(4, 4, 19, 19, GREEN);
    Draw_SetColour(0xFFFFFF);
    Draw_SetAlpha(0.5f);
    Draw_Rectangle(4, 40, 19, 55, false);
    // Opacity is global drawing state. Left at one half, it would also blend the surface drawn
    // next and spoil the exact comparisons.
    Draw_SetAlpha(1.0f);
    GR_Surface_Draw(surface, 40, 4);

    // Read-back flushes what is still in the batch first.
    EXPECT_EQ(GR_D3D_GetPixel(44, 44), RED3D);
    EXPECT_EQ(GR_D3D_GetPixel(30, 44), BLACK);
    EXPECT_EQ(GR_D3D_GetPixel(4, 4), GREEN);
    EXPECT_EQ(GR_D3D_GetPixel(19, 19), GREEN);
    EXPECT_EQ(GR_D3D_GetPixel(20, 20), BLACK);
    ExpectBlend(GR_D3D_GetPixel(10, 48), 127, 127, 127);
    EXPECT_EQ(GR_D3D_GetPixel(40, 4), RED3D) << "the surface's block in the frame";
    // Subtracting (40, 4) gives the surface pixel: (50, 6) is (10, 2), right of the block's edge
    // at x = 8 and so blue, while (55, 19) is (15, 15) in the yellow corner.
    EXPECT_EQ(GR_D3D_GetPixel(50, 6), BLUE);
    EXPECT_EQ(GR_D3D_GetPixel(55, 19), YELLOW);

    // The surface itself, grabbed as a bitmap: rows from the top.
    IBitmap* bitmap = GR_Surface_GrabBitmap(surface, 0, 0, 16, 16);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 16);
    EXPECT_EQ(bitmap->GetHeight(), 16);
    EXPECT_EQ(bitmap->GetPixelFormat(), BITMAP_FORMAT_32);
    EXPECT_EQ(BitmapPixel(bitmap, 0, 0), RED3D);
    EXPECT_EQ(BitmapPixel(bitmap, 9, 0), BLUE);
    EXPECT_EQ(BitmapPixel(bitmap, 12, 12), YELLOW);
    EXPECT_EQ(BitmapPixel(bitmap, 15, 15), YELLOW);
    // One pixel left of the yellow rectangle, whose first column is 12, and right of the red
    // block.
    EXPECT_EQ(BitmapPixel(bitmap, 11, 15), BLUE);
    delete bitmap;

    // A region of the frame: 8 x 4 from (16, 16), rows from the top.
    int w = 8, h = 4;
    // The region starts at x = 16 and the green rectangle ends at 19, so column 3 is its last
    // green one and column 4 is already black. A read from the wrong vertical end would take frame
    // rows 44 to 47, where the half-white rectangle lies.
    uint8_t* region = Graphics::ReadScreenPixels(SIZE, SIZE, 16, 16, &w, &h);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(At(region, w, 3, 3), GREEN);
    EXPECT_EQ(At(region, w, 4, 3), BLACK);
    EXPECT_EQ(At(region, w, 3, 0), GREEN);
    MemoryManager::Free(region);
    EXPECT_EQ(g_GL.GetError(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------------------
// Orientation: the window's rows are turned, a target's are not
// ---------------------------------------------------------------------------------------------------

TEST_F(ReadBack, CornersReadTheRightWayUpFromTheWindowAndFromTargets)
{
    // Gives each corner a colour of its own in a single pixel, so a vertical flip, a horizontal
    // flip or an offset of one pixel shows up as a wrong colour.
    auto corners = [](int w, int h) {
        Fill(0, 0, 0, 0, GREEN);
        Fill(w - 1, 0, w - 1, 0, BLUE);
        Fill(0, h - 1, 0, h - 1, YELLOW);
        Fill(w - 1, h - 1, w - 1, h - 1, MAGENTA);
    };
    // Width and height differ, so swapping them in a read cannot go unnoticed.
    int surface = GR_Surface_Create(16, 8, -1);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    corners(16, 8);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    corners(SIZE, SIZE);

    EXPECT_EQ(GR_D3D_GetPixel(0, 0), GREEN);
    EXPECT_EQ(GR_D3D_GetPixel(SIZE - 1, 0), BLUE);
    EXPECT_EQ(GR_D3D_GetPixel(0, SIZE - 1), YELLOW);
    EXPECT_EQ(GR_D3D_GetPixel(SIZE - 1, SIZE - 1), MAGENTA);

    std::vector<uint32_t> s = ReadSurface(surface, 0, 0, 16, 8);
    // 16 x 8 pixels make 128 words. Pixel (x, y) is at y * 16 + x, so the bottom-left corner is
    // s[112] and the bottom-right one s[127].
    ASSERT_EQ(s.size(), 128u);
    EXPECT_EQ(s[0], GREEN);
    EXPECT_EQ(s[15], BLUE);
    EXPECT_EQ(s[7 * 16], YELLOW);
    EXPECT_EQ(s[7 * 16 + 15], MAGENTA);
    EXPECT_EQ(s[1], 0u) << "a new surface is cleared to transparent black";

    // The same texels through a temporary framebuffer on the surface's texture.
    uint8_t* t = Graphics::ReadTexturePixels(SurfaceTexture(surface), 15, 7, 1, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(At(t, 1, 0, 0), MAGENTA);
    MemoryManager::Free(t);

    // The window's pixel is read even while a surface is the target.
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    // The surface is only 16 x 8, so x = 63 lies outside it: blue can only come from the window's
    // top-right corner.
    EXPECT_EQ(GR_D3D_GetPixel(SIZE - 1, 0), BLUE);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(g_GL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ReadBack, ScreenRegionsAreClippedAndSizesWrittenBack)
{
    Fill(0, 0, SIZE - 1, 0, GREEN);  // the top row
    Fill(0, 1, SIZE - 1, 1, BLUE);   // the row below it

    int w = 4, h = 1;
    // A single row from the top shows that the region is taken from the right end of the window.
    // It cannot show whether rows inside a region are in order, which the two-row read below does.
    uint8_t* one = Graphics::ReadScreenPixels(SIZE, SIZE, 0, 0, &w, &h);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(At(one, 4, 3, 0), GREEN);
    MemoryManager::Free(one);

    w = 4, h = 2;
    uint8_t* two = Graphics::ReadScreenPixels(SIZE, SIZE, 0, 0, &w, &h);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(At(two, 4, 0, 0), GREEN);
    EXPECT_EQ(At(two, 4, 0, 1), BLUE);
    MemoryManager::Free(two);

    // Narrowed to what is left of maxWidth, and the narrowed width written back.
    w = 10, h = 2;
    uint8_t* narrow = Graphics::ReadScreenPixels(SIZE, SIZE, SIZE - 4, 0, &w, &h);
    ASSERT_NE(narrow, nullptr);
    // Position 60 of 64 leaves 4 columns of the 10 asked for. Later lookups must use this new w as
    // their row length.
    EXPECT_EQ(w, 4);
    EXPECT_EQ(At(narrow, w, 3, 1), BLUE);
    MemoryManager::Free(narrow);

    w = 4, h = 4;
    // At x = 64 no column is left, so the answer is null and there is nothing to free.
    EXPECT_EQ(Graphics::ReadScreenPixels(SIZE, SIZE, SIZE, 0, &w, &h), nullptr);

    // A position left of the window is read from there: the window's first column lands further in.
    Fill(0, 2, 0, 2, YELLOW);
    w = 8, h = 1;
    uint8_t* left = Graphics::ReadScreenPixels(SIZE, SIZE, -3, 2, &w, &h);
    ASSERT_NE(left, nullptr);
    // The width is not cut on this side: all 8 columns come back, unlike at the right edge.
    ASSERT_EQ(w, 8);
    // Window column 0 is expected in column 2 and window column 1 in column 3, so for a position
    // of -3 the read begins at window x = -2.
    EXPECT_EQ(At(left, w, 2, 0), YELLOW);
    EXPECT_EQ(At(left, w, 3, 0), BLACK);
    MemoryManager::Free(left);

    // In a window twice the room's size the region is read at its window position and cut back by its room
    // position, never beyond the width asked.
    CRoom room;
    room.width = SIZE / 2;
    room.height = SIZE / 2;
    Run_Room = &room;
    w = 20, h = 2;
    // Room position 12 is window position 24. In room terms 32 - 12 = 20 columns are left, exactly
    // the width asked for, so w stays 20.
    uint8_t* scaled = Graphics::ReadScreenPixels(SIZE / 2, SIZE / 2, SIZE / 2 - 20, 0, &w, &h);
    ASSERT_NE(scaled, nullptr);
    ASSERT_EQ(w, 20);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(At(scaled, w, 19, 0), GREEN);
    EXPECT_EQ(At(scaled, w, 19, 1), BLUE);
    MemoryManager::Free(scaled);
    w = 8, h = 1;
    // Room position 20 leaves 32 - 20 = 12 columns, but only 8 were asked for, so 8 must come back
    // and not 12.
    uint8_t* asked = Graphics::ReadScreenPixels(SIZE / 2, SIZE / 2, SIZE / 2 - 12, 0, &w, &h);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(w, 8);
    MemoryManager::Free(asked);
    // The room lives on this test's stack, so the global pointer is cleared before the room goes
    // away, and the grabs below work without scaling.
    Run_Room = nullptr;
    EXPECT_EQ(GR_D3D_GetPixel(SIZE, 3), 0u) << "outside the back buffer nothing is read";

    // Grabs: negative positions start at 0; a request right of the view bounds gives nothing.
    IBitmap* grab = GR_D3D_GrabScreen(-5, -5, 10, 10);
    ASSERT_NE(grab, nullptr);
    // Moving the start from -5 to 0 does not shrink the grab: it stays 10 x 10 and covers window
    // pixels 0 to 9.
    EXPECT_EQ(grab->GetWidth(), 10);
    EXPECT_EQ(grab->GetHeight(), 10);
    EXPECT_EQ(BitmapPixel(grab, 0, 0), GREEN);
    EXPECT_EQ(BitmapPixel(grab, 9, 1), BLUE);
    EXPECT_EQ(BitmapPixel(grab, 9, 2), BLACK);
    delete grab;
    EXPECT_EQ(GR_D3D_GrabScreen(SIZE + 10, 0, 10, 10), nullptr);
    // A size at the int range's end is cut to the bounds.
    grab = GR_D3D_GrabScreen(2, 2, INT32_MAX, INT32_MAX);
    // Adding 2 to the largest int would overflow, so the size has to be cut by what is left of the
    // bounds: 64 - 2 = 62 columns.
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->GetWidth(), SIZE - 2);
    delete grab;

    IBitmap* whole = GR_D3D_GrabWholeScreen();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetWidth(), SIZE);
    EXPECT_EQ(whole->GetHeight(), SIZE);
    delete whole;
}

// ---------------------------------------------------------------------------------------------------
// Surface copies
// ---------------------------------------------------------------------------------------------------

TEST_F(ReadBack, SurfaceCopiesWholeAndPartLandExactly)
{
    // Source: four 4 x 4 quadrants.
    int source = GR_Surface_Create(8, 8, -1);
    int destination = GR_Surface_Create(16, 16, -1);
    ASSERT_GE(source, 0);
    ASSERT_GE(destination, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, source));
    Fill(0, 0, 3, 3, GREEN);
    Fill(4, 0, 7, 3, BLUE);
    Fill(0, 4, 3, 7, YELLOW);
    Fill(4, 4, 7, 7, CYAN);
    ASSERT_TRUE(GR_Surface_ResetTarget());

    // A world transform, a view and a viewport that the copy must leave alone. The copy is a draw: it is
    // placed through the world transform, so (1, -1) and (-3, 7) land at (4, 4) and (0, 12).
    GR_D3D_TransformSetTranslation(3, 5, 0);
    GR_D3D_SetViewport(2, 3, 40, 50);
    GR_D3D_SetViewArea(1, 2, 40, 50, 0);
    GR_D3D_SetViewCullOff(false);
    // Holds five 4 x 4 matrices. Comparing them byte for byte means the copy has to put back the
    // exact values, not nearly equal ones.
    float before[5][16];
    std::memcpy(before, Graphics::GetMatrices(), sizeof before);

    Graphics::CopySurfaceRect(SurfaceTexture(destination), 1, -1, SurfaceTexture(source), 0, 0, 8, 8);
    // Takes only the source's blue quadrant, whose top-left corner is (4, 0).
    Graphics::CopySurfaceRect(SurfaceTexture(destination), -3, 7, SurfaceTexture(source), 4, 0, 4, 4);

    EXPECT_EQ(std::memcmp(before, Graphics::GetMatrices(), sizeof before), 0);
    int vx, vy, vw, vh;
    Graphics::GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vx, 2);
    EXPECT_EQ(vy, 3);
    EXPECT_EQ(vw, 40);
    EXPECT_EQ(vh, 50);
    GLint glViewport[4];
    g_GL.GetIntegerv(GL_VIEWPORT, glViewport);
    EXPECT_EQ(glViewport[0], 2);
    // OpenGL counts the viewport's y from the bottom edge: top 3 plus height 50 ends at 53, and 64
    // - 53 = 11.
    EXPECT_EQ(glViewport[1], SIZE - (3 + 50)) << "the window's viewport, turned upside down again";
    EXPECT_FALSE(GR_D3D_GetViewCullOff());
    // Framebuffer 0 is the window. Left on the destination surface, later drawing would go there.
    EXPECT_EQ(CurrentFramebuffer, 0u);

    std::vector<uint32_t> d = ReadSurface(destination, 0, 0, 16, 16);
    ASSERT_EQ(d.size(), 256u);
    auto px = [&](int x, int y) { return d[size_t(y) * 16 + x]; };
    // The whole copy covers 4 to 11 both ways, so (8, 4) is source pixel (4, 0). Pixels (3, 4) and
    // (12, 12) lie just outside and must still be transparent.
    EXPECT_EQ(px(4, 4), GREEN);
    EXPECT_EQ(px(7, 7), GREEN);
    EXPECT_EQ(px(8, 4), BLUE);
    EXPECT_EQ(px(11, 7), BLUE);
    EXPECT_EQ(px(4, 8), YELLOW);
    EXPECT_EQ(px(11, 11), CYAN);
    EXPECT_EQ(px(3, 4), 0u);
    EXPECT_EQ(px(12, 12), 0u);
    EXPECT_EQ(px(0, 12), BLUE) << "the part copy";
    EXPECT_EQ(px(3, 15), BLUE);
    // The part copy covers x 0 to 3 and y 12 to 15, so this is the first pixel to its right.
    EXPECT_EQ(px(4, 15), 0u);
    EXPECT_EQ(g_GL.GetError(), GLenum(GL_NO_ERROR));
    GR_D3D_TransformSetIdentity();
}

// ---------------------------------------------------------------------------------------------------
// Textures in memory, and refusals
// ---------------------------------------------------------------------------------------------------

int s_ReadPixelsCalls = 0;
// Takes the place of the driver's read in the function table. It only counts and leaves the
// caller's buffer untouched.
void CountingReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*)
{
    s_ReadPixelsCalls++;
}

TEST_F(ReadBack, TexturesInMemoryAreReadWithoutTheDriverAndOnlyInsideTheImage)
{
    std::vector<uint32_t> image(16);
    // The low byte of a pixel is its index in the image, so a value that is read back tells which
    // texel it came from.
    for (int i = 0; i < 16; i++) image[i] = 0xFF000000u | uint32_t(i);
    int id = GR_Texture_Create(4, 4, image.data(), 64);
    ASSERT_GE(id, 0);
    SGLTexture* texture = GR_Texture_GetGLTexture(id);
    // The texture has no OpenGL name yet, so its pixels exist only in memory and a framebuffer
    // read could not supply them.
    ASSERT_EQ(texture->texture, GL_NAME_NONE);

    s_ReadPixelsCalls = 0;
    auto saved = g_GL.ReadPixels;
    g_GL.ReadPixels = CountingReadPixels;
    uint8_t* part = Graphics::ReadTexturePixels(texture, 1, 2, 3, 2);
    uint8_t* outside = Graphics::ReadTexturePixels(texture, 2, 2, 3, 2);
    uint8_t* negative = Graphics::ReadTexturePixels(texture, -1, 0, 2, 2);
    // The real function goes back before the first check, because a failing ASSERT leaves the test
    // at once and would keep the counter in the table for later tests.
    g_GL.ReadPixels = saved;
    EXPECT_EQ(s_ReadPixelsCalls, 0);
    ASSERT_NE(part, nullptr);
    // Texel (1, 2) has index 2 * 4 + 1 = 9, and the part's last texel is (3, 3), index 15.
    EXPECT_EQ(At(part, 3, 0, 0), 0xFF000009u);
    EXPECT_EQ(At(part, 3, 2, 1), 0xFF00000Fu);
    // Columns 2 to 4 reach one past a width of 4. Such a request is refused whole, not clipped as
    // screen regions are.
    EXPECT_EQ(outside, nullptr);
    EXPECT_EQ(negative, nullptr);
    MemoryManager::Free(part);

    EXPECT_EQ(Graphics::ReadSurfacePixels(nullptr, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(Graphics::ReadSurfacePixels(texture, 0, 0, 1, 1), nullptr) << "not a render target";
    EXPECT_EQ(GR_Surface_GrabBitmap(12345, 0, 0, 4, 4), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// PNG and BMP files
// ---------------------------------------------------------------------------------------------------

class ImageFiles : public TempSaveArea {};

// Returns an empty string when the pipe cannot be opened. The exit status is not looked at, so a
// command that fails shows only by its text.
std::string CommandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
    return out;
}

TEST_F(ImageFiles, PngIsWrittenToTheSaveAreaAndDecodesToThePixels)
{
    const int w = 5, h = 3;
    std::vector<uint32_t> pixels(w * h);
    // Every pixel differs in all three colour bytes, up to 14 * 0x010203 = 0x0E1C2A without a
    // carry between bytes. Alpha stays at one half, so dropped or multiplied-in alpha would change
    // the result.
    for (int i = 0; i < w * h; i++) pixels[i] = 0x80000000u | uint32_t(i * 0x010203);
    ASSERT_TRUE(write_png_file("shots/grab.png", reinterpret_cast<const uint8_t*>(pixels.data()), w, h));
    std::string path = SaveDir() + "shots/grab.png";
    ASSERT_TRUE(std::filesystem::exists(path));

    int size = 0;
    void* bytes = LoadSave_ReadSaveFile("shots/grab.png", &size);
    ASSERT_NE(bytes, nullptr);
    int dw = 0, dh = 0;
    uint8_t* decoded = LoadPNGFromMemory(bytes, size, &dw, &dh, false);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_EQ(std::memcmp(decoded, pixels.data(), pixels.size() * 4), 0);
    // The decoded pixels are given back through the loader's own call and not MemoryManager::Free,
    // and only after the comparison has used them.
    FreeLoadedPNG();
    MemoryManager::Free(bytes);

    // ImageMagick's identify, which has to be installed, serves as a second reader independent of
    // the engine's own decoder. The format has no line break, so the text must match exactly.
    EXPECT_EQ(CommandOutput("identify -format '%w %h %m' '" + path + "' 2>&1"), "5 3 PNG");
}

TEST_F(ImageFiles, FailedPngWritesAreReportedAndLeaveNothingBehind)
{
    const uint32_t pixel = 0xFF0000FFu;
    const auto* rgba = reinterpret_cast<const uint8_t*>(&pixel);
    // A folder where the file should be.
    std::filesystem::create_directories(SaveDir() + "taken.png");
    EXPECT_FALSE(write_png_file("taken.png", rgba, 1, 1));
    // The failed write must not have removed or replaced the folder that was in its way.
    EXPECT_TRUE(std::filesystem::is_directory(SaveDir() + "taken.png"));
    // A file where the folder should be: the folder cannot be made.
    WriteRaw(SaveDir() + "plain", "x");
    EXPECT_FALSE(write_png_file("plain/shot.png", rgba, 1, 1));
    EXPECT_EQ(ReadRaw(SaveDir() + "plain"), "x");
    // Names that leave the save area, empty names and unusable images.
    EXPECT_FALSE(write_png_file("../escape.png", rgba, 1, 1));
    EXPECT_FALSE(std::filesystem::exists(root + "/home/.config/escape.png"));
    EXPECT_FALSE(write_png_file("", rgba, 1, 1));
    EXPECT_FALSE(write_png_file("zero.png", rgba, 0, 1));
    EXPECT_FALSE(write_png_file("null.png", nullptr, 1, 1));
    EXPECT_FALSE(std::filesystem::exists(SaveDir() + "zero.png"));
}

TEST(ImageBMP, HeaderRowsBottomUpAndPadding)
{
    // 3 x 2 pixels, 4 bytes apart: rows of 9 bytes padded to 12.
    const uint32_t pixels[6] = {0x11030201u, 0x22060504u, 0x33090807u, 0x440C0B0Au, 0x550F0E0Du, 0x66121110u};
    int size = 0;
    uint8_t* bmp = GR_EncodeBMP(reinterpret_cast<const uint8_t*>(pixels), 3, 2, &size, 4);
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(size, 54 + 24);
    // Puts a little-endian number together byte by byte, since the header fields at 2, 6, 10 and
    // so on are not aligned for a 32-bit read. The top byte is widened first so that its shift
    // stays unsigned.
    auto u32 = [&](int at) {
        return uint32_t(bmp[at]) | bmp[at + 1] << 8 | bmp[at + 2] << 16 | uint32_t(bmp[at + 3]) << 24;
    };
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(2), 78u);
    EXPECT_EQ(u32(6), 0u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 3u);
    // A positive height means that the rows are stored from the bottom up, which the row bytes
    // below confirm.
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
    EXPECT_EQ(bmp[28] | bmp[29] << 8, 24);
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), 24u);
    // The lower source row, starting with 0x0A, comes first. The three bytes of a pixel keep their
    // source order, and three zeros pad 9 bytes to 12.
    const uint8_t rows[24] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0, 0, 0,
                              0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bmp + 54, rows, 24), 0);
    MemoryManager::Free(bmp);

    // A packed 3-byte step reads the same pixels.
    const uint8_t packed[6] = {1, 2, 3, 4, 5, 6};
    bmp = GR_EncodeBMP(packed, 2, 1, &size, 3);
    ASSERT_NE(bmp, nullptr);
    // Two pixels take 6 bytes, padded to the next multiple of 4, which is 8.
    EXPECT_EQ(size, 54 + 8);
    EXPECT_EQ(std::memcmp(bmp + 54, "\x01\x02\x03\x04\x05\x06\x00\x00", 8), 0);
    MemoryManager::Free(bmp);
    EXPECT_EQ(GR_EncodeBMP(packed, 0, 1, &size, 3), nullptr);
    // A refused image also sets the size to 0, so the 62 from the call before does not remain.
    EXPECT_EQ(size, 0);
}

}  // namespace
