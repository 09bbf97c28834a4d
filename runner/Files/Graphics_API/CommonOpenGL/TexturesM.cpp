// TexturesM: OpenGL texture records, the per-stage texture binding and the render-target y direction.
// Uploading, the blank texture and render targets arrive with the texture code; until then a texture
// is bound only when it is already on the GPU.
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"

#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Platform/MemoryManager.h"

int TargetYSign = 1;

namespace {

SGLTexture* s_StageTextures[8] = {};
int s_ActiveStage = 0;
int s_MaxTextureSize = 2048;

void SetSize(SGLTexture* texture, int width, int height, int count)
{
    texture->size = (static_cast<uint32_t>(width - 1) & 0x1FFF) | ((static_cast<uint32_t>(height - 1) & 0x1FFF) << 13) |
                    ((static_cast<uint32_t>(count - 1) & 0x3F) << 26);
}

void ActivateStage(int stage)
{
    if (stage != s_ActiveStage) {
        g_GL.ActiveTexture(GL_TEXTURE0 + stage);
        s_ActiveStage = stage;
    }
}

void ApplyStageSamplerState(int stage)
{
    float mag = Graphics::GetSamplerSetting(stage, 0) != 0 ? GL_NEAREST : GL_LINEAR;
    float min = Graphics::GetSamplerSetting(stage, 1) != 0 ? GL_NEAREST : GL_LINEAR;
    float wrapU = Graphics::GetSamplerSetting(stage, 2) == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    float wrapV = Graphics::GetSamplerSetting(stage, 3) == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapU);
    g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapV);
}

}  // namespace

int GLTexture_GetWidth(const SGLTexture* texture)
{
    return static_cast<int>(texture->size & 0x1FFF) + 1;
}

int GLTexture_GetHeight(const SGLTexture* texture)
{
    return static_cast<int>((texture->size >> 13) & 0x1FFF) + 1;
}

void Graphics::SetTexture(int stage, SGLTexture* texture)
{
    if (stage < 0 || stage > 7) return;
    if (s_StageTextures[stage] == texture) return;
    if (!Graphics::IsInitialised()) return;
    if (texture == nullptr || texture->texture == GL_NAME_NONE) {
        s_StageTextures[stage] = nullptr;
        return;
    }
    ActivateStage(stage);
    g_GL.BindTexture(GL_TEXTURE_2D, texture->texture);
    s_StageTextures[stage] = texture;
    ApplyStageSamplerState(stage);
}

void ApplyTextureStage(int stage)
{
    if (stage < 0 || stage > 7 || !Graphics::IsInitialised()) return;
    ActivateStage(stage);
    if (s_StageTextures[stage] != nullptr) ApplyStageSamplerState(stage);
}

void BindBlankTexture()
{
}

bool SetTextureBlending(bool on)
{
    return on;
}

SGLTexture* Graphics_GetStageTexture(int stage)
{
    return (stage >= 0 && stage < 8) ? s_StageTextures[stage] : nullptr;
}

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
    if (size > 0) s_MaxTextureSize = size;
}

SGLTexture* CreateTexture(int width, int height, int count, int flags, int format)
{
    auto* texture = static_cast<SGLTexture*>(MemoryManager::Alloc(sizeof(SGLTexture), __FILE__, __LINE__, true));
    texture->format = static_cast<uint32_t>(format);
    texture->texture = texture->framebuffer = texture->depthBuffer = texture->stencilBuffer = GL_NAME_NONE;
    if (width == 0 || height == 0) {
        texture->size = 0xFFFFFFFFu;
        texture->texture = texture->framebuffer = texture->depthBuffer = 0;
        return texture;
    }
    if (flags & 1) {
        // A render target keeps its exact size; its GPU storage is made at its first use as a target.
        SetSize(texture, width, height, 1);
        texture->size &= ~(0x3Fu << 26);
        bool powerOfTwo = (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
        if (!powerOfTwo) texture->flags |= TEXTURE_FLAG_NOT_POWER_OF_TWO;
        return texture;
    }
    int storedWidth = PowerOfTwoTextureSize(width);
    int storedHeight = PowerOfTwoTextureSize(height);
    SetSize(texture, storedWidth, storedHeight, count);
    uint32_t bytes = static_cast<uint32_t>(storedWidth) * static_cast<uint32_t>(storedHeight) * 4u + 16u;
    texture->pixelBlock = MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
    texture->pixels = static_cast<uint32_t*>(texture->pixelBlock);
    return texture;
}

void FreeTexture(SGLTexture* texture)
{
    if (texture == nullptr) return;
    Graphics::ForgetBatchTexture(texture);
    for (auto& stage : s_StageTextures)
        if (stage == texture) stage = nullptr;
    MemoryManager::Free(texture->pixelBlock);
    MemoryManager::Free(texture);
}

void RecreateBlankTexture()
{
}

void FreeTextureResources()
{
}

void Graphics_ResetActiveTexture()
{
    s_ActiveStage = 0;
    g_GL.ActiveTexture(GL_TEXTURE0);
}
