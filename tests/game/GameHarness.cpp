// GameHarness: the real game.unx and the compiled game, run in-process for the game tests.
#include "GameHarness.h"

#include <algorithm>
#include <map>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Variable.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Linux/IOM.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Linux/Runner.h"

namespace {

// The routines that the recorder stands in for, by builtin table entry.
std::map<const SBuiltinFunction*, TRoutine>& Originals()
{
    // Built on first use and shared by the whole process. It is keyed by the entry's address, so
    // it tells which entries are already hooked and where each call has to go on to.
    static std::map<const SBuiltinFunction*, TRoutine> originals;
    return originals;
}

// RecordBuiltin has no harness object of its own, so it reaches the running test through this
// pointer. While it is null, calls are still passed on but not noted.
GameHarness* s_Current = nullptr;

// What the stand-ins of builtins missing from the runner answer, by name (real 0 when not set).
std::map<std::string, double>& StandInResults()
{
    // Read in two places: StandIn answers from it for builtins the runner lacks, and RecordBuiltin
    // looks here before it runs any original routine.
    static std::map<std::string, double> results;
    return results;
}

void StandIn(Value* result, CInstance*, CInstance*, int, Value*)
{
    // One routine serves every missing builtin, so the name of the call in progress picks the
    // answer.
    auto found = StandInResults().find(Builtin_CurrentName());
    Value_SetReal(result, found != StandInResults().end() ? found->second : 0.0);
}

// Every builtin of the game's table that the runner does not register (yet) gets a stand-in, so the
// game's code runs in tests; the recorder sees its calls like any other.
void AddStandIns()
{
    // Has to run before GameLink_Bind, so that binding finds an entry for every name in the game's
    // table. A name the runner already has keeps its own routine.
    for (int row = 0; row < GAME_BUILTIN_COUNT; ++row) {
        int id = -1;
        if (!Function_FindId(GameLink_Builtins[row].name, &id)) Builtin_Add(GameLink_Builtins[row].name, StandIn, -1);
    }
}

// A clock that never waits: each frame moves it on by exactly the frame's wait.
int64_t s_Now = 0;
int64_t FakeNow()
{
    return s_Now;
}
void FakeWait(int64_t microseconds)
{
    // Time passes only here: two waits of 16000 take the clock from 0 to 32000, however long the
    // test really runs.
    s_Now += microseconds;
}

std::string ValueText(const Value& value)
{
    // Text for the call records. Strings are quoted so that the real 5 (5) and the string 5 ("5")
    // stay apart, and %.15g prints whole numbers without a decimal part, 16 as 16.
    switch (value.kind) {
        case VALUE_REAL: {
            char text[64];
            std::snprintf(text, sizeof text, "%.15g", value.real);
            return text;
        }
        case VALUE_STRING:
            // Building a std::string from a null pointer is undefined, so a string value without
            // text is written as a pair of quotes.
            return std::string("\"") + (Value_GetText(&value) != nullptr ? Value_GetText(&value) : "") + "\"";
        case VALUE_PTR:
            return "ptr " + std::to_string(static_cast<long long>(Value_ToPointer(&value)));
        default:
            return "<kind " + std::to_string(int(value.kind)) + ">";
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Set-up and tear-down
// ---------------------------------------------------------------------------------------------------

void GameHarness::SetUp()
{
    DrawCapture::Fixture::SetUp();
    std::string error;
    // A failure here leaves SetUp at once, before any runner state is touched; TearDown still runs
    // and skips the shutdown because nothing was loaded.
    ASSERT_TRUE(Manifest::Load(GAMEDATA_DIR, m_manifest, error)) << error;
    s_Current = this;
    s_Now = 0;
    // The runner's state is global to the process, so each test sets the clock, pacing and pending
    // room itself and TearDown puts them back.
    Run_FrameClock = {FakeNow, FakeWait};
    Run_FramePacing = false;
    New_Room = -1;
    g_CommandLine.headless = false;
}

void GameHarness::TearDown()
{
    if (m_loaded) {
        // Captured only to keep the shutdown's output out of the test log; the text is dropped.
        testing::internal::CaptureStdout();
        EndGame();
        Runner_PreShutdown();
        Runner_Shutdown();
        testing::internal::GetCapturedStdout();
    }
    // Cleared after the shutdown, not before: a hooked builtin called while the game ends still
    // needs its original, and RecordBuiltin does nothing for an entry it cannot find here.
    Originals().clear();
    StandInResults().clear();
    Code_GameLink = nullptr;
    New_Room = -1;
    Run_RoomIndex = 0;
    Run_IsRunning = false;
    Run_FrameClock = Run_DefaultFrameClock();
    Run_FramePacing = true;
    s_Current = nullptr;
    DrawCapture::Fixture::TearDown();
}

bool GameHarness::Load()
{
    if (m_loaded) return true;
    testing::internal::CaptureStdout();
    Runner_PreInit();
    Runner_SetGameFileName(GAME_DATA_FILE);
    // Each stage works on what the one before it produced, so the chain stops at the first that
    // fails.
    bool ok = Runner_ReadGame() && ProcessHeaderChunks(g_LoadedGame.data, g_LoadedGame.size) && LoadGameData();
    if (ok) {
        Variable_Init();
        AddStandIns();
        GameLink_Bind();
        ok = PrepareGame();
    }
    IO_Init();
    // Starts the console text afresh; Start, GotoRoom and Step append to it.
    m_console = testing::internal::GetCapturedStdout();
    m_loaded = true;  // shut down whatever was set up, even after a failure
    // Hooking goes through the slots that GameLink_Bind filled in, so it comes last and only after
    // a successful load.
    if (ok) HookBuiltins();
    return ok;
}

bool GameHarness::Start(int room)
{
    if (!Load()) return false;
    // From here the records gather everything done by the game's start and the room change below,
    // until the first Step clears them.
    ClearRecords();
    testing::internal::CaptureStdout();
    Run_IsRunning = true;
    bool ok = StartGame();
    m_console += testing::internal::GetCapturedStdout();
    if (!ok) return false;
    if (room != 0) GotoRoom(room);
    // True only if the game ends up in the room asked for. For room 0 no change is made, so
    // StartGame itself must have led there.
    return Run_Room != nullptr && Run_RoomIndex == room;
}

void GameHarness::GotoRoom(int room)
{
    testing::internal::CaptureStdout();
    // Changes room at once instead of waiting for a frame. Resetting New_Room afterwards drops any
    // pending request, which the next frame could otherwise act on.
    Run_ChangeRoom(room);
    New_Room = -1;
    m_console += testing::internal::GetCapturedStdout();
}

void GameHarness::Step(int frames)
{
    for (int i = 0; i < frames; ++i) {
        // Cleared before every frame, so after Step(30) the calls and draws are those of the last
        // frame alone, while the console text keeps all thirty.
        ClearRecords();
        testing::internal::CaptureStdout();
        Run_Frame();
        m_console += testing::internal::GetCapturedStdout();
        // Once the game has ended no more frames are run; the records of its last frame stay
        // readable.
        if (!Run_IsRunning) break;
    }
}

void GameHarness::ClearRecords()
{
    m_calls.clear();
    RecordingGL::State().calls.clear();
    DrawCapture::Draws().clear();
}

// ---------------------------------------------------------------------------------------------------
// Builtin calls
// ---------------------------------------------------------------------------------------------------

// Every builtin that the game's builtin table links runs through the recorder, which notes the call
// and passes it on to the builtin's own routine.
void GameHarness::HookBuiltins()
{
    for (int row = 0; row < GAME_BUILTIN_COUNT; ++row) {
        SBuiltinFunction* entry = Builtin_GetFunction(GameLink_Builtins[row].slot);
        // Two rows may share one entry. Hooking it again would store RecordBuiltin as its own
        // original, and the first call would then recurse without end.
        if (entry == nullptr || Originals().count(entry) != 0) continue;
        Originals()[entry] = entry->routine;
        entry->routine = &GameHarness::RecordBuiltin;
    }
}

void GameHarness::RecordBuiltin(Value* result, CInstance* self, CInstance* other, int argc, Value* args)
{
    // All hooked entries share this routine, so the entry being called is the only clue to which
    // original to run.
    SBuiltinFunction* entry = Builtin_GetCurrent();
    auto original = Originals().find(entry);
    if (entry == nullptr || original == Originals().end()) return;
    if (s_Current != nullptr) {
        // Noted before the routine runs, so the arguments are recorded as they were passed in.
        BuiltinCall call{entry->name, {}};
        for (int i = 0; i < argc; ++i) call.args.push_back(ValueText(args[i]));
        s_Current->m_calls.push_back(call);
    }
    // A result set for this builtin stands in for the runner's own routine (a dialog's answer, a stick).
    auto forced = StandInResults().find(entry->name);
    // A forced call is still recorded, but the real routine is skipped along with its effects.
    if (forced != StandInResults().end()) {
        Value_SetReal(result, forced->second);
        return;
    }
    if (original->second != nullptr) original->second(result, self, other, argc, args);
}

void GameHarness::SetStandInResult(const std::string& builtin, double value)
{
    // Holds until TearDown, across frames and room changes. Setting the same name again replaces
    // the answer.
    StandInResults()[builtin] = value;
}

bool GameHarness::Called(const std::string& builtin) const
{
    // Looks only at calls since the last ClearRecords, so after Step(n) it speaks for the final
    // frame.
    return std::any_of(m_calls.begin(), m_calls.end(), [&](const BuiltinCall& c) { return c.name == builtin; });
}

const std::vector<DrawCapture::Draw>& GameHarness::DrawsMade()
{
    return Flushed();
}

std::vector<std::string> GameHarness::GLCalls() const
{
    // Copies the names, so the list outlives the next Step, which clears the recorded calls.
    std::vector<std::string> names;
    for (const RecordingGL::Call& call : RecordingGL::State().calls) names.push_back(call.name);
    return names;
}

// ---------------------------------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------------------------------

void GameHarness::KeyDown(unsigned keysym, char ch)
{
    IO_OnKeyDown(keysym, ch);
    // Keys that type nothing are passed with ch 0 and send no character event.
    if (ch != 0) IO_OnKeyChar(keysym, ch);
}

void GameHarness::KeyUp(unsigned keysym, char ch)
{
    IO_OnKeyUp(keysym, ch);
}

void GameHarness::Tap(unsigned keysym, char ch)
{
    KeyDown(keysym, ch);
    // The key is down for exactly one frame. Its release is queued after that frame, so the game
    // can notice it only in the next Step.
    Step();
    KeyUp(keysym, ch);
}

void GameHarness::MouseMove(int x, int y)
{
    IO_OnPointerMotion(x, y);
}

void GameHarness::MouseDown(int button)
{
    IO_OnMouseButtonDown(button);
}

void GameHarness::MouseUp(int button)
{
    IO_OnMouseButtonUp(button);
}

void GameHarness::Wheel(bool up)
{
    (up ? IO_RawState.wheelUp : IO_RawState.wheelDown) = 1;
}

// ---------------------------------------------------------------------------------------------------
// Variables and instances
// ---------------------------------------------------------------------------------------------------

int GameHarness::VariableRow(const std::string& name) const
{
    // Rows run through builtin variables, instance variables, then globals. With 25 builtins and
    // 161 instance variables, row 25 is the first instance slot and row 186 the first global.
    std::vector<std::string> table = Manifest::Variables(m_manifest);
    auto it = std::find(table.begin(), table.end(), name);
    return it == table.end() ? -1 : static_cast<int>(it - table.begin());
}

Value GameHarness::Get(CInstance* inst, const std::string& name, int arrayIndex)
{
    // A real 0 from the start, so a failed lookup reports its failure and still returns a value
    // the caller can free.
    Value out = Value_MakeReal(0.0);
    int row = VariableRow(name);
    int builtins = static_cast<int>(m_manifest.builtinVariables.size());
    int instances = static_cast<int>(m_manifest.instanceVariables.size());
    if (row < 0) {
        ADD_FAILURE() << "no variable " << name << " in the game's variable table";
    } else if (row >= builtins + instances) {
        // Tested before the null check on inst: a global needs no instance, and arrayIndex plays
        // no part in it.
        return Global(name);
    } else if (inst == nullptr) {
        ADD_FAILURE() << "no instance to read " << name << " from";
    } else if (row < builtins) {
        EXPECT_TRUE(Variable_GetValue(inst, GameLink_Variables[row].id, arrayIndex, &out))
            << "the runner does not read the builtin variable " << name;
    } else if (Value* slots = GameLink_InstanceSlots(inst)) {
        // Instance slots are numbered from 0 after the builtins: with 25 builtins, row 30 is slot
        // 5. The caller owns the copy and frees it, as Real does.
        Value_Copy(&out, &slots[row - builtins]);
    }
    return out;
}

double GameHarness::Real(CInstance* inst, const std::string& name, int arrayIndex)
{
    Value value = Get(inst, name, arrayIndex);
    // The number is taken out before the value is freed. A value of another kind fails the test
    // and reads as 0.
    double real = value.kind == VALUE_REAL ? value.real : 0.0;
    EXPECT_EQ(value.kind, VALUE_REAL) << name << " is not a real";
    Value_Free(&value);
    return real;
}

Value GameHarness::Global(const std::string& name)
{
    Value out = Value_MakeReal(0.0);
    auto it = std::find(m_manifest.globals.begin(), m_manifest.globals.end(), name);
    if (it == m_manifest.globals.end() || GameLink_GlobalSlots() == nullptr) {
        ADD_FAILURE() << "no global " << name;
        return out;
    }
    // The position in the manifest's own list of globals is the slot number, so unlike Get no
    // offset is subtracted.
    Value_Copy(&out, &GameLink_GlobalSlots()[it - m_manifest.globals.begin()]);
    return out;
}

double GameHarness::GlobalReal(const std::string& name)
{
    Value value = Global(name);
    double real = value.kind == VALUE_REAL ? value.real : 0.0;
    EXPECT_EQ(value.kind, VALUE_REAL) << name << " is not a real";
    Value_Free(&value);
    return real;
}

void GameHarness::SetGlobal(const std::string& name, double value)
{
    auto it = std::find(m_manifest.globals.begin(), m_manifest.globals.end(), name);
    // A failed assertion returns from this method only; the calling test carries on unless it
    // checks for the failure.
    ASSERT_TRUE(it != m_manifest.globals.end() && GameLink_GlobalSlots() != nullptr) << "no global " << name;
    Value_SetReal(&GameLink_GlobalSlots()[it - m_manifest.globals.begin()], value);
}

void GameHarness::SetReal(CInstance* inst, const std::string& name, double value)
{
    int row = VariableRow(name);
    int builtins = static_cast<int>(m_manifest.builtinVariables.size());
    int instances = static_cast<int>(m_manifest.instanceVariables.size());
    // Globals are refused here, unlike in Get, and have to go through SetGlobal.
    ASSERT_TRUE(row >= 0 && row < builtins + instances && inst != nullptr) << "no instance variable " << name;
    Value in = Value_MakeReal(value);
    if (row < builtins) {
        // Builtin variables are written through the runner, always at array index 0; the game's
        // own variables are written straight into their slots below.
        EXPECT_TRUE(Variable_SetValue(inst, GameLink_Variables[row].id, 0, &in))
            << "the runner does not write the builtin variable " << name;
    } else {
        Value* slots = GameLink_InstanceSlots(inst);
        ASSERT_NE(slots, nullptr);
        Value_SetReal(&slots[row - builtins], value);
    }
}

std::vector<CInstance*> GameHarness::InstancesOf(int object) const
{
    std::vector<CInstance*> found;
    if (Run_Room == nullptr) return found;
    for (CInstance* inst = Run_Room->GetActiveList()->GetHead(); inst != nullptr; inst = inst->GetListNext()) {
        // The active list can hold instances that are no longer live, so they are skipped. The
        // object index must match exactly: instances of a child object are not counted for its
        // parent.
        if (inst->IsLive() && inst->GetObjectIndex() == object) found.push_back(inst);
    }
    return found;
}

CInstance* GameHarness::First(int object) const
{
    std::vector<CInstance*> found = InstancesOf(object);
    // First in the active list's order, which need not be the order of creation.
    return found.empty() ? nullptr : found.front();
}

std::vector<int> GameHarness::ObjectsByCreation() const
{
    std::vector<CInstance*> all;
    if (Run_Room == nullptr) return {};
    for (CInstance* inst = Run_Room->GetActiveList()->GetHead(); inst != nullptr; inst = inst->GetListNext()) {
        if (inst->IsLive()) all.push_back(inst);
    }
    // Sorting by id gives creation order whatever the list's order. An object with three live
    // instances appears three times in the result.
    std::sort(all.begin(), all.end(), [](CInstance* a, CInstance* b) { return a->GetID() < b->GetID(); });
    std::vector<int> objects;
    for (CInstance* inst : all) objects.push_back(inst->GetObjectIndex());
    return objects;
}

int GameHarness::RoomIndex() const
{
    // Run_RoomIndex is 0 when no game runs, which is also a real room's index, so -1 marks having
    // no room.
    return Run_Room != nullptr ? Run_RoomIndex : -1;
}
