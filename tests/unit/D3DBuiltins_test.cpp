// The 3-D builtin group, the model file and the vertex builtins through the registry: registration, matrix
// and frustum builtins, the light table, fog, models saved and loaded through the save area, damaged model
// files, vertex formats and the vertex builder in both modes. Drawing goes to the recording GL layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "DrawCapture.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/VertexBuffersM.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"
#include "ReportCapture.h"
#include "TempSaveArea.h"

namespace {

bool Reports(const std::string& report, const std::string& message)
{
    // A substring match, so the expected message may stand anywhere inside a longer report.
    return report.find(message) != std::string::npos;
}

OwnedValue Matrix(const std::vector<double>& values)
{
    // The array gets one slot per number, so the caller's vector sets its length; a vector of 15
    // makes a matrix that matrix_set must refuse.
    OwnedValue v;
    for (size_t i = 0; i < values.size(); i++) Value_ArrayWriteSlot(&v.v, static_cast<int>(i))->real = values[i];
    return v;
}

std::vector<double> Elements(const OwnedValue& v)
{
    std::vector<double> out;
    const ValueArray* block = Value_GetArray(&v.v);
    // A value that is no array, or has no rows, gives an empty vector, so a comparison in a test
    // fails instead of reading through null. Only row 0 is read, which is where a matrix or a
    // transformed point has its numbers.
    if (block == nullptr || block->rowCount < 1) return out;
    for (int i = 0; i < block->rows[0].length; i++) out.push_back(block->rows[0].values[i].real);
    return out;
}

class D3DGroup : public DrawCapture::Fixture {
protected:
    void SetUp() override
    {
        DrawCapture::Fixture::SetUp();
        g_CommandLine.headless = true;
        // The registry is emptied first because ids are handed out in order of registration: the
        // 3-D group has to start at 0 and be followed by the format and buffer groups for the
        // expected ids and total to hold.
        Builtin_FreeAll();
        Init3DFunctions();
        InitVertexFormatFunctions();
        InitVertexBufferFunctions();
        // Lights, fog and the matrices are global, so each test starts from a reset state, an
        // empty transform stack and an identity world matrix.
        D3D_ResetState();
        GR_D3D_TransformStackClear();
        GR_D3D_TransformSetIdentity();
    }
    void TearDown() override
    {
        // Models, vertex buffers, formats and byte buffers sit in global pools. Emptying them
        // keeps handles predictable: the format test, for one, expects its first handle to be
        // 16777216.
        Model_FreeAll();
        VertexBuffer_FreeAll();
        VertexFormat_Reset();
        BufferPool_FreeAll();
        Builtin_FreeAll();
        g_CommandLine.headless = false;
        // Many tests provoke script errors on purpose, so the global flag is cleared before the
        // next test can see it.
        Code_ErrorOccurred = false;
        DrawCapture::Fixture::TearDown();
    }
};

TEST_F(D3DGroup, RegistersItsNamesInOrderWithTheirCounts)
{
    const char* first = nullptr;
    Builtin_GetEntry(0, &first, nullptr, nullptr);
    EXPECT_STREQ(first, "d3d_start");
    struct Entry {
        int id;
        const char* name;
        int argCount;
    };
    // Each row pins a builtin to its id and argument count. Adding or removing a registration in
    // the middle of the group shifts all later ids and shows up here.
    const Entry entries[] = {{7, "d3d_set_fog", 4},         {32, "d3d_set_projection_ext", 13},
                             {55, "matrix_get", 1},          {60, "frustum_test_sphere", 4},
                             {70, "d3d_model_draw", 5},      {86, "d3d_model_cylinder", 11},
                             {92, "draw_enable_alphablend", 1}, {94, "draw_flush", 0}};
    for (const Entry& e : entries) {
        const char* name = nullptr;
        // Preset to a count that no row expects, so an entry that leaves it unwritten fails the
        // comparison.
        int count = -2;
        Builtin_GetEntry(e.id, &name, nullptr, &count);
        EXPECT_STREQ(name, e.name) << e.id;
        EXPECT_EQ(count, e.argCount) << e.name;
    }
    // The two spellings share one routine.
    TRoutine color = nullptr, colour = nullptr;
    Builtin_GetEntry(14, nullptr, &color, nullptr);
    Builtin_GetEntry(15, nullptr, &colour, nullptr);
    EXPECT_EQ(color, colour);
    // The 3-D group takes ids 0 to 94, draw_flush being the last, which makes 95; the format and
    // buffer groups add 9 and 22, 126 in all.
    EXPECT_EQ(Builtin_Count(), 95 + 9 + 22);
}

TEST_F(D3DGroup, MatrixBuiltins)
{
    // The nine arguments are position, rotation and scale. Without rotation the scale 2, 3, 4
    // stands on the diagonal and the position 5, 6, 7 in elements 12 to 14, so the result can be
    // compared exactly.
    std::vector<double> m = Elements(CallBuiltin("matrix_build", {Real(5), Real(6), Real(7), Real(0), Real(0),
                                                                  Real(0), Real(2), Real(3), Real(4)}));
    const std::vector<double> diagonal = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
    EXPECT_EQ(m, diagonal);

    m = Elements(CallBuiltin("matrix_build", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(90), Real(1),
                                              Real(1), Real(1)}));
    ASSERT_EQ(m.size(), 16u);
    // The back end's own rotation serves as the reference, which ties the sign convention of
    // matrix_build to that of the world transform.
    GR_D3D_TransformSetRotationZ(90);
    std::vector<double> world = Elements(CallBuiltin("matrix_get", {Real(MATRIX_WORLD)}));
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], world[i], 1e-6) << i;
    EXPECT_NEAR(m[0], 0, 1e-6);
    // The first row is (0, -1), so a turn of +90 degrees takes the x axis to negative y.
    EXPECT_NEAR(m[1], -1, 1e-6);

    // matrix_multiply(a, b) acts like adding b after a to the world transform.
    OwnedValue translation = CallBuiltin("matrix_build", {Real(10), Real(0), Real(0), Real(0), Real(0), Real(0),
                                                          Real(1), Real(1), Real(1)});
    OwnedValue rotation = CallBuiltin("matrix_build", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(90),
                                                       Real(1), Real(1), Real(1)});
    std::vector<double> ab = Elements(CallBuiltin("matrix_multiply", {translation, rotation}));
    std::vector<double> ba = Elements(CallBuiltin("matrix_multiply", {rotation, translation}));
    // Translating by 10 and then turning by 90 degrees carries the offset round to (0, -10, 0). In
    // the other order it would stay at (10, 0, 0), which is why ab and ba must differ.
    GR_D3D_TransformSetTranslation(10, 0, 0);
    GR_D3D_TransformAddRotationZ(90);
    world = Elements(CallBuiltin("matrix_get", {Real(MATRIX_WORLD)}));
    for (int i = 0; i < 16; i++) EXPECT_NEAR(ab[i], world[i], 1e-5) << i;
    EXPECT_NE(ab, ba);

    // matrix_set stores straight into the back end.
    CallBuiltin("matrix_set", {Real(MATRIX_VIEW), Matrix(diagonal)});
    EXPECT_EQ(Elements(CallBuiltin("matrix_get", {Real(MATRIX_VIEW)})), diagonal);

    // The world matrix moves x by 5, so the point (1, 0, 0) comes out as (6, 0, 0).
    GR_D3D_TransformSetTranslation(5, 0, 0);
    EXPECT_EQ(Elements(CallBuiltin("d3d_transform_vertex", {Real(1), Real(0), Real(0)})),
              (std::vector<double>{6, 0, 0}));
}

TEST_F(D3DGroup, MatrixBuiltinsReportTheirArgumentErrors)
{
    // One element short of the 16 that a matrix needs.
    std::vector<double> fifteen(15, 1.0);
    // The call is kept as a function object, so nothing runs while the table is built and each
    // error is raised inside ReportOf, which catches its report.
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { CallBuiltin("matrix_set", {Real(0), Matrix(fifteen)}); }, "Illegal matrix"},
        {[&] { CallBuiltin("matrix_set", {Real(3), Matrix(std::vector<double>(16, 1.0))}); }, "Illegal matrix type"},
        {[&] { CallBuiltin("matrix_get", {Text("view")}); }, "Illegal argument type"},
        {[&] { CallBuiltin("matrix_multiply", {Real(1), Real(2)}); }, "Illegal argument type"},
        {[&] { CallBuiltin("matrix_build", {Real(0), Real(0), Real(0), Real(0), Real(0), Text("x"), Real(1), Real(1),
                                            Real(1)}); },
         "Illegal argument type"},
        {[&] { CallBuiltin("d3d_light_define_direction", {Real(8), Real(0), Real(0), Real(1), Real(0)}); },
         "Light index out of range - must be between 0 and 7 (inclusive)"},
        {[&] { CallBuiltin("draw_enable_alphablend", {Text("yes")}); }, "Illegal argument type: true/false expected"},
    };
    for (const Case& c : cases) EXPECT_TRUE(Reports(ReportOf(c.call), c.message)) << c.message;
    // The view matrix is read before and after a refused matrix_set, because a report alone would
    // not show whether part of the array had been stored.
    std::vector<double> before = Elements(CallBuiltin("matrix_get", {Real(MATRIX_VIEW)}));
    ReportOf([&] { CallBuiltin("matrix_set", {Real(0), Matrix(fifteen)}); });
    EXPECT_EQ(Elements(CallBuiltin("matrix_get", {Real(MATRIX_VIEW)})), before);
}

TEST_F(D3DGroup, FrustumPlanesAndSphereTests)
{
    // Before any build the six planes are all (-99999, -99999, -99999, 0).
    EXPECT_EQ(CallBuiltin("frustum_test_sphere", {Real(0), Real(0), Real(0), Real(0)}).Real(), 1);
    // The plane distance is 1 * -99999 = -99999, which is below minus the radius of 0, so the
    // point is outside. With radius 99999 the two just cancel, and touching counts as inside.
    EXPECT_EQ(CallBuiltin("frustum_test_sphere", {Real(1), Real(0), Real(0), Real(0)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("frustum_test_sphere", {Real(1), Real(0), Real(0), Real(99999)}).Real(), 1);

    // The camera stands at (0, 0, -100) and looks at the origin with y up, a 60 degree field of
    // view, aspect 1, and depths from 1 to 1000.
    GR_D3D_SetProjectionExt(0, 0, -100, 0, 0, 0, 0, 1, 0, 60, 1, 1, 1000);
    EXPECT_EQ(CallBuiltin("frustum_build", {}).Real(), 0);
    const float* planes = Frustum_GetPlanes();
    // The normals must have length 1, or the plane distances could not be compared with a sphere's
    // radius.
    for (int p = 0; p < 6; p++)
        EXPECT_NEAR(std::sqrt(planes[p * 4] * planes[p * 4] + planes[p * 4 + 1] * planes[p * 4 + 1] +
                              planes[p * 4 + 2] * planes[p * 4 + 2]),
                    1.0, 1e-5)
            << p;
    struct Case {
        float x, y, z, radius;
        int inside;
    };
    // At the origin, 100 in front of the camera, the view reaches 100 * tan(30) = 57.7 to each
    // side, so y = 40 is inside and x = 500 is outside. That point lies about 383 from the side
    // plane, so radius 500 reaches back in. The point z = -200 is behind the camera, and z = 2000
    // is at depth 2100, past the far limit of 1000.
    const Case cases[] = {{0, 0, 0, 1, 1},    {0, 0, -200, 1, 0}, {500, 0, 0, 1, 0},
                          {500, 0, 0, 500, 1}, {0, 0, 2000, 1, 0}, {0, 40, 0, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CallBuiltin("frustum_test_sphere", {Real(c.x), Real(c.y), Real(c.z), Real(c.radius)}).Real(),
                  c.inside)
            << c.x << " " << c.y << " " << c.z;
    // The planes are those of the last build, not of the current matrices.
    GR_D3D_SetProjectionExt(0, 0, 100, 0, 0, 0, 0, 1, 0, 60, 1, 1, 1000);
    // From the new camera this point lies 300 straight ahead and would be visible, so the answer 0
    // proves that the old planes are still in use until frustum_build runs again.
    EXPECT_EQ(CallBuiltin("frustum_test_sphere", {Real(0), Real(0), Real(-200), Real(1)}).Real(), 0);
}

TEST_F(D3DGroup, LightsFillTheTableAndFogIsCutTo16Bits)
{
    EXPECT_EQ(CallBuiltin("d3d_light_define_direction", {Real(7.9), Real(0), Real(0), Real(2), Real(16777215)}).Real(),
              -1);
    // The index 7.9 is cut to 7. The direction (0, 0, 2) is brought to length 1 and stored
    // reversed, giving (0, 0, -1), and 16777215 is 0xFFFFFF, white.
    const float direction[4] = {0, 0, -1, 1}, white[4] = {1, 1, 1, 1};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(g_D3DLightTable.direction[7][i], direction[i]) << i;
        EXPECT_EQ(g_D3DLightTable.colour[7][i], white[i]) << i;
    }
    EXPECT_EQ(g_D3DLightTable.enabled[7], 0.0f);  // defining does not enable
    // A point light keeps its range of 50 in the fourth component of its position. In a colour
    // number the low byte is red, so 0x0000FF sets component 0 and leaves component 2 at 0.
    CallBuiltin("d3d_light_define_point", {Real(2), Real(1), Real(2), Real(3), Real(50), Real(0x0000FF)});
    EXPECT_EQ(g_D3DLightTable.positionRange[2][3], 50.0f);
    EXPECT_EQ(g_D3DLightTable.colour[2][0], 1.0f);
    EXPECT_EQ(g_D3DLightTable.colour[2][2], 0.0f);
    CallBuiltin("d3d_light_enable", {Real(2), Real(1)});
    EXPECT_EQ(g_D3DLightTable.enabled[2], 1.0f);
    // The mask has one bit per light, and light 2 alone gives 1 << 2 = 4; light 7 was defined but
    // not enabled, so its bit stays clear.
    EXPECT_EQ(Graphics::GetState().lightMask, 4u);

    ReportOf([] { CallBuiltin("d3d_light_define_direction", {Real(8), Real(1), Real(0), Real(0), Real(255)}); });
    // Index 8 is refused and must not wrap round to light 0, whose kind therefore remains 0.
    EXPECT_EQ(Graphics::GetState().lightKind[0], 0);
    // An argument that is no number gives ambient colour 0.
    CallBuiltin("d3d_light_define_ambient", {Text("not a colour")});
    EXPECT_EQ(g_D3DLightTable.ambient, 0u);
    CallBuiltin("d3d_light_define_ambient", {Real(0x404040)});
    EXPECT_EQ(g_D3DLightTable.ambient, 0x404040u);
    CallBuiltin("d3d_set_lighting", {Real(1)});
    EXPECT_TRUE(g_D3DLightTable.lighting);

    CallBuiltin("d3d_set_fog", {Real(1), Real(0xFF), Real(10.7), Real(40000)});
    // The fog distances pass through a signed 16-bit integer: 10.7 loses its fraction, and 40000
    // does not fit below 32768, so it wraps to 40000 - 65536 = -25536.
    EXPECT_EQ(g_GraphicsStateFlags.fogStart, 10.0f);
    EXPECT_EQ(g_GraphicsStateFlags.fogEnd, static_cast<float>(40000 - 65536));
    // Fog is global state, so it is switched off again at the end.
    CallBuiltin("d3d_set_fog", {Real(0), Real(0), Real(0), Real(0)});
}

TEST_F(D3DGroup, AUserShaderReceivesTheLightTable)
{
    // The recording driver has no real shader to inspect, so it is told beforehand which uniforms
    // to list and where they are. This has to happen before Shader_Load; the location is given
    // with and without the [0] suffix.
    auto& driver = RecordingGL::State();
    driver.activeUniforms = {{"qv_Lights_Colour[0]", GL_FLOAT_VEC4, 8}, {"qv_AmbientColour", GL_FLOAT_VEC4, 1},
                             {"qv_LightingEnabled", GL_BOOL, 1}};
    driver.uniformLocations = {{"qv_Lights_Colour", 4}, {"qv_Lights_Colour[0]", 4}, {"qv_AmbientColour", 5},
                               {"qv_LightingEnabled", 6}};
    CShader shader;
    shader.sources[2] = "vertex";
    shader.sources[3] = "fragment";
    ASSERT_TRUE(Shader_Load(&shader));

    CallBuiltin("d3d_light_define_direction", {Real(3), Real(1), Real(0), Real(0), Real(0x00FF00)});
    // Light 4 is defined but never enabled, so that the values sent can show how a disabled light
    // is treated.
    CallBuiltin("d3d_light_define_direction", {Real(4), Real(1), Real(0), Real(0), Real(0xFFFFFF)});
    CallBuiltin("d3d_light_enable", {Real(3), Real(1)});
    CallBuiltin("d3d_light_define_ambient", {Real(0x000080)});
    CallBuiltin("d3d_set_lighting", {Real(1)});
    // Clearing the log here leaves just the calls made while the shader is applied.
    RecordingGL::Calls().clear();
    Shader_SetPending(&shader);
    Shader_ApplyPending();
    std::vector<double> colours, ambient;
    // The first argument is the uniform location and the values begin at the third, so location 4
    // collects the light colours and location 5 the ambient colour.
    for (const RecordingGL::Call& call : RecordingGL::CallsOf("Uniform4fv")) {
        std::vector<double> values(call.args.begin() + 2, call.args.end());
        if (call.args[0] == 4) colours = values;
        if (call.args[0] == 5) ambient = values;
    }
    // Eight lights of four components make 32 floats. Light 3 starts at 3 * 4 = 12 and is green,
    // while the disabled light 4, at 16, is sent as zeros and not with its white.
    ASSERT_EQ(colours.size(), 32u);
    EXPECT_EQ(std::vector<double>(colours.begin() + 12, colours.begin() + 16), (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(std::vector<double>(colours.begin() + 16, colours.begin() + 20), (std::vector<double>{0, 0, 0, 0}));
    ASSERT_EQ(ambient.size(), 4u);
    // 0x000080 has 128 in its low byte, which is red, so the first component is 128 / 255.
    EXPECT_NEAR(ambient[0], 128 / 255.0, 1e-6);
    EXPECT_EQ(RecordingGL::CountOf("Uniform1iv"), 1);
    // The shader is a local object, so it is unset before it goes out of scope and leaves no
    // pointer to it behind.
    Shader_SetPending(nullptr);
    Shader_ApplyPending();
}

// ---------------------------------------------------------------------------------------------------
// Models and the model file
// ---------------------------------------------------------------------------------------------------

class ModelFiles : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        Builtin_FreeAll();
        Init3DFunctions();
    }
    void TearDown() override
    {
        Model_FreeAll();
        Builtin_FreeAll();
        TempSaveArea::TearDown();
    }
    void WriteText(const std::string& path, const std::string& text)
    {
        // Binary mode keeps line breaks exactly as the test wrote them on any platform.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
};

TEST_F(ModelFiles, ASavedModelReloadsWithTheSameCommands)
{
    double id = CallBuiltin("d3d_model_create", {}).Real();
    CallBuiltin("d3d_model_primitive_begin", {Real(id), Real(4)});
    // 1.23456 has more decimals than the file keeps, so the reloaded value shows the rounding done
    // on saving.
    CallBuiltin("d3d_model_vertex_normal_texture_colour", {Real(id), Real(1.23456), Real(-2), Real(3), Real(0),
                                                             Real(0), Real(1), Real(0.5), Real(0.25), Real(16777215),
                                                             Real(0.5)});
    CallBuiltin("d3d_model_primitive_end", {Real(id)});
    // The last two arguments are the closed flag and the step count. Both are made whole numbers:
    // 0.7 becomes 1, and 24.5, halfway between two integers, goes to the even 24.
    CallBuiltin("d3d_model_cylinder", {Real(id), Real(0), Real(0), Real(0), Real(10), Real(10), Real(20), Real(1),
                                       Real(2), Real(0.7), Real(24.5)});
    EXPECT_EQ(CallBuiltin("d3d_model_save", {Real(id), Text("models/a.d3d")}).Real(), 1);
    std::ifstream in(SaveDir() + "models/a.d3d");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file opens with the version line and then the number of commands: begin, vertex, end and
    // cylinder make 4.
    EXPECT_EQ(text.substr(0, 6), "100\n4\n");
    // A command line is the kind, 11 for a cylinder, followed by its ten fields, each after a
    // blank, ten characters wide and with four decimals.
    EXPECT_NE(text.find("11     0.0000     0.0000     0.0000    10.0000    10.0000    20.0000     1.0000     2.0000     "
                        "1.0000    24.0000\n"),
              std::string::npos)
        << text;

    double other = CallBuiltin("d3d_model_create", {}).Real();
    EXPECT_EQ(CallBuiltin("d3d_model_load", {Real(other), Text("models/a.d3d")}).Real(), 1);
    // Later loads into the same model replace its commands in place, so this pointer stays usable
    // for the checks further down.
    const C3DModel* model = Model_Get(static_cast<int>(other));
    ASSERT_EQ(model->CommandCount(), 4);
    const SModelCommand& vertex = model->Command(1);
    EXPECT_EQ(vertex.kind, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR);
    EXPECT_FLOAT_EQ(vertex.field[0].f, 1.2346f);  // four decimals
    // Which member of a field holds the value depends on the command kind: colours, flags and step
    // counts are read as integers, coordinates as floats.
    EXPECT_EQ(vertex.field[8].i, 16777215);
    EXPECT_EQ(model->Command(3).field[8].i, 1);   // closed
    EXPECT_EQ(model->Command(3).field[9].i, 24);  // steps, rounded to even

    // Wrong kinds give -1 and a missing file 0.
    EXPECT_EQ(CallBuiltin("d3d_model_load", {Text("x"), Text("models/a.d3d")}).Real(), -1);
    // The missing-file message goes to standard output and not into an error report, so it is
    // captured there.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("d3d_model_load", {Real(other), Text("missing.d3d")}).Real(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("d3d_model_load - unable to find file missing.d3d\n"),
              std::string::npos);
    // A name that leaves the save area is refused.
    EXPECT_EQ(CallBuiltin("d3d_model_save", {Real(id), Text("../../escape.d3d")}).Real(), 0);

    // The save area is searched before the bundle.
    WriteText(root + "/assets/both.d3d", "100\n1\n1 0 0 0 0 0 0 0 0 0 0\n");
    // The two files state different command counts, 1 in the bundle and 2 in the save area, so the
    // count of 2 below tells which one was read.
    WriteText(SaveDir() + "both.d3d", "100\n2\n1 0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0 0\n");
    EXPECT_EQ(CallBuiltin("d3d_model_load", {Real(other), Text("both.d3d")}).Real(), 1);
    EXPECT_EQ(model->CommandCount(), 2);
    // A found file with another version line gives 1, an empty model and not a word.
    WriteText(SaveDir() + "old.d3d", "101\n1\n1 0 0 0 0 0 0 0 0 0 0\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("d3d_model_load", {Real(other), Text("old.d3d")}).Real(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The two commands loaded just before are gone as well: a refused version empties the model
    // and does not leave the old contents.
    EXPECT_EQ(model->CommandCount(), 0);

    // Destroying model 0 frees its id for the next model.
    CallBuiltin("d3d_model_destroy", {Real(0)});
    EXPECT_EQ(CallBuiltin("d3d_model_create", {}).Real(), 0);
}

// Each command line is stored as read: numbers it lacks are 0 and any kind is kept. Only a file without the
// version line, or one that ends before its stated count, is not read.
TEST(ModelFile, ReadsEveryCommandLineAsItIs)
{
    // The kind and its first number are 2000 blanks apart, which would break a reader that cuts
    // lines at a fixed length.
    const std::string longLine = "100\n1\n2" + std::string(2000, ' ') + " 7 0 0 0 0 0 0 0 0 0\n";
    struct Case {
        std::string text;
        bool loads;
        int commands;
        int lastKind;
        float lastFields[4];  // f1..f4 of the last command
    };
    // Blank lines and carriage returns between lines are skipped, a negative count acts as 0, and
    // a missing number never takes one from the next line. A count larger than the lines present
    // makes the whole file fail, even when the first lines were good, so no partly read model is
    // left.
    const Case cases[] = {
        {"100\n1\n2 1 2 3 0 0 0 0 0 0 0", true, 1, 2, {1, 2, 3, 0}},  // last line without a line break
        {"100\r\n\r\n2\r\n\n2 1 2 3 0 0 0 0 0 0 0\r\n\n1 0 0 0 0 0 0 0 0 0 0\n", true, 2, 1, {}},  // empty lines
        {"100\n0\n", true, 0, 0, {}},
        {"100\n-5\n", true, 0, 0, {}},
        {"100\n1\n2 1 2 3\n", true, 1, 2, {1, 2, 3, 0}},    // numbers missing: 0
        {"100\n1\n16 5 0 0 0 0 0 0 0 0 0\n", true, 1, 16, {5}},  // a kind no command has
        {"100\n1\n0 9 0 0 0 0 0 0 0 0 0\n", true, 1, 0, {9}},   // a primitive kind no primitive has
        {"100\n1\nx\n", true, 1, 0, {}},                     // nothing read: kind 0
        {longLine, true, 1, 2, {7}},                         // a line of any length
        {"  100\n1\n1 0 0 0 0 0 0 0 0 0 0\n", false, 0, 0, {}},  // the version line must be exactly 100
        {"101\n1\n1 0 0 0 0 0 0 0 0 0 0\n", false, 0, 0, {}},
        {"100\n3\n1 0 0 0 0 0 0 0 0 0 0\n", false, 0, 0, {}},   // ends before its last command
        {"100\n2147483647\n1 0 0 0 0 0 0 0 0 0 0\n", false, 0, 0, {}},
        {"", false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        C3DModel model;
        // The model starts with one command, so the cases that expect 0 commands also prove that
        // loading clears the old contents, whether it succeeds or fails.
        model.AddCommand(SModelCommand{MODEL_PRIMITIVE_END, {}});
        const char* reason = nullptr;
        testing::internal::CaptureStdout();
        bool loaded = model.LoadFromMemory(reinterpret_cast<const uint8_t*>(c.text.data()),
                                           static_cast<int>(c.text.size()), &reason);
        // The loader itself prints nothing; it hands a failure back through the return value and
        // the reason.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.text;
        EXPECT_EQ(loaded, c.loads) << c.text;
        ASSERT_EQ(model.CommandCount(), c.commands) << c.text;
        if (!loaded) EXPECT_NE(reason, nullptr) << c.text;
        // Without commands there is no last one to look at, so lastKind and lastFields are not
        // used for these cases.
        if (c.commands == 0) continue;
        const SModelCommand& last = model.Command(c.commands - 1);
        EXPECT_EQ(last.kind, c.lastKind) << c.text;
        for (int k = 0; k < 4; k++) EXPECT_EQ(last.field[k].f, c.lastFields[k]) << c.text << " f" << k + 1;
    }
}

// A model holds as many commands as its file states, beyond any round number.
TEST(ModelFile, ReadsEveryCommandItStates)
{
    const int count = 4000001;
    std::string text = "100\n" + std::to_string(count) + "\n";
    // Each command line is two bytes long, so the space is reserved once for the roughly 8 MB of
    // text.
    text.reserve(text.size() + size_t(count) * 2);
    // A line with nothing but its kind is a full command whose ten fields are 0, which keeps the
    // text small.
    for (int n = 0; n < count; n++) text += "1\n";
    C3DModel model;
    // The caller may pass null when it does not want the reason.
    EXPECT_TRUE(model.LoadFromMemory(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), nullptr));
    EXPECT_EQ(model.CommandCount(), count);
}

TEST_F(D3DGroup, ModelRecordingsAreMadeOncePerTextureAndRecoloured)
{
    int id = Model_Create();
    SModelCommand begin = {MODEL_PRIMITIVE_BEGIN, {}};
    // The primitive kind is stored as a float, like the other numbers of a command.
    begin.field[0].f = PR_TRIANGLELIST;
    Model_AddCommand(id, begin);
    for (int i = 0; i < 3; i++) {
        SModelCommand v = {MODEL_VERTEX, {}};
        v.field[0].f = static_cast<float>(i);
        Model_AddCommand(id, v);
    }
    // This vertex carries its own colour, red with full alpha, while the three before it take the
    // colour that is set when the model is drawn.
    SModelCommand own = {MODEL_VERTEX_COLOUR, {}};
    own.field[3].i = 0x0000FF;
    own.field[4].f = 1;
    Model_AddCommand(id, own);
    Model_AddCommand(id, SModelCommand{MODEL_PRIMITIVE_END, {}});

    Draw_SetColour(0x0000FF);
    Model_Draw(id, 0, 0, 0, -1);
    Model_Draw(id, 0, 0, 0, 5);
    Model_Draw(id, 0, 0, 0, -1);
    // Recordings are kept per texture: -1 and 5 make two, and the third drawing finds the one for
    // -1 again.
    EXPECT_EQ(Model_Get(id)->RecordingCount(), 2);

    // A vertex added after the first drawing does not reach the recordings until the model is cleared.
    Model_AddCommand(id, SModelCommand{MODEL_VERTEX, {}});
    EXPECT_EQ(Model_Get(id)->RecordingCount(), 2);

    // Drawn under blue, the vertices that follow the draw colour turn blue; the one of its own stays red.
    Draw_SetColour(0xFF0000);
    Model_Draw(id, 0, 0, 0, -1);
    const GraphicsRecorder* recording = Model_Get(id)->FindRecording(-1);
    ASSERT_NE(recording, nullptr);
    const SRecorderList& triangles = recording->List(RECORDER_TRIANGLES);
    // Three plain vertices and the coloured one make 4. The vertex added after the first drawing
    // would have made 5, so the old recording was recoloured and not built anew.
    ASSERT_EQ(triangles.count, 4);
    // The mask removes the alpha byte, leaving just the colour to compare.
    for (int i = 0; i < 3; i++) EXPECT_EQ(triangles.vertices[i].colour & 0xFFFFFFu, 0xFF0000u) << i;
    EXPECT_EQ(triangles.vertices[3].colour & 0xFFFFFFu, 0x0000FFu);
    EXPECT_NE(triangles.buffers, nullptr);  // uploaded again after the recolouring
    Model_Clear(id);
    EXPECT_EQ(Model_Get(id)->RecordingCount(), 0);
}

TEST_F(D3DGroup, AModelDrawnAfterItsTextureIsFreedDrawsUntextured)
{
    int id = Model_Create();
    SModelCommand begin = {MODEL_PRIMITIVE_BEGIN, {}};
    begin.field[0].f = PR_TRIANGLELIST;
    Model_AddCommand(id, begin);
    for (int i = 0; i < 3; i++) Model_AddCommand(id, SModelCommand{MODEL_VERTEX, {}});
    Model_AddCommand(id, SModelCommand{MODEL_PRIMITIVE_END, {}});
    int texture = GR_Texture_CreateEmpty(4, 4, false);
    ASSERT_GE(texture, 0);
    Model_Draw(id, 0, 0, 0, texture);
    // The recording holds the GL texture pointer itself, not only the id, and that pointer becomes
    // invalid when the texture is freed.
    EXPECT_EQ(Model_Get(id)->FindRecording(texture)->texture, GR_Texture_GetGLTexture(texture));
    GR_Texture_Free(texture);
    // The recording stays; the texture it was made with is gone, so nothing of it is read.
    Model_Draw(id, 0, 0, 0, texture);
    // The recording is still found under the old id, but its pointer must be looked up again at
    // each drawing and is now null.
    EXPECT_EQ(Model_Get(id)->FindRecording(texture)->texture, nullptr);
    Model_Clear(id);
}

TEST_F(D3DGroup, RecordingsUploadTheirTrianglesOnceAndBatchTheirLines)
{
    GraphicsRecorder recorder;
    SVertexNormal v[7] = {};
    recorder.AddPrimitive(PR_TRIANGLELIST, 6, v);
    recorder.AddPrimitive(PR_LINELIST, 5, v);
    recorder.Draw(0, 0, 0);
    recorder.Draw(1, 2, 3);
    // Uploads of the recording are static; the batch streams the lines through a buffer of its own.
    auto staticUploads = [] {
        // The fourth argument of BufferData is the usage hint; each comparison adds 1 for a static
        // upload and 0 for anything else.
        int n = 0;
        for (const RecordingGL::Call& call : RecordingGL::CallsOf("BufferData")) n += call.args[3] == GL_STATIC_DRAW;
        return n;
    };
    // One buffer belongs to the recording and one to the batch. The second drawing at another
    // offset makes no new buffer, because the offset goes into the world matrix and not into the
    // vertices.
    EXPECT_EQ(RecordingGL::CountOf("GenBuffers"), 2);
    EXPECT_EQ(staticUploads(), 1);
    int lines = 0, triangles = 0;
    // Draw calls are summed by mode, so the checks do not depend on how the batch splits its
    // flushes.
    for (const DrawCapture::Draw& d : Flushed()) {
        if (d.mode == GL_LINES) lines += d.count;
        if (d.mode == GL_TRIANGLES) triangles += d.count;
    }
    EXPECT_EQ(lines, 8);  // four of the five line vertices, twice
    // Six vertices, drawn twice.
    EXPECT_EQ(triangles, 12);

    // Recolouring drops the GPU copy, so the next drawing uploads again; the world matrix is put back.
    recorder.SetColour(0);
    recorder.Recolour(0x00FF00);
    recorder.Draw(0, 0, 0);
    EXPECT_EQ(staticUploads(), 2);
    float world[16];
    Graphics::GetMatrix(MATRIX_WORLD, world);
    // Element 12 is the x translation, which Draw changes while it works and has to restore.
    EXPECT_EQ(world[12], 0.0f);

    // Without buffer objects the triangles are drawn from memory in whole triangles.
    g_GraphicsCapabilities.bufferObjects = false;
    GraphicsRecorder memory;
    // Seven vertices hold two whole triangles, so 6 are drawn and the last one is left out.
    memory.AddPrimitive(PR_TRIANGLELIST, 7, v);
    DrawCapture::Draws().clear();
    memory.Draw(0, 0, 0);
    // The capability flag is global and is put back before the ASSERT below, which would leave the
    // test at once if it failed.
    g_GraphicsCapabilities.bufferObjects = true;
    ASSERT_FALSE(DrawCapture::Draws().empty());
    EXPECT_EQ(DrawCapture::Draws().front().count, 6);

    // A frozen-buffer draw of no vertices does not even flush the batch.
    SGLVertexBuffer glBuffer = {};
    ASSERT_TRUE(GLVertexBuffer_Create(&glBuffer, 36, 3, 0));
    GR_D3D_PrimitiveBegin(PR_TRIANGLELIST, -1);
    GR_D3D_Vertex(0, 0, 0);
    GR_D3D_Vertex(1, 0, 0);
    GR_D3D_Vertex(0, 1, 0);
    GR_D3D_PrimitiveEnd();
    GLVertexBuffer_Draw(PR_TRIANGLELIST, 0, 0, 36, nullptr, &glBuffer);
    // The three vertices of the triangle still wait in the batch; a flush would have emptied it.
    EXPECT_EQ(Graphics::BatchUsed(), 3);
    GLVertexBuffer_Release(&glBuffer);
    EXPECT_EQ(glBuffer.handle, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Vertex formats and buffers
// ---------------------------------------------------------------------------------------------------

double MakeFormat(std::initializer_list<const char*> adds)
{
    // Begin and end must stay paired, since an unfinished format makes the next begin report an
    // error. Only add builtins that take no arguments can be named here.
    CallBuiltin("vertex_format_begin", {});
    for (const char* add : adds) CallBuiltin(add, {});
    return CallBuiltin("vertex_format_end", {}).Real();
}

TEST_F(D3DGroup, VertexFormatsGetHandlesOffsetsAndLimits)
{
    double first = MakeFormat({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_textcoord"});
    double second = MakeFormat({"vertex_format_add_position_3d"});
    // Handles start at 16777216, which is 1 << 24, and count up from there, so a small number such
    // as 1 is never one of them.
    EXPECT_EQ(first, 16777216);
    EXPECT_EQ(second, 16777217);
    const SVertexFormat* f = VertexFormat_Get(static_cast<int>(first));
    ASSERT_NE(f, nullptr);
    // The position takes two floats, 8 bytes, and the colour 4, so the elements start at 0, 8 and
    // 12; the texture coordinate adds 8 and ends the stride at 20.
    EXPECT_EQ(f->elements[1].offset, 8u);
    EXPECT_EQ(f->elements[2].offset, 12u);
    EXPECT_EQ(f->stride, 20);
    EXPECT_EQ(f->usageBits, 7u);
    EXPECT_EQ(VertexFormat_Get(1), nullptr);
    // Exists answers true for an id that Get turns down with null, so a true answer does not
    // promise a format that can be read.
    EXPECT_TRUE(VertexFormat_Exists(1));

    CallBuiltin("vertex_format_delete", {Real(first)});
    CallBuiltin("vertex_format_delete", {Real(12345)});  // never given out: nothing
    // A deleted handle is used again, here by a format without elements, whose stride is 0.
    EXPECT_EQ(MakeFormat({}), 16777216);
    EXPECT_EQ(VertexFormat_Get(16777216)->stride, 0);

    CallBuiltin("vertex_format_begin", {});
    // 32 elements are the limit: these all fit, and the next add is reported.
    for (int i = 0; i < 32; i++) CallBuiltin("vertex_format_add_position", {});
    EXPECT_TRUE(Reports(ReportOf([] { CallBuiltin("vertex_format_add_position", {}); }),
                        "vertex_format_add_position(): Too many elements"));
    EXPECT_TRUE(Reports(ReportOf([] { CallBuiltin("vertex_format_begin", {}); }),
                        "vertex_format_begin(): Can't start a new format, still creating another one."));
    CallBuiltin("vertex_format_end", {});
    CallBuiltin("vertex_format_begin", {});
    EXPECT_TRUE(Reports(ReportOf([] { CallBuiltin("vertex_format_add_custom", {Real(7), Real(1)}); }),
                        "vertex_format_add_custom(): illegal types"));
    EXPECT_TRUE(Reports(ReportOf([] { CallBuiltin("vertex_format_add_custom", {Real(1), Real(15)}); }),
                        "vertex_format_add_custom(): illegal usage"));
    // Type 6 and usage 14 are the highest values accepted, one below the two refused just before.
    EXPECT_EQ(ReportOf([] { CallBuiltin("vertex_format_add_custom", {Real(6), Real(14)}); }), "");
    double custom = CallBuiltin("vertex_format_end", {}).Real();
    // The two refused adds left nothing behind in the open format.
    EXPECT_EQ(VertexFormat_Get(static_cast<int>(custom))->elementCount, 1);
    EXPECT_TRUE(Reports(ReportOf([] { CallBuiltin("vertex_format_end", {}); }),
                        "vertex_format_end(): Can't end format, you haven't started one yet."));
}

// The byte-order swap reverses each 4-byte component in place; a stride of 12 (a 2-D position and a colour).
TEST_F(D3DGroup, EndianSwapReversesEveryComponentWithinTheBounds)
{
    const SVertexFormat* f = VertexFormat_Get(int(MakeFormat({"vertex_format_add_position", "vertex_format_add_colour"})));
    ASSERT_EQ(f->stride, 12);
    // Three vertices of 12 bytes, each byte holding its own index, so a swapped word starting at i
    // shows i + 3 as its first byte.
    auto bytes = [] {
        std::vector<uint8_t> b(36);
        for (size_t i = 0; i < b.size(); i++) b[i] = uint8_t(i);
        return b;
    };
    // The first byte of each 4-byte word after the swap, word by word.
    auto firsts = [](const std::vector<uint8_t>& b) {
        std::vector<int> out;
        for (size_t i = 0; i < b.size(); i += 4) out.push_back(b[i]);
        return out;
    };
    // Words not swapped keep 0, 4, 8 and so on. With a start of 12 and a size of 36, five vertices
    // are cut to the two at 12 and 24. With wrapping, two vertices from 24 take the one at 24 and
    // then the one at 0, leaving the middle one alone. A size of -1 means no limit, but wrapping
    // has no length to wrap at then, so nothing is swapped.
    struct Case {
        const char* what;
        int count, start, size;
        bool wrap;
        std::vector<int> expected;
    } cases[] = {
        {"two vertices", 2, 0, -1, false, {3, 7, 11, 15, 19, 23, 24, 28, 32}},
        {"cut at the end of the data", 5, 12, 36, false, {0, 4, 8, 15, 19, 23, 27, 31, 35}},
        {"start beyond the data", 1, 40, 36, false, {0, 4, 8, 12, 16, 20, 24, 28, 32}},
        {"wrapped round to the start", 2, 24, 36, true, {3, 7, 11, 12, 16, 20, 27, 31, 35}},
        {"wrap without a size", 2, 0, -1, true, {0, 4, 8, 12, 16, 20, 24, 28, 32}},
        {"no vertices", 0, 0, 36, false, {0, 4, 8, 12, 16, 20, 24, 28, 32}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = bytes();
        VertexFormat_EndianSwap(f, b.data(), c.count, c.start, c.size, c.wrap);
        EXPECT_EQ(firsts(b), c.expected) << c.what;
    }
    std::vector<uint8_t> b = bytes();
    VertexFormat_EndianSwap(f, b.data(), 1, 0, 36, false);
    VertexFormat_EndianSwap(f, b.data(), 1, 0, 36, false);
    // This compares all bytes, so it also covers the inner bytes of each word, which the cases
    // above do not look at.
    EXPECT_EQ(b, bytes());  // twice is the identity
    VertexFormat_EndianSwap(f, nullptr, 1, 0, 36, false);  // no data: nothing
}

// A vertex buffer is made of any capacity the memory manager can hold; a larger one answers -1 without a
// report.
TEST_F(D3DGroup, VertexBuffersOfAnyCapacityTheMemoryManagerHolds)
{
    const double capacity = 268435457;  // 256 MiB and one byte
    double big = CallBuiltin("vertex_create_buffer_ext", {Real(capacity)}).Real();
    ASSERT_GE(big, 0);
    EXPECT_EQ(CallBuiltin("vertex_get_buffer_size", {Real(big)}).Real(), capacity);
    // Deleted at once, so the large block is not held for the rest of the test.
    CallBuiltin("vertex_delete_buffer", {Real(big)});
    // Starts at a value other than -1, so the check below sees the builtin's answer and not the
    // initial value.
    double none = 0;
    EXPECT_EQ(ReportOf([&] { none = CallBuiltin("vertex_create_buffer_ext", {Real(-1)}).Real(); }), "");
    EXPECT_EQ(none, -1);
}

TEST_F(D3DGroup, TheVertexBuilderPlacesEachValueInItsElement)
{
    double format = MakeFormat({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_textcoord"});
    double small = CallBuiltin("vertex_create_buffer_ext", {Real(10)}).Real();
    // A requested capacity of 10 is raised to 256, the smallest a buffer gets.
    EXPECT_EQ(CallBuiltin("vertex_get_buffer_size", {Real(small)}).Real(), 256);
    EXPECT_EQ(CallBuiltin("vertex_get_number", {Real(small)}).Real(), 0);

    double b = CallBuiltin("vertex_create_buffer", {}).Real();
    CallBuiltin("vertex_begin", {Real(b), Real(format)});
    // The texture coordinate is written first although it is the last element of the format: while
    // validating, a value goes to the offset of its element, not to the next free byte.
    CallBuiltin("vertex_texcoord", {Real(b), Real(0.5), Real(0.25)});
    CallBuiltin("vertex_position", {Real(b), Real(3), Real(4)});
    EXPECT_TRUE(Reports(ReportOf([&] { CallBuiltin("vertex_position", {Real(b), Real(3), Real(4)}); }),
                        "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"));
    EXPECT_TRUE(Reports(ReportOf([&] { CallBuiltin("vertex_end", {Real(b)}); }),
                        "vertex_end: Must finish writing vertex before end."));
    // The colour is the last element still missing, so this write completes the vertex and raises
    // the count to 1, whatever the order of the writes.
    CallBuiltin("vertex_colour", {Real(b), Real(0x0000FF), Real(1)});
    const SVertexBuffer* buffer = VertexBuffer_Get(static_cast<int>(b));
    EXPECT_EQ(buffer->vertexCount, 1);
    float xy[2], uv[2];
    // Copied out byte by byte, since the raw data is a byte array; the position is at offset 0 and
    // the texture coordinate at 12.
    std::memcpy(xy, buffer->data, 8);
    std::memcpy(uv, buffer->data + 12, 8);
    EXPECT_EQ(xy[0], 3.0f);
    EXPECT_EQ(uv[1], 0.25f);

    // vertex_argb turns 0xAARRGGBB into the bytes red, green, blue, alpha.
    CallBuiltin("vertex_float2", {Real(b), Real(1), Real(2)});  // the first free type-2 element: the position
    CallBuiltin("vertex_argb", {Real(b), Real(static_cast<double>(0x80FF0000u))});
    CallBuiltin("vertex_float2", {Real(b), Real(7), Real(8)});  // then the texture coordinate
    EXPECT_EQ(buffer->vertexCount, 2);
    // The second vertex starts one stride of 20 bytes in, with its colour at 8 and its texture
    // coordinate at 12.
    const uint8_t* second = buffer->data + 20;
    EXPECT_EQ(std::vector<int>(second + 8, second + 12), (std::vector<int>{0xFF, 0, 0, 0x80}));
    std::memcpy(uv, second + 12, 8);
    EXPECT_EQ(uv[0], 7.0f);

    CallBuiltin("vertex_colour", {Real(b), Real(0x00FF00), Real(1.5)});
    CallBuiltin("vertex_position", {Real(b), Real(0), Real(0)});
    CallBuiltin("vertex_texcoord", {Real(b), Real(0), Real(0)});
    // The third vertex starts at 40 and its colour at 40 + 8; alpha is the last of the four colour
    // bytes, hence 11.
    EXPECT_EQ(buffer->data[40 + 11], 255);  // alpha 1.5 is held at 255
    CallBuiltin("vertex_colour", {Real(b), Real(0x00FF00), Real(-1)});
    EXPECT_EQ(buffer->data[60 + 11], 0);
    EXPECT_TRUE(Reports(ReportOf([&] { CallBuiltin("vertex_normal", {Real(b), Real(0), Real(0), Real(1)}); }),
                        "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"));
    // The refused normal did not disturb the open vertex, so these two writes still complete it as
    // the fourth, and vertex_end is accepted.
    CallBuiltin("vertex_position", {Real(b), Real(0), Real(0)});
    CallBuiltin("vertex_texcoord", {Real(b), Real(0), Real(0)});
    CallBuiltin("vertex_end", {Real(b)});
    EXPECT_EQ(CallBuiltin("vertex_get_number", {Real(b)}).Real(), 4);
    EXPECT_TRUE(Reports(ReportOf([&] { CallBuiltin("vertex_submit", {Real(b), Real(6), Real(-1)}); }),
                        "vertex_submit: Primitive type error."));

    // A frozen buffer cannot be opened, ended or frozen again, but still counts its vertices.
    CallBuiltin("vertex_freeze", {Real(b)});
    EXPECT_TRUE(buffer->frozen);
    EXPECT_TRUE(Reports(ReportOf([&] { CallBuiltin("vertex_begin", {Real(b), Real(format)}); }),
                        "vertex_begin: Illegal vertex buffer specified."));
    EXPECT_TRUE(Reports(ReportOf([&] { CallBuiltin("vertex_end", {Real(b)}); }),
                        "vertex_end: Illegal vertex buffer specified."));
    EXPECT_TRUE(Reports(ReportOf([&] { CallBuiltin("vertex_freeze", {Real(b)}); }),
                        "vertex_freeze: Illegal vertex buffer specified."));
    EXPECT_EQ(CallBuiltin("vertex_get_number", {Real(b)}).Real(), 4);
    CallBuiltin("vertex_delete_buffer", {Real(b)});
    // The earlier pointer is dead after the deletion, so the buffer is looked up again by its id.
    EXPECT_EQ(VertexBuffer_Get(static_cast<int>(b)), nullptr);
}

TEST_F(D3DGroup, BuffersGrowAndComeFromByteBuffers)
{
    // Twelve bytes of position, 4 of colour and 8 of texture coordinate make a stride of 24.
    double f24 = MakeFormat({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_textcoord"});
    double b = CallBuiltin("vertex_create_buffer_ext", {Real(256)}).Real();
    CallBuiltin("vertex_begin", {Real(b), Real(f24)});
    for (int i = 0; i < 10000; i++) {
        CallBuiltin("vertex_position_3d", {Real(b), Real(i), Real(0), Real(0)});
        CallBuiltin("vertex_colour", {Real(b), Real(0), Real(1)});
        CallBuiltin("vertex_texcoord", {Real(b), Real(0), Real(0)});
    }
    const SVertexBuffer* buffer = VertexBuffer_Get(static_cast<int>(b));
    EXPECT_EQ(buffer->vertexCount, 10000);
    // 10000 vertices of 24 bytes need 240000, so the buffer has grown many times from its first
    // 256 bytes.
    EXPECT_GE(buffer->capacity, 240000u);
    float x;
    // The last vertex starts at 9999 * 24; finding its x intact shows that the offsets held
    // through the growth.
    std::memcpy(&x, buffer->data + 9999 * 24, 4);
    EXPECT_EQ(x, 9999.0f);

    int bytes = BufferPool_Create(100, BUFFER_GROW, 1);
    // Nothing was written to the byte buffer, so its used size is set by hand to give the
    // conversion 100 bytes to take.
    BufferPool_Get(bytes)->UpdateUsedSize(100, true);
    double copy = CallBuiltin("vertex_create_buffer_from_buffer", {Real(bytes), Real(f24)}).Real();
    // 100 / 24 gives 4 whole vertices. The 4 bytes left over are not counted as a vertex, but they
    // do stay in the used size of 100.
    EXPECT_EQ(CallBuiltin("vertex_get_number", {Real(copy)}).Real(), 4);
    EXPECT_EQ(VertexBuffer_Get(static_cast<int>(copy))->used, 100u);
    double ext = CallBuiltin("vertex_create_buffer_from_buffer_ext", {Real(bytes), Real(f24), Real(90), Real(2)}).Real();
    // The capacity follows the vertex count asked for, 2 * 24 = 48, although only 10 source bytes
    // remain after offset 90.
    EXPECT_EQ(VertexBuffer_Get(static_cast<int>(ext))->capacity, 48u);
    EXPECT_TRUE(Reports(ReportOf([&] {
                            CallBuiltin("vertex_create_buffer_from_buffer_ext", {Real(bytes), Real(f24), Real(0),
                                                                                 Real(-1)});
                        }),
                        "vertex_create_buffer_from_buffer_ext: could not create vertex buffer"));
    EXPECT_TRUE(Reports(ReportOf([&] { CallBuiltin("vertex_create_buffer_from_buffer", {Real(99), Real(f24)}); }),
                        "vertex_create_buffer_from_buffer: specified buffer doesn't exists"));
}

TEST_F(D3DGroup, ReleaseModeWritersAppendBlindlyAndTrustNothingOutside)
{
    double format = MakeFormat({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_textcoord",
                                "vertex_format_add_normal"});
    double b = CallBuiltin("vertex_create_buffer", {}).Real();
    CallBuiltin("vertex_begin", {Real(b), Real(format)});
    // The mode is global, so it has to be set back to validating before the test ends.
    VertexBuilder_SetValidating(false);
    CallBuiltin("vertex_normal", {Real(b), Real(0), Real(0), Real(1)});
    CallBuiltin("vertex_position", {Real(b), Real(1), Real(2)});
    CallBuiltin("vertex_texcoord", {Real(b), Real(0), Real(0)});
    // Three of the format's four elements are written. The writes may come in any order, since
    // this mode counts them without checking their kind.
    EXPECT_EQ(VertexBuffer_Get(static_cast<int>(b))->vertexCount, 0);
    CallBuiltin("vertex_colour", {Real(b), Real(0), Real(1)});
    EXPECT_EQ(VertexBuffer_Get(static_cast<int>(b))->vertexCount, 1);
    // Normal 12, position 8, texture coordinate 8 and colour 4 add up to exactly one stride of 32.
    EXPECT_EQ(VertexBuffer_Get(static_cast<int>(b))->used, 32u);
    // An id that names no buffer is left alone.
    CallBuiltin("vertex_position", {Real(500), Real(1), Real(2)});
    CallBuiltin("vertex_freeze", {Real(500)});
    CallBuiltin("vertex_submit", {Real(500), Real(4), Real(-1)});

    // Writes into a format without elements never complete a vertex.
    double empty = MakeFormat({});
    double e = CallBuiltin("vertex_create_buffer", {}).Real();
    CallBuiltin("vertex_begin", {Real(e), Real(empty)});
    CallBuiltin("vertex_position", {Real(e), Real(1), Real(2)});
    CallBuiltin("vertex_colour", {Real(e), Real(0), Real(1)});
    EXPECT_EQ(CallBuiltin("vertex_get_number", {Real(e)}).Real(), 0);
    // The bytes are still appended, 8 for the position and 4 for the colour, although no vertex is
    // counted.
    EXPECT_EQ(VertexBuffer_Get(static_cast<int>(e))->used, 12u);
    VertexBuilder_SetValidating(true);
    EXPECT_TRUE(Reports(ReportOf([] { CallBuiltin("vertex_position", {Real(500), Real(1), Real(2)}); }),
                        "VERTEX BUILDER: Illegal vertex buffer specified."));
}

// Release-mode writers append only the bytes of the value written, so counted vertices can take less than a
// stride each: a submit draws every counted vertex that lies inside the buffer's (zero-filled) memory.
TEST_F(D3DGroup, ReleaseModeSubmitDrawsTheCountedVerticesThatFitTheBuffer)
{
    double format = MakeFormat({"vertex_format_add_position", "vertex_format_add_textcoord"});  // stride 16
    VertexBuilder_SetValidating(false);
    const struct {
        const char* what;
        double bytes;  // asked for; -1 for the default buffer
    } cases[] = {{"default buffer", -1}, {"grown from the smallest buffer", 256}};
    for (const auto& c : cases) {
        double b = c.bytes < 0 ? CallBuiltin("vertex_create_buffer", {}).Real()
                               : CallBuiltin("vertex_create_buffer_ext", {Real(c.bytes)}).Real();
        CallBuiltin("vertex_begin", {Real(b), Real(format)});
        // The format has two elements, so two writes count as one vertex even though the colour is
        // not part of it. Each counted vertex adds 12 bytes, not the stride of 16.
        for (int i = 0; i < 100; i++) {
            CallBuiltin("vertex_position", {Real(b), Real(i), Real(0)});  // 8 bytes
            CallBuiltin("vertex_colour", {Real(b), Real(0), Real(1)});    // 4 bytes
        }
        CallBuiltin("vertex_end", {Real(b)});
        const SVertexBuffer* buffer = VertexBuffer_Get(static_cast<int>(b));
        ASSERT_EQ(buffer->vertexCount, 100) << c.what;
        // 100 * 12 = 1200 bytes are written, while drawing 100 vertices at stride 16 reads 1600.
        ASSERT_EQ(buffer->used, 1200u) << c.what;
        // The batch is emptied first, so its count afterwards is the number of vertices this
        // submit added.
        Graphics::ResetBatch();
        CallBuiltin("vertex_submit", {Real(b), Real(PR_POINTLIST), Real(-1)});
        int drawn = Graphics::BatchUsed();
        // Whole strides within the capacity set the limit, not the bytes used: 1200 / 16 would
        // allow just 75.
        EXPECT_EQ(drawn, std::min<int>(100, static_cast<int>(buffer->capacity / 16))) << c.what;
        // The default buffer has room for the full 1600 bytes; the one grown from 256 stops short
        // of that, so it exercises the limit.
        if (c.bytes < 0) EXPECT_EQ(drawn, 100);
        else EXPECT_LT(drawn, 100) << "the case must reach past the buffer's memory";
    }
    // Validation is switched back on for the tests that follow, which depend on its reports.
    VertexBuilder_SetValidating(true);
}

}  // namespace
