// The profiler's call tree of a frame (builtins inside the code that called them, inside the step), its
// debugger block and frame records, and the dump file; the debug overlay's frame rate, text metrics and
// timing bars drawn on a real driver.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Platform/EmbeddedData.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "RealGLFixture.h"
#include "RunnerWorld.h"

namespace {

void Tick(Value* result, CInstance*, CInstance*, int, Value*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Value_SetReal(result, 1);
}

class Profiler : public RunnerWorld {
protected:
    void SetUp() override
    {
        RunnerWorld::SetUp();
        InitBuiltinVariables();
        Variable_Init();
        VM_Init();
        Code_Constant_Init();
        if (!Function_FindId("prof_tick", &m_tick)) {
            Builtin_Add("prof_tick", Tick, 0);
            Function_FindId("prof_tick", &m_tick);
        }
        m_self = AddInstance(AddObject());
        m_code = CCode::CCodeFromText("prof_tick(); prof_tick();", false);
        ASSERT_TRUE(m_code->Compile("Object.profiled.Step"));
    }

    void TearDown() override
    {
        g_Profiler.Shutdown();
        delete m_code;
        Code_Constant_FreeAll();
        VM_Shutdown();
        Variable_Shutdown();
        RunnerWorld::TearDown();
    }

    // One frame as the frame loop runs it: the step around the code.
    void Frame(bool withCode = true)
    {
        g_Profiler.StartFrame();
        if (Profiler_Active) g_Profiler.BeginStep();
        if (withCode) {
            Value result;
            Code_Execute(m_self, m_self, m_code, &result);
            Value_Free(&result);
        }
        if (Profiler_Active) g_Profiler.EndStep();
        g_Profiler.EndFrame();
    }

    int m_tick = -1;
    CInstance* m_self = nullptr;
    CCode* m_code = nullptr;
};

uint32_t Key(int kind, int id) { return uint32_t(kind) << 28 | (uint32_t(id) & 0x0FFFFFFFu); }

TEST_F(Profiler, TheSoundTickIsASectionOfTheFrameUnlessAudioIsOff)
{
    g_Profiler.Init(nullptr, 0);
    g_Profiler.SetEnabled(true);
    auto soundSections = [] {
        int found = 0;
        for (int i = 0; i < g_Profiler.GetEntryCount(); i++) {
            const SProfileEntry* entry = g_Profiler.GetEntry(i);
            if (entry->key != Key(PROFILE_KIND_SECTION, PROFILE_SECTION_SOUND_TICK)) continue;
            EXPECT_STREQ(g_Profiler.NameOf(entry->key), "[SoundTick]");
            found++;
        }
        return found;
    };
    bool noAudio = g_CommandLine.noAudio;
    g_CommandLine.noAudio = false;
    g_Profiler.StartFrame();
    SoundTick();
    g_Profiler.EndFrame();
    EXPECT_EQ(soundSections(), 1);
    g_Profiler.Shutdown();
    g_Profiler.Init(nullptr, 0);
    g_Profiler.SetEnabled(true);
    g_CommandLine.noAudio = true;
    g_Profiler.StartFrame();
    SoundTick();
    g_Profiler.EndFrame();
    EXPECT_EQ(soundSections(), 0);
    g_CommandLine.noAudio = noAudio;
}

TEST_F(Profiler, CallTreeOfAFrameNamesItsCallsAndAddsUp)
{
    g_Profiler.Init(nullptr, 0);
    Frame();  // not enabled: nothing is measured
    EXPECT_EQ(g_Profiler.GetFrameCount(), 0);
    g_Profiler.SetEnabled(true);
    Frame();
    ASSERT_EQ(g_Profiler.GetEntryCount(), 4);
    const SProfileEntry* root = g_Profiler.GetEntry(0);
    const SProfileEntry* step = g_Profiler.GetEntry(root->firstChild);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->key, Key(PROFILE_KIND_SECTION, PROFILE_SECTION_DO_A_STEP));
    const SProfileEntry* code = g_Profiler.GetEntry(step->firstChild);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->key >> 28, uint32_t(PROFILE_KIND_CODE));
    EXPECT_EQ(code->calls, 1u);
    const SProfileEntry* builtin = g_Profiler.GetEntry(code->firstChild);
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->key, Key(PROFILE_KIND_BUILTIN, m_tick));
    EXPECT_EQ(builtin->calls, 2u);
    EXPECT_EQ(builtin->nextSibling, -1);
    EXPECT_STREQ(g_Profiler.NameOf(builtin->key), "prof_tick");
    EXPECT_STREQ(g_Profiler.NameOf(step->key), "[DoAStep]");
    // A marker's time holds the markers nested in it; the step lies inside the frame.
    EXPECT_GE(builtin->time, 2000u);
    EXPECT_LE(builtin->time, code->time);
    EXPECT_LE(code->time, step->time);
    EXPECT_LE(g_Profiler.GetStepTotal(), g_Profiler.GetFrameTotal());
    EXPECT_LE(step->time, g_Profiler.GetFrameTotal());

    // The debugger's block: totals, the four entries, then the frame record of 3 + 3 x 4 words.
    Frame(false);
    Buffer_Standard block(64, BUFFER_GROW, 1);
    g_Profiler.WriteDebuggerData(&block);
    block.Seek(0, 0);
    EXPECT_EQ(block.ReadS32(), 2);
    block.Seek(1, 12);
    EXPECT_EQ(block.ReadS32(), 4);
    block.Seek(1, 4 * 5 * 4);
    EXPECT_EQ(block.ReadU32(), 1u);
    block.Seek(1, 8);
    EXPECT_EQ(block.ReadU32(), 4u);  // the first record's entry count
    // Read and reset: the next block of a frame with only the root holds a three-word record.
    EXPECT_EQ(g_Profiler.GetFrameCount(), 0);
    g_Profiler.StartFrame();
    g_Profiler.EndFrame();
    Buffer_Standard next(64, BUFFER_GROW, 1);
    g_Profiler.WriteDebuggerData(&next);
    EXPECT_EQ(next.GetPosition(), 4 + 12 + 4 + 4 + 12);
}

// Sprite drawing and the pixel-exact collision test each open their own section, also when they have
// nothing to draw or test.
TEST_F(Profiler, SpriteDrawingAndPreciseCollisionOpenTheirSections)
{
    g_Profiler.Init(nullptr, 0);
    g_Profiler.SetEnabled(true);
    g_Profiler.StartFrame();
    CSprite empty;
    empty.Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    empty.DrawSimple(0, 0, 0);
    const int box[4] = {0, 0, 0, 0};
    EXPECT_FALSE(PreciseCollision(&empty, 0, box, 0, 0, 1, 1, 0, &empty, 0, box, 0, 0, 1, 1, 0));
    g_Profiler.EndFrame();
    std::vector<std::string> sections;
    for (int at = g_Profiler.GetEntry(0)->firstChild; at != -1; at = g_Profiler.GetEntry(at)->nextSibling)
        sections.push_back(g_Profiler.NameOf(g_Profiler.GetEntry(at)->key));
    std::sort(sections.begin(), sections.end());
    EXPECT_EQ(sections, (std::vector<std::string>{"[PreciseCollision]", "[SpriteDrawSimple]", "[SpriteDraw]"}));
}

TEST_F(Profiler, DumpFileListsEachCallOnceSortedByTime)
{
    std::string path = testing::TempDir() + "profile_dump.txt";
    std::remove(path.c_str());
    g_Profiler.Init(path.c_str(), 0);
    Frame();
    // A debugger asking for its block meanwhile gets the counts so far with no records, and resets nothing.
    Buffer_Standard block(64, BUFFER_GROW, 1);
    g_Profiler.WriteDebuggerData(&block);
    block.Seek(0, 0);
    EXPECT_EQ(block.ReadS32(), 1);
    block.Seek(1, 12);
    int entries = block.ReadS32();
    block.Seek(1, entries > 1 ? entries * 20 : 0);
    EXPECT_EQ(block.ReadU32(), 0u);
    Frame();
    g_Profiler.Finish();
    std::ifstream in(path);
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    std::string dump = text.str();
    EXPECT_NE(dump.find(" (Linux)\n\n"), std::string::npos);
    EXPECT_NE(dump.find("Frame Count:                   2\n"), std::string::npos);
    EXPECT_NE(dump.find("CALL"), std::string::npos);
    size_t step = dump.find("[DoAStep]"), tick = dump.find("prof_tick ");
    ASSERT_NE(step, std::string::npos);
    ASSERT_NE(tick, std::string::npos);
    EXPECT_LT(step, tick);  // the step's time holds the builtin's
    // Two calls in each of two frames: one call per frame... twice.
    EXPECT_NE(dump.find("2.000\n", tick), std::string::npos);
}

// A bare dump file name goes into the save area; one the save area cannot hold is no name at all, and the
// dump says it failed to open it.
TEST_F(Profiler, ADumpFileNameTheSaveAreaCannotHoldFailsToOpen)
{
    std::string name(1100, 'p');
    g_Profiler.Init(name.c_str(), 0);
    Frame();
    testing::internal::CaptureStdout();
    g_Profiler.Finish();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Dumping profile data to \n...FAILED to open file\n");
}

TEST(DebugOverlay, FrameRateComesFromTheTotalSection)
{
    DebugOverlay_Flags() = 0;
    TimingStack_BeginFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DebugOverlay_EndFrame();
    const STimingRecord* total = TimingStack_Record(0);
    ASSERT_NE(total, nullptr);
    EXPECT_STREQ(total->name, "Total");
    EXPECT_GE(total->end - total->start, 5000);
    EXPECT_GT(DebugOverlay_FrameRate, 0.0f);
    EXPECT_LE(DebugOverlay_FrameRate, 200.0f);
    // A section still open at the frame end is closed there; a pop with nothing open does nothing.
    TimingStack_BeginFrame();
    TimingStack_Push(0xFF0000FFu, "Open");
    DebugOverlay_EndFrame();
    EXPECT_GE(TimingStack_Record(1)->end, TimingStack_Record(1)->start);
    TimingStack_Pop();
}

// The timing bars and text on a real driver.
class OverlayRealGL : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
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
        EmbeddedData_SetTable(EmbeddedData_BuiltInTable());
        DebugOverlay_Init();
    }

    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) glDeleteTextures(1, &m_White);
        RealGL::Fixture::TearDown();
    }

    static uint32_t RoomPixel(int x, int y) { return Pixel(x, RealGL::SIZE - 1 - y); }

    GLuint m_White = 0;
};

// Waits on the clock rather than sleeping, so that a loaded machine stretches the sections less.
void Spin(int64_t microseconds)
{
    int64_t start = Clock_GetMicroseconds();
    while (Clock_GetMicroseconds() - start < microseconds) {
    }
}

bool Near(uint32_t a, uint32_t b)
{
    for (int i = 0; i < 4; ++i) {
        int d = int((a >> (8 * i)) & 0xFF) - int((b >> (8 * i)) & 0xFF);
        if (d < -3 || d > 3) return false;
    }
    return true;
}

TEST_F(OverlayRealGL, TimingBarsAreDrawnAcrossTheWidth)
{
    const uint32_t red = 0xFF0000FFu, green = 0xFF00FF00u;
    TimingStack_BeginFrame();
    TimingStack_Push(red, "First");
    Spin(6000);
    TimingStack_Pop();
    TimingStack_Push(green, "Second");
    Spin(6000);
    TimingStack_Pop();
    TimingStack_Pop();  // Total
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    DebugOverlay_DrawTimingBars(RealGL::SIZE);
    Graphics::Flush();
    // The middle of each bar, where the records put it (a fifteenth of a second across the width).
    auto middle = [](int index) {
        const STimingRecord* first = TimingStack_Record(0);
        const STimingRecord* r = TimingStack_Record(index);
        double x0 = double(r->start - first->start) / 66666.664 * RealGL::SIZE;
        double x1 = double(r->end - first->start) / 66666.664 * RealGL::SIZE;
        return int((x0 + x1) / 2);
    };
    int a = middle(1), b = middle(2);
    if (b >= RealGL::SIZE - 1) GTEST_SKIP() << "the machine was held far too long to place the bars";
    // The ticks stand at every sixteenth pixel boundary and may light the column on either side of it; the
    // bars (each some six pixels wide) are sampled a column away from them.
    auto awayFromTicks = [](int x) { return x % 16 == 0 ? x + 1 : x % 16 == 15 ? x - 1 : x; };
    a = awayFromTicks(a);
    b = awayFromTicks(b);
    EXPECT_TRUE(Near(RoomPixel(a, 15), red)) << std::hex << RoomPixel(a, 15);
    EXPECT_TRUE(Near(RoomPixel(b, 15), green)) << std::hex << RoomPixel(b, 15);
    EXPECT_EQ(RoomPixel(a, 25), 0xFF000000u);  // below the bars
    // A tick above them.
    EXPECT_TRUE(Near(RoomPixel(16, 9), 0xFFFFFFFFu) || Near(RoomPixel(15, 9), 0xFFFFFFFFu))
        << std::hex << RoomPixel(15, 9) << " " << RoomPixel(16, 9);
}

TEST_F(OverlayRealGL, TextAdvancesByGlyphWidthsAndTabs)
{
    Overlay_BeginDraw();
    // A glyph advances 10 pixels, the blank 7; a tab moves to the next multiple of 64.
    EXPECT_EQ(DebugOverlay_DrawText(0, 0, 1, 1, 0xFFFFFFFFu, "a b", 100), 27);
    EXPECT_EQ(DebugOverlay_DrawText(5, 0, 1, 1, 0xFFFFFFFFu, "\t", 100), 59);
    EXPECT_EQ(DebugOverlay_PrintOutlined(0, 0, 0xFF000000u, 0xFFFFFFFFu, "%s", "ab"), 22);
    EXPECT_EQ(DebugOverlay_PrintOutlined(0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(DebugOverlay_TextWidth("", 10), 0);
    Overlay_EndDraw();
}

}  // namespace
