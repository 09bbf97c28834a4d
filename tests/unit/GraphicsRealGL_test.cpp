// The OpenGL back end on a real driver (Mesa's software renderer through an off-screen EGL context):
// the built-in programs compile and link, and a clear and a drawn triangle reach the pixels.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "RealGLFixture.h"

namespace {

constexpr int SIZE = RealGL::SIZE;

class GraphicsRealGL : public RealGL::Fixture {};

TEST_F(GraphicsRealGL, AllBuiltinProgramsCompileAndLink)
{
    for (int family : {BUILTIN_TEXTURED, BUILTIN_TEXTURED_NO_NORMAL, BUILTIN_LIT, BUILTIN_COLOUR, BUILTIN_TEXTURED_PLAIN,
                       BUILTIN_TEXTURED_PALETTE})
        for (int variant = 0; variant < BuiltinShader_VariantCount(family); variant++)
            EXPECT_NE(BuiltinShader_GetIndex(family, variant), -1) << family << " " << variant;
    EXPECT_EQ(Shader_Count(), 33);
    // The draw-white variants read no vertex colour.
    EXPECT_EQ(Shader_Get(BuiltinShader_GetIndex(BUILTIN_TEXTURED_NO_NORMAL, 4))->colourAttrib, -1);
    EXPECT_EQ(Shader_Get(BuiltinShader_GetIndex(BUILTIN_TEXTURED_PALETTE, 2))->colourAttrib, -1);
    EXPECT_NE(Shader_Get(BuiltinShader_GetIndex(BUILTIN_TEXTURED_NO_NORMAL, 0))->colourAttrib, -1);
    for (int variant = 0; variant < 3; variant++) {
        SShader* palette = Shader_Get(BuiltinShader_GetIndex(BUILTIN_TEXTURED_PALETTE, variant));
        EXPECT_NE(palette->paletteUniform, -1);
        EXPECT_NE(palette->matrixIndexAttrib, -1);
    }
    EXPECT_NE(Shader_Get(BuiltinShader_GetIndex(BUILTIN_TEXTURED_PALETTE, 1))->alphaRefValueUniform, -1);
    SShader* lit = Shader_Get(BuiltinShader_GetIndex(BUILTIN_LIT, 15));
    EXPECT_NE(lit->matricesUniform, -1);
    EXPECT_NE(lit->dirLightDirUniform, -1);
    EXPECT_NE(lit->normalAttrib, -1);
    EXPECT_NE(lit->alphaRefValueUniform, -1);
}

TEST_F(GraphicsRealGL, ClearFillsTheTarget)
{
    Graphics::ClearAll(static_cast<int>(0xFF20C010u));
    EXPECT_EQ(Pixel(0, 0), 0xFF20C010u);
    EXPECT_EQ(Pixel(SIZE - 1, SIZE - 1), 0xFF20C010u);
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GraphicsRealGL, ADrawnTriangleReachesThePixels)
{
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    // Lower-left half of the target, in clip space (all matrices are the identity).
    auto* v = static_cast<SVertexColoured*>(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 16, 3));
    ASSERT_NE(v, nullptr);
    v[0] = {-1, -1, 0, 0xFF0000FFu};
    v[1] = {1, -1, 0, 0xFF0000FFu};
    v[2] = {-1, 1, 0, 0xFF0000FFu};
    Graphics::Flush();
    EXPECT_EQ(Pixel(8, 8), 0xFF0000FFu);
    EXPECT_EQ(Pixel(SIZE - 8, SIZE - 8), 0xFF000000u);

    // The same with fog and the alpha test on: a fully transparent triangle is discarded.
    g_RenderStateManager.SetRenderState(RS_ALPHATESTENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_ALPHAREF, 128);
    GR_D3D_SetFog(true, 0x00FF00, 0, 1000);
    v = static_cast<SVertexColoured*>(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 16, 3));
    v[0] = {1, 1, 0, 0x00FFFFFFu};
    v[1] = {-1, 1, 0, 0x00FFFFFFu};
    v[2] = {1, -1, 0, 0x00FFFFFFu};
    Graphics::Flush();
    EXPECT_EQ(Pixel(SIZE - 8, SIZE - 8), 0xFF000000u);
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A quad through the index buffer lights exactly the pixels of its two triangles sent as a plain triangle
// list, for both patterns, from the stream buffer and from memory: four corners of different colours on
// a shape that is no parallelogram, so that each pattern's diagonal shows.
TEST_F(GraphicsRealGL, QuadsDrawTheSamePixelsAsTheirTriangles)
{
    const SVertexColoured corners[4] = {{-0.9f, -0.8f, 0, 0xFF0000FFu},
                                        {0.7f, -0.95f, 0, 0xFF00FF00u},
                                        {0.85f, 0.6f, 0, 0xFFFF0000u},
                                        {-0.6f, 0.9f, 0, 0x80FFFFFFu}};
    const int orders[QUAD_PATTERNS][6] = {{0, 1, 2, 2, 3, 0}, {0, 1, 3, 1, 2, 3}};
    auto readAll = [] {
        std::vector<uint8_t> pixels(SIZE * SIZE * 4);
        g_GL.ReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    for (bool buffered : {true, false}) {
        g_GraphicsCapabilities.bufferObjects = buffered;
        std::vector<uint8_t> patternPixels[QUAD_PATTERNS];
        for (int pattern = 0; pattern < QUAD_PATTERNS; pattern++) {
            Graphics::ClearAll(static_cast<int>(0xFF000000u));
            auto* quad = static_cast<SVertexColoured*>(Graphics::ReserveQuads(pattern, nullptr, 16, 1));
            ASSERT_NE(quad, nullptr);
            for (int k = 0; k < 4; k++) quad[k] = corners[k];
            Graphics::Flush();
            patternPixels[pattern] = readAll();

            Graphics::ClearAll(static_cast<int>(0xFF000000u));
            auto* list = static_cast<SVertexColoured*>(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 16, 6));
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < 6; i++) list[i] = corners[orders[pattern][i]];
            Graphics::Flush();
            EXPECT_TRUE(readAll() == patternPixels[pattern]) << "pattern " << pattern << " buffered " << buffered;
        }
        // The two diagonals shade differently, so the comparison above could tell them apart.
        EXPECT_FALSE(patternPixels[0] == patternPixels[1]);
        EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    g_GraphicsCapabilities.bufferObjects = true;
}

}  // namespace
