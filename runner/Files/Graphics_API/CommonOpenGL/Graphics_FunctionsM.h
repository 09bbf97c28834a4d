// Graphics_FunctionsM: the OpenGL back end's device state (matrices, render states, samplers, lights, clear,
// shader uniforms) and the one vertex batch through which everything is drawn.
#pragma once

#include <cstdint>

struct SGLTexture;
struct SShader;
struct SShaderUniform;
struct SVertexFormat;
struct CShader;

// ---------------------------------------------------------------------------------------------------
// Vertex layouts of the batch
// ---------------------------------------------------------------------------------------------------

struct SVertexColoured {
    float x, y, z;
    uint32_t colour;  // bytes red, green, blue, alpha
};
static_assert(sizeof(SVertexColoured) == 16, "the coloured vertex is 16 bytes");

struct SVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(SVertex) == 24, "the batch vertex is 24 bytes");

struct SVertexNormal {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SVertexNormal) == 36, "the normal vertex is 36 bytes");

// Primitive kinds of the drawing layer.
enum EPrimitive {
    PR_POINTLIST = 1,
    PR_LINELIST = 2,
    PR_LINESTRIP = 3,
    PR_TRIANGLELIST = 4,
    PR_TRIANGLESTRIP = 5,
    PR_TRIANGLEFAN = 6,
};

// How a quad's four stored vertices make its two triangles (the vertex order of each triangle is kept):
// QUAD_FOLLOWING 0,1,2 and 2,3,0; QUAD_ACROSS 0,1,3 and 1,2,3.
enum EQuadPattern { QUAD_FOLLOWING = 0, QUAD_ACROSS = 1, QUAD_PATTERNS = 2 };
// Quads in one draw: their vertices are numbered by 16-bit indices.
constexpr int QUAD_BATCH_QUADS = 16384;
constexpr int QUAD_INDEX_COUNT = QUAD_BATCH_QUADS * 6;
// World matrices one batch of 3-D triangle lists may span: the palette program's array of matrices.
constexpr int BATCH_PALETTE_SIZE = 64;

// The OpenGL element table entry of one element of a script-defined vertex format.
struct SGLVertexElement {
    uint32_t glType;       // GL_FLOAT or GL_UNSIGNED_BYTE
    uint32_t components;   // 1..4
    uint8_t normalised;
    uint32_t usageIndex;   // earlier elements of the format with the same usage
};

// ---------------------------------------------------------------------------------------------------
// Device state
// ---------------------------------------------------------------------------------------------------

constexpr int GRAPHICS_LIGHT_COUNT = 8;
constexpr int MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2, MATRIX_WORLD_VIEW = 3,
              MATRIX_WORLD_VIEW_PROJECTION = 4;

struct SGraphicsState {
    bool initialised;
    float matrices[5][16];  // row-major; 3 and 4 derived from 0..2
    bool depthTest;
    uint32_t srcBlend, destBlend;  // GL enums
    int cullMode;
    bool fog;
    float fogColour[4];
    float fogStart, fogEnd;
    bool lighting;
    bool alphaTest;
    int alphaRef;
    int colourMask;
    int stencilFunc, stencilRef;
    uint32_t stencilReadMask;
    int stencilFail, stencilDepthFail, stencilPass;
    int sampler[8][4];  // magnification, minification, address u, address v
    float ambient[4];
    float lightColour[GRAPHICS_LIGHT_COUNT][4];
    float lightVector[GRAPHICS_LIGHT_COUNT][4];
    float lightRange[GRAPHICS_LIGHT_COUNT];
    int lightKind[GRAPHICS_LIGHT_COUNT];  // 0 directional, 1 point
    uint32_t lightMask;
    int highestLight;
    int dirLightCount, pointLightCount, maxLightCount;
};

namespace Graphics {

bool IsInitialised();
// Marks the back end as initialised (display start-up); never undone.
void SetInitialised();
const SGraphicsState& GetState();
// Puts the device state back to its program-start values (for tests and a new display).
void ResetState();

void GetMatrix(int type, float out[16]);
void SetMatrix(int type, const float m[16]);
// The five matrices in their order: view, projection, world, world x view, world x view x projection.
const float* GetMatrices();

void SetRenderState(int state, int value);
void SetSamplerState(int stage, int type, int value);
// Sets the settings of the types in typeMask (bit t: type t) from values[t] and sends the stage's texture
// its new settings once.
void SetSamplerStates(int stage, unsigned typeMask, const int values[4]);
int GetSamplerSetting(int stage, int type);
int GetFogMode();

void SetAmbientLight(int colour);
void SetDirectionalLight(int index, float dx, float dy, float dz, int colour);
void SetPointLight(int index, float x, float y, float z, float range, int colour);
void EnableLight(int index, bool on);

void Clear(int colour, float depth, int stencil, int flags);
void ClearAll(int colour);

// The vertex batch.
void* ReserveVertices(int primitive, SGLTexture* texture, int format, int count);
// A reservation that the debug overlay's flush count takes as countedCount vertices of countedPrimitive
// (what the drawing asks for, where the batch is handed the same pixels in another shape).
void* ReserveVerticesCountedAs(int primitive, SGLTexture* texture, int format, int count, int countedPrimitive,
                               int countedCount);
// For the overlay's flush count: a flush that the drawing asks for and the batch need not make.
void CountFlush();
// Room for count quads of four vertices each (corners in the order the pattern names), drawn as two
// triangles per quad through the shared index buffer; count is at most MaxBatchVertices() / 4.
// opaqueTexels: the quads sample only texels of full alpha. A batch of such quads whose vertices all have
// full alpha, under normal blending and the built-in programs, is drawn with blending off: the same pixels
// at less cost. A batch of quads whose vertices are all opaque white is drawn, under the built-in programs
// without fog or alpha test, with the plain textured program, which skips the colour.
void* ReserveQuads(int pattern, SGLTexture* texture, int format, int count, bool opaqueTexels = false);
void ReleaseVertices(int count);
void Flush();
int MaxBatchVertices();
void DrawPrimitives(int primitive, int count, const void* vertices, int format);
void ResetBatch();
// Turns off every attribute array the draws left on (they stay on from one draw to the next).
void DisableVertexAttribs();
// Drops the batch's texture when that texture is being freed.
void ForgetBatchTexture(SGLTexture* texture);

// Forgets the batch's buffer objects without deleting them, and the attribute arrays it had on, for a context
// that does not know them; the buffers are made again when next needed.
void ForgetBatchBuffers();
// Deletes the batch's buffer objects (the device's resources are being freed).
void FreeBatchBuffers();
// The shared index table: QUAD_INDEX_COUNT indices for each pattern, one pattern after the other.
const uint16_t* QuadIndexTable();

// Non-empty flushes since the timing stack's frame began, counted for a batch that joins one primitive kind,
// texture, format and world matrix at a time, up to 16,381 vertices (the debug overlay's number).
int FlushCount();
// Batches drawn since the timing stack's frame began (how far the batch really joined).
int DrawnBatchCount();
// Both counts start again.
void ResetFlushCount();
// What the batch holds, for the texture code and for tests.
int BatchPrimitive();
int BatchUsed();
const void* BatchData();
// Whether the last batch drawn was drawn with blending off (for tests).
bool LastBatchUnblended();
// Whether the last batch drawn was drawn with the plain textured program (its vertices all opaque white).
bool LastBatchPlain();
// Whether the last batch drawn was drawn with a draw-white program (its 3-D vertices all of the colour of
// shapes drawn in white).
bool LastBatchDrawWhite();

}  // namespace Graphics

// out = a x b for row-major 4 x 4 matrices (row-vector convention: a is applied first); out must not alias.
void Graphics_MultiplyMatrices(float out[16], const float a[16], const float b[16]);

// Direct3D codes to OpenGL enums.
uint32_t Graphics_BlendMap(int code);
uint32_t Graphics_CompareMap(int code);
uint32_t Graphics_StencilOpMap(int code);
uint32_t Graphics_PrimitiveMode(int primitive);

// Vertex-format words: a plain stride, or a handle when bit 24 is set.
bool VertexFormat_IsHandle(int format);
int VertexFormat_GetStride(int format);
void VertexFormat_BuildGLElements(SVertexFormat* format);
void VertexFormat_FreeGLElements(SVertexFormat* format);

// Chooses and binds the program for a draw of the format and uploads its uniforms; null: nothing to draw.
SShader* FixedShader_SelectProgram(int format);

// ---------------------------------------------------------------------------------------------------
// Shader resources and their uniforms
// ---------------------------------------------------------------------------------------------------

bool Shader_Load(CShader* shader);
void Shader_Use(CShader* shader);
int Shader_GetUniformIndex(CShader* shader, const char* name);
int Shader_GetSamplerIndex(CShader* shader, const char* name);
SShaderUniform* Shader_GetUniformEntry(CShader* shader, int index);
bool Shader_SetUniformI(int uniform, int count, double x, double y, double z, double w);
bool Shader_SetUniformInt(int uniform, int count, double x, double y, double z, double w);
bool Shader_SetUniformF(int uniform, int count, double x, double y, double z, double w);
bool Shader_SetUniformIntArray(int uniform, int count, const int* data);
bool Shader_SetUniformFloatArray(int uniform, int count, const float* data);
bool Shader_SetUniformMatrix(int uniform, int count, const float* data);
