// Tests of the frame: the wait from the injected clock, frames per second, the step's stage order and
// the pending-room codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"

namespace {

// A scripted clock: now() answers s_Now; wait() records the wait and moves the clock on by it.
int64_t s_Now = 0;
std::vector<int64_t> s_Waits;
std::vector<std::string> s_Calls;
// Record compares this with its own stage name by content. SetUp clears it, so a test that wants a
// room change has to name the stage itself, and the request then comes from inside that stage.
std::string s_RoomChangeAt;
int s_RoomChangeCode = 3;

int64_t FakeNow()
{
    return s_Now;
}

void FakeWait(int64_t microseconds)
{
    s_Waits.push_back(microseconds);
    // Only a wait moves this clock, so unless a test sets s_Now itself, frames take no time of
    // their own and the gap between them is exactly the wait.
    s_Now += microseconds;
}

// Records the stage and, at the chosen stage, asks for a room change.
template <const char* Name>
void Record()
{
    // The name is pushed before the request is made, so the stage that asks for the room change is
    // itself in s_Calls.
    s_Calls.push_back(Name);
    if (s_RoomChangeAt == Name) New_Room = s_RoomChangeCode;
}

// The movement slot takes a bool and returns one, unlike the other stages, so it needs this
// wrapper round Record.
template <const char* Name>
bool RecordMovement(bool)
{
    Record<Name>();
    return false;
}

// A string literal can't be a template argument, but a constant array at namespace scope can. Each
// STAGE(n) makes such an array holding its own identifier as text, so STAGE(load) gives "load" for
// Record<load>.
#define STAGE(n) constexpr char n[] = #n;
STAGE(load) STAGE(io) STAGE(platform) STAGE(begin) STAGE(network) STAGE(steam) STAGE(timeline) STAGE(alarm)
STAGE(keyboard) STAGE(input) STAGE(mouse) STAGE(step) STAGE(movement) STAGE(other) STAGE(async)
STAGE(collision) STAGE(end) STAGE(particles) STAGE(draw)
#undef STAGE

SStepStages RecordingStages()
{
    SStepStages s{};
    s.applyQueuedLoad = Record<load>;
    s.ioUpdate = Record<io>;
    s.platformStep = Record<platform>;
    s.beginStep = Record<begin>;
    s.networking = Record<network>;
    s.steam = Record<steam>;
    s.timeLine = Record<timeline>;
    s.alarm = Record<alarm>;
    s.keyboard = Record<keyboard>;
    s.inputStub = Record<input>;
    s.mouse = Record<mouse>;
    s.step = Record<step>;
    s.movement = RecordMovement<movement>;
    s.other = Record<other>;
    s.async = Record<async>;
    s.collision = Record<collision>;
    s.endStep = Record<end>;
    s.particles = Record<particles>;
    s.drawRoom = Record<draw>;
    return s;
}

class Frame : public ::testing::Test {
protected:
    // The frame state is global and outlives a test, so it is put back before each one. s_Now is
    // set first because the frame time and the start of the FPS window are copied from it: the
    // first frame then sees no elapsed time and waits its whole period.
    void SetUp() override
    {
        s_Now = 5000000;
        s_Waits.clear();
        s_Calls.clear();
        s_RoomChangeAt.clear();
        s_RoomChangeCode = 3;
        Run_FrameClock = SFrameClock{FakeNow, FakeWait};
        Run_StepStages = RecordingStages();
        Run_Room = nullptr;
        New_Room = -1;
        Run_IsRunning = true;
        Run_Paused = false;
        Run_DrawEvents = true;
        Run_StepCounter = 0;
        Run_FrameTime = s_Now;
        Run_FpsWindowStart = s_Now;
        Run_FpsFrameCount = 0;
        Run_Fps = 0;
    }

    // Some tests point Run_Room at a CRoom on their own stack, which is gone by now, so the
    // pointer must not outlive the test. The default stages and clock replace the recording ones
    // for whatever runs next.
    void TearDown() override
    {
        Run_StepStages = Run_DefaultStepStages();
        Run_FrameClock = Run_DefaultFrameClock();
        Run_Room = nullptr;
        New_Room = -1;
        Run_IsRunning = false;
    }
};

// "timeline" is absent because these steps run without an instance whose timeline is running; the
// last test covers that stage.
const std::vector<std::string> FULL_STEP = {"load",  "io",    "platform", "begin",    "network", "steam",
                                            "alarm", "keyboard", "input", "mouse",    "step",    "movement",
                                            "other", "async", "collision", "end",     "particles", "draw"};

}  // namespace

TEST_F(Frame, WaitFollowsTheRoomSpeedInSinglePrecision)
{
    struct Case {
        int speed;
        int64_t elapsed;
        int64_t wait;
    };
    // The fraction is cut off, not rounded: 1000000 / 60 = 16666.67 gives 16666. In the last row
    // the negative elapsed time would lengthen the wait to 4000000, which is capped at 1000000.
    const Case cases[] = {
        {30, 10000, static_cast<int64_t>(1000000.0f / 30.0f - 10000.0f)},
        {60, 0, 16666},
        {30, 50000, 0},     // a late frame does not wait
        {0, 0, 1000000},    // speed 0 counts as 1
        {-5, 0, 1000000},
        {1, -3000000, 1000000},  // never more than a second
    };
    for (const Case& c : cases) EXPECT_EQ(Run_FrameWait(c.speed, c.elapsed), c.wait) << c.speed << " " << c.elapsed;
    // The first row computes its expectation with a formula; this literal pins the result itself,
    // 33333.33 - 10000 cut to 23333.
    EXPECT_EQ(Run_FrameWait(30, 10000), 23333);
}

TEST_F(Frame, TheFirstFrameAfterEnteringTheMainLoopIsPacedLikeTheOthers)
{
    // SetUp does not set the pacing flag, so the test sets it itself.
    Run_FramePacing = true;
    Run_EnterMainLoop();
    Run_Frame();
    ASSERT_EQ(s_Waits.size(), 1u);
    EXPECT_EQ(s_Waits[0], 16666) << "the main loop's entry starts the first frame period";
    Run_Frame();
    ASSERT_EQ(s_Waits.size(), 2u);
    EXPECT_EQ(s_Waits[1], 16666);
}

TEST_F(Frame, FramesArePacedByTheInjectedClock)
{
    // Without a room: 60 frames per second.
    Run_FrameTime = s_Now;
    Run_Frame();
    ASSERT_EQ(s_Waits.size(), 1u);
    EXPECT_EQ(s_Waits[0], 16666);
    // The frame time ends up after the wait, at 5016666, and the next frame's elapsed time counts
    // from there.
    EXPECT_EQ(Run_FrameTime, 5000000 + 16666);

    // A room at speed 30, 10000 microseconds after the scheduled start.
    CRoom room;
    room.SetSpeed(30);
    Run_Room = &room;
    s_Now = Run_FrameTime + 10000;
    Run_Frame();
    EXPECT_EQ(s_Waits.back(), 23333);

    // A room speed of 0 is corrected to 1 at the next frame.
    room.SetSpeed(0);
    s_Now = Run_FrameTime;
    Run_Frame();
    EXPECT_EQ(room.GetSpeed(), 1);
    EXPECT_EQ(s_Waits.back(), 1000000);

    // A clock that went back yields no negative wait.
    s_Now = Run_FrameTime - 5000000;
    room.SetSpeed(30);
    Run_Frame();
    // An elapsed time of -5000000 passed straight to Run_FrameWait would give the one-second cap.
    // A wait of 33333, one full period at speed 30, shows that the frame counted it as 0.
    EXPECT_EQ(s_Waits.back(), 33333);

    // Without frame pacing nothing waits.
    Run_FramePacing = false;
    size_t waits = s_Waits.size();
    Run_Frame();
    // Neither SetUp nor TearDown restores this flag, so it is switched back on here for later
    // tests.
    Run_FramePacing = true;
    EXPECT_EQ(s_Waits.size(), waits);
}

// While the profiler is on, the time it spent on itself in the last frame is taken off the elapsed time.
TEST_F(Frame, TheWaitMakesUpForTheProfilersOwnTime)
{
    g_Profiler.Init(nullptr, 0);
    g_Profiler.SetEnabled(true);
    bool measured = false;
    // The overhead is real time, not scripted, and may come out as 0 whole microseconds, so frames
    // are repeated until one has something to measure.
    for (int i = 0; i < 500 && !measured; i++) {
        s_Now = Run_FrameTime + 1000;
        Run_Frame();
        if (Profiler_PreviousOverhead > 0) {
            measured = true;
            // With an overhead of 5, for example, the elapsed time counts as 995 and the wait is
            // 15671 instead of 15666.
            EXPECT_EQ(s_Waits.back(), Run_FrameWait(60, 1000 - int64_t(Profiler_PreviousOverhead)));
        }
    }
    // The profiler is shut down before the skip, since GTEST_SKIP returns from the test at once.
    g_Profiler.Shutdown();
    if (!measured) GTEST_SKIP() << "the profiler's markers took less than a microsecond";
}

TEST_F(Frame, FpsChangesWhenTheFrameTimeCrossesASecond)
{
    Run_FrameTime = s_Now = 7000000;
    Run_FpsWindowStart = s_Now;
    for (int i = 0; i < 59; ++i) Run_Frame();
    EXPECT_EQ(Run_Fps, 0);  // 59 frames of 16666 us stay inside the second
    // 60 frames take 999960 microseconds, 40 short of a second; the 61st brings the total to
    // 1016626 and crosses it.
    Run_Frame();
    Run_Frame();
    EXPECT_EQ(Run_Fps, 60);
}

TEST_F(Frame, StepRunsEveryStageInOrder)
{
    DoAStep();
    EXPECT_EQ(s_Calls, FULL_STEP);
    EXPECT_EQ(Run_StepCounter, 1);
}

TEST_F(Frame, ParticleUpdateIsProfiledInItsOwnSection)
{
    g_Profiler.Init(nullptr, 0);
    g_Profiler.SetEnabled(true);
    // DoAStep is called directly here, without Run_Frame, so the test opens and closes the
    // profiler's frame and step itself.
    g_Profiler.StartFrame();
    g_Profiler.BeginStep();
    DoAStep();
    g_Profiler.EndStep();
    g_Profiler.EndFrame();
    std::string sections;
    uint64_t stepCalls = 0;
    for (int i = 0; i < g_Profiler.GetEntryCount(); i++) {
        uint32_t key = g_Profiler.GetEntry(i)->key;
        // The top four bits of a key hold its kind; entries of other kinds are passed over.
        if (key >> 28 != uint32_t(PROFILE_KIND_SECTION)) continue;
        std::string name = g_Profiler.NameOf(key);
        sections += name + " ";
        if (name == "[HandleStep]") stepCalls += g_Profiler.GetEntry(i)->calls;
    }
    g_Profiler.Shutdown();
    EXPECT_NE(sections.find("[ParticleSystem_UpdateAll] "), std::string::npos) << sections;
    // The begin, normal and end steps each run inside the step's section.
    EXPECT_EQ(stepCalls, 3u) << sections;
}

TEST_F(Frame, RoomChangeInAStageAbandonsTheRestOfTheStep)
{
    s_RoomChangeAt = "alarm";
    DoAStep();
    const std::vector<std::string> expected = {"load", "io", "platform", "begin", "network", "steam", "alarm"};
    EXPECT_EQ(s_Calls, expected);
    // An abandoned step is not counted, while a whole one raises the counter to 1.
    EXPECT_EQ(Run_StepCounter, 0);

    // The frame then enters the room and the next step runs whole.
    New_Room = -1;
    s_Calls.clear();
    s_RoomChangeAt = "begin";
    Run_Frame();
    EXPECT_EQ(New_Room, -1);
    EXPECT_EQ(Run_RoomIndex, 3);
    EXPECT_TRUE(Run_IsRunning);
    EXPECT_FALSE(Run_FramePresented());
}

TEST_F(Frame, RoomChangeInNetworkingEndsTheStageThenStops)
{
    s_RoomChangeAt = "network";
    DoAStep();
    // Networking and Steam are one stage: Steam still runs before the check.
    ASSERT_GE(s_Calls.size(), 2u);
    // The request was made in "network", yet the last recorded stage is the one after it. The size
    // is asserted first because back() on an empty vector is undefined.
    EXPECT_EQ(s_Calls.back(), "steam");
}

TEST_F(Frame, PendingRoomCodesEndOrStopTheRun)
{
    for (int code : {-100, -400, -300, -7}) {
        // The previous code stopped the run, so it is started again for each one; otherwise the
        // later checks would pass without testing anything.
        Run_IsRunning = true;
        s_RoomChangeAt = "end";
        s_RoomChangeCode = code;
        Run_Frame();
        EXPECT_FALSE(Run_IsRunning) << code;
    }
}

TEST_F(Frame, PausedFrameSkipsTheStep)
{
    Run_Paused = true;
    Run_Frame();
    EXPECT_TRUE(s_Calls.empty());
    // The pause leaves out the stages but not the pacing: the frame still waits once.
    EXPECT_EQ(s_Waits.size(), 1u);
}

TEST_F(Frame, ARequestedDisplayResetFreesTheSurfacesBeforeTheStep)
{
    int surface = GR_Surface_Create(8, 8, -1);
    // The surface has to exist beforehand, or its absence after the frame would prove nothing.
    ASSERT_TRUE(GR_Surface_Exists(surface));
    Run_DisplayResetRequest = 1;
    Run_Frame();
    EXPECT_EQ(Run_DisplayResetRequest, 0);
    EXPECT_FALSE(GR_Surface_Exists(surface));
    EXPECT_EQ(s_Calls, FULL_STEP) << "the step still runs";
}

TEST_F(Frame, QueuedNextGameStopsTheRun)
{
    CommandLine_QueueGame("next.unx", nullptr);
    Run_Frame();
    EXPECT_FALSE(Run_IsRunning);
    // The fixture does not reset the queued game, so the test withdraws its own request.
    CommandLine_QueueGame(nullptr, nullptr);
}

TEST_F(Frame, TimelineStageOnlyWithARunningTimelineAndCollisionsOnlyWithoutPhysics)
{
    CRoom room;
    Run_Room = &room;
    CInstance inst(10.0f, 20.0f, 100001, -1, false);
    inst.i_timelinerunning = true;
    inst.i_hspeed = 2.0f;
    inst.i_imagespeed = 0.0f;
    room.GetActiveList()->InsertByDepth(&inst);
    // The real movement stage replaces the recording one, so "movement" is not recorded, but the
    // instance moves by its horizontal speed: x goes from 10 to 12 and 10 is kept as the previous
    // x.
    Run_StepStages.movement = HandleInstanceMovement;
    DoAStep();
    EXPECT_NE(std::find(s_Calls.begin(), s_Calls.end(), "timeline"), s_Calls.end());
    EXPECT_NE(std::find(s_Calls.begin(), s_Calls.end(), "collision"), s_Calls.end());
    EXPECT_FLOAT_EQ(inst.i_xprevious, 10.0f);
    EXPECT_FLOAT_EQ(inst.i_x, 12.0f);
    // The instance is declared after the room and so is destroyed before it; taking it off the
    // list keeps the room from holding a pointer to a dead object.
    room.GetActiveList()->Remove(&inst, 0);
}
