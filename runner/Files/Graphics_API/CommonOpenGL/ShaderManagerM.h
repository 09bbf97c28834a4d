// ShaderManagerM: compiles and links GLSL programs, keeps them in a table and records what feeding them needs.
#pragma once

#include <cstdint>

struct SGLTexture;

// One 2-D sampler of a program; the program's sampler array is indexed by texture unit.
struct SShaderSampler {
    char* name = nullptr;
    int32_t location = -1;
    int32_t unit = 0;
};

// One uniform of a program that is not a sampler; a script's uniform handle is its index in the list.
struct SShaderUniform {
    char* name = nullptr;
    int32_t location = -1;
    uint32_t type = 0x8B52;  // GL_FLOAT_VEC4
    int32_t components = 4;
    int32_t rows = 1;
    int32_t elements = 4;
    int32_t arraySize = 1;
};

// Where a record's GL program stands: made, waiting for its first use, or refused by the driver at it.
enum EShaderBuild { SHADER_BUILT, SHADER_PENDING, SHADER_FAILED };

// One compiled program. GL names are -1 after the program's GL objects were freed, and while the program
// waits for its first use.
struct SShader {
    int32_t vertexShader = 0;
    int32_t fragmentShader = 0;
    int32_t program = 0;
    char* vertexSource = nullptr;
    char* fragmentSource = nullptr;
    SShaderSampler* samplers = nullptr;
    int32_t samplerCount = 0;
    int32_t positionAttrib = -1;
    int32_t normalAttrib = -1;
    int32_t texcoordAttrib = -1;
    int32_t colourAttrib = -1;
    int32_t matrixIndexAttrib = -1;  // the palette program's run index of a vertex
    int32_t* attribLocations = nullptr;
    int32_t attribCount = 0;
    int32_t* attribUsages = nullptr;
    int32_t* attribUsageIndices = nullptr;
    int32_t matricesUniform = -1;
    int32_t paletteUniform = -1;  // the palette program's array of world x view x projection matrices
    int32_t baseTextureUniform = -1;
    int32_t lightingEnabledUniform = -1;
    int32_t vsFogEnabledUniform = -1;
    int32_t fogStartUniform = -1;
    int32_t rcpFogRangeUniform = -1;
    int32_t psFogEnabledUniform = -1;
    int32_t fogColourUniform = -1;
    int32_t alphaTestEnabledUniform = -1;
    int32_t alphaRefValueUniform = -1;
    int32_t ambientUniform = -1;
    int32_t dirLightDirUniform = -1;
    int32_t dirLightColourUniform = -1;
    int32_t pointLightPosRangeUniform = -1;
    int32_t pointLightColourUniform = -1;
    SShaderUniform* uniforms = nullptr;
    int32_t uniformCount = 0;
    EShaderBuild build = SHADER_BUILT;
};

// Vertex usage codes of named attributes and vertex-format elements.
enum EVertexUsage { USAGE_POSITION = 1, USAGE_COLOUR = 2, USAGE_NORMAL = 3, USAGE_TEXCOORD = 4 };

int Shader_Add(const char* vertexSource, const char* fragmentSource, char** error, bool* fragmentFailed,
               int attributeCount, const char* const* attributeNames);
// Builds a program from two files, each read from the save area when it is there, else from the bundle,
// and each given the built-in shaders' version prefix and shared header in front. The index, or -1 when
// a name is null or a file is missing (or the program does not build).
int Shader_LoadFromFiles(const char* vertexName, const char* fragmentName);
// A record of the two sources at the next index, as Shader_Add would place it, whose GL program is made
// only at its first use (Shader_BuildPending): compiling and linking cost milliseconds a program on a
// software rasteriser, and most programs a table holds may never draw. The index.
int Shader_AddPending(const char* vertexSource, const char* fragmentSource);
// Makes the GL program of a record still waiting for it; true when the record's program is ready. A
// build that fails prints as Shader_Add's would and leaves the record without GL objects for good: this
// and every later call return false, and the GL context's restore passes it by.
bool Shader_BuildPending(int index);
SShader* Shader_Create(const char* vertexSource, const char* fragmentSource, char** error, bool* fragmentFailed,
                       int attributeCount, const char* const* attributeNames);
bool Shader_Build(SShader* shader, char** error, bool* fragmentFailed, int attributeCount,
                  const char* const* attributeNames);
unsigned LoadShader(unsigned type, const char* source, char** error);
SShader* Shader_Get(int index);
int Shader_Count();
void Shader_Rebuild(int index);
void Shader_Request(int index);
void Shader_ApplyRequested();
void Shader_UploadFloats(int location, int components, int count, const float* data);
void Shader_UploadInts(int location, int components, int count, const int* data);
void Shader_UploadMatrices(int location, int size, int count, const float* data);
void Shader_SetSamplerTexture(int stage, SGLTexture* texture);
void FreeShaderManagerResources();
void Shader_RestoreAll();
void Shader_DeleteAll();

// The same GL calls as the uploads above without flushing the batch first: used while a flush draws.
void Shader_SendFloats(int location, int components, int count, const float* data);
void Shader_SendInts(int location, int components, int count, const int* data);
void Shader_SendMatrices(int location, int size, int count, const float* data);

// The vertex usage a named attribute stands for.
int Shader_AttributeUsage(const char* name);

// The program chosen and state of the request (for the batch and for tests).
int Shader_CurrentIndex();
int Shader_RequestedIndex();
bool Shader_Changed();
