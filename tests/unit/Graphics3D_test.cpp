// The 3-D layer: projections, the world transform and its stack, primitives, shapes and the recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "DrawCapture.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/Sprite/TexturePage.h"

namespace {

class Graphics3D : public DrawCapture::Fixture {
protected:
    void SetUp() override
    {
        DrawCapture::Fixture::SetUp();
        GR_D3D_TransformStackClear();
        GR_D3D_TransformSetIdentity();
        GR_D3D_SetRecorder(nullptr);
    }
    void TearDown() override
    {
        GR_D3D_SetRecorder(nullptr);
        GR_D3D_TransformStackClear();
        TargetYSign = 1;
        DrawCapture::Fixture::TearDown();
    }

    static void Transformed(float x, float y, float z, float out[3])
    {
        out[0] = x;
        out[1] = y;
        out[2] = z;
        GR_D3D_TransformVertex(&out[0], &out[1], &out[2]);
    }

    // A projection that shrinks the scene ten times, so that shapes a few units from the origin stay in view
    // (a shape wholly out of view reaches no draw).
    static void WideView()
    {
        const float shrink[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1};
        Graphics::SetMatrix(MATRIX_PROJECTION, shrink);
    }

    static float World(int i)
    {
        float m[16];
        Graphics::GetMatrix(MATRIX_WORLD, m);
        return m[i];
    }
};

SVertexNormal V(float x)
{
    return SVertexNormal{x, 0, 0, 0, 0, 0, 0, 0, 0};
}

TEST_F(Graphics3D, TransformStackHoldsFiftyOneMatrices)
{
    for (int i = 0; i < TRANSFORM_STACK_SLOTS; i++) {
        GR_D3D_TransformSetTranslation(static_cast<float>(i), 0, 0);
        ASSERT_TRUE(GR_D3D_TransformStackPush()) << i;
    }
    EXPECT_EQ(GR_D3D_TransformStackDepth(), 50);
    EXPECT_FALSE(GR_D3D_TransformStackPush());
    EXPECT_EQ(GR_D3D_TransformStackDepth(), 50);

    GR_D3D_TransformSetIdentity();
    EXPECT_TRUE(GR_D3D_TransformStackTop());
    EXPECT_TRUE(GR_D3D_TransformStackTop());
    EXPECT_EQ(World(12), 50.0f);
    EXPECT_EQ(GR_D3D_TransformStackDepth(), 50);
    EXPECT_TRUE(GR_D3D_TransformStackDiscard());
    GR_D3D_TransformSetIdentity();
    EXPECT_TRUE(GR_D3D_TransformStackPop());
    EXPECT_EQ(World(12), 49.0f);

    GR_D3D_TransformStackClear();
    EXPECT_TRUE(GR_D3D_TransformStackEmpty());
    EXPECT_FALSE(GR_D3D_TransformStackPop());
    EXPECT_FALSE(GR_D3D_TransformStackTop());
    EXPECT_FALSE(GR_D3D_TransformStackDiscard());
    EXPECT_EQ(World(12), 49.0f);  // failures leave the world matrix alone

    GR_D3D_TransformSetScaling(2, 3, 4);
    EXPECT_TRUE(GR_D3D_TransformStackPush());
    GR_D3D_TransformSetIdentity();
    EXPECT_TRUE(GR_D3D_TransformStackPop());
    EXPECT_EQ(World(5), 3.0f);
    EXPECT_FALSE(GR_D3D_TransformStackPop());
}

TEST_F(Graphics3D, AddedTransformsApplyAfterWhatWasThere)
{
    float p[3];
    Transformed(1, 2, 3, p);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[2], 3.0f);

    // Rotate first, then move along the world axes.
    GR_D3D_TransformSetRotationZ(90);
    GR_D3D_TransformAddTranslation(10, 0, 0);
    Transformed(1, 0, 0, p);
    EXPECT_NEAR(p[0], 10, 1e-5);
    EXPECT_NEAR(p[1], -1, 1e-5);

    // Move first, then swing about the origin.
    GR_D3D_TransformSetTranslation(10, 0, 0);
    GR_D3D_TransformAddRotationZ(90);
    Transformed(1, 0, 0, p);
    EXPECT_NEAR(p[0], 0, 1e-4);
    EXPECT_NEAR(p[1], -11, 1e-4);

    // The axis rotation turns the same way as the fixed-axis one.
    const float angles[] = {30, -75, 200};
    for (float angle : angles) {
        GR_D3D_TransformSetRotationX(angle);
        float fixed[3];
        Transformed(0, 1, 2, fixed);
        GR_D3D_TransformSetRotationAxis(3, 0, 0, angle);
        Transformed(0, 1, 2, p);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(p[i], fixed[i], 1e-5) << angle;
    }
    // A zero axis cannot be normalised: the transform stays finite (the cosine on the diagonal).
    GR_D3D_TransformSetRotationAxis(0, 0, 0, 60);
    Transformed(2, 4, 6, p);
    EXPECT_NEAR(p[0], 1, 1e-5);
    EXPECT_NEAR(p[1], 2, 1e-5);
    EXPECT_NEAR(p[2], 3, 1e-5);
}

TEST_F(Graphics3D, ProjectionsSetCullingAndMirrorUnderATarget)
{
    struct Case {
        int setter;  // 0 ortho, 1 perspective, 2 field of view
        bool cullOff;
        bool orthographic;
    };
    const Case cases[] = {{0, true, true}, {1, false, false}, {2, false, false}};
    for (const Case& c : cases) {
        float m5[2];
        for (int target = 0; target < 2; target++) {
            TargetYSign = target == 0 ? 1 : -1;
            if (c.setter == 0) GR_D3D_SetProjectionOrtho(0, 0, 200, 100, 0);
            if (c.setter == 1) GR_D3D_SetProjectionPerspective(0, 0, 200, 100, 0);
            if (c.setter == 2) GR_D3D_SetProjectionExt(0, 0, -10, 0, 0, 0, 0, 1, 0, 60, 2, 1, 1000);
            float projection[16];
            Graphics::GetMatrix(MATRIX_PROJECTION, projection);
            m5[target] = projection[5];
            EXPECT_EQ(GR_D3D_GetViewCullOff(), c.cullOff) << c.setter;
            EXPECT_EQ(g_Projection.isOrthographic, c.orthographic) << c.setter;
            EXPECT_GT(projection[0], 0.0f) << c.setter;
        }
        EXPECT_FLOAT_EQ(m5[0], -m5[1]) << c.setter;
    }
    TargetYSign = 1;
    GR_D3D_SetProjectionOrtho(0, 0, 200, 100, 0);
    float projection[16];
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 200);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 100);
    GR_D3D_SetProjectionPerspective(0, 0, 200, 100, 0);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f);
    EXPECT_FLOAT_EQ(projection[5], 4.0f);
    EXPECT_FLOAT_EQ(projection[11], 1.0f);
    // The plane z = 0 shows exactly the rectangle: its corner lands on the corner of clip space.
    float view[16];
    Graphics::GetMatrix(MATRIX_VIEW, view);
    float vx = 200 * view[0] + 100 * view[4] + view[12], vz = 200 * view[2] + 100 * view[6] + view[14];
    EXPECT_NEAR(vx * projection[0] / vz, 1.0f, 1e-4);
}

TEST_F(Graphics3D, LongPrimitivesAreSplitWithoutBreakingStripsAndFans)
{
    GraphicsRecorder recorder;
    GR_D3D_SetRecorder(&recorder);
    struct Case {
        int kind;
        int vertices;
        int leftInBuffer;  // vertices of the last piece
    };
    const Case cases[] = {{PR_TRIANGLESTRIP, 2500, 504}, {PR_TRIANGLELIST, 1500, 501}, {PR_TRIANGLEFAN, 1200, 202}};
    for (const Case& c : cases) {
        GraphicsRecorder expected;
        std::vector<SVertexNormal> all;
        for (int i = 0; i < c.vertices; i++) all.push_back(V(static_cast<float>(i)));
        expected.AddPrimitive(c.kind, c.vertices, all.data());

        GraphicsRecorder pieces;
        GR_D3D_SetRecorder(&pieces);
        GR_D3D_PrimitiveBegin(c.kind, -1);
        for (int i = 0; i < c.vertices; i++) GR_D3D_Vertex(static_cast<float>(i), 0, 0);
        EXPECT_EQ(GR_D3D_PrimitiveCount(), c.leftInBuffer) << c.kind;
        GR_D3D_PrimitiveEnd();
        // The pieces make exactly the triangles of the whole primitive.
        const SRecorderList& got = pieces.List(RECORDER_TRIANGLES);
        const SRecorderList& want = expected.List(RECORDER_TRIANGLES);
        ASSERT_EQ(got.count, want.count) << c.kind;
        for (int i = 0; i < got.count; i++) ASSERT_EQ(got.vertices[i].x, want.vertices[i].x) << c.kind << " " << i;
    }
    GR_D3D_SetRecorder(nullptr);
}

TEST_F(Graphics3D, VertexColoursMarkWhetherTheyFollowTheDrawColour)
{
    Draw_SetColour(0x000001);
    GR_D3D_PrimitiveBegin(PR_POINTLIST, -1);
    GR_D3D_VertexColour(0, 0, 0, 0x000000, 0.5f);
    GR_D3D_Vertex(0, 0, 0);
    GR_D3D_VertexNormalTextureColour(1, 2, 3, 0, 0, 1, 0.25f, 0.5f, 0xFF00FF, 1.0f);
    const SVertexNormal* v = GR_D3D_PrimitiveVertices();
    EXPECT_EQ(v[0].colour, 0x7F000001u);
    EXPECT_EQ(v[1].colour, 0xFF000000u);
    EXPECT_EQ(v[2].colour, 0xFFFF00FFu);
    EXPECT_EQ(v[2].nz, 1.0f);
    EXPECT_EQ(v[2].u, 0.25f);
    // Ending twice draws the same vertices twice; a kind outside 1..6 draws nothing and holds one vertex.
    GR_D3D_PrimitiveEnd();
    GR_D3D_PrimitiveEnd();
    GR_D3D_PrimitiveBegin(9, -1);
    for (int i = 0; i < 2000; i++) GR_D3D_Vertex(0, 0, 0);
    EXPECT_LE(GR_D3D_PrimitiveCount(), 1);
    GR_D3D_PrimitiveEnd();
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 6);
}

TEST_F(Graphics3D, BlockFacesWithNormalsAndRepeatingCoordinates)
{
    GR_D3D_SetTextureRepeat(false);
    GR_D3D_DrawBlock(0, 0, 0, 1, 2, 3, -1, 4, 5);
    EXPECT_FALSE(GR_D3D_GetTextureRepeat());
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, static_cast<GLenum>(GL_TRIANGLES));
    ASSERT_EQ(draws[0].count, 36);
    struct Expect {
        int index;
        float x, y, z, nx, ny, nz, u, v;
    };
    const Expect expect[] = {
        {0, 0, 0, 0, 0, 0, -1, 0, 0}, {1, 0, 2, 0, 0, 0, -1, 0, 5},  {2, 1, 2, 0, 0, 0, -1, 4, 5},
        {4, 1, 0, 0, 0, 0, -1, 4, 0}, {5, 0, 0, 0, 0, 0, -1, 0, 0},  {7, 1, 0, 3, 0, 0, 1, 4, 0},  // top: b and d swapped
        {10, 0, 2, 3, 0, 0, 1, 0, 5}, {18, 1, 2, 0, 1, 0, 0, 0, 0},  {35, 0, 0, 0, -1, 0, 0, 0, 0},
    };
    for (const Expect& e : expect) {
        const auto& v = draws[0].At<SVertexNormal>(e.index);
        EXPECT_EQ(v.x, e.x) << e.index;
        EXPECT_EQ(v.y, e.y) << e.index;
        EXPECT_EQ(v.z, e.z) << e.index;
        EXPECT_EQ(v.nx, e.nx) << e.index;
        EXPECT_EQ(v.ny, e.ny) << e.index;
        EXPECT_EQ(v.nz, e.nz) << e.index;
        EXPECT_EQ(v.u, e.u) << e.index;
        EXPECT_EQ(v.v, e.v) << e.index;
    }
}

// Round shapes are built of strips and fans, which reach the batch as the lists of their triangles: a
// shape is one draw of steps-many triangles per band and cap.
TEST_F(Graphics3D, RoundShapesByStepsAndCaps)
{
    GraphicsRecorder unused;
    struct Case {
        int shape;  // 0 cylinder, 1 cone, 2 ellipsoid
        bool closed;
        int steps;
        int triangles;
    };
    const Case cases[] = {
        {0, false, 2, 6},                   // three steps at least: one band of 8 vertices
        {0, true, 1000, 128 + 256 + 128},  // at most 128 steps: top cap, band, bottom cap
        {1, true, 4, 8 + 4},
        {2, false, 3, 6 + 6},  // two bands
    };
    WideView();
    for (const Case& c : cases) {
        DrawCapture::Draws().clear();
        if (c.shape == 0) GR_D3D_DrawCylinder(-1, -1, 0, 1, 1, 2, -1, 1, 1, c.closed, c.steps);
        if (c.shape == 1) GR_D3D_DrawCone(-1, -1, 0, 1, 1, 2, -1, 1, 1, c.closed, c.steps);
        if (c.shape == 2) GR_D3D_DrawEllipsoid(-1, -1, 0, 1, 1, 2, -1, 1, 1, c.steps);
        const auto& draws = Flushed();
        ASSERT_EQ(draws.size(), 1u) << c.shape << " " << c.steps;
        EXPECT_EQ(draws[0].mode, static_cast<GLenum>(GL_TRIANGLES)) << c.shape;
        EXPECT_EQ(draws[0].count, 3 * c.triangles) << c.shape << " " << c.steps;
        if (c.shape == 2) {
            EXPECT_NEAR(draws[0].At<SVertexNormal>(0).z, 2.0f, 1e-6);  // band 0 starts at z2
            EXPECT_NEAR(draws[0].At<SVertexNormal>(1).u, 0.0f, 1e-6);
        }
        if (c.shape == 1) {
            const auto& apex = draws[0].At<SVertexNormal>(2);
            EXPECT_EQ(apex.z, 2.0f);
            EXPECT_EQ(apex.u, 0.25f);
        }
    }
}

// A strip's odd triangles start with their second vertex and a fan's triangles at the hub, in the order
// the rasteriser takes a strip's and a fan's triangles.
TEST_F(Graphics3D, StripsAndFansReachTheBatchAsTheirTriangles)
{
    const struct {
        int kind;
        std::vector<float> order;
    } cases[] = {
        {PR_TRIANGLESTRIP, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {PR_TRIANGLEFAN, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {PR_TRIANGLESTRIP, {}},  // two vertices make no triangle
    };
    for (const auto& c : cases) {
        DrawCapture::Draws().clear();
        GR_D3D_PrimitiveBegin(c.kind, -1);
        int vertices = c.order.empty() ? 2 : 5;
        for (int i = 0; i < vertices; i++) GR_D3D_Vertex(static_cast<float>(i), 0, 0);
        GR_D3D_PrimitiveEnd();
        const auto& draws = Flushed();
        if (c.order.empty()) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].mode, static_cast<GLenum>(GL_TRIANGLES));
        ASSERT_EQ(draws[0].count, static_cast<int>(c.order.size()));
        for (size_t i = 0; i < c.order.size(); i++)
            EXPECT_EQ(draws[0].At<SVertexNormal>(static_cast<int>(i)).x, c.order[i]) << c.kind << " " << i;
    }
}

TEST_F(Graphics3D, WallsAndFloorsFaceAcrossTheirLength)
{
    GR_D3D_SetTextureRepeat(false);
    GR_D3D_DrawWall(0, 0, 0, 0, 0, 5, -1, 1, 1);
    GR_D3D_DrawFloor(2, 0, 2, 2, 5, 2, -1, 1, 1);
    EXPECT_TRUE(Flushed().empty());
    GR_D3D_DrawWall(0, 0, 0, 4, 0, 5, -1, 2, 3);
    GR_D3D_DrawFloor(0, 0, 0, 0, 5, 4, -1, 2, 3);
    // Two triangles each, in one draw.
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].count, 12);
    const auto& wall = draws[0].At<SVertexNormal>(2);
    EXPECT_EQ(wall.ny, -1.0f);
    EXPECT_EQ(wall.u, 2.0f);
    EXPECT_EQ(wall.v, 3.0f);
    EXPECT_EQ(wall.z, 5.0f);
    const auto& floor = draws[0].At<SVertexNormal>(6 + 1);
    EXPECT_EQ(floor.nx, -1.0f);
    EXPECT_EQ(floor.nz, 0.0f);
    EXPECT_EQ(floor.y, 5.0f);
    EXPECT_EQ(floor.v, 3.0f);
    EXPECT_FALSE(GR_D3D_GetTextureRepeat());
}

TEST_F(Graphics3D, ShapeCoordinatesMapThroughATexturePageEntry)
{
    SGLTexture* page = CreateTexture(64, 64, 1, 0, 6);
    int id = GR_Texture_AddGLTexture(page, 64, 64);
    STexturePageEntry entry{8, 16, 4, 4, 0, 0, 4, 8, 4, 8, static_cast<int16_t>(id)};
    GR_D3D_DrawWall(0, 0, 0, 1, 0, 1, TPE_GetHandle(&entry), 2, 1);
    const auto& draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].At<SVertexNormal>(1).u, (8 + 2 * 4) / 64.0f);
    EXPECT_FLOAT_EQ(draws[0].At<SVertexNormal>(5).v, (16 + 1 * 8) / 64.0f);  // the fan's last vertex
    TPE_Forget(&entry);
    GR_Texture_Free(id);
}

// The texture's wrap setting at each draw, read from the back end as the draw is made.
std::vector<int>& WrapAtDraws()
{
    static std::vector<int> wraps;
    return wraps;
}

void NoteWrapAndCapture(GLenum mode, GLint first, GLsizei count)
{
    WrapAtDraws().push_back(Graphics::GetSamplerSetting(0, SAMPLER_ADDRESSU));
    DrawCapture::CaptureDrawArrays(mode, first, count);
}

// Each shape turns texture repeat on and puts it back; shapes in a row with a new world matrix each draw
// one by one with repeat on, the texture is sent the setting once for all of them, and the next other
// draw has it off again.
TEST_F(Graphics3D, ShapesInARowSendTheirTextureRepeatOnce)
{
    SGLTexture* page = CreateTexture(64, 64, 1, 0, 6);
    int id = GR_Texture_AddGLTexture(page, 64, 64);
    GR_D3D_SetTextureRepeat(false);
    g_RenderStateManager.Flush();
    WrapAtDraws().clear();
    g_GL.DrawArrays = &NoteWrapAndCapture;
    RecordingGL::Calls().clear();

    WideView();
    for (int i = 0; i < 3; i++) {
        GR_D3D_TransformSetTranslation(static_cast<float>(i), 0, 0);
        GR_D3D_DrawBlock(0, 0, 0, 1, 1, 1, id, 2, 2);
    }
    GR_D3D_TransformSetIdentity();
    auto* v = static_cast<SVertexNormal*>(Graphics::ReserveVertices(PR_TRIANGLELIST, page, 36, 3));
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 3; i++) v[i] = V(static_cast<float>(i));
    Graphics::Flush();

    ASSERT_EQ(DrawCapture::Draws().size(), 4u);
    EXPECT_EQ(WrapAtDraws(), (std::vector<int>{0, 0, 0, 1}));  // 0 wraps, 1 clamps
    std::vector<double> wrapS;
    for (const auto& call : RecordingGL::CallsOf("TexParameterf"))
        if (call.args[1] == GL_TEXTURE_WRAP_S) wrapS.push_back(call.args[2]);
    EXPECT_EQ(wrapS, (std::vector<double>{GL_REPEAT, GL_CLAMP_TO_EDGE}));
    EXPECT_FALSE(GR_D3D_GetTextureRepeat());
    GR_Texture_Free(id);
}

std::vector<size_t>& DrawMarks()
{
    static std::vector<size_t> marks;
    return marks;
}

void MarkAndCapture(GLenum mode, GLint first, GLsizei count)
{
    DrawMarks().push_back(RecordingGL::Calls().size());
    DrawCapture::CaptureDrawArrays(mode, first, count);
}

// A change of the repeat setting made after one texture's draw and before another texture's draw reaches
// only the texture drawn with it: the first is not sent the setting on the way (and sent it back when it is
// drawn again). Every draw still samples with the setting it was made under.
TEST_F(Graphics3D, RepeatChangedBetweenTexturesIsSentOnlyToTheTextureDrawnWithIt)
{
    SGLTexture* pages[2] = {CreateTexture(64, 64, 1, 0, 6), CreateTexture(64, 64, 1, 0, 6)};
    GR_D3D_SetTextureRepeat(false);
    g_RenderStateManager.Flush();
    // At each draw, how many calls were made before it.
    DrawMarks().clear();
    g_GL.DrawArrays = &MarkAndCapture;
    RecordingGL::Calls().clear();
    struct Step {
        int page;
        bool repeat;
    } const steps[] = {{0, true}, {1, false}, {0, true}, {1, false}};
    for (const Step& step : steps) {
        GR_D3D_SetTextureRepeat(step.repeat);
        auto* v = static_cast<SVertexNormal*>(Graphics::ReserveVertices(PR_TRIANGLELIST, pages[step.page], 36, 3));
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < 3; i++) v[i] = V(static_cast<float>(i));
        Graphics::Flush();
    }
    GR_D3D_SetTextureRepeat(false);

    // Each GL texture's wrap setting as the calls leave it, read at every draw.
    std::map<double, double> wrapOf;
    double bound = 0;
    std::vector<double> atDraws;
    int sent = 0;
    const std::vector<RecordingGL::Call>& calls = RecordingGL::Calls();
    size_t next = 0;
    for (size_t mark : DrawMarks()) {
        for (; next < mark && next < calls.size(); next++) {
            const RecordingGL::Call& call = calls[next];
            if (call.name == "BindTexture") bound = call.args[1];
            if (call.name == "TexParameterf" && call.args[1] == GL_TEXTURE_WRAP_S) {
                wrapOf[bound] = call.args[2];
                sent++;
            }
        }
        atDraws.push_back(wrapOf[bound]);
    }
    EXPECT_EQ(atDraws, (std::vector<double>{GL_REPEAT, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_CLAMP_TO_EDGE}));
    EXPECT_EQ(sent, 2);
}

TEST_F(Graphics3D, RecorderTurnsStripsAndFansIntoLists)
{
    SVertexNormal v[6];
    for (int i = 0; i < 6; i++) v[i] = V(static_cast<float>(i));
    GraphicsRecorder r;
    r.AddPrimitive(PR_TRIANGLESTRIP, 5, v);
    const SRecorderList& t = r.List(RECORDER_TRIANGLES);
    ASSERT_EQ(t.count, 9);
    EXPECT_EQ(t.vertices[3].x, 3);
    EXPECT_EQ(t.vertices[4].x, 2);
    EXPECT_EQ(t.vertices[5].x, 1);
    r.AddPrimitive(PR_TRIANGLEFAN, 6, v);
    ASSERT_EQ(t.count, 21);
    const float fan[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5};
    for (int i = 0; i < 12; i++) EXPECT_EQ(t.vertices[9 + i].x, fan[i]) << i;
    r.AddPrimitive(PR_LINESTRIP, 4, v);
    EXPECT_EQ(r.List(RECORDER_LINES).count, 6);
    r.AddPrimitive(PR_POINTLIST, 2, v);
    r.AddPrimitive(42, 1, v);
    EXPECT_EQ(r.List(RECORDER_POINTS).count, 3);
    // Too short to make anything.
    r.AddPrimitive(PR_TRIANGLESTRIP, 2, v);
    r.AddPrimitive(PR_TRIANGLEFAN, 2, v);
    r.AddPrimitive(PR_LINESTRIP, 1, v);
    EXPECT_EQ(t.count, 21);
    EXPECT_EQ(r.List(RECORDER_LINES).count, 6);
    r.GrowVertices(RECORDER_TRIANGLES, -1);
    EXPECT_EQ(t.capacity, 21);
}

TEST_F(Graphics3D, RecorderGrowsByDoubling)
{
    GraphicsRecorder r;
    SVertexNormal v[3] = {V(1), V(2), V(3)};
    const int adds[] = {3, 3, 1}, capacities[] = {3, 6, 12};
    for (int i = 0; i < 3; i++) {
        r.GrowVertices(RECORDER_POINTS, adds[i], v);
        EXPECT_EQ(r.List(RECORDER_POINTS).capacity, capacities[i]) << i;
    }
    EXPECT_EQ(r.List(RECORDER_POINTS).count, 7);
    EXPECT_EQ(r.List(RECORDER_POINTS).vertices[6].x, 1);
}

TEST_F(Graphics3D, RecolouringChangesOnlyVerticesThatFollowTheDrawColour)
{
    GraphicsRecorder r;
    GR_D3D_SetRecorder(&r);
    Draw_SetColour(0x0000FF);
    r.SetColour(static_cast<int>(Draw_GetColour()));
    GR_D3D_PrimitiveBegin(PR_TRIANGLELIST, -1);
    GR_D3D_Vertex(0, 0, 0);
    GR_D3D_VertexColour(0, 0, 0, 0x0000FF, 1.0f);
    GR_D3D_Vertex(0, 0, 0);
    GR_D3D_PrimitiveEnd();
    GR_D3D_SetRecorder(nullptr);
    EXPECT_TRUE(Flushed().empty());  // recorded, not drawn

    r.Recolour(static_cast<int>(0xFFFF0000u));
    const SRecorderList& t = r.List(RECORDER_TRIANGLES);
    EXPECT_EQ(t.vertices[0].colour, 0xFFFF0000u);
    EXPECT_EQ(t.vertices[1].colour, 0xFF0000FFu);
    EXPECT_EQ(r.GetColour(), static_cast<int>(0xFFFF0000u));
    // A change of alpha recolours as well; a never-recolour recording stays.
    r.Recolour(static_cast<int>(0x80FF0000u));
    EXPECT_EQ(t.vertices[2].colour, 0x80FF0000u);
    r.SetColour(RECORDER_NEVER_RECOLOUR);
    r.Recolour(0);
    EXPECT_EQ(t.vertices[2].colour, 0x80FF0000u);
}

}  // namespace
