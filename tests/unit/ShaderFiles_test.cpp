// Script shader programs built from files (save area before bundle) and the render-state dump.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/ShaderManagerM.h"
#include "RealGLFixture.h"
#include "TempSaveArea.h"

namespace {

const char* const VERTEX =
    "attribute vec3 in_Position;\n"
    "void main() { gl_Position = qv_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * vec4(in_Position, 1.0); }\n";
const char* const FRAGMENT = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

class ShaderFiles : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        GLFunctions_UseSystem();
        // GTEST_SKIP returns from SetUp at once, so the initialised flag is not set and the test
        // body does not run. TearDown still runs, which is why it checks the context again.
        if (RealGL::Context().context == EGL_NO_CONTEXT) GTEST_SKIP() << RealGL::Context().failure;
        Graphics::SetInitialised();
    }

    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) Shader_DeleteAll();
        TempSaveArea::TearDown();
    }
};

TEST_F(ShaderFiles, BuildFromTheBundleAndTheSaveAreaWithTheSharedHeader)
{
    // The vertex program uses the shared header's matrices without declaring them.
    WriteRaw(root + "/assets/red.vsh", VERTEX);
    // Each source lies in one place only, the vertex program in the bundle and the fragment
    // program here, so a valid index shows that the two names are looked up separately.
    WriteRaw(SaveDir() + "red.fsh", FRAGMENT);
    int index = Shader_LoadFromFiles("red.vsh", "red.fsh");
    EXPECT_GE(index, 0);

    // A broken save-area copy is taken before a good bundle file of the same name.
    WriteRaw(root + "/assets/red.fsh", FRAGMENT);
    // Replaces the working fragment program saved above; the -1 below shows that a failed build
    // does not fall back to the bundle.
    WriteRaw(SaveDir() + "red.fsh", "this is not GLSL");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Shader_LoadFromFiles("red.vsh", "red.fsh"), -1);
    testing::internal::GetCapturedStdout();
}

TEST_F(ShaderFiles, MissingFilesAndNullNamesGiveMinusOne)
{
    // The vertex file exists, so the first call can fail only on the fragment name.
    WriteRaw(root + "/assets/red.vsh", VERTEX);
    EXPECT_EQ(Shader_LoadFromFiles("red.vsh", "missing.fsh"), -1);
    EXPECT_EQ(Shader_LoadFromFiles(nullptr, "red.fsh"), -1);
    EXPECT_EQ(Shader_LoadFromFiles("red.vsh", nullptr), -1);
}

TEST(RenderStateDump, WritesTheRequestedStatesOneToThirtyTwo)
{
    CRenderStateManager states;
    states.SetRenderState(1, 7);
    states.SetRenderState(RS_STENCILWRITEMASK, 0x55);
    // Starts at 16 bytes, while the dump needs 32 * 4 = 128, so the write has to grow it.
    Buffer_Standard buffer(16, 1, 1);  // a growing buffer
    EXPECT_EQ(states.WriteStates(&buffer), 32);
    ASSERT_EQ(buffer.GetUsedSize(), 32 * 4);
    int32_t words[32];
    std::memcpy(words, buffer.GetData(), sizeof words);
    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(words[31], 0x55);
    // State n lies in word n - 1: state 2 in words[1], state 31 in words[30]. These were not set
    // above, so they are compared with what the manager reports.
    for (int state = 2; state < 32; state++) EXPECT_EQ(words[state - 1], states.GetRenderState(state)) << state;
}

}  // namespace
