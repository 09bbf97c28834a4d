// Run_Frame: one frame (pacing to the room speed, frames per second, the step, the pending-room code)
// and one step (every event stage in its fixed order over the current room).
#include "Files/Run/Run_Frame.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Value.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Events.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Support/Linux/Support_StubsM.h"
#include "Linux/VorrimakM.h"
#include "Platform/MemoryManager.h"

SFrameClock Run_FrameClock = Run_DefaultFrameClock();
SStepStages Run_StepStages = Run_DefaultStepStages();

int64_t Run_FrameTime = 0;
int64_t Run_SleepTime = 0;
int64_t Run_FpsWindowStart = 0;
int32_t Run_FpsFrameCount = 0;
int32_t Run_Fps = 0;
bool Run_FramePacing = true;
int32_t Run_DisplayResetRequest = 0;
int64_t Run_StepTime = 0;
int64_t Run_StepDelta = 0;
int32_t Run_StepCounter = 0;

namespace {

constexpr int64_t MICROSECONDS_PER_SECOND = 1000000;
constexpr int ROOMLESS_SPEED = 60;

bool s_FramePresented = false;

void TickDebugger()
{
    ProfileScope tick(PROFILE_SECTION_TICK_DEBUGGER);
    Debug_Tick();
}

// ---------------------------------------------------------------------------------------------------
// Test hooks of the end-to-end tests, read from the environment when the main loop is entered:
//   RUNNER_TEST_FRAMES=N       a game that ends because no room is current runs N frames first, so
//                              that its window and input can be driven from outside;
//   RUNNER_TEST_INPUT_LOG=path after each step, one line with the step number and the step's input
//                              state (and, with a compiled game, its room and global slots) is
//                              appended to that file, and one line for each async event;
//   RUNNER_TEST_CALLS=a;b;...  after step n, the builtin call number n ("name|argument|..."; an argument
//                              that reads as a number whole is a real, else a string) runs, and its
//                              result goes to the input log; "global|k|value" sets the compiled
//                              game's global slot k (the k-th global of its variable table) instead;
//                              "position|object" logs the place "x,y" of the object's first instance;
//   RUNNER_TEST_DRAW_CALLS=a;b all these builtin calls (as above, results not logged) run at the end of
//                              every drawing of the room, after the end-of-draw events, so that a test
//                              can draw what only a draw event draws (debug drawing, for one);
//   RUNNER_TEST_UNPACED=1      frames follow each other without waiting for the room speed's pace
//                              (a replay runs as fast as the machine draws; the steps stay the same);
//   RUNNER_TEST_STOP_STEPS=a,b once the frame of step a (b, ...; rising numbers) has been shown, the
//                              runner stops itself (SIGSTOP, before the next frame) so that the test
//                              can photograph that very frame, and goes on when continued (SIGCONT);
//                              an item "rN" stops it likewise N steps after each room's first step.
// ---------------------------------------------------------------------------------------------------

int32_t s_TestFramesLeft = 0;
const char* s_TestInputLog = nullptr;
int32_t s_TestStep = 0;
std::string s_TestCalls;
size_t s_TestCallAt = 0;
std::vector<int32_t> s_TestStopSteps;  // rising; the ones passed are dropped from the front
size_t s_TestStopAt = 0;
bool s_TestStopPending = false;
int32_t s_TestStopAfterRoom = -1;  // steps after a room's first step; -1: no stops at rooms
int32_t s_TestRoomSeen = -1;
int32_t s_TestRoomFirstStep = 0;

void AppendToTestLog(const std::string& line)
{
    if (s_TestInputLog == nullptr) return;
    FILE* file = std::fopen(s_TestInputLog, "a");
    if (file == nullptr) return;
    std::fputs(line.c_str(), file);
    std::fclose(file);
}

std::string ValueText(const Value* v)
{
    if (Value_IsString(v)) return v->str != nullptr ? v->str : "";
    char number[64];
    std::snprintf(number, sizeof number, "%g", Value_ToReal(v));
    return number;
}

// "async TYPE key=value ..." with the fields of async_load.
void LogAsyncEvent(int type)
{
    std::string line = "async " + std::to_string(type);
    if (CDS_Map* map = DsMapGet(Async_LoadMap)) {
        for (SMapEntry* e = map->FindFirst(); e != nullptr; e = map->FindNext(&e->key))
            line += " " + ValueText(&e->key) + "=" + ValueText(&e->value);
    }
    AppendToTestLog(line + "\n");
}

// Runs one test call "name|argument|..."; with log false its result is not written to the input log.
void RunTestCallText(const std::string& call, bool log)
{
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        size_t bar = call.find('|', at);
        parts.push_back(call.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    if (parts[0] == "global" && parts.size() == 3) {
        // The compiled game keeps its globals in slots of its own, out of reach of variable_global_set.
        Value* globals = Code_GameLink != nullptr ? GameLink_GlobalSlots() : nullptr;
        char* rest = nullptr;
        long slot = std::strtol(parts[1].c_str(), &rest, 10);
        if (globals == nullptr || rest == parts[1].c_str() || *rest != '\0' || slot < 0 ||
            slot >= Code_GameLink->globalCount) {
            AppendToTestLog("call global " + parts[1] + " unknown\n");
            return;
        }
        Value value = Value_MakeReal(std::strtod(parts[2].c_str(), nullptr));
        Value_AssignReuse(&globals[slot], &value);
        Value_Free(&value);
        AppendToTestLog("call global " + parts[1] + " = " + ValueText(&globals[slot]) + "\n");
        return;
    }
    if (parts[0] == "position" && parts.size() == 2) {
        CInstance* inst = Variable_FindReadTarget(std::atoi(parts[1].c_str()));
        char place[96] = "none";
        if (inst != nullptr) std::snprintf(place, sizeof place, "%g,%g", inst->i_x, inst->i_y);
        AppendToTestLog("call position " + parts[1] + " = " + place + "\n");
        return;
    }
    int id = -1;
    if (!Function_FindId(parts[0].c_str(), &id)) {
        AppendToTestLog("call " + parts[0] + " unknown\n");
        return;
    }
    std::vector<Value> args(parts.size() - 1);
    for (size_t i = 1; i < parts.size(); ++i) {
        char* rest = nullptr;
        double number = std::strtod(parts[i].c_str(), &rest);
        if (!parts[i].empty() && rest != nullptr && *rest == '\0')
            args[i - 1] = Value_MakeReal(number);
        else
            args[i - 1] = Value_MakeString(parts[i].c_str());
    }
    Value result = {};
    SBuiltinFunction* entry = Builtin_GetFunction(id);
    Builtin_Call(entry, &result, nullptr, nullptr, int(args.size()), args.data());
    if (log) AppendToTestLog("call " + parts[0] + " = " + ValueText(&result) + "\n");
    Value_Free(&result);
    for (Value& a : args) Value_Free(&a);
}

void RunTestCall()
{
    if (s_TestCallAt >= s_TestCalls.size()) return;
    size_t end = s_TestCalls.find(';', s_TestCallAt);
    if (end == std::string::npos) end = s_TestCalls.size();
    std::string call = s_TestCalls.substr(s_TestCallAt, end - s_TestCallAt);
    s_TestCallAt = end + 1;
    RunTestCallText(call, true);
}

// The calls of RUNNER_TEST_DRAW_CALLS, all of them at each drawing of the room.
std::vector<std::string> s_TestDrawCalls;

void RunTestDrawCalls()
{
    for (const std::string& call : s_TestDrawCalls) RunTestCallText(call, false);
}

void ReadTestHooks()
{
    const char* frames = std::getenv("RUNNER_TEST_FRAMES");
    long count = frames != nullptr ? std::strtol(frames, nullptr, 10) : 0;
    s_TestFramesLeft = count > 0 && count < 0x7FFFFFFF ? static_cast<int32_t>(count) : 0;
    const char* log = std::getenv("RUNNER_TEST_INPUT_LOG");
    s_TestInputLog = log != nullptr && log[0] != '\0' ? log : nullptr;
    s_TestStep = 0;
    const char* calls = std::getenv("RUNNER_TEST_CALLS");
    s_TestCalls = calls != nullptr ? calls : "";
    s_TestCallAt = 0;
    s_TestDrawCalls.clear();
    if (const char* draws = std::getenv("RUNNER_TEST_DRAW_CALLS")) {
        std::string text = draws;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find(';', at);
            if (end == std::string::npos) end = text.size();
            if (end > at) s_TestDrawCalls.push_back(text.substr(at, end - at));
            at = end + 1;
        }
    }
    Room_TestDrawHook = s_TestDrawCalls.empty() ? nullptr : RunTestDrawCalls;
    Async_EventObserver = s_TestInputLog != nullptr ? LogAsyncEvent : nullptr;
    const char* unpaced = std::getenv("RUNNER_TEST_UNPACED");
    if (unpaced != nullptr && std::strcmp(unpaced, "1") == 0) Run_FramePacing = false;
    s_TestStopSteps.clear();
    s_TestStopAt = 0;
    s_TestStopPending = false;
    s_TestStopAfterRoom = -1;
    s_TestRoomSeen = -1;
    if (const char* stops = std::getenv("RUNNER_TEST_STOP_STEPS")) {
        for (const char* at = stops; *at != '\0';) {
            bool afterRoom = *at == 'r';
            if (afterRoom) at++;
            char* rest = nullptr;
            long step = std::strtol(at, &rest, 10);
            if (rest == at) break;
            if (afterRoom && step >= 0 && step < 0x7FFFFFFF) s_TestStopAfterRoom = static_cast<int32_t>(step);
            else if (!afterRoom && step > 0 && step < 0x7FFFFFFF) s_TestStopSteps.push_back(static_cast<int32_t>(step));
            if (*rest != ',') break;
            at = rest + 1;
        }
    }
}

// After a listed step (the test hook RUNNER_TEST_STOP_STEPS), the runner stops at the start of the
// next frame, when the step's frame has been handed to the window.
void MarkTestStop()
{
    if (s_TestStopAfterRoom >= 0) {
        if (Run_RoomIndex != s_TestRoomSeen) {
            s_TestRoomSeen = Run_RoomIndex;
            s_TestRoomFirstStep = s_TestStep;
        }
        if (s_TestStep == s_TestRoomFirstStep + s_TestStopAfterRoom) s_TestStopPending = true;
    }
    while (s_TestStopAt < s_TestStopSteps.size() && s_TestStopSteps[s_TestStopAt] < s_TestStep) s_TestStopAt++;
    if (s_TestStopAt >= s_TestStopSteps.size() || s_TestStopSteps[s_TestStopAt] != s_TestStep) return;
    s_TestStopAt++;
    s_TestStopPending = true;
}

// " name=a,b,c" with the indices whose flag is set.
void WriteFlagList(FILE* file, const char* name, const uint8_t* flags, int count, int firstIndex)
{
    std::fprintf(file, " %s=", name);
    const char* separator = "";
    for (int i = 0; i < count; i++) {
        if (flags[i] == 0) continue;
        std::fprintf(file, "%s%d", separator, i + firstIndex);
        separator = ",";
    }
}

void WriteTestInputLine()
{
    if (s_TestInputLog == nullptr) return;
    FILE* file = std::fopen(s_TestInputLog, "a");
    if (file == nullptr) return;
    const SIOStepState& s = IO_KeyState;
    std::fprintf(file, "step %d", ++s_TestStep);
    WriteFlagList(file, "keys_down", s.keyDown, IO_KEY_COUNT, 0);
    WriteFlagList(file, "keys_pressed", s.keyPressed, IO_KEY_COUNT, 0);
    WriteFlagList(file, "keys_released", s.keyReleased, IO_KEY_COUNT, 0);
    WriteFlagList(file, "buttons_down", s.buttonDown[0], IO_BUTTON_COUNT, 1);
    WriteFlagList(file, "buttons_pressed", s.buttonPressed[0], IO_BUTTON_COUNT, 1);
    WriteFlagList(file, "buttons_released", s.buttonReleased[0], IO_BUTTON_COUNT, 1);
    // With a compiled game: the current room and its global slots (reals, "_" for any other value).
    if (Code_GameLink != nullptr && GameLink_GlobalSlots() != nullptr) {
        std::fprintf(file, " room=%d globals=", Run_RoomIndex);
        const Value* globals = GameLink_GlobalSlots();
        for (int32_t i = 0; i < Code_GameLink->globalCount; i++) {
            if (i > 0) std::fputc(',', file);
            if (Value_IsReal(&globals[i])) std::fprintf(file, "%g", globals[i].real);
            else std::fputc('_', file);
        }
    }
    std::fprintf(file, " mouse=%d,%d keyboard_string=%s\n", IO_PointerPositions[0].x, IO_PointerPositions[0].y,
                 IO_GetKeyboardString());
    std::fclose(file);
}

// Runs one stage of the "Update" section, applies the queued list changes and tells whether the step
// goes on (no room change is pending).
bool RunStage(void (*stage)())
{
    if (stage != nullptr) stage();
    UpdateActiveLists();
    return New_Room == -1;
}

// A stage inside the profiler's section of that id; the list changes after it lie outside the section.
bool RunStage(int section, void (*stage)())
{
    {
        ProfileScope scope(section);
        if (stage != nullptr) stage();
    }
    return RunStage(nullptr);
}

}  // namespace

SFrameClock Run_DefaultFrameClock()
{
    return SFrameClock{Clock_GetMicroseconds, Clock_SleepWait};
}

SStepStages Run_DefaultStepStages()
{
    SStepStages stages{};
    stages.applyQueuedLoad = [] { GameLoad_ApplyQueued(); };
    stages.ioUpdate = IO_Update;
    stages.beginStep = [] { HandleStep(1); };
    stages.networking = Network_Process;
    stages.steam = Steam_Tick;
    stages.timeLine = HandleTimeLine;
    stages.alarm = HandleAlarm;
    stages.keyboard = HandleKeyboard;
    stages.inputStub = Run_InputStub;
    stages.mouse = HandleMouse;
    stages.step = [] { HandleStep(0); };
    stages.movement = HandleInstanceMovement;
    stages.other = HandleOther;
    stages.async = HandleAsyncEvents;
    stages.collision = HandleCollision;
    stages.endStep = [] { HandleStep(2); };
    stages.particles = ParticleSystem_UpdateAll;
    stages.drawRoom = DrawRoom;
    return stages;
}

// ---------------------------------------------------------------------------------------------------
// Start and the main loop's entry
// ---------------------------------------------------------------------------------------------------

void Run_Start()
{
    if (!Run_IsRunning) {
        Run_IsRunning = true;
        StartGame();
    }
    Run_IsRunning = true;
    Run_Paused = false;
    if (g_CommandLine.profileDumpFile != nullptr && g_CommandLine.profileDumpFile[0] != '\0')
        g_Profiler.Init(g_CommandLine.profileDumpFile, g_CommandLine.profileDumpNumber);
    Run_EnterMainLoop();
}

void Run_EnterMainLoop()
{
    Run_FrameTime = Run_FrameClock.now();
    Run_Fps = 0;
    Run_FpsFrameCount = 0;
    Run_FpsWindowStart = Run_FrameTime;
    ProcessMessages();
    g_Console.Output("**********************************.\n");
    g_Console.Output("Entering main loop.\n");
    g_Console.Output("**********************************.\n");
    Run_StepTime = Run_FrameClock.now();
    ReadTestHooks();
}

// ---------------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------------

int64_t Run_FrameWait(int speed, int64_t elapsed)
{
    if (speed <= 0) speed = 1;
    float sleep = 1000000.0f / static_cast<float>(speed) - static_cast<float>(elapsed);
    if (!(sleep > 0.0f)) return 0;
    int64_t wait = static_cast<int64_t>(sleep);
    return wait > MICROSECONDS_PER_SECOND ? MICROSECONDS_PER_SECOND : wait;
}

void Run_Frame()
{
    if (s_TestStopPending) {
        s_TestStopPending = false;
        std::raise(SIGSTOP);
    }
    MemoryManager::Tick();
    g_Profiler.StartFrame();

    int64_t now = Run_FrameClock.now();
    if (now < Run_FrameTime) Run_FrameTime = now;
    int speed = ROOMLESS_SPEED;
    if (Run_Room != nullptr) {
        // A room speed of 0 or less is corrected to 1.
        if (Run_Room->GetSpeed() <= 0) Run_Room->SetSpeed(1);
        speed = Run_Room->GetSpeed();
    }
    // The profiler's own time last frame is not the game's: the wait makes up for it.
    int64_t elapsed = now - Run_FrameTime;
    if (Profiler_Active) elapsed -= static_cast<int64_t>(Profiler_PreviousOverhead);
    Run_SleepTime = Run_FrameWait(speed, elapsed);
    if (Run_FramePacing) {
        ProfileScope wait(PROFILE_SECTION_ROOM_SPEED_SYNC);
        Run_FrameClock.wait(Run_SleepTime);
    }
    Run_FrameTime = now + Run_SleepTime;

    if (Run_FrameTime < Run_FpsWindowStart) Run_FpsWindowStart = Run_FrameTime;
    if (Run_FrameTime / MICROSECONDS_PER_SECOND > Run_FpsWindowStart / MICROSECONDS_PER_SECOND) {
        Run_Fps = Run_FpsFrameCount;
        Run_FpsFrameCount = 0;
        Run_FpsWindowStart = Run_FrameTime;
    }
    Run_FpsFrameCount++;

    SoundTick();
    if (Run_Paused) {
        g_Profiler.EndFrame();
        TickDebugger();
        return;
    }

    // A display reset frees every surface (the room drawer makes the application surface again) and
    // re-applies the device state.
    if (Run_DisplayResetRequest != 0) {
        GR_D3D_Reset();
        Run_DisplayResetRequest = 0;
    }
    Graphics::BeginFrame();
    bool profiled = Profiler_Active;
    if (profiled) g_Profiler.BeginStep();
    DoAStep();
    if (profiled && Profiler_Active) g_Profiler.EndStep();
    // The virtual keys lie over everything the step drew.
    IO_DrawVirtualKeys();
    WriteTestInputLine();
    RunTestCall();
    // A game kept running without a room by the test hook cuts its steps short before the network pass
    // and the async stage: the calls' sockets are serviced and their async events delivered here instead.
    if (!s_TestCalls.empty() && New_Room != -1) {
        if (Run_StepStages.networking != nullptr) Run_StepStages.networking();
        if (Run_StepStages.async != nullptr) Run_StepStages.async();
    }
    Graphics::EndFrame();
    s_FramePresented = New_Room < 0 && Run_DrawEvents && Graphics::SwapFlag();
    MarkTestStop();

    if (Run_NextGame != nullptr) New_Room = -400;

    // The profiler's frame ends and the debugger link is serviced once the frame has acted on the pending
    // room, so a room change is inside the profiled frame; ending or leaving the game returns before both.
    int code = New_Room;
    if (code == -100 && Run_Room == nullptr && s_TestFramesLeft > 1) {
        s_TestFramesLeft--;
        return;
    }
    if (code >= 0) {
        Run_ChangeRoom(code);
    } else if (code == -200) {
        EndGame();
        New_Room = -1;
        StartGame();
    } else if (code != -1) {
        // -100 ends the game, -400 leaves it; no other code is ever set, and one would stop the run as -400.
        Run_IsRunning = false;
        return;
    }
    g_Profiler.EndFrame();
    TickDebugger();
}

bool Run_FramePresented()
{
    return s_FramePresented;
}

// ---------------------------------------------------------------------------------------------------
// The step
// ---------------------------------------------------------------------------------------------------

void DoAStep()
{
    int64_t now = Run_FrameClock.now();
    Run_StepDelta = now - Run_StepTime;
    Run_StepTime = now;

    const SStepStages& s = Run_StepStages;
    if (s.applyQueuedLoad != nullptr) s.applyQueuedLoad();

    TimingStack_Push(0xFF00FF00u, "IO&Brommet");
    if (s.ioUpdate != nullptr) s.ioUpdate();
    if (s.platformStep != nullptr) s.platformStep();
    TimingStack_Pop();

    TimingStack_Push(0xFF0000FFu, "Update");
    bool anyTimeLine = false;
    bool anyPath = false;
    if (Run_Room != nullptr) {
        // Each instance is read and the walk advanced before it acts; destroyed ones are skipped.
        for (InstanceListIterator it = InstanceListIterator{Run_Room->GetActiveList()->GetHead()}; it.Current() != nullptr;) {
            CInstance* inst = it.Current();
            it.Next();
            if (inst->i_marked) continue;
            inst->i_xprevious = inst->i_x;
            inst->i_yprevious = inst->i_y;
            inst->i_pathpositionprevious = inst->i_pathposition;
            Run_AdvanceImage(inst);
            anyTimeLine = anyTimeLine || inst->i_timelinerunning;
            anyPath = anyPath || inst->i_pathindex >= 0;
        }
    }

    bool physicsStepped = false;
    bool goOn = RunStage(PROFILE_SECTION_HANDLE_STEP, s.beginStep);
    if (goOn) {
        if (s.networking != nullptr) s.networking();
        goOn = RunStage(s.steam);
    }
    if (goOn && anyTimeLine) goOn = RunStage(s.timeLine);
    if (goOn) goOn = RunStage(PROFILE_SECTION_HANDLE_ALARM, s.alarm);
    if (goOn) goOn = RunStage(s.keyboard);
    if (goOn) goOn = RunStage(s.inputStub);
    if (goOn) goOn = RunStage(PROFILE_SECTION_HANDLE_MOUSE, s.mouse);
    if (goOn) goOn = RunStage(PROFILE_SECTION_HANDLE_STEP, s.step);
    if (goOn) {
        ProfileScope scope(PROFILE_SECTION_INSTANCE_MOVEMENT);
        if (s.movement != nullptr) physicsStepped = s.movement(anyPath);
        goOn = RunStage(nullptr);
    }
    if (goOn) goOn = RunStage(PROFILE_SECTION_HANDLE_OTHER, s.other);
    if (goOn) goOn = RunStage(s.async);
    if (goOn && !physicsStepped) goOn = RunStage(PROFILE_SECTION_HANDLE_COLLISION, s.collision);
    if (goOn) goOn = RunStage(PROFILE_SECTION_HANDLE_STEP, s.endStep);
    if (!goOn) {
        // A room change is pending: the rest of the step, the draw and the scroll are skipped.
        TimingStack_Pop();
        return;
    }
    if (s.particles != nullptr) {
        ProfileScope scope(PROFILE_SECTION_PARTICLE_UPDATE_ALL);
        s.particles();
    }
    TimingStack_Pop();

    TimingStack_Push(0xFF00FFFFu, "Draw");
    if (Run_Room != nullptr) Run_Room->RemoveMarked();
    if (Run_DrawEvents) {
        if (s.drawRoom != nullptr) s.drawRoom();
        UpdateActiveLists();
    }
    TimingStack_Pop();

    TimingStack_Push(0xFF008080u, "Scroll");
    if (Run_Room != nullptr) Run_Room->ScrollBackgrounds();
    UpdateActiveLists();
    Run_StepCounter++;
    TimingStack_Pop();
}

void UpdateActiveLists()
{
    ProfileScope scope(PROFILE_SECTION_UPDATE_ACTIVE_LISTS);
    if (Run_ChangedObjectList.GetCount() > 0) {
        for (int32_t i = 0; i < Run_ChangedObjectList.GetCount(); ++i)
            Run_ChangedObjectList.Get(i)->ApplyObjectChange();
        Run_ChangedObjectList.Clear();
    }
    if (Run_DepthChangedList.GetCount() > 0) {
        if (Run_Room != nullptr) {
            InstanceList* active = Run_Room->GetActiveList();
            for (int32_t i = 0; i < Run_DepthChangedList.GetCount(); ++i) {
                CInstance* inst = Run_DepthChangedList.Get(i);
                if (!inst->i_deactivated) active->Remove(inst, 0);
            }
            for (int32_t i = 0; i < Run_DepthChangedList.GetCount(); ++i) {
                CInstance* inst = Run_DepthChangedList.Get(i);
                if (!inst->i_deactivated) active->InsertByDepth(inst);
            }
        }
        Run_DepthChangedList.Clear();
    }
    if (Run_ActivationList.GetCount() > 0) {
        if (Run_Room != nullptr) Run_Room->UpdateActivation();
        Run_ActivationList.Clear();
    }
}

bool HandleInstanceMovement(bool hasPaths)
{
    if (Run_Room == nullptr) return false;
    if (CPhysicsWorld* world = Run_Room->GetPhysicsWorld()) {
        // The physics world moves the instances and raises their collision events itself.
        PhysicsWorldUpdate(world, Run_Room->GetSpeed(), hasPaths);
        return true;
    }
    uint64_t stamp = NextCreationStamp();
    // Each instance is read and the walk advanced before it moves, so its End Of Path event may change the list;
    // destroyed ones are skipped.
    for (InstanceListIterator it = InstanceListIterator{Run_Room->GetActiveList()->GetHead()}; it.Current() != nullptr;) {
        CInstance* inst = it.Current();
        it.Next();
        if (inst->i_marked) continue;
        inst->ApplyFrictionGravity();
        if (inst->StepPath() && inst->i_createstamp <= stamp) PerformInstanceEvent(inst, inst, 7, 8);
        inst->SetPosition(inst->i_x + inst->i_hspeed, inst->i_y + inst->i_vspeed);
    }
    return false;
}

void Run_AdvanceImage(CInstance* inst)
{
    inst->i_imageindex += inst->i_imagespeed;
    float frames = static_cast<float>(inst->GetImageNumber());
    if (std::trunc(inst->i_imageindex) >= frames) {
        inst->i_imageindex -= frames;
        PerformInstanceEvent(inst, inst, 7, 7);
    } else if (inst->i_imageindex < 0.0f) {
        inst->i_imageindex += frames;
        PerformInstanceEvent(inst, inst, 7, 7);
    }
}
