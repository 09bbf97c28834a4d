// Graphics_DisplayM: brings the OpenGL back end up on the window's context, probes what the driver offers,
// frames each drawn frame and releases the back end at shut-down.
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/BuiltinShadersM.h"
#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/ShaderManagerM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"

// GL_CHECK_ERROR picks this name up where it is used, so it has to be defined before the first
// check in this file.
#define GL_ERROR_UNIT "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM"

// Filled by ProbeCapabilities and read by GLVersionAtLeast. The glslVersion string in it is a heap
// copy owned by this structure.
SGraphicsCapabilities g_GraphicsCapabilities;

namespace {

// Owned here. Display_CreateScreenTexture replaces it at a size change, so a pointer taken from
// Display_GetScreenTexture before that must not be kept.
SGLTexture* s_ScreenTexture = nullptr;
bool s_FrameOpen = false;
// The verdict of the last EndFrame; it stays false until a first frame has ended.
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
    // Marked first; BeginFrame does nothing while IsInitialised is false, and EndFrame leaves out
    // its flush.
    SetInitialised();
    GL_CHECK_ERROR("GLError  #1");
    g_GL.DepthRange(0.0, 1.0);
    GL_CHECK_ERROR("GLError  #2");
    // With the scissor test on, draws and clears are cut to the scissor rectangle, so code that
    // changes the target has to set that rectangle along with the viewport, as CopySurfaceRect
    // does.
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
    // Runs before the first texture is made, so that the size limit it passes to SetMaxTextureSize
    // is in place by then.
    ProbeCapabilities();
    GL_CHECK_ERROR("GLError  #14");
    Display_CreateScreenTexture(width, height, flags);
    // Bit 3 of the flags is interpolation and bit 4 keeping the aspect: flags of 24 turn both on,
    // 8 the first alone.
    g_GraphicsDisplay.interpolationOption = (flags & 8) != 0;
    g_GraphicsDisplay.keepAspectOption = (flags & 16) != 0;
    CreateDeviceResources();
    return true;
}

// Needs a current GL context, since the driver's strings and limits are asked for here. A string
// that comes back null is printed as empty text.
void Graphics::ProbeCapabilities()
{
    SGraphicsCapabilities& caps = g_GraphicsCapabilities;
    const char* version = GLText(GL_VERSION);
    const char* vendor = GLText(GL_VENDOR);
    g_Console.Output("OpenGL: version string %s\n", version != nullptr ? version : "");
    g_Console.Output("OpenGL: vendor string %s\n", vendor != nullptr ? vendor : "");
    // Releases the copy made by an earlier probe, so probing again does not leak it.
    MemoryManager::Free(caps.glslVersion);
    caps.glslVersion = nullptr;

    GLint maxTextureSize = 0;
    g_GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // The variable starts at 0, so a query that fails and writes nothing leaves the earlier limit
    // standing.
    if (maxTextureSize > 0) {
        caps.maxTextureSize = maxTextureSize;
        SetMaxTextureSize(maxTextureSize);
    }

    const char* glsl = GLText(GL_SHADING_LANGUAGE_VERSION);
    // The text "0" stands in for a missing version, so glslVersion is a proper string after the
    // probe.
    if (glsl == nullptr) {
        g_Console.Output("Error finding GLSL version, using 0\n");
        glsl = "0";
    } else {
        g_Console.Output("OpenGL GLSL: version string %s\n", glsl);
    }
    uint32_t length = static_cast<uint32_t>(std::strlen(glsl));
    // The driver owns the text it returned, so it is copied; the extra byte takes the terminating
    // zero.
    caps.glslVersion = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(caps.glslVersion, glsl, length + 1);

    // These two ES strings are the ones that change the version. With any other string major and
    // minor keep their earlier values, and the version tests below go by those.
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
    // The minor number counts only when the major numbers are equal: version 2.0 passes a test for
    // 1.1 because 2 > 1, while 1.1 fails a test for 2.0.
    return caps.major > major || (caps.major == major && caps.minor >= minor);
}

bool Graphics::HasExtension(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr) return false;
    // A plain substring search, which is why it also serves to look inside the version string. A
    // null list, as GL gives when the query fails, counts as not having the name.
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
    BuildDeviceBuiltinShaders();
}

void Graphics::FreeDeviceResources()
{
    FreeShaderManagerResources();
    FreeTextureResources();
    FreeBatchBuffers();
    GR_Texture_FlushAll();
}

void Graphics::ResetDeviceTables()
{
    // The built-in variants are known by their index in the shader table, so they are forgotten
    // together with the table's contents.
    ResetBuiltinShaders();
    Shader_DeleteAll();
}

// The screen texture: a render target of the screen's size, made here with its GL storage (colour target
// and depth-stencil buffer), at start-up and at every size change.
bool Display_CreateScreenTexture(int width, int height, int)
{
    GR_Window_CreateBlankCursor();
    GR_Window_SetScreenSize(width, height);
    // The old texture goes before the new one is made, so both are not held at once. The pointer
    // is stale until the next statement replaces it.
    FreeTexture(s_ScreenTexture);
    s_ScreenTexture = CreateTexture(width, height, 1, 1, 6);
    // There is no way on without a screen texture: the process ends here, so a return from this
    // function means that one exists.
    if (s_ScreenTexture == nullptr) {
        g_Console.Output("Unable to create a screen that is %d x %d - please ensure settings are correct\n", width,
                         height);
        std::exit(-1);
    }
    return true;
}

SGLTexture* Display_GetScreenTexture()
{
    return s_ScreenTexture;
}

void Display_FreeScreenTexture()
{
    FreeTexture(s_ScreenTexture);
    // Cleared so that a later call does not free the same texture again.
    s_ScreenTexture = nullptr;
    GR_Window_ReleaseCursors();
}

bool Graphics::ResetDisplay()
{
    // A pending size of -1 means that none is waiting, and both sides must be set. With 800 x 600
    // pending, the current and requested sizes become 800 x 600 and the pending ones -1, so a
    // second call changes nothing.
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
    // A second call inside an open frame is ignored, so it does not restart the timing.
    if (s_FrameOpen || !IsInitialised()) return;
    s_FrameOpen = true;
    TimingStack_BeginFrame();
    BindBlankTexture();
}

void Graphics::EndFrame()
{
    if (!s_FrameOpen) return;
    // Comes before the flush, so that anything the overlay adds to the batch still belongs to this
    // frame.
    DebugOverlay_EndFrame();
    if (IsInitialised()) {
        // The waiting vertices have to be drawn before the batch is reset.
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

// ---------------------------------------------------------------------------------------------------
// Pixel read-back and surface copy
// ---------------------------------------------------------------------------------------------------

namespace {

// A new cleared block of width x height RGBA pixels, or null for a size outside the image limits. Pixels that
// a read finds outside the framebuffer are left as they are, so they read as 0.
uint8_t* NewPixelBuffer(int width, int height)
{
    // Tested before the byte count is worked out in 32 bits. A 640 x 480 block takes 640 * 480 * 4
    // = 1228800 bytes; the caller frees it with MemoryManager::Free.
    if (!Image_SizeAllowed(width, height)) return nullptr;
    uint32_t bytes = uint32_t(width) * uint32_t(height) * 4u;
    return static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
}

// Reads one GL error and prints it with the read-back's message; true when there was one.
bool ReportReadError(const char* tag)
{
    GLenum error = g_GL.GetError();
    if (error == GL_NO_ERROR) return false;
    g_Console.Output("OpenGL Error: %s: 0x%04X\n", tag, error);
    return true;
}

void ClearGLErrors()
{
    // Drops errors left by earlier calls, so that the next report speaks of the read-back alone.
    // The limit of 32 ends the loop on a context that keeps returning an error.
    for (int i = 0; i < 32 && g_GL.GetError() != GL_NO_ERROR; i++) {
    }
}

bool HasGLName(uint32_t name)
{
    // Two values mean that there is no GL object: 0 and GL_NAME_NONE.
    return name != GL_NAME_NONE && name != 0;
}

}  // namespace

// The width and height are passed in as the size wanted and changed to the size read when a block
// is returned; on null they stay as they were. The caller owns the block, whose first row is the
// top one.
uint8_t* Graphics::ReadScreenPixels(int maxWidth, int maxHeight, int x, int y, int* width, int* height)
{
    int w = *width;
    int h = *height;
    int windowWidth = GR_Window_GetWidth();
    int windowHeight = GR_Window_GetHeight();
    float scaleX = 1.0f, scaleY = 1.0f;
    // Without a room of positive size the scale stays 1, which also avoids a division by zero. A
    // room 320 wide in a window 640 wide gives a scale of 2.
    if (Run_Room != nullptr && Run_Room->GetWidth() > 0 && Run_Room->GetHeight() > 0) {
        scaleX = float(windowWidth) / float(Run_Room->GetWidth());
        scaleY = float(windowHeight) / float(Run_Room->GetHeight());
    }
    // The region is read from its window position; it is cut back to what is left of maxWidth x maxHeight
    // from its room position, but never made larger than asked.
    int sx = Real_ToInt32(0.5f + float(x) * scaleX);
    int sy = Real_ToInt32(0.5f + float(y) * scaleY);
    if (sx < 0) x = 0;
    if (sy < 0) y = 0;
    // The sum is taken in 64 bits so that it cannot overflow. At scale 1 with maxWidth 640, x 600
    // and w 100, 700 is over the limit and w becomes min(100, 40) = 40.
    if (int64_t(sx) + w > maxWidth) w = std::min(w, maxWidth - x);
    if (int64_t(sy) + h > maxHeight) h = std::min(h, maxHeight - y);
    if (w < 1 || h < 1) return nullptr;
    uint8_t* result = NewPixelBuffer(w, h);
    if (result == nullptr) return nullptr;

    // Vertices still in the batch are not in the framebuffer yet and would be missing from the
    // picture.
    Flush();
    uint8_t* scratch = NewPixelBuffer(w, h);
    // The window's back buffer is read even while a surface is the target.
    if (CurrentFramebuffer != 0) BindFramebuffer(0);
    g_GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL counts rows from the bottom, so the start is the region's lowest row: in a window 480
    // high, sy 10 and h 100 give 480 - 110 = 370.
    g_GL.ReadPixels(sx, windowHeight - (sy + h), w, h, GL_RGBA, GL_UNSIGNED_BYTE, scratch);
    if (CurrentFramebuffer != 0) BindFramebuffer(CurrentFramebuffer);
    size_t rowBytes = size_t(w) * 4;
    // GL delivers the bottom row first, so the rows are turned over: row 0 of the result is row h
    // - 1 of the scratch block.
    for (int row = 0; row < h; row++)
        std::memcpy(result + size_t(row) * rowBytes, scratch + size_t(h - 1 - row) * rowBytes, rowBytes);
    MemoryManager::Free(scratch);
    *width = w;
    *height = h;
    return result;
}

uint8_t* Graphics::ReadTexturePixels(SGLTexture* texture, int x, int y, int width, int height)
{
    if (texture == nullptr || width < 1 || height < 1) return nullptr;
    // Both names must be missing to take this path. A texture with a framebuffer but no texture
    // name passes it by and ends in the null return below.
    if (!HasGLName(texture->framebuffer) && !HasGLName(texture->texture)) {
        // Not on the GPU: the pixels come from memory, and only from inside the image.
        bool mustFree = false;
        const uint32_t* image = GetTexturePixels(texture, &mustFree);
        if (image != nullptr) {
            int imageWidth = GLTexture_GetWidth(texture);
            int imageHeight = GLTexture_GetHeight(texture);
            uint8_t* result = nullptr;
            // A rectangle that sticks out of the image gives null; it is not cut back.
            if (x >= 0 && y >= 0 && int64_t(x) + width <= imageWidth && int64_t(y) + height <= imageHeight)
                result = NewPixelBuffer(width, height);
            if (result != nullptr) {
                // The image is counted in pixels and the result in bytes. With an image 64 wide, x
                // 3 and y 2, row 1 starts at pixel 3 * 64 + 3 = 195.
                for (int row = 0; row < height; row++)
                    std::memcpy(result + size_t(row) * width * 4, image + size_t(y + row) * imageWidth + x,
                                size_t(width) * 4);
            }
            // Done after the copy, since the rows are taken from that image, and also when no
            // result was made.
            if (mustFree) FreeLoadedPNG();
            return result;
        }
    }
    if (!HasGLName(texture->texture)) return nullptr;

    Flush();
    ClearGLErrors();
    g_GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
    g_GL.Flush();
    GLuint framebuffer = 0;
    // Pixels are read from a framebuffer, not from a texture, so a temporary one is made with the
    // texture as its colour target.
    g_GL.GenFramebuffers(1, &framebuffer);
    BindFramebuffer(framebuffer);
    g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->texture, 0);
    uint8_t* result = nullptr;
    if (!ReportReadError("glFramebufferTexture2DOES(2)")) {
        result = NewPixelBuffer(width, height);
        if (result != nullptr) {
            g_GL.Flush();
            g_GL.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, result);
            if (ReportReadError("glReadPixels(2)")) {
                MemoryManager::Free(result);
                result = nullptr;
            }
        }
    }
    g_GL.DeleteFramebuffers(1, &framebuffer);
    // Deleting a bound framebuffer makes GL fall back to the default one, so the current target
    // has to be bound again.
    BindFramebuffer(CurrentFramebuffer);
    GL_CHECK_ERROR("glBindFramebufferOES(1)");
    return result;
}

uint8_t* Graphics::ReadSurfacePixels(SGLTexture* surface, int x, int y, int width, int height)
{
    if (surface == nullptr || !HasGLName(surface->framebuffer)) return nullptr;
    Flush();
    g_GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
    g_GL.Flush();
    // Made before the surface is bound, so that a refused size can return without a binding to
    // undo. The rows stay in the order GL delivers them, unlike in ReadScreenPixels.
    uint8_t* result = NewPixelBuffer(width, height);
    if (result == nullptr) return nullptr;
    ClearGLErrors();
    BindFramebuffer(surface->framebuffer);
    if (ReportReadError("glBindFramebufferOES(1)")) {
        BindFramebuffer(CurrentFramebuffer);
        MemoryManager::Free(result);
        return nullptr;
    }
    g_GL.Flush();
    g_GL.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, result);
    bool failed = ReportReadError("glReadPixels");
    BindFramebuffer(CurrentFramebuffer);
    // The report stands on the left of the || so that it runs even when the read has failed
    // already; otherwise the error would stay in GL for a later check to find.
    failed = ReportReadError("glBindFramebufferOES(2)") || failed;
    if (failed) {
        MemoryManager::Free(result);
        return nullptr;
    }
    return result;
}

void Graphics::CopySurfaceRect(SGLTexture* destination, int x, int y, SGLTexture* source, int sourceX, int sourceY,
                               int width, int height)
{
    if (destination == nullptr || source == nullptr || !HasGLName(destination->framebuffer)) return;
    // The waiting vertices belong to the present target and matrices, so they are drawn before
    // either changes.
    Flush();
    float saved[5][16];
    std::memcpy(saved, GetMatrices(), sizeof saved);
    SProjectionRecord savedProjection = g_Projection;
    bool savedCullOff = GR_D3D_GetViewCullOff();
    BindFramebuffer(destination->framebuffer);

    int destinationWidth = GLTexture_GetWidth(destination);
    int destinationHeight = GLTexture_GetHeight(destination);
    int savedSign = TargetYSign;
    // The changed sign is in force only while the projection and the target rectangle are set up.
    TargetYSign = -1;
    GR_D3D_SetProjectionOrtho(0, 0, float(destinationWidth), float(destinationHeight), 0);
    // Set directly in GL and not through SetViewport, so that GetViewport still gives the caller's
    // rectangle at the end.
    g_GL.Viewport(0, 0, destinationWidth, destinationHeight);
    g_GL.Scissor(0, 0, destinationWidth, destinationHeight);
    TargetYSign = savedSign;

    float sourceWidth = float(GLTexture_GetWidth(source));
    float sourceHeight = float(GLTexture_GetHeight(source));
    float left = float(x), top = float(y), right = float(x + width), bottom = float(y + height);
    // The source rectangle becomes fractions of the texture: in a source 64 wide, sourceX 16 and
    // width 32 run from 0.25 to 0.75. Opaque white at the four corners leaves the texels
    // unchanged.
    GR_Texture_EmitQuad(source, left, top, right, top, right, bottom, left, bottom, float(sourceX) / sourceWidth,
                        float(sourceY) / sourceHeight, float(sourceX + width) / sourceWidth,
                        float(sourceY + height) / sourceHeight, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);

    // The quad has to be drawn while the copy's matrices and target are still set; restoring them
    // first would put it in the wrong place.
    Flush();
    SetMatrix(MATRIX_VIEW, saved[MATRIX_VIEW]);
    SetMatrix(MATRIX_PROJECTION, saved[MATRIX_PROJECTION]);
    SetMatrix(MATRIX_WORLD, saved[MATRIX_WORLD]);
    // Put back after the matrices, so the record ends as it was saved whatever setting them did to
    // it.
    g_Projection = savedProjection;
    GR_D3D_SetViewCullOff(savedCullOff);
    int vx, vy, vw, vh;
    GetViewport(&vx, &vy, &vw, &vh);
    SetViewport(vx, vy, vw, vh);
    BindFramebuffer(CurrentFramebuffer);
}

void Graphics::WriteSurfacePixels(const uint8_t*, SGLTexture*, int, int, int, int)
{
}
