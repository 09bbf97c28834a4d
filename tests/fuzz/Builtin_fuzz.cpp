// Builtin_fuzz: libFuzzer target over the builtin table: each input is a short sequence of calls, each
// choosing a builtin by its index in the table, an argument count around the registered one and every
// argument's kind and value, so that a call can use what an earlier one made (create, use, destroy, use
// again). Calls go through the checked road every caller takes, with the arguments in an array of exactly
// their count, so that a routine reading past it is seen. With BUILTIN_FUZZ_REACHED set, the number of
// distinct builtins whose routine ran is printed at exit.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "../unit/RecordingGL.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_File.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/BuiltinShadersM.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_SyncGroup.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Linux/Runner.h"
#include "Linux/VorrimakM.h"
#include "Platform/MemoryManager.h"

namespace {

// Builtins never called: each would leave the process or the machine, or wait on the clock.
const char* const DENIED[] = {
    // Native code and outside programs.
    "external_define", "external_call", "external_free", "external_define0", "external_call0", "external_define1",
    "external_call1", "external_define2", "external_call2", "external_define3", "external_call3", "external_define4",
    "external_call4", "external_define5", "external_call5", "external_define6", "external_call6", "external_define7",
    "external_call7", "external_define8", "external_call8", "execute_program", "execute_shell",
    // Opens the desktop's browser (its aliases share the routine and are refused with it).
    "url_open",
    // Sleeps as long as it is asked.
    "sleep", "action_sleep",
    // Reach any host the text names: web requests, name lookups, connections and datagrams.
    "http_get", "http_get_file", "http_post_string", "http_request", "network_resolve", "network_connect",
    "network_connect_raw", "network_send_udp", "network_send_udp_raw", "network_send_broadcast",
    // Listen on every interface.
    "network_create_server", "network_create_server_raw",
};

// Reals that find the edges: zero, units, halves, NaN, infinities, the int range's edges, huge and tiny.
const double REALS[] = {0.0, 1.0, -1.0, 0.5, 2.0, 3.0, 10.0, 100.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                        INFINITY, -INFINITY, 1e308, -1e308, 5e-324, 2147483648.0, -2147483649.0, 4294967296.0,
                        1e9, 1e7, 65536.0, 255.0, 0.25, 1e-9, 9007199254740993.0, -100000.0};
// Texts: empty, long, format directives, path parts, numbers and structured texts.
const char* const TEXTS[] = {"", "a", "%s%n%d%x%%%ls", "../up.txt", "dir/sub/file.txt", "save.ini", "file.txt",
                             "12.5", "{\"a\":1,\"b\":[1,2]}", "#", "x,y;z", "\xC3\xA9\xE2\x82\xAC", "[section]\nk=v\n",
                             "data:x", "*.txt", "default", "http://127.0.0.1:1/"};
// Ids of live resources made first (0 to 3), freed and far-out ones are among the reals.
constexpr int SMALL_IDS = 8;
constexpr int MAX_CALLS = 24;
constexpr int MAX_ARGS = 17;
constexpr int RESULTS = 8;

std::string s_Root;
std::vector<bool> s_Denied;
std::vector<bool> s_Reached;
CRoom* s_Room = nullptr;
Value s_Results[RESULTS];
int s_ResultCount = 0;

// The input read from the front; past its end every read gives 0.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }
    template <typename T>
    T Raw()
    {
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes) b = Byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
};

void RemoveRoot()
{
    std::error_code error;
    std::filesystem::remove_all(s_Root, error);
}

void ReleaseAll();

// At exit, before the registries' own storage goes with the static destructors (which would leave what
// they hold unreachable, a leak to the leak check), everything made is let go of.
void ReleaseAtExit()
{
    ReleaseAll();
    Object_FreeAll();
    RemoveRoot();
}

void PrintReached()
{
    int reached = 0;
    for (bool r : s_Reached) reached += r ? 1 : 0;
    std::fprintf(stderr, "Builtin_fuzz: %d of %d builtins reached\n", reached, Builtin_Count());
}

int FindBuiltin(const char* name)
{
    int id = -1;
    for (int i = 0; i < Builtin_Count(); ++i) {
        if (std::strcmp(Builtin_GetFunction(i)->name, name) == 0) id = i;
    }
    return id;
}

// One call through the checked road; the result is kept for later calls.
void CallBuiltin(int id, int argc, Value* args)
{
    SBuiltinFunction* entry = Builtin_GetFunction(id);
    Value result = Value_MakeReal(0.0);
    if (Builtin_Call(entry, &result, s_Room->GetActiveList()->GetHead(), nullptr, argc, args)) s_Reached[id] = true;
    Builtin_SetCurrent(nullptr);
    Value* kept = &s_Results[s_ResultCount++ % RESULTS];
    Value_Free(kept);
    *kept = result;
    // A fatal report ends the game in the chained way: the next call starts afresh.
    Code_ErrorEnded = false;
    New_Room = -1;
}

// A call of the set-up: a builtin with an optional text and reals.
struct SSetupCall {
    const char* name;
    const char* text;
    std::vector<double> reals;
    int id = -1;
};

void CallSetup(const SSetupCall& call)
{
    if (call.id < 0) return;
    std::vector<Value> args;
    if (call.text != nullptr) args.push_back(Value_MakeString(call.text));
    for (double d : call.reals) args.push_back(Value_MakeReal(d));
    CallBuiltin(call.id, int(args.size()), args.data());
    for (Value& a : args) Value_Free(&a);
}

// One argument of the kind and value the input picks.
Value MakeArgument(Reader& in)
{
    uint8_t kind = in.Byte();
    switch (kind % 12) {
    case 0: return Value_MakeReal(REALS[in.Byte() % (sizeof REALS / sizeof REALS[0])]);
    case 1: return Value_MakeReal(in.Raw<double>());
    case 2: case 3: return Value_MakeReal(double(in.Byte() % SMALL_IDS));
    case 4: return Value_MakeString(TEXTS[in.Byte() % (sizeof TEXTS / sizeof TEXTS[0])]);
    case 5: {
        size_t length = in.Byte() % 64;
        std::string text;
        for (size_t i = 0; i < length && in.More(); ++i) {
            uint8_t c = in.Byte();
            text += c == 0 ? 'x' : char(c);
        }
        return Value_MakeString(text.c_str());
    }
    case 6: return Value_MakeString(std::string(size_t(300 + in.Byte() * 16), 'a' + kind % 26).c_str());
    case 7: return Value_MakeUndefined();
    case 8: {
        Value array = Value_MakeUndefined();
        int count = in.Byte() % 5;
        for (int i = 0; i < count; ++i) {
            Value element = Value_MakeReal(REALS[in.Byte() % (sizeof REALS / sizeof REALS[0])]);
            Value_SetArrayElement(&array, &element, i);
        }
        if (count == 0) {
            Value element = Value_MakeReal(0.0);
            Value_SetArrayElement(&array, &element, 0);
        }
        return array;
    }
    case 9: return Value_MakeInt64(in.Raw<int64_t>());
    case 10: return Value_MakeInt32(int32_t(in.Raw<int16_t>()));
    default: {
        Value copy = Value_MakeReal(0.0);
        if (s_ResultCount > 0) Value_Copy(&copy, &s_Results[(s_ResultCount - 1 - in.Byte() % RESULTS + RESULTS * 2) % RESULTS]);
        return copy;
    }
    }
}

// Two instances, and resources for the small ids to name: containers, a buffer, a particle system, a
// path, a grid, open files, a vertex buffer, a surface, an emitter and a buffer sound.
std::vector<SSetupCall> s_Setup = {
    {"instance_create", nullptr, {16, 16, 0}}, {"instance_create", nullptr, {32, 8, 1}},
    {"ds_map_create", nullptr, {}}, {"ds_list_create", nullptr, {}}, {"ds_grid_create", nullptr, {4, 3}},
    {"ds_stack_create", nullptr, {}}, {"ds_queue_create", nullptr, {}}, {"ds_priority_create", nullptr, {}},
    {"buffer_create", nullptr, {64, 1, 1}}, {"buffer_create", nullptr, {16, 0, 1}}, {"part_system_create", nullptr, {}},
    {"part_type_create", nullptr, {}}, {"part_emitter_create", nullptr, {0}}, {"path_add", nullptr, {}},
    {"mp_grid_create", nullptr, {0, 0, 8, 8, 16, 16}}, {"file_text_open_write", "file.txt", {}},
    {"file_bin_open", "bin.dat", {2}}, {"vertex_create_buffer", nullptr, {}}, {"surface_create", nullptr, {8, 8}},
    {"audio_emitter_create", nullptr, {}}, {"audio_create_buffer_sound", nullptr, {0, 1, 8000, 0, 64, 0}},
};

// Lets go of what an input made, so that the next one starts from the same state.
void ReleaseAll()
{
    File_Shutdown();
    Ds_FreeAll();
    MPGrid_FreeAll();
    Path_FreeAll();
    Particle_ResetAll();
    VertexBuffer_FreeAll();
    BufferPool_FreeAll();
    GR_Surface_FreeAll();
    PhysicsFixture_DeleteAll();
    // Pictures, fonts and models an input made: the room starts with none, and each can hold many
    // megabytes, so inputs that each made a few would add up to the memory limit.
    Background_FreeAll();
    Sprite_FreeAll();
    Font_FreeAll();
    Model_FreeAll();
    // Each sync group holds a decode buffer for every channel and a thread: inputs that each made a
    // few would add up to the memory limit too. An input starts with none and makes at most one a call,
    // and ids are taken from the lowest free one. Emitters made by the setup go with them.
    for (int group = 0; group < MAX_CALLS; ++group) Audio_DestroySyncGroup(group);
    for (int e = 0; e < Audio_GetEmitterCount(); e++) Audio_EmitterFree(e);
    for (Value& kept : s_Results) Value_Free(&kept);
    s_ResultCount = 0;
    Run_ChangedObjectList.Clear();
    Run_ActivationList.Clear();
    Run_DepthChangedList.Clear();
    for (InstanceList* list : {s_Room->GetActiveList(), s_Room->GetDeactivatedList()}) {
        while (CInstance* head = list->GetHead()) list->Remove(head, 0);
    }
    Object_ClearInstanceLists();
    CInstance::DeleteAll();
    Graphics::ResetBatch();
    RecordingGL::Calls().clear();
    Code_ErrorEnded = false;
    New_Room = -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Error reports and console lines go nowhere; the summary goes to standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    // Sound plays on OpenAL Soft's null device.
    setenv("ALSOFT_DRIVERS", "null", 1);
    char pattern[] = "/tmp/runner-fuzz-builtin-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    s_Root = pattern;
    std::filesystem::create_directories(s_Root + "/home");
    if (chdir(s_Root.c_str()) != 0) std::abort();
    setenv("HOME", (s_Root + "/home").c_str(), 1);
    if (!MemoryManager::Initialised()) MemoryManager::Init();
    Runner_SetProjectName("fuzzgame");
    Platform_FreeSavePrePend();
    SetDefaultWorkingDirectory();

    // No dialogs; a fatal error ends the game as when another is chained, and the call returns.
    g_CommandLine.showErrors = false;
    Run_ChainedGame = true;
    Variable_Init();
    VM_Init();
    Object_Init();
    InitQVLFunctions();
    // The drawing groups draw through a recording driver: the arguments' road is the same, no pixels.
    RecordingGL::Install();
    // Nothing reads the calls back here: a few are kept, so that drawing a great many pieces costs no memory.
    RecordingGL::State().keep = 1024;
    Graphics::SetInitialised();
    Graphics::ResetState();
    Graphics::ResetBatch();
    BuildBuiltinShaders();
    Draw_ResetState();
    g_CommandLine.noAudio = false;
    g_GameOptions.newAudio = true;
    Sound_Prepare();

    s_Room = new CRoom();
    Run_Room = s_Room;
    New_Room = -1;
    for (int i = 0; i < 3; ++i) Object_Add();

    for (SSetupCall& call : s_Setup) call.id = FindBuiltin(call.name);
    s_Denied.assign(size_t(Builtin_Count()), false);
    s_Reached.assign(size_t(Builtin_Count()), false);
    for (const char* name : DENIED) {
        int id = FindBuiltin(name);
        if (id < 0) continue;
        // Every name of the refused routine.
        TRoutine routine = Builtin_GetFunction(id)->routine;
        for (int i = 0; i < Builtin_Count(); ++i) {
            if (Builtin_GetFunction(i)->routine == routine) s_Denied[size_t(i)] = true;
        }
    }
    std::atexit(ReleaseAtExit);
    if (getenv("BUILTIN_FUZZ_REACHED") != nullptr) std::atexit(PrintReached);
    return 0;
}

// A grid may hold up to a quarter of a billion cells (a path grid twice that), which the builtins make and
// fill as asked: more memory than one fuzz run may take. Calls that ask for more than 2^24 cells are not made.
bool AsksForAHugeGrid(int id, const std::vector<Value>& args)
{
    static const int create = FindBuiltin("ds_grid_create");
    static const int resize = FindBuiltin("ds_grid_resize");
    static const int pathGrid = FindBuiltin("mp_grid_create");
    size_t first = id == create ? 0 : id == resize ? 1 : id == pathGrid ? 2 : args.size();
    if (first + 2 > args.size()) return false;
    double cells = 1;
    for (size_t i = first; i < first + 2; ++i) {
        cells *= std::fabs(Value_NumberOrZero(&args[i]));
    }
    return !(cells <= double(1 << 24));
}

// A contact or outside move takes as many one-pixel steps as its distance asks, up to two billion, each a
// collision test over the room: more time than one fuzz input may take. Moves of more than 2^17 steps
// that the runner does not bound (a finite distance within the int range) are not made.
bool AsksForALongMove(int id, const std::vector<Value>& args)
{
    static const int moves[] = {FindBuiltin("move_contact_solid"), FindBuiltin("move_contact_all"),
                                FindBuiltin("move_outside_solid"), FindBuiltin("move_outside_all"),
                                FindBuiltin("action_move_contact")};
    if (args.size() < 2 || std::find(std::begin(moves), std::end(moves), id) == std::end(moves)) return false;
    float distance = float(Value_NumberOrZero(&args[1]));
    return distance > float(1 << 17) && distance < 2147483648.0f;
}

// A planned route takes a step for each step size of its way (a potential route up to its factor times
// that), each a collision test over the room, up to a quarter of a billion points: more time and memory
// than one fuzz input may take. Plans of more than 2^17 steps are not made.
bool AsksForALongPlan(int id, const std::vector<Value>& args)
{
    static const int linear[] = {FindBuiltin("mp_linear_path"), FindBuiltin("mp_linear_path_object")};
    static const int potential[] = {FindBuiltin("mp_potential_path"), FindBuiltin("mp_potential_path_object")};
    bool isLinear = std::find(std::begin(linear), std::end(linear), id) != std::end(linear);
    bool isPotential = std::find(std::begin(potential), std::end(potential), id) != std::end(potential);
    if ((!isLinear && !isPotential) || args.size() < (isLinear ? 4u : 5u)) return false;
    const CInstance* self = s_Room->GetActiveList()->GetHead();
    if (self == nullptr) return false;
    double dx = double(float(Value_NumberOrZero(&args[1]))) - self->i_x;
    double dy = double(float(Value_NumberOrZero(&args[2]))) - self->i_y;
    double way = std::sqrt(dx * dx + dy * dy);
    if (isPotential) way *= std::max(1.0, double(float(Value_NumberOrZero(&args[4]))));
    double step = double(float(Value_NumberOrZero(&args[3])));
    return step > 0.0 && !(way <= step * double(1 << 17));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    Reader in{data, size};
    for (const SSetupCall& call : s_Setup) CallSetup(call);
    for (int call = 0; call < MAX_CALLS && in.More(); ++call) {
        int id = in.Word() % Builtin_Count();
        uint8_t countByte = in.Byte();
        int registered = Builtin_GetFunction(id)->argCount;
        // Around the registered count: one fewer (refused), the count, one or two more; any for -1.
        int argc = registered < 0 ? countByte % MAX_ARGS : registered - 1 + countByte % 4;
        if (argc < 0) argc = 0;
        std::vector<Value> made;
        for (int i = 0; i < argc; ++i) made.push_back(MakeArgument(in));
        if (s_Denied[size_t(id)] || AsksForAHugeGrid(id, made) || AsksForALongMove(id, made) ||
            AsksForALongPlan(id, made)) {
            for (Value& a : made) Value_Free(&a);
            continue;
        }
        // Exactly argc values on the heap: a read past them is a sanitizer report.
        auto* args = static_cast<Value*>(std::malloc(sizeof(Value) * size_t(argc)));
        if (argc > 0) std::memcpy(args, made.data(), sizeof(Value) * size_t(argc));
        CallBuiltin(id, argc, args);
        for (int i = 0; i < argc; ++i) Value_Free(&args[i]);
        std::free(args);
    }
    ReleaseAll();
    return 0;
}
