// TexturesM: OpenGL texture records with their lazy upload, the per-stage texture binding, the blank
// texture, render targets with the render-target stack, and the viewport mapping of the back end.
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Sprite/TexturePage.h"
#include "Platform/MemoryManager.h"

#define GL_ERROR_UNIT "Files/Graphics_API/CommonOpenGL/TexturesM"

// ---------------------------------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------------------------------

int TargetYSign = 1;
// The framebuffer of the render target in force, 0 for the window. CreateRenderTargetBuffers binds
// another one for a while without changing this, and uses it to find its way back.
uint32_t CurrentFramebuffer = 0;

// ---------------------------------------------------------------------------------------------------
// Depth and stencil known to hold their clear values
// ---------------------------------------------------------------------------------------------------

namespace {

// The framebuffer that draws and clears go to (0 the window).
uint32_t s_BoundFramebuffer = 0;

}  // namespace



namespace {

constexpr int STAGE_COUNT = 8;

// Head of a singly linked list through the records' next fields. NewRecord puts each record in
// front and FreeTexture takes it out.
SGLTexture* s_TextureList = nullptr;
SGLTexture* s_BlankTexture = nullptr;
// The record shown on each stage. Null stands for the blank texture, but only where s_StageKnown
// is true for that stage.
SGLTexture* s_StageTextures[STAGE_COUNT] = {};
// Whether the stage cache above matches what GL has bound on the stage. A stage is unknown until the
// runner binds something there itself, and again after the texture it showed was deleted (GL then
// shows nothing, not the blank texture that a null entry stands for).
bool s_StageKnown[STAGE_COUNT] = {};
// The stage GL has active, as far as this unit knows. Binds and sampler settings go to it, so call
// ActivateStage before either.
int s_ActiveStage = 0;
// The stages whose sampler settings changed since their bound texture was last given them (a bit a stage).
unsigned s_SamplerPending = 0;
// True only while ResetCurrentTextures runs; it makes Graphics::SetTexture bind even what the
// stage cache says is already there.
bool s_ForceRebind = false;
int s_MaxTextureSize = 2048;

// Entry s_StackTop describes the target in force. Entry 0 is the base and is never popped.
SRenderBufferEntry s_Stack[RENDER_TARGET_STACK_SIZE] = {};
int s_StackTop = 0;
bool s_StackInitialised = false;
int s_ColourAttachments = 1;
uint32_t s_DefaultDrawBuffer = GL_BACK;
// The viewport as the caller gave it, with y counted from the top; the values sent to GL may be
// turned for the window.
int s_Viewport[4] = {0, 0, 0, 0};

// ---------------------------------------------------------------------------------------------------
// Module-local helpers
// ---------------------------------------------------------------------------------------------------

enum EImageLayout { IMAGE_NONE, IMAGE_RAW, IMAGE_PNG, IMAGE_PVR };

constexpr int RAW_HEADER = 16;
constexpr int PVR_HEADER = 52;

// Copies the four bytes instead of casting the pointer, since header fields of an image in memory
// need not be aligned. The bytes are taken in the machine's own order, and the caller checks that
// they exist.
int32_t ReadI32(const void* data, int at)
{
    int32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(data) + at, 4);
    return value;
}

// Tells the layout from the magic bytes. Each size test comes before its comparison, so short data
// is never read past its end, and a RAW or PVR image is accepted only when its whole fixed header
// is there. Null, short or unfamiliar data gives IMAGE_NONE.
EImageLayout ImageLayout(const SGLTexture* texture)
{
    const auto* bytes = static_cast<const uint8_t*>(texture->image);
    int size = texture->imageSize;
    if (bytes == nullptr) return IMAGE_NONE;
    if (size >= RAW_HEADER && std::memcmp(bytes, "RAW ", 4) == 0) return IMAGE_RAW;
    if (size >= 8 && bytes[0] == 0x89 && std::memcmp(bytes + 1, "PNG", 3) == 0) return IMAGE_PNG;
    if (size >= PVR_HEADER && std::memcmp(bytes + 44, "PVR!", 4) == 0) return IMAGE_PVR;
    return IMAGE_NONE;
}

// A "RAW " image whose header size fits the data that is really there; 16-bit kind 1 or 32-bit pixels. A
// side of 0 or less would be stored as 8192 and read as such, beyond the data. A side above 8192 is stored
// in its 13 bits as a smaller one, which reads no further than the data holds.
bool RawImageFits(const SGLTexture* texture, int* width, int* height, bool* sixteenBit)
{
    *width = ReadI32(texture->image, 4);
    *height = ReadI32(texture->image, 8);
    *sixteenBit = ReadI32(texture->image, 12) == 1;
    if (*width < 1 || *height < 1) return false;
    int64_t bytes = int64_t(*width) * *height * (*sixteenBit ? 2 : 4);
    return RAW_HEADER + bytes <= texture->imageSize;
}

// n & (n - 1) clears the lowest set bit, so only a power of two leaves zero: 64 & 63 is 0, while
// 96 & 95 is 64. Zero and negative numbers are refused first.
bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// Packs width, height and count into one word, each stored less one: 13 bits, 13 bits and 6 bits.
// A side of 8192 is stored as 8191 and just fits; 8193 would wrap to 0 and read back as 1. A count
// of 0 wraps to 63.
void SetPackedSize(SGLTexture* texture, int width, int height, int count)
{
    texture->size = (static_cast<uint32_t>(width - 1) & 0x1FFF) | ((static_cast<uint32_t>(height - 1) & 0x1FFF) << 13) |
                    ((static_cast<uint32_t>(count - 1) & 0x3F) << 26);
}

// Reads the packed size, so it must run after the final size is stored. It only sets the flag and
// never clears it.
void MarkPowerOfTwo(SGLTexture* texture)
{
    if (!IsPowerOfTwo(GLTexture_GetWidth(texture)) || !IsPowerOfTwo(GLTexture_GetHeight(texture)))
        texture->flags |= TEXTURE_FLAG_NOT_POWER_OF_TWO;
}

// GL_NAME_NONE marks an object that has not been made yet. It has to differ from 0, because 0 is a
// name GL itself gives a meaning: the default texture, or the window's framebuffer.
SGLTexture* NewRecord()
{
    auto* texture = static_cast<SGLTexture*>(MemoryManager::Alloc(sizeof(SGLTexture), __FILE__, __LINE__, true));
    texture->texture = texture->framebuffer = texture->depthBuffer = texture->stencilBuffer = GL_NAME_NONE;
    texture->next = s_TextureList;
    s_TextureList = texture;
    return texture;
}

// Walks the links rather than the records, so removing the head needs no case of its own. A record
// that is not in the list changes nothing.
void Unlink(SGLTexture* texture)
{
    for (SGLTexture** link = &s_TextureList; *link != nullptr; link = &(*link)->next) {
        if (*link == texture) {
            *link = texture->next;
            return;
        }
    }
}

void ActivateStage(int stage)
{
    if (stage != s_ActiveStage) {
        g_GL.ActiveTexture(GL_TEXTURE0 + stage);
        s_ActiveStage = stage;
    }
}

// Gives the texture bound on the stage (bound stands for its record; null when the record is not known) the
// stage's filter and wrap settings. They belong to the GL texture, so a texture that already has them is
// not sent them again.
void ApplyStageSamplerState(int stage, SGLTexture* bound)
{
    bool magNearest = Graphics::GetSamplerSetting(stage, 0) != 0;
    bool minNearest = Graphics::GetSamplerSetting(stage, 1) != 0;
    bool clampU = Graphics::GetSamplerSetting(stage, 2) == 1;
    bool clampV = Graphics::GetSamplerSetting(stage, 3) == 1;
    // Bit 16 is in every key, so no key is 0, and the samplerKey of 0 given to a new GL name never
    // matches. Nearest magnification with a clamped U gives 16 + 1 + 4 = 21.
    uint32_t key = 16u | (magNearest ? 1u : 0u) | (minNearest ? 2u : 0u) | (clampU ? 4u : 0u) | (clampV ? 8u : 0u);
    // Without a record there is nowhere to remember the settings, so they are sent each time.
    if (bound != nullptr && bound->samplerKey == key) return;
    ActivateStage(stage);
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magNearest ? GL_NEAREST : GL_LINEAR);
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minNearest ? GL_NEAREST : GL_LINEAR);
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, clampU ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clampV ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    if (bound != nullptr) bound->samplerKey = key;
}

// The record whose GL name the stage has bound: the stage's texture, or the blank texture for none; null
// for a texture without a name (GL's default texture is bound for it, whose settings are not cached).
SGLTexture* StageBoundRecord(int stage)
{
    SGLTexture* texture = s_StageTextures[stage];
    if (texture == nullptr) return s_BlankTexture;
    return texture->texture != GL_NAME_NONE ? texture : nullptr;
}

// Binds the texture's GL name on the active stage and records it there, so that the stage cache never
// believes a stage shows something other than what GL has bound.
void BindOnActiveStage(SGLTexture* texture)
{
    g_GL.BindTexture(GL_TEXTURE_2D, texture->texture);
    s_StageTextures[s_ActiveStage] = texture;
    s_StageKnown[s_ActiveStage] = true;
}

// Marks the texture opaque when every one of the pixels just sent to GL has full alpha.
void NoteOpacity(SGLTexture* texture, const void* pixels, int width, int height, bool sixteenBit)
{
    texture->flags &= ~TEXTURE_FLAG_OPAQUE;
    if (pixels == nullptr || width < 1 || height < 1) return;
    size_t count = size_t(width) * size_t(height);
    // With GL_UNSIGNED_SHORT_4_4_4_4 alpha is the lowest four bits of a texel; in 32-bit pixels it
    // is the fourth byte. The first pixel below full alpha ends the scan with the flag still
    // clear.
    if (sixteenBit) {
        const auto* texels = static_cast<const uint16_t*>(pixels);
        for (size_t i = 0; i < count; i++)
            if ((texels[i] & 0xFu) != 0xFu) return;
    } else {
        const auto* bytes = static_cast<const uint8_t*>(pixels);
        for (size_t i = 0; i < count; i++)
            if (bytes[i * 4 + 3] != 0xFF) return;
    }
    texture->flags |= TEXTURE_FLAG_OPAQUE;
}

// Replaces the record's name without deleting an old one, so call it only on a record that has
// none. The new GL texture starts with GL's default sampler settings, and a samplerKey of 0 makes
// the next ApplyStageSamplerState send the real ones.
void GenerateAndBind(SGLTexture* texture)
{
    texture->flags &= ~TEXTURE_FLAG_OPAQUE;
    GLuint name = 0;
    g_GL.GenTextures(1, &name);
    texture->texture = name;
    texture->samplerKey = 0;
    BindOnActiveStage(texture);
}

// Each name goes back to GL_NAME_NONE after its delete, so a second call does nothing and the next
// use of the record uploads it again. The stage cache is not touched here; FreeTexture clears it,
// and Graphics::SetTexture notices a cached texture that lost its name.
void DeleteGLObjects(SGLTexture* texture)
{
    if (texture->texture != GL_NAME_NONE) {
        g_GL.DeleteTextures(1, &texture->texture);
        texture->texture = GL_NAME_NONE;
    }
    if (texture->framebuffer != GL_NAME_NONE) {
        g_GL.DeleteFramebuffers(1, &texture->framebuffer);
        texture->framebuffer = GL_NAME_NONE;
    }
    if (texture->depthBuffer != GL_NAME_NONE) {
        g_GL.DeleteRenderbuffers(1, &texture->depthBuffer);
        texture->depthBuffer = GL_NAME_NONE;
    }
    if (texture->stencilBuffer != GL_NAME_NONE) {
        g_GL.DeleteRenderbuffers(1, &texture->stencilBuffer);
        texture->stencilBuffer = GL_NAME_NONE;
    }
}

// Colour storage of a render target on the bound name, then its framebuffer and depth-stencil buffer. The
// colour is given as BGRA bytes with the unsized format, which lets the driver keep it in that order, the
// window's: a target copied into the window (the application surface, every frame) is then a copy of bytes
// for the driver, where a target kept in RGBA order is converted pixel by pixel through a shaded pass.
void MakeRenderTargetStorage(SGLTexture* texture)
{
    texture->flags &= ~TEXTURE_FLAG_OPAQUE;
    int width = GLTexture_GetWidth(texture);
    int height = GLTexture_GetHeight(texture);
    // The null pointer reserves storage without content; CreateRenderTargetBuffers clears it
    // afterwards.
    g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GL_CHECK_ERROR("glTexImage2D");
    CreateRenderTargetBuffers(texture, width, height);
}

// Asks GL for its limits once, then returns early until RenderTarget_ResetStack allows another
// query. It needs a working GL context.
void InitRenderTargetCaps()
{
    if (s_StackInitialised) return;
    s_StackTop = 0;
    s_Stack[0] = SRenderBufferEntry{};
    GLint attachments = 1;
    g_GL.GetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    // Kept within 1 to 4, since a stack entry's attachments and the list in ApplyDrawBuffers have
    // four places. A driver that reports 8 is used as 4.
    s_ColourAttachments = attachments < 1 ? 1 : (attachments > 4 ? 4 : attachments);
    GLint drawBuffer = GL_BACK;
    g_GL.GetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    s_DefaultDrawBuffer = drawBuffer != 0 ? static_cast<uint32_t>(drawBuffer) : GL_BACK;
    s_StackInitialised = true;
}

// Tells GL which colour buffers the bound framebuffer draws to, from the top stack entry, so that
// entry must be up to date and its framebuffer bound.
void ApplyDrawBuffers()
{
    const SRenderBufferEntry& top = s_Stack[s_StackTop];
    // The window has no colour attachments, so it gets back the draw buffer that was read from GL
    // at the start.
    if (top.framebuffer == 0) {
        g_GL.DrawBuffer(s_DefaultDrawBuffer);
        return;
    }
    // Attachment 0 is always in the list, and empty slots are left out without a gap: with slots 1
    // and 3 filled the list is attachments 0, 1 and 3, and the shader's third output goes to slot
    // 3.
    GLenum buffers[4] = {GL_COLOR_ATTACHMENT0};
    int count = 1;
    for (int i = 1; i < s_ColourAttachments; i++)
        if (top.attachments[i] != 0) buffers[count++] = GL_COLOR_ATTACHMENT0 + i;
    g_GL.DrawBuffers(count, buffers);
}

// Works on whatever framebuffer GL has bound, so it must run before another one is bound. Slot 0
// stays, because it is the target's own texture, attached once in CreateRenderTargetBuffers.
void DetachExtraAttachments(SRenderBufferEntry& entry)
{
    for (int i = 1; i < 4; i++) {
        if (entry.attachments[i] == 0) continue;
        g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        entry.attachments[i] = 0;
    }
}

// The order matters: the extra attachments come off while the old framebuffer is still bound, and
// the entry is updated before ApplyDrawBuffers reads it.
void BindRenderTargetFramebuffer(uint32_t framebuffer)
{
    SRenderBufferEntry& top = s_Stack[s_StackTop];
    if (top.framebuffer != 0) DetachExtraAttachments(top);
    BindFramebuffer(framebuffer);
    top.framebuffer = framebuffer;
    CurrentFramebuffer = framebuffer;
    ApplyDrawBuffers();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Size and format fields
// ---------------------------------------------------------------------------------------------------

bool GLTexture_AllOpaque(const SGLTexture* texture)
{
    // A null or nameless texture is answered for the blank texture. A render target never counts
    // as opaque, since drawing can change its alpha after the flag was worked out.
    if (texture == nullptr || texture->texture == GL_NAME_NONE) texture = s_BlankTexture;
    return texture != nullptr && texture->framebuffer == GL_NAME_NONE && (texture->flags & TEXTURE_FLAG_OPAQUE) != 0;
}

// The field holds the width less one, so the result is always 1 to 8192 and never 0.
int GLTexture_GetWidth(const SGLTexture* texture)
{
    return static_cast<int>(texture->size & 0x1FFF) + 1;
}

int GLTexture_GetHeight(const SGLTexture* texture)
{
    return static_cast<int>((texture->size >> 13) & 0x1FFF) + 1;
}

// Replaces only the low 13 bits, leaving height and count alone. A width of 0 is stored as 8191
// and reads back as 8192.
void GLTexture_SetWidth(SGLTexture* texture, int width)
{
    texture->size = (texture->size & ~0x1FFFu) | (static_cast<uint32_t>(width - 1) & 0x1FFF);
}

void GLTexture_SetHeight(SGLTexture* texture, int height)
{
    texture->size = (texture->size & ~(0x1FFFu << 13)) | ((static_cast<uint32_t>(height - 1) & 0x1FFF) << 13);
}

void GLTexture_SetFormat(SGLTexture* texture, int format)
{
    texture->format = static_cast<uint32_t>(format);
}

int GLTexture_GetFormat(const SGLTexture* texture)
{
    return static_cast<int>(texture->format);
}

int GLTexture_GetBytesPerPixel(const SGLTexture* texture)
{
    switch (texture->format) {
    case 6: case 7: case 8: case 10: return 4;
    case 9: case 11: return 2;
    default: return 1;
    }
}

// The pitch is in bytes, from the width and the format's pixel size. The pointer stays the
// record's own, and is null for a render target or a texture made from image data.
uint32_t* GLTexture_GetPixels(SGLTexture* texture, int* pitch)
{
    if (pitch != nullptr) *pitch = GLTexture_GetWidth(texture) * GLTexture_GetBytesPerPixel(texture);
    return texture->pixels;
}

// ---------------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------------

int PowerOfTwoTextureSize(int size)
{
    int p = 1;
    while (p < size) {
        p *= 2;
        if (p > s_MaxTextureSize) return s_MaxTextureSize;
    }
    return p;
}

int GetMaxTextureSize()
{
    return s_MaxTextureSize;
}

void SetMaxTextureSize(int size)
{
    // Zero and negative limits are ignored, since PowerOfTwoTextureSize would hand them on as a
    // texture side.
    if (size > 0) s_MaxTextureSize = size;
}

// Bit 1 of flags asks for a render target, which keeps its exact size and gets its GL objects at
// once. Any other texture has its sides rounded to powers of two and gets a block of pixels in
// memory; its GL name is made by UploadTexture at the first bind.
SGLTexture* CreateTexture(int width, int height, int count, int flags, int format)
{
    GL_CHECK_ERROR("CreateTexture");
    SGLTexture* texture = NewRecord();
    texture->format = static_cast<uint32_t>(format);
    if (width == 0 || height == 0) {
        // Reads as 8192 x 8192 and is never uploaded.
        texture->size = 0xFFFFFFFFu;
        // Names of 0 rather than GL_NAME_NONE keep the record out of the upload on first use,
        // which tests for GL_NAME_NONE. GL ignores a delete of name 0, so freeing the record needs
        // no special case.
        texture->texture = texture->framebuffer = texture->depthBuffer = 0;
        return texture;
    }
    bool renderTarget = (flags & 1) != 0;
    if (renderTarget)
        SetPackedSize(texture, width, height, 1);
    else
        SetPackedSize(texture, PowerOfTwoTextureSize(width), PowerOfTwoTextureSize(height), count);
    // While the blank texture itself is being created this only counts a texture change, as
    // s_BlankTexture is still null.
    BindBlankTexture();
    if (renderTarget) {
        GenerateAndBind(texture);
        GL_CHECK_ERROR("glGenTextures");
        GL_CHECK_ERROR("glBindTexture");
        GL_CHECK_ERROR("glTexParameterf");
        MarkPowerOfTwo(texture);
        MakeRenderTargetStorage(texture);
        return texture;
    }
    // Four bytes a pixel whatever the format, plus 16 spare bytes: 256 x 256 takes 262160. The
    // largest packed size, 8192 x 8192, still fits in 32 bits.
    uint32_t bytes = static_cast<uint32_t>(GLTexture_GetWidth(texture)) * static_cast<uint32_t>(GLTexture_GetHeight(texture)) *
                         4u + 16u;
    texture->pixelBlock = MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
    // The same address as pixelBlock, which is the pointer that gets freed; pixels must never be
    // freed as well.
    texture->pixels = static_cast<uint32_t*>(texture->pixelBlock);
    return texture;
}

// Reads no more than the header. The record keeps the caller's pointer, not a copy, and
// UploadTexture decodes from it at first use and again after the GL objects were freed, so the
// data must stay valid as long as the record may be uploaded.
SGLTexture* CreateTextureFromImageData(const void* image, int size, STextureInfo* info, int format, bool allowScaling)
{
    SGLTexture* texture = NewRecord();
    texture->image = image;
    texture->imageSize = size;
    texture->format = static_cast<uint32_t>(format);
    // LoadTextureFromPNG reads this flag when it decodes, and then asks the loader not to scale.
    if (!allowScaling) texture->flags |= TEXTURE_FLAG_KEEP_FULL_SIZE;

    switch (ImageLayout(texture)) {
    case IMAGE_RAW:
        // The header's size is taken here without comparing it with the data; UploadTexture does
        // that through RawImageFits before it sends pixels.
        GLTexture_SetWidth(texture, ReadI32(image, 4));
        GLTexture_SetHeight(texture, ReadI32(image, 8));
        texture->format = ReadI32(image, 12) == 1 ? TEXTURE_FORMAT_RGBA4444 : TEXTURE_FORMAT_RGBA8888;
        break;
    case IMAGE_PNG:
        getTextureInfo(texture);
        break;
    case IMAGE_PVR:
        // A PVR header holds the height at byte 4 and the width at byte 8, the reverse of the RAW
        // header.
        GLTexture_SetWidth(texture, ReadI32(image, 8));
        GLTexture_SetHeight(texture, ReadI32(image, 4));
        texture->format = TEXTURE_FORMAT_RGBA8888;
        break;
    case IMAGE_NONE:
        break;
    }
    if (info != nullptr) {
        info->width = GLTexture_GetWidth(texture);
        info->height = GLTexture_GetHeight(texture);
        info->bitsPerPixel = texture->format == TEXTURE_FORMAT_RGBA8888 ? 32 : 16;
        info->zero = 0;
        info->format = static_cast<int32_t>(texture->format);
    }
    return texture;
}

// The pixels are copied into the record's block, so the caller keeps its own. An image of 100 x 60
// lands in the top left of a 128 x 64 texture with zeros around it, and info reports 128 x 64. The
// last argument is not used.
SGLTexture* CreateTextureFromPixels(const uint32_t* pixels, int width, int height, STextureInfo* info, int)
{
    if (info != nullptr)
        *info = STextureInfo{PowerOfTwoTextureSize(width), PowerOfTwoTextureSize(height), 32, 0, 6, -1, 6};
    SGLTexture* texture = CreateTexture(width, height, 0, 0, TEXTURE_FORMAT_RGBA8888);
    SetTexturePixels(texture, width, height, pixels);
    return texture;
}

// Copies the part of the image that fits into the record's block and sends the whole block again
// if GL already has the texture. It returns true even when there was nothing to do, so the result
// does not tell whether pixels changed.
bool SetTexturePixels(SGLTexture* texture, int width, int height, const uint32_t* pixels)
{
    if (texture == nullptr || texture->pixels == nullptr || pixels == nullptr) return true;
    int textureWidth = GLTexture_GetWidth(texture);
    int textureHeight = GLTexture_GetHeight(texture);
    if (width <= 0 || height <= 0) return true;
    // An image smaller than the texture would leave old pixels at the right and below, so the
    // block is zeroed first.
    if (width < textureWidth || height < textureHeight)
        std::memset(texture->pixels, 0, size_t(textureWidth) * size_t(textureHeight) * 4);
    int copyWidth = width < textureWidth ? width : textureWidth;
    int copyHeight = height < textureHeight ? height : textureHeight;
    for (int row = 0; row < copyHeight; row++)
        std::memcpy(texture->pixels + size_t(row) * textureWidth, pixels + size_t(row) * width, size_t(copyWidth) * 4);

    g_Console.Output("Check TextureID\n");
    // A texture without a GL name needs no sending now; its first upload takes the block as it is
    // then.
    if (texture->texture != GL_NAME_NONE) {
        BindBlankTexture();
        BindOnActiveStage(texture);
        g_Console.Output("Check glTexParameterf\n");
        g_Console.Output("Check glTexImage2D\n");
        g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        texture->pixels);
        NoteOpacity(texture, texture->pixels, textureWidth, textureHeight, false);
    }
    g_Console.Output("finished!!\n");
    return true;
}

// Sends a rectangle of the record's own pixel block to GL, so write the new pixels there first. It
// returns false only when there is no record or no block; a rectangle outside the texture counts
// as done.
bool UpdateTextureRect(SGLTexture* texture, int x, int y, int width, int height)
{
    if (texture == nullptr || texture->pixels == nullptr) return false;
    // Nothing is lost here: the first upload sends the whole block, this change included.
    if (texture->texture == GL_NAME_NONE) return true;
    int textureWidth = GLTexture_GetWidth(texture);
    int textureHeight = GLTexture_GetHeight(texture);
    // The far edges are taken before x and y are clamped, so the part outside is cut off and not
    // shifted in. With x = -10 and width 30, right is 20 and the final width is 20.
    int right = x + width;
    int bottom = y + height;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x >= textureWidth || y >= textureHeight || right < 0 || bottom < 0) return true;
    if (right > textureWidth) right = textureWidth;
    if (bottom > textureHeight) bottom = textureHeight;
    width = right - x;
    height = bottom - y;
    if (width < 1 || height < 1) return true;

    // The rectangle's rows lie a full texture width apart in the block. They are packed together
    // here because GL is told no row length and expects them back to back.
    auto* block = static_cast<uint32_t*>(
        MemoryManager::Alloc(static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4u, __FILE__, __LINE__, false));
    for (int row = 0; row < height; row++)
        std::memcpy(block + size_t(row) * width, texture->pixels + size_t(y + row) * textureWidth + x, size_t(width) * 4);
    BindBlankTexture();
    BindOnActiveStage(texture);
    // Only the rectangle changed, and the rest is not scanned again, so the texture is no longer
    // claimed to be opaque.
    texture->flags &= ~TEXTURE_FLAG_OPAQUE;
    g_GL.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, block);
    MemoryManager::Free(block);
    return true;
}

// Returns 32-bit pixels from wherever the record has them. When mustFree is false they belong to
// the record or the image data and must not be freed; when it is true they were decoded for this
// call. 16-bit RAW and PVR images give null.
uint32_t* GetTexturePixels(SGLTexture* texture, bool* mustFree)
{
    *mustFree = false;
    if (texture == nullptr) return nullptr;
    if (texture->image == nullptr) return texture->pixels;
    switch (ImageLayout(texture)) {
    case IMAGE_RAW: {
        int width, height;
        bool sixteenBit;
        if (!RawImageFits(texture, &width, &height, &sixteenBit) || sixteenBit) return nullptr;
        // Points straight into the caller's image data with const cast away, so writing through it
        // changes the image itself.
        return reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(texture->image)) + RAW_HEADER);
    }
    case IMAGE_PNG: {
        int width = 0, height = 0;
        uint8_t* pixels = LoadPNGFromMemory(texture->image, texture->imageSize, &width, &height, false);
        if (pixels == nullptr) return nullptr;
        *mustFree = true;
        return reinterpret_cast<uint32_t*>(pixels);
    }
    case IMAGE_PVR:
        return nullptr;
    case IMAGE_NONE:
        break;
    }
    g_Console.Output("FAILED\n");
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Upload
// ---------------------------------------------------------------------------------------------------

// An image that cannot be sent leaves the texture without a GL name and is marked failed: it is tried once
// and reported once, since the same image fails the same way at every try (a damaged page would otherwise
// be decoded and reported at every bind of every frame).
void UploadTexture(SGLTexture* texture, bool bindBlankFirst)
{
    if ((texture->flags & TEXTURE_FLAG_FAILED) != 0) return;
    texture->flags &= ~TEXTURE_FLAG_OPAQUE;
    // The blank texture passes false: BindBlankTexture uploads it when it has no name, and would
    // call back into here without end.
    if (bindBlankFirst) BindBlankTexture();
    // Image data comes first, then the pixel block. A record with neither is a render target.
    if (texture->image != nullptr) {
        switch (ImageLayout(texture)) {
        case IMAGE_RAW: {
            int width, height;
            bool sixteenBit;
            // Pixels that the data does not hold are not read.
            if (!RawImageFits(texture, &width, &height, &sixteenBit)) {
                g_Console.Output("FAILED\n");
                texture->flags |= TEXTURE_FLAG_FAILED;
                return;
            }
            // The record takes the header's size only after the data has proved large enough for
            // it.
            GLTexture_SetWidth(texture, width);
            GLTexture_SetHeight(texture, height);
            GenerateAndBind(texture);
            const auto* data = static_cast<const uint8_t*>(texture->image) + RAW_HEADER;
            texture->format = sixteenBit ? TEXTURE_FORMAT_RGBA4444 : TEXTURE_FORMAT_RGBA8888;
            g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA,
                            sixteenBit ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_BYTE, data);
            TexturePage_NotePixels(texture, data, width, height, sixteenBit);
            NoteOpacity(texture, data, width, height, sixteenBit);
            break;
        }
        case IMAGE_PNG:
            g_Console.Output("Texture #3 %d,%d\n", GLTexture_GetWidth(texture), GLTexture_GetHeight(texture));
            GL_CHECK_ERROR("GLError  #5");
            // A return of 0 means no name was made. The flag keeps the same image from being
            // decoded again at the next bind.
            if (LoadTextureFromPNG(texture) == 0) texture->flags |= TEXTURE_FLAG_FAILED;
            GL_CHECK_ERROR("GLError  #6");
            break;
        case IMAGE_PVR:
            // Compressed data this back end cannot send: a name of the header's size without storage.
            GLTexture_SetWidth(texture, ReadI32(texture->image, 8));
            GLTexture_SetHeight(texture, ReadI32(texture->image, 4));
            texture->format = TEXTURE_FORMAT_RGBA8888;
            GenerateAndBind(texture);
            break;
        case IMAGE_NONE:
            g_Console.Output("FAILED\n");
            texture->flags |= TEXTURE_FLAG_FAILED;
            return;
        }
    } else {
        int width = GLTexture_GetWidth(texture);
        int height = GLTexture_GetHeight(texture);
        g_Console.Output("Texture #1 %d,%d\n", width, height);
        if (texture->pixels != nullptr) {
            g_Console.Output("Texture #2 %d,%d\n", width, height);
            GL_CHECK_ERROR("GLError  #1");
            GLuint name = 0;
            g_GL.GenTextures(1, &name);
            texture->texture = name;
            texture->samplerKey = 0;
            GL_CHECK_ERROR("GLError  #2");
            BindOnActiveStage(texture);
            GL_CHECK_ERROR("GLError  #3");
            g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture->pixels);
            GL_CHECK_ERROR("GLError  #4");
            NoteOpacity(texture, texture->pixels, width, height, false);
        } else {
            // This is also how a target comes back after its GL objects were freed: same size, new
            // framebuffer, and cleared content, since the old picture existed only in GL.
            GenerateAndBind(texture);
            MakeRenderTargetStorage(texture);
        }
    }
    MarkPowerOfTwo(texture);
}

// Decodes the record's image and sends it, returning the new GL name or 0 when decoding failed.
// After a failure the record has no name, and UploadTexture marks it failed.
uint32_t LoadTextureFromPNG(SGLTexture* texture)
{
    bool allowScaling = (texture->flags & TEXTURE_FLAG_KEEP_FULL_SIZE) == 0;
    int width = 0, height = 0;
    uint8_t* pixels = LoadPNGFromMemory(texture->image, texture->imageSize, &width, &height, allowScaling);
    if (pixels == nullptr) {
        g_Console.Output("LoadTextureFromPNG :: a PNG error occured");
        return 0;
    }
    BindBlankTexture();
    // The size comes from the decoded pixels and not from the header, because the loader may have
    // scaled the image when that is allowed.
    GLTexture_SetWidth(texture, width);
    GLTexture_SetHeight(texture, height);
    GLuint name = 0;
    g_GL.GenTextures(1, &name);
    texture->texture = name;
    texture->samplerKey = 0;
    BindOnActiveStage(texture);
    g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    TexturePage_NotePixels(texture, pixels, width, height, false);
    NoteOpacity(texture, pixels, width, height, false);
    // The pixels are given up only after GL, TexturePage_NotePixels and NoteOpacity have all read
    // them.
    FreeLoadedPNG();
    texture->format = TEXTURE_FORMAT_RGBA8888;
    return name;
}

// Removes every use of the record before its memory goes: the batch, the stage cache, the GL
// objects, the pixel block and the list. Null is ignored. The image data is only let go of, not
// freed, as it belongs to the caller.
void FreeTexture(SGLTexture* texture)
{
    if (texture == nullptr) return;
    Graphics::ForgetBatchTexture(texture);
    for (int stage = 0; stage < STAGE_COUNT; stage++) {
        // A null entry stands for the blank texture, so when that one is freed every stage becomes
        // unknown and binds again at its next SetTexture.
        if (s_StageTextures[stage] == texture || texture == s_BlankTexture) {
            s_StageTextures[stage] = nullptr;
            s_StageKnown[stage] = false;
        }
    }
    DeleteGLObjects(texture);
    MemoryManager::Free(texture->pixelBlock);
    texture->pixelBlock = nullptr;
    texture->pixels = nullptr;
    texture->image = nullptr;
    Unlink(texture);
    MemoryManager::Free(texture);
}

// Keeps the record with its pixels or image pointer, so the next bind uploads it again. A render
// target loses its picture.
void FreeTextureGLObjects(SGLTexture* texture)
{
    if (texture != nullptr) DeleteGLObjects(texture);
}

void FreeAllTextureGLObjects()
{
    for (SGLTexture* texture = s_TextureList; texture != nullptr; texture = texture->next) FreeTextureGLObjects(texture);
}

SGLTexture* GLTexture_ListHead()
{
    return s_TextureList;
}

// Does nothing: a texture goes to GL when it is first bound.
void PreloadTexture(SGLTexture*)
{
}

void SetTexturePriority(SGLTexture*, int)
{
}

// Changes no state and hands its argument back.
bool SetTextureBlending(bool on)
{
    return on;
}

// ---------------------------------------------------------------------------------------------------
// The blank texture and the stages
// ---------------------------------------------------------------------------------------------------

void SetupBlankTexture()
{
    GL_CHECK_ERROR("SetupBlankTexture");
    // Only the record and its pixels are made here; the GL name follows at the first bind. All
    // bytes are 0xFF, full alpha included, so the upload marks it opaque.
    s_BlankTexture = CreateTexture(16, 16, 1, 0, TEXTURE_FORMAT_RGBA8888);
    uint32_t white[16 * 16];
    std::memset(white, 0xFF, sizeof white);
    SetTexturePixels(s_BlankTexture, 16, 16, white);
}

void FreeTextureResources()
{
    GL_CHECK_ERROR("FreeTextureResources");
    // The pointer is cleared after the call and not before, since FreeTexture compares against it
    // to reset all the stages.
    FreeTexture(s_BlankTexture);
    s_BlankTexture = nullptr;
}

void RecreateBlankTexture()
{
    FreeTextureResources();
    SetupBlankTexture();
}

SGLTexture* GetBlankTexture()
{
    return s_BlankTexture;
}

// Binds the blank texture on the active stage and records it there as null. The uploads call it
// before binding their own texture. The change counter rises even when there is no blank texture
// yet.
void BindBlankTexture()
{
    DebugOverlay_TextureChanges++;
    if (s_BlankTexture == nullptr) return;
    if (s_BlankTexture->texture == GL_NAME_NONE) UploadTexture(s_BlankTexture, false);
    g_GL.BindTexture(GL_TEXTURE_2D, s_BlankTexture->texture);
    s_StageTextures[s_ActiveStage] = nullptr;
    s_StageKnown[s_ActiveStage] = true;
    ApplyStageSamplerState(s_ActiveStage, s_BlankTexture);
}

// Puts a texture, or the blank one for null, on a stage. It uploads the texture if GL does not
// have it yet, and skips GL entirely when the stage already shows it.
void Graphics::SetTexture(int stage, SGLTexture* texture)
{
    if (stage < 0 || stage >= STAGE_COUNT) return;
    if (!s_ForceRebind && s_StageKnown[stage] && s_StageTextures[stage] == texture) {
        SGLTexture* shown = texture != nullptr ? texture : s_BlankTexture;
        // A cached texture is bound again if its GL name was freed meanwhile. One marked failed is
        // left alone, as another try would give nothing new.
        if (shown == nullptr || shown->texture != GL_NAME_NONE || (shown->flags & TEXTURE_FLAG_FAILED) != 0) return;
    }
    if (!Graphics::IsInitialised()) return;
    // Must come before any upload, because uploads bind on the active stage and write that stage's
    // cache entry.
    ActivateStage(stage);
    if (texture == nullptr) {
        if (s_BlankTexture == nullptr) return;
        if (s_BlankTexture->texture == GL_NAME_NONE) UploadTexture(s_BlankTexture, false);
        DebugOverlay_TextureChanges++;
        g_GL.BindTexture(GL_TEXTURE_2D, s_BlankTexture->texture);
        s_StageTextures[stage] = nullptr;
        s_StageKnown[stage] = true;
        ApplyStageSamplerState(stage, s_BlankTexture);
        return;
    }
    if (texture->texture == GL_NAME_NONE) UploadTexture(texture, true);
    DebugOverlay_TextureChanges++;
    // An upload that failed leaves no name. GL's default texture, which has no image either, is bound in its
    // place (binding the all-ones name would have GL make an object at the top of its name space).
    g_GL.BindTexture(GL_TEXTURE_2D, texture->texture != GL_NAME_NONE ? texture->texture : 0);
    // Written after the upload, whose own binds, the blank texture among them, changed this same
    // entry.
    s_StageTextures[stage] = texture;
    s_StageKnown[stage] = true;
    ApplyStageSamplerState(stage, StageBoundRecord(stage));
}

// Binds every stage again from the cache, for use when GL's bindings may no longer match it. The
// last stage is left active.
void ResetCurrentTextures()
{
    GL_CHECK_ERROR("ResetCurrentTextures");
    s_ForceRebind = true;
    for (int stage = 0; stage < STAGE_COUNT; stage++) Graphics::SetTexture(stage, s_StageTextures[stage]);
    s_ForceRebind = false;
}

// Only notes the change, stage 3 as bit value 8, so several settings changed before the next draw
// cost one round of GL calls. ApplyPendingSamplerStates must run before drawing for them to take
// effect.
void ApplyTextureStage(int stage)
{
    if (stage < 0 || stage >= STAGE_COUNT || !Graphics::IsInitialised()) return;
    s_SamplerPending |= 1u << stage;
}

// Sends the noted settings and clears their bits, stopping as soon as none are left. A stage that
// shows the blank texture just loses its bit; the blank texture is given the stage's settings when
// it is bound.
void ApplyPendingSamplerStates()
{
    for (int stage = 0; s_SamplerPending != 0 && stage < STAGE_COUNT; stage++) {
        if ((s_SamplerPending & (1u << stage)) == 0) continue;
        s_SamplerPending &= ~(1u << stage);
        // The stage is made active only when its texture is sent something.
        if (s_StageTextures[stage] != nullptr) ApplyStageSamplerState(stage, StageBoundRecord(stage));
    }
}

// Null can mean the blank texture, a stage not yet known or a stage number out of range.
SGLTexture* Graphics_GetStageTexture(int stage)
{
    return (stage >= 0 && stage < STAGE_COUNT) ? s_StageTextures[stage] : nullptr;
}

// Calls GL without asking the cache, so that the two agree again even if the active stage was
// changed elsewhere.
void Graphics_ResetActiveTexture()
{
    s_ActiveStage = 0;
    g_GL.ActiveTexture(GL_TEXTURE0);
}

// Counts binds through BindBlankTexture and Graphics::SetTexture, including the blank binds made
// on the way to an upload. Calls that the stage cache answers are not counted.
int Graphics_TextureSwapCount()
{
    return DebugOverlay_TextureChanges;
}

void Graphics_ClearTextureSwapCount()
{
    DebugOverlay_TextureChanges = 0;
}

// ---------------------------------------------------------------------------------------------------
// Utilities
// ---------------------------------------------------------------------------------------------------

void ScaleTexture(int dstWidth, int dstHeight, uint32_t* dst, int srcWidth, int srcHeight, const uint32_t* src)
{
    g_Console.Output("ScaleTexture( %d, %d, 0x%X, %d,%d, 0x%X\n", dstWidth, dstHeight,
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(dst)), srcWidth, srcHeight,
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(src)));
    if (dstWidth <= 0 || dstHeight <= 0) return;
    // Steps through the source in 16.16 fixed point and takes the nearest pixel at or before each
    // position, without blending. From 4 to 8 pixels the step is 32768, so x = 3 reads source
    // pixel 98304 >> 16 = 1. Both steps round down, so the last index stays inside the source.
    uint32_t stepY = (static_cast<uint32_t>(srcHeight) << 16) / static_cast<uint32_t>(dstHeight);
    uint32_t stepX = (static_cast<uint32_t>(srcWidth) << 16) / static_cast<uint32_t>(dstWidth);
    for (int y = 0; y < dstHeight; y++) {
        // The product is formed in 64 bits, as it could pass 32 bits for a large source.
        const uint32_t* row = src + size_t((uint64_t(y) * stepY) >> 16) * srcWidth;
        for (int x = 0; x < dstWidth; x++) dst[size_t(y) * dstWidth + x] = row[(uint64_t(x) * stepX) >> 16];
    }
}

// Sends the image, then halves it in place and sends each smaller level from the same buffer, so
// the caller's pixels are destroyed. It stops before a side would fall below 2: 16 x 8 is followed
// by 8 x 4 and 4 x 2. The texture must already be bound.
void UploadTextureWithMipmaps(uint32_t target, uint32_t internalFormat, int width, int height, uint32_t format,
                              uint32_t type, uint8_t* pixels)
{
    g_GL.TexImage2D(target, 0, static_cast<GLint>(internalFormat), width, height, 0, format, type, pixels);
    int level = 1;
    while (width / 2 >= 2 && height / 2 >= 2) {
        int halfWidth = width / 2;
        int halfHeight = height / 2;
        auto* words = reinterpret_cast<uint32_t*>(pixels);
        if (format == GL_RGBA)
            HalfTextureRGBA(halfWidth, halfHeight, words, width, height, words);
        else
            HalfTextureRGB(halfWidth, halfHeight, words, width, height, words);
        width = halfWidth;
        height = halfHeight;
        g_GL.TexImage2D(target, level++, static_cast<GLint>(internalFormat), width, height, 0, format, type, pixels);
    }
}

// Colour type 2 is RGB without alpha in the PNG standard; any other type is sent as RGBA, so the
// rows must already have that layout. The stride and bit depth are only printed, and the record's
// size and format fields stay as they were.
void CreateTextureFromPNGRows(SGLTexture* texture, int colourType, int width, int height, int stride, int bitDepth,
                              uint8_t* pixels)
{
    GenerateAndBind(texture);
    g_Console.Output("width=%d, height=%d, stride=%d bit_depth=%d, color_type=%d", width, height, stride, bitDepth,
                     colourType);
    uint32_t format = colourType == 2 ? GL_RGB : GL_RGBA;
    UploadTextureWithMipmaps(GL_TEXTURE_2D, format, width, height, format, GL_UNSIGNED_BYTE, pixels);
}

// ---------------------------------------------------------------------------------------------------
// Render targets
// ---------------------------------------------------------------------------------------------------

bool CopyRenderTargetToWindow(SGLTexture* texture, const int rect[4])
{
    if (texture == nullptr || texture->framebuffer == GL_NAME_NONE || CurrentFramebuffer != 0) return false;
    GLint sampleBuffers = 0;
    g_GL.GetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    // GL refuses to blit a single-sampled framebuffer into a multisampled one when the sizes
    // differ, so a multisampled window is left to the caller.
    if (sampleBuffers != 0) return false;
    g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, texture->framebuffer);
    g_GL.BlitFramebuffer(0, 0, GLTexture_GetWidth(texture), GLTexture_GetHeight(texture), rect[0], rect[1], rect[2],
                         rect[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Only the read side was moved. It goes back to the framebuffer that draws use, as
    // BindFramebuffer always binds both together.
    g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, s_BoundFramebuffer);
    return true;
}

// Binds for reading and drawing and remembers the name. CurrentFramebuffer is left to the callers,
// because a bind may be only temporary.
void BindFramebuffer(uint32_t name)
{
    if (name == GL_NAME_NONE)
        g_Console.Output("File: %s\n, Line: %d\n\n", Graphics_LastGLCheckFile(), Graphics_LastGLCheckLine());
    g_GL.BindFramebuffer(GL_FRAMEBUFFER, name);
    s_BoundFramebuffer = name;
}

bool pushRenderBufferStack()
{
    InitRenderTargetCaps();
    // Entry 0 is the base, so one push fewer than the stack's size succeeds.
    if (s_StackTop >= RENDER_TARGET_STACK_SIZE - 1) return false;
    GL_CHECK_ERROR("pushRenderBufferStack #1");
    s_StackTop++;
    // The new entry starts as a copy, so drawing goes on to the same target until SetRenderTarget
    // changes it, and the entry below keeps what RestoreRenderTarget goes back to.
    s_Stack[s_StackTop] = s_Stack[s_StackTop - 1];
    return true;
}

bool PushRenderTarget()
{
    return pushRenderBufferStack();
}

int GetRenderBufferStackTop()
{
    InitRenderTargetCaps();
    return s_StackTop;
}

// Resets the records only and makes no GL call. The next push, pop or depth query reads the limits
// from GL again.
void RenderTarget_ResetStack()
{
    s_StackInitialised = false;
    s_StackTop = 0;
    s_Stack[0] = SRenderBufferEntry{};
    s_ColourAttachments = 1;
    s_DefaultDrawBuffer = GL_BACK;
    CurrentFramebuffer = 0;
    TargetYSign = 1;
}

// The stack is measured by its first push, pop or query, not here: a target set before any of them sees the
// one colour attachment counted until then.
bool SetRenderTarget(int slot, SGLTexture* texture)
{
    // What the batch holds was meant for the old target, so it has to be drawn before the target
    // changes.
    Graphics::Flush();
    if (slot < 0 || slot >= s_ColourAttachments || texture == nullptr) return false;
    if (texture->texture == GL_NAME_NONE) {
        g_Console.Output("Creating render target\n");
        UploadTexture(texture, true);
    }
    SRenderBufferEntry& top = s_Stack[s_StackTop];
    // Slot 0 switches to the texture's own framebuffer and takes the extra attachments off the old
    // one, so set it before the others. Slots 1 and up attach their texture to the framebuffer in
    // force. On the window they do nothing, though the call still returns true.
    if (slot == 0) {
        if (texture->framebuffer != 0) {
            BindRenderTargetFramebuffer(texture->framebuffer);
            TargetYSign = -1;
        }
    } else if (top.framebuffer != 0) {
        g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + slot, GL_TEXTURE_2D, texture->texture, 0);
        top.attachments[slot] = texture->texture;
        ApplyDrawBuffers();
    }
    return true;
}

// Goes back to the entry below, or returns false at the base. The viewport is not restored, so the
// caller sets it again.
bool RestoreRenderTarget()
{
    GL_CHECK_ERROR("RestoreRenderTarget #1");
    Graphics::Flush();
    InitRenderTargetCaps();
    if (s_StackTop == 0) return false;
    // Has to come before the bind below, while the framebuffer being left is still the bound one.
    DetachExtraAttachments(s_Stack[s_StackTop]);
    const SRenderBufferEntry& previous = s_Stack[s_StackTop - 1];
    BindFramebuffer(previous.framebuffer);
    CurrentFramebuffer = previous.framebuffer;
    s_StackTop--;
    GL_CHECK_ERROR("RestoreRenderTarget #2");
    if (s_StackTop == 0) TargetYSign = 1;
    return true;
}

// Gives a texture that already has a name and storage its framebuffer and a shared depth and
// stencil buffer, clears all of it, and returns to the target in force. The texture stays bound on
// the active stage.
void CreateRenderTargetBuffers(SGLTexture* texture, int width, int height)
{
    if (texture == nullptr || texture->texture == GL_NAME_NONE) return;
    BindOnActiveStage(texture);
    // GL's default minification filter reads mipmaps, which a target does not have, so sampling it
    // would fail without this setting.
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The key ApplyStageSamplerState works out for linear filters and clamping on both axes, 28. A
    // stage with those settings sends nothing at the first bind.
    texture->samplerKey = 16u | 4u | 8u;

    GLuint framebuffer = 0;
    g_GL.GenFramebuffers(1, &framebuffer);
    texture->framebuffer = framebuffer;
    GL_CHECK_ERROR("glGenFramebuffersOES");
    BindFramebuffer(framebuffer);
    GL_CHECK_ERROR("glBindFramebufferOES(1)");
    g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->texture, 0);
    GL_CHECK_ERROR("glFramebufferTexture2DOES");

    GLuint depth = 0;
    g_GL.GenRenderbuffers(1, &depth);
    // One renderbuffer holds both depth and stencil, so only depthBuffer is set and stencilBuffer
    // stays GL_NAME_NONE.
    texture->depthBuffer = depth;
    g_GL.BindRenderbuffer(GL_RENDERBUFFER, depth);
    g_GL.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    g_GL.BindRenderbuffer(GL_RENDERBUFFER, 0);
    g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);

    // The clear of the new target must not change what the current target shows: the GL viewport and
    // scissor in force (already turned for the window) are put back afterwards.
    GLint viewport[4] = {s_Viewport[0], s_Viewport[1], s_Viewport[2], s_Viewport[3]};
    GLint scissor[4] = {s_Viewport[0], s_Viewport[1], s_Viewport[2], s_Viewport[3]};
    g_GL.GetIntegerv(GL_VIEWPORT, viewport);
    g_GL.GetIntegerv(GL_SCISSOR_BOX, scissor);
    g_GL.Viewport(0, 0, width, height);
    // A clear obeys the scissor, so the old rectangle could leave part of the new target with
    // undefined content.
    g_GL.Scissor(0, 0, width, height);
    g_GL.ClearColor(0, 0, 0, 0);
    g_GL.ClearDepth(1.0);
    g_GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    g_GL.Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    g_GL.Scissor(scissor[0], scissor[1], scissor[2], scissor[3]);

    // An incomplete framebuffer is only reported; the record keeps its names.
    GLenum status = g_GL.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        g_Console.Output("CreateTexture(): Ooops frame buffer Kaput 0x%04x (%d)\n", status, status);
    BindFramebuffer(CurrentFramebuffer);
    GL_CHECK_ERROR("glBindFramebufferOES(2)");
}

// Keeps the caller's rectangle and sends it to GL as viewport and scissor. In a window 480 high, y
// = 0 with height 100 becomes GL row 380. The choice depends on CurrentFramebuffer at the time of
// the call, so set the viewport again after changing the target.
void Graphics::SetViewport(int x, int y, int width, int height)
{
    s_Viewport[0] = x;
    s_Viewport[1] = y;
    s_Viewport[2] = width;
    s_Viewport[3] = height;
    g_GL.Enable(GL_SCISSOR_TEST);
    // The window keeps its first row at the bottom, a render target at GL row 0.
    int glY = CurrentFramebuffer == 0 ? GR_Window_GetHeight() - (y + height) : y;
    g_GL.Viewport(x, glY, width, height);
    g_GL.Scissor(x, glY, width, height);
}

// Gives back the values passed to SetViewport, not the turned y that GL received, so they can be
// saved and set again later.
void Graphics::GetViewport(int* x, int* y, int* width, int* height)
{
    *x = s_Viewport[0];
    *y = s_Viewport[1];
    *width = s_Viewport[2];
    *height = s_Viewport[3];
}
