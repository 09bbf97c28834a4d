// DataLoad: the runner's data-file loader over files written by tools/datafile: both chunk passes, the
// registries they fill, the code links, options.ini, and damaged, truncated and unknown input.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "DataFileBytes.h"
#include "DeathTest.h"
#include "ReportCapture.h"
#include "TestGameLink.h"
#include "VMAssembler.h"
#include "datafile/DataFile.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Value.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_GameData.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/ScriptCallback.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Runner/DebugFile.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Linux/Runner.h"
#include "Platform/MemoryManager.h"

namespace {

using namespace DataFile;

// Bytecode of code entry 0: a variable reference at +0 (top 3 operand bits set), a function reference
// at +8, and the same variable again at +16.
constexpr uint32_t VARIABLE_TOP_BITS = 0xE0000000u;

Game SmallGame()
{
    Game game;
    game.header.caption = "Small Game";
    game.header.windowWidth = 640;
    game.header.windowHeight = 360;
    game.header.projectName = "smallgame";
    game.header.roomOrder = {0, 1};
    game.options.constants = {{"VersionMajor", "2"}, {"VersionMinor", "07"}, {"Other", "x"}};
    game.scripts = {Script{"scr_add", TESTGAME_SCRIPT, {}}, std::nullopt, Script{"scr_add", 0, {}}};
    Timeline timeline{"tl_intro", {{0, {{TESTGAME_CREATE, {}}}}, {30, {{TESTGAME_STEP, {}}}}}};
    game.timelines = {timeline};
    // push counter; call scr_add; push counter: each instruction word followed by its 4-byte operand; then
    // two popz.v, so that the code ends with one value left, as the machine's check asks.
    CodeEntry entry{"qvl_Object_thing_Create_0", std::vector<uint8_t>(32, 0)};
    for (uint32_t at : {24u, 28u}) entry.bytecode[at + 2] = VMT_VARIABLE, entry.bytecode[at + 3] = VMO_POPZ;
    for (uint32_t at : {0u, 16u}) entry.bytecode[at + 2] = 0x05, entry.bytecode[at + 3] = 0xC0;
    entry.bytecode[8 + 2] = 0x02;
    entry.bytecode[8 + 3] = 0xDA;
    for (uint32_t at : {4u, 20u}) {
        for (int b = 0; b < 4; b++) entry.bytecode[at + b] = uint8_t(VARIABLE_TOP_BITS >> (8 * b));
    }
    game.code = {entry, CodeEntry{"qvl_Object_thing_Step_0", {}}, CodeEntry{"c2", {}}, CodeEntry{"c3", {}}};
    game.variables = {{"counter", {{0, 0}, {0, 16}}}};
    game.functions = {{"scr_add", {{0, 8}}}};
    game.strings = {"hello", "world"};
    Room room;
    room.name = "rm_first";
    game.rooms = {room, room};
    game.rooms[1]->name = "rm_second";
    return game;
}

void AppendChunk(std::vector<uint8_t>& bytes, const char* tag, uint32_t length)
{
    bytes.insert(bytes.end(), tag, tag + 4);
    bytes.resize(bytes.size() + 4 + length, 0);
    Put32(bytes, bytes.size() - 4 - length, length);
    Put32(bytes, 4, uint32_t(bytes.size() - 8));
}

// The small game as a game without bytecode: only these scripts, carried as text.
Game TextGame(decltype(Game::scripts) scripts)
{
    Game game = SmallGame();
    game.options.constants.clear();
    game.code.clear();
    game.variables.clear();
    game.functions.clear();
    game.rooms.clear();  // rooms of a text game carry their code as text; these scripts need none
    game.header.roomOrder.clear();
    game.scripts = std::move(scripts);
    return game;
}

// A memory-manager copy, as the loader keeps the file in memory.
uint8_t* Load(const std::vector<uint8_t>& bytes)
{
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()) + 1, __FILE__, __LINE__, true));
    std::memcpy(data, bytes.data(), bytes.size());
    Runner_SetGameData(data, uint32_t(bytes.size()));
    return data;
}

class DataLoad : public testing::Test {
protected:
    void SetUp() override
    {
        TestGameLink_Install();
        Run_ChainedGame = false;
        // As the program entry does: the general header registers every builtin group.
        Runner_SetBuiltinRegistrar(InitQVLFunctions);
    }

    void TearDown() override
    {
        Unload();
        TestGameLink_Remove();
        Runner_SetBuiltinRegistrar(nullptr);
    }

    static void Unload()
    {
        FreeGameData();
        // The header's processing registers the builtins again at the next load.
        Builtin_FreeAll();
        Script_FreeAll();
        TimeLine_FreeAll();
        Object_FreeAll();
        Room_FreeAll();
        Option_FreeAll();
        Option_Init();
        g_GameOptions.windowWidth = 800;
        g_GameOptions.windowHeight = 480;
        g_GameOptions.flags = 2;
        Runner_SetProjectName(nullptr);
    }

    // Both passes over bytes; the console output in *console.
    static bool LoadBoth(const std::vector<uint8_t>& bytes, std::string* console = nullptr)
    {
        uint8_t* data = Load(bytes);
        testing::internal::CaptureStdout();
        bool first = ProcessHeaderChunks(data, uint32_t(bytes.size()));
        bool second = first && ProcessChunks(data, uint32_t(bytes.size()));
        std::string text = testing::internal::GetCapturedStdout();
        if (console != nullptr) *console = text;
        return second;
    }

    // Loads a game that is not compiled, which runs the file's own bytecode, with the machine and the
    // variables set up; EndBytecodeGame undoes it all.
    static bool LoadBytecodeGame(const Game& game, std::string* console)
    {
        Code_CompiledGameMode = false;
        InitBuiltinVariables();
        Variable_Init();
        VM_Init();
        return LoadBoth(Bytes(game), console);
    }

    static void EndBytecodeGame()
    {
        Code_CompiledGameMode = true;
        Unload();
        VM_Shutdown();
        Variable_Shutdown();
    }

    // A game of only these scripts, loaded and prepared through the bytecode machine and then the tree
    // interpreter; check(engine, scratch) runs after each, with an instance to run the scripts on.
    template <class Check>
    static void WithScriptsInBothEngines(decltype(Game::scripts) scripts, Check check)
    {
        Game game = TextGame(std::move(scripts));
        Code_CompiledGameMode = false;
        InitBuiltinVariables();
        Variable_Init();
        VM_Init();
        CInstance scratch(0.0f, 0.0f, 0, 0, false);
        for (bool bytecode : {true, false}) {
            Code_BytecodeFlag = bytecode;
            Unload();
            bool loaded = LoadBoth(Bytes(game));
            EXPECT_TRUE(loaded);
            testing::internal::CaptureStdout();
            bool prepared = loaded && PrepareGame();
            testing::internal::GetCapturedStdout();
            EXPECT_TRUE(prepared);
            if (prepared) check(bytecode ? "bytecode" : "tree", &scratch);
        }
        Code_BytecodeFlag = true;
        Code_CompiledGameMode = true;
        VM_Shutdown();
        Variable_Shutdown();
    }
};

// Each expected line occurs, in this order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nin:\n" << text;
        at = found + line.size();
    }
}

TEST_F(DataLoad, FillsRegistriesAndPrintsEachStepInOrder)
{
    std::vector<uint8_t> bytes = Bytes(SmallGame());
    std::string console;
    ASSERT_TRUE(LoadBoth(bytes, &console)) << console;

    ExpectInOrder(console, {"Get Header Information\n", "InitQVLFunctions\n", "Code_Load()\n", "VARI_Load()\n",
                            "ID_STRG\n", "initialise everything!\n", "Process Chunk: GEN8   ",
                            "Process Chunk: OPTN   ", "Process Chunk: SCPT   ", "Process Chunk: TMLN   ",
                            "Process Chunk: OBJT   ", "Process Chunk: CODE   ", "Process Chunk: VARI   ",
                            "Process Chunk: FUNC   ", "Process Chunk: STRG   "});
    EXPECT_EQ(console.find("unknown Chunk"), std::string::npos);

    // Header and options.
    EXPECT_EQ(g_GameOptions.windowWidth, 640);
    EXPECT_EQ(g_GameOptions.windowHeight, 360);
    EXPECT_STREQ(g_GameOptions.displayName, "Small Game");
    EXPECT_STREQ(Runner_GetProjectName(), "smallgame");
    EXPECT_EQ(g_LoadedGame.bytecodeVersion, 14);
    EXPECT_EQ(g_GameOptions.versionMajor, 2);
    EXPECT_EQ(g_GameOptions.versionMinor, 7);
    ASSERT_EQ(g_GameOptions.constantCount, 3);
    EXPECT_STREQ(g_GameOptions.constantNames[2], "Other");
    EXPECT_TRUE(g_GameOptions.showCursor);

    // Scripts: exact names, the lowest index of a shared name, empty slots undefined.
    EXPECT_EQ(Script_GetCount(), 3);
    EXPECT_EQ(Script_Find("scr_add"), 0);
    EXPECT_EQ(Script_Find("SCR_ADD"), -1);
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    EXPECT_STREQ(Script_GetName(-1), "<undefined>");
    EXPECT_STREQ(Script_GetName(3), "<undefined>");

    // Timelines.
    ASSERT_EQ(TimeLine_GetCount(), 1);
    EXPECT_EQ(TimeLine_Find("tl_intro"), 0);
    CTimeLine* timeline = TimeLine_Get(0);
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->GetCount(), 2);
    EXPECT_EQ(timeline->GetTime(1), 30);

    // Links: the variable's id in the low 29 bits of both operands with the top bits kept; the function
    // operand holds the script's id (a script is found before a builtin of the same name).
    size_t code = Get32(bytes, ChunkBody(bytes, "CODE") + 4);  // the first code entry
    const uint8_t* bytecode = g_LoadedGame.data + code + 8;
    int variable = Code_Variable_Find("counter");
    ASSERT_GE(variable, 0);
    uint32_t expected = VARIABLE_TOP_BITS | (uint32_t(variable) & 0x1FFFFFFFu);
    EXPECT_EQ(Get32(std::vector<uint8_t>(bytecode, bytecode + 24), 4), expected);
    EXPECT_EQ(Get32(std::vector<uint8_t>(bytecode, bytecode + 24), 20), expected);
    EXPECT_EQ(int32_t(Get32(std::vector<uint8_t>(bytecode, bytecode + 24), 12)), FUNCTION_ID_SCRIPT + 0);
    EXPECT_STREQ(Code_GetString(1), "world");
    EXPECT_EQ(g_CodeTables.count, 4);

    // The link block's tables are bound by name.
    EXPECT_EQ(Code_GameLink->builtins[0]->slot, 0);
    EXPECT_EQ(Code_GameLink->builtins[2]->slot, -1);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(PrepareGame());
    ExpectInOrder(testing::internal::GetCapturedStdout(),
                  {"Extension_Prepare() \n", "Code_Constant_Prepare() \n", "Script_Prepare() \n",
                   "TimeLine_Prepare() \n", "Object_Prepare() \n", "Room_Prepare() \n", "Sound_Prepare() \n",
                   "InitGraphics() \n", "Finished PrepareGame() \n"});
    EXPECT_NE(Script_Get(0)->GetCompiledRow(), nullptr);
}

TEST_F(DataLoad, ScriptsRunWithTheirArgumentsAndPutTheCallersBack)
{
    ASSERT_TRUE(LoadBoth(Bytes(SmallGame())));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PrepareGame());
    testing::internal::GetCapturedStdout();

    Variable_Arguments[5] = Value_MakeReal(55.0);
    Value args[2] = {Value_MakeReal(2.0), Value_MakeReal(40.0)};
    Value result;
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, 2, &result, args));
    EXPECT_DOUBLE_EQ(result.real, 42.0);
    EXPECT_DOUBLE_EQ(Variable_Arguments[5].real, 55.0);
    EXPECT_FALSE(Script_Execute(1, nullptr, nullptr, 0, &result, nullptr));
    Variable_Arguments[5] = Value();
}

// A script whose CODE entry is empty runs nothing and answers true in both engines: under the tree
// interpreter too, where the code object has no program to run, the caller's result stays as it was.
TEST_F(DataLoad, AScriptOfAnEmptyCodeEntryRunsNothingInEitherEngine)
{
    Game game = SmallGame();
    game.scripts = {Script{"scr_add", 1, {}}};  // code entry 1 has no bytes; the name is the one FUNC links
    std::string console;
    ASSERT_TRUE(LoadBytecodeGame(game, &console)) << console << DataFile_FaultText();
    ASSERT_TRUE(Code_HasBytecode);
    ASSERT_TRUE(Script_Prepare());
    CInstance scratch(0.0f, 0.0f, 0, 0, false);
    for (bool bytecode : {true, false}) {
        Code_BytecodeFlag = bytecode;
        Value result = Value_MakeReal(7.0);
        EXPECT_TRUE(Script_Execute(0, &scratch, &scratch, 0, &result, nullptr)) << bytecode;
        EXPECT_EQ(result.kind, VALUE_REAL) << bytecode;
        EXPECT_EQ(result.real, 7.0) << bytecode;
        Value_Free(&result);
    }
    Code_BytecodeFlag = true;
    EndBytecodeGame();
}

// Code that ends with more than one value left on the stack is refused at load: the values beneath the one a
// run gives could not be released.
TEST_F(DataLoad, CodeThatEndsWithValuesLeftIsRefusedAtLoad)
{
    VMAssembler inner;
    inner.PushI(5).Op(VMO_CONV, VMT_INT, VMT_VARIABLE).PushI(6).Op(VMO_CONV, VMT_INT, VMT_VARIABLE);
    VMBuffer* built = inner.Finish();
    Game game = TextGame({Script{"scr_inner", 0, {}}});
    game.timelines.clear();
    game.code = {CodeEntry{"gml_Script_scr_inner", std::vector<uint8_t>(built->m_data, built->m_data + built->m_size)}};
    std::string console;
    EXPECT_FALSE(LoadBytecodeGame(game, &console));
    std::string fault = DataFile_FaultText();
    EXPECT_NE(fault.find("CODE entry 0 (gml_Script_scr_inner)"), std::string::npos) << fault;
    EXPECT_NE(fault.find("the code ends with items left on the stack"), std::string::npos) << fault;
    EndBytecodeGame();
}

// The debugger's structure packet names each room by its record: the data file's name for a room read
// from it, the source's for an assigned room, none ("<null>") for rooms added or duplicated at run time.
TEST_F(DataLoad, TheStructurePacketNamesRoomsByTheirRecords)
{
    ASSERT_TRUE(LoadBoth(Bytes(SmallGame())));
    int added = Room_Add();
    int copy = Room_Duplicate(0);
    ASSERT_TRUE(Room_Assign(1, 0));
    ASSERT_EQ(Room_Count(), 4);
    Buffer_Standard reply(64, BUFFER_GROW, 1);
    Debug_WriteRoomCode(&reply);
    const uint8_t* at = reply.GetData();
    auto u32 = [&at]() {
        uint32_t v;
        std::memcpy(&v, at, 4);
        at += 4;
        return v;
    };
    ASSERT_EQ(u32(), 4u);
    std::vector<std::string> names;
    for (int r = 0; r < 4; ++r) {
        uint32_t length = u32();
        names.emplace_back(reinterpret_cast<const char*>(at), length - 1);
        at += length;
        if (u32() != 0xFFFFFFFFu) at += 8;
        EXPECT_EQ(u32(), 0u);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"rm_first", "rm_first", "<null>", "<null>"}));
    EXPECT_EQ(std::string(Room_GetName(added)), "__newroom" + std::to_string(added));
    EXPECT_EQ(std::string(Room_GetName(copy)), "__newroom" + std::to_string(copy));
}

TEST_F(DataLoad, AZeroLengthChunkIsPrintedAndPassedOver)
{
    std::vector<uint8_t> bytes = Bytes(SmallGame());
    AppendChunk(bytes, "TXTR", 0);
    std::string console;
    EXPECT_TRUE(LoadBoth(bytes, &console));
    EXPECT_NE(console.find("Process Chunk: TXTR   0\n"), std::string::npos);
}

TEST_F(DataLoad, AnUnknownChunkIsNamedAndTheLoadFailsAfterTheRest)
{
    std::vector<uint8_t> bytes = Bytes(SmallGame());
    // The options chunk renamed: the scripts after it still load.
    size_t renamed = ChunkBody(bytes, "OPTN") - 8;
    std::memcpy(&bytes[renamed], "ZZZZ", 4);
    std::string console;
    EXPECT_FALSE(LoadBoth(bytes, &console));
    uint32_t tag;
    std::memcpy(&tag, "ZZZZ", 4);
    EXPECT_NE(console.find("unknown Chunk ZZZZ:" + std::to_string(int32_t(tag)) + "\n"), std::string::npos);
    EXPECT_EQ(Script_Find("scr_add"), 0);
    // The file is not damaged: the load only reports failure, and its caller says so.
    EXPECT_FALSE(DataFile_HasFault());
    Unload();
    Load(bytes);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ProcessHeaderChunks(g_LoadedGame.data, g_LoadedGame.size));
    EXPECT_FALSE(DoTheWork());
    console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("unknown Chunk ZZZZ:"), std::string::npos);
    EXPECT_NE(console.find("Failed to load the game\n"), std::string::npos);
    EXPECT_EQ(console.find("ERROR!!!"), std::string::npos) << console;
    EXPECT_EQ(console.find("Run_Start"), std::string::npos);
}

// Chunks that no pass reads may repeat: skipped ones load as once, unknown ones are named each time.
TEST_F(DataLoad, ChunksThatNoPassReadsMayRepeat)
{
    std::vector<uint8_t> bytes = Bytes(SmallGame());
    for (const char* tag : {"STAT", "HELP", "DAFL", "STAT", "HELP", "DAFL"}) AppendChunk(bytes, tag, 4);
    std::string console;
    EXPECT_TRUE(LoadBoth(bytes, &console)) << console;
    EXPECT_EQ(Script_Find("scr_add"), 0);
    Unload();
    AppendChunk(bytes, "ZZZZ", 4);
    AppendChunk(bytes, "ZZZZ", 8);
    EXPECT_FALSE(LoadBoth(bytes, &console));
    EXPECT_FALSE(DataFile_HasFault()) << DataFile_FaultText();
    size_t first = console.find("unknown Chunk ZZZZ:");
    ASSERT_NE(first, std::string::npos) << console;
    EXPECT_NE(console.find("unknown Chunk ZZZZ:", first + 1), std::string::npos) << console;
}

TEST_F(DataLoad, ATagOfControlBytesIsPrintedEscaped)
{
    struct Case {
        const char bytes[4];
        const char* text;
    } cases[] = {
        {{'G', 'E', 'N', '8'}, "GEN8"},
        {{' ', '~', 'a', '0'}, " ~a0"},
        {{'\x01', 'Z', '\x1b', '\\'}, "\\x01Z\\x1B\\x5C"},
        {{'\0', '\x7f', '\x80', '\xff'}, "\\x00\\x7F\\x80\\xFF"},
    };
    for (const Case& c : cases) {
        char text[DATAFILE_TAG_TEXT_SIZE];
        EXPECT_STREQ(DataFile_TagText(reinterpret_cast<const uint8_t*>(c.bytes), text), c.text);
    }

    // On the console: both the chunk line and the unknown-chunk line carry the escaped form.
    std::vector<uint8_t> bytes = Bytes(SmallGame());
    std::memcpy(&bytes[ChunkBody(bytes, "OPTN") - 8], "\x01Z\x1bZ", 4);
    std::string console;
    EXPECT_FALSE(LoadBoth(bytes, &console));
    EXPECT_NE(console.find("Process Chunk: \\x01Z\\x1BZ   "), std::string::npos) << console;
    EXPECT_NE(console.find("unknown Chunk \\x01Z\\x1BZ:"), std::string::npos) << console;
    EXPECT_EQ(console.find('\x1b'), std::string::npos);
}

// Every bytecode version reads: the older ones keep the default window and caption, and versions above
// 14 are read as 14. The room order is found where each version keeps it.
TEST_F(DataLoad, HeadersOfEveryVersionReadWithTheirRoomOrder)
{
    struct Case {
        uint8_t version;
        bool caption;
        int32_t width;
        const char* display;
    };
    const Case cases[] = {{0, true, 800, OPTION_DEFAULT_CAPTION},  {7, true, 800, OPTION_DEFAULT_CAPTION},
                          {9, true, 640, OPTION_DEFAULT_CAPTION},  {10, false, 640, OPTION_DEFAULT_CAPTION},
                          {12, true, 640, "Small Game"},           {14, true, 640, "Small Game"},
                          {15, true, 640, OPTION_DEFAULT_CAPTION}, {255, true, 640, OPTION_DEFAULT_CAPTION}};
    for (const Case& c : cases) {
        Game game = SmallGame();
        game.header.bytecodeVersion = c.version;
        game.header.roomOrder = {1, 0};
        if (!c.caption) game.header.caption.reset();
        std::string console;
        ASSERT_TRUE(LoadBoth(Bytes(game), &console)) << int(c.version) << console;
        EXPECT_EQ(g_GameOptions.windowWidth, c.width) << int(c.version);
        EXPECT_STREQ(g_GameOptions.displayName, c.display) << int(c.version);
        EXPECT_EQ(Room_First(), 1) << int(c.version);
        Unload();
    }
}

TEST_F(DataLoad, NewOptionsOfAnotherVersionChangeNothing)
{
    Game game = SmallGame();
    game.options.layoutVersion = 3;
    game.options.flags = OPTION_NEW_AUDIO;
    ASSERT_TRUE(LoadBoth(Bytes(game)));
    EXPECT_FALSE(g_GameOptions.newAudio);
    EXPECT_TRUE(g_GameOptions.showCursor);
    EXPECT_EQ(g_GameOptions.constantCount, 0);

    // However short: two words are enough to know the layout and its version.
    const uint32_t shortChunk[2] = {0x80000000u, 3};
    EXPECT_FALSE(Option_Load(reinterpret_cast<const uint8_t*>(shortChunk), 8, nullptr));
    EXPECT_FALSE(DataFile_HasFault()) << DataFile_FaultText();
    EXPECT_FALSE(g_GameOptions.newAudio);

    Unload();
    game.options.layoutVersion = 2;
    game.options.oldLayout = true;
    game.options.flags = OPTION_NEW_AUDIO | OPTION_UNINITIALISED_ERRORS;
    ASSERT_TRUE(LoadBoth(Bytes(game)));
    EXPECT_TRUE(g_GameOptions.newAudio);
    EXPECT_TRUE(g_GameOptions.variableErrors);
    EXPECT_FALSE(g_GameOptions.showCursor);
}

// Damaged frames and chunks fail the pass with a message instead of reading outside the file.
TEST_F(DataLoad, DamagedFilesFailWithAClearMessage)
{
    const std::vector<uint8_t> good = Bytes(SmallGame());
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"truncated chunk", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); Put32(b, 4, uint32_t(b.size() - 8)); }},
        {"script offset outside", [](std::vector<uint8_t>& b) { Put32(b, ChunkBody(b, "SCPT") + 4, 0xFFFFFF00u); }},
        {"script count too large", [](std::vector<uint8_t>& b) { Put32(b, ChunkBody(b, "SCPT"), 1000000); }},
        {"variable chain outside", [](std::vector<uint8_t>& b) { Put32(b, ChunkBody(b, "VARI") + 8, uint32_t(b.size())); }},
        {"unterminated name", [](std::vector<uint8_t>& b) {
             Put32(b, Get32(b, ChunkBody(b, "SCPT") + 4), uint32_t(b.size() - 1));
             b.back() = 'x';
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::string console;
        EXPECT_FALSE(LoadBoth(bytes, &console)) << c.what;
        EXPECT_TRUE(DataFile_HasFault()) << c.what;
        EXPECT_NE(console.find("Damaged data file: "), std::string::npos) << c.what << "\n" << console;
        Unload();
    }
}

TEST_F(DataLoad, TruncatedAndBitFlippedCopiesNeverCrash)
{
    const std::vector<uint8_t> good = Bytes(SmallGame());
    std::mt19937 random(1234);
    for (int round = 0; round < 400; round++) {
        std::vector<uint8_t> bytes = good;
        if (round % 2 == 0) {
            bytes.resize(random() % bytes.size());
            if (round % 4 == 0 && bytes.size() >= 8) Put32(bytes, 4, uint32_t(bytes.size() - 8));
        } else {
            for (int flips = 1 + random() % 4; flips > 0; flips--) bytes[8 + random() % (bytes.size() - 8)] ^= uint8_t(1u << (random() % 8));
        }
        testing::internal::CaptureStdout();
        uint8_t* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()) + 1, __FILE__, __LINE__, true));
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
        Runner_SetGameData(data, uint32_t(bytes.size()));
        if (ProcessHeaderChunks(data, uint32_t(bytes.size()))) {
            ProcessChunks(data, uint32_t(bytes.size()));
            PrepareGame();
        }
        testing::internal::GetCapturedStdout();
        Unload();
    }
}

TEST_F(DataLoad, UnknownFunctionOrVariableNamesEndTheLoad)
{
    Game game = SmallGame();
    game.functions = {{"no_such_function", {{0, 8}}}};
    std::vector<uint8_t> bytes = Bytes(game);
    Load(bytes);
    testing::internal::CaptureStdout();
    bool first = ProcessHeaderChunks(g_LoadedGame.data, g_LoadedGame.size);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(first);
    RUNNER_EXPECT_EXIT(LoadGameData(), 1,
                       "Error on load\nUnable to find function no_such_function\n");
    // A chained game ends in order: the message reaches the console once, as the error report's line, the
    // end of the game is requested, and the name's occurrences get -1 while the rest is linked.
    Run_ChainedGame = true;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadGameData());
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.find("Unable to find function"),
              console.find("ERROR!!! :: Error on load\nUnable to find function no_such_function\n") + 26)
        << console;
    EXPECT_EQ(console.find("Unable to find function"), console.rfind("Unable to find function")) << console;
    EXPECT_EQ(New_Room, -100);
    size_t code = Get32(bytes, ChunkBody(bytes, "CODE") + 4);
    EXPECT_EQ(Get32(std::vector<uint8_t>(g_LoadedGame.data, g_LoadedGame.data + g_LoadedGame.size), code + 8 + 12),
              0xFFFFFFFFu);
    Run_ChainedGame = false;
    Code_ErrorEnded = false;
    Code_ErrorOccurred = false;
    New_Room = -1;
    Unload();

    // A record without a name is a damaged chunk, not an unknown name.
    std::vector<uint8_t> nameless = Bytes(SmallGame());
    Put32(nameless, ChunkBody(nameless, "VARI"), 0);
    Load(nameless);
    RUNNER_EXPECT_EXIT(Runner_GetResolution(), 1, "Damaged data file: record 0 of the VARI chunk has no name");
}

// The report of an unknown name is formatted into 1024 bytes, with or without a chained game: a long name
// is cut, and the line ends wherever the cut falls.
TEST_F(DataLoad, TheReportOfAnUnknownNameIsCutTo1024Bytes)
{
    const std::string name(3000, 'f');
    const std::string report = ("Error on load\nUnable to find function " + name + "\n").substr(0, 1023);
    Game game = SmallGame();
    game.functions = {{name, {{0, 8}}}};
    std::string console;
    EXPECT_FALSE(LoadBoth(Bytes(game), &console));
    const std::string fault = DataFile_FaultText();
    EXPECT_TRUE(fault == report) << fault.size() << " bytes";
    EXPECT_NE(console.find(report + "\n"), std::string::npos);
    EXPECT_EQ(console.find(report + "f"), std::string::npos);
    Unload();

    Run_ChainedGame = true;
    EXPECT_TRUE(LoadBoth(Bytes(game), &console));
    EXPECT_NE(console.find("ERROR!!! :: " + report + "\n"), std::string::npos);
    EXPECT_EQ(console.find(report + "f"), std::string::npos);
    Run_ChainedGame = false;
    Code_ErrorEnded = false;
    Code_ErrorOccurred = false;
    New_Room = -1;
}

TEST_F(DataLoad, ADamagedFileEndsTheLoadWithStatusOne)
{
    Load({'F', 'O', 'R', 'M'});
    RUNNER_EXPECT_EXIT(Runner_GetResolution(), 1, "Damaged data file: the file of 4 bytes has no frame");
}

// A file that cannot run ends the load at once with its message and status 1, never as a game that
// starts without part of itself or ends with status 0.
TEST_F(DataLoad, FilesThatCannotRunEndTheLoadWithStatusOne)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool firstPass;  // the fault is met by the first pass, else by the second
        std::string message;
        int codeSprites = 0;  // the sprite slots the compiled code names
        bool runsBytecode = false;  // a game that is not compiled, which runs the file's own bytecode
    };
    std::vector<Case> cases;
    // The frame: a file cut short or padded (its length no longer the file size minus 8), and one with no
    // chunk at all, are damaged before anything is read.
    const std::vector<uint8_t> good = Bytes(SmallGame());
    const std::string frameSize = std::to_string(good.size() - 8);
    std::vector<uint8_t> cutShort(good.begin(), good.end() - 100);
    cases.push_back({"cut short", cutShort, true,
                     "Damaged data file: the frame's length " + frameSize + " is not the file size " +
                         std::to_string(cutShort.size()) + " minus 8"});
    std::vector<uint8_t> padded = good;
    padded.resize(good.size() + 4, 0);
    cases.push_back({"padded", padded, true,
                     "Damaged data file: the frame's length " + frameSize + " is not the file size " +
                         std::to_string(padded.size()) + " minus 8"});
    cases.push_back({"empty FORM", {'F', 'O', 'R', 'M', 0, 0, 0, 0}, true,
                     "Damaged data file: the frame holds no chunk"});
    // A room order naming a room the file lacks: the game could not start in it or go on to it.
    Game strayOrder = SmallGame();
    strayOrder.header.roomOrder = {0, 7};
    cases.push_back({"room order", Bytes(strayOrder), false,
                     "Damaged data file: entry 1 of the room order names room 7, which does not exist"});
    Game damagedObject = SmallGame();
    Object object;
    object.name = "obj_thing";
    object.events = {{0, 0, {{TESTGAME_CREATE, {}}}}};
    damagedObject.objects = {object, object};
    std::vector<uint8_t> objectBytes = Bytes(damagedObject);
    // Object 1's count of event-type lists (after its 32 fixed bytes and 48 bytes of physics) made huge.
    size_t record = Get32(objectBytes, ChunkBody(objectBytes, "OBJT") + 8);
    Put32(objectBytes, record + 32 + 48, 0x10000);
    cases.push_back({"object", objectBytes, false, "Damaged data file: object 1: 65536 event types in its event table"});
    // A second chunk of a tag would replace what the first loaded: the options chunk renamed CODE.
    std::vector<uint8_t> twoCode = Bytes(SmallGame());
    std::memcpy(&twoCode[ChunkBody(twoCode, "OPTN") - 8], "CODE", 4);
    cases.push_back({"two CODE chunks", twoCode, true, "Damaged data file: chunk CODE appears twice, at [0-9]+ and at"});
    std::vector<uint8_t> namelessFunction = Bytes(SmallGame());
    Put32(namelessFunction, ChunkBody(namelessFunction, "FUNC"), 0);
    cases.push_back({"nameless function", namelessFunction, false,
                     "Damaged data file: record 0 of the FUNC chunk has no name"});
    // Bytecode is stepped over instruction by instruction while the file is read: an entry whose
    // instructions would be read past the end of the file is damage found at load.
    {
        std::vector<uint8_t> longEntry = Bytes(SmallGame());
        size_t entry = Get32(longEntry, ChunkBody(longEntry, "CODE") + 4);
        Put32(longEntry, entry + 4, uint32_t(longEntry.size()));
        cases.push_back({"code entry past the file", longEntry, false,
                         "Damaged data file: CODE entry 0 runs past the end of the file at byte [0-9]+"});
    }
    // Sprites that objects or the code name and the file lacks (it has none).
    for (bool mask : {false, true}) {
        Game game = SmallGame();
        game.objects = {object};
        (mask ? game.objects[0]->mask : game.objects[0]->sprite) = 2;
        cases.push_back({"object's sprite", Bytes(game), false,
                         std::string("Damaged data file: object 0 \\(obj_thing\\) names ") +
                             (mask ? "mask sprite" : "sprite") + " 2, which does not exist"});
    }
    cases.push_back({"code's sprites", Bytes(SmallGame()), false,
                     "Damaged data file: the game's code names 3 sprites and the file holds 0", 3});
    // The file's own bytecode, when the game runs it, is checked before anything starts: a jump out of
    // its entry is damage, named with the entry and the reason.
    {
        Game game = TextGame({});
        game.timelines.clear();
        const uint32_t far = 0xB7000010u;  // b +16 words, in an entry of one word
        game.code = {CodeEntry{"gml_Script_far", {uint8_t(far), uint8_t(far >> 8), uint8_t(far >> 16), uint8_t(far >> 24)}}};
        cases.push_back({"bytecode the check refuses", Bytes(game), false,
                         "Damaged data file: CODE entry 0 \\(gml_Script_far\\): Bytecode is malformed at byte 0: "
                         "a jump leaves the code",
                         0, true});
    }

    for (const Case& c : cases) {
        const std::string& message = c.message;
        Code_GameLink->spriteCount = c.codeSprites;
        Code_CompiledGameMode = !c.runsBytecode;
        Load(c.bytes);
        if (c.firstPass) {
            RUNNER_EXPECT_EXIT(Runner_GetResolution(), 1, message) << c.name;
        } else {
            testing::internal::CaptureStdout();
            bool first = ProcessHeaderChunks(g_LoadedGame.data, g_LoadedGame.size);
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(first) << c.name;
            RUNNER_EXPECT_EXIT(LoadGameData(), 1, message) << c.name;
        }
        Code_GameLink->spriteCount = 0;
        Code_CompiledGameMode = true;
        Unload();
    }

    // A data file of other code units (not one code entry per compiled function) is not held to the
    // code's sprites: it loads.
    Game other = SmallGame();
    other.code.push_back(CodeEntry{"c4", {}});
    Code_GameLink->spriteCount = 3;
    std::vector<uint8_t> otherBytes = Bytes(other);
    Load(otherBytes);
    testing::internal::CaptureStdout();
    bool loaded = ProcessHeaderChunks(g_LoadedGame.data, g_LoadedGame.size) && LoadGameData();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(loaded);
    Code_GameLink->spriteCount = 0;
    Unload();

    // Backgrounds and fonts the code names and the file lacks are met by the builtins that use them: the
    // file loads.
    Code_GameLink->backgroundCount = 2;
    Code_GameLink->fontCount = 1;
    std::vector<uint8_t> smallBytes = Bytes(SmallGame());
    Load(smallBytes);
    testing::internal::CaptureStdout();
    loaded = ProcessHeaderChunks(g_LoadedGame.data, g_LoadedGame.size) && LoadGameData();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(loaded);
    Code_GameLink->backgroundCount = 0;
    Code_GameLink->fontCount = 0;
}

// Files that hold nothing the loader would read outside the file load, however unusual: no general header
// (other chunks only), a header with no rooms, an empty VARI name, a chain whose count exceeds the file's
// words, bytecode whose last instruction is cut by its entry's end, a room listing more instance slots than
// records fit in the file.
TEST_F(DataLoad, UnusualFilesThatReadNothingOutsideTheFileLoad)
{
    // Builtin variable 0 ("x"): its id leaves a chain's distance at 0 once the chain is patched.
    InitBuiltinVariables();
    const std::string builtinZero = "x";
    ASSERT_EQ(Variable_FindBuiltin(builtinZero.c_str()), 0);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<void(const std::vector<uint8_t>& file, const std::string& console)> check;
    };
    std::vector<Case> cases;
    const std::vector<uint8_t> good = Bytes(SmallGame());
    const size_t code = Get32(good, ChunkBody(good, "CODE") + 4);  // code entry 0
    {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[ChunkBody(b, "GEN8") - 8], "DAFL", 4);
        cases.push_back({"no general header", b, [](const std::vector<uint8_t>&, const std::string& console) {
                             EXPECT_EQ(Room_First(), -1);
                             EXPECT_EQ(g_GameOptions.windowWidth, 800);
                             EXPECT_EQ(console.find("Get Header Information"), std::string::npos) << console;
                             EXPECT_NE(console.find("Process Chunk: ROOM"), std::string::npos) << console;
                         }});
    }
    {
        // The game has nothing to start in: start-up ends it in its first frame.
        Game game = SmallGame();
        game.header.roomOrder.clear();
        game.rooms.clear();
        cases.push_back({"header with no rooms", Bytes(game), [](const std::vector<uint8_t>&, const std::string&) {
                             EXPECT_EQ(Room_First(), -1);
                             EXPECT_EQ(Room_Count(), 0);
                             EXPECT_EQ(g_GameOptions.windowWidth, 640);
                         }});
    }
    {
        std::vector<uint8_t> b = good;
        size_t vari = ChunkBody(b, "VARI");
        Put32(b, vari, Get32(b, vari) + uint32_t(std::strlen("counter")));  // the name's terminating NUL
        cases.push_back({"empty variable name", b, [code](const std::vector<uint8_t>& file, const std::string&) {
                             EXPECT_EQ(Get32(file, code + 8 + 4), VARIABLE_TOP_BITS | uint32_t(Variable_NameToId("")));
                         }});
    }
    {
        Game game = SmallGame();
        game.variables = {{builtinZero, {{0, 0}, {0, 16}}}};
        std::vector<uint8_t> b = Bytes(game);
        Put32(b, ChunkBody(b, "VARI") + 4, 0xFFFFFFFFu);
        cases.push_back({"chain count beyond the file's words", b,
                         [code](const std::vector<uint8_t>& file, const std::string&) {
                             EXPECT_EQ(Get32(file, code + 8 + 4), VARIABLE_TOP_BITS);
                             EXPECT_EQ(Get32(file, code + 8 + 20), VARIABLE_TOP_BITS);
                         }});
    }
    for (uint32_t size : {20u, 18u}) {  // the last push loses its operand, or part of its word
        std::vector<uint8_t> b = good;
        Put32(b, code + 4, size);
        cases.push_back({size == 20 ? "operand cut by the entry's end" : "word cut by the entry's end", b, nullptr});
    }
    {
        // Room 0's instance list: 4000 empty slots in a chunk no pass reads, more than 36-byte records fit.
        std::vector<uint8_t> b = good;
        const uint32_t slots = 4000;
        AppendChunk(b, "DAFL", 4 + 4 * slots);
        size_t list = b.size() - 4 * slots - 4;
        Put32(b, list, slots);
        Put32(b, Get32(b, ChunkBody(b, "ROOM") + 4) + 48, uint32_t(list));
        ASSERT_GT(slots, b.size() / 36);
        cases.push_back({"room instance slots beyond the file's records", b, nullptr});
    }

    for (const Case& c : cases) {
        Load(c.bytes);
        testing::internal::CaptureStdout();
        bool loaded = ProcessHeaderChunks(g_LoadedGame.data, g_LoadedGame.size) && LoadGameData();
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(loaded) << c.name << "\n" << console;
        EXPECT_FALSE(DataFile_HasFault()) << c.name << ": " << DataFile_FaultText();
        EXPECT_EQ(console.find("Damaged data file"), std::string::npos) << c.name << "\n" << console;
        if (c.check) c.check(std::vector<uint8_t>(g_LoadedGame.data, g_LoadedGame.data + g_LoadedGame.size), console);
        Unload();
    }
}

// A chunk reader's failure is the fault of the data file, named by the reader in the one line: the walk
// stops at that chunk.
TEST_F(DataLoad, AReaderThatFailsStopsTheSecondPassWithAFault)
{
    Game game = SmallGame();
    Object object;
    object.name = "obj_thing";
    game.objects = {object};
    std::vector<uint8_t> bytes = Bytes(game);
    size_t record = Get32(bytes, ChunkBody(bytes, "OBJT") + 4);
    Put32(bytes, record + 32 + 48, 13);  // 13 event-type lists: one more than there are event types
    std::string console;
    EXPECT_FALSE(LoadBoth(bytes, &console));
    EXPECT_TRUE(DataFile_HasFault());
    EXPECT_STREQ(DataFile_FaultText(), "Damaged data file: object 0: 13 event types in its event table");
    EXPECT_EQ(console.find("Object 0: "), std::string::npos) << console;
    EXPECT_EQ(console.find("Process Chunk: ROOM"), std::string::npos) << "the walk goes on after the damage";
}

// An event's subtype is not held to the object count or to 256: an other event numbered 300 in a game of
// one object loads and is found. Only a subtype whose table of subtype + 1 pointers would not fit one
// growing block (whose size the manager keeps in 31 bits) is damage.
TEST_F(DataLoad, EventSubtypesLoadUpToWhatATableCanHold)
{
    const uint32_t most = MEMORY_MOST_BLOCK / uint32_t(sizeof(void*)) - 1;
    for (uint32_t subtype : {300u, 70000u, most, most + 1}) {
        Game game = SmallGame();
        Object object;
        object.name = "obj_thing";
        object.events = {{7, subtype, {{TESTGAME_CREATE, {}}}}};
        game.objects = {object};
        std::string console;
        bool loaded = LoadBoth(Bytes(game), &console);
        if (subtype > most) {
            EXPECT_FALSE(loaded);
            EXPECT_STREQ(DataFile_FaultText(), "Damaged data file: object 0: bad event entry 0 of type 7");
        } else {
            ASSERT_TRUE(loaded) << subtype << "\n" << console;
            const CObject* loadedObject = Object_FindByIndex(0);
            ASSERT_NE(loadedObject, nullptr);
            EXPECT_NE(loadedObject->GetEvent(7, int(subtype)), nullptr) << subtype;
            EXPECT_TRUE(loadedObject->HasEvent(7, int(subtype))) << subtype;
        }
        Unload();
    }
}

// A data file that cannot be read ends start-up naming it: missing, a folder of that name, a path through
// a file, and (where permissions bind, not for root) a file that may not be read.
TEST_F(DataLoad, ADataFileThatCannotBeReadEndsStartUpWithTheReason)
{
    // The folder is named after the test's own process, so that a death test's child, which runs this body
    // again as a fresh process, names the same folder in its messages and leaves none behind.
    bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
    std::string folder = "/tmp/runner-unreadable-" + std::to_string(child ? getppid() : getpid());
    std::filesystem::create_directories(folder + "/folder.unx");
    std::ofstream(folder + "/plain") << "x";
    std::ofstream(folder + "/locked.unx") << "FORM";
    std::filesystem::permissions(folder + "/locked.unx", std::filesystem::perms::none);
    std::vector<std::string> paths = {"/nonexistent-folder/game.unx", folder + "/folder.unx",
                                      folder + "/plain/game.unx"};
    if (geteuid() != 0) paths.push_back(folder + "/locked.unx");
    for (const std::string& path : paths) {
        Runner_SetGameFileName(path.c_str());
        RUNNER_EXPECT_EXIT(RunnerLoadGame(), 1, "FAILED to load File " + path + "\n(.|\n)*Unable to find game!!: " + path)
            << path;
    }
    Runner_SetGameFileName(nullptr);
    std::filesystem::remove_all(folder);
}

// The whole start-up path from a file on disk, with options.ini beside it.
TEST_F(DataLoad, StartUpReadsTheFileAndOptionsIniBesideIt)
{
    char pattern[] = "/tmp/runner-load-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string error;
    ASSERT_TRUE(WriteFile(SmallGame(), folder + "/game.unx", error)) << error;
    std::ofstream(folder + "/options.ini") << "[Linux]\nDisplayName=Shown Title\nOrientPortrait=0\nDebug=1\n";

    // The loader makes its own link block for this run. "-steam" turns the store platform on and nothing
    // else: external calls stay on.
    Code_GameLink = nullptr;
    g_CommandLine.steam = true;
    Physics_RemoveAssertHook();
    Runner_SetGameFileName((folder + "/game.unx").c_str());
    testing::internal::CaptureStdout();
    RunnerLoadGame();
    Runner_GetResolution();
    bool loaded = LoadGameData();
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(loaded) << console;
    std::string path = folder + "/game.unx";
    ExpectInOrder(console, {"RunnerLoadGame: " + path + "\n", "RunnerLoadGame() - " + path + "\n",
                            "Checking if INIFile " + folder + "/options.ini Exists\n",
                            folder + "/options.ini file contents: [Linux]\nDisplayName=Shown Title\n",
                            "INI DisplayName=Shown Title\n",
                            "Reading File " + path + "\n", "Loaded File " + path + "(", "IFF wad found\n",
                            "Get Header Information\n", "LoadGameData()\n", "initialise everything!\n"});
    EXPECT_STREQ(g_GameOptions.iniDisplayName, "Shown Title");
    EXPECT_FALSE(g_GameOptions.orientPortrait);
    EXPECT_TRUE(g_GameOptions.orientLandscape);
    // Debug=1 is the "-debug" switch: the flag, the overlay's frame-rate display and the physics hook.
    EXPECT_TRUE(g_CommandLine.debug);
    EXPECT_EQ(g_CommandLine.debugFlags, 2u);
    EXPECT_TRUE(Physics_AssertHookInstalled());
    EXPECT_FALSE(g_LoadedGame.externalCallsOff);
    EXPECT_EQ(Script_Find("scr_add"), 0);

    // The file is read into the process's own copy: a write into the image never reaches the file, and a
    // file written over while the game runs leaves the image as it was read.
    std::vector<uint8_t> before = Bytes(SmallGame());
    ASSERT_EQ(g_LoadedGame.size, before.size());
    g_LoadedGame.data[8] ^= 0xFF;
    {
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> after((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(after, before);
    }
    g_LoadedGame.data[8] ^= 0xFF;
    std::vector<uint8_t> image(g_LoadedGame.data, g_LoadedGame.data + g_LoadedGame.size);
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(0);
        file << std::string(before.size(), 'x');
    }
    EXPECT_EQ(std::vector<uint8_t>(g_LoadedGame.data, g_LoadedGame.data + g_LoadedGame.size), image);

    g_CommandLine.debug = false;
    g_CommandLine.debugFlags = 0;
    Physics_RemoveAssertHook();
    g_CommandLine.steam = false;
    g_GameOptions.orientPortrait = true;
    GameOptions_SetIniDisplayName(nullptr);
    Runner_SetGameFileName(nullptr);
    std::filesystem::remove_all(folder);
}

// Game data carried in the link block is named by the executable's path, whatever "-game" says:
// options.ini is looked for beside the executable, and no file is read.
TEST_F(DataLoad, EmbeddedDataIsNamedByTheExecutable)
{
    std::vector<uint8_t> bytes = Bytes(SmallGame());
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, false));
    std::memcpy(data, bytes.data(), bytes.size());
    Code_GameLink->data = data;
    Code_GameLink->dataSize = uint32_t(bytes.size());
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string folder = exe.substr(0, exe.rfind('/'));
    Runner_SetGameFileName("game.unx");
    testing::internal::CaptureStdout();
    RunnerLoadGame();
    std::string console = testing::internal::GetCapturedStdout();
    ExpectInOrder(console, {"RunnerLoadGame: game.unx\n", "Checking if INIFile " + folder + "/options.ini Exists\n",
                            "Reading File " + exe + "\n", "IFF wad found\n"});
    EXPECT_EQ(console.find("RunnerLoadGame() - "), std::string::npos);
    EXPECT_EQ(console.find("Loaded File"), std::string::npos);
    EXPECT_EQ(g_LoadedGame.data, data);
    Code_GameLink->data = nullptr;
    Runner_SetGameFileName(nullptr);
}

}  // namespace

namespace {

// A game without bytecode carries its scripts as text: the run-time compiler builds them when the game is
// prepared, and script calls run through the bytecode machine's call records and through the tree
// interpreter alike.
TEST_F(DataLoad, ATextGamesScriptsCompileAndCallEachOtherInBothEngines)
{
    Game game = TextGame({
        Script{"scr_add", -1, std::string("return argument0 + argument1")},
        Script{"scr_twice", -1, std::string("var a; a = scr_add(argument0, argument0); return a * 2")},
        Script{"scr_sum", -1, std::string("if (argument0 <= 0) return 0; return argument0 + scr_sum(argument0 - 1)")},
        Script{"scr_words", -1, std::string("var s; s = ''; repeat (argument0) s += argument1; return s")},
    });
    Code_CompiledGameMode = false;
    InitBuiltinVariables();
    Variable_Init();
    VM_Init();
    ASSERT_TRUE(LoadBoth(Bytes(game)));
    testing::internal::CaptureStdout();
    bool prepared = PrepareGame();
    std::string console = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(prepared) << console;
    CInstance scratch(0.0f, 0.0f, 0, 0, false);
    for (bool bytecode : {true, false}) {
        Code_BytecodeFlag = bytecode;
        Unload();
        ASSERT_TRUE(LoadBoth(Bytes(game)));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(PrepareGame());
        testing::internal::GetCapturedStdout();
        Value args[2] = {Value_MakeReal(7.0), Value_MakeString("ab")};
        Value result;
        ASSERT_TRUE(Script_Execute(Script_Find("scr_twice"), &scratch, &scratch, 1, &result, args));
        EXPECT_EQ(result.real, 28.0) << (bytecode ? "bytecode" : "tree");
        ASSERT_TRUE(Script_Execute(Script_Find("scr_sum"), &scratch, &scratch, 1, &result, args));
        EXPECT_EQ(result.real, 28.0) << (bytecode ? "bytecode" : "tree");
        ASSERT_TRUE(Script_Execute(Script_Find("scr_words"), &scratch, &scratch, 2, &result, args));
        ASSERT_TRUE(Value_IsString(&result)) << "kind " << result.kind << " real " << result.real;
        EXPECT_STREQ(result.str, "ababababababab") << (bytecode ? "bytecode" : "tree");
        Value_Free(&result);
        Value_Free(&args[1]);
    }
    Code_BytecodeFlag = true;

    // A script that does not compile stops the preparation: its message is the error report's whole text,
    // shown as a fatal message without the runtime report's header around it.
    Unload();
    ASSERT_TRUE(LoadBoth(Bytes(TextGame({Script{"scr_bad", -1, std::string("return (")}}))));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PrepareGame());
    console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("ERROR!!! :: COMPILATION ERROR in Script: scr_bad\nError in code at line 1:"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("FATAL ERROR"), std::string::npos) << console;
    EXPECT_TRUE(Code_ErrorEnded);
    Code_ErrorEnded = false;
    Code_ErrorOccurred = false;
    New_Room = -1;

    // The message holds the compiler's whole text, however long the script's line.
    Unload();
    std::string longLine = "a = 1;" + std::string(1500, ' ') + "scr_nowhere()";
    ASSERT_TRUE(LoadBoth(Bytes(TextGame({Script{"scr_long", -1, longLine}}))));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PrepareGame());
    console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("   " + longLine + "\n\nat position 1507: Unknown function or script: scr_nowhere\n"),
              std::string::npos)
        << console;
    Code_ErrorEnded = false;
    Code_ErrorOccurred = false;
    New_Room = -1;

    Code_CompiledGameMode = true;
    VM_Shutdown();
    Variable_Shutdown();
}

// Calls posted by a platform layer run at the async stage in posting order, with no instance: the tree
// engine cannot run code without one, and the error that run leaves is shown as a report that does not
// end the game, after which the next call runs.
// An action that calls another builtin calls that builtin: a script of the game under the same name does not
// stand in for it.
TEST_F(DataLoad, ActionsCallTheirBuiltinsEvenWhenAScriptHasTheName)
{
    static int calls;
    calls = 0;
    WithScriptsInBothEngines({Script{"draw_highscore", -1, std::string("return 5")}}, [](const char* engine, CInstance* self) {
        ASSERT_GE(Script_Find("draw_highscore"), 0);
        Builtin_Replace("draw_highscore", [](Value* result, CInstance*, CInstance*, int argc, Value* args) {
            ++calls;
            EXPECT_EQ(argc, 4);
            EXPECT_EQ(args[2].real - args[0].real, 200.0);
            Value_SetReal(result, 9.0);
        });
        int id = -1;
        ASSERT_TRUE(Function_FindId("action_highscore_show", &id));
        calls = 0;
        Value result = Value_MakeReal(0.0);
        Value args[11];
        for (Value& arg : args) arg = Value_MakeReal(0.0);
        ASSERT_TRUE(Builtin_Call(Builtin_GetFunction(id), &result, self, self, 11, args));
        EXPECT_EQ(calls, 1) << engine;
        EXPECT_EQ(result.real, 9.0) << engine;
    });
}

TEST_F(DataLoad, PostedScriptCallsRunInOrderAndShowTheErrorTheyLeave)
{
    ScriptCallback_Init();
    WithScriptsInBothEngines({Script{"scr_say", -1, std::string("show_debug_message(argument0)")}},
                             [&](const char* engine, CInstance*) {
        for (const char* word : {"first", "second"}) {
            Value arg = Value_MakeString(word);
            ScriptCallback_Post(Script_Find("scr_say"), 1, &arg);
            Value_Free(&arg);
        }
        testing::internal::CaptureStdout();
        ScriptCallback_Dispatch();
        std::string console = testing::internal::GetCapturedStdout();
        if (std::string(engine) == "bytecode") {
            ExpectInOrder(console, {"first\n", "second\n"});
            EXPECT_EQ(console.find("ERROR!!!"), std::string::npos) << console;
        } else {
            size_t report = console.find("ERROR!!! :: ");
            ASSERT_NE(report, std::string::npos) << console;
            EXPECT_NE(console.find("In script scr_say:", report), std::string::npos) << console;
            EXPECT_NE(console.find("nil instance", report), std::string::npos) << console;
            EXPECT_NE(console.find("ERROR!!! :: ", report + 1), std::string::npos) << "the second call ran too\n" << console;
            EXPECT_EQ(console.find("FATAL"), std::string::npos) << console;
        }
        EXPECT_FALSE(Code_ErrorEnded) << engine;
        Code_ErrorOccurred = false;
    });
}

// Argument slots that a script writes past its own count are its own: a script it calls reads them as
// zero, and they come back to it after the call, in both engines and for nested and recursive calls.
TEST_F(DataLoad, ArgumentSlotsPastTheCountAreClearedForCalleesAndKeptForTheCaller)
{
    WithScriptsInBothEngines({
        Script{"scr_probe", -1, std::string("return argument0 * 100 + argument3 * 10 + 1")},
        Script{"scr_outer", -1, std::string("argument5 = 9; argument1 = 'xy'; var r; r = scr_probe(argument0); "
                                            "return r + argument5 * 1000 + string_length(argument1) * 10000")},
        Script{"scr_deep", -1, std::string("if (argument0 <= 0) return scr_probe(argument3); argument3 = argument0; "
                                           "return scr_deep(argument0 - 1, 5) + argument3 * 100000 + argument1")},
    }, [&](const char* engine, CInstance* self) {
        CInstance& scratch = *self;
        Value before[SCRIPT_ARGUMENT_SLOTS];
        std::memcpy(static_cast<void*>(before), Variable_Arguments, sizeof before);
        int usedBefore = Variable_ArgumentsUsed;
        Value args[2] = {Value_MakeReal(7.0), Value_MakeReal(0.0)};
        Value result;
        ASSERT_TRUE(Script_Execute(Script_Find("scr_outer"), &scratch, &scratch, 1, &result, args));
        EXPECT_EQ(result.real, 701.0 + 9000.0 + 20000.0) << engine;
        // scr_deep(2): its 3 goes to argument3, scr_deep(1, 5) and scr_deep(0, 5) follow, and the last
        // probes with its own argument3, which its caller's write does not reach.
        args[0] = Value_MakeReal(2.0);
        ASSERT_TRUE(Script_Execute(Script_Find("scr_deep"), &scratch, &scratch, 1, &result, args));
        EXPECT_EQ(result.real, 1.0 + 100000.0 + 5.0 + 200000.0 + 0.0) << engine;
        // The slots of the run's caller come back as they were.
        EXPECT_EQ(std::memcmp(before, Variable_Arguments, sizeof before), 0) << engine;
        EXPECT_EQ(Variable_ArgumentsUsed, usedBefore) << engine;
    });
}

// argument_count is the count the script was called with, in both engines, at every depth; the caller's
// count is back after the call.
TEST_F(DataLoad, ArgumentCountIsTheCalleesOwnInBothEngines)
{
    WithScriptsInBothEngines({
        Script{"scr_count", -1, std::string("return argument_count")},
        Script{"scr_counts", -1, std::string("var a, b; a = scr_count(1, 2, 3); b = scr_count(); "
                                             "return argument_count * 100 + a * 10 + b + scr_count(4) * 1000 "
                                             "+ argument_count * 10000")},
    }, [&](const char* engine, CInstance* self) {
        CInstance& scratch = *self;
        Value args[2] = {Value_MakeReal(7.0), Value_MakeReal(8.0)};
        Value result;
        int before = Variable_ArgumentCount;
        ASSERT_TRUE(Script_Execute(Script_Find("scr_counts"), &scratch, &scratch, 2, &result, args));
        EXPECT_EQ(result.real, 200.0 + 30.0 + 0.0 + 1000.0 + 20000.0) << engine;
        EXPECT_EQ(Variable_ArgumentCount, before) << engine;
    });
}

// A script that calls itself a thousand deep returns the same in both engines; the bytecode machine
// goes on to 250,000 calls deep, while under the tree interpreter, recursion without end is refused
// instead of exhausting the stack.
TEST_F(DataLoad, DeepRecursionGivesTheSameResultInBothEngines)
{
    WithScriptsInBothEngines({
        Script{"scr_sum", -1, std::string("if (argument0 <= 0) return 0; return argument0 + scr_sum(argument0 - 1)")},
        Script{"scr_endless", -1, std::string("return 1 + scr_endless(argument0 + 1)")},
    }, [&](const char* engine, CInstance* self) {
        Value args[1] = {Value_MakeReal(1000.0)};
        Value result;
        ASSERT_TRUE(Script_Execute(Script_Find("scr_sum"), self, self, 1, &result, args)) << engine;
        EXPECT_EQ(result.real, 500500.0) << engine;
        if (std::strcmp(engine, "tree") != 0) {
            // The bytecode stack grows for as long as the calls go on: 250,000 calls deep take some
            // hundred megabytes of it.
            args[0] = Value_MakeReal(250000.0);
            ASSERT_TRUE(Script_Execute(Script_Find("scr_sum"), self, self, 1, &result, args)) << engine;
            EXPECT_EQ(result.real, 31250125000.0) << engine;
            EXPECT_FALSE(Code_ErrorHappened) << engine;
            return;
        }
        args[0] = Value_MakeReal(0.0);
        EXPECT_FALSE(Script_Execute(Script_Find("scr_endless"), self, self, 1, &result, args));
        ASSERT_NE(Code_ErrorText, nullptr);
        EXPECT_EQ(std::string(Code_ErrorText).rfind("In script scr_endless:\n", 0), 0u) << Code_ErrorText;
        Code_ErrorHappened = false;
        Value_Free(&result);
    });
}

// A script's tests of its argument against constants (each comparison, jumping where it holds and where it
// fails), its steps of the argument and its return of the argument alone give the same results in both
// engines: for reals at and just beside the constants, and for a string, which the general steps take. Scripts that name no local variable call and are called by scripts that do.
TEST_F(DataLoad, ArgumentTestsStepsAndReturnsGiveTheSameResultsInBothEngines)
{
    std::vector<std::string> results[2];
    WithScriptsInBothEngines({
        Script{"scr_fib", -1, std::string("if (argument0 < 2) return argument0; return scr_fib(argument0 - 1) + "
                                          "scr_fib(argument0 - 2)")},
        Script{"scr_tests", -1, std::string("var t; t = 0; if (argument0 < 3) t += 1; if (argument0 <= 3) t += 2; "
                                            "if (argument0 == 3) t += 4; if (argument0 != 3) t += 8; "
                                            "if (argument0 >= 3) t += 16; if (argument0 > 3) t += 32; "
                                            "if (argument0 < 1 || argument0 > 5) t += 64; "
                                            "if (argument0 == 2 || argument0 >= 4) t += 128; "
                                            "while (argument0 <= 4) argument0 += 1; return t + argument0 * 1000")},
        Script{"scr_steps", -1, std::string("return (argument0 + 2) * 100 + (argument0 - 3) * 10 + argument0 * 5")},
        Script{"scr_same", -1, std::string("return argument0")},
        Script{"scr_mixed", -1, std::string("var k; k = scr_same(argument0); "
                                            "return scr_steps(k) + scr_tests(scr_same(argument0)) + scr_fib(k mod 8)")},
    }, [&](const char* engine, CInstance* self) {
        std::vector<std::string>& out = results[std::strcmp(engine, "bytecode") == 0 ? 0 : 1];
        auto run = [&](const char* name, Value argument) {
            Value result;
            bool ran = Script_Execute(Script_Find(name), self, self, 1, &result, &argument);
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", Value_NumberOrZero(&result));
            out.push_back(std::string(name) + " " + (!ran ? "failed" : Value_IsString(&result) ? result.str : text));
            Value_Free(&result);
            Value_Free(&argument);
        };
        for (double a : {-1.0, 0.0, 1.0, 1.5, 2.0, 2.5, 3.0 - 1e-9, 3.0, 3.0 + 1e-9, 3.5, 4.0, 6.0, 1e300}) {
            for (const char* name : {"scr_tests", "scr_steps", "scr_same", "scr_mixed"}) run(name, Value_MakeReal(a));
        }
        run("scr_fib", Value_MakeReal(15.0));
        run("scr_same", Value_MakeString("ab"));
    });
    EXPECT_EQ(results[0], results[1]);
    ASSERT_EQ(results[0].size(), 13u * 4u + 2u);
    EXPECT_EQ(results[0][13 * 4], "scr_fib 610");
    EXPECT_EQ(results[0][13 * 4 + 1], "scr_same ab");
    // 3 passes <=, ==, >= and goes round the loop twice.
    EXPECT_EQ(results[0][7 * 4], "scr_tests 5022");
}

// Calls of zero to three arguments from callers holding none, one or two: each frame sees its own arguments,
// slots that a callee writes past its count are gone when it returns, and strings among the arguments are
// released; the same in both engines.
TEST_F(DataLoad, ArgumentSlotsBelongToEachFrameWhateverTheCounts)
{
    WithScriptsInBothEngines({
        Script{"scr_three", -1, std::string("argument5 = 'w'; argument1 = argument1 + 'z'; "
                                            "return string(argument0 + argument2) + argument1 + string(argument_count)")},
        Script{"scr_two", -1, std::string("return scr_three(argument1, argument0, 10) + string(argument0) + "
                                          "string(argument1) + string(argument5)")},
        Script{"scr_one", -1, std::string("return scr_three(argument0, 'c', 1) + string(argument0) + string(argument1)")},
        Script{"scr_none", -1, std::string("argument3 = 9; return string(argument_count)")},
        Script{"scr_top", -1, std::string("var a; a = scr_three(1, 'b', 3) + string(argument0) + string(argument5) + "
                                          "string(argument_count); a += scr_two('q', 7) + scr_one(5) + "
                                          "script_execute(scr_three, 2, 'e', 2) + string(argument1) + scr_none() + "
                                          "string(argument3); return a")},
    }, [&](const char* engine, CInstance* self) {
        Value result;
        ASSERT_TRUE(Script_Execute(Script_Find("scr_top"), self, self, 0, &result, nullptr));
        ASSERT_TRUE(Value_IsString(&result)) << engine;
        EXPECT_STREQ(result.str, "4bz3000" "17qz3q70" "6cz350" "4ez3" "0" "0" "0") << engine;
        Value_Free(&result);
    });
}

// script_execute in a game without bytecode calls the script its first argument names with the rest, in
// both engines; with no arguments it gives 0.
TEST_F(DataLoad, ScriptExecuteCallsTheNamedScriptInBothEngines)
{
    WithScriptsInBothEngines({
        Script{"scr_pair", -1, std::string("return argument0 * 10 + argument_count + 1")},
        Script{"scr_via", -1, std::string("var f; f = scr_pair; return script_execute(f, argument0, 5) + "
                                          "script_execute(scr_pair) * 100 + script_execute() * 1000")},
    }, [&](const char* engine, CInstance* self) {
        Value args[1] = {Value_MakeReal(4.0)};
        Value result;
        ASSERT_TRUE(Script_Execute(Script_Find("scr_via"), self, self, 1, &result, args));
        EXPECT_EQ(result.real, 43.0 + 100.0) << engine;
    });
}

// An error raised in a script that other scripts called through the machine names the running script at
// its line and each caller at the line of its call, from each frame's own code; the calls then return as
// before the report.
TEST_F(DataLoad, AnErrorInACalledScriptNamesEachFrameAtItsLine)
{
    WithScriptsInBothEngines({
        Script{"scr_inner", -1, std::string("var a;\na = 1;\nshow_error('inner fault', 0);\nreturn a")},
        Script{"scr_middle", -1, std::string("var b;\nb = scr_inner();\nreturn b + 1")},
        Script{"scr_outer", -1, std::string("var c;\nc = 2;\nreturn scr_middle() + c")},
    }, [&](const char* engine, CInstance* self) {
        g_CommandLine.headless = true;
        Value result;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Script_Execute(Script_Find("scr_outer"), self, self, 0, &result, nullptr));
        std::string out = testing::internal::GetCapturedStdout();
        g_CommandLine.headless = false;
        Code_ErrorOccurred = false;
        EXPECT_EQ(result.real, 4.0) << engine;
        if (std::strcmp(engine, "bytecode") != 0) return;
        ExpectInOrder(out, {"inner fault\n", " at Script.scr_inner (line 3) - show_error('inner fault', 0);\n",
                            "stack frame is\nScript.scr_inner (line 3)\n",
                            "called from - Script.scr_middle (line 2) - b = scr_inner();\n",
                            "called from - Script.scr_outer (line 3) - return scr_middle() + c\n"});
    });
}

// A debug file of one code entry: its line table (words of {bytecode offset, source offset} pairs) and,
// when given, its source text. Each chunk holds a one-entry list that leads to the data right after it.
std::vector<uint8_t> DebugFileOf(const std::vector<uint32_t>& table, const char* source)
{
    std::vector<uint8_t> bytes = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    auto word = [](std::vector<uint8_t>& to, uint32_t v) {
        for (int i = 0; i < 4; ++i) to.push_back(uint8_t(v >> (8 * i)));
    };
    auto chunk = [&](const char* tag, const std::vector<uint8_t>& data) {
        bytes.insert(bytes.end(), tag, tag + 4);
        word(bytes, uint32_t(8 + data.size()));
        word(bytes, 1);
        word(bytes, uint32_t(bytes.size() + 4));
        bytes.insert(bytes.end(), data.begin(), data.end());
    };
    std::vector<uint8_t> lines;
    word(lines, uint32_t(table.size()));
    for (uint32_t v : table) word(lines, v);
    chunk("DBGI", lines);
    if (source != nullptr) {
        // The record's first word is the offset of the text that follows it.
        std::vector<uint8_t> record;
        word(record, uint32_t(bytes.size() + 16 + 4));
        record.insert(record.end(), source, source + std::strlen(source) + 1);
        chunk("SCPT", record);
    }
    Put32(bytes, 4, uint32_t(bytes.size() - 8));
    return bytes;
}

// Code made from a CODE entry takes its source text and line table from the debug file beside the game, so
// a runtime error in it names the source line; without the debug file, or with line tables alone, the
// report names the code only, or the line without its text.
TEST_F(DataLoad, AnErrorInACodeEntryNamesItsSourceLineFromTheDebugFile)
{
    VMAssembler program;
    program.PushI(7).PushI(0).Op(VMO_MOD, VMT_INT, VMT_INT).Op(VMO_POPZ, VMT_INT);  // the mod at offset 16
    VMBuffer* built = program.Finish();
    Game game = TextGame({});
    game.timelines.clear();
    game.code = {CodeEntry{"gml_Script_bad", std::vector<uint8_t>(built->m_data, built->m_data + built->m_size)}};
    const char* source = "var a;\na = 7 mod 0;\nreturn a";
    const std::vector<uint32_t> table = {0, 0, 16, 7};

    Code_CompiledGameMode = false;
    InitBuiltinVariables();
    Variable_Init();
    VM_Init();
    ASSERT_TRUE(LoadBoth(Bytes(game)));
    CInstance scratch(0.0f, 0.0f, 0, 0, false);
    g_CommandLine.headless = true;
    Run_ChainedGame = true;  // the fatal report returns instead of ending the process
    struct Case {
        std::vector<uint8_t> debug;
        std::string expected;
    } cases[] = {
        {DebugFileOf(table, source), " at gml_Script_bad (line 2) - a = 7 mod 0;\n"},
        {DebugFileOf(table, nullptr), " at gml_Script_bad (line -1) - \n"},  // no text to count lines in
        {{}, "\nat gml_Script_bad\n"},
    };
    for (Case& c : cases) {
        testing::internal::CaptureStdout();
        DebugFile_Load(c.debug.empty() ? nullptr : c.debug.data(), uint32_t(c.debug.size()));
        testing::internal::GetCapturedStdout();
        CCode* code = CCode::CCodeFromIndex(0, false);
        std::string report = ReportOf([&] {
            Value result;
            Code_Execute(&scratch, &scratch, code, &result);
            Value_Free(&result);
        });
        delete code;
        EXPECT_NE(report.find("DoMod :: Divide by zero"), std::string::npos) << report;
        EXPECT_NE(report.find(c.expected), std::string::npos) << c.expected << "\nin:\n" << report;
        if (c.debug.empty()) EXPECT_EQ(report.find("(line"), std::string::npos) << report;
    }
    DebugFile_Clear();
    Run_ChainedGame = false;
    g_CommandLine.headless = false;
    Code_ErrorOccurred = false;
    Code_CompiledGameMode = true;
    VM_Shutdown();
    Variable_Shutdown();
}

// The data file is read whole, an empty one as zero bytes; a file that cannot be read leaves the loaded data
// as it was.
TEST_F(DataLoad, TheDataFileIsReadWholeOrLeavesTheLoadedDataAsItWas)
{
    char pattern[] = "/tmp/runner-map-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::ofstream(folder + "/empty.unx").close();
    std::ofstream(folder + "/small.unx") << "FORM";

    ASSERT_TRUE(Runner_ReadGameFile((folder + "/small.unx").c_str()));
    EXPECT_EQ(g_LoadedGame.size, 4u);
    EXPECT_EQ(std::memcmp(g_LoadedGame.data, "FORM", 4), 0);
    // The file written over in place while the game runs: the loaded bytes stay those that were read.
    {
        std::fstream file(folder + "/small.unx", std::ios::binary | std::ios::in | std::ios::out);
        file << "XXXX";
    }
    EXPECT_EQ(std::memcmp(g_LoadedGame.data, "FORM", 4), 0);

    uint8_t* kept = g_LoadedGame.data;
    EXPECT_FALSE(Runner_ReadGameFile((folder + "/missing.unx").c_str()));
    EXPECT_FALSE(Runner_ReadGameFile(folder.c_str()));
    EXPECT_EQ(g_LoadedGame.data, kept);

    ASSERT_TRUE(Runner_ReadGameFile((folder + "/empty.unx").c_str()));
    EXPECT_EQ(g_LoadedGame.size, 0u);

    ASSERT_TRUE(Runner_ReadGameFile((folder + "/small.unx").c_str()));
    Load(Bytes(SmallGame()));
    std::filesystem::remove_all(folder);
}

// A debug file whose chunk runs past its end, or whose list does not fit its chunk, is read no further and
// leaves that list empty; the console gets only the chunks' own lines.
TEST(DebugFile, DamagedChunksAndListsAreLeftOutInSilence)
{
    auto word = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M'};
    word(file, 0);
    file.insert(file.end(), {'D', 'B', 'G', 'I'});
    word(file, 4);
    word(file, 1000);  // a list of 1000 tables in a body of 4 bytes
    file.insert(file.end(), {'S', 'C', 'P', 'T'});
    word(file, 500);  // past the end of the file
    uint32_t size = uint32_t(file.size());
    for (int i = 0; i < 4; ++i) file[4 + size_t(i)] = uint8_t((size - 8) >> (8 * i));
    testing::internal::CaptureStdout();
    DebugFile_Load(file.data(), size);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Process Chunk: DBGI   4\nProcess Chunk: SCPT   500\n");
    uint32_t words = 0;
    EXPECT_EQ(DebugFile_GetLineTable(0, &words), nullptr);
    EXPECT_EQ(DebugFile_GetSource(0), nullptr);
    DebugFile_Clear();
}

}  // namespace
