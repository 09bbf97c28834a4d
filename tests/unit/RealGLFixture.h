// RealGLFixture: one off-screen OpenGL context on Mesa's software renderer (EGL, no window) for the whole
// test run, and a fixture that puts the back end on it; tests skip when the machine cannot give a context.
#pragma once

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

namespace RealGL {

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

inline OffscreenContext& Context()
{
    static OffscreenContext context;
    return context;
}

// Puts the back end on the context with a fresh state and the built-in shaders (for fixtures that have
// another base); false when there is no context.
inline bool Prepare()
{
    GLFunctions_UseSystem();
    if (Context().context == EGL_NO_CONTEXT) return false;
    // The batch's buffer objects may have been named by a recording driver in an earlier test.
    Graphics::ForgetBatchBuffers();
    Graphics::SetInitialised();
    Graphics::ResetState();
    Graphics::ResetBatch();
    g_RenderStateManager = CRenderStateManager();
    g_RenderStateManager.FlushAll();
    g_GL.Viewport(0, 0, SIZE, SIZE);
    BuildBuiltinShaders();
    return true;
}

// Lets go of what Prepare made.
inline void Release()
{
    if (Context().context == EGL_NO_CONTEXT) return;
    Graphics::ResetBatch();
    ResetBuiltinShaders();
    Shader_DeleteAll();
}

// The pixel at (x, y) of the target, rows from the bottom, as the bytes R, G, B, A from the low byte up.
inline uint32_t ReadPixel(int x, int y)
{
    uint8_t p[4] = {};
    g_GL.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Prepare()) GTEST_SKIP() << Context().failure;
    }

    void TearDown() override
    {
        Release();
    }

    static uint32_t Pixel(int x, int y) { return ReadPixel(x, y); }
};

}  // namespace RealGL
