// Shader resources from the SHDR chunk of a data file written by tools/datafile: their registry, the
// damage checks of the chunk reader, the shader builtins' refusals, and a real driver drawing through a
// shader from the data file.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "DataFileBytes.h"
#include "RealGLFixture.h"
#include "ReportCapture.h"
#include "TestGameLink.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Shader/Shader_Main.h"
#include "Platform/MemoryManager.h"

namespace {

using namespace DataFile;

const char* const VERTEX =
    "#version 120\n"
    "attribute vec3 in_Position;\n"
    "attribute vec4 in_Colour;\n"
    "uniform mat4 qv_Matrices[5];\n"
    "void main() { gl_Position = qv_Matrices[4] * vec4(in_Position, 1.0); }\n";
const char* const FRAGMENT =
    "#version 120\n"
    "uniform vec4 u_tint;\n"
    "void main() { gl_FragColor = u_tint; }\n";

// A shader with extra data of version 2, an empty slot, and a second shader that does not compile.
Game ShaderGame()
{
    Game game;
    Shader tint;
    tint.name = "sh_tint";
    tint.vertex = VERTEX;
    tint.fragment = FRAGMENT;
    tint.attributes = {"in_Position", "in_Colour"};
    tint.version = 2;
    Shader broken;
    broken.name = "sh_broken";
    broken.vertex = VERTEX;
    broken.fragment = "this is not a shading language";
    game.shaders = {tint, std::nullopt, broken};
    Object thing;
    thing.name = "sh_tint_object";
    game.objects = {thing};
    return game;
}

// Loads the bytes as the game's data file; the loader's verdict.
bool Load(const std::vector<uint8_t>& bytes)
{
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, false));
    std::memcpy(data, bytes.data(), bytes.size());
    Runner_SetGameData(data, uint32_t(bytes.size()));
    testing::internal::CaptureStdout();
    bool loaded = ProcessChunks(data, uint32_t(bytes.size()));
    testing::internal::GetCapturedStdout();
    return loaded;
}

void Unload()
{
    Shader_FreeAll();
    FreeGameData();
    DataFile_ClearFault();
}

class ShaderResources : public testing::Test {
protected:
    void SetUp() override
    {
        TestGameLink_Install();
        Run_ChainedGame = false;
        Builtin_FreeAll();
        InitResourceFunctions();
        InitShaderFunctions();
    }

    void TearDown() override
    {
        Unload();
        Builtin_FreeAll();
        TestGameLink_Remove();
    }
};

TEST_F(ShaderResources, EntriesAreReadInOrderAndAnEmptySlotTakesNoIndex)
{
    ASSERT_TRUE(Load(Bytes(ShaderGame())));
    ASSERT_EQ(Shader_ResourceCount(), 2);
    const CShader* tint = Shader_Resource(0);
    EXPECT_STREQ(tint->name, "sh_tint");
    EXPECT_EQ(tint->type, 1);  // the extra-data bit is not part of the type
    EXPECT_STREQ(tint->sources[2], VERTEX);
    EXPECT_STREQ(tint->sources[3], FRAGMENT);
    EXPECT_EQ(tint->sources[0], nullptr);
    ASSERT_EQ(tint->attributeCount, 2);
    EXPECT_STREQ(tint->attributeNames[1], "in_Colour");
    EXPECT_EQ(Shader_Resource(1)->index, 1);
    EXPECT_STREQ(Shader_Resource(1)->name, "sh_broken");
    EXPECT_EQ(Shader_Find("sh_broken"), 1);
    EXPECT_EQ(Shader_Find("SH_BROKEN"), -1);

    // Without a graphics back end no shader is built: each keeps its index with an error text.
    EXPECT_STREQ(tint->errorText, "Invalid shader");
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {Real(0)}).Real(), 0.0);

    // A shader's name is found by asset_get_index only (asset_get_type has no shader code).
    EXPECT_EQ(CallBuiltin("asset_get_index", {Text("sh_broken")}).Real(), 1.0);
    EXPECT_EQ(CallBuiltin("asset_get_type", {Text("sh_broken")}).Real(), -1.0);
    // Script text compiled at run time reads a shader's name as its index.
    Value constant;
    EXPECT_TRUE(Code_Constant_Lookup("sh_broken", &constant));
    EXPECT_EQ(constant.real, 1.0);
    EXPECT_EQ(CallBuiltin("asset_get_index", {Text("sh_tint_object")}).Real(), 0.0);
}

// The attribute count has no bound of its own: a list of any length that lies in the file is read.
TEST_F(ShaderResources, AnEntryOfManyAttributesLoads)
{
    Game game = ShaderGame();
    game.shaders[0]->attributes.clear();
    for (int i = 0; i < 300; i++) game.shaders[0]->attributes.push_back("in_A" + std::to_string(i));
    ASSERT_TRUE(Load(Bytes(game))) << DataFile_FaultText();
    ASSERT_EQ(Shader_Resource(0)->attributeCount, 300);
    EXPECT_STREQ(Shader_Resource(0)->attributeNames[299], "in_A299");
}

TEST_F(ShaderResources, DamagedEntriesStopTheLoadWithAMessage)
{
    const std::vector<uint8_t> good = Bytes(ShaderGame());
    const size_t body = ChunkBody(good, "SHDR");
    ASSERT_NE(body, 0u);
    const uint32_t firstEntry = Get32(good, body + 4);
    struct SCase {
        const char* what;
        size_t at;
        uint32_t value;
        const char* message;
    };
    const SCase cases[] = {
        {"entry beyond the file", body + 4, 0xFFFFFF00u, "a shader entry"},
        {"count beyond the chunk", body, 1000, "SHDR"},
        {"name beyond the file", firstEntry, 0xFFFFFFF0u, "a shader name"},
        {"source beyond the file", firstEntry + 8 + 4 * 2, uint32_t(good.size()), "a shader text"},
        {"attribute count huge", firstEntry + 0x28, 0x40000000u, "attributes"},
        {"attribute list beyond the file", firstEntry + 0x28, 200, "attribute"},
        {"data block beyond the file", firstEntry + 0x2C + 8 + 4, 0xFFFFFFF0u, "a shader data block"},
    };
    for (const SCase& c : cases) {
        std::vector<uint8_t> bytes = good;
        Put32(bytes, c.at, c.value);
        EXPECT_FALSE(Load(bytes)) << c.what;
        std::string fault = DataFile_FaultText() != nullptr ? DataFile_FaultText() : "";
        EXPECT_NE(fault.find("Damaged data file"), std::string::npos) << c.what << ": " << fault;
        EXPECT_NE(fault.find(c.message), std::string::npos) << c.what << ": " << fault;
        Unload();
    }
}

TEST_F(ShaderResources, BuiltinsRefuseBadHandlesCountsAndKinds)
{
    ASSERT_TRUE(Load(Bytes(ShaderGame())));
    EXPECT_NE(ReportOf([] { CallBuiltin("shader_set", {Real(2)}); }).find("Illegal shader handle"), std::string::npos);
    EXPECT_NE(ReportOf([] { CallBuiltin("shader_set", {Text("sh_tint")}); }).find("Illegal argument type"),
              std::string::npos);
    EXPECT_NE(ReportOf([] { CallBuiltin("shader_is_compiled", {Real(-1)}); }).find("Illegal shader handle"),
              std::string::npos);
    EXPECT_NE(ReportOf([] { CallBuiltin("shader_get_uniform", {Real(0), Real(3)}); }).find("Illegal argument type"),
              std::string::npos);
    EXPECT_NE(ReportOf([] { CallBuiltin("shader_set_uniform_f", {Real(0)}); })
                  .find("shader_set_uniform_f: Illegal argument count"),
              std::string::npos);
    EXPECT_NE(ReportOf([] { CallBuiltin("shader_set_uniform_i", {Real(0), Real(1), Real(2), Real(3), Real(4), Real(5)}); })
                  .find("shader_set_uniform_i: Illegal argument count"),
              std::string::npos);
    EXPECT_NE(ReportOf([] { CallBuiltin("shader_set_uniform_f_array", {Real(0), Real(1)}); })
                  .find("Illegal argument type"),
              std::string::npos);
    // The array and matrix setters check no argument count, and read an array element of any kind:
    // numbers as they are, anything else as 0, never ending the game.
    Value array = Value_MakeUndefined();
    for (int i = 15; i >= 0; i--) {
        Value element = i == 1 ? Value_MakeUndefined() : i == 2 ? Value_MakeString("2") : Value_MakeReal(1.5);
        ValueArray_SetElement(&array, &element, i);
        Value_Free(&element);
    }
    const std::pair<const char*, int> calls[] = {{"shader_set_uniform_i_array", 3},
                                                 {"shader_set_uniform_f_array", 3},
                                                 {"shader_set_uniform_matrix", 3},
                                                 {"shader_set_uniform_matrix_array", 2}};
    for (const auto& call : calls) {
        const char* name = call.first;
        Value args[3] = {Value_MakeReal(0.0), array, Value_MakeReal(1.0)};
        Value result = Value_MakeReal(0.0);
        std::string report = ReportOf([&] { CallBuiltinOn(name, &result, call.second, args); });
        EXPECT_EQ(report.find("argument count"), std::string::npos) << name << ": " << report;
        EXPECT_EQ(report.find("incorrect type"), std::string::npos) << name << ": " << report;
        EXPECT_EQ(result.real, -1.0) << name;
    }
    Value_Free(&array);
    // No pending shader: shader_set(-1) only sets its result.
    EXPECT_EQ(ReportOf([] { EXPECT_EQ(CallBuiltin("shader_set", {Real(-1)}).Real(), -1.0); }), "");
    EXPECT_EQ(Shader_Pending(), nullptr);
    // Texel sizes of values that name no texture stay 1; stage 9 is left alone.
    EXPECT_EQ(CallBuiltin("texture_get_texel_width", {Real(-1)}).Real(), 1.0);
    EXPECT_EQ(CallBuiltin("texture_get_texel_height", {Real(12345678)}).Real(), 1.0);
    EXPECT_EQ(ReportOf([] { CallBuiltin("texture_set_stage", {Real(9), Real(-1)}); }), "");
}

// shader_reset is registered with no arguments, so that script text can call it in the one form its routine
// accepts; the compiled game calls it by slot in the same form.
TEST_F(ShaderResources, ShaderResetTakesNoArguments)
{
    for (const auto& [text, compiles] : {std::pair{"shader_reset();", true}, std::pair{"shader_reset(1);", false}}) {
        CCode* code = CCode::CCodeFromText(text, false);
        EXPECT_EQ(code->Compile("test"), compiles) << text;
        delete code;
    }
    double result = 0.0;
    EXPECT_EQ(ReportOf([&] { result = CallBuiltin("shader_reset", {}).Real(); }), "");
    EXPECT_EQ(result, -1.0);
    // A call with an argument (only a native caller can make one) is refused by the routine itself.
    EXPECT_NE(ReportOf([] {
                  Value result = Value_MakeReal(0.0), argument = Value_MakeReal(0.0);
                  RoutineOf("shader_reset")(&result, nullptr, nullptr, 1, &argument);
              }).find("shader_reset: Illegal argument count"),
              std::string::npos);
}

// A real driver: the data file's shader draws a rectangle in the colour its uniform is given, and
// shader_reset gives the drawing back to the built-in programs.
class ShaderResourcesRealGL : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
        TestGameLink_Install();
        Run_ChainedGame = false;
        Builtin_FreeAll();
        InitShaderFunctions();
        // The built-in programs sample the base texture: a white pixel stands in for "no texture".
        Graphics_ResetActiveTexture();
        glGenTextures(1, &m_White);
        glBindTexture(GL_TEXTURE_2D, m_White);
        const uint32_t white = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Draw_ResetState();
        GR_D3D_TransformSetIdentity();
        GR_D3D_SetProjectionOrtho(0, 0, RealGL::SIZE, RealGL::SIZE, 0);
    }

    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) {
            CallBuiltin("shader_reset", {});
            glDeleteTextures(1, &m_White);
            Unload();
            Builtin_FreeAll();
            TestGameLink_Remove();
        }
        RealGL::Fixture::TearDown();
    }

    static uint32_t RoomPixel(int x, int y) { return Pixel(x, RealGL::SIZE - 1 - y); }

    GLuint m_White = 0;
};

TEST_F(ShaderResourcesRealGL, ARectangleDrawnThroughTheDataFileShaderTakesItsUniformColour)
{
    ASSERT_TRUE(Load(Bytes(ShaderGame())));
    EXPECT_EQ(CallBuiltin("shaders_are_supported", {}).Real(), 1.0);
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {Real(0)}).Real(), 1.0);
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {Real(1)}).Real(), 0.0);

    Graphics::ClearAll(int(0xFF000000u));
    CallBuiltin("shader_set", {Real(0)});
    EXPECT_EQ(Shader_Current, Shader_Resource(0));
    double tint = CallBuiltin("shader_get_uniform", {Real(0), Text("u_tint")}).Real();
    ASSERT_GE(tint, 0.0);
    EXPECT_EQ(CallBuiltin("shader_get_uniform", {Real(0), Text("u_missing")}).Real(), -1.0);
    CallBuiltin("shader_set_uniform_f", {Real(tint), Real(0), Real(1), Real(0), Real(1)});
    Draw_SetColour(0x0000FF);
    Draw_Rectangle(4, 4, 19, 19, false);
    // A uniform change draws what is queued first: this rectangle is blue, the first stays green.
    CallBuiltin("shader_set_uniform_f", {Real(tint), Real(0), Real(0), Real(1), Real(1)});
    Draw_Rectangle(24, 4, 39, 19, false);
    CallBuiltin("shader_reset", {});
    EXPECT_EQ(Shader_Current, nullptr);
    Draw_Rectangle(44, 4, 59, 19, false);  // the built-in program: the draw colour, red
    Graphics::Flush();

    EXPECT_EQ(RoomPixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(RoomPixel(30, 10), 0xFFFF0000u);
    EXPECT_EQ(RoomPixel(50, 10), 0xFF0000FFu);
    EXPECT_EQ(RoomPixel(10, 30), 0xFF000000u);
}

}  // namespace
