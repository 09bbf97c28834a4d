// Graphics_DisplayM: brings the OpenGL back end up on the window's context, probes what the driver offers,
// frames each drawn frame and releases the back end at shut-down.
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"

#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/BuiltinShadersM.h"
#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/ShaderManagerM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"

#define GL_ERROR_UNIT "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM"

SGraphicsCapabilities g_GraphicsCapabilities;

namespace {

SGLTexture* s_ScreenTexture = nullptr;
bool s_FrameOpen = false;
bool s_SwapFlag = false;

const char* GLText(GLenum name)
{
    return reinterpret_cast<const char*>(g_GL.GetString(name));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Start-up and the probe
// ---------------------------------------------------------------------------------------------------

bool Graphics::InitDisplay(void*, int width, int height, int flags)
{
    SetInitialised();
    GL_CHECK_ERROR("GLError  #1");
    g_GL.DepthRange(0.0, 1.0);
    GL_CHECK_ERROR("GLError  #2");
    g_GL.Enable(GL_SCISSOR_TEST);
    GL_CHECK_ERROR("GLError  #3");
    g_GL.Disable(GL_BLEND);
    GL_CHECK_ERROR("GLError  #4");
    g_GL.Disable(GL_CULL_FACE);
    GL_CHECK_ERROR("GLError  #5");
    g_GL.Disable(GL_STENCIL_TEST);
    GL_CHECK_ERROR("GLError  #6");
    g_GL.Disable(GL_DITHER);
    GL_CHECK_ERROR("GLError  #7");
    g_GL.DepthFunc(GL_LEQUAL);
    GL_CHECK_ERROR("GLError  #13");
    ProbeCapabilities();
    GL_CHECK_ERROR("GLError  #14");
    Display_CreateScreenTexture(width, height, flags);
    g_GraphicsDisplay.interpolationOption = (flags & 8) != 0;
    g_GraphicsDisplay.keepAspectOption = (flags & 16) != 0;
    CreateDeviceResources();
    return true;
}

void Graphics::ProbeCapabilities()
{
    SGraphicsCapabilities& caps = g_GraphicsCapabilities;
    const char* version = GLText(GL_VERSION);
    const char* vendor = GLText(GL_VENDOR);
    g_Console.Output("OpenGL: version string %s\n", version != nullptr ? version : "");
    g_Console.Output("OpenGL: vendor string %s\n", vendor != nullptr ? vendor : "");
    MemoryManager::Free(caps.glslVersion);
    caps.glslVersion = nullptr;

    GLint maxTextureSize = 0;
    g_GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    if (maxTextureSize > 0) {
        caps.maxTextureSize = maxTextureSize;
        SetMaxTextureSize(maxTextureSize);
    }

    const char* glsl = GLText(GL_SHADING_LANGUAGE_VERSION);
    if (glsl == nullptr) {
        g_Console.Output("Error finding GLSL version, using 0\n");
        glsl = "0";
    } else {
        g_Console.Output("OpenGL GLSL: version string %s\n", glsl);
    }
    uint32_t length = static_cast<uint32_t>(std::strlen(glsl));
    caps.glslVersion = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(caps.glslVersion, glsl, length + 1);

    if (HasExtension(version, "OpenGL ES-CM 1.1")) {
        caps.major = 1;
        caps.minor = 1;
    } else if (HasExtension(version, "OpenGL ES 2.0")) {
        caps.major = 2;
        caps.minor = 0;
    }
    if (GLVersionAtLeast(1, 1)) {
        caps.bufferObjects = true;
        g_Console.Output("OpenGL: VBOs supported\n");
    }
    if (GLVersionAtLeast(2, 0)) {
        caps.nonPowerOfTwo = true;
        g_Console.Output("OpenGL: Non-power-of-two textures supported\n");
    }
    const char* extensions = GLText(GL_EXTENSIONS);
    if (HasExtension(extensions, "GL_OES_depth24")) {
        caps.depth24 = true;
        g_Console.Output("OpenGL: 24bit depth supported\n");
    }
    if (HasExtension(extensions, "GL_OES_packed_depth_stencil")) {
        caps.packedDepthStencil = true;
        g_Console.Output("OpenGL: packed 24bit depth/8bit stencil supported\n");
    }
    if (HasExtension(extensions, "GL_OES_stencil8")) {
        caps.stencil8 = true;
        g_Console.Output("OpenGL: seperate 8bit stencil supported\n");
    }
}

bool Graphics::GLVersionAtLeast(int major, int minor)
{
    const SGraphicsCapabilities& caps = g_GraphicsCapabilities;
    return caps.major > major || (caps.major == major && caps.minor >= minor);
}

bool Graphics::HasExtension(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr) return false;
    return std::strstr(list, name) != nullptr;
}

bool Graphics::ShadersSupported()
{
    return true;
}

void Graphics::InitTiming()
{
    DebugOverlay_Init();
}

bool Graphics::MarkFrame()
{
    return true;
}

void Display_PrepareForDialog()
{
}

// ---------------------------------------------------------------------------------------------------
// Device resources and the screen texture
// ---------------------------------------------------------------------------------------------------

void Graphics::CreateDeviceResources()
{
    RecreateBlankTexture();
    Shader_RestoreAll();
    BuildBuiltinShaders();
}

void Graphics::FreeDeviceResources()
{
    FreeShaderManagerResources();
    FreeTextureResources();
    GR_Texture_FlushAll();
}

void Graphics::ResetDeviceTables()
{
    ResetBuiltinShaders();
    Shader_DeleteAll();
}

bool Display_CreateScreenTexture(int width, int height, int)
{
    GR_Window_CreateBlankCursor();
    GR_Window_SetScreenSize(width, height);
    FreeTexture(s_ScreenTexture);
    s_ScreenTexture = CreateTexture(width, height, 1, 1, 6);
    if (s_ScreenTexture == nullptr) {
        g_Console.Output("Unable to create a screen that is %d x %d - please ensure settings are correct\n", width,
                         height);
        std::exit(-1);
    }
    return true;
}

void Display_FreeScreenTexture()
{
    FreeTexture(s_ScreenTexture);
    s_ScreenTexture = nullptr;
    GR_Window_ReleaseCursors();
}

bool Graphics::ResetDisplay()
{
    if (g_WindowSize.pendingWidth != -1 && g_WindowSize.pendingHeight != -1) {
        g_WindowSize.width = g_WindowSize.requestedWidth = g_WindowSize.pendingWidth;
        g_WindowSize.height = g_WindowSize.requestedHeight = g_WindowSize.pendingHeight;
        g_WindowSize.pendingWidth = g_WindowSize.pendingHeight = -1;
        g_WindowSize.pending = false;
        Display_CreateScreenTexture(g_WindowSize.width, g_WindowSize.height);
        GR_Window_Recentre();
    }
    return true;
}

void Graphics::Shutdown()
{
    Display_FreeScreenTexture();
    FreeDeviceResources();
    ResetDeviceTables();
}

// ---------------------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------------------

void Graphics::BeginFrame()
{
    if (s_FrameOpen || !IsInitialised()) return;
    s_FrameOpen = true;
    TimingStack_BeginFrame();
    BindBlankTexture();
}

void Graphics::EndFrame()
{
    if (!s_FrameOpen) return;
    DebugOverlay_EndFrame();
    if (IsInitialised()) {
        Flush();
        ResetBatch();
        Graphics_ResetActiveTexture();
    }
    // A frame after which the game moves to another room is not shown.
    s_SwapFlag = New_Room < 0;
    s_FrameOpen = false;
}

bool Graphics::IsFrameOpen()
{
    return s_FrameOpen;
}

bool Graphics::SwapFlag()
{
    return s_SwapFlag;
}

// ---- Seam until the screen read-back is built: nothing can be read.
uint8_t* Graphics::ReadScreenPixels(int, int, int, int, int*, int*)
{
    return nullptr;
}
// ---- end of seam
