// Shader_Main: the shader resources of the game data and the shader the game draws with.
// The data-file loading and the builtins arrive with the resource code; the current and pending shader
// are kept here already because the back end's clear sets and restores them.
#include "Files/Shader/Shader_Main.h"

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"

CShader* Shader_Current = nullptr;

namespace {

CShader* s_Pending = nullptr;
bool s_Changed = false;

}  // namespace

void Shader_SetPending(CShader* shader)
{
    if (shader == s_Pending) return;
    s_Changed = shader != Shader_Current;
    s_Pending = shader;
}

bool Shader_PendingChanged()
{
    return s_Changed;
}

void Shader_ApplyPending()
{
    Graphics::Flush();
    s_Changed = false;
    Shader_Current = s_Pending;
    Shader_Use(Shader_Current);
    if (Shader_Current != nullptr) {
        Shader_SetUniformMatrix(Shader_Current->builtinUniforms[SHADER_UNIFORM_MATRICES], 5, Graphics::GetMatrices());
        g_BaseTextureStage = Shader_Current->baseTextureSampler < 0 ? 0 : Shader_Current->baseTextureSampler;
    } else {
        g_BaseTextureStage = 0;
    }
}

// Seam: the chunk is accepted and no shader is made until the shader resources are built.
bool Shader_LoadChunk(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}
