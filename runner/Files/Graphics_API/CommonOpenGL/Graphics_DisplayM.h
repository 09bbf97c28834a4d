// Graphics_DisplayM: brings the OpenGL back end up on the window's context, probes what the driver offers,
// frames each drawn frame and releases the back end at shut-down.
#pragma once

#include <cstdint>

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

// ---- Seam until the screen read-back is built: nothing can be read (null). Replaced by its own.
// The back buffer's pixels of a region (RGBA rows from the top), at most maxWidth x maxHeight; the size
// read is written back. A memory-manager block the caller frees, or null.
uint8_t* ReadScreenPixels(int maxWidth, int maxHeight, int x, int y, int* width, int* height);
// ---- end of seam

}  // namespace Graphics

bool Display_CreateScreenTexture(int width, int height, int flags = 0);
void Display_FreeScreenTexture();
void Display_PrepareForDialog();
