// TexturesM: OpenGL texture records, the per-stage texture binding and the render-target y direction.
// Uploading, the blank texture and render targets arrive with the texture code; until then a texture
// is bound only when it is already on the GPU.
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"

#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"

int TargetYSign = 1;

namespace {

SGLTexture* s_StageTextures[8] = {};
int s_ActiveStage = 0;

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
