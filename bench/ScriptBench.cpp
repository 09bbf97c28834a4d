// scriptbench: runs programs written in the script language through the runner's own loader, run-time
// compiler and bytecode machine (or, with --tree, its tree interpreter), and prints the time each takes.
//
//   scriptbench [--tree] [--repeat N] program.txt...
//
// With SCRIPTBENCH_LISTING set in the environment it prints the bytecode it runs.
//
// Each file is one program: its text up to the first line "// script <name>" is the program's body, and
// every such line starts a script of that name that the programs can call. The files are written into one
// game data file (scripts as text, objects obj_mover and obj_target), which the loader reads and prepares
// as it reads any game without bytecode. The current room holds 200 instances of each object. A program
// returns its result; the line printed per program is "<name> <result> <best milliseconds>", the time being
// processor time of the main thread.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <time.h>

#include "datafile/DataFile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Linux/Runner.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int INSTANCES_PER_OBJECT = 200;

struct Program {
    std::string name;
    int script = -1;
};

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// Splits a program file into its body and the scripts it defines; appends them to the game's scripts.
void AddProgram(const std::string& name, const std::string& text, DataFile::Game& game)
{
    std::string current = name;
    std::string body;
    std::istringstream lines(text);
    std::string line;
    auto flush = [&]() { game.scripts.push_back(DataFile::Script{current, -1, body}); };
    while (std::getline(lines, line)) {
        const char* marker = "// script ";
        if (line.rfind(marker, 0) == 0) {
            flush();
            current = line.substr(std::strlen(marker));
            while (!current.empty() && (current.back() == '\r' || current.back() == ' ')) current.pop_back();
            body.clear();
            continue;
        }
        body += line;
        body += '\n';
    }
    flush();
}

// The main thread's processor time (Lua's os.clock measures its one thread), so that other work on a busy
// machine and the runner's service threads do not count against either side.
double CpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

std::string ResultText(const Value& value)
{
    if (Value_IsString(&value)) return std::string("\"") + value.str + "\"";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", Value_NumberOrZero(&value));
    return text;
}

}  // namespace

// The benchmark game carries its scripts as text: there is no compiled game to link.
void GameLink_Fill(SGameLink*) {}

int main(int argc, char** argv)
{
    // The heap is set up as the runner sets it, so that the programs meet the allocator the game meets.
    MemoryManager::KeepFreedHeap();
    bool tree = false;
    int repeat = 3;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tree") == 0) {
            tree = true;
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: scriptbench [--tree] [--repeat N] program.txt...\n");
        return 2;
    }

    DataFile::Game game;
    game.header.caption = "Script benchmarks";
    game.header.projectName = "scriptbench";
    game.header.windowWidth = 64;
    game.header.windowHeight = 64;
    game.objects = {DataFile::Object{"obj_mover"}, DataFile::Object{"obj_target"}};
    std::vector<Program> programs;
    for (const std::string& path : files) {
        std::string text;
        if (!ReadFile(path, text)) {
            std::fprintf(stderr, "scriptbench: cannot read %s\n", path.c_str());
            return 1;
        }
        std::string name = std::filesystem::path(path).stem().string();
        programs.push_back(Program{name});
        AddProgram(name, text, game);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!DataFile::Write(game, bytes, error)) {
        std::fprintf(stderr, "scriptbench: %s\n", error.c_str());
        return 1;
    }

    // The loader keeps the file image in memory, as the runner does with a game file.
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()) + 1, __FILE__, __LINE__, true));
    std::memcpy(data, bytes.data(), bytes.size());
    Runner_SetGameData(data, uint32_t(bytes.size()));
    Code_CompiledGameMode = false;
    Code_BytecodeFlag = !tree;
    // SCRIPTBENCH_LISTING=1 prints the bytecode of each program as it first runs.
    VM_ListingTrace = std::getenv("SCRIPTBENCH_LISTING") != nullptr;
    // The header's processing registers the builtins through the registrar, as in the runner.
    Runner_SetBuiltinRegistrar(InitQVLFunctions);
    InitBuiltinVariables();
    Object_Init();
    VM_Init();
    Code_Constant_Init();
    if (!ProcessHeaderChunks(data, uint32_t(bytes.size())) || !ProcessChunks(data, uint32_t(bytes.size()))) {
        std::fprintf(stderr, "scriptbench: the benchmark game did not load\n");
        return 1;
    }
    Variable_Init();
    if (!PrepareGame()) {
        std::fprintf(stderr, "scriptbench: a program did not compile\n");
        return 1;
    }

    CRoom room;
    Run_Room = &room;
    New_Room = -1;
    for (int i = 1; i <= INSTANCES_PER_OBJECT; ++i) {
        room.CreateInstance(float(i), 0.0f, 0);
        room.CreateInstance(float(i * 2), 0.0f, 1);
    }
    CInstance* self = room.GetActiveList()->GetHead();

    for (Program& program : programs) {
        program.script = Script_Find(program.name.c_str());
        double best = 1e300;
        std::string result = "?";
        for (int r = 0; r < repeat; ++r) {
            Value value;
            double start = CpuMilliseconds();
            bool ran = Script_Execute(program.script, self, self, 0, &value, nullptr);
            double ms = CpuMilliseconds() - start;
            if (!ran) {
                std::fprintf(stderr, "scriptbench: %s stopped with an error\n", program.name.c_str());
                return 1;
            }
            result = ResultText(value);
            Value_Free(&value);
            best = std::min(best, ms);
        }
        std::printf("%s %s %.2f\n", program.name.c_str(), result.c_str(), best);
        std::fflush(stdout);
    }
    return 0;
}
