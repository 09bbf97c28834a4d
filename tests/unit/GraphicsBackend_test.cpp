// The OpenGL back end against a recording GL layer: batching rules, state-to-GL mapping, shaders and uniforms.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/BuiltinShadersM.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/ShaderManagerM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Run/Run_Global.h"
#include "Files/Shader/Shader_Main.h"
#include "Platform/MemoryManager.h"
#include "RecordingGL.h"

namespace {

using RecordingGL::Calls;
using RecordingGL::CallsOf;
using RecordingGL::CountOf;

// Matrices here are 16 floats for row vectors, so a translation sits in elements 12 to 14. They
// are zero in this one, which moves nothing.
const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A back end with a fresh state and the 31 built-in programs "built" by the recording driver.
class GraphicsBackend : public ::testing::Test {
protected:
    // The order matters. The recording layer goes in first, because the steps after it already
    // call GL. The locations are set before the programs are built, and the call log is emptied
    // last, so that a test which counts calls starts from zero and sees nothing of the setup.
    void SetUp() override
    {
        RecordingGL::Install();
        auto& driver = RecordingGL::State();
        // These numbers come back as the first argument of the recorded calls, and the tests
        // compare against them as plain figures: attribute 0 is the position and 3 the normal,
        // uniform 11 the alpha reference, 13 and 14 the directional lights. Changing one here
        // means changing the checks that use it.
        driver.attribLocations = {{"in_Position", 0}, {"in_Colour", 1}, {"in_TextureCoord", 2}, {"in_Normal", 3}};
        driver.uniformLocations = {{"qv_Matrices", 10},
                                   {"qv_AlphaRefValue", 11},
                                   {"qv_RcpFogRange", 12},
                                   {"u_LightEnv.m_dirLights_dir", 13},
                                   {"u_LightEnv.m_dirLights_diffusecol", 14}};
        Graphics::SetInitialised();
        Graphics::ResetState();
        Graphics::ResetBatch();
        // A new driver: no buffer or enabled array of the last test's carries over.
        Graphics::ForgetBatchBuffers();
        Graphics::ResetFlushCount();
        // A fresh manager followed by a flush leaves the requested and the applied states equal.
        // Tests that ask whether a state is dirty, or that set one back to its applied value,
        // start from that point.
        g_RenderStateManager = CRenderStateManager();
        g_RenderStateManager.Flush();
        TargetYSign = 1;
        Run_UseQuadClear = false;
        BuildBuiltinShaders();
        // Building the programs and flushing the states made GL calls of their own. Without this
        // line the checks for an empty log or for exact counts would include them.
        Calls().clear();
    }

    // Shaders are detached before they are deleted. The uniform test ends with its own local
    // shader still current, so a null request is made and applied here first. The system's GL
    // functions come back only at the end, since the steps before may still call GL and must reach
    // the recorder.
    void TearDown() override
    {
        Shader_SetPending(nullptr);
        Shader_ApplyPending();
        Graphics::ResetBatch();
        ResetBuiltinShaders();
        Shader_DeleteAll();
        Run_UseQuadClear = false;
        TargetYSign = 1;
        GLFunctions_UseSystem();
    }

    // The built-in programs made again by a driver that also places the palette program's run index (at 4)
    // and its palette (at 20).
    static void BuildWithPalette()
    {
        // Adding the two locations is not enough, because the programs from SetUp were built
        // without them. The built-in indices are forgotten and the table emptied first, as
        // BuildBuiltinShaders makes nothing new for programs it takes as already built.
        auto& driver = RecordingGL::State();
        driver.attribLocations["in_MatrixIndex"] = 4;
        driver.uniformLocations["qv_Palette"] = 20;
        ResetBuiltinShaders();
        Shader_DeleteAll();
        BuildBuiltinShaders();
    }

    static GLuint BuiltinProgram(int family, int variant)
    {
        // Goes from family and variant to the table index, and from there to the GL program name.
        // The name must be looked up again after a rebuild, because the index can stay while the
        // program behind it changes.
        return static_cast<GLuint>(Shader_Get(BuiltinShader_GetIndex(family, variant))->program);
    }
};

SVertexColoured* ReserveColoured(int primitive, int count)
{
    // Format 16 is the 16-byte vertex of position and colour, with no texture. The pointer leads
    // straight into the batch, so the caller fills the vertices in after the reservation and may
    // leave them unwritten when only the calls matter.
    return static_cast<SVertexColoured*>(Graphics::ReserveVertices(primitive, nullptr, 16, count));
}

// ---------------------------------------------------------------------------------------------------
// Batching
// ---------------------------------------------------------------------------------------------------

TEST_F(GraphicsBackend, StripReservationsJoinThroughDegenerateVertices)
{
    // Both cases put the second strip at index 6. With 4 vertices the stored x values run 0 1 2 3,
    // 3 10, 10 11 12 13. With 3 they run 0 1 2, 2 10 10, 10 11 12 13. An even start index keeps
    // the facing of the second strip's triangles, and the repeated vertices make only triangles
    // without area.
    struct Case {
        int first;        // vertices of the first strip
        int secondStart;  // where the second strip begins
        float joined[3];  // x of the joining vertices after the flush
        int joinCount;
    } cases[] = {
        {4, 6, {3, 10, 0}, 2},   // even: one copy of each end
        {3, 6, {2, 10, 10}, 3},  // odd: one extra copy keeps the winding
    };
    for (const Case& c : cases) {
        SVertexColoured* a = ReserveColoured(PR_TRIANGLESTRIP, c.first);
        for (int i = 0; i < c.first; i++) a[i].x = static_cast<float>(i);
        SVertexColoured* b = ReserveColoured(PR_TRIANGLESTRIP, 4);
        EXPECT_EQ(b, a + c.secondStart);
        EXPECT_EQ(Graphics::BatchUsed(), c.secondStart + 4);
        for (int i = 0; i < 4; i++) b[i].x = static_cast<float>(10 + i);
        // The joining vertices are read after the flush and not before it: the second strip's
        // first vertex is written by the caller after its reservation, so its copy cannot be right
        // until then.
        Graphics::Flush();
        for (int k = 0; k < c.joinCount; k++) EXPECT_EQ(a[c.first + k].x, c.joined[k]) << c.first << " " << k;
        auto draws = CallsOf("DrawArrays");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args, (std::vector<double>{GL_TRIANGLE_STRIP, 0, double(c.secondStart + 4)}));
        Calls().clear();
    }
}

TEST_F(GraphicsBackend, ReleaseKeepsTheJoiningVertices)
{
    // Two strips of 4 with 2 joining vertices take 10 places. Releasing 2 gives back only the end
    // of the second strip, so 8 remain: 4, the 2 joining ones, and 2.
    ReserveColoured(PR_TRIANGLESTRIP, 4);
    ReserveColoured(PR_TRIANGLESTRIP, 4);
    Graphics::ReleaseVertices(2);
    EXPECT_EQ(Graphics::BatchUsed(), 8);
}

TEST_F(GraphicsBackend, ChangedStateFlushesAndStateSetBackDoesNot)
{
    ReserveColoured(PR_TRIANGLELIST, 3);
    g_RenderStateManager.SetRenderState(RS_SRCBLEND, 2);
    // Source blend 5 is the value the setup flush applied. Going to 2 and back leaves nothing
    // dirty by the time of the next reservation, so the two lists of 3 join into 6 vertices
    // without a draw.
    g_RenderStateManager.SetRenderState(RS_SRCBLEND, 5);  // back to the applied value
    ReserveColoured(PR_TRIANGLELIST, 3);
    EXPECT_EQ(CountOf("DrawArrays"), 0);
    EXPECT_EQ(Graphics::BatchUsed(), 6);

    g_RenderStateManager.SetRenderState(RS_SRCBLEND, 2);
    // The reservation is what notices the changed state, not the setter. It draws the 6 waiting
    // vertices first and then starts a new batch, which is why 3 are in use at the end.
    ReserveColoured(PR_TRIANGLELIST, 3);
    ASSERT_EQ(CountOf("DrawArrays"), 1);
    EXPECT_EQ(CallsOf("DrawArrays")[0].args[2], 6);
    // The batch was drawn under the old blend factor; the new one is sent after it.
    size_t draw = 0, blend = 0;
    // Finds the positions of the draw and of the blend call in the log, because the order is the
    // point: sending the new factor first would draw the old vertices with it.
    for (size_t i = 0; i < Calls().size(); i++) {
        if (Calls()[i].name == "DrawArrays") draw = i;
        if (Calls()[i].name == "BlendFunc") blend = i;
    }
    EXPECT_LT(draw, blend);
    EXPECT_EQ(CallsOf("BlendFunc")[0].args[0], GL_ONE);
    EXPECT_EQ(Graphics::BatchUsed(), 3);
}

TEST_F(GraphicsBackend, DifferentKeysFlushAndFansAndLineStripsNeverJoin)
{
    // An empty texture record is enough here. Only its address takes part in the comparison of
    // batch keys, and the batch that holds it is dropped before it would be drawn.
    SGLTexture texture{};
    struct Case {
        int primitive;
        SGLTexture* texture;
        int format;
    } seconds[] = {
        {PR_TRIANGLELIST, nullptr, 24},    // other format
        {PR_TRIANGLELIST, &texture, 16},   // other texture
        {PR_LINELIST, nullptr, 16},        // other primitive
    };
    // Each case differs from the first reservation in one part of the key: format, texture or
    // primitive. The one draw counted is that of the first list. ResetBatch then throws the second
    // reservation away, so that it does not add a draw to the next case.
    for (const Case& c : seconds) {
        Calls().clear();
        ReserveColoured(PR_TRIANGLELIST, 3);
        Graphics::ReserveVertices(c.primitive, c.texture, c.format, 3);
        EXPECT_EQ(CountOf("DrawArrays"), 1);
        Graphics::ResetBatch();
    }
    // Two fans or two line strips with the same key still make a draw between them. Their
    // triangles or lines depend on where the primitive begins, and there is no joining vertex that
    // would separate two of them.
    for (int primitive : {PR_TRIANGLEFAN, PR_LINESTRIP}) {
        Calls().clear();
        ReserveColoured(primitive, 3);
        ReserveColoured(primitive, 3);
        EXPECT_EQ(CountOf("DrawArrays"), 1) << primitive;
        Graphics::ResetBatch();
    }
}

TEST_F(GraphicsBackend, ReservationsBeyondTheBatchFlushFirstAndNeverOverflow)
{
    // Three times 16,384 plus 16,381 is 65,533, which still fits in one batch of lists. One vertex
    // more does not, so the full batch is drawn and the single vertex starts the next one.
    for (int i = 0; i < 3; i++) ASSERT_NE(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 24, 16384), nullptr);
    ASSERT_NE(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 24, 16381), nullptr);  // 65,533 in all
    EXPECT_EQ(CountOf("DrawArrays"), 0);
    ASSERT_NE(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 24, 1), nullptr);
    ASSERT_EQ(CountOf("DrawArrays"), 1);
    EXPECT_EQ(CallsOf("DrawArrays")[0].args[2], 65533);
    EXPECT_EQ(Graphics::BatchUsed(), 1);

    // A reservation that does not fit gives no room and no line.
    testing::internal::CaptureStdout();
    // A single reservation may ask for 16,384 vertices at the most. One more, or a negative count,
    // gives null, and so does a request for too many quads. The caller has to check the pointer,
    // because nothing is printed to tell of it.
    EXPECT_EQ(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 36, 16385), nullptr);
    EXPECT_EQ(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 36, -1), nullptr);
    EXPECT_EQ(Graphics::ReserveQuads(QUAD_FOLLOWING, nullptr, 24, 16385), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    uint8_t* full = static_cast<uint8_t*>(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 36, 16384));
    ASSERT_NE(full, nullptr);
    // Writes to the last byte of the largest reservation in the widest built-in layout, 16,384 x
    // 36 = 589,824 bytes, so that a store that is too small shows up when memory is checked.
    std::memset(full, 0, 16384 * 36);  // the whole reservation lies inside the store

    // A script format whose vertices are wider than the widest layout cannot take a full batch.
    auto* format = static_cast<SVertexFormat*>(MemoryManager::Alloc(sizeof(SVertexFormat), __FILE__, __LINE__, true));
    // The limit is in bytes as well as in vertices. At 64 bytes each, 16,384 vertices would need
    // 1,048,576 bytes and are refused, while 9,216 need 589,824, exactly the room of 16,384
    // vertices of 36 bytes, and are accepted.
    format->stride = 64;
    VertexFormat_Register(format);
    EXPECT_EQ(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, format->handle, 16384), nullptr);
    EXPECT_NE(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, format->handle, 9216), nullptr);
    // The batch still holds vertices under this format's handle. It is emptied before the format
    // is freed, so that no later flush looks the handle up.
    Graphics::ResetBatch();
    VertexFormat_Free(format);
}

// Quads of one pattern join up to the 16-bit index limit and are drawn as indexed triangles from the
// stream buffer; another pattern, texture or a plain triangle list starts a new batch.
TEST_F(GraphicsBackend, QuadsJoinIntoIndexedDrawsThroughTheSharedIndexBuffer)
{
    // The table holds one run of QUAD_INDEX_COUNT indices for each pattern, one after the other.
    // The first pattern cuts a quad along the diagonal 0-2 and the second along 1-3. The first run
    // ends at index 65,532, the first corner of the last quad, which makes 16,384 quads and 98,304
    // indices for a pattern.
    const uint16_t* table = Graphics::QuadIndexTable();
    EXPECT_EQ(std::vector<uint16_t>(table, table + 12), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    const uint16_t* across = table + QUAD_INDEX_COUNT;
    EXPECT_EQ(std::vector<uint16_t>(across, across + 12), (std::vector<uint16_t>{0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7}));
    EXPECT_EQ(table[QUAD_INDEX_COUNT - 1], 65535 - 3);

    // Four times 4,096 quads are 16,384 quads, or 65,536 vertices: every value of a 16-bit index
    // is used. A batch of plain lists stops earlier, at 65,533 vertices.
    for (int i = 0; i < 4; i++) ASSERT_NE(Graphics::ReserveQuads(QUAD_FOLLOWING, nullptr, 24, 4096), nullptr);
    EXPECT_EQ(Graphics::BatchUsed(), 65536);
    EXPECT_EQ(CountOf("DrawElements"), 0);
    ASSERT_NE(Graphics::ReserveQuads(QUAD_FOLLOWING, nullptr, 24, 1), nullptr);  // the batch is full: drawn first
    ASSERT_NE(Graphics::ReserveQuads(QUAD_ACROSS, nullptr, 24, 2), nullptr);     // another pattern
    ASSERT_NE(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 24, 3), nullptr);  // not quads
    Graphics::Flush();
    auto draws = CallsOf("DrawElements");
    ASSERT_EQ(draws.size(), 3u);
    // With an index buffer bound, the pointer argument of glDrawElements is a byte offset into it.
    // The second pattern starts after 98,304 indices of two bytes, at byte 196,608, and shares the
    // buffer with the first.
    const double offsetAcross = double(QUAD_INDEX_COUNT * sizeof(uint16_t));
    EXPECT_EQ(draws[0].args, (std::vector<double>{GL_TRIANGLES, 16384 * 6, GL_UNSIGNED_SHORT, 0}));
    EXPECT_EQ(draws[1].args, (std::vector<double>{GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0}));
    EXPECT_EQ(draws[2].args, (std::vector<double>{GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, 0}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(draws[2].pointers[0]), uintptr_t(offsetAcross));
    ASSERT_EQ(CountOf("DrawArrays"), 1);

    // One stream and one index buffer for all of it; the indices are uploaded once. Each draw's vertices
    // are written after the last draw's (at the next 64-byte boundary); the stream gets fresh storage only
    // when they do not fit: the full batch storage of its own size, the draws after it a stream of 1 MB.
    EXPECT_EQ(CountOf("GenBuffers"), 2);
    // Storage is made with a null pointer and filled by BufferSubData, so the two kinds of calls
    // are gathered apart: this list takes the sizes of the stream's storage, and the loop below
    // the places and sizes of the writes.
    std::vector<double> storeSizes;
    int indexUploads = 0;
    for (const auto& call : CallsOf("BufferData")) {
        if (call.args[0] == GL_ELEMENT_ARRAY_BUFFER) {
            indexUploads++;
            EXPECT_EQ(call.args[1], 2.0 * QUAD_INDEX_COUNT * int(QUAD_PATTERNS));
            EXPECT_EQ(call.args[3], GL_STATIC_DRAW);
        } else {
            EXPECT_EQ(call.args[3], GL_STREAM_DRAW);
            EXPECT_EQ(call.pointers[0], nullptr);
            storeSizes.push_back(call.args[1]);
        }
    }
    EXPECT_EQ(indexUploads, 1);
    EXPECT_EQ(storeSizes, (std::vector<double>{65536 * 24, 1 << 20}));
    // After the full batch the stream has new storage, so the single quad is written at 0 and
    // takes 96 bytes. The next multiple of 64 is 128, where two quads take 192 bytes and end at
    // 320. That is a multiple of 64 already, so the triangles follow at once.
    std::vector<double> writes, offsets;
    for (const auto& call : CallsOf("BufferSubData")) {
        EXPECT_EQ(call.args[0], GL_ARRAY_BUFFER);
        offsets.push_back(call.args[1]);
        writes.push_back(call.args[2]);
    }
    EXPECT_EQ(writes, (std::vector<double>{65536 * 24, 4 * 24, 8 * 24, 3 * 24}));
    EXPECT_EQ(offsets, (std::vector<double>{0, 0, 128, 320}));
    // The triangles' attributes point at their place in the stream (the texture coordinate comes first).
    auto pointers = CallsOf("VertexAttribPointer");
    ASSERT_GE(pointers.size(), 3u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pointers.back().pointers[0]), uintptr_t(320));
    // Neither buffer stays bound after a draw.
    auto binds = CallsOf("BindBuffer");
    ASSERT_GE(binds.size(), 2u);
    // A buffer left bound would turn the next memory address given to GL into an offset. The last
    // bind of the sequence must therefore be to buffer 0.
    EXPECT_EQ(binds.back().args[1], 0);

    // Bad requests are refused without touching the batch.
    EXPECT_EQ(Graphics::ReserveQuads(QUAD_PATTERNS, nullptr, 24, 1), nullptr);
    // One call takes 4,096 quads at the most, although a batch can hold four such calls. The batch
    // was empty after the flush, and -1 as its primitive shows that the refused requests did not
    // start one.
    EXPECT_EQ(Graphics::ReserveQuads(QUAD_FOLLOWING, nullptr, 24, 4097), nullptr);
    EXPECT_EQ(Graphics::ReserveQuads(QUAD_FOLLOWING, nullptr, 24, -1), nullptr);
    EXPECT_EQ(Graphics::BatchPrimitive(), -1);

    // Freed buffers are deleted and made again when next needed.
    Graphics::FreeBatchBuffers();
    // The counts run on from the start of the test: two buffers were made and two deleted, and the
    // next draw makes two again, which brings the total of GenBuffers to 4.
    EXPECT_EQ(CountOf("DeleteBuffers"), 2);
    Graphics::ReserveQuads(QUAD_FOLLOWING, nullptr, 24, 1);
    Graphics::Flush();
    EXPECT_EQ(CountOf("GenBuffers"), 4);
}

// The debug overlay counts the flushes of a batch that joins one primitive kind, texture, format and world
// matrix at a time, up to 16,381 vertices, a quad counting as a list of six; the batch itself joins further.
TEST_F(GraphicsBackend, OverlayCountsTheFlushesOfTheSimplerBatch)
{
    // The palette program has to be usable, since the cases with several world matrices expect the
    // real batch to be drawn in one call.
    BuildWithPalette();
    SGLTexture page{};
    // Reserves the quads one at a time, because a single large request would not show how many of
    // them join. A failed assertion in here leaves only the lambda, and the case then goes on to
    // its counts.
    auto quads = [&page](int count) {
        for (int i = 0; i < count; i++) ASSERT_NE(Graphics::ReserveQuads(QUAD_FOLLOWING, &page, 24, 1), nullptr);
    };
    // Only the x translation differs between calls. Passing the same x again still sets the
    // matrix, which the overlay's count takes as the end of its batch even though the real batch
    // does not break.
    auto moveTo = [](float x) {
        float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
        Graphics::SetMatrix(MATRIX_WORLD, world);
    };
    auto list3D = [] { ASSERT_NE(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 36, 3), nullptr); };
    // The corners stay within half a unit of the origin, so the fan is in view under the identity
    // matrices. It reaches the batch as a list of two triangles, which is why two fans can be
    // drawn together while the overlay counts them apart.
    auto fan = [] {
        GR_D3D_PrimitiveBegin(PR_TRIANGLEFAN, -1);
        GR_D3D_Vertex(0, 0, 0.5f);
        GR_D3D_Vertex(0.5f, 0, 0.5f);
        GR_D3D_Vertex(0.5f, 0.5f, 0.5f);
        GR_D3D_Vertex(0, 0.5f, 0.5f);
        GR_D3D_PrimitiveEnd();
    };
    // "counted" is the overlay's figure and "drawn" the number of real batches. 2,730 quads count
    // as 16,380 vertices and fit below 16,381, one more makes 16,386 and a second flush. The
    // figures can differ the other way too: a quad and a list of one page count once, but need an
    // indexed draw and a plain one.
    struct Case {
        const char* what;
        std::function<void()> draw;
        int counted, drawn;
    } cases[] = {
        {"2,730 quads fit", [&] { quads(2730); }, 1, 1},
        {"the 2,731st quad does not", [&] { quads(2731); }, 2, 1},
        {"a list above 16,381 vertices",
         [] {
             ReserveColoured(PR_TRIANGLELIST, 16380);
             ReserveColoured(PR_TRIANGLELIST, 2);
         },
         2, 1},
        {"a quad and a list of its page",
         [&] {
             quads(1);
             ASSERT_NE(Graphics::ReserveVertices(PR_TRIANGLELIST, &page, 24, 3), nullptr);
         },
         1, 2},
        {"3-D lists under ten world matrices",
         [&] {
             for (int i = 0; i < 10; i++) {
                 moveTo(float(i));
                 list3D();
             }
         },
         10, 1},
        {"the world matrix set again",
         [&] {
             list3D();
             moveTo(0);
             list3D();
         },
         2, 1},
        {"two 3-D fans",
         [&] {
             fan();
             fan();
         },
         2, 1},
    };
    for (const Case& c : cases) {
        // The matrix is set before the batch and the counters are reset, so that the change from
        // the last case's matrix is not counted in this one.
        moveTo(0);
        Graphics::ResetBatch();
        Graphics::ResetFlushCount();
        c.draw();
        Graphics::Flush();
        EXPECT_EQ(Graphics::FlushCount(), c.counted) << c.what;
        EXPECT_EQ(Graphics::DrawnBatchCount(), c.drawn) << c.what;
    }
}

TEST_F(GraphicsBackend, WithoutBufferObjectsTheBatchDrawsFromMemory)
{
    // The capability is a global that other tests rely on, so it is put back straight after the
    // flush, before a check could end the test early.
    g_GraphicsCapabilities.bufferObjects = false;
    auto* quad = static_cast<uint8_t*>(Graphics::ReserveQuads(QUAD_ACROSS, nullptr, 24, 1));
    Graphics::Flush();
    g_GraphicsCapabilities.bufferObjects = true;
    EXPECT_EQ(CountOf("GenBuffers"), 0);
    EXPECT_EQ(CountOf("BindBuffer"), 0);
    auto draws = CallsOf("DrawElements");
    ASSERT_EQ(draws.size(), 1u);
    // Without a buffer the index argument is a real address in the table: the second pattern
    // begins QUAD_INDEX_COUNT entries in. The attributes likewise point into the batch's own
    // memory, where the position lies 12 bytes into the vertex, behind the texture coordinate and
    // the colour.
    EXPECT_EQ(draws[0].pointers[0], Graphics::QuadIndexTable() + QUAD_INDEX_COUNT);
    auto pointers = CallsOf("VertexAttribPointer");
    ASSERT_FALSE(pointers.empty());
    EXPECT_EQ(static_cast<const uint8_t*>(pointers[0].pointers[0]), quad + 12);  // the position of the first vertex
}

TEST_F(GraphicsBackend, FlushOfAnEmptyBatchStillSendsRequestedStates)
{
    // States wait in the manager until a flush, and code that calls GL without drawing depends on
    // them being sent even with no vertices. Such a flush does not count in FlushCount.
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    Graphics::Flush();
    EXPECT_EQ(CountOf("DrawArrays"), 0);
    ASSERT_EQ(CountOf("Disable"), 1);
    EXPECT_EQ(CallsOf("Disable")[0].args[0], GL_BLEND);
    EXPECT_EQ(Graphics::FlushCount(), 0);
}

TEST_F(GraphicsBackend, TextureCoordinateComesFirstInTheBatchVertex)
{
    // Fog is switched on and flushed before the log is emptied. What the log then shows is the
    // draw alone, and the program it uses must be the fog variant.
    g_RenderStateManager.SetRenderState(RS_FOGENABLE, 1);
    Graphics::Flush();
    Calls().clear();
    Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, 24, 3);
    Graphics::Flush();
    auto programs = CallsOf("UseProgram");
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs[0].args[0], BuiltinProgram(BUILTIN_TEXTURED, 1));  // fog variant
    auto pointers = CallsOf("VertexAttribPointer");
    ASSERT_EQ(pointers.size(), 3u);
    // The vertices are in the stream buffer: attribute addresses are offsets into it.
    struct {
        double location, size, type, normalised;
        ptrdiff_t offset;
    } expected[] = {{0, 3, GL_FLOAT, 0, 12}, {1, 4, GL_UNSIGNED_BYTE, 1, 8}, {2, 2, GL_FLOAT, 0, 0}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(pointers[i].args[0], expected[i].location);
        EXPECT_EQ(pointers[i].args[1], expected[i].size);
        EXPECT_EQ(pointers[i].args[2], expected[i].type);
        EXPECT_EQ(pointers[i].args[3], expected[i].normalised);
        EXPECT_EQ(pointers[i].args[4], 24);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pointers[i].pointers[0]), uintptr_t(expected[i].offset));
    }
    // The arrays the draw reads are enabled and stay on for the next draw.
    EXPECT_EQ(CountOf("EnableVertexAttribArray"), 3);
    EXPECT_EQ(CountOf("DisableVertexAttribArray"), 0);
    EXPECT_EQ(Graphics::FlushCount(), 1);
}

// The attribute arrays GL has on at each draw are exactly those the draw points at: a draw of the layout of
// the one before changes no array, a layout with fewer attributes turns the others off, and the palette
// draw's run index is on for it alone.
TEST_F(GraphicsBackend, EachDrawHasExactlyItsAttributeArraysOn)
{
    BuildWithPalette();
    Calls().clear();
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The toggles follow from one row to the next, so the order of the rows is part of the test.
    // From nothing, format 24 turns on position, colour and texture coordinate (3). Format 16
    // drops the coordinate (1), 36 adds it again with the normal (2), two runs add the run index
    // (1), one run drops it (1), and 24 drops the normal (1).
    struct Draw {
        int format;
        bool twoRuns;       // placed under two world matrices: drawn through the palette
        int toggles;        // arrays turned on or off before it
    } const draws[] = {{24, false, 3}, {24, false, 0}, {16, false, 1}, {36, false, 2}, {36, true, 1},
                       {36, false, 1}, {24, false, 1}};
    for (const Draw& d : draws) {
        size_t before = Calls().size();
        ASSERT_NE(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, d.format, 3), nullptr);
        if (d.twoRuns) {
            // Moving the world matrix between two reservations gives the batch a second run, which
            // is what brings in the palette program and its extra attribute.
            world[12] += 1;
            Graphics::SetMatrix(MATRIX_WORLD, world);
            ASSERT_NE(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, d.format, 3), nullptr);
        }
        Graphics::Flush();
        std::set<double> pointed;
        int toggles = 0, drawCalls = 0;
        for (size_t i = before; i < Calls().size(); i++) {
            const auto& call = Calls()[i];
            if (call.name == "EnableVertexAttribArray" || call.name == "DisableVertexAttribArray") toggles++;
            if (call.name == "VertexAttribPointer") pointed.insert(call.args[0]);
            if (call.name == "DrawArrays") drawCalls++;
        }
        EXPECT_EQ(drawCalls, 1) << d.format;
        EXPECT_EQ(toggles, d.toggles) << d.format << " " << d.twoRuns;
        // The arrays on after it, from every enable and disable so far.
        std::set<double> on;
        // Replays every enable and disable since the log was emptied, not just those of this draw,
        // because arrays stay on from one draw to the next. The result must equal the set of
        // arrays this draw pointed at: one left on would read from an old address.
        for (const auto& call : Calls()) {
            if (call.name == "EnableVertexAttribArray") on.insert(call.args[0]);
            if (call.name == "DisableVertexAttribArray") on.erase(call.args[0]);
        }
        EXPECT_EQ(on, pointed) << d.format << " " << d.twoRuns;
        EXPECT_EQ(on.count(4), d.twoRuns ? 1u : 0u);
        // Back to the starting matrix, so that the next row begins with a single run and only
        // twoRuns decides whether there is a second.
        world[12] = 0;
        Graphics::SetMatrix(MATRIX_WORLD, world);
    }
    // Turning every array off leaves none on.
    Graphics::DisableVertexAttribs();
    EXPECT_EQ(CountOf("EnableVertexAttribArray") - CountOf("DisableVertexAttribArray"), 0);
}

TEST_F(GraphicsBackend, BuiltinProgramFollowsLayoutFogAlphaTestAndLights)
{
    struct Case {
        // The variant is a sum: 1 for fog, 2 for the alpha test, and for lit programs a step for
        // the number of lights. Two directional lights and one point light need slots for two of a
        // kind and add 4. Three and five need slots for five and add 12, the program with eight
        // slots. Without lighting, the 36-byte format uses the family that ignores the normal.
        int format, fog, alphaTest, lighting, dirLights, pointLights;
        int family, variant;
    } cases[] = {
        {24, 1, 0, 0, 0, 0, BUILTIN_TEXTURED, 1},
        {16, 0, 1, 0, 0, 0, BUILTIN_COLOUR, 2},
        {36, 0, 0, 0, 0, 0, BUILTIN_TEXTURED_NO_NORMAL, 0},
        {36, 0, 0, 1, 0, 0, BUILTIN_LIT, 0},
        {36, 1, 1, 1, 2, 1, BUILTIN_LIT, 3 + 4},
        {36, 1, 1, 1, 3, 5, BUILTIN_LIT, 3 + 12},
    };
    for (const Case& c : cases) {
        Graphics::ResetState();
        Graphics::SetRenderState(RS_FOGENABLE, c.fog);
        Graphics::SetRenderState(RS_ALPHATESTENABLE, c.alphaTest);
        Graphics::SetRenderState(RS_LIGHTING, c.lighting);
        for (int i = 0; i < c.dirLights; i++) Graphics::SetDirectionalLight(i, 0, 0, 1, 0xFFFFFF);
        // Point lights take the indices after the directional ones, since both kinds share one set
        // of light slots. In the last case lights 0 to 2 are directional and 3 to 7 are point
        // lights, so all eight are in use.
        for (int i = 0; i < c.pointLights; i++) Graphics::SetPointLight(c.dirLights + i, 1, 2, 3, 50, 0xFF);
        for (int i = 0; i < c.dirLights + c.pointLights; i++) Graphics::EnableLight(i, true);
        Calls().clear();
        Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, c.format, 3);
        Graphics::Flush();
        auto programs = CallsOf("UseProgram");
        ASSERT_FALSE(programs.empty());
        EXPECT_EQ(programs[0].args[0], BuiltinProgram(c.family, c.variant)) << c.format << " " << c.variant;
    }
    // Three directional lights in an eight-slot program: the rest are upward fillers with black colour.
    auto uploads = CallsOf("Uniform4fv");
    const RecordingGL::Call* directions = nullptr;
    const RecordingGL::Call* colours = nullptr;
    for (const auto& call : uploads) {
        if (call.args[0] == 13) directions = &call;
        if (call.args[0] == 14) colours = &call;
    }
    ASSERT_NE(directions, nullptr);
    ASSERT_NE(colours, nullptr);
    // A recorded Uniform4fv has the location, the count and then the values. Slot n therefore
    // starts at 2 + 4n: the first light is at 2, and slot 3, the first one without a light, at 14.
    // Its black colour keeps the filler from adding light.
    EXPECT_EQ(directions->args[1], 8);
    EXPECT_EQ(std::vector<double>(directions->args.begin() + 2, directions->args.begin() + 6),
              (std::vector<double>{0, 0, 1, 1000000}));
    EXPECT_EQ(std::vector<double>(directions->args.begin() + 2 + 12, directions->args.begin() + 2 + 16),
              (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(std::vector<double>(colours->args.begin() + 2 + 12, colours->args.begin() + 2 + 16),
              (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(GraphicsBackend, AlphaReferenceAndFogRangeUploads)
{
    // The reference is kept as set, also outside 0..255: -10 discards no fragment.
    for (int reference : {128, -10}) {
        Calls().clear();
        Graphics::SetRenderState(RS_ALPHATESTENABLE, 1);
        Graphics::SetRenderState(RS_ALPHAREF, reference);
        Graphics::SetRenderState(RS_FOGENABLE, 1);
        float five = 5.0f;
        // Render states are stored as ints, so a float state travels as its bit pattern. A plain
        // conversion would store the integer 5, which read back as a float is almost zero.
        int bits;
        std::memcpy(&bits, &five, sizeof bits);
        Graphics::SetRenderState(RS_FOGSTART, bits);
        Graphics::SetRenderState(RS_FOGEND, bits);
        ReserveColoured(PR_TRIANGLELIST, 3);
        Graphics::Flush();
        bool sawReference = false, sawRange = false;
        for (const auto& call : CallsOf("Uniform1fv")) {
            if (call.args[0] == 11) {
                sawReference = true;
                // The shader compares against alpha from 0 to 1, so the reference is divided by
                // 255: 128 becomes about 0.502 and -10 about -0.039. No alpha is below a negative
                // reference, so clamping it to 0 would lose the value that was set.
                EXPECT_NEAR(call.args[2], reference / 255.0, 1e-5);
            }
            if (call.args[0] == 12) {
                sawRange = true;
                // The uniform is the reciprocal of end minus start. With both at 5 the difference
                // is 0, and 1 is sent in place of a division by zero.
                EXPECT_EQ(call.args[2], 1.0);  // end equal to start
            }
        }
        EXPECT_TRUE(sawReference) << reference;
        EXPECT_TRUE(sawRange) << reference;
    }
}

TEST_F(GraphicsBackend, AHandleWithoutAFormatDrawsNothing)
{
    // Every reservation that starts a batch asks the handle for its stride, and so says it is invalid.
    SGLTexture texture{};
    // The expected text shows the handle in hex: 77 is 0x4d, and the handle bit adds 0x1000000.
    // The second reservation uses another texture so that it starts a batch of its own, which
    // gives the second line.
    testing::internal::CaptureStdout();
    Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, VERTEX_FORMAT_HANDLE_BIT | 77, 3);
    Graphics::ReserveVertices(PR_TRIANGLELIST, &texture, VERTEX_FORMAT_HANDLE_BIT | 77, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Invalid vertex format: 0x100004d\nInvalid vertex format: 0x100004d\n");
    Graphics::Flush();
    EXPECT_EQ(CountOf("DrawArrays"), 0);
    EXPECT_EQ(Graphics::BatchPrimitive(), -1);
}

// ---------------------------------------------------------------------------------------------------
// Device state
// ---------------------------------------------------------------------------------------------------

TEST_F(GraphicsBackend, DirectDrawCodesMapToGLEnums)
{
    // One row gives the same code to three separate maps. Blend codes run from 1 to 11, compare
    // and stencil codes from 1 to 8. Outside its range each map has a fallback (zero, always,
    // keep), and rows 0 and 12 lie outside all three. Stencil codes 7 and 8 give the same
    // operations as 4 and 5.
    struct Row {
        int code;
        GLenum blend, compare, stencil;
    } rows[] = {
        {0, GL_ZERO, GL_ALWAYS, GL_KEEP},
        {1, GL_ZERO, GL_NEVER, GL_KEEP},
        {2, GL_ONE, GL_LESS, GL_ZERO},
        {3, GL_SRC_COLOR, GL_EQUAL, GL_REPLACE},
        {4, GL_ONE_MINUS_SRC_COLOR, GL_LEQUAL, GL_INCR},
        {5, GL_SRC_ALPHA, GL_GREATER, GL_DECR},
        {6, GL_ONE_MINUS_SRC_ALPHA, GL_NOTEQUAL, GL_INVERT},
        {7, GL_DST_ALPHA, GL_GEQUAL, GL_INCR},
        {8, GL_ONE_MINUS_DST_ALPHA, GL_ALWAYS, GL_DECR},
        {9, GL_DST_COLOR, GL_ALWAYS, GL_KEEP},
        {10, GL_ONE_MINUS_DST_COLOR, GL_ALWAYS, GL_KEEP},
        {11, GL_SRC_ALPHA_SATURATE, GL_ALWAYS, GL_KEEP},
        {12, GL_ZERO, GL_ALWAYS, GL_KEEP},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Graphics_BlendMap(row.code), row.blend) << row.code;
        EXPECT_EQ(Graphics_CompareMap(row.code), row.compare) << row.code;
        EXPECT_EQ(Graphics_StencilOpMap(row.code), row.stencil) << row.code;
    }
    EXPECT_EQ(Graphics_PrimitiveMode(PR_TRIANGLEFAN), GL_TRIANGLE_FAN);
    // A primitive code without a GL mode of its own is drawn as a triangle list.
    EXPECT_EQ(Graphics_PrimitiveMode(9), GL_TRIANGLES);
}

TEST_F(GraphicsBackend, RenderStatesReachGLOnlyWhereTheyMeanSomething)
{
    // These calls go straight to the back end and not through the manager, so a state with a GL
    // counterpart would show in the log at once. The codes listed, -1 among them, must leave it
    // empty.
    for (int state : {0, 2, 3, 11, 14, 16, 19, 20, 22, 23, 33, 40, -1}) Graphics::SetRenderState(state, 1);
    EXPECT_TRUE(Calls().empty());

    // The colour mask is read bit by bit: 5 is 101 in binary, which turns red and blue on and
    // green and alpha off. The stencil function and the pass operation are single states, but GL
    // takes them with others, so each call also carries the rest: reference 0 with a full mask,
    // and keep for the two kinds of failure.
    Graphics::SetRenderState(RS_COLORWRITEENABLE, 5);
    Graphics::SetRenderState(RS_STENCILFUNC, 3);
    Graphics::SetRenderState(RS_STENCILPASS, 4);
    Graphics::SetRenderState(RS_ZFUNC, 2);
    ASSERT_EQ(Calls().size(), 4u);
    EXPECT_EQ(Calls()[0].args, (std::vector<double>{1, 0, 1, 0}));
    EXPECT_EQ(Calls()[1].args, (std::vector<double>{GL_EQUAL, 0, 0xFFFFFFFFu}));
    EXPECT_EQ(Calls()[2].args, (std::vector<double>{GL_KEEP, GL_KEEP, GL_INCR}));
    EXPECT_EQ(Calls()[3].args, (std::vector<double>{GL_LESS}));
}

TEST_F(GraphicsBackend, CullingFlipsWindingForRenderTargets)
{
    // A render target is drawn with y mirrored, which reverses the winding of every triangle. The
    // front face has to flip along with TargetYSign, or the wrong sides would be culled. Modes
    // other than 1 and 2 switch culling off, and a face of 0 in the table means that there is no
    // winding to check.
    struct Case {
        int cullMode, ySign;
        const char* call;
        GLenum face;
    } cases[] = {
        {2, 1, "FrontFace", GL_CW}, {2, -1, "FrontFace", GL_CCW}, {1, 1, "FrontFace", GL_CCW},
        {1, -1, "FrontFace", GL_CW}, {0, 1, "Disable", 0},        {5, 1, "Disable", 0},
    };
    for (const Case& c : cases) {
        Calls().clear();
        TargetYSign = c.ySign;
        Graphics::SetRenderState(RS_CULLMODE, c.cullMode);
        auto calls = CallsOf(c.call);
        ASSERT_EQ(calls.size(), 1u) << c.cullMode << " " << c.ySign;
        if (c.face != 0) {
            EXPECT_EQ(calls[0].args[0], c.face);
        }
    }

    // Setting the projection applies the cull mode again with the current y direction.
    TargetYSign = 1;
    Graphics::SetRenderState(RS_CULLMODE, 2);
    // Only the sign changes here, with the cull mode left at 2. The projection is what reaches the
    // back end after a change of target, so it must send the winding again. Without that the old
    // one would stay in force.
    TargetYSign = -1;
    Calls().clear();
    Graphics::SetMatrix(MATRIX_PROJECTION, IDENTITY);
    ASSERT_EQ(CountOf("FrontFace"), 1);
    EXPECT_EQ(CallsOf("FrontFace")[0].args[0], GL_CCW);
}

TEST_F(GraphicsBackend, MatricesDeriveTheirProducts)
{
    float world[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    // View and projection are the identity after the reset, so the full product equals the world
    // matrix bit for bit. GetMatrices returns one block with 16 floats for each matrix, in the
    // order of the matrix constants.
    Graphics::SetMatrix(MATRIX_WORLD, world);
    EXPECT_EQ(0, std::memcmp(Graphics::GetMatrices() + 16 * MATRIX_WORLD_VIEW_PROJECTION, world, sizeof world));

    // Row vectors: world applies first, then the view's translation.
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    Graphics::SetMatrix(MATRIX_VIEW, view);
    const float* worldView = Graphics::GetMatrices() + 16 * MATRIX_WORLD_VIEW;
    // The sums are 5 + 10, 6 + 20 and 7 + 30. Multiplying in the other order would scale the
    // view's translation by the world's factors and give 2 x 10 + 5 = 25 for x, so these values
    // pin down the order.
    EXPECT_EQ(worldView[12], 15);
    EXPECT_EQ(worldView[13], 26);
    EXPECT_EQ(worldView[14], 37);
    EXPECT_EQ(worldView[0], 2);

    float out[16];
    Graphics::GetMatrix(MATRIX_VIEW, out);
    EXPECT_EQ(0, std::memcmp(out, view, sizeof view));
}

// 3-D triangle lists placed under a new world matrix each join one batch, each run drawn with the
// matrices it was placed under: in one draw through the palette program, which reads each vertex's run
// index, or run by run (from each run's first vertex) where that program cannot draw them (fog). A run that
// would pass the palette's size, or a batch of strips, is drawn before the new matrix.
TEST_F(GraphicsBackend, TriangleListsUnderNewWorldMatricesDrawEachRunWithItsMatrices)
{
    BuildWithPalette();
    auto moveTo = [](float x) {
        float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
        Graphics::SetMatrix(MATRIX_WORLD, world);
    };
    auto reserve = [](int primitive, int count) {
        ASSERT_NE(Graphics::ReserveVertices(primitive, nullptr, 36, count), nullptr);
    };
    // The same reservations are made twice. Without fog the palette program draws them in one
    // call. With fog on they fall back to one draw for each run, and the vertices must come out
    // under the same matrices either way.
    for (bool fog : {false, true}) {
        Calls().clear();
        g_RenderStateManager.SetRenderState(RS_FOGENABLE, fog ? 1 : 0);
        for (int run = 0; run < 3; run++) {
            moveTo(static_cast<float>(run));
            reserve(PR_TRIANGLELIST, 3);
        }
        // No matrix is set before this one, so its 3 vertices lengthen the last run to 6. The runs
        // are then 3, 3 and 6 of the 12 vertices.
        reserve(PR_TRIANGLELIST, 3);  // the same matrix: the same run
        Graphics::Flush();
        auto draws = CallsOf("DrawArrays");
        auto matrices = CallsOf("UniformMatrix4fv");
        if (!fog) {
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_EQ(draws[0].args, (std::vector<double>{GL_TRIANGLES, 0, 12}));
            const RecordingGL::Call* palette = nullptr;
            for (const auto& call : matrices)
                if (call.args[0] == 20) palette = &call;
            ASSERT_NE(palette, nullptr);
            ASSERT_EQ(palette->args[1], 3);  // one world x view x projection per run
            const float* m = static_cast<const float*>(palette->pointers[0]);
            for (int run = 0; run < 3; run++) EXPECT_EQ(m[16 * run + 12], run);
            // The upload of the run indices is told from the others by its size, one float for
            // each of the 12 vertices, 48 bytes in all.
            const RecordingGL::Call* indices = nullptr;
            auto buffers = CallsOf("BufferData");
            for (const auto& call : buffers)
                if (call.args[1] == 12 * sizeof(float)) indices = &call;
            ASSERT_NE(indices, nullptr);
            const float* index = static_cast<const float*>(indices->pointers[0]);
            const float expected[12] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2};
            for (int i = 0; i < 12; i++) EXPECT_EQ(index[i], expected[i]) << i;
            bool runIndexOn = false;
            for (const auto& call : CallsOf("EnableVertexAttribArray")) runIndexOn = runIndexOn || call.args[0] == 4;
            EXPECT_TRUE(runIndexOn);
        } else {
            ASSERT_EQ(draws.size(), 3u);
            // The vertices are not moved for the separate draws: each starts at its run's first
            // vertex, and the matrices sent before it carry that run's x translation.
            const double firsts[3] = {0, 3, 6}, counts[3] = {3, 3, 6};
            for (int run = 0; run < 3; run++) {
                EXPECT_EQ(draws[run].args, (std::vector<double>{GL_TRIANGLES, firsts[run], counts[run]}));
                const float* m = static_cast<const float*>(matrices[run].pointers[0]);
                EXPECT_EQ(m[16 * MATRIX_WORLD_VIEW_PROJECTION + 12], run);
            }
        }
    }
    g_RenderStateManager.SetRenderState(RS_FOGENABLE, 0);

    // A full palette, a strip, and runs released with their vertices.
    Calls().clear();
    // One run more than the palette holds. The run that does not fit makes the batch draw, so one
    // draw is counted and only the last 3 vertices wait.
    for (int run = 0; run <= BATCH_PALETTE_SIZE; run++) {
        moveTo(static_cast<float>(run));
        reserve(PR_TRIANGLELIST, 3);
    }
    EXPECT_EQ(CountOf("DrawArrays"), 1);
    EXPECT_EQ(Graphics::BatchUsed(), 3);
    // The strip has another primitive and so draws the waiting list, the second draw. Strips
    // cannot hold several runs, so the new matrix draws the strip at once, the third.
    reserve(PR_TRIANGLESTRIP, 4);
    moveTo(0);
    EXPECT_EQ(CountOf("DrawArrays"), 3);
    reserve(PR_TRIANGLELIST, 3);
    moveTo(1);
    reserve(PR_TRIANGLELIST, 6);
    // Releasing the 6 vertices takes away the whole second run. What is left is a single run of 3,
    // which must be drawn as if the second matrix had never been used.
    Graphics::ReleaseVertices(6);
    Calls().clear();
    Graphics::Flush();
    ASSERT_EQ(CountOf("DrawArrays"), 1);
    EXPECT_EQ(CallsOf("DrawArrays")[0].args, (std::vector<double>{GL_TRIANGLES, 0, 3}));
}

TEST_F(GraphicsBackend, LightsAreMaskedCountedAndKeepAPositiveRange)
{
    // Light indices keep only their low three bits, so 9 means light 1 and 12 means light 4. A
    // range of 0 is raised to 0.001. Colours have red in the low byte, so 0x0000FF fills component
    // 0 and 0xFF0000 component 2.
    Graphics::SetPointLight(9, 1, 2, 3, 0, 0x0000FF);
    const SGraphicsState& state = Graphics::GetState();
    EXPECT_EQ(state.lightKind[1], 1);
    EXPECT_FLOAT_EQ(state.lightRange[1], 0.001f);
    EXPECT_EQ(state.lightColour[1][0], 1.0f);
    EXPECT_EQ(state.lightVector[1][3], 1.0f);
    Graphics::SetDirectionalLight(2, 0, 1, 0, 0xFF0000);
    EXPECT_FLOAT_EQ(state.lightRange[2], 1000000.0f);
    EXPECT_EQ(state.lightColour[2][2], 1.0f);
    Graphics::EnableLight(9, true);
    Graphics::EnableLight(2, true);
    Graphics::EnableLight(4, true);  // a directional light by default
    // Lights 1, 2 and 4 give 2 + 4 + 16 = 0x16. The two directional lights and the one point light
    // are counted apart, and maxLightCount is the larger of the two, the number of slots a lit
    // program must offer for each kind.
    EXPECT_EQ(state.lightMask, 0x16u);
    EXPECT_EQ(state.highestLight, 4);
    EXPECT_EQ(state.dirLightCount, 2);
    EXPECT_EQ(state.pointLightCount, 1);
    EXPECT_EQ(state.maxLightCount, 2);
    Graphics::EnableLight(12, false);
    EXPECT_EQ(state.lightMask, 0x06u);
}

TEST_F(GraphicsBackend, ClearHonoursItsFlags)
{
    // The last argument holds the flags: 1 clears the colour, 2 depth and stencil together, and 0
    // makes no GL call. Here it follows the stencil value.
    Graphics::Clear(0x11223344, 1.0f, 0, 0);
    EXPECT_TRUE(Calls().empty());

    Graphics::Clear(0x11223344, 1.0f, 5, 2);
    EXPECT_EQ(CountOf("ClearColor"), 0);
    ASSERT_EQ(CountOf("Clear"), 1);
    EXPECT_EQ(CallsOf("Clear")[0].args[0], GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    EXPECT_EQ(CallsOf("ClearStencil")[0].args[0], 5);

    Calls().clear();
    Graphics::ClearAll(static_cast<int>(0x80FF0000u));
    ASSERT_EQ(CountOf("ClearColor"), 1);
    // The colour has alpha in the top byte, then blue, green and red. 0x80FF0000 is therefore full
    // blue with an alpha of 128 / 255, which GL receives as fractions.
    auto colour = CallsOf("ClearColor")[0].args;
    EXPECT_EQ(colour[0], 0.0);
    EXPECT_EQ(colour[2], 1.0);
    EXPECT_NEAR(colour[3], 128.0 / 255.0, 1e-6);
    EXPECT_EQ(CallsOf("Clear")[0].args[0], GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHABLENDENABLE), 1);

    // The write masks are opened for the clear and taken back afterwards.
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_ZWRITEENABLE, 0);
    g_RenderStateManager.Flush();
    Calls().clear();
    Graphics::Clear(0, 1.0f, 1, 3);
    ASSERT_EQ(CountOf("Clear"), 1);
    // The mask positions are stored as index + 1, so that 0 can stand for "not seen". A call at
    // index i came before the clear exactly when i + 1 <= clear. Only calls that open a mask are
    // noted.
    size_t clear = 0, colourMask = 0, depthMask = 0;
    for (size_t i = 0; i < Calls().size(); i++) {
        if (Calls()[i].name == "Clear") clear = i;
        if (Calls()[i].name == "ColorMask" && Calls()[i].args[0] == 1) colourMask = i + 1;
        if (Calls()[i].name == "DepthMask" && Calls()[i].args[0] == 1) depthMask = i + 1;
    }
    EXPECT_TRUE(colourMask != 0 && colourMask <= clear);
    EXPECT_TRUE(depthMask != 0 && depthMask <= clear);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_COLORWRITEENABLE), 0);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ZWRITEENABLE), 0);
    // The old masks are requested again after the clear but not yet sent. They wait as dirty
    // states for the next flush, so a run of clears need not switch them back and forth.
    EXPECT_NE(g_RenderStateManager.RenderDirtyMask(), 0u);
}

// Every clear with the depth flag clears depth and stencil, whatever they held: a second clear of the same
// values and a clear after a draw into a render target both reach glClear, with the stencil test and every
// write mask on and blending off while it runs, and the timing bars show each one.
TEST_F(GraphicsBackend, EveryDepthClearReachesTheDriver)
{
    constexpr int ALL = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    RenderTarget_ResetStack();
    SGLTexture* target = CreateTexture(32, 16, 1, 1, 6);
    // Returns the mask of the newest glClear, or -1 when there was none, which equals no
    // combination of flags and so fails the comparison.
    auto lastClear = [] {
        auto clears = CallsOf("Clear");
        return clears.empty() ? -1 : static_cast<int>(clears.back().args[0]);
    };
    TimingStack_BeginFrame();
    for (int round = 0; round < 2; round++) {
        Calls().clear();
        Graphics::ClearAll(0);
        EXPECT_EQ(lastClear(), ALL) << round;
        Calls().clear();
        Graphics::Clear(0, 1.0f, 0, 6);
        EXPECT_EQ(lastClear(), GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) << round;
    }
    // Two rounds of two clears are four clears, and the count of five has one record more than
    // that. The last one, at index 4, belongs to a clear, so the repeated ones are recorded too.
    EXPECT_EQ(TimingStack_Count(), 5);
    EXPECT_STREQ(TimingStack_Record(4)->name, "Clear");
    // The current target is pushed before the texture is bound and restored before the test goes
    // on. The texture must no longer be the target when it is freed at the end.
    ASSERT_TRUE(PushRenderTarget());
    ASSERT_TRUE(SetRenderTarget(0, target));
    Calls().clear();
    Graphics::Clear(0, 1.0f, 0, 6);
    EXPECT_EQ(lastClear(), GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    ASSERT_TRUE(RestoreRenderTarget());

    // The requested states reach the driver before the clear and are taken back afterwards.
    g_RenderStateManager.SetRenderState(RS_STENCILENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    g_RenderStateManager.Flush();
    Calls().clear();
    // Only the colour flag is given, yet the stencil test is still switched on and blending off.
    // The positions use the same index + 1 scheme as for the masks, and both states must read as
    // requested before once the clear is done.
    Graphics::Clear(0, 1.0f, 0, 1);
    size_t clear = 0, stencilOn = 0, blendOff = 0;
    for (size_t i = 0; i < Calls().size(); i++) {
        const auto& call = Calls()[i];
        if (call.name == "Clear") clear = i;
        if (call.name == "Enable" && call.args[0] == GL_STENCIL_TEST) stencilOn = i + 1;
        if (call.name == "Disable" && call.args[0] == GL_BLEND) blendOff = i + 1;
    }
    EXPECT_EQ(lastClear(), GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(stencilOn != 0 && stencilOn <= clear);
    EXPECT_TRUE(blendOff != 0 && blendOff <= clear);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_STENCILENABLE), 0);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHABLENDENABLE), 1);
    FreeTexture(target);
    RenderTarget_ResetStack();
}

TEST_F(GraphicsBackend, ClearDrawsWhatWasBatchedBeforeClearing)
{
    ReserveColoured(PR_TRIANGLELIST, 3);
    Graphics::ClearAll(0);
    // The draw starts at the end of the log and the clear at its beginning, so the comparison
    // fails if either call is missing.
    size_t draw = Calls().size(), clear = 0;
    for (size_t i = 0; i < Calls().size(); i++) {
        if (Calls()[i].name == "DrawArrays") draw = i;
        if (Calls()[i].name == "Clear") clear = i;
    }
    EXPECT_LT(draw, clear);
}

TEST_F(GraphicsBackend, QuadClearDrawsAStripAndRestoresTheMatrices)
{
    // A world matrix with scale and translation would distort the clearing quad, so the clear has
    // to use matrices of its own. The test starts from one that is not the identity, since
    // otherwise a matrix that was not put back would go unseen.
    float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    Graphics::SetMatrix(MATRIX_WORLD, world);
    Run_UseQuadClear = true;
    Calls().clear();
    // With the switch on, the colour is cleared by drawing a strip of 4 vertices and glClear is
    // not called at all.
    Graphics::Clear(0x000000FF, 1.0f, 0, 1);
    EXPECT_EQ(CountOf("Clear"), 0);
    ASSERT_EQ(CountOf("DrawArrays"), 1);
    EXPECT_EQ(CallsOf("DrawArrays")[0].args, (std::vector<double>{GL_TRIANGLE_STRIP, 0, 4}));
    float out[16];
    Graphics::GetMatrix(MATRIX_WORLD, out);
    EXPECT_EQ(0, std::memcmp(out, world, sizeof world));
}

// ---------------------------------------------------------------------------------------------------
// Shader programs and uniforms
// ---------------------------------------------------------------------------------------------------

TEST_F(GraphicsBackend, SamplerUnitsCountFromTheBaseTexture)
{
    struct Case {
        bool baseTexture;
        int firstUnit;
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        auto& driver = RecordingGL::State();
        driver.activeUniforms.clear();
        // The base texture is listed after s_one on purpose. It takes unit 0 wherever the driver
        // lists it, and the other 2-D samplers count on from 1 in the driver's order. Without it
        // they start at 0. The cube sampler gets no unit and leaves no gap.
        driver.activeUniforms.push_back({"s_one", GL_SAMPLER_2D, 1});
        if (c.baseTexture) driver.activeUniforms.push_back({"qv_BaseTexture", GL_SAMPLER_2D, 1});
        driver.activeUniforms.push_back({"s_cube", GL_SAMPLER_CUBE, 1});
        driver.activeUniforms.push_back({"s_two", GL_SAMPLER_2D, 1});
        driver.activeUniforms.push_back({"u_vec2", GL_FLOAT_VEC2, 1});
        CShader shader;
        shader.sources[2] = "vertex";
        shader.sources[3] = "fragment";
        ASSERT_TRUE(Shader_Load(&shader));
        EXPECT_EQ(Shader_GetSamplerIndex(&shader, "s_one"), c.firstUnit);
        EXPECT_EQ(Shader_GetSamplerIndex(&shader, "s_two"), c.firstUnit + 1);
        EXPECT_EQ(Shader_GetSamplerIndex(&shader, "s_cube"), -1);
        EXPECT_EQ(shader.baseTextureSampler, c.baseTexture ? 0 : -1);
        // Draws bind their texture to the base-texture stage; without one they bind none, so a texture the
        // game set on unit 0 stays there.
        Shader_SetPending(&shader);
        Shader_ApplyPending();
        EXPECT_EQ(g_BaseTextureStage, c.baseTexture ? 0 : -1);
        Shader_SetPending(nullptr);
        Shader_ApplyPending();
        EXPECT_EQ(g_BaseTextureStage, 0);
        SShader* program = Shader_Get(shader.program);
        // Samplers and plain uniforms are kept in separate lists. The cube sampler is in neither,
        // so u_vec2 is the only uniform, with 2 components in 1 row.
        EXPECT_EQ(program->samplerCount, c.baseTexture ? 3 : 2);
        ASSERT_EQ(program->uniformCount, 1);
        EXPECT_EQ(program->uniforms[0].components, 2);
        EXPECT_EQ(program->uniforms[0].rows, 1);
    }
}

TEST_F(GraphicsBackend, UniformSettersActOnTheCurrentShaderWithinItsShape)
{
    auto& driver = RecordingGL::State();
    // Drivers report an array under the name of its first element. The matrices are listed that
    // way here, and loading must still recognise them as the built-in matrix uniform, at index 1
    // of the three.
    driver.activeUniforms = {{"u_vec2", GL_FLOAT_VEC2, 1}, {"qv_Matrices[0]", GL_FLOAT_MAT4, 5},
                             {"u_mat3", GL_FLOAT_MAT3, 2}};
    driver.uniformLocations = {{"u_vec2", 5}, {"qv_Matrices", 6}, {"qv_Matrices[0]", 6}, {"u_mat3", 7}};
    CShader shader;
    shader.sources[2] = "vertex";
    shader.sources[3] = "fragment";
    ASSERT_TRUE(Shader_Load(&shader));
    int vec2 = Shader_GetUniformIndex(&shader, "u_vec2");
    int mat3 = Shader_GetUniformIndex(&shader, "u_mat3");
    EXPECT_EQ(vec2, 0);
    EXPECT_EQ(shader.builtinUniforms[SHADER_UNIFORM_MATRICES], 1);
    EXPECT_EQ(Shader_GetUniformIndex(&shader, "missing"), -1);
    EXPECT_EQ(Shader_GetUniformEntry(&shader, 3), nullptr);

    // Without a current shader nothing is sent.
    EXPECT_FALSE(Shader_SetUniformF(vec2, 2, 1, 2, 0, 0));

    Shader_SetPending(&shader);
    Shader_ApplyPending();
    EXPECT_EQ(CountOf("UniformMatrix4fv"), 1);  // the built-in matrices of the resource
    Calls().clear();
    // Four values are offered to a two-component uniform. The uniform's shape decides what is
    // sent: one Uniform2fv with count 1, and the other two values are left out. An index outside
    // the list gives false.
    EXPECT_TRUE(Shader_SetUniformF(vec2, 4, 1, 2, 3, 4));
    EXPECT_FALSE(Shader_SetUniformF(-1, 4, 1, 2, 3, 4));
    EXPECT_FALSE(Shader_SetUniformF(9, 4, 1, 2, 3, 4));
    ASSERT_EQ(CountOf("Uniform2fv"), 1);
    EXPECT_EQ(CallsOf("Uniform2fv")[0].args[0], 5);
    EXPECT_EQ(CallsOf("Uniform2fv")[0].args[1], 1);

    float values[18] = {};
    // The length counts floats and not elements: 6 floats make 3 vectors of 2, and 18 make 2
    // matrices of 9. What does not fill an element is dropped, so 8 floats make no matrix, though
    // the call still returns true.
    EXPECT_TRUE(Shader_SetUniformFloatArray(vec2, 6, values));
    EXPECT_EQ(CallsOf("Uniform2fv")[1].args[1], 3);
    EXPECT_TRUE(Shader_SetUniformFloatArray(mat3, 18, values));
    ASSERT_EQ(CountOf("UniformMatrix3fv"), 1);
    EXPECT_EQ(CallsOf("UniformMatrix3fv")[0].args[1], 2);
    EXPECT_TRUE(Shader_SetUniformFloatArray(mat3, 8, values));  // less than one matrix: nothing sent
    EXPECT_EQ(CountOf("UniformMatrix3fv"), 1);
    int ints[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // GL has no integer matrices, so nine ints sent to a 3 x 3 matrix go out through the float
    // call.
    EXPECT_TRUE(Shader_SetUniformIntArray(mat3, 9, ints));
    EXPECT_EQ(CountOf("UniformMatrix3fv"), 2);
    EXPECT_TRUE(Shader_SetUniformMatrix(mat3, 1, values));  // only 4 x 4 entries take matrices
    EXPECT_EQ(CountOf("UniformMatrix4fv"), 0);
}

TEST_F(GraphicsBackend, NamedAttributesGetUsagesAndUsageIndices)
{
    // A number after the name becomes the usage index, so in_Colour1 has the usage of in_Colour
    // with index 1. A name that is not recognised gets usage 4, the same as a texture coordinate.
    const char* names[] = {"in_Colour", "in_Colour1", "custom"};
    int index = Shader_Add("vertex", "fragment", nullptr, nullptr, 3, names);
    SShader* shader = Shader_Get(index);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(std::vector<int>(shader->attribUsages, shader->attribUsages + 3), (std::vector<int>{2, 2, 4}));
    EXPECT_EQ(std::vector<int>(shader->attribUsageIndices, shader->attribUsageIndices + 3),
              (std::vector<int>{0, 1, 0}));
    struct {
        const char* name;
        int usage;
    } usages[] = {{"in_Position", 1}, {"in_Color", 2},  {"in_Color16", 2},      {"in_Colour17", 4},
                  {"in_Normal", 3},   {"in_Colour9", 2}, {"in_TextureCoord", 4}, {"in_Colourful", 4}};
    for (const auto& u : usages) EXPECT_EQ(Shader_AttributeUsage(u.name), u.usage) << u.name;
}

TEST_F(GraphicsBackend, ProgramRequestsApplyAtTheNextFlush)
{
    int a = Shader_Add("vertex", "fragment", nullptr, nullptr, 0, nullptr);
    int b = Shader_Add("vertex", "fragment", nullptr, nullptr, 0, nullptr);
    Shader_Request(a);
    EXPECT_TRUE(Shader_Changed());
    Graphics::Flush();
    EXPECT_EQ(Shader_CurrentIndex(), a);
    Calls().clear();
    Shader_Request(b);
    // A request only notes the wanted program, and the flush compares it with the current one.
    // Asking for b and then a again leaves nothing to change, so no UseProgram is sent.
    Shader_Request(a);  // back to the current one before a flush
    EXPECT_FALSE(Shader_Changed());
    Graphics::Flush();
    EXPECT_EQ(CountOf("UseProgram"), 0);
    Shader_Request(999);  // no such program: the built-in shaders draw
    Graphics::Flush();
    EXPECT_EQ(Shader_CurrentIndex(), -1);
}

TEST_F(GraphicsBackend, BuildFailuresSayWhichStageFailed)
{
    // The first row fails compiling at the vertex stage, the second only at the fragment stage,
    // and in the third both stages compile but the link fails.
    auto& driver = RecordingGL::State();
    struct Case {
        int failFragment, compileStatus, linkStatus;
        bool fragmentFailed;
    } cases[] = {{0, 0, 1, false}, {1, 1, 1, true}, {0, 1, 0, false}};
    for (const Case& c : cases) {
        driver.failFragment = c.failFragment;
        driver.compileStatus = c.compileStatus;
        driver.linkStatus = c.linkStatus;
        driver.infoLogLength = 0;
        Calls().clear();
        char* error = nullptr;
        // Starts as the opposite of the expected answer, so that the check passes only when
        // Shader_Add has really written the flag.
        bool fragmentFailed = !c.fragmentFailed;
        int count = Shader_Count();
        EXPECT_EQ(Shader_Add("vertex", "fragment", &error, &fragmentFailed, 0, nullptr), -1);
        // A failed build returns -1 and takes no place in the table, so later programs get the
        // same indices as if it had not been tried. The error text belongs to the caller, who
        // frees it below.
        EXPECT_EQ(Shader_Count(), count);
        EXPECT_EQ(fragmentFailed, c.fragmentFailed);
        ASSERT_NE(error, nullptr);  // the (empty) info log is handed over
        MemoryManager::Free(error);
        // A driver that reports no log length still gets a 1024-byte buffer.
        auto logs = CallsOf(c.linkStatus ? "GetShaderInfoLog" : "GetProgramInfoLog");
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].args[1], 1024);
    }
}

TEST_F(GraphicsBackend, ContextLossKeepsIndicesAndRebuildsPrograms)
{
    int index = BuiltinShader_GetIndex(BUILTIN_COLOUR, 0);
    GLuint before = BuiltinProgram(BUILTIN_COLOUR, 0);
    // Freeing the resources marks the programs as gone with -1 but keeps their table entries.
    // Restoring builds them again in place, so an index held elsewhere stays valid while the GL
    // program name behind it is a new one.
    FreeShaderManagerResources();
    EXPECT_EQ(Shader_Get(index)->program, -1);
    Shader_RestoreAll();
    BuildBuiltinShaders();  // already built: nothing new
    EXPECT_EQ(BuiltinShader_GetIndex(BUILTIN_COLOUR, 0), index);
    EXPECT_NE(BuiltinProgram(BUILTIN_COLOUR, 0), before);
    EXPECT_EQ(Shader_Count(), 33);
}

TEST_F(GraphicsBackend, BuiltinSourcesCarryTheVariantDefines)
{
    char* vertex = AssembleBuiltinShaderSource(1, BuiltinShader_Prefix, BuiltinShader_VertexHeader, "body", false);
    // A search from the end that may only match at position 0 tests whether the string begins with
    // this text. GLSL wants its version line first, so the defines have to come after it. Variant
    // 1 has fog and no alpha test.
    EXPECT_EQ(std::string(vertex).rfind("#version 120\n#define LOWPREC \n#define USE_FOG\n", 0), 0u);
    EXPECT_EQ(std::string(vertex).find("USE_ALPHATEST\n"), std::string::npos);
    MemoryManager::Free(vertex);
    // Variant 14 is 2 + 12: the alpha test without fog, and the step for eight lights of a kind.
    // The source returned is a new string that the caller has to free.
    char* lit = AssembleBuiltinShaderSource(14, BuiltinShader_Prefix, BuiltinShader_FragmentHeader, "body", true);
    EXPECT_NE(std::string(lit).find("#define USE_ALPHATEST\n#define MAX_VS_LIGHTS 8\n"), std::string::npos);
    MemoryManager::Free(lit);
}

// ---------------------------------------------------------------------------------------------------
// The render-state cache and the state setters
// ---------------------------------------------------------------------------------------------------

TEST_F(GraphicsBackend, BlendModesAndTheirWayBack)
{
    // The factors are the codes the blend map translates: 5 with 6 is normal blending by source
    // alpha, 5 with 2 adds, and 4 as the destination is one minus the source colour. A mode that
    // is not known, such as 7, gives the normal pair.
    struct {
        int mode, src, dest;
    } modes[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}};
    for (const auto& m : modes) {
        GR_D3D_SetBlendMode(m.mode);
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_SRCBLEND), m.src) << m.mode;
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_DESTBLEND), m.dest) << m.mode;
    }
    // Add and then normal again before drawing: nothing is dirty, nothing is sent.
    GR_D3D_SetBlendMode(0);
    g_RenderStateManager.Flush();
    Calls().clear();
    GR_D3D_SetBlendMode(1);
    GR_D3D_SetBlendMode(0);
    EXPECT_EQ(g_RenderStateManager.DirtyMask(), 0u);
    g_RenderStateManager.Flush();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GraphicsBackend, FogNarrowsItsRangeToSixteenBits)
{
    GR_D3D_SetFog(true, 0x00FF00, 10, 100000);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_FOGENABLE), 1);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_FOGTABLEMODE), 3);
    EXPECT_EQ(static_cast<uint32_t>(g_RenderStateManager.GetRenderState(RS_FOGCOLOR)), 0xFF00FF00u);
    int end = g_RenderStateManager.GetRenderState(RS_FOGEND);
    float endValue;
    std::memcpy(&endValue, &end, sizeof endValue);
    // The range is cut down to a signed 16-bit number: 100,000 - 131,072 = -31,072. The start of
    // 10 fits and is unaffected by this.
    EXPECT_EQ(endValue, -31072.0f);
    GR_D3D_SetFog(false, 0, 0, 0);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_FOGENABLE), 0);
    // Switching fog off changes the enable state but leaves the table mode at 3, so only
    // RS_FOGENABLE tells whether there is fog.
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_FOGTABLEMODE), 3);
}

TEST_F(GraphicsBackend, DeviceStateKeepsTheFogColourAndRange)
{
    // A display reset applies the device state again: the fog the game set must come back unchanged.
    GR_D3D_SetFog(true, 0x123456, -20, 300);
    // Fog is switched off with another colour and range in between, so the values checked below
    // can come only from the last call and not from the first.
    GR_D3D_SetFog(false, 0x654321, 5, 6);
    GR_D3D_SetFog(true, 0x123456, -20, 300);
    GR_D3D_ApplyDeviceState();
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_FOGENABLE), 1);
    EXPECT_EQ(static_cast<uint32_t>(g_RenderStateManager.GetRenderState(RS_FOGCOLOR)), 0xFF123456u);
    int start = g_RenderStateManager.GetRenderState(RS_FOGSTART);
    int end = g_RenderStateManager.GetRenderState(RS_FOGEND);
    float startValue, endValue;
    std::memcpy(&startValue, &start, sizeof startValue);
    std::memcpy(&endValue, &end, sizeof endValue);
    EXPECT_EQ(startValue, -20.0f);
    EXPECT_EQ(endValue, 300.0f);
    GR_D3D_SetFog(false, 0, 0, 0);
}

TEST_F(GraphicsBackend, StageSettersIgnoreStagesOutsideTheEight)
{
    uint64_t before = g_RenderStateManager.SamplerDirtyMask();
    // Setting a stage below 0 or above 7 must leave no sampler slot dirty. Reading one gives a
    // fixed answer: interpolation reads as on and repeat as off.
    GR_D3D_SetTextureRepeatStage(8, true);
    GR_D3D_SetTextureInterpolationStage(-1, false);
    EXPECT_EQ(g_RenderStateManager.SamplerDirtyMask(), before);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(3, 4), 0);
    EXPECT_TRUE(GR_D3D_GetTextureInterpolationStage(9));
    EXPECT_FALSE(GR_D3D_GetTextureRepeatStage(-2));
    GR_D3D_SetTextureRepeatStage(2, true);
    GR_D3D_SetTextureInterpolationStage(2, false);
    // For a valid stage, 0 is the address mode that repeats and 1 the filter without
    // interpolation.
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(2, SAMPLER_ADDRESSU), 0);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(2, SAMPLER_MINFILTER), 1);
}

TEST_F(GraphicsBackend, FlushAllSendsEverySamplerSlotEvenWhenUnchanged)
{
    // The back end is changed behind the manager's back, so nothing is dirty and an ordinary flush
    // would send nothing. FlushAll sends the slots regardless of that, which brings the two into
    // line again.
    Graphics::SetSamplerState(3, SAMPLER_ADDRESSU, 7);  // the back end now differs from what the cache applied
    g_RenderStateManager.FlushAll();
    EXPECT_EQ(Graphics::GetSamplerSetting(3, SAMPLER_ADDRESSU), g_RenderStateManager.GetSamplerState(3, 2));
    EXPECT_EQ(g_RenderStateManager.DirtyMask(), 0u);
}

TEST_F(GraphicsBackend, HiddenSurfacesNeedThreeDimensionalMode)
{
    g_GraphicsDisplay.mode3D = false;
    // Outside 3-D mode the request to hide surfaces leaves the depth test off. Switching the mode
    // on does not apply it later: the setter has to be called again.
    GR_D3D_SetHidden(true);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ZENABLE), 0);
    g_GraphicsDisplay.mode3D = true;
    GR_D3D_SetHidden(true);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ZENABLE), 1);
    GR_D3D_SetHidden(false);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ZENABLE), 0);
    g_GraphicsDisplay.mode3D = false;
}

// ---------------------------------------------------------------------------------------------------
// Display start-up, the probe and frames
// ---------------------------------------------------------------------------------------------------

TEST_F(GraphicsBackend, ProbeReadsTheVersionAndTheExtensions)
{
    // A version string that starts with the OpenGL ES wording gives its own numbers. The desktop
    // string beginning with 4.5 reads as 1.0, and no extension lines are expected for it.
    struct Case {
        const char* version;
        const char* extensions;
        int major, minor;
        std::vector<const char*> lines;
    } cases[] = {
        {"OpenGL ES-CM 1.1 Mesa", "GL_OES_depth24x", 1, 1,
         {"OpenGL: VBOs supported\n", "OpenGL: 24bit depth supported\n"}},
        {"OpenGL ES 2.0 Mesa", "GL_OES_stencil8 GL_OES_packed_depth_stencil", 2, 0,
         {"OpenGL: Non-power-of-two textures supported\n", "OpenGL: packed 24bit depth/8bit stencil supported\n",
          "OpenGL: seperate 8bit stencil supported\n"}},
        {"4.5 (Compatibility Profile) Mesa", "", 1, 0, {}},
    };
    auto resetCapabilities = [] {
        // The GLSL version is a heap string owned by the structure. It is freed before the
        // structure is overwritten, as the pointer would be lost otherwise.
        MemoryManager::Free(g_GraphicsCapabilities.glslVersion);
        g_GraphicsCapabilities = SGraphicsCapabilities{};
    };
    for (const Case& c : cases) {
        resetCapabilities();
        auto& driver = RecordingGL::State();
        driver.strings = {{GL_VERSION, c.version}, {GL_EXTENSIONS, c.extensions}, {GL_SHADING_LANGUAGE_VERSION, "1.20"}};
        driver.maxTextureSize = 4096;
        testing::internal::CaptureStdout();
        Graphics::ProbeCapabilities();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_GraphicsCapabilities.major, c.major) << c.version;
        EXPECT_EQ(g_GraphicsCapabilities.minor, c.minor) << c.version;
        for (const char* line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << c.version << ": " << line;
        EXPECT_NE(out.find("OpenGL: version string " + std::string(c.version) + "\n"), std::string::npos);
        EXPECT_STREQ(g_GraphicsCapabilities.glslVersion, "1.20");
        EXPECT_EQ(g_GraphicsCapabilities.maxTextureSize, 4096);
        EXPECT_TRUE(g_GraphicsCapabilities.nonPowerOfTwo);  // starts true and stays so
    }
    // With no strings from the driver the probe falls back to a GLSL version of "0" and says so,
    // and a null list or a null name counts as an extension that is not there.
    RecordingGL::State().strings.clear();
    testing::internal::CaptureStdout();
    Graphics::ProbeCapabilities();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error finding GLSL version, using 0\n"), std::string::npos);
    EXPECT_STREQ(g_GraphicsCapabilities.glslVersion, "0");
    EXPECT_FALSE(Graphics::HasExtension(nullptr, "GL_OES_depth24"));
    EXPECT_FALSE(Graphics::HasExtension("GL_OES_depth24", nullptr));
    resetCapabilities();
}

TEST_F(GraphicsBackend, StartUpReportsGLErrorsWithTheirTagsAndGoesOn)
{
    // The driver hands out these values one for each error query. The first query finds nothing
    // and stays silent, the second prints its number and code, and start-up still returns true.
    RecordingGL::State().errors = {0, 0x0502};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Graphics::InitDisplay(nullptr, 320, 200, 8));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("OpenGL Error Check: GLError  #2: 0x0502\nFile: ("), std::string::npos);
    EXPECT_NE(out.find(") Files/Graphics_API/CommonOpenGL/Graphics_DisplayM\n\n"), std::string::npos);
    EXPECT_EQ(out.find("GLError  #1:"), std::string::npos);
    ASSERT_EQ(CountOf("DepthFunc"), 1);
    EXPECT_EQ(CallsOf("DepthFunc")[0].args[0], GL_LEQUAL);
    EXPECT_TRUE(g_GraphicsDisplay.interpolationOption);
    EXPECT_EQ(GR_Window_GetScreenWidth(), 320);
    // The screen texture is made at once with its GL storage and framebuffer, a render target of the
    // screen size.
    SGLTexture* screen = Display_GetScreenTexture();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GLTexture_GetWidth(screen), 320);
    EXPECT_EQ(GLTexture_GetHeight(screen), 200);
    auto storedAtScreenSize = [] {
        bool stored = false;
        // In a recorded TexImage2D the width and height are arguments 3 and 4.
        for (const auto& call : CallsOf("TexImage2D")) stored = stored || (call.args[3] == 320 && call.args[4] == 200);
        return stored;
    };
    EXPECT_TRUE(storedAtScreenSize());
    EXPECT_EQ(CountOf("GenFramebuffers"), 1);
    EXPECT_EQ(CountOf("RenderbufferStorage"), 1);
    testing::internal::CaptureStdout();
    // Making the screen the target finds the framebuffer from start-up, so the count of
    // framebuffers stays at 1 and no line about creating one is printed.
    EXPECT_TRUE(SetRenderTarget(0, screen));
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Creating render target\n"), std::string::npos);
    EXPECT_EQ(CountOf("GenFramebuffers"), 1);
    // The screen texture is still the render target. The stack is reset before the shutdown that
    // releases the texture, and the capabilities are emptied last so that later tests do not see
    // them.
    RenderTarget_ResetStack();
    Graphics::Shutdown();
    EXPECT_EQ(Display_GetScreenTexture(), nullptr);
    MemoryManager::Free(g_GraphicsCapabilities.glslVersion);
    g_GraphicsCapabilities = SGraphicsCapabilities{};
}

// The device's resources build the textured, lit and colour families at once, 28 programs compiled and
// linked then, so a program the driver refuses is reported while the device starts. The other variants
// enter the table at their first request, and a variant whose build failed is not built again.
TEST_F(GraphicsBackend, DeviceResourcesBuildTheBuiltinFamiliesAtOnce)
{
    // SetUp has already built programs, and both the indices and the table must be emptied, or the
    // device would find them built and link nothing.
    ResetBuiltinShaders();
    Shader_DeleteAll();
    Calls().clear();
    Graphics::CreateDeviceResources();
    EXPECT_EQ(Shader_Count(), 28);
    EXPECT_EQ(CountOf("LinkProgram"), 28);
    int lit = BuiltinShader_GetIndex(BUILTIN_LIT, 15);
    EXPECT_GE(lit, 0);
    EXPECT_GT(Shader_Get(lit)->program, 0);
    EXPECT_EQ(BuiltinShader_GetIndex(BUILTIN_LIT, 15), lit);
    EXPECT_EQ(CountOf("LinkProgram"), 28);
    FreeShaderManagerResources();
    Shader_RestoreAll();
    // Restoring links the 28 programs a second time. The count of calls doubles to 56, while the
    // table keeps its size until the first request for a plain textured program adds the 29th
    // entry.
    EXPECT_EQ(CountOf("LinkProgram"), 56);
    EXPECT_GE(BuiltinShader_GetIndex(BUILTIN_TEXTURED_PLAIN, 0), 0);
    EXPECT_EQ(Shader_Count(), 29);

    // A device variant the driver refuses is reported when the device starts, not at its first draw, and
    // reads as not built from then on.
    ResetBuiltinShaders();
    Shader_DeleteAll();
    // The driver refuses every link while the device's resources are made, and accepts them again
    // before the requests below. Those requests must still give -1 without a new link or a printed
    // line, which shows that the failure was remembered.
    RecordingGL::State().linkStatus = 0;
    testing::internal::CaptureStdout();
    Graphics::CreateDeviceResources();
    std::string atStart = testing::internal::GetCapturedStdout();
    RecordingGL::State().linkStatus = 1;
    EXPECT_NE(atStart.find("Error linking program:"), std::string::npos);
    Calls().clear();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; i++) EXPECT_EQ(BuiltinShader_GetIndex(BUILTIN_COLOUR, 2), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(CountOf("LinkProgram"), 0);

    auto& driver = RecordingGL::State();
    driver.linkStatus = 0;
    Calls().clear();
    testing::internal::CaptureStdout();
    // This variant is not among those built with the device, so its first request does the build.
    // Of the three requests only that one links, and the next two return the remembered failure.
    for (int i = 0; i < 3; i++) EXPECT_EQ(BuiltinShader_GetIndex(BUILTIN_TEXTURED_PALETTE, 1), -1);
    std::string out = testing::internal::GetCapturedStdout();
    driver.linkStatus = 1;
    EXPECT_EQ(CountOf("LinkProgram"), 1);

    // Leave the families built for the tests that follow.
    ResetBuiltinShaders();
    Shader_DeleteAll();
    Graphics::CreateDeviceResources();
}

TEST_F(GraphicsBackend, FrameBracketsOpenTheirProfilerSections)
{
    g_Profiler.Init(nullptr, 0);
    g_Profiler.SetEnabled(true);
    g_Profiler.StartFrame();
    EXPECT_TRUE(GR_D3D_StartFrame());
    EXPECT_TRUE(GR_D3D_EndFrame(false));
    g_Profiler.EndFrame();
    std::set<std::string> sections;
    // Entry 0 is the frame itself. Its sections hang below it as a linked list, from firstChild
    // through nextSibling until -1. The names are copied into strings before the profiler is shut
    // down, since the entries are not to be read after that.
    for (int at = g_Profiler.GetEntry(0)->firstChild; at != -1; at = g_Profiler.GetEntry(at)->nextSibling)
        sections.insert(g_Profiler.NameOf(g_Profiler.GetEntry(at)->key));
    g_Profiler.Shutdown();
    EXPECT_EQ(sections, (std::set<std::string>{"[Start_Frame]", "[End_Frame]"}));
}

TEST_F(GraphicsBackend, FramesFlushAtTheirEndAndShowOnlyWithoutARoomChange)
{
    Graphics::EndFrame();  // no frame open: nothing at all
    EXPECT_TRUE(Calls().empty());

    // A negative New_Room means that no change of room is waiting, whatever the number, and the
    // frame is shown. Room 0 is a real room, so 0 counts as a change and the frame is not shown.
    // The waiting vertices are drawn in both cases.
    struct {
        int32_t newRoom;
        bool shown;
    } cases[] = {{-1, true}, {-100, true}, {-400, true}, {3, false}, {0, false}};
    for (const auto& c : cases) {
        Graphics::BeginFrame();
        EXPECT_TRUE(Graphics::IsFrameOpen());
        ReserveColoured(PR_TRIANGLELIST, 3);
        New_Room = c.newRoom;
        Calls().clear();
        Graphics::EndFrame();
        EXPECT_EQ(CountOf("DrawArrays"), 1);
        EXPECT_EQ(Graphics::BatchPrimitive(), -1);
        EXPECT_EQ(Graphics::SwapFlag(), c.shown) << c.newRoom;
        EXPECT_FALSE(Graphics::IsFrameOpen());
    }
    // New_Room is a global that the fixture does not reset, so the value for no change is put back
    // here.
    New_Room = -1;
}

// The product is made four columns at a time; its bits must be those of each element summed on its own,
// 0 + a0 b0 + a1 b1 + a2 b2 + a3 b3 in that order (signed zeros, huge and tiny values included).
TEST(GraphicsMatrices, ProductHasTheBitsOfTheElementByElementSum)
{
    // The values include both zeros, one too small for a normal float and two near the largest,
    // whose products overflow to infinity. Rounding and the sign of zero differ most easily on
    // such input.
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -3e38f, 3e38f, 0.1f, 1.0f / 3.0f, 65504.5f};
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A generator with a fixed seed, which wraps at 32 bits, gives the same matrices in every
        // run, so a trial number in a failure message can be reproduced.
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (int trial = 0; trial < 200; trial++) {
        float a[16], b[16];
        for (int i = 0; i < 16; i++) {
            uint32_t r = next();
            // The low two bits choose: one value in four on average comes from the table, picked
            // by the higher bits. The others are spread over about -365 to 365 here and about -6.7
            // to 6.7 for b.
            a[i] = (r & 3) == 0 ? special[(r >> 8) % 10] : static_cast<float>(static_cast<int32_t>(r)) * 1.7e-7f;
            r = next();
            b[i] = (r & 3) == 0 ? special[(r >> 8) % 10] : static_cast<float>(static_cast<int32_t>(r)) * 3.1e-9f;
        }
        float expected[16];
        for (int row = 0; row < 4; row++)
            for (int col = 0; col < 4; col++) {
                // Volatile makes each partial sum be stored as a float before the next is added,
                // which fixes the order of the additions. Starting at +0 matters as well: four
                // products of -0 then sum to +0, where adding only the products would give -0.
                volatile float sum = 0.0f;
                for (int k = 0; k < 4; k++) sum = sum + a[row * 4 + k] * b[k * 4 + col];
                expected[row * 4 + col] = sum;
            }
        float product[16];
        Graphics_MultiplyMatrices(product, a, b);
        // Compares bytes, because == would take -0 and +0 as equal and would find a NaN different
        // from itself.
        ASSERT_EQ(0, std::memcmp(product, expected, sizeof product)) << "trial " << trial;
    }
}

}  // namespace
