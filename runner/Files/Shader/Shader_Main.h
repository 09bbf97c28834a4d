// Shader_Main: the shader resources of the game data and the shader the game draws with.
#pragma once

#include <cstdint>

// Indices of the built-in uniform handles of a shader resource.
enum EShaderBuiltinUniform {
    SHADER_UNIFORM_MATRICES = 0,
    SHADER_UNIFORM_LIGHTS_DIRECTION,
    SHADER_UNIFORM_LIGHTS_POSRANGE,
    SHADER_UNIFORM_LIGHTS_COLOUR,
    SHADER_UNIFORM_AMBIENT_COLOUR,
    SHADER_UNIFORM_LIGHTING_ENABLED,
    SHADER_UNIFORM_BUILTIN_COUNT
};

// One shader resource; its texts point into the game data.
struct CShader {
    int32_t index = -1;
    const char* name = nullptr;
    int32_t type = 1;
    const char* sources[8] = {};  // vertex and fragment text pairs; the OpenGL pair is 2 and 3
    void* blocks[4] = {};
    int32_t blockSizes[4] = {};
    void* extraBlocks[2] = {};
    char* errorText = nullptr;
    char* secondErrorText = nullptr;
    int32_t attributeCount = 0;
    const char** attributeNames = nullptr;
    int32_t program = -1;
    int32_t baseTextureSampler = -1;
    int32_t builtinUniforms[SHADER_UNIFORM_BUILTIN_COUNT] = {-1, -1, -1, -1, -1, -1};
};

// The shader made current by Shader_ApplyPending (null: the built-in shaders draw).
extern CShader* Shader_Current;

// Records the shader to make current; marks a change when it differs from the current one.
void Shader_SetPending(CShader* shader);
// Whether the pending shader differs from the current one.
bool Shader_PendingChanged();
// Flushes the batch, makes the pending shader current, requests its program and uploads its
// matrices; records its base-texture stage for the texture binding.
void Shader_ApplyPending();

// The SHDR chunk: {count, count entry offsets}; an entry offset of 0 takes no index. Every record keeps
// pointers into the data file. False, with the damage recorded, when an entry or one of its texts lies
// outside the file; the shaders read before it stay. A shader the back end cannot build keeps its index
// with an error text.
bool Shader_LoadChunk(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Frees every shader record (the count becomes 0) and forgets the current and pending shader.
void Shader_FreeAll();
int Shader_ResourceCount();
// The shader of that index, null outside the registry.
CShader* Shader_Resource(int index);
// The first shader whose name is exactly name; -1 when none.
int Shader_Find(const char* name);
// The shader the game asked for last (null: none).
CShader* Shader_Pending();
