// Graphics_FunctionsM: the OpenGL back end's device state (matrices, render states, samplers, lights, clear,
// shader uniforms) and the one vertex batch through which everything is drawn.
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/BuiltinShadersM.h"
#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/ShaderManagerM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Run/Run_Global.h"
#include "Files/Shader/Shader_Main.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------------------

namespace {

// One reservation holds at most BATCH_VERTICES vertices of up to 36 bytes; reservations join into a batch
// of up to BATCH_STORE_VERTICES, as many as 16-bit indices can number.
constexpr int BATCH_VERTICES = 16384;
constexpr uint32_t RESERVE_BYTES = BATCH_VERTICES * 36;
constexpr int BATCH_STORE_VERTICES = QUAD_BATCH_QUADS * 4;
constexpr int BATCH_JOIN_LIMIT = BATCH_STORE_VERTICES - 3;  // leaves room for the vertices that join two strips
constexpr uint32_t BATCH_BYTES = BATCH_STORE_VERTICES * 36;
constexpr int MAX_ATTRIB_LOCATIONS = 32;
// The stream's storage; a batch larger than this gets storage of its own size.
constexpr uint32_t STREAM_BYTES = 1u << 20;
constexpr int NO_QUADS = -1;
constexpr int MATRIX_FLOATS = 5 * 16;

// A run of the batch's vertices placed under one set of matrices (view, projection, world and their two
// products), from its first vertex to the next run's.
struct SBatchSegment {
    int first;
    float matrices[MATRIX_FLOATS];
};

struct SBatch {
    uint8_t* store = nullptr;
    uint16_t* indices = nullptr;  // the shared index table, also the index buffer's contents
    GLuint vertexBuffer = 0;      // the stream: each flush writes its vertices after the last flush's
    uint32_t streamCapacity = 0;  // the bytes of the stream's storage
    uint32_t streamUsed = 0;      // the bytes of it written since its storage was made
    GLuint indexBuffer = 0;
    int primitive = -1;
    int quads = NO_QUADS;  // the quad pattern of a batch of quads
    SGLTexture* texture = nullptr;
    int format = 0;
    int stride = 0;
    int used = 0;
    int joinPosition = 0;
    int drawCount = 0;  // batches drawn since the timing stack's frame began
    uint32_t attribsOn = 0;      // the attribute arrays GL has enabled (a bit per location)
    uint32_t attribsWanted = 0;  // the arrays the draw being set up reads
    bool flushing = false;
    bool opaqueTexels = false;  // every quad reserved into the batch samples only texels of full alpha
    bool lastUnblended = false;
    bool lastPlain = false;
    bool lastDrawWhite = false;
    // The runs of a batch that may span world matrices (triangle lists of 3-D vertices); every other batch
    // has one.
    SBatchSegment segments[BATCH_PALETTE_SIZE] = {};
    int segmentCount = 0;
    float* matrixIndices = nullptr;  // each vertex's run, the palette draw's extra attribute
    GLuint matrixIndexBuffer = 0;
};

// The batch whose flushes the debug overlay counts: one that joins a reservation only under one primitive
// kind, texture, format and world matrix, up to COUNTED_JOIN_LIMIT vertices, with a quad taken as a list of
// six vertices and a strip or fan as itself. The real batch joins further (quads through an index table,
// runs under several world matrices, a larger store) and draws the same pixels in fewer draws; the overlay
// shows the flushes of this simpler batch, so its number does not depend on how far the real one joins.
struct SCountedBatch {
    int primitive = -1;
    SGLTexture* texture = nullptr;
    int format = 0;
    int used = 0;
    int flushCount = 0;
};

// Room for three joining vertices below the store's 16,384.
constexpr int COUNTED_JOIN_LIMIT = BATCH_VERTICES - 3;

SCountedBatch s_Counted;

// Whether requested states wait to be sent: a reservation made now starts a batch of its own.
bool StatesPending()
{
    return g_RenderStateManager.RenderDirtyMask() != 0 || g_RenderStateManager.SamplerDirtyMask() != 0 ||
           Shader_Changed();
}

// A flush of the counted batch: counted when it holds vertices.
void CountedFlush()
{
    if (s_Counted.primitive != -1) s_Counted.flushCount++;
    s_Counted.primitive = -1;
    s_Counted.used = 0;
}

// A reservation into the counted batch, made before the real batch sends the pending states.
void CountedReserve(int primitive, SGLTexture* texture, int format, int count)
{
    SCountedBatch& b = s_Counted;
    bool joins = b.primitive != -1 && primitive == b.primitive && texture == b.texture && format == b.format &&
                 b.primitive != PR_TRIANGLEFAN && b.primitive != PR_LINESTRIP && b.used + count <= COUNTED_JOIN_LIMIT &&
                 !StatesPending();
    if (!joins) {
        CountedFlush();
        b.primitive = primitive;
        b.texture = texture;
        b.format = format;
    }
    if (b.primitive == PR_TRIANGLESTRIP && b.used > 0) b.used += (b.used & 1) ? 3 : 2;
    b.used += count;
}

SGraphicsState s_State;
// World x view and world x view x projection wait for a new world, view or projection matrix to be read.
bool s_MatrixProductsStale = false;
SBatch s_Batch;
// Whether GL's stencil test is on.
bool s_StencilTest = false;
// Whether blending is requested.
bool s_Blend = false;
// GL's blending is held off while blending is requested: batches that blend to themselves follow each other
// without turning it off and on around each one. A draw that blends turns it back on.
bool s_BlendHeldOff = false;

const float IDENTITY_MATRIX[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void ColourToFloats(int colour, float out[4])
{
    uint32_t c = static_cast<uint32_t>(colour);
    out[0] = static_cast<float>(c & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

float FloatFromBits(int value)
{
    float f;
    std::memcpy(&f, &value, sizeof f);
    return f;
}

void SendStencilFunc()
{
    g_GL.StencilFunc(Graphics_CompareMap(s_State.stencilFunc), s_State.stencilRef, s_State.stencilReadMask);
}

void SendStencilOp()
{
    g_GL.StencilOp(Graphics_StencilOpMap(s_State.stencilFail), Graphics_StencilOpMap(s_State.stencilDepthFail),
                   Graphics_StencilOpMap(s_State.stencilPass));
}

void SetCapability(GLenum capability, bool on)
{
    if (on)
        g_GL.Enable(capability);
    else
        g_GL.Disable(capability);
}

void ReportFlushError(int stage)
{
    GLenum error = g_GL.GetError();
    if (error != GL_NO_ERROR) g_Console.Output("OpenGL Error: Graphics::Flush(%d): 0x%04X\n", stage, error);
}

uint8_t* BatchStore()
{
    if (s_Batch.store == nullptr)
        s_Batch.store = static_cast<uint8_t*>(MemoryManager::Alloc(BATCH_BYTES, __FILE__, __LINE__, true));
    return s_Batch.store;
}

// Whether the batch may hold runs placed under different world matrices: triangle lists of 3-D vertices and
// quads of textured vertices (pictures stood up in a 3-D scene, each under its own world matrix), which
// join with no vertices between them and can be drawn run by run.
bool BatchSpansMatrices()
{
    if (s_Batch.primitive != PR_TRIANGLELIST) return false;
    return s_Batch.quads == NO_QUADS ? s_Batch.format == int(sizeof(SVertexNormal))
                                     : s_Batch.format == int(sizeof(SVertex));
}

// Copies the degenerate vertices that join the previous strip to the one reserved after it.
void JoinStrips()
{
    if (s_Batch.primitive != PR_TRIANGLESTRIP || s_Batch.joinPosition <= 0) return;
    int j = s_Batch.joinPosition;
    int s = s_Batch.stride;
    if (static_cast<uint32_t>(j + 4) * static_cast<uint32_t>(s) > BATCH_BYTES) return;
    uint8_t* v = BatchStore();
    if (j & 1) {
        std::memmove(v + s * j, v + s * (j - 1), s);
        std::memmove(v + s * (j + 1), v + s * (j + 3), s);
        std::memmove(v + s * (j + 2), v + s * (j + 3), s);
    } else {
        std::memmove(v + s * j, v + s * (j - 1), s);
        std::memmove(v + s * (j + 1), v + s * (j + 2), s);
    }
}

// The arrays stay enabled from one draw to the next: a draw enables what it reads and is not on yet, and
// turns off (in SelectProgram's end) what it does not read, so a run of draws of one layout changes no
// array state and the driver has no vertex layout to validate again.
void RememberEnabled(int location)
{
    if (location < 0 || location >= MAX_ATTRIB_LOCATIONS) return;
    uint32_t bit = 1u << location;
    s_Batch.attribsWanted |= bit;
    if ((s_Batch.attribsOn & bit) != 0) return;
    g_GL.EnableVertexAttribArray(static_cast<GLuint>(location));
    s_Batch.attribsOn |= bit;
}

// Turns off the arrays that are on but that the draw being set up does not read.
void DisableUnwanted()
{
    uint32_t off = s_Batch.attribsOn & ~s_Batch.attribsWanted;
    for (int location = 0; off != 0; location++, off >>= 1)
        if ((off & 1u) != 0) g_GL.DisableVertexAttribArray(static_cast<GLuint>(location));
    s_Batch.attribsOn &= s_Batch.attribsWanted;
}

int AttribForUsage(const SShader* program, int usage)
{
    switch (usage) {
    case USAGE_POSITION: return program->positionAttrib;
    case USAGE_COLOUR: return program->colourAttrib;
    case USAGE_NORMAL: return program->normalAttrib;
    case USAGE_TEXCOORD: return program->texcoordAttrib;
    default: return -1;
    }
}

// Calls visit (attribute location, element index) for each pairing of a format's elements with the
// program's attributes, by the three matching rules of a vertex-format handle.
template <typename Visit>
void MatchFormatAttributes(const SShader* program, const SVertexFormat* format, Visit visit)
{
    if (program->attribCount == 0) {
        for (int e = 0; e < format->elementCount; e++) {
            int usage = format->elements[e].usage;
            if (usage >= USAGE_POSITION && usage <= USAGE_TEXCOORD) visit(AttribForUsage(program, usage), e);
        }
    } else if (program->attribUsages == nullptr) {
        int n = std::min(program->attribCount, format->elementCount);
        for (int i = 0; i < n; i++) visit(program->attribLocations[i], i);
    } else {
        for (int i = 0; i < program->attribCount; i++) {
            for (int e = 0; e < format->elementCount; e++) {
                if (format->elements[e].usage == program->attribUsages[i] &&
                    static_cast<int>(format->glElements[e].usageIndex) == program->attribUsageIndices[i]) {
                    visit(program->attribLocations[i], e);
                    break;
                }
            }
        }
    }
}

// Attribute addresses are computed as numbers: with a buffer object bound, base is 0 and every address
// is an offset into the buffer.
const void* AttribAddress(uintptr_t base, uint32_t offset)
{
    return reinterpret_cast<const void*>(base + offset);
}

void SetPlainAttribPointers(const SShader* program, int format, uintptr_t base);

// Binds the program for a draw of the format and points its attributes at the vertices (an offset into
// the bound buffer object when one is bound); false when there is no program to draw with.
bool SetUpDraw(const void* vertices, int format)
{
    ApplyPendingSamplerStates();
    SShader* program = FixedShader_SelectProgram(format);
    if (program == nullptr) return false;
    uintptr_t base = reinterpret_cast<uintptr_t>(vertices);
    if (!VertexFormat_IsHandle(format)) {
        SetPlainAttribPointers(program, format, base);
    } else {
        const SVertexFormat* record = VertexFormat_Get(format);
        auto pointer = [record, base](int location, int e) {
            if (location < 0) return;
            const SGLVertexElement& gl = record->glElements[e];
            g_GL.VertexAttribPointer(static_cast<GLuint>(location), static_cast<GLint>(gl.components), gl.glType,
                                     gl.normalised ? GL_TRUE : GL_FALSE, record->stride,
                                     AttribAddress(base, record->elements[e].offset));
        };
        MatchFormatAttributes(program, record, pointer);
    }
    return true;
}

// Binds the shared index table of the quad pattern and gives the address of the indices of quad firstQuad:
// an offset into the index buffer when there are buffer objects.
const void* BindQuadIndices(int pattern, int firstQuad)
{
    size_t first = static_cast<size_t>(pattern) * QUAD_INDEX_COUNT + static_cast<size_t>(firstQuad) * 6;
    if (!g_GraphicsCapabilities.bufferObjects) return Graphics::QuadIndexTable() + first;
    if (s_Batch.indexBuffer == 0) {
        g_GL.GenBuffers(1, &s_Batch.indexBuffer);
        g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_Batch.indexBuffer);
        g_GL.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t)) * QUAD_INDEX_COUNT * QUAD_PATTERNS,
                        Graphics::QuadIndexTable(), GL_STATIC_DRAW);
    } else {
        g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_Batch.indexBuffer);
    }
    return reinterpret_cast<const void*>(sizeof(uint16_t) * first);
}

// Draws the batch's vertices first .. end with the program and attributes set up: its primitives, or its
// whole quads through the shared index table.
void DrawBatchRange(int first, int end)
{
    if (s_Batch.quads == NO_QUADS) {
        g_GL.DrawArrays(Graphics_PrimitiveMode(s_Batch.primitive), first, end - first);
        return;
    }
    int firstQuad = (first + 3) / 4, quads = end / 4 - firstQuad;
    if (quads <= 0) return;
    const void* indices = BindQuadIndices(s_Batch.quads, firstQuad);
    g_GL.DrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, indices);
    if (g_GraphicsCapabilities.bufferObjects) g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// What the colours of a batch allow. Unblended: its pixels come out the same with blending off: it samples
// only texels of full alpha (its quads' texture-page entries, or every texel of its texture), its vertices
// all have full alpha, the built-in program multiplies the two (fog, lighting and the alpha test leave alpha
// alone), and blending is the normal source-alpha, one-minus-source-alpha for colour and alpha. Then every
// fragment has alpha 1 and blending gives back the fragment's own colour. Blending reads the target for
// every fragment; without it the software rasteriser only writes. Plain: its quads of the textured format
// are all opaque white and the built-in program would draw them without fog or alpha test, so the plain
// textured program, which reads no colour, gives the same pixels. Draw white: its 3-D vertices (no lighting,
// fog or alpha test) all have the colour of shapes drawn in white, which the draw-white program holds.
struct SBatchColours {
    bool unblended = false;
    bool plain = false;
    bool drawWhite = false;
};

// The colour of 3-D shapes that follow a white draw colour (bit 0 clear).
constexpr uint32_t DRAW_WHITE_3D = 0xFFFFFFFEu;

SBatchColours ExamineBatchColours(int count)
{
    SBatchColours result;
    int colourOffset = s_Batch.format == int(sizeof(SVertex)) ? int(offsetof(SVertex, colour))
                       : s_Batch.format == int(sizeof(SVertexNormal)) ? int(offsetof(SVertexNormal, colour))
                                                                     : -1;
    if (colourOffset < 0 || Shader_Get(Shader_CurrentIndex()) != nullptr) return result;
    bool mayUnblend = s_Blend && s_State.srcBlend == GL_SRC_ALPHA && s_State.destBlend == GL_ONE_MINUS_SRC_ALPHA &&
                      ((s_Batch.quads != NO_QUADS && s_Batch.opaqueTexels) || GLTexture_AllOpaque(s_Batch.texture));
    bool mayPlain = s_Batch.quads != NO_QUADS && s_Batch.format == int(sizeof(SVertex)) && !s_State.fog &&
                    !s_State.alphaTest;
    bool mayDrawWhite = s_Batch.format == int(sizeof(SVertexNormal)) && !s_State.fog && !s_State.alphaTest &&
                        !s_State.lighting;
    if (!mayUnblend && !mayPlain && !mayDrawWhite) return result;
    // Every bit that all the colours share, and whether they are all the draw white; the scan stops once
    // alpha is not full everywhere, or once only the draw white was possible and a colour is not it.
    const uint8_t* vertices = BatchStore();
    uint32_t shared = 0xFFFFFFFFu;
    bool drawWhite = mayDrawWhite && count > 0;
    for (int i = 0; i < count && (shared >> 24) == 0xFFu && (mayUnblend || mayPlain || drawWhite); i++) {
        uint32_t colour;
        std::memcpy(&colour, vertices + static_cast<size_t>(i) * s_Batch.stride + colourOffset, sizeof colour);
        shared &= colour;
        drawWhite = drawWhite && colour == DRAW_WHITE_3D;
    }
    result.unblended = mayUnblend && (shared >> 24) == 0xFFu;
    result.plain = mayPlain && shared == 0xFFFFFFFFu;
    result.drawWhite = drawWhite;
    return result;
}

// Set while a batch whose colours allow it is drawn: the built-in textured program is the plain one.
bool s_DrawPlain = false;
// Set while a batch of 3-D vertices all of the draw white is drawn: the built-in program is the draw-white
// variant.
bool s_DrawWhite = false;
// Set while a batch is drawn: the matrices its vertices were placed under (one run's), which the built-in
// programs are given instead of the matrices set now.
const float* s_DrawMatrices = nullptr;
// Set while a batch of several runs is drawn in one draw: the built-in program is the palette one.
bool s_DrawPalette = false;

// Sends the palette program the world x view x projection of each of the batch's runs.
void UploadPalette(const SShader* program)
{
    static float palette[BATCH_PALETTE_SIZE * 16];
    for (int k = 0; k < s_Batch.segmentCount; k++)
        std::memcpy(palette + 16 * k, s_Batch.segments[k].matrices + 16 * MATRIX_WORLD_VIEW_PROJECTION,
                    sizeof(float) * 16);
    Shader_SendMatrices(program->paletteUniform, 4, s_Batch.segmentCount, palette);
}

// The end of run k of a batch of count vertices.
int RunEnd(int k, int count)
{
    int end = k + 1 < s_Batch.segmentCount ? s_Batch.segments[k + 1].first : count;
    return std::min(end, count);
}

// A batch of several runs drawn one draw per run, each with its own matrices: what a batch of triangle
// lists that the palette program cannot draw (fog, lighting, no such program) takes.
void DrawRunByRun(int count, const void* vertices)
{
    for (int k = 0; k < s_Batch.segmentCount; k++) {
        int first = s_Batch.segments[k].first, end = RunEnd(k, count);
        if (end <= first) continue;
        s_DrawMatrices = s_Batch.segments[k].matrices;
        if (!SetUpDraw(vertices, s_Batch.format)) return;
        DrawBatchRange(first, end);
    }
}

// The variant of the palette family for the batch's state.
int PaletteVariant()
{
    return s_DrawWhite ? 2 : s_State.alphaTest ? 1 : 0;
}

// The palette program for the batch's state, or null: it draws 3-D and textured vertices without fog and
// lighting (which read the world and world x view matrices) under the built-in programs.
SShader* PaletteProgram()
{
    if ((s_Batch.format != int(sizeof(SVertexNormal)) && s_Batch.format != int(sizeof(SVertex))) || s_State.fog ||
        s_State.lighting ||
        Shader_Get(Shader_CurrentIndex()) != nullptr)
        return nullptr;
    SShader* program = Shader_Get(BuiltinShader_GetIndex(BUILTIN_TEXTURED_PALETTE, PaletteVariant()));
    if (program == nullptr || program->paletteUniform < 0 || program->matrixIndexAttrib < 0) return nullptr;
    return program;
}

// A batch of several runs in one draw: each vertex carries the index of its run, and the palette program
// takes that run's world x view x projection from an array of them. The product of each vertex is the
// same as a draw of the run alone makes, so the pixels are the same. False when there is no such program.
bool DrawThroughPalette(int count, const void* vertices)
{
    SShader* program = PaletteProgram();
    if (program == nullptr) return false;
    if (s_Batch.matrixIndices == nullptr)
        s_Batch.matrixIndices = static_cast<float*>(MemoryManager::Alloc(
            static_cast<uint32_t>(sizeof(float) * BATCH_STORE_VERTICES), __FILE__, __LINE__, false));
    for (int k = 0; k < s_Batch.segmentCount; k++)
        std::fill(s_Batch.matrixIndices + s_Batch.segments[k].first, s_Batch.matrixIndices + RunEnd(k, count),
                  static_cast<float>(k));
    s_DrawPalette = true;
    bool ready = SetUpDraw(vertices, s_Batch.format);
    s_DrawPalette = false;
    if (!ready) return true;
    GLuint location = static_cast<GLuint>(program->matrixIndexAttrib);
    const void* indices = s_Batch.matrixIndices;
    if (g_GraphicsCapabilities.bufferObjects) {
        if (s_Batch.matrixIndexBuffer == 0) g_GL.GenBuffers(1, &s_Batch.matrixIndexBuffer);
        g_GL.BindBuffer(GL_ARRAY_BUFFER, s_Batch.matrixIndexBuffer);
        g_GL.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(float)) * count, indices, GL_STREAM_DRAW);
        indices = nullptr;
    }
    g_GL.VertexAttribPointer(location, 1, GL_FLOAT, GL_FALSE, sizeof(float), indices);
    if (g_GraphicsCapabilities.bufferObjects) g_GL.BindBuffer(GL_ARRAY_BUFFER, s_Batch.vertexBuffer);
    DrawBatchRange(0, count);
    return true;
}

// Holds GL's blending off for a batch that blends to itself, or turns it back on for one that blends.
void HoldBlendOff(bool off)
{
    if (off == s_BlendHeldOff) return;
    SetCapability(GL_BLEND, !off);
    s_BlendHeldOff = off;
}

// Draws what the batch holds: its vertices go to the stream buffer object, or are read from the store
// when there are no buffer objects.
void DrawBatch()
{
    int count = s_Batch.used;
    if (s_Batch.quads != NO_QUADS) count -= count % 4;
    const void* vertices = BatchStore();
    bool buffered = g_GraphicsCapabilities.bufferObjects;
    if (buffered) {
        if (s_Batch.vertexBuffer == 0) g_GL.GenBuffers(1, &s_Batch.vertexBuffer);
        g_GL.BindBuffer(GL_ARRAY_BUFFER, s_Batch.vertexBuffer);
        // The batch goes after what earlier batches wrote, so the driver never waits for a draw still
        // reading them; fresh storage only once the stream is full. Attribute addresses are offsets into it.
        uint32_t bytes = static_cast<uint32_t>(count) * static_cast<uint32_t>(s_Batch.stride);
        if (bytes > s_Batch.streamCapacity - s_Batch.streamUsed) {
            s_Batch.streamCapacity = std::max(STREAM_BYTES, bytes);
            g_GL.BufferData(GL_ARRAY_BUFFER, s_Batch.streamCapacity, nullptr, GL_STREAM_DRAW);
            s_Batch.streamUsed = 0;
        }
        g_GL.BufferSubData(GL_ARRAY_BUFFER, s_Batch.streamUsed, bytes, vertices);
        vertices = reinterpret_cast<const void*>(static_cast<uintptr_t>(s_Batch.streamUsed));
        // The next batch starts on a 64-byte boundary, a whole vertex of every layout's alignment.
        s_Batch.streamUsed = std::min(s_Batch.streamCapacity, (s_Batch.streamUsed + bytes + 63u) & ~63u);
    }
    SBatchColours colours = ExamineBatchColours(count);
    s_Batch.lastUnblended = colours.unblended;
    s_Batch.lastPlain = colours.plain;
    s_Batch.lastDrawWhite = colours.drawWhite;
    s_DrawPlain = colours.plain;
    s_DrawWhite = colours.drawWhite;
    HoldBlendOff(colours.unblended);
    if (s_Batch.segmentCount > 0) s_DrawMatrices = s_Batch.segments[0].matrices;
    if (s_Batch.segmentCount <= 1 && s_Batch.quads != NO_QUADS) {
        if (SetUpDraw(vertices, s_Batch.format)) DrawBatchRange(0, count);
    } else if (s_Batch.segmentCount <= 1) {
        Graphics::DrawPrimitives(s_Batch.primitive, count, vertices, s_Batch.format);
    } else if (!DrawThroughPalette(count, vertices))
        DrawRunByRun(count, vertices);
    s_DrawMatrices = nullptr;
    s_DrawPlain = false;
    s_DrawWhite = false;
    if (buffered) g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void EmptyBatch()
{
    s_Batch.primitive = -1;
    s_Batch.quads = NO_QUADS;
    s_Batch.used = 0;
    s_Batch.joinPosition = 0;
    s_Batch.segmentCount = 0;
}

// Draws what the batch holds, with the texture it was reserved for; the requested states stay as they are.
void DrawPendingBatch()
{
    if (s_Batch.flushing || s_Batch.primitive == -1) return;
    s_Batch.flushing = true;
    JoinStrips();
    ReportFlushError(1);
    Graphics::SetTexture(g_BaseTextureStage, s_Batch.texture);
    ReportFlushError(2);
    DrawBatch();
    ReportFlushError(3);
    EmptyBatch();
    s_Batch.drawCount++;
    s_Batch.flushing = false;
}

// Draws what the batch holds, then sends the requested render states and program.
void FlushBatch()
{
    if (s_Batch.flushing) return;
    DrawPendingBatch();
    s_Batch.flushing = true;
    g_RenderStateManager.Flush();
    Shader_ApplyRequested();
    s_Batch.flushing = false;
}

void SetPlainAttribPointers(const SShader* program, int format, uintptr_t base)
{
    auto pointer = [base](int location, int size, GLenum type, bool normalised, int stride, uint32_t offset) {
        if (location >= 0)
            g_GL.VertexAttribPointer(static_cast<GLuint>(location), size, type, normalised ? GL_TRUE : GL_FALSE,
                                     stride, AttribAddress(base, offset));
    };
    if (format == 16) {
        pointer(program->positionAttrib, 3, GL_FLOAT, false, 16, 0);
        pointer(program->colourAttrib, 4, GL_UNSIGNED_BYTE, true, 16, 12);
    } else if (format == 24) {
        pointer(program->positionAttrib, 3, GL_FLOAT, false, 24, 12);
        pointer(program->colourAttrib, 4, GL_UNSIGNED_BYTE, true, 24, 8);
        pointer(program->texcoordAttrib, 2, GL_FLOAT, false, 24, 0);
    } else {
        pointer(program->positionAttrib, 3, GL_FLOAT, false, 36, 0);
        pointer(program->normalAttrib, 3, GL_FLOAT, false, 36, 12);
        pointer(program->colourAttrib, 4, GL_UNSIGNED_BYTE, true, 36, 24);
        pointer(program->texcoordAttrib, 2, GL_FLOAT, false, 36, 28);
    }
}

}  // namespace

void Graphics_MultiplyMatrices(float out[16], const float a[16], const float b[16])
{
    // Four columns of a row at a time: every element is still 0 + a0 b0 + a1 b1 + a2 b2 + a3 b3, in that
    // order and rounded after each step, so the product has the same bits as one element at a time.
    typedef float Row __attribute__((vector_size(16)));
    Row rows[4], result[4];
    std::memcpy(rows, b, sizeof rows);
    for (int row = 0; row < 4; row++) {
        Row sum = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 4; k++) sum += a[row * 4 + k] * rows[k];
        result[row] = sum;
    }
    std::memcpy(out, result, sizeof result);
}

// ---------------------------------------------------------------------------------------------------
// Value maps
// ---------------------------------------------------------------------------------------------------

uint32_t Graphics_BlendMap(int code)
{
    switch (code) {
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ZERO;
    }
}

uint32_t Graphics_CompareMap(int code)
{
    switch (code) {
    case 1: return GL_NEVER;
    case 2: return GL_LESS;
    case 3: return GL_EQUAL;
    case 4: return GL_LEQUAL;
    case 5: return GL_GREATER;
    case 6: return GL_NOTEQUAL;
    case 7: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

uint32_t Graphics_StencilOpMap(int code)
{
    switch (code) {
    case 2: return GL_ZERO;
    case 3: return GL_REPLACE;
    case 4: case 7: return GL_INCR;
    case 5: case 8: return GL_DECR;
    case 6: return GL_INVERT;
    default: return GL_KEEP;
    }
}

uint32_t Graphics_PrimitiveMode(int primitive)
{
    switch (primitive) {
    case PR_POINTLIST: return GL_POINTS;
    case PR_LINELIST: return GL_LINES;
    case PR_LINESTRIP: return GL_LINE_STRIP;
    case PR_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PR_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// ---------------------------------------------------------------------------------------------------
// Device state
// ---------------------------------------------------------------------------------------------------

void Graphics::ResetState()
{
    bool initialised = s_State.initialised;
    s_State = SGraphicsState{};
    s_State.initialised = initialised;
    for (auto& matrix : s_State.matrices) std::memcpy(matrix, IDENTITY_MATRIX, sizeof IDENTITY_MATRIX);
    s_MatrixProductsStale = false;
    s_State.fogEnd = 0.1f;
    s_State.alphaRef = 128;
    s_State.colourMask = 15;
    s_State.stencilFunc = 8;
    s_State.stencilReadMask = 0xFFFFFFFFu;
    s_State.stencilFail = s_State.stencilDepthFail = s_State.stencilPass = 1;
    for (auto& stage : s_State.sampler) {
        stage[2] = 1;
        stage[3] = 1;
    }
    s_State.ambient[3] = 1.0f;
    s_State.lightColour[0][0] = 1.0f;
    s_StencilTest = false;
    s_Blend = false;
    s_BlendHeldOff = false;
}

namespace {
struct SStateInitialiser {
    SStateInitialiser() { Graphics::ResetState(); }
} s_StateInitialiser;
}  // namespace

bool Graphics::IsInitialised()
{
    return s_State.initialised;
}

void Graphics::SetInitialised()
{
    s_State.initialised = true;
}

const SGraphicsState& Graphics::GetState()
{
    return s_State;
}

void Graphics::GetMatrix(int type, float out[16])
{
    if (type < 0 || type > 2) return;
    std::memcpy(out, s_State.matrices[type], sizeof s_State.matrices[type]);
}

const float* Graphics::GetMatrices()
{
    if (s_MatrixProductsStale) {
        Graphics_MultiplyMatrices(s_State.matrices[MATRIX_WORLD_VIEW], s_State.matrices[MATRIX_WORLD],
                                  s_State.matrices[MATRIX_VIEW]);
        Graphics_MultiplyMatrices(s_State.matrices[MATRIX_WORLD_VIEW_PROJECTION], s_State.matrices[MATRIX_WORLD_VIEW],
                                  s_State.matrices[MATRIX_PROJECTION]);
        s_MatrixProductsStale = false;
    }
    return &s_State.matrices[0][0];
}

void Graphics::SetMatrix(int type, const float m[16])
{
    if (!s_State.initialised || type < 0 || type > 2) return;
    CountedFlush();
    // The world or view matrix set again to what it is changes nothing: the batch goes on. (The projection
    // also decides the culling's winding, and a shader resource gets the matrices sent with each change.)
    if (type != MATRIX_PROJECTION && Shader_Current == nullptr &&
        std::memcmp(s_State.matrices[type], m, sizeof s_State.matrices[type]) == 0)
        return;
    // A batch of 3-D triangle lists goes on under a new world matrix: what it holds keeps the matrices it
    // was placed under, and the next vertices start a run of their own (a model's shapes, each turned and
    // placed by its own world matrix, become one draw).
    if (type == MATRIX_WORLD && Shader_Current == nullptr && !Shader_Changed() && BatchSpansMatrices()) {
        std::memcpy(s_State.matrices[type], m, sizeof s_State.matrices[type]);
        s_MatrixProductsStale = true;
        return;
    }
    // What the batch holds was placed with the old matrices and is drawn now. Without a shader resource the
    // render and sampler states requested since stay pending until the next draw asks for them, so that a
    // setting changed and changed back between two draws (texture repeat around each 3-D shape) never
    // reaches GL.
    if (Shader_Current == nullptr && !Shader_Changed())
        DrawPendingBatch();
    else
        Flush();
    std::memcpy(s_State.matrices[type], m, sizeof s_State.matrices[type]);
    // The products are made when a draw reads them: a world transform built in steps makes them once.
    s_MatrixProductsStale = true;
    if (type == MATRIX_PROJECTION) SetRenderState(RS_CULLMODE, s_State.cullMode);
    if (Shader_Current != nullptr)
        Shader_SetUniformMatrix(Shader_Current->builtinUniforms[SHADER_UNIFORM_MATRICES], 5, GetMatrices());
}

void Graphics::SetRenderState(int state, int value)
{
    switch (state) {
    case RS_ZENABLE:
        s_State.depthTest = value != 0;
        SetCapability(GL_DEPTH_TEST, s_State.depthTest);
        break;
    case RS_ZWRITEENABLE: g_GL.DepthMask(value != 0 ? GL_TRUE : GL_FALSE); break;
    case RS_ALPHATESTENABLE: s_State.alphaTest = value != 0; break;
    case RS_SRCBLEND:
        s_State.srcBlend = Graphics_BlendMap(value);
        g_GL.BlendFunc(s_State.srcBlend, s_State.destBlend);
        break;
    case RS_DESTBLEND:
        s_State.destBlend = Graphics_BlendMap(value);
        g_GL.BlendFunc(s_State.srcBlend, s_State.destBlend);
        break;
    case RS_CULLMODE:
        s_State.cullMode = value;
        if (value == 1 || value == 2) {
            // The picture of a render target is upside down, which swaps the winding of front faces.
            bool counterClockwise = (value == 1) == (TargetYSign == 1);
            g_GL.Enable(GL_CULL_FACE);
            g_GL.FrontFace(counterClockwise ? GL_CCW : GL_CW);
        } else {
            g_GL.Disable(GL_CULL_FACE);
        }
        break;
    case RS_ZFUNC: g_GL.DepthFunc(Graphics_CompareMap(value)); break;
    case RS_ALPHAREF: s_State.alphaRef = value; break;
    case RS_ALPHABLENDENABLE:
        s_Blend = value != 0;
        SetCapability(GL_BLEND, s_Blend);
        s_BlendHeldOff = false;
        break;
    case RS_FOGENABLE: s_State.fog = value != 0; break;
    case RS_FOGCOLOR: ColourToFloats(value, s_State.fogColour); break;
    case RS_FOGSTART: s_State.fogStart = FloatFromBits(value); break;
    case RS_FOGEND: s_State.fogEnd = FloatFromBits(value); break;
    case RS_LIGHTING: s_State.lighting = value != 0; break;
    case RS_COLORWRITEENABLE:
        s_State.colourMask = value;
        g_GL.ColorMask((value & 1) != 0, (value & 2) != 0, (value & 4) != 0, (value & 8) != 0);
        break;
    case RS_STENCILENABLE:
        s_StencilTest = value != 0;
        SetCapability(GL_STENCIL_TEST, s_StencilTest);
        break;
    case RS_STENCILFAIL: s_State.stencilFail = value; SendStencilOp(); break;
    case RS_STENCILZFAIL: s_State.stencilDepthFail = value; SendStencilOp(); break;
    case RS_STENCILPASS: s_State.stencilPass = value; SendStencilOp(); break;
    case RS_STENCILFUNC: s_State.stencilFunc = value; SendStencilFunc(); break;
    case RS_STENCILREF: s_State.stencilRef = value; SendStencilFunc(); break;
    case RS_STENCILMASK: s_State.stencilReadMask = static_cast<uint32_t>(value); SendStencilFunc(); break;
    case RS_STENCILWRITEMASK: g_GL.StencilMask(static_cast<GLuint>(value)); break;
    default: break;
    }
}

void Graphics::SetSamplerState(int stage, int type, int value)
{
    if (stage < 0 || stage > 7) return;
    if (type >= 0 && type <= 3) s_State.sampler[stage][type] = value;
    ApplyTextureStage(stage);
}

void Graphics::SetSamplerStates(int stage, unsigned typeMask, const int values[4])
{
    if (stage < 0 || stage > 7) return;
    for (int type = 0; type < 4; type++)
        if ((typeMask & (1u << type)) != 0) s_State.sampler[stage][type] = values[type];
    ApplyTextureStage(stage);
}

int Graphics::GetSamplerSetting(int stage, int type)
{
    if (stage < 0 || stage > 7 || type < 0 || type > 3) return 0;
    return s_State.sampler[stage][type];
}

int Graphics::GetFogMode()
{
    return 1;
}

// ---------------------------------------------------------------------------------------------------
// Lights
// ---------------------------------------------------------------------------------------------------

void Graphics::SetAmbientLight(int colour)
{
    ColourToFloats(colour, s_State.ambient);
}

void Graphics::SetDirectionalLight(int index, float dx, float dy, float dz, int colour)
{
    int i = index & 7;
    ColourToFloats(colour, s_State.lightColour[i]);
    float vector[4] = {dx, dy, dz, 0.0f};
    std::memcpy(s_State.lightVector[i], vector, sizeof vector);
    s_State.lightRange[i] = 1000000.0f;
    s_State.lightKind[i] = 0;
}

void Graphics::SetPointLight(int index, float x, float y, float z, float range, int colour)
{
    int i = index & 7;
    ColourToFloats(colour, s_State.lightColour[i]);
    float vector[4] = {x, y, z, 1.0f};
    std::memcpy(s_State.lightVector[i], vector, sizeof vector);
    s_State.lightRange[i] = range > 0.0f ? range : 0.001f;
    s_State.lightKind[i] = 1;
}

void Graphics::EnableLight(int index, bool on)
{
    uint32_t bit = 1u << (index & 7);
    if (on)
        s_State.lightMask |= bit;
    else
        s_State.lightMask &= ~bit;
    s_State.highestLight = -1;
    s_State.dirLightCount = 0;
    s_State.pointLightCount = 0;
    for (int i = 0; i < GRAPHICS_LIGHT_COUNT; i++) {
        if ((s_State.lightMask & (1u << i)) == 0) continue;
        s_State.highestLight = i;
        if (s_State.lightKind[i] == 0)
            s_State.dirLightCount++;
        else
            s_State.pointLightCount++;
    }
    s_State.maxLightCount = std::max(s_State.dirLightCount, s_State.pointLightCount);
}

// ---------------------------------------------------------------------------------------------------
// Clear
// ---------------------------------------------------------------------------------------------------

void Graphics::Clear(int colour, float depth, int stencil, int flags)
{
    if (!s_State.initialised || flags == 0) return;
    if (Run_UseQuadClear) {
        float saved[3][16];
        for (int type = 0; type < 3; type++) GetMatrix(type, saved[type]);
        g_RenderStateManager.SaveStates();
        CShader* shader = Shader_Current;
        Shader_SetPending(nullptr);
        Shader_ApplyPending();

        g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
        g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
        g_RenderStateManager.SetRenderState(RS_ALPHATESTENABLE, 0);
        g_RenderStateManager.SetRenderState(RS_LIGHTING, 0);
        g_RenderStateManager.SetRenderState(RS_CULLMODE, 0);
        g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, (flags & 1) ? 15 : 0);
        g_RenderStateManager.SetRenderState(RS_ZWRITEENABLE, (flags & 2) ? 1 : 0);
        for (int type = 0; type < 3; type++) GR_SetMatrix(type, IDENTITY_MATRIX);

        auto* quad = static_cast<SVertexColoured*>(ReserveVertices(PR_TRIANGLESTRIP, nullptr, 16, 4));
        if (quad != nullptr) {
            const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
            for (int i = 0; i < 4; i++)
                quad[i] = SVertexColoured{corners[i][0], corners[i][1], depth, static_cast<uint32_t>(colour)};
        }
        Flush();
        g_RenderStateManager.RestoreStates();
        for (int type = 0; type < 3; type++) GR_SetMatrix(type, saved[type]);
        Shader_SetPending(shader);
        Shader_ApplyPending();
        return;
    }

    // What was drawn before the clear must reach the target before it is cleared.
    FlushBatch();
    g_RenderStateManager.SaveStates();
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, 15);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_STENCILWRITEMASK, -1);
    g_RenderStateManager.SetRenderState(RS_ZWRITEENABLE, 1);
    g_RenderStateManager.SetRenderState(RS_STENCILENABLE, 1);
    GLbitfield mask = 0;
    if ((flags & 1) != 0) {
        uint32_t c = static_cast<uint32_t>(colour);
        g_GL.ClearColor(static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                        static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & 2) != 0) {
        g_GL.ClearDepth(1.0);
        g_GL.ClearStencil(stencil);
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    g_RenderStateManager.Flush();
    TimingStack_Push(0xFF808080u, "Clear");
    g_GL.Clear(mask);
    TimingStack_Pop();
    g_RenderStateManager.RestoreStates();
}

void Graphics::ClearAll(int colour)
{
    Clear(colour, 1.0f, 0, 7);
}

// ---------------------------------------------------------------------------------------------------
// Vertex formats
// ---------------------------------------------------------------------------------------------------

bool VertexFormat_IsHandle(int format)
{
    return (format & VERTEX_FORMAT_HANDLE_BIT) != 0;
}

int VertexFormat_GetStride(int format)
{
    if (!VertexFormat_IsHandle(format)) return format;
    SVertexFormat* record = VertexFormat_Get(format);
    if (record == nullptr) {
        g_Console.Output("Invalid vertex format: 0x%x\n", static_cast<unsigned>(format));
        return 1;
    }
    return record->stride;
}

void VertexFormat_BuildGLElements(SVertexFormat* format)
{
    if (format == nullptr) return;
    VertexFormat_FreeGLElements(format);
    if (format->elementCount <= 0) return;
    format->glElements = static_cast<SGLVertexElement*>(MemoryManager::Alloc(
        static_cast<uint32_t>(sizeof(SGLVertexElement) * format->elementCount), __FILE__, __LINE__, true));
    uint32_t perUsage[16] = {};
    for (int e = 0; e < format->elementCount; e++) {
        SGLVertexElement& gl = format->glElements[e];
        switch (format->elements[e].type) {
        case 1: gl = {GL_FLOAT, 1, 0, 0}; break;
        case 2: gl = {GL_FLOAT, 2, 0, 0}; break;
        case 3: gl = {GL_FLOAT, 3, 0, 0}; break;
        case 5: gl = {GL_UNSIGNED_BYTE, 4, 1, 0}; break;
        case 6: gl = {GL_UNSIGNED_BYTE, 4, 0, 0}; break;
        default: gl = {GL_FLOAT, 4, 0, 0}; break;
        }
        uint32_t usage = static_cast<uint32_t>(format->elements[e].usage) & 15u;
        gl.usageIndex = perUsage[usage]++;
    }
}

void VertexFormat_FreeGLElements(SVertexFormat* format)
{
    if (format == nullptr) return;
    MemoryManager::Free(format->glElements);
    format->glElements = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The vertex batch
// ---------------------------------------------------------------------------------------------------

int Graphics::MaxBatchVertices()
{
    return BATCH_VERTICES;
}

namespace {

// Whether the batch's last run was placed under the view, projection and world matrices set now.
bool BatchMatricesCurrent()
{
    return s_Batch.segmentCount > 0 && std::memcmp(s_Batch.segments[s_Batch.segmentCount - 1].matrices,
                                                   s_State.matrices, sizeof(float) * 3 * 16) == 0;
}

// Starts a run of the batch at vertex first under the matrices set now.
void AddRun(int first)
{
    SBatchSegment& run = s_Batch.segments[s_Batch.segmentCount++];
    run.first = first;
    std::memcpy(run.matrices, Graphics::GetMatrices(), sizeof run.matrices);
}

// countedPrimitive and countedCount: the reservation as the counted batch takes it; a countedCount below
// 0 leaves the counted batch alone (the caller has counted it).
void* Reserve(int primitive, int quads, SGLTexture* texture, int format, int count, bool opaqueTexels,
              int countedPrimitive, int countedCount)
{
    int limit = quads != NO_QUADS ? BATCH_STORE_VERTICES : BATCH_JOIN_LIMIT;
    bool joins = s_Batch.primitive != -1 && primitive == s_Batch.primitive && quads == s_Batch.quads &&
                 texture == s_Batch.texture && format == s_Batch.format && s_Batch.primitive != PR_TRIANGLEFAN &&
                 s_Batch.primitive != PR_LINESTRIP && count >= 0 && s_Batch.used + count <= limit &&
                 static_cast<uint64_t>(s_Batch.used + 3 + count) * static_cast<uint64_t>(s_Batch.stride) <=
                     BATCH_BYTES &&
                 !StatesPending();
    // Under a new world matrix, only a batch that may span matrices goes on, with a new run.
    bool sameMatrices = BatchMatricesCurrent();
    joins = joins && (sameMatrices || (BatchSpansMatrices() && s_Batch.segmentCount < BATCH_PALETTE_SIZE));
    // A batch that goes on keeps its stride; one that starts asks the format for its own.
    int stride = joins ? s_Batch.stride : VertexFormat_GetStride(format);
    if (count < 0 || count > BATCH_VERTICES || stride <= 0 ||
        static_cast<uint64_t>(count) * static_cast<uint64_t>(stride) > RESERVE_BYTES) {
        return nullptr;
    }
    if (countedCount >= 0) CountedReserve(countedPrimitive, texture, format, countedCount);

    if (!joins) {
        FlushBatch();
        s_Batch.primitive = primitive;
        s_Batch.quads = quads;
        s_Batch.texture = texture;
        s_Batch.format = format;
        s_Batch.stride = stride;
        s_Batch.opaqueTexels = true;
        AddRun(0);
    } else if (!sameMatrices) {
        AddRun(s_Batch.used);
    }
    s_Batch.opaqueTexels = s_Batch.opaqueTexels && opaqueTexels;
    JoinStrips();
    if (s_Batch.primitive == PR_TRIANGLESTRIP && s_Batch.used > 0) {
        s_Batch.joinPosition = s_Batch.used;
        s_Batch.used += (s_Batch.used & 1) ? 3 : 2;
    }
    uint8_t* result = BatchStore() + static_cast<size_t>(s_Batch.stride) * static_cast<size_t>(s_Batch.used);
    s_Batch.used += count;
    return result;
}

}  // namespace

void* Graphics::ReserveVertices(int primitive, SGLTexture* texture, int format, int count)
{
    return Reserve(primitive, NO_QUADS, texture, format, count, false, primitive, count);
}

void* Graphics::ReserveVerticesCountedAs(int primitive, SGLTexture* texture, int format, int count,
                                         int countedPrimitive, int countedCount)
{
    return Reserve(primitive, NO_QUADS, texture, format, count, false, countedPrimitive, countedCount);
}

void Graphics::CountFlush()
{
    CountedFlush();
}

void* Graphics::ReserveQuads(int pattern, SGLTexture* texture, int format, int count, bool opaqueTexels)
{
    if (pattern < 0 || pattern >= QUAD_PATTERNS || count < 0 || count > BATCH_VERTICES / 4) return nullptr;
    // A quad counts as the two triangles of a list that it draws.
    return Reserve(PR_TRIANGLELIST, pattern, texture, format, count * 4, opaqueTexels, PR_TRIANGLELIST, count * 6);
}

const uint16_t* Graphics::QuadIndexTable()
{
    if (s_Batch.indices == nullptr) {
        static const uint16_t PATTERNS[QUAD_PATTERNS][6] = {{0, 1, 2, 2, 3, 0}, {0, 1, 3, 1, 2, 3}};
        s_Batch.indices = static_cast<uint16_t*>(MemoryManager::Alloc(
            static_cast<uint32_t>(sizeof(uint16_t) * QUAD_INDEX_COUNT * QUAD_PATTERNS), __FILE__, __LINE__, false));
        uint16_t* out = s_Batch.indices;
        for (const auto& pattern : PATTERNS)
            for (int quad = 0; quad < QUAD_BATCH_QUADS; quad++)
                for (uint16_t corner : pattern) *out++ = static_cast<uint16_t>(quad * 4 + corner);
    }
    return s_Batch.indices;
}

void Graphics::ForgetBatchBuffers()
{
    s_Batch.vertexBuffer = 0;
    s_Batch.streamCapacity = s_Batch.streamUsed = 0;
    s_Batch.attribsOn = 0;
    s_Batch.indexBuffer = 0;
    s_Batch.matrixIndexBuffer = 0;
}

void Graphics::FreeBatchBuffers()
{
    if (s_Batch.vertexBuffer != 0) g_GL.DeleteBuffers(1, &s_Batch.vertexBuffer);
    if (s_Batch.indexBuffer != 0) g_GL.DeleteBuffers(1, &s_Batch.indexBuffer);
    if (s_Batch.matrixIndexBuffer != 0) g_GL.DeleteBuffers(1, &s_Batch.matrixIndexBuffer);
    ForgetBatchBuffers();
}

void Graphics::ReleaseVertices(int count)
{
    count = std::max(0, count);
    // Quads count six vertices each in the counted batch.
    s_Counted.used = std::max(0, s_Counted.used - (s_Batch.quads != NO_QUADS ? count / 4 * 6 : count));
    s_Batch.used = std::max(0, s_Batch.used - count);
    while (s_Batch.segmentCount > 1 && s_Batch.segments[s_Batch.segmentCount - 1].first >= s_Batch.used)
        s_Batch.segmentCount--;
}

void Graphics::Flush()
{
    if (s_Batch.flushing) return;
    CountedFlush();
    FlushBatch();
}

void Graphics::ResetBatch()
{
    EmptyBatch();
    s_Counted.primitive = -1;
    s_Counted.used = 0;
}

void Graphics::ForgetBatchTexture(SGLTexture* texture)
{
    if (s_Batch.texture == texture) s_Batch.texture = nullptr;
}

int Graphics::FlushCount()
{
    return s_Counted.flushCount;
}

int Graphics::DrawnBatchCount()
{
    return s_Batch.drawCount;
}

void Graphics::ResetFlushCount()
{
    s_Counted.flushCount = 0;
    s_Batch.drawCount = 0;
}

int Graphics::BatchPrimitive()
{
    return s_Batch.primitive;
}

const void* Graphics::BatchData()
{
    return BatchStore();
}

int Graphics::BatchUsed()
{
    return s_Batch.used;
}

bool Graphics::LastBatchUnblended()
{
    return s_Batch.lastUnblended;
}

bool Graphics::LastBatchPlain()
{
    return s_Batch.lastPlain;
}

bool Graphics::LastBatchDrawWhite()
{
    return s_Batch.lastDrawWhite;
}

void Graphics::DisableVertexAttribs()
{
    s_Batch.attribsWanted = 0;
    DisableUnwanted();
}

SShader* FixedShader_SelectProgram(int format)
{
    s_Batch.attribsWanted = 0;
    bool handle = VertexFormat_IsHandle(format);
    SVertexFormat* record = handle ? VertexFormat_Get(format) : nullptr;
    if (handle && (record == nullptr || record->glElements == nullptr)) return nullptr;

    int mask;
    if (handle) {
        mask = 0;
        for (int e = 0; e < record->elementCount; e++) {
            switch (record->elements[e].usage) {
            case USAGE_POSITION: mask |= 1; break;
            case USAGE_COLOUR: mask |= 2; break;
            case USAGE_NORMAL: mask |= 8; break;
            case USAGE_TEXCOORD: mask |= 4; break;
            default: break;
            }
        }
    } else {
        mask = format == 16 ? 3 : format == 24 ? 7 : 15;
    }

    SShader* program = Shader_Get(Shader_CurrentIndex());
    bool builtin = program == nullptr;
    int lightSlots = 0;
    if (builtin) {
        static const int TIER[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};
        static const int SLOTS[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};
        int variant = (s_State.fog ? 1 : 0) + (s_State.alphaTest ? 2 : 0);
        int index = -1;
        if (mask == 3) {
            index = BuiltinShader_GetIndex(BUILTIN_COLOUR, variant);
        } else if (mask == 7) {
            index = s_DrawPalette ? BuiltinShader_GetIndex(BUILTIN_TEXTURED_PALETTE, PaletteVariant())
                    : s_DrawPlain ? BuiltinShader_GetIndex(BUILTIN_TEXTURED_PLAIN, 0)
                                  : BuiltinShader_GetIndex(BUILTIN_TEXTURED, variant);
        } else if (mask == 15 && !s_State.lighting) {
            index = s_DrawPalette ? BuiltinShader_GetIndex(BUILTIN_TEXTURED_PALETTE, PaletteVariant())
                                  : BuiltinShader_GetIndex(BUILTIN_TEXTURED_NO_NORMAL, s_DrawWhite ? 4 : variant);
        } else if (mask == 15) {
            int m = std::clamp(s_State.maxLightCount, 0, 8);
            index = BuiltinShader_GetIndex(BUILTIN_LIT, variant + 4 * TIER[m]);
            lightSlots = SLOTS[m];
        }
        program = Shader_Get(index);
        if (program == nullptr) return nullptr;
        g_GL.UseProgram(static_cast<GLuint>(program->program));
    }

    if (builtin) UploadBuiltinMatrices(program, s_DrawMatrices != nullptr ? s_DrawMatrices : Graphics::GetMatrices());
    if (builtin && s_DrawPalette) UploadPalette(program);
    if (s_State.fog) UploadFogUniforms(program);
    if (s_State.alphaTest) UploadAlphaTestUniforms(program);
    if (lightSlots > 0) UploadLightUniforms(program, lightSlots);

    if (handle && program->attribCount > 0) {
        MatchFormatAttributes(program, record, [](int location, int) { RememberEnabled(location); });
    } else {
        if (mask & 1) RememberEnabled(program->positionAttrib);
        if (mask & 8) RememberEnabled(program->normalAttrib);
        if (mask & 2) RememberEnabled(program->colourAttrib);
        if (mask & 4) RememberEnabled(program->texcoordAttrib);
    }
    if (builtin && s_DrawPalette) RememberEnabled(program->matrixIndexAttrib);
    DisableUnwanted();
    return program;
}

void Graphics::DrawPrimitives(int primitive, int count, const void* vertices, int format)
{
    GLenum mode = Graphics_PrimitiveMode(primitive);
    // A draw from outside the batch (a vertex buffer's) blends as requested.
    if (!s_Batch.flushing) HoldBlendOff(false);
    if (!SetUpDraw(vertices, format)) return;
    g_GL.DrawArrays(mode, 0, count);
}

// ---------------------------------------------------------------------------------------------------
// Shader resources and their uniforms
// ---------------------------------------------------------------------------------------------------

namespace {

SShader* ResourceProgram(CShader* shader)
{
    return shader != nullptr ? Shader_Get(shader->program) : nullptr;
}

// The uniform entry of the current shader resource's program, or null.
SShaderUniform* CurrentUniform(int uniform)
{
    if (uniform < 0 || Shader_Current == nullptr) return nullptr;
    return Shader_GetUniformEntry(Shader_Current, uniform);
}

bool SetUniformInts(int uniform, int count, double x, double y, double z, double w)
{
    SShaderUniform* entry = CurrentUniform(uniform);
    if (entry == nullptr) return false;
    int values[4] = {Real_ToInt32(x), Real_ToInt32(y), Real_ToInt32(z), Real_ToInt32(w)};
    Shader_UploadInts(entry->location, std::min(count, entry->components), 1, values);
    return true;
}

}  // namespace

bool Shader_Load(CShader* shader)
{
    bool fragmentFailed = false;
    int index = Shader_Add(shader->sources[2], shader->sources[3], &shader->errorText, &fragmentFailed,
                           shader->attributeCount, shader->attributeNames);
    if (index < 0) {
        shader->program = -1;
        return false;
    }
    shader->program = index;
    shader->baseTextureSampler = Shader_GetSamplerIndex(shader, "qv_BaseTexture");
    static const char* const BUILTIN_NAMES[SHADER_UNIFORM_BUILTIN_COUNT] = {
        "qv_Matrices", "qv_Lights_Direction", "qv_Lights_PosRange", "qv_Lights_Colour", "qv_AmbientColour",
        "qv_LightingEnabled"};
    for (int i = 0; i < SHADER_UNIFORM_BUILTIN_COUNT; i++)
        shader->builtinUniforms[i] = Shader_GetUniformIndex(shader, BUILTIN_NAMES[i]);
    return true;
}

void Shader_Use(CShader* shader)
{
    Shader_Request(shader != nullptr ? shader->program : -1);
}

int Shader_GetUniformIndex(CShader* shader, const char* name)
{
    SShader* program = ResourceProgram(shader);
    if (program == nullptr || name == nullptr) return -1;
    GLint location = g_GL.GetUniformLocation(static_cast<GLuint>(program->program), name);
    if (location == -1) return -1;
    for (int i = 0; i < program->uniformCount; i++)
        if (program->uniforms[i].location == location) return i;
    return -1;
}

int Shader_GetSamplerIndex(CShader* shader, const char* name)
{
    SShader* program = ResourceProgram(shader);
    if (program == nullptr || name == nullptr) return -1;
    for (int i = 0; i < program->samplerCount; i++)
        if (program->samplers[i].name != nullptr && std::strcmp(program->samplers[i].name, name) == 0)
            return program->samplers[i].unit;
    return -1;
}

SShaderUniform* Shader_GetUniformEntry(CShader* shader, int index)
{
    SShader* program = ResourceProgram(shader);
    if (program == nullptr || index < 0 || index >= program->uniformCount) return nullptr;
    return &program->uniforms[index];
}

bool Shader_SetUniformI(int uniform, int count, double x, double y, double z, double w)
{
    return SetUniformInts(uniform, count, x, y, z, w);
}

bool Shader_SetUniformInt(int uniform, int count, double x, double y, double z, double w)
{
    return SetUniformInts(uniform, count, x, y, z, w);
}

bool Shader_SetUniformF(int uniform, int count, double x, double y, double z, double w)
{
    SShaderUniform* entry = CurrentUniform(uniform);
    if (entry == nullptr) return false;
    float values[4] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
    Shader_UploadFloats(entry->location, std::min(count, entry->components), 1, values);
    return true;
}

bool Shader_SetUniformFloatArray(int uniform, int count, const float* data)
{
    SShaderUniform* entry = CurrentUniform(uniform);
    if (entry == nullptr) return false;
    if (entry->rows < 2) {
        Shader_UploadFloats(entry->location, entry->components, count / entry->components, data);
    } else if (entry->elements != 0 && count / entry->elements != 0) {
        Shader_UploadMatrices(entry->location, entry->rows, count / entry->elements, data);
    }
    return true;
}

bool Shader_SetUniformIntArray(int uniform, int count, const int* data)
{
    SShaderUniform* entry = CurrentUniform(uniform);
    if (entry == nullptr) return false;
    if (entry->rows < 2) {
        Shader_UploadInts(entry->location, entry->components, count / entry->components, data);
    } else if (entry->elements != 0 && count / entry->elements != 0 && data != nullptr) {
        int matrices = count / entry->elements;
        int values = matrices * entry->elements;
        float* floats = static_cast<float*>(
            MemoryManager::Alloc(static_cast<uint32_t>(sizeof(float) * values), __FILE__, __LINE__, false));
        for (int i = 0; i < values; i++) floats[i] = static_cast<float>(data[i]);
        Shader_UploadMatrices(entry->location, entry->rows, matrices, floats);
        MemoryManager::Free(floats);
    }
    return true;
}

bool Shader_SetUniformMatrix(int uniform, int count, const float* data)
{
    SShaderUniform* entry = CurrentUniform(uniform);
    if (entry == nullptr) return false;
    if (entry->components == 4) Shader_UploadMatrices(entry->location, 4, count, data);
    return true;
}
