// Shader_Main: the shader resources of the game data and the shader the game draws with.
// The data-file loading and the builtins arrive with the resource code; the current and pending shader
// are kept here already because the back end's clear sets and restores them.
#include "Files/Shader/Shader_Main.h"

#include "Files/Function/Function_D3D.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"

CShader* Shader_Current = nullptr;

namespace {

CShader* s_Pending = nullptr;
bool s_Changed = false;

// The 3-D light table as the scripts defined it; a light's colour counts only while it is enabled.
void UploadLights(const CShader* shader)
{
    const SD3DLightTable& lights = g_D3DLightTable;
    const int32_t* uniform = shader->builtinUniforms;
    float ambient[4];
    for (int i = 0; i < 4; i++) ambient[i] = static_cast<float>((lights.ambient >> (8 * i)) & 0xFF) / 255.0f;
    Shader_SetUniformFloatArray(uniform[SHADER_UNIFORM_AMBIENT_COLOUR], 4, ambient);
    Shader_SetUniformFloatArray(uniform[SHADER_UNIFORM_LIGHTS_DIRECTION], 4 * D3D_LIGHT_COUNT, &lights.direction[0][0]);
    float colours[D3D_LIGHT_COUNT][4];
    for (int light = 0; light < D3D_LIGHT_COUNT; light++)
        for (int i = 0; i < 4; i++) colours[light][i] = lights.colour[light][i] * lights.enabled[light];
    Shader_SetUniformFloatArray(uniform[SHADER_UNIFORM_LIGHTS_COLOUR], 4 * D3D_LIGHT_COUNT, &colours[0][0]);
    Shader_SetUniformFloatArray(uniform[SHADER_UNIFORM_LIGHTS_POSRANGE], 4 * D3D_LIGHT_COUNT,
                                &lights.positionRange[0][0]);
    Shader_SetUniformInt(uniform[SHADER_UNIFORM_LIGHTING_ENABLED], 1, lights.lighting ? 1 : 0, 0, 0, 0);
}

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
        UploadLights(Shader_Current);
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
