// The OpenGL back end on a real driver (Mesa's software renderer through an off-screen EGL context):
// the built-in programs compile and link, and a clear and a drawn triangle reach the pixels.
#include <gtest/gtest.h>

#include "RealGLFixture.h"

namespace {

constexpr int SIZE = RealGL::SIZE;

class GraphicsRealGL : public RealGL::Fixture {};

TEST_F(GraphicsRealGL, AllBuiltinProgramsCompileAndLink)
{
    for (int family : {BUILTIN_TEXTURED, BUILTIN_TEXTURED_NO_NORMAL, BUILTIN_LIT, BUILTIN_COLOUR})
        for (int variant = 0; variant < BuiltinShader_VariantCount(family); variant++)
            EXPECT_NE(BuiltinShader_GetIndex(family, variant), -1) << family << " " << variant;
    EXPECT_EQ(Shader_Count(), 28);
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

}  // namespace
