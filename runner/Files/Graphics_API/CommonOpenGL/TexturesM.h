// TexturesM: OpenGL texture records with their lazy upload, the per-stage texture binding, the blank
// texture, render targets with the render-target stack, and the viewport mapping of the back end.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------------------------------

// One picture the back end samples from; on the GPU once `texture` is not GL_NAME_NONE.
struct SGLTexture {
    uint32_t format;         // 6 = 32-bit RGBA, 11 = 16-bit RGBA
    uint32_t size;           // bits 0-12 width - 1, bits 13-25 height - 1, bits 26-31 count - 1
    uint32_t flags;          // value 2 keep full size, 4 not a power of two, 8 upload reported, 16 opaque,
                             // 32 failed
    uint32_t texture;        // GL texture name, GL_NAME_NONE when not on the GPU
    uint32_t framebuffer;    // GL framebuffer name of a render target, GL_NAME_NONE none
    uint32_t depthBuffer;    // GL renderbuffer of the depth (or depth-stencil) buffer, GL_NAME_NONE none
    uint32_t stencilBuffer;  // GL renderbuffer of a separate stencil buffer, GL_NAME_NONE none
    void* pixelBlock;        // the CPU pixel store as allocated (owned)
    uint32_t* pixels;        // first pixel of the CPU pixel store, or null
    const void* image;       // encoded image kept for a lazy upload (not owned)
    int32_t imageSize;
    SGLTexture* next;        // next record of the texture list
    uint32_t samplerKey;     // the filter and wrap values last given to GL for this name (0: not known)
};

constexpr uint32_t GL_NAME_NONE = 0xFFFFFFFFu;

// Texture flags.
constexpr uint32_t TEXTURE_FLAG_KEEP_FULL_SIZE = 2;
constexpr uint32_t TEXTURE_FLAG_NOT_POWER_OF_TWO = 4;
// Every texel had full alpha when the pixels were sent to GL; cleared whenever they change another way.
constexpr uint32_t TEXTURE_FLAG_OPAQUE = 16;
// The kept image could not be sent: it is not decoded again, and the texture is drawn as no texture.
constexpr uint32_t TEXTURE_FLAG_FAILED = 32;

// Engine pixel formats.
constexpr int TEXTURE_FORMAT_RGBA8888 = 6;
constexpr int TEXTURE_FORMAT_RGBA4444 = 11;

// What a creating operation tells its caller, seven words in this order.
struct STextureInfo {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t zero;
    int32_t fromPixelsA;  // 6, written only by CreateTextureFromPixels
    int32_t fromPixelsB;  // -1, written only by CreateTextureFromPixels
    int32_t format;
};

// One entry of the render-target stack: a framebuffer (0 the window) and the textures attached at colour
// attachments 1..3 (entry 0 is never written).
struct SRenderBufferEntry {
    uint32_t framebuffer;
    uint32_t attachments[4];
};

constexpr int RENDER_TARGET_STACK_SIZE = 100;

// ---------------------------------------------------------------------------------------------------
// Size and format fields
// ---------------------------------------------------------------------------------------------------

int GLTexture_GetWidth(const SGLTexture* texture);
// Whether every texel a draw with this texture can sample has full alpha: the texture's own when its
// pixels were sent from memory (never a render target's), the blank texture's for none.
bool GLTexture_AllOpaque(const SGLTexture* texture);
int GLTexture_GetHeight(const SGLTexture* texture);
// Store the value minus one, masked to its 13-bit field.
void GLTexture_SetWidth(SGLTexture* texture, int width);
void GLTexture_SetHeight(SGLTexture* texture, int height);
void GLTexture_SetFormat(SGLTexture* texture, int format);
int GLTexture_GetFormat(const SGLTexture* texture);
// Bytes per texel of the pixel format: 4 for formats 6, 7, 8 and 10, 2 for 9 and 11, else 1.
int GLTexture_GetBytesPerPixel(const SGLTexture* texture);
// The texture's pixels held in memory (null when it keeps none); the row pitch in bytes into *pitch.
uint32_t* GLTexture_GetPixels(SGLTexture* texture, int* pitch);

// ---------------------------------------------------------------------------------------------------
// Creation, upload and release
// ---------------------------------------------------------------------------------------------------

// A new texture record of the pixel format; creation flags bit 0 asks for a render target of exactly
// width x height, otherwise the size is raised to powers of two and a CPU pixel store is made.
SGLTexture* CreateTexture(int width, int height, int count, int flags, int format);
// A new texture that keeps the encoded image ("RAW ", PNG or PVR) for an upload at its first bind.
SGLTexture* CreateTextureFromImageData(const void* image, int size, STextureInfo* info, int format,
                                       bool allowScaling);
// A new texture whose pixel store is filled from width x height RGBA pixels.
SGLTexture* CreateTextureFromPixels(const uint32_t* pixels, int width, int height, STextureInfo* info, int format);
// Copies the image into the top-left of the pixel store (re-uploading a texture already on the GPU).
bool SetTexturePixels(SGLTexture* texture, int width, int height, const uint32_t* pixels);
// Sends one rectangle of the pixel store to the GPU.
bool UpdateTextureRect(SGLTexture* texture, int x, int y, int width, int height);
// The texture's pixels on the CPU side, decoding a kept PNG when needed (then *mustFree is true and the
// caller releases them with FreeLoadedPNG); null when there are none.
uint32_t* GetTexturePixels(SGLTexture* texture, bool* mustFree);
void UploadTexture(SGLTexture* texture, bool bindBlankFirst);
// Decodes the kept PNG and uploads it; the GL name, or 0 when it does not decode.
uint32_t LoadTextureFromPNG(SGLTexture* texture);
// Deletes the GL objects, the pixel store and the record (null is ignored).
void FreeTexture(SGLTexture* texture);
// Deletes only the GL objects; the texture is uploaded again at its next bind.
void FreeTextureGLObjects(SGLTexture* texture);
// FreeTextureGLObjects for every live texture.
void FreeAllTextureGLObjects();
// The newest live texture (the head of the texture list).
SGLTexture* GLTexture_ListHead();

// Accepted and without effect.
void PreloadTexture(SGLTexture* texture);
void SetTexturePriority(SGLTexture* texture, int priority);
bool SetTextureBlending(bool on);

// ---------------------------------------------------------------------------------------------------
// The blank texture and the stages
// ---------------------------------------------------------------------------------------------------

void SetupBlankTexture();
void FreeTextureResources();
void RecreateBlankTexture();
// The 16 x 16 opaque white texture bound for "no texture" (null while it does not exist).
SGLTexture* GetBlankTexture();

namespace Graphics {
// Binds the texture (null: the blank texture) on stage 0..7, uploading it first when needed.
void SetTexture(int stage, SGLTexture* texture);
}

// Binds the recorded texture of every stage again, whatever the cache says.
void ResetCurrentTextures();
// Notes that the stage's sampler settings changed. They reach the texture bound there at the next draw
// (ApplyPendingSamplerStates), or when a texture is bound there: settings changed before the next draw's
// texture is bound are not sent to the last draw's texture on the way.
void ApplyTextureStage(int stage);
// Gives the textures bound on the stages whose settings changed those settings; called before every draw.
void ApplyPendingSamplerStates();
// Binds the blank texture on the active stage.
void BindBlankTexture();
// The texture recorded as bound on a stage (null for none or a stage outside 0..7).
SGLTexture* Graphics_GetStageTexture(int stage);
// Makes stage 0 the active texture stage again (frame end).
void Graphics_ResetActiveTexture();
// GL binds made since the counter was last cleared (the debug overlay shows it).
int Graphics_TextureSwapCount();
void Graphics_ClearTextureSwapCount();

int PowerOfTwoTextureSize(int size);
int GetMaxTextureSize();
void SetMaxTextureSize(int size);

// Utilities the drawing path does not use.
void ScaleTexture(int dstWidth, int dstHeight, uint32_t* dst, int srcWidth, int srcHeight, const uint32_t* src);
void UploadTextureWithMipmaps(uint32_t target, uint32_t internalFormat, int width, int height, uint32_t format,
                              uint32_t type, uint8_t* pixels);
void CreateTextureFromPNGRows(SGLTexture* texture, int colourType, int width, int height, int stride, int bitDepth,
                              uint8_t* pixels);

// ---------------------------------------------------------------------------------------------------
// Render targets
// ---------------------------------------------------------------------------------------------------

// +1 while drawing into the window, -1 while drawing into a render target.
extern int TargetYSign;
// The GL framebuffer bound last through the render-target code (0 the window).
extern uint32_t CurrentFramebuffer;

bool PushRenderTarget();
bool pushRenderBufferStack();
// Slot 0: draw into the texture from now on; slots 1..3: attach it as a further colour output.
bool SetRenderTarget(int slot, SGLTexture* texture);
// Back to the previous entry of the stack; false when the top is the window.
bool RestoreRenderTarget();
int GetRenderBufferStackTop();
void CreateRenderTargetBuffers(SGLTexture* texture, int width, int height);
// Copies a render target's colour onto the window while the window is the target: the target's columns go
// between window columns rect[0] and rect[2], its rows, GL row 0 first, between GL rows rect[1] and rect[3]
// (the second below the first turns them over); the scissor rectangle in force clips it as it clips a draw.
// False, with nothing done, when the texture is no render target, another target is bound or the window
// is multisampled.
bool CopyRenderTargetToWindow(SGLTexture* texture, const int rect[4]);
void BindFramebuffer(uint32_t name);
// Forgets the measured stack (tests and a new display): it is measured again on next use.
void RenderTarget_ResetStack();


namespace Graphics {
// Stores the viewport and sets the GL viewport and scissor, upside down against the window height while
// drawing to the window.
void SetViewport(int x, int y, int width, int height);
// The stored viewport rectangle.
void GetViewport(int* x, int* y, int* width, int* height);
}
