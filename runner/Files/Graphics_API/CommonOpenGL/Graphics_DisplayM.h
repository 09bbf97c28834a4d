// Graphics_DisplayM: brings the OpenGL back end up on the window's context, probes what the driver offers,
// frames each drawn frame, reads pixels back and copies between surfaces, and releases the back end at
// shut-down.
#pragma once

#include <cstdint>

struct SGLTexture;

// What the OpenGL implementation offers; the probe only ever sets the flags.
struct SGraphicsCapabilities {
    int major = 1;
    int minor = 0;
    bool bufferObjects = true;
    bool nonPowerOfTwo = true;
    bool depth24 = true;
    bool packedDepthStencil = true;
    bool stencil8 = false;
    int maxTextureSize = 2048;
    char* glslVersion = nullptr;
};
extern SGraphicsCapabilities g_GraphicsCapabilities;

namespace Graphics {

bool InitDisplay(void* window, int width, int height, int flags);
void ProbeCapabilities();
bool GLVersionAtLeast(int major, int minor);
bool HasExtension(const char* list, const char* name);
bool ResetDisplay();
void BeginFrame();
void EndFrame();
bool IsFrameOpen();
// Whether the frame just ended is to be shown (the main loop swaps the buffers only then).
bool SwapFlag();
bool ShadersSupported();
void Shutdown();
void InitTiming();
bool MarkFrame();
void CreateDeviceResources();
void FreeDeviceResources();
void ResetDeviceTables();

// Pixel read-back: every result is width x height RGBA pixels (4 bytes each, rows one after another) in a
// memory-manager block that the caller frees, or null. Each flushes the batch first.

// A region of the window's back buffer at room point (x, y), rows from the top, at most maxWidth x
// maxHeight; the size read is written back through width and height.
uint8_t* ReadScreenPixels(int maxWidth, int maxHeight, int x, int y, int* width, int* height);
// A rectangle of a texture, from its CPU pixels when it is not on the GPU, else read through a temporary
// framebuffer (rows in the order GL gives them).
uint8_t* ReadTexturePixels(SGLTexture* texture, int x, int y, int width, int height);
// A rectangle of a surface's framebuffer (rows in the order GL gives them).
uint8_t* ReadSurfacePixels(SGLTexture* surface, int x, int y, int width, int height);
// Draws a rectangle of the source into the destination surface at (x, y) under the current render states;
// matrices, viewport, view-cull flag and target are as before afterwards.
void CopySurfaceRect(SGLTexture* destination, int x, int y, SGLTexture* source, int sourceX, int sourceY, int width,
                     int height);
// Writing memory into a surface is not supported by this back end: nothing happens.
void WriteSurfacePixels(const uint8_t* pixels, SGLTexture* surface, int x, int y, int width, int height);

}  // namespace Graphics

// Sets the screen size and makes the screen texture anew: a render target of that size.
bool Display_CreateScreenTexture(int width, int height, int flags = 0);
// The screen texture (null before the display starts).
SGLTexture* Display_GetScreenTexture();
void Display_FreeScreenTexture();
void Display_PrepareForDialog();
