// TexturesM: OpenGL texture records, the per-stage texture binding and the render-target y direction.
#pragma once

#include <cstdint>

// One picture the back end samples from; on the GPU once `texture` is not -1.
struct SGLTexture {
    uint32_t format;         // 6 = 32-bit RGBA, 11 = 16-bit RGBA
    uint32_t size;           // bits 0-12 width - 1, bits 13-25 height - 1, bits 26-31 count - 1
    uint32_t flags;          // value 2 keep full size, value 4 not a power of two
    uint32_t texture;        // GL texture name, 0xFFFFFFFF when not on the GPU
    uint32_t framebuffer;    // GL framebuffer name of a render target, 0xFFFFFFFF none
    uint32_t depthBuffer;    // GL renderbuffer of the depth (or depth-stencil) buffer, 0xFFFFFFFF none
    uint32_t stencilBuffer;  // GL renderbuffer of a separate stencil buffer, 0xFFFFFFFF none
    void* pixelBlock;        // the CPU pixel store as allocated (owned)
    uint32_t* pixels;        // first pixel of the CPU pixel store, or null
    const void* image;       // encoded image kept for a lazy upload (not owned)
    int32_t imageSize;
    SGLTexture* next;        // next record of the texture list
};

constexpr uint32_t GL_NAME_NONE = 0xFFFFFFFFu;

int GLTexture_GetWidth(const SGLTexture* texture);
int GLTexture_GetHeight(const SGLTexture* texture);

// Texture flags.
constexpr uint32_t TEXTURE_FLAG_KEEP_FULL_SIZE = 2;
constexpr uint32_t TEXTURE_FLAG_NOT_POWER_OF_TWO = 4;

// A new texture record of the pixel format; creation flags bit 0 asks for a render target of exactly
// width x height, otherwise the size is raised to powers of two and a CPU pixel store is made.
SGLTexture* CreateTexture(int width, int height, int count, int flags, int format);
// Releases the texture's pixel store and record (null is ignored).
void FreeTexture(SGLTexture* texture);
// The blank texture that stands for no texture: made again / released.
void RecreateBlankTexture();
void FreeTextureResources();
int PowerOfTwoTextureSize(int size);
int GetMaxTextureSize();
void SetMaxTextureSize(int size);
// Makes stage 0 the active texture stage again (frame end).
void Graphics_ResetActiveTexture();

// +1 while drawing into the window, -1 while drawing into a render target.
extern int TargetYSign;

namespace Graphics {
// Binds the texture (null: none) on stage 0..7 and applies the stage's sampler settings to it.
void SetTexture(int stage, SGLTexture* texture);
}

// Makes the stage active and applies its sampler settings (filters and wrap modes) to its bound texture.
void ApplyTextureStage(int stage);
// Binds the blank texture on the active stage.
void BindBlankTexture();
// Accepted and without effect in this back end; returns its argument.
bool SetTextureBlending(bool on);
// The texture recorded as bound on a stage (null for none or a stage outside 0..7).
SGLTexture* Graphics_GetStageTexture(int stage);
