// The 3-D builtins on a real driver: a lit, fogged, textured block against colours worked out from the
// lighting and fog equations; a model saved, loaded and drawn against the same primitives drawn directly;
// a frozen vertex buffer against the same triangles through the batch; 3-D vertices of the draw white
// against the same vertices drawn with their colours as vertex inputs; shapes out of view against the same
// scene without them.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "RealGLFixture.h"

namespace {

constexpr int SIZE = RealGL::SIZE;

using Picture = std::vector<uint32_t>;

class D3DRealGL : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
        Graphics_ResetActiveTexture();
        glGenTextures(1, &m_White);
        glBindTexture(GL_TEXTURE_2D, m_White);
        const uint32_t white = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Draw_ResetState();
        D3D_ResetState();
        Builtin_FreeAll();
        Init3DFunctions();
        InitVertexFormatFunctions();
        InitVertexBufferFunctions();
        GR_D3D_TransformStackClear();
        GR_D3D_TransformSetIdentity();
    }

    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) {
            GR_D3D_Set3DMode(false);
            GR_D3D_SetFog(false, 0, 0, 0);
            GR_D3D_SetLighting(false);
            Graphics::Flush();
            glDeleteTextures(1, &m_White);
            Model_FreeAll();
            VertexBuffer_FreeAll();
            VertexFormat_Reset();
            Builtin_FreeAll();
        }
        RealGL::Fixture::TearDown();
    }

    // The camera of the game's rooms: a perspective look at the origin from 100 units down the z axis.
    static void Camera()
    {
        CallBuiltin("d3d_start", {});
        CallBuiltin("d3d_set_projection_ext", {Real(0), Real(0), Real(100), Real(0), Real(0), Real(0), Real(0),
                                               Real(1), Real(0), Real(60), Real(1), Real(1), Real(1000)});
    }

    static Picture Grab()
    {
        Graphics::Flush();
        Picture p(SIZE * SIZE);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // With D3D_TEST_PICTURES set to a folder, the picture is written there as a PNG to look at.
    static void Keep(const Picture& p, const char* name)
    {
        const char* folder = getenv("D3D_TEST_PICTURES");
        if (folder == nullptr) return;
        std::string path = std::string(folder) + "/" + name + ".png";
        FILE* file = fopen(path.c_str(), "wb");
        if (file == nullptr) return;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, SIZE, SIZE, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = SIZE - 1; y >= 0; y--)
            png_write_row(png, reinterpret_cast<png_const_bytep>(&p[static_cast<size_t>(y) * SIZE]));
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        fclose(file);
    }

    // The pictures of draw(true), which draws each of its count pieces on its own, and of draw(false), whose
    // pieces must all reach GL in one flush of the batch (the picture's own).
    template <typename Draw>
    static void DrawAloneAndBatched(Draw draw, int count, Picture& alone, Picture& batched)
    {
        Graphics::ClearAll(static_cast<int>(0xFF000000u));
        Graphics::ResetFlushCount();
        draw(true);
        EXPECT_EQ(Graphics::DrawnBatchCount(), count);
        alone = Grab();
        Graphics::ClearAll(static_cast<int>(0xFF000000u));
        Graphics::ResetFlushCount();
        draw(false);
        batched = Grab();
        EXPECT_EQ(Graphics::DrawnBatchCount(), 1);
    }

    static int Channel(uint32_t pixel, int index) { return static_cast<int>((pixel >> (index * 8)) & 0xFF); }

    // The largest difference of any channel between two pictures.
    static int Difference(const Picture& a, const Picture& b)
    {
        int worst = 0;
        for (size_t i = 0; i < a.size(); i++)
            for (int c = 0; c < 4; c++) worst = std::max(worst, std::abs(Channel(a[i], c) - Channel(b[i], c)));
        return worst;
    }

    static int Covered(const Picture& p, uint32_t background)
    {
        int n = 0;
        for (uint32_t pixel : p) n += pixel != background;
        return n;
    }

    GLuint m_White = 0;
};

TEST_F(D3DRealGL, ALitFoggedTexturedBlockHasTheWorkedOutColours)
{
    const uint8_t texel[4] = {200, 100, 50, 255};
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; i++) pixels.insert(pixels.end(), texel, texel + 4);
    int texture = GR_Texture_Create(2, 2, pixels.data(), 16);
    ASSERT_GE(texture, 0);

    Draw_SetColour(0xFFFFFF);
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    Camera();
    // Two opposite lights of grey 128 and an ambient grey of 32: whichever face of the thin block is in
    // front gets one light full on.
    CallBuiltin("d3d_light_define_ambient", {Real(0x202020)});
    CallBuiltin("d3d_light_define_direction", {Real(0), Real(0), Real(0), Real(1), Real(0x808080)});
    CallBuiltin("d3d_light_define_direction", {Real(1), Real(0), Real(0), Real(-1), Real(0x808080)});
    CallBuiltin("d3d_light_enable", {Real(0), Real(1)});
    CallBuiltin("d3d_light_enable", {Real(1), Real(1)});
    CallBuiltin("d3d_set_lighting", {Real(1)});
    // Red fog from 50 to 150 units in front of the camera: the block, 100 away, is half fogged.
    CallBuiltin("d3d_set_fog", {Real(1), Real(0x0000FF), Real(50), Real(150)});
    CallBuiltin("d3d_draw_block", {Real(-20), Real(-20), Real(-0.05), Real(20), Real(20), Real(0.05),
                                   Real(texture), Real(1), Real(1)});
    Picture lit = Grab();
    Keep(lit, "lit_fogged_block");

    // The draw colour white carries bit 0 clear, so its red is 254.
    const double vertex[3] = {254 / 255.0, 1, 1};
    const double fog[3] = {1, 0, 0};
    const double f = (100.0 - 50.0) / 100.0;
    uint32_t centre = lit[static_cast<size_t>(SIZE / 2) * SIZE + SIZE / 2];
    for (int c = 0; c < 3; c++) {
        double litColour = std::min(1.0, 128 / 255.0 * vertex[c] + 32 / 255.0);
        double textured = litColour * texel[c] / 255.0;
        double expected = (textured * (1 - f) + fog[c] * f) * 255.0;
        EXPECT_NEAR(Channel(centre, c), expected, 2.0) << "channel " << c;
    }
    EXPECT_EQ(lit[0], 0xFF000000u);  // the corner stays clear
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    GR_Texture_Free(texture);
}

TEST_F(D3DRealGL, AModelSavedLoadedAndDrawnEqualsItsPrimitivesDrawnDirectly)
{
    Camera();
    auto drawDirectly = [] {
        CallBuiltin("d3d_draw_block", {Real(-30), Real(-30), Real(-5), Real(-5), Real(-5), Real(5), Real(-1),
                                       Real(1), Real(1)});
        CallBuiltin("d3d_draw_cylinder", {Real(5), Real(5), Real(-10), Real(30), Real(30), Real(10), Real(-1),
                                          Real(1), Real(1), Real(1), Real(12)});
        CallBuiltin("d3d_draw_ellipsoid", {Real(-30), Real(5), Real(-8), Real(-5), Real(30), Real(8), Real(-1),
                                           Real(1), Real(1), Real(16)});
        CallBuiltin("d3d_primitive_begin", {Real(PR_TRIANGLEFAN)});
        CallBuiltin("d3d_vertex_colour", {Real(20), Real(-20), Real(0), Real(0x00FF00), Real(1)});
        CallBuiltin("d3d_vertex_colour", {Real(35), Real(-20), Real(0), Real(0xFF0000), Real(1)});
        CallBuiltin("d3d_vertex_colour", {Real(35), Real(-5), Real(0), Real(0x0000FF), Real(1)});
        CallBuiltin("d3d_vertex_colour", {Real(20), Real(-5), Real(0), Real(0xFFFFFF), Real(1)});
        CallBuiltin("d3d_primitive_end", {});
    };
    Draw_SetColour(0x30A0E0);

    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    drawDirectly();
    Picture direct = Grab();
    Keep(direct, "model_direct");

    double id = CallBuiltin("d3d_model_create", {}).Real();
    CallBuiltin("d3d_model_block", {Real(id), Real(-30), Real(-30), Real(-5), Real(-5), Real(-5), Real(5), Real(1),
                                    Real(1)});
    CallBuiltin("d3d_model_cylinder", {Real(id), Real(5), Real(5), Real(-10), Real(30), Real(30), Real(10), Real(1),
                                       Real(1), Real(1), Real(12)});
    CallBuiltin("d3d_model_ellipsoid", {Real(id), Real(-30), Real(5), Real(-8), Real(-5), Real(30), Real(8), Real(1),
                                        Real(1), Real(16)});
    CallBuiltin("d3d_model_primitive_begin", {Real(id), Real(PR_TRIANGLEFAN)});
    CallBuiltin("d3d_model_vertex_colour", {Real(id), Real(20), Real(-20), Real(0), Real(0x00FF00), Real(1)});
    CallBuiltin("d3d_model_vertex_colour", {Real(id), Real(35), Real(-20), Real(0), Real(0xFF0000), Real(1)});
    CallBuiltin("d3d_model_vertex_colour", {Real(id), Real(35), Real(-5), Real(0), Real(0x0000FF), Real(1)});
    CallBuiltin("d3d_model_vertex_colour", {Real(id), Real(20), Real(-5), Real(0), Real(0xFFFFFF), Real(1)});
    CallBuiltin("d3d_model_primitive_end", {Real(id)});

    char folder[] = "/tmp/runner-model-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/scene.d3d";
    ASSERT_TRUE(Model_Save(static_cast<int>(id), path.c_str()));
    int loaded = Model_Create();
    ASSERT_TRUE(Model_Load(loaded, path.c_str()));
    std::remove(path.c_str());
    rmdir(folder);
    EXPECT_EQ(Model_Get(loaded)->CommandCount(), 9);

    // Drawn twice: the first drawing records and uploads, the second reuses the buffer objects.
    for (int pass = 0; pass < 2; pass++) {
        Graphics::ClearAll(static_cast<int>(0xFF000000u));
        CallBuiltin("d3d_model_draw", {Real(loaded), Real(0), Real(0), Real(0), Real(-1)});
        Picture model = Grab();
        if (pass == 0) Keep(model, "model_loaded");
        EXPECT_LE(Difference(direct, model), 1) << "pass " << pass;
    }
    EXPECT_EQ(Model_Get(loaded)->RecordingCount(), 1);
    EXPECT_GT(Covered(direct, 0xFF000000u), SIZE * SIZE / 8);

    // Drawn moved: the recording is translated in its own space before the world transform.
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    CallBuiltin("d3d_transform_set_translation", {Real(0), Real(0), Real(0)});
    CallBuiltin("d3d_model_draw", {Real(loaded), Real(1000), Real(0), Real(0), Real(-1)});
    EXPECT_EQ(Covered(Grab(), 0xFF000000u), 0);
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(D3DRealGL, AFrozenVertexBufferDrawsAsTheSameTrianglesThroughTheBatch)
{
    Camera();
    CallBuiltin("vertex_format_begin", {});
    CallBuiltin("vertex_format_add_position_3d", {});
    CallBuiltin("vertex_format_add_colour", {});
    double format = CallBuiltin("vertex_format_end", {}).Real();
    double buffer = CallBuiltin("vertex_create_buffer", {}).Real();
    CallBuiltin("vertex_begin", {Real(buffer), Real(format)});
    const double corners[6][3] = {{-30, -30, 0}, {30, -30, 0}, {0, 30, 0}, {-10, -10, 5}, {25, 0, 5}, {-10, 25, 5}};
    const int colours[6] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x00FFFF, 0x808080};
    for (int i = 0; i < 6; i++) {
        CallBuiltin("vertex_position_3d", {Real(buffer), Real(corners[i][0]), Real(corners[i][1]), Real(corners[i][2])});
        CallBuiltin("vertex_colour", {Real(buffer), Real(colours[i]), Real(1)});
    }
    CallBuiltin("vertex_end", {Real(buffer)});

    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    CallBuiltin("vertex_submit", {Real(buffer), Real(PR_TRIANGLELIST), Real(-1)});
    Picture batched = Grab();
    Keep(batched, "vertex_buffer_batched");

    CallBuiltin("vertex_freeze", {Real(buffer)});
    ASSERT_TRUE(VertexBuffer_Get(static_cast<int>(buffer))->frozen);
    EXPECT_EQ(VertexBuffer_Get(static_cast<int>(buffer))->data, nullptr);
    EXPECT_EQ(CallBuiltin("vertex_get_number", {Real(buffer)}).Real(), 6);
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    CallBuiltin("vertex_submit", {Real(buffer), Real(PR_TRIANGLELIST), Real(-1)});
    Picture frozen = Grab();
    Keep(frozen, "vertex_buffer_frozen");

    EXPECT_GT(Covered(batched, 0xFF000000u), SIZE * SIZE / 8);
    EXPECT_EQ(Difference(batched, frozen), 0);
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Shapes each turned and placed by a world matrix of their own go into one batch: drawn in one draw (or
// run by run under fog), they light exactly the pixels they light when each is drawn on its own. Strips and
// fans, which reach the batch as the lists of their triangles, light exactly the pixels of GL's own strips
// and fans.
TEST_F(D3DRealGL, BatchedShapesDrawTheSamePixelsAsShapesDrawnOneByOne)
{
    std::vector<uint32_t> texels(16);
    for (int i = 0; i < 16; i++) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0F1D37);
    int texture = GR_Texture_Create(4, 4, texels.data(), 64);
    ASSERT_GE(texture, 0);
    Draw_SetColour(0xFFFFFF);
    Camera();
    auto drawShapes = [texture](bool oneByOne) {
        for (int i = 0; i < 8; i++) {
            GR_D3D_TransformSetRotationX(23.0f * i);
            GR_D3D_TransformAddRotationZ(37.0f * i);
            GR_D3D_TransformAddTranslation(-28.0f + 8.0f * i, 11.0f * (i % 3) - 11.0f, 3.0f * i);
            switch (i % 5) {
            case 0: GR_D3D_DrawBlock(-6, -4, -5, 6, 4, 5, texture, 2, 1); break;
            case 1: GR_D3D_DrawCylinder(-5, -5, -8, 5, 5, 8, texture, 1, 2, true, 9); break;
            case 2: GR_D3D_DrawCone(-6, -6, -7, 6, 6, 7, texture, 3, 1, true, 7); break;
            case 3: GR_D3D_DrawEllipsoid(-7, -5, -6, 7, 5, 6, texture, 2, 2, 10); break;
            default: GR_D3D_DrawWall(-8, 0, -6, 8, 0, 6, texture, 1, 1); break;
            }
            if (oneByOne) Graphics::Flush();
        }
        GR_D3D_TransformSetIdentity();
    };
    for (bool fog : {false, true}) {
        GR_D3D_SetFog(fog, 0x0000FF, 80, 130);
        Picture reference, batched;
        DrawAloneAndBatched(drawShapes, 8, reference, batched);
        Keep(batched, fog ? "shapes_batched_fog" : "shapes_batched");
        EXPECT_GT(Covered(reference, 0xFF000000u), SIZE * SIZE / 16) << fog;
        EXPECT_EQ(Difference(reference, batched), 0) << fog;
    }
    GR_D3D_SetFog(false, 0, 0, 0);

    for (int kind : {PR_TRIANGLESTRIP, PR_TRIANGLEFAN}) {
        auto put = [kind, texture] {
            GR_D3D_PrimitiveBegin(kind, texture);
            const float corners[7][2] = {{-30, -25}, {-20, 28}, {-5, -30}, {8, 26}, {18, -22}, {30, 20}, {26, -4}};
            for (int i = 0; i < 7; i++)
                GR_D3D_VertexTextureColour(corners[i][0], corners[i][1], static_cast<float>(i), corners[i][0] / 9,
                                           corners[i][1] / 7, 0x2040F0 + 0x1F2E0D * i, 1);
        };
        Graphics::ClearAll(static_cast<int>(0xFF000000u));
        put();
        GR_D3D_PrimitiveEnd();
        Picture listed = Grab();
        Graphics::ClearAll(static_cast<int>(0xFF000000u));
        put();
        Graphics::Flush();
        Graphics::DrawPrimitives(kind, GR_D3D_PrimitiveCount(), GR_D3D_PrimitiveVertices(), 36);
        Picture own = Grab();
        EXPECT_GT(Covered(own, 0xFF000000u), SIZE * SIZE / 16) << kind;
        EXPECT_EQ(Difference(listed, own), 0) << kind;
    }
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    GR_Texture_Free(texture);
}

// Pictures stood up in the scene, each turned and placed by a world matrix of its own (as the game draws its
// trees), go into one batch of quads: drawn in one draw (or run by run under fog), with the alpha test on or
// off, they light exactly the pixels they light when each is drawn on its own.
TEST_F(D3DRealGL, PicturesUnderTheirOwnWorldMatricesDrawTheSamePixelsAsPicturesDrawnOneByOne)
{
    // Texels of full alpha around a see-through middle and a half-transparent corner.
    std::vector<uint32_t> texels(16);
    for (int i = 0; i < 16; i++) {
        uint32_t alpha = (i == 5 || i == 6 || i == 9 || i == 10) ? 0u : i == 15 ? 0x60u : 0xFFu;
        texels[i] = (alpha << 24) | static_cast<uint32_t>(i * 0x0F1D37 & 0xFFFFFF);
    }
    int texture = GR_Texture_Create(4, 4, texels.data(), 64);
    ASSERT_GE(texture, 0);
    Camera();
    auto drawPictures = [texture](bool oneByOne) {
        for (int i = 0; i < 6; i++) {
            GR_D3D_TransformSetRotationX(90.0f - 11.0f * i);
            GR_D3D_TransformAddRotationZ(29.0f * i);
            GR_D3D_TransformAddTranslation(-30.0f + 12.0f * i, 9.0f * (i % 3) - 9.0f, 4.0f * i - 10.0f);
            GR_Texture_DrawExt(texture, 2, 2, 0, 0, 7.0f, 6.0f, 0, 0xFFFFFF, 1);
            if (oneByOne) Graphics::Flush();
        }
        GR_D3D_TransformSetIdentity();
    };
    struct Case {
        bool fog, alphaTest;
    } const cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        GR_D3D_SetFog(c.fog, 0x0000FF, 80, 130);
        GR_D3D_SetAlphaTest(c.alphaTest);
        GR_D3D_SetAlphaTestRef(127);
        SCOPED_TRACE(testing::Message() << "fog " << c.fog << ", alpha test " << c.alphaTest);
        Picture reference, batched;
        DrawAloneAndBatched(drawPictures, 6, reference, batched);
        Keep(batched, c.alphaTest ? "pictures_batched_alpha_test" : "pictures_batched");
        EXPECT_GT(Covered(reference, 0xFF000000u), SIZE * SIZE / 20);
        EXPECT_EQ(Difference(reference, batched), 0);
    }
    GR_D3D_SetFog(false, 0, 0, 0);
    GR_D3D_SetAlphaTest(false);
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    GR_Texture_Free(texture);
}

// 3-D vertices that all have the colour of shapes drawn in white are drawn by a program that holds that
// colour; one vertex of another colour in the batch (a triangle behind the camera or a block of no size,
// neither of which draws a pixel) sends the colours the usual way. Both give the same pixels, in one draw and through
// the palette of a batch that spans world matrices, over a coloured background with blending on.
TEST_F(D3DRealGL, VerticesOfTheDrawWhiteDrawTheSamePixelsAsTheirOwnColours)
{
    std::vector<uint32_t> texels(16);
    for (int i = 0; i < 16; i++) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0F1D37 + 0x050A0F);
    int texture = GR_Texture_Create(4, 4, texels.data(), 64);
    ASSERT_GE(texture, 0);
    Camera();
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_SRCBLEND, 5);
    g_RenderStateManager.SetRenderState(RS_DESTBLEND, 6);
    const uint32_t background = 0xFF403020u;
    // A tilted quad of two triangles in the draw colour (one draw), and a triangle behind the camera after it.
    auto quad = [texture](bool spoil) {
        GR_D3D_PrimitiveBegin(PR_TRIANGLELIST, texture);
        const float corners[6][3] = {{-30, -25, -20}, {30, -25, -20}, {30, 25, 30}, {30, 25, 30}, {-30, 25, 30},
                                     {-30, -25, -20}};
        for (const auto& c : corners) GR_D3D_VertexTexture(c[0], c[1], c[2], c[0] / 9, c[1] / 7);
        if (spoil)
            for (int k = 0; k < 3; k++) GR_D3D_VertexTextureColour(float(k == 1), float(k == 2), 400, 0, 0, 0x123456, 1);
        GR_D3D_PrimitiveEnd();
    };
    // Shapes under six world matrices (one batch), and a block of another colour and of no size in view (a
    // block wholly out of view would not reach the batch).
    auto shapes = [texture](int colour, bool spoil) {
        for (int i = 0; i < 6; i++) {
            GR_D3D_TransformSetRotationX(23.0f * i);
            GR_D3D_TransformAddRotationZ(37.0f * i);
            GR_D3D_TransformAddTranslation(-28.0f + 10.0f * i, 11.0f * (i % 3) - 11.0f, 3.0f * i);
            if (i % 2 == 0)
                GR_D3D_DrawBlock(-6, -4, -5, 6, 4, 5, texture, 2, 1);
            else
                GR_D3D_DrawEllipsoid(-7, -5, -6, 7, 5, 6, texture, 2, 2, 10);
        }
        if (spoil) {
            Draw_SetColour(0x123456);
            GR_D3D_DrawBlock(0, 0, 0, 0, 0, 0, texture, 1, 1);
            Draw_SetColour(colour);
        }
        GR_D3D_TransformSetIdentity();
    };
    // Only opaque white takes the program that holds the colour; the others draw the same both ways.
    struct Case {
        int colour;
        float alpha;
        bool drawWhite;
    };
    for (const Case& c : {Case{0xFFFFFF, 1.0f, true}, Case{0xFFFFFF, 0.5f, false}, Case{0x3080C0, 1.0f, false}}) {
        Draw_SetColour(c.colour);
        Draw_SetAlpha(c.alpha);
        for (int kind = 0; kind < 2; kind++) {
            Picture pictures[2];
            for (int spoil = 0; spoil < 2; spoil++) {
                Graphics::ClearAll(static_cast<int>(background));
                if (kind == 0)
                    quad(spoil != 0);
                else
                    shapes(c.colour, spoil != 0);
                pictures[spoil] = Grab();
                EXPECT_EQ(Graphics::LastBatchDrawWhite(), c.drawWhite && spoil == 0) << kind << " " << c.colour;
            }
            EXPECT_GT(Covered(pictures[0], background), SIZE * SIZE / 16) << kind;
            EXPECT_EQ(Difference(pictures[0], pictures[1]), 0) << kind << " " << c.colour << " " << c.alpha;
        }
    }
    // Fog, the alpha test and lighting read more than the colour: the vertex colour stays.
    Draw_SetColour(0xFFFFFF);
    Draw_SetAlpha(1.0f);
    for (int state : {RS_FOGENABLE, RS_ALPHATESTENABLE, RS_LIGHTING}) {
        g_RenderStateManager.SetRenderState(state, 1);
        Graphics::ClearAll(static_cast<int>(background));
        quad(false);
        Grab();
        EXPECT_FALSE(Graphics::LastBatchDrawWhite()) << state;
        g_RenderStateManager.SetRenderState(state, 0);
    }
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    GR_Texture_Free(texture);
}

// A shape or a picture wholly out of view (behind the camera, beyond the far plane or past an edge of the
// screen) goes to its draw as any other: its texture is bound, and so made on the device with its console
// lines, while no pixel changes. Shapes across an edge, or around the camera, draw pixels.
TEST_F(D3DRealGL, ShapesWhollyOutOfViewGoToTheirDrawAndShapesAcrossAnEdgeDraw)
{
    std::vector<uint32_t> texels(16);
    for (int i = 0; i < 16; i++) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0F1D37 + 0x050A0F);
    int seen = GR_Texture_Create(4, 4, texels.data(), 64);
    int other = GR_Texture_Create(4, 4, texels.data(), 64);
    ASSERT_GE(seen, 0);
    ASSERT_GE(other, 0);
    Draw_SetColour(0xFFFFFF);
    Camera();  // at z 100 looking at the origin: at z 0 the view reaches 57.7 from the middle
    auto shape = [](int kind, float x, float y, float z, int texture) {
        GR_D3D_TransformSetTranslation(x, y, z);
        switch (kind) {
        case 0: GR_D3D_DrawBlock(-6, -6, -6, 6, 6, 6, texture, 1, 1); break;
        case 1: GR_D3D_DrawCylinder(-6, -6, -6, 6, 6, 6, texture, 1, 1, true, 8); break;
        case 2: GR_D3D_DrawCone(-6, -6, -6, 6, 6, 6, texture, 1, 1, true, 8); break;
        case 3: GR_D3D_DrawEllipsoid(-6, -6, -6, 6, 6, 6, texture, 1, 1, 8); break;
        case 4: GR_D3D_DrawWall(-6, 0, -6, 6, 0, 6, texture, 1, 1); break;
        case 5: GR_D3D_DrawFloor(-6, -6, 0, 6, 6, 0, texture, 1, 1); break;
        default: GR_Texture_DrawExt(texture, 0, 0, -6, -6, 3, 3, 0, 0xFFFFFF, 1); break;
        }
        GR_D3D_TransformSetIdentity();
    };
    const uint32_t background = 0xFF000000u;
    auto scene = [&](bool withHidden) {
        Graphics::ClearAll(static_cast<int>(background));
        Graphics::ResetFlushCount();
        shape(0, -20, 0, 0, seen);
        if (withHidden) {
            const float places[6][3] = {{0, 0, 120}, {0, 0, -1500}, {-90, 0, 0}, {90, 0, 0}, {0, -90, 0}, {0, 90, 0}};
            for (int kind = 0; kind < 7; kind++)
                for (const auto& p : places) shape(kind, p[0], p[1], p[2], other);
        }
        shape(3, 20, 0, 0, seen);
        return Grab();
    };
    Picture without = scene(false);
    testing::internal::CaptureStdout();
    Picture with = scene(true);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Texture #1 4,4\n"), std::string::npos) << console;
    EXPECT_NE(GR_Texture_GetGLTexture(other)->texture, 0u);
    EXPECT_GT(Graphics::DrawnBatchCount(), 1);
    EXPECT_GT(Covered(with, background), SIZE * SIZE / 50);
    EXPECT_EQ(Difference(without, with), 0);

    // Across each edge of the screen, and around the camera (across the near plane): each draws pixels.
    const float across[5][3] = {{-60, 0, 0}, {60, 0, 0}, {0, -60, 0}, {0, 60, 0}, {0, 0, 100}};
    for (const auto& p : across) {
        Graphics::ClearAll(static_cast<int>(background));
        shape(0, p[0], p[1], p[2], seen);
        EXPECT_GT(Covered(Grab(), background), 0) << p[0] << " " << p[1] << " " << p[2];
    }
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    GR_Texture_Free(seen);
    GR_Texture_Free(other);
}

}  // namespace
