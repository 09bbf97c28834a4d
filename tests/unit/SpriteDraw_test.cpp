// SpriteDraw: sprite frames through the textured-quad layer: which frame, culling against the view,
// the variants that draw nothing, failure messages, and on a real driver the pixels of a sprite drawn
// with origin, scale, rotation, blend colour and alpha.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "DrawCapture.h"
#include "ObjectWorld.h"
#include "Files/Object/Event_Names.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Platform/Linux/TFormM.h"
#include "RealGLFixture.h"
#include "datafile/SpritePayloads.h"
#include "Files/Base/Matrix.h"
#include "Files/Sprite/Sprite_Vector.h"

namespace {

// A sprite of frames cut from rows of colour letters: 'r' red, 'g' green, 'w' white, '.' transparent;
// each pixel word holds the bytes red, green, blue, alpha in memory order, as textures upload them.
void MakeSprite(CSprite& sprite, const std::vector<std::string>& rows, int frames, int xorig, int yorig)
{
    std::vector<uint32_t> pixels;
    for (const std::string& row : rows) {
        for (char c : row) {
            pixels.push_back(c == 'r' ? 0xFF0000FFu : c == 'g' ? 0xFF00FF00u : c == 'w' ? 0xFFFFFFFFu : 0u);
        }
    }
    testing::internal::CaptureStdout();
    sprite.CreateFromPixels(pixels.data(), int(rows[0].size()), int(rows.size()), frames, true, true, false, xorig,
                            yorig, true);
    testing::internal::GetCapturedStdout();
}

// ---------------------------------------------------------------------------------------------------
// Recorded draws
// ---------------------------------------------------------------------------------------------------

class SpriteDraw : public DrawCapture::Fixture {
protected:
    void SetUp() override
    {
        DrawCapture::Fixture::SetUp();
        g_GraphicsDisplay.viewCullOff = false;
        g_GraphicsDisplay.cullRectDirty = false;
        g_GraphicsDisplay.cullRect[0] = g_GraphicsDisplay.cullRect[1] = 0;
        g_GraphicsDisplay.cullRect[2] = g_GraphicsDisplay.cullRect[3] = 64;
    }

    void TearDown() override
    {
        g_GraphicsDisplay.cullRectDirty = true;
        GR_Texture_FreeAll();
        DrawCapture::Fixture::TearDown();
    }

    static int Vertices()
    {
        int count = 0;
        for (const DrawCapture::Draw& draw : Flushed()) count += draw.count;
        DrawCapture::Draws().clear();
        return count;
    }
};

TEST_F(SpriteDraw, CullingUsesTheScaledRadius)
{
    CSprite dot;
    MakeSprite(dot, {"w"}, 1, 0, 0);
    ASSERT_EQ(dot.GetMaxRadius(), 2);
    // 1000 pixels left of the cull rectangle: a scaled radius of 999 is skipped, 1000 is drawn.
    dot.Draw(0, -1000, 10, 499.5f, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Vertices(), 0);
    dot.Draw(0, -1000, 10, 500, 1, 0, 0xFFFFFF, 1);
    EXPECT_GT(Vertices(), 0);
    // Switched off, or in 3-D, nothing is culled.
    g_GraphicsDisplay.viewCullOff = true;
    dot.Draw(0, -5000, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_GT(Vertices(), 0);
    g_GraphicsDisplay.viewCullOff = false;
    dot.DrawSimple(0, -5000, 10);
    EXPECT_EQ(Vertices(), 0);
    // A NaN position fails every comparison and is skipped.
    dot.Draw(0, NAN, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Vertices(), 0);
}

// A vector sprite of one triangle filled with a raw 32-bit bitmap of that size (definition 0).
std::vector<uint8_t> BitmapFillPayload(uint32_t width, uint32_t height)
{
    DataFile::VectorDefinition bitmap;
    bitmap.type = 2;
    bitmap.id = 7;
    bitmap.bitmapKind = 6;  // 32-bit pixels as they stand
    bitmap.width = width;
    bitmap.height = height;
    bitmap.data.assign(size_t(width) * height * 4, 0xFF);
    DataFile::VectorDefinition shape;
    shape.id = 1;
    DataFile::VectorFill fill;
    fill.type = 3;
    fill.bitmapId = 7;
    DataFile::VectorPath path;
    path.fillStyle = 0;
    path.fillPoints = {0, 0, 4, 0, 4, 2};
    path.fillTriangles = {0, 1, 2};
    shape.groups = {DataFile::VectorStyleGroup{{fill}, {}, {path}}};
    DataFile::VectorSprite v;
    v.definitions = {bitmap, shape};
    v.frames = {DataFile::VectorFrame{}};
    v.frames[0].placements = {DataFile::VectorPlacement{}};
    v.frames[0].placements[0].definition = 1;
    return DataFile::VectorPayload(v);
}

// A bitmap fill maps shape units to bitmap pixels and then to texture coordinates by the bitmap's size:
// the far corner of a 4 x 2 bitmap is at u = 1, v = 1.
TEST_F(SpriteDraw, VectorBitmapFillCoversItsBitmapOnce)
{
    std::vector<uint8_t> payload = BitmapFillPayload(4, 2);
    CSprite sprite;
    const char* error = "";
    ASSERT_TRUE(sprite.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) << error;

    float identity[16];
    Matrix_Identity(identity);
    const int32_t channels[4] = {255, 255, 255, 255};
    const SVectorPlacement* place = &sprite.GetVectorTimeline()->frames[0].placements[0];
    ASSERT_EQ(sprite.DrawVectorShape(place, identity, identity, channels, channels, false), 1);
    const std::vector<DrawCapture::Draw>& draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].count, 3);
    const SVertex& corner = draws[0].At<SVertex>(2);
    EXPECT_FLOAT_EQ(corner.x, 4.0f);
    EXPECT_FLOAT_EQ(corner.u, 1.0f);
    EXPECT_FLOAT_EQ(corner.v, 1.0f);
}

// A raw bitmap whose pixels are all there gets its texture however wide it is.
TEST_F(SpriteDraw, AWideRawBitmapGetsItsTexture)
{
    std::vector<uint8_t> payload = BitmapFillPayload(20000, 1);
    CSprite sprite;
    const char* error = "";
    ASSERT_TRUE(sprite.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) << error;
    float identity[16];
    Matrix_Identity(identity);
    const int32_t channels[4] = {255, 255, 255, 255};
    const SVectorPlacement* place = &sprite.GetVectorTimeline()->frames[0].placements[0];
    EXPECT_EQ(sprite.DrawVectorShape(place, identity, identity, channels, channels, false), 1);
}

// A fill that has no texture (a bitmap fill naming a later definition, a gradient of an unknown kind) draws
// nothing, and the path's line is drawn all the same.
TEST_F(SpriteDraw, AFillWithoutATextureStillDrawsItsLine)
{
    DataFile::VectorFill laterBitmap;
    laterBitmap.type = 3;
    laterBitmap.bitmapId = 7;
    DataFile::VectorFill unknownGradient;
    unknownGradient.type = 2;
    unknownGradient.gradientKind = 5;
    unknownGradient.stops = {{0, DataFile::VectorColour(255, 0, 0)}, {255, DataFile::VectorColour(0, 0, 255)}};
    for (const DataFile::VectorFill& fill : {laterBitmap, unknownGradient}) {
        SCOPED_TRACE(fill.type);
        DataFile::VectorDefinition shape;
        shape.id = 1;
        DataFile::VectorPath path;
        path.fillStyle = 0;
        path.lineColour = 0;
        path.fillPoints = {0, 0, 40, 0, 40, 20};
        path.fillTriangles = {0, 1, 2};
        path.linePoints = {0, 0, 40, 0, 40, 2};
        path.lineTriangles = {0, 1, 2};
        shape.groups = {DataFile::VectorStyleGroup{{fill}, {DataFile::VectorColour(0, 255, 0)}, {path}}};
        DataFile::VectorDefinition bitmap;
        bitmap.type = 2;
        bitmap.id = 7;
        bitmap.bitmapKind = 6;
        bitmap.width = 1;
        bitmap.height = 1;
        bitmap.data.assign(4, 0xFF);
        DataFile::VectorSprite v;
        v.definitions = {shape, bitmap};
        v.frames = {DataFile::VectorFrame{}};
        v.frames[0].placements = {DataFile::VectorPlacement{}};
        std::vector<uint8_t> payload = DataFile::VectorPayload(v);
        CSprite sprite;
        const char* error = "";
        ASSERT_TRUE(sprite.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) << error;

        float identity[16];
        Matrix_Identity(identity);
        const int32_t channels[4] = {255, 255, 255, 255};
        const SVectorPlacement* place = &sprite.GetVectorTimeline()->frames[0].placements[0];
        EXPECT_EQ(sprite.DrawVectorShape(place, identity, identity, channels, channels, false), 1);
        const std::vector<DrawCapture::Draw>& draws = Flushed();
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(draws[0].count, 3);
        EXPECT_FLOAT_EQ(draws[0].At<SVertex>(2).y, 2.0f);  // the line's point, not the fill's
        DrawCapture::Draws().clear();
    }
}

// The colour mask and stencil reference in force at each batch draw, with the x of its second vertex.
struct MaskedDraw {
    float x;
    double colourMask, stencilRef;
};
std::vector<MaskedDraw>& MaskedDraws()
{
    static std::vector<MaskedDraw> draws;
    return draws;
}
void CaptureMaskedDraw(GLenum mode, GLint first, GLsizei count)
{
    DrawCapture::CaptureDrawArrays(mode, first, count);
    MaskedDraw draw{DrawCapture::Draws().back().At<SVertex>(1).x, -1, -1};
    for (const RecordingGL::Call& call : RecordingGL::State().calls) {
        if (call.name == "ColorMask") draw.colourMask = call.args[0];
        if (call.name == "StencilFunc") draw.stencilRef = call.args[1];
    }
    MaskedDraws().push_back(draw);
}

// A vector shape of one filled triangle, (0, 0), (side, 0), (side, side) in shape units.
DataFile::VectorDefinition TriangleShape(float side)
{
    DataFile::VectorDefinition shape;
    DataFile::VectorFill fill;
    DataFile::VectorPath path;
    path.fillStyle = 0;
    path.fillPoints = {0, 0, side, 0, side, side};
    path.fillTriangles = {0, 1, 2};
    shape.groups = {DataFile::VectorStyleGroup{{fill}, {}, {path}}};
    return shape;
}

// However many clip shapes are in force, each only marks the stencil: 70 nested masks are never drawn in
// colour, and the shape under them is drawn against all 70.
TEST_F(SpriteDraw, EveryNestedClipShapeOnlyMarksTheStencil)
{
    constexpr int MASKS = 70;
    // Clip shapes reach 2 pixels right of the origin, the shape shown 4.
    DataFile::VectorSprite v;
    v.definitions = {TriangleShape(40), TriangleShape(80)};
    v.definitions[1].id = 1;
    v.frames = {DataFile::VectorFrame{}};
    for (int k = 0; k < MASKS; k++) {
        DataFile::VectorPlacement mask;
        mask.depth = k + 1;
        mask.clipDepth = 1000;
        v.frames[0].placements.push_back(mask);
    }
    DataFile::VectorPlacement shown;
    shown.definition = 1;
    shown.depth = MASKS + 1;
    v.frames[0].placements.push_back(shown);
    std::vector<uint8_t> payload = DataFile::VectorPayload(v);
    CSprite sprite;
    const char* error = "";
    ASSERT_TRUE(sprite.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) << error;

    MaskedDraws().clear();
    g_GL.DrawArrays = &CaptureMaskedDraw;
    sprite.DrawVector(0, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    Graphics::Flush();
    int marks = 0, shown_draws = 0;
    for (const MaskedDraw& draw : MaskedDraws()) {
        if (draw.x < 13) {
            marks++;
            EXPECT_EQ(draw.colourMask, 0) << "a clip shape drawn in colour";
        } else {
            shown_draws++;
            EXPECT_EQ(draw.colourMask, 1);
            EXPECT_EQ(draw.stencilRef, MASKS);
        }
    }
    EXPECT_GE(marks, MASKS);  // each marked on its own (the closing unmarks share one batch)
    EXPECT_EQ(shown_draws, 1);
}

int s_VerticesDrawn = 0;
void CountDrawArrays(GLenum, GLint, GLsizei count) { s_VerticesDrawn += count; }
void CountDrawElements(GLenum, GLsizei count, GLenum, const void*) { s_VerticesDrawn += count; }

// A vector sprite tiled over its clip draws every tile, a million and more of them; only a tile with no positive
// finite size, or a clip that gives no count, draws nothing.
TEST_F(SpriteDraw, ATiledVectorSpriteDrawsEveryTile)
{
    // One triangle in a 1 x 1 pixel frame (20 x 20 shape units).
    DataFile::VectorSprite v;
    v.definitions = {TriangleShape(20)};
    v.bounds = {0, 20, 0, 20};
    v.frames = {DataFile::VectorFrame{}};
    v.frames[0].placements = {DataFile::VectorPlacement{}};
    std::vector<uint8_t> payload = DataFile::VectorPayload(v);
    CSprite sprite;
    const char* error = "";
    ASSERT_TRUE(sprite.LoadVector(payload.data(), uint32_t(payload.size()), 0, 0, &error)) << error;
    ASSERT_EQ(sprite.GetWidth(), 1);

    g_GL.DrawArrays = &CountDrawArrays;
    g_GL.DrawElements = &CountDrawElements;
    auto drawn = [&](float xscale, float clipWidth, float clipHeight) {
        s_VerticesDrawn = 0;
        sprite.DrawTiledVector(0, 0, 0, xscale, 0.1f, 0, 0, clipWidth, clipHeight, 0xFFFFFF, 1);
        Graphics::Flush();
        return s_VerticesDrawn;
    };
    int one = drawn(0.1f, 0, 0);  // a single column and row
    ASSERT_GT(one, 0);
    // Tiles a tenth of a pixel square over 100 x 100 pixels: 1001 columns of 1001 rows.
    EXPECT_EQ(drawn(0.1f, 100, 100), 1001 * 1001 * one);
    EXPECT_EQ(drawn(NAN, 100, 100), 0);
    EXPECT_EQ(drawn(INFINITY, 100, 100), 0);
    EXPECT_EQ(drawn(0.1f, NAN, 100), 0);
    EXPECT_EQ(drawn(0.1f, 1e30f, 100), 0) << "columns past the int range";
    EXPECT_EQ(drawn(0.1f, -1e30f, 100), 0);
}

TEST_F(SpriteDraw, VariantsThatDrawNothingAndFailures)
{
    CSprite strip;
    MakeSprite(strip, {"rgwr"}, 4, 0, 0);
    // Frames wrap: 5 is frame 1, -1 the last.
    EXPECT_EQ(strip.GetFrameEntry(5), strip.GetFrameEntry(1));
    EXPECT_EQ(strip.GetFrameEntry(-1), strip.GetFrameEntry(3));
    EXPECT_EQ(strip.GetTexture(-1), strip.GetTexture(3));
    EXPECT_NE(strip.GetTexture(0), strip.GetTexture(1));

    strip.DrawStretched(0, 0, 0, 0, 10, 0xFFFFFF, 1);
    EXPECT_EQ(Vertices(), 0);
    strip.DrawStretched(0, 0, 0, 2, 2, 0xFFFFFF, 1);
    EXPECT_GT(Vertices(), 0);
    CSprite empty;
    empty.Draw(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    empty.DrawPos(0, 0, 0, 1, 0, 1, 1, 0, 1, 0xFFFFFF, 1);
    EXPECT_EQ(Vertices(), 0);

    // A frame whose texture is gone reports the sprite by name, once per call.
    strip.SetName("spr_strip");
    strip.FreeTextures();
    testing::internal::CaptureStdout();
    strip.DrawPart(0, 0, 0, 1, 1, 10, 10, 1, 1, 0xFFFFFF, 1);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "Error attempting to draw sprite spr_strip\n");
}

TEST(SpriteDrawHelpers, ColourWithAlphaAndFloatWrap)
{
    EXPECT_EQ(Colour_WithAlpha(0x123456, 0.5f), 0x7F123456u);
    EXPECT_EQ(Colour_WithAlpha(0xFF123456, 2.0f), 0xFF123456u);
    EXPECT_EQ(Colour_WithAlpha(0x123456, -1.0f), 0x00123456u);
    EXPECT_FLOAT_EQ(FloatWrap(-3, 10), 7);
    EXPECT_FLOAT_EQ(FloatWrap(5, 0), 5);
}

// ---------------------------------------------------------------------------------------------------
// Pixels on a real driver
// ---------------------------------------------------------------------------------------------------

constexpr int SIZE = RealGL::SIZE;

class SpriteDrawRealGL : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
        Graphics_ResetActiveTexture();
        Draw_ResetState();
        GR_D3D_TransformSetIdentity();
        GR_D3D_SetProjectionOrtho(0, 0, SIZE, SIZE, 0);
        g_GraphicsDisplay.viewCullOff = true;
        Graphics::ClearAll(static_cast<int>(0xFF000000u));
    }

    void TearDown() override
    {
        g_GraphicsDisplay.viewCullOff = false;
        if (RealGL::Context().context != EGL_NO_CONTEXT) GR_Texture_FreeAll();
        RealGL::Fixture::TearDown();
    }

    static uint32_t RoomPixel(int x, int y) { return Pixel(x, SIZE - 1 - y); }

    // A 4 x 4 frame: a red quarter top left, the rest white; origin at its centre.
    static void Quarters(CSprite& sprite) { MakeSprite(sprite, {"rrww", "rrww", "wwww", "wwww"}, 1, 2, 2); }
};

TEST_F(SpriteDrawRealGL, OriginScaleAndRotationPlaceTheFrame)
{
    CSprite sprite;
    Quarters(sprite);
    // Scale 4 about the origin: the frame covers 16..31 around (24, 24), the red quarter 16..23.
    sprite.Draw(0, 24, 24, 4, 4, 0, 0xFFFFFF, 1);
    // Turned 90 degrees counter-clockwise: the red quarter moves to the bottom left.
    sprite.Draw(0, 48, 24, 4, 4, 90, 0xFFFFFF, 1);
    // Mirrored by a negative xscale: the red quarter is top right.
    sprite.Draw(0, 24, 48, -4, 4, 0, 0xFFFFFF, 1);
    Graphics::Flush();

    EXPECT_EQ(RoomPixel(18, 18), 0xFF0000FFu);  // red (bytes R, G, B, A)
    EXPECT_EQ(RoomPixel(28, 18), 0xFFFFFFFFu);
    EXPECT_EQ(RoomPixel(28, 28), 0xFFFFFFFFu);
    EXPECT_EQ(RoomPixel(15, 18), 0xFF000000u);  // left of the frame
    EXPECT_EQ(RoomPixel(32, 24), 0xFF000000u);

    EXPECT_EQ(RoomPixel(42, 28), 0xFF0000FFu);
    EXPECT_EQ(RoomPixel(42, 18), 0xFFFFFFFFu);
    EXPECT_EQ(RoomPixel(52, 28), 0xFFFFFFFFu);

    EXPECT_EQ(RoomPixel(28, 42), 0xFF0000FFu);
    EXPECT_EQ(RoomPixel(18, 42), 0xFFFFFFFFu);
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SpriteDrawRealGL, BlendColourAndAlphaTintTheFrame)
{
    CSprite sprite;
    Quarters(sprite);
    // Blend 0xBBGGRR = blue, half alpha over black: white becomes half blue, red becomes black.
    sprite.Draw(0, 24, 24, 4, 4, 0, 0xFF0000, 0.5f);
    // Stretched to 8 x 16 from (40, 8), full alpha, green blend.
    sprite.DrawStretched(0, 40, 8, 8, 16, 0x00FF00, 1);
    Graphics::Flush();

    uint32_t tinted = RoomPixel(28, 28);
    EXPECT_EQ(tinted & 0xFFFFu, 0u);
    EXPECT_LE(std::abs(int((tinted >> 16) & 0xFF) - 127), 1);
    EXPECT_EQ(RoomPixel(18, 18) & 0xFFFFFFu, 0u);

    EXPECT_EQ(RoomPixel(42, 12) & 0xFFFFFFu, 0u);       // red under a green blend
    EXPECT_EQ(RoomPixel(46, 20) & 0xFFFFFFu, 0x00FF00u);  // white under a green blend
    EXPECT_EQ(RoomPixel(48, 20), 0xFF000000u);            // right of the 8 pixels
    EXPECT_EQ(RoomPixel(44, 24), 0xFF000000u);            // below the 16 pixels
}

// A room on a real driver: an instance whose object has no Draw event shows its sprite; one whose object
// has a Draw event runs it instead.
class RoomSpritesRealGL : public ObjectWorld {
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        if (!RealGL::Prepare()) GTEST_SKIP() << RealGL::Context().failure;
        Graphics_ResetActiveTexture();
        Draw_ResetState();
        GR_D3D_TransformSetIdentity();
        GR_D3D_SetProjectionOrtho(0, 0, SIZE, SIZE, 0);
        g_GraphicsDisplay.viewCullOff = true;
        // A window and a room of the context's size: the application surface matches the window.
        m_savedWindow = g_WindowSize;
        g_WindowSize.width = g_WindowSize.height = SIZE;
        m_room.width = m_room.height = SIZE;
        Run_InitGlobals();
        Room_UpdateWindowSize();
    }

    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) {
            GR_Surface_FreeAll();
            g_WindowSize = m_savedWindow;
            g_GraphicsDisplay.viewCullOff = false;
            Sprite_FreeAll();
            GR_Texture_FreeAll();
            RealGL::Release();
        }
        ObjectWorld::TearDown();
    }

    SWindowSizeState m_savedWindow = {};
};

TEST_F(RoomSpritesRealGL, AnInstanceWithoutADrawEventShowsItsSprite)
{
    const std::vector<uint32_t> green(16, 0xFF00FF00u);
    testing::internal::CaptureStdout();
    int sprite = Sprite_CreateFromPixels(green.data(), 4, 4, 1, false, false, 2, 2);
    testing::internal::GetCapturedStdout();
    int plain = AddObject();
    int drawing = AddObject();
    Define(drawing, EVENT_DRAW, EVENT_DRAW_NORMAL, Nothing);
    CInstance* shown = AddInstance(plain);
    shown->SetPosition(12, 12);
    shown->SetSpriteIndex(sprite);
    CInstance* scaled = AddInstance(plain);
    scaled->SetPosition(40, 12);
    scaled->SetSpriteIndex(sprite);
    scaled->SetImageScaleX(2);
    scaled->i_imageblend = 0x0000FF;
    CInstance* hidden = AddInstance(drawing);
    hidden->SetPosition(12, 40);
    hidden->SetSpriteIndex(sprite);
    DrawRoom();  // cleared to the room's grey first
    Graphics::Flush();

    auto roomPixel = [](int x, int y) { return RealGL::ReadPixel(x, SIZE - 1 - y); };
    EXPECT_EQ(roomPixel(11, 11), 0xFF00FF00u);  // the frame covers 10..13 around its origin
    EXPECT_EQ(roomPixel(13, 13), 0xFF00FF00u);
    const uint32_t grey = 0xFFC0C0C0u;
    EXPECT_EQ(roomPixel(14, 12), grey);
    EXPECT_EQ(roomPixel(37, 12) & 0xFFFFFFu, 0u);  // green under a red blend, 8 pixels wide
    EXPECT_EQ(roomPixel(35, 12), grey);
    EXPECT_EQ(roomPixel(12, 40), grey);  // its Draw event draws nothing
}

// The default look of an instance whose image_index is -0.5: the loop that merges tiles (or particle
// systems) with the instances floors it to frame -1, taken modulo the frame count; the loop of instances
// alone truncates it to frame 0.
TEST_F(RoomSpritesRealGL, ANegativeImageIndexPicksTheFrameOfTheDrawLoop)
{
    const uint32_t green = 0xFF00FF00u, white = 0xFFFFFFFFu;
    std::vector<uint32_t> strip(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) strip[size_t(y * 8 + x)] = x < 4 ? green : white;
    testing::internal::CaptureStdout();
    int sprite = Sprite_CreateFromPixels(strip.data(), 8, 4, 2, false, false, 2, 2);
    testing::internal::GetCapturedStdout();
    CInstance* inst = AddInstance(AddObject());
    inst->SetPosition(12, 12);
    inst->SetSpriteIndex(sprite);
    inst->i_imageindex = -0.5f;
    auto roomPixel = [](int x, int y) { return RealGL::ReadPixel(x, SIZE - 1 - y); };

    DrawRoom();
    Graphics::Flush();
    EXPECT_EQ(roomPixel(12, 12), green) << "instances alone: frame 0";

    STile tile{};
    tile.background = -1;  // draws nothing; the room now has a tile
    tile.visible = true;
    m_room.AddTile(&tile);
    DrawRoom();
    Graphics::Flush();
    EXPECT_EQ(roomPixel(12, 12), white) << "with a tile: frame -1, the last";
}

}  // namespace
