// The OpenGL back end on a real driver (Mesa's software renderer through an off-screen EGL context):
// the built-in programs compile and link, and a clear and a drawn triangle reach the pixels.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <string>

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/BuiltinShadersM.h"
#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/ShaderManagerM.h"

namespace {

constexpr int SIZE = 64;

// One off-screen context for the whole run; null when the machine cannot give one.
struct OffscreenContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    std::string failure;

    OffscreenContext()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            failure = "no EGL display";
            return;
        }
        eglBindAPI(EGL_OPENGL_API);
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                           EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                           EGL_STENCIL_SIZE, 8, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
            failure = "no EGL configuration with a pbuffer";
            return;
        }
        const EGLint surfaceAttributes[] = {EGL_WIDTH, SIZE, EGL_HEIGHT, SIZE, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
        if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
            !eglMakeCurrent(display, surface, surface, context)) {
            failure = "no current OpenGL context";
            context = EGL_NO_CONTEXT;
        }
    }
};

OffscreenContext& Context()
{
    static OffscreenContext context;
    return context;
}

class GraphicsRealGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLFunctions_UseSystem();
        if (Context().context == EGL_NO_CONTEXT) GTEST_SKIP() << Context().failure;
        Graphics::SetInitialised();
        Graphics::ResetState();
        Graphics::ResetBatch();
        g_RenderStateManager = CRenderStateManager();
        g_RenderStateManager.FlushAll();
        g_GL.Viewport(0, 0, SIZE, SIZE);
        BuildBuiltinShaders();
    }

    void TearDown() override
    {
        if (Context().context == EGL_NO_CONTEXT) return;
        Graphics::ResetBatch();
        ResetBuiltinShaders();
        Shader_DeleteAll();
    }

    static uint32_t Pixel(int x, int y)
    {
        uint8_t p[4] = {};
        g_GL.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
};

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
