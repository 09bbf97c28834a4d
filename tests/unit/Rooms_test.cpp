// Rooms: the ROOM reader over files written by tools/datafile (whole and damaged), a small game of rooms
// run in-process (the event order on entering a room, per step, on a room change and at game end,
// persistent instances and rooms, alarms, the headless exit), the live tiles, and the room order.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "DeathTest.h"
#include "datafile/ChunkBuilder.h"
#include "datafile/DataFile.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

namespace {

using namespace DataFile;

// ---------------------------------------------------------------------------------------------------
// The test game's compiled functions: each appends to the log
// ---------------------------------------------------------------------------------------------------

std::vector<std::string> s_Log;

void Note(const std::string& text)
{
    s_Log.push_back(text);
}

// "<type>.<subtype> <id>" of the running event.
void F_Log(CInstance* self, CInstance*)
{
    Note(std::to_string(Event_CurrentType) + "." + std::to_string(Event_CurrentNumber) + " " +
         std::to_string(self->GetID()));
}

// A creation code: "code <id>" (id 0 for the room's).
void F_Code(CInstance* self, CInstance*)
{
    Note("code " + std::to_string(self->GetID()));
}

// Create: logs and sets the instance's one variable to 5.
void F_CreateCounter(CInstance* self, CInstance* other)
{
    F_Log(self, other);
    Value_SetReal(&self->GetSlots()[0], 5.0);
}

void F_GotoSecond(CInstance* self, CInstance* other)
{
    F_Log(self, other);
    Command_RoomGoto(1, 0);
}

void F_Alarm3(CInstance* self, CInstance*)
{
    self->SetAlarm(0, 3);
}

void F_Alarm0(CInstance* self, CInstance*)
{
    self->SetAlarm(0, 0);
}

enum ECode { CODE_LOG, CODE_CREATION, CODE_COUNTER, CODE_GOTO, CODE_ALARM3, CODE_ALARM0, CODE_COUNT };

SGameLinkFunction s_Functions[CODE_COUNT] = {
    {"qvl_Object_test_Log", F_Log},         {"qvl_RoomCC_test", F_Code},
    {"qvl_Object_test_Counter", F_CreateCounter}, {"qvl_Object_test_Goto", F_GotoSecond},
    {"qvl_Object_test_Alarm3", F_Alarm3},   {"qvl_Object_test_Alarm0", F_Alarm0},
};

Event On(uint32_t type, uint32_t subtype, ECode code = CODE_LOG)
{
    return Event{type, subtype, {Action{code, {}}}};
}

RoomInstance Placed(int32_t object, int32_t id, int32_t code = -1)
{
    RoomInstance inst;
    inst.object = object;
    inst.id = id;
    inst.codeIndex = code;
    return inst;
}

// Object 0 logs its create, step and life-cycle events.
Object Logger()
{
    Object object;
    object.name = "logger";
    object.events = {On(0, 0), On(3, 1), On(3, 0), On(3, 2), On(7, 2), On(7, 3), On(7, 4), On(7, 5)};
    return object;
}

// ---------------------------------------------------------------------------------------------------
// The fixture: a game loaded through both chunk passes with the test link block
// ---------------------------------------------------------------------------------------------------

class RoomGame : public testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&m_link, 0, sizeof m_link);
        m_link.instanceVariableCount = 1;
        m_link.functionCount = CODE_COUNT;
        m_link.functions = s_Functions;
        m_savedLink = Code_GameLink;
        Code_GameLink = &m_link;
        Code_FreeEntries();
        s_Log.clear();
        New_Room = -1;
        Run_ChainedGame = false;
        g_CommandLine.headless = false;
    }

    void TearDown() override
    {
        EndGame();
        Run_FreePersistentCarry();
        FreeGameData();
        Object_FreeEventLists();
        Object_FreeAll();
        Room_FreeAll();
        Script_FreeAll();
        TimeLine_FreeAll();
        Code_FreeEntries();
        Builtin_FreeAll();
        Code_GameLink = m_savedLink;
        New_Room = -1;
        Run_RoomIndex = 0;
    }

    // Writes the game, loads it and reports whether both passes succeeded; the console is swallowed.
    bool Load(const Game& game, std::vector<uint8_t>* patched = nullptr)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(Write(game, bytes, error)) << error;
        if (patched != nullptr) {
            m_patch(bytes);
            *patched = bytes;
        }
        auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, false));
        std::memcpy(data, bytes.data(), bytes.size());
        Runner_SetGameData(data, uint32_t(bytes.size()));
        testing::internal::CaptureStdout();
        bool ok = ProcessHeaderChunks(data, uint32_t(bytes.size())) && ProcessChunks(data, uint32_t(bytes.size()));
        m_console = testing::internal::GetCapturedStdout();
        return ok;
    }

    // StartGame with its console swallowed.
    void Start()
    {
        testing::internal::CaptureStdout();
        StartGame();
        testing::internal::GetCapturedStdout();
    }

    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log = s_Log;
        s_Log.clear();
        return log;
    }

    static double Slot(CInstance* inst) { return inst->GetSlots()[0].real; }

    SGameLink m_link;
    SGameLink* m_savedLink = nullptr;
    std::string m_console;
    void (*m_patch)(std::vector<uint8_t>&) = nullptr;
};

// The file offset of the ROOM chunk's body, and of its first room record.
size_t RoomBody(const std::vector<uint8_t>& bytes)
{
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + GetU32(bytes, at + 4)) {
        if (std::memcmp(&bytes[at], "ROOM", 4) == 0) return at + 8;
    }
    return 0;
}

size_t FirstRoom(const std::vector<uint8_t>& bytes)
{
    return GetU32(bytes, RoomBody(bytes) + 4);
}

// Two rooms: the first with two loggers (the first with a creation code) and a room creation code, the
// second with one logger.
Game TwoRooms()
{
    Game game;
    game.header.roomOrder = {0, 1};
    game.objects = {Logger()};
    Room first;
    first.name = "first";
    first.codeIndex = CODE_CREATION;
    first.instances = {Placed(0, 100001, CODE_CREATION), Placed(0, 100002)};
    Room second;
    second.name = "second";
    second.instances = {Placed(0, 100003)};
    game.rooms = {first, second};
    return game;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The ROOM reader
// ---------------------------------------------------------------------------------------------------

TEST_F(RoomGame, ReaderFillsTheTableRecordsAndOrder)
{
    Game game;
    game.header.bytecodeVersion = 6;
    game.header.roomOrder = {2, 0};
    game.objects = {Logger()};
    Room a;
    a.name = "alpha";
    a.caption = "Alpha";
    a.width = 320;
    a.height = 200;
    a.speed = 60;
    a.persistent = true;
    a.colour = 0x123456;
    a.showColour = false;
    a.codeIndex = CODE_CREATION;
    a.flags = ROOM_VIEWS_ENABLED | ROOM_CLEAR_VIEWS | ROOM_NO_CLEAR_WINDOW;
    a.backgrounds = {RoomBackground{true, true, 3, 10, 20, false, true, 2, -1, false}};
    RoomView view;
    view.visible = true;
    view.xview = 5;
    view.wport = 300;
    view.object = 0;
    a.views = {RoomView{}, view};
    RoomInstance placed = Placed(0, 100007, CODE_CREATION);
    placed.colour = 0x80FF0000;  // alpha 128, blend 0xFF0000
    placed.xscale = 2.0f;
    a.instances = {placed, Placed(-1, 100008)};
    RoomTile tile;
    tile.colour = 0xFF00FF00;
    tile.depth = 7;
    a.tiles = {tile};
    a.physics = true;
    a.gravityY = 9.8f;
    Room c;
    c.name = "gamma";
    game.rooms = {a, std::nullopt, c};
    ASSERT_TRUE(Load(game)) << m_console;

    EXPECT_EQ(Room_Count(), 3);
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    EXPECT_STREQ(Room_GetName(2), "gamma");
    EXPECT_EQ(Room_Find("alpha"), 0);
    EXPECT_EQ(Room_Find("nothing"), -1);
    EXPECT_EQ(Room_First(), 2);
    EXPECT_EQ(Room_Last(), 0);

    CRoom* room = Room_Get(0);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->GetCaption(), "Alpha");
    EXPECT_EQ(room->GetWidth(), 320);
    EXPECT_EQ(room->GetSpeed(), 60);
    EXPECT_TRUE(room->GetPersistent());
    EXPECT_EQ(room->GetColour(), 0x123456u);
    EXPECT_FALSE(room->GetShowColour());
    EXPECT_TRUE(room->enableviews);
    EXPECT_TRUE(room->clearviews);
    EXPECT_FALSE(room->clearwindow);
    EXPECT_TRUE(room->physics);
    EXPECT_EQ(room->gravityy, 9);  // truncated toward zero
    ASSERT_NE(room->GetCode(), nullptr);
    EXPECT_EQ(room->GetCode()->GetCompiledEntry(), &s_Functions[CODE_CREATION]);
    EXPECT_EQ(Room_Get(2)->GetCode(), nullptr);
    const SRoomBackground* b = room->GetBackground(0);
    EXPECT_TRUE(b->visible && b->foreground && !b->htiled && b->vtiled);
    EXPECT_EQ(b->index, 3);
    EXPECT_FLOAT_EQ(b->x, 10.0f);
    EXPECT_FLOAT_EQ(b->vspeed, -1.0f);
    EXPECT_FALSE(room->GetBackground(1)->visible);  // a layer the file does not list keeps its defaults
    EXPECT_EQ(room->GetBackground(8), nullptr);
    EXPECT_FALSE(room->GetView(0)->visible);
    EXPECT_TRUE(room->GetView(1)->visible);
    EXPECT_FLOAT_EQ(room->GetView(1)->xview, 5.0f);
    EXPECT_EQ(room->GetView(1)->wport, 300);
    EXPECT_EQ(room->GetView(1)->surface_id, -1);
    ASSERT_NE(room->GetInstanceRecords(), nullptr);
    EXPECT_EQ(room->GetInstanceRecords()->count, 2u);
    EXPECT_EQ(room->GetTileRecords()->count, 1u);
    EXPECT_EQ(Room_Get(2)->GetInstanceRecords(), nullptr);  // no instances: no stored list

    // A live room made from it: the record with object -1 makes no instance; colours split into blend and
    // alpha.
    CRoom live;
    live.CreateFromRoom(room, true);
    ASSERT_EQ(live.GetPendingCount(), 1);
    EXPECT_EQ(live.GetPendingIds()[0], 100007);
    CInstance* inst = CInstance::FindByID(100007);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->i_imageblend, 0xFF0000u);
    EXPECT_FLOAT_EQ(inst->i_imagealpha, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(inst->i_imagescalex, 2.0f);
    ASSERT_NE(inst->i_creationcode, nullptr);
    EXPECT_EQ(inst->i_creationcode->GetCompiledEntry(), &s_Functions[CODE_CREATION]);
    ASSERT_EQ(live.GetTileCount(), 1);
    EXPECT_EQ(live.GetTile(0)->blend, 0x00FF00u);
    EXPECT_FLOAT_EQ(live.GetTile(0)->alpha, 1.0f);
    EXPECT_FLOAT_EQ(live.GetTile(0)->depth, 7.0f);
    EXPECT_TRUE(live.GetTile(0)->visible);
}

TEST_F(RoomGame, VersionFiveReadsNoPhysics)
{
    Game game;
    game.header.bytecodeVersion = 5;
    Room a;
    a.name = "a";
    a.physics = true;
    game.rooms = {a};
    ASSERT_TRUE(Load(game)) << m_console;
    EXPECT_FALSE(Room_Get(0)->physics);
}

// A physics room's world takes the file's scale as it stands, a negative one too (the axes turn over); 0 and
// a scale that is not a finite number end the load with a message. Without physics the scale is not used.
TEST_F(RoomGame, PhysicsWorldTakesTheRoomsScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float scale;
        bool physics;
        const char* message;  // null: loads
    } cases[] = {
        {0.5f, true, nullptr},
        {-0.1f, true, nullptr},
        {0.0f, false, nullptr},
        {0.0f, true, "Damaged data file: a physics room has a pixel-to-metre scale of 0\n"},
        {nan, true, "Damaged data file: a physics room has a pixel-to-metre scale of nan\n"},
        {-inf, true, "Damaged data file: a physics room has a pixel-to-metre scale of -inf\n"},
    };
    for (const Case& c : cases) {
        Game game;
        Room a;
        a.name = "a";
        a.physics = c.physics;
        a.pixelToMetre = c.scale;
        game.rooms = {a};
        bool loaded = Load(game);
        if (c.message == nullptr) {
            ASSERT_TRUE(loaded) << c.scale << "\n" << m_console;
            CPhysicsWorld* world = Room_Get(0)->GetPhysicsWorld();
            ASSERT_EQ(world != nullptr, c.physics) << c.scale;
            if (world != nullptr) EXPECT_EQ(world->GetPixelToMetreScale(), c.scale);
        } else {
            EXPECT_FALSE(loaded) << c.scale;
            const std::string last = m_console.substr(m_console.rfind('\n', m_console.size() - 2) + 1);
            EXPECT_EQ(last, c.message) << c.scale;
        }
        FreeGameData();
        Room_FreeAll();
        Code_FreeEntries();
        Builtin_FreeAll();
    }
}

TEST_F(RoomGame, GravityOutsideTheIntegerRangeGivesTheSmallestInteger)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float gravity;
        int32_t expected;
    } cases[] = {
        {-2.5f, -2},          {2147483520.0f, 2147483520}, {nan, INT32_MIN},    {1.7e38f, INT32_MIN},
        {-1.7e38f, INT32_MIN}, {1e10f, INT32_MIN},          {-1e10f, INT32_MIN}, {inf, INT32_MIN},
    };
    for (const Case& c : cases) {
        Game game;
        Room a;
        a.name = "a";
        a.gravityX = c.gravity;
        a.gravityY = -c.gravity;
        game.rooms = {a};
        ASSERT_TRUE(Load(game)) << m_console;
        EXPECT_EQ(Room_Get(0)->gravityx, c.expected) << c.gravity;
        EXPECT_EQ(Room_Get(0)->gravityy, c.expected == INT32_MIN ? INT32_MIN : -c.expected) << c.gravity;
        Room_FreeAll();
    }
}

TEST_F(RoomGame, DamagedRoomDataIsRefusedWithAMessage)
{
    // Each patch damages one place of a one-room file; the load fails with a clear message.
    struct Case {
        const char* what;
        void (*patch)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"record outside", [](std::vector<uint8_t>& b) { PutU32(b, RoomBody(b) + 4, uint32_t(b.size() - 20)); }},
        {"instance count", [](std::vector<uint8_t>& b) { PutU32(b, GetU32(b, FirstRoom(b) + 48), 0x40000000u); }},
        {"view entry", [](std::vector<uint8_t>& b) {
             PutU32(b, GetU32(b, FirstRoom(b) + 44) + 4, uint32_t(b.size() - 8));
         }},
        {"name", [](std::vector<uint8_t>& b) { PutU32(b, FirstRoom(b), 0xFFFFFFF0u); }},
        {"tile list", [](std::vector<uint8_t>& b) { PutU32(b, FirstRoom(b) + 52, uint32_t(b.size() - 2)); }},
    };
    Game game;
    game.objects = {Logger()};
    Room a;
    a.name = "a";
    a.views = {RoomView{}};
    a.instances = {Placed(0, 100001)};
    a.tiles = {RoomTile{}};
    game.rooms = {a};
    for (const Case& c : cases) {
        m_patch = c.patch;
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(Load(game, &bytes)) << c.what;
        EXPECT_NE(m_console.find("Damaged data file"), std::string::npos) << c.what << "\n" << m_console;
        FreeGameData();
        Object_FreeAll();
        Room_FreeAll();
        Code_FreeEntries();
        Builtin_FreeAll();
    }
}

TEST(RoomOrder, NeighboursFollowTheOrder)
{
    // A general header of version 14 whose order is (3, 1, 4).
    std::vector<uint8_t> header(Room_OrderOffset(14) + 16, 0);
    header[1] = 14;
    const uint32_t words[] = {3, 3, 1, 4};
    std::memcpy(&header[Room_OrderOffset(14)], words, sizeof words);
    Room_ReadOrder(header.data(), 0);
    EXPECT_EQ(Room_First(), 3);
    EXPECT_EQ(Room_Last(), 4);
    EXPECT_EQ(Room_Previous(1), 3);
    EXPECT_EQ(Room_Previous(3), -1);
    EXPECT_EQ(Room_Next(1), 4);
    EXPECT_EQ(Room_Next(4), -1);
    EXPECT_EQ(Room_Next(2), -1);
    Room_FreeAll();
    EXPECT_EQ(Room_First(), -1);
}

TEST(RoomOrder, ItsPlaceFollowsTheDataVersion)
{
    const std::pair<uint8_t, size_t> cases[] = {{7, 36},   {8, 100},  {9, 100}, {10, 104},
                                                {13, 124}, {14, 128}, {15, 100}, {200, 100}};
    for (const auto& [version, at] : cases) {
        std::vector<uint8_t> header(160, 0);
        header[1] = version;
        const uint32_t words[] = {2, 5, 6};
        std::memcpy(&header[at], words, sizeof words);
        Room_ReadOrder(header.data(), 0);
        EXPECT_EQ(Room_First(), 5) << int(version);
        EXPECT_EQ(Room_Last(), 6) << int(version);
        Room_FreeAll();
    }
}

TEST(RoomTable, AddAndDuplicate)
{
    Room_FreeAll();
    EXPECT_EQ(Room_Duplicate(0), -1);
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(Room_Add(), 0);
    EXPECT_EQ(Room_Add(), 1);
    EXPECT_STREQ(Room_GetName(1), "__newroom1");
    EXPECT_EQ(Room_Get(0)->GetSpeed(), 30);
    int id = Room_Get(0)->AddInstanceRecord(3.7f, 4.0f, 0);
    EXPECT_EQ(Room_Get(1)->AddInstanceRecord(0, 0, 0), id + 1);
    int copy = Room_Duplicate(0);
    EXPECT_EQ(copy, 2);
    ASSERT_NE(Room_Get(copy)->GetInstanceRecords(), nullptr);
    const uint8_t* record = Room_Get(copy)->GetInstanceRecords()->entries[0];
    EXPECT_EQ(RoomRecord_I32(record, 0), 3);  // x truncated
    EXPECT_EQ(RoomRecord_I32(record, 12), id);
    EXPECT_TRUE(Room_Assign(1, 0));
    EXPECT_STREQ(Room_GetName(1), "__newroom1");
    EXPECT_EQ(Room_Get(1)->GetInstanceRecords()->count, 1u);
    EXPECT_FALSE(Room_Assign(1, 9));
    Room_FreeAll();
}

// ---------------------------------------------------------------------------------------------------
// The game of rooms
// ---------------------------------------------------------------------------------------------------

TEST_F(RoomGame, EventOrderOnEnteringStepChangeAndEnd)
{
    ASSERT_TRUE(Load(TwoRooms())) << m_console;
    Start();
    // Create and creation code per instance in record order, Game Start, the room's code, Room Start.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"0.0 100001", "code 100001", "0.0 100002", "7.2 100001",
                                                   "7.2 100002", "code 0", "7.4 100001", "7.4 100002"}));
    EXPECT_EQ(Run_RoomIndex, 0);

    DoAStep();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"3.1 100001", "3.1 100002", "3.0 100001", "3.0 100002",
                                                   "3.2 100001", "3.2 100002"}));

    Command_RoomGoto(1, 0);
    DoAStep();  // the begin-step stage asks for nothing, so the step runs whole; the change waits
    TakeLog();
    Run_ChangeRoom(New_Room);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"7.5 100001", "7.5 100002", "0.0 100003", "7.4 100003"}));
    EXPECT_EQ(CInstance::FindByID(100001), nullptr);
    ASSERT_NE(Run_Room, nullptr);
    EXPECT_EQ(Run_Room->GetInstanceCount(), 1);

    EndGame();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"7.5 100003", "7.3 100003"}));
    EXPECT_EQ(Run_Room, nullptr);
}

// A game start (the first, or one after game_restart) takes texture interpolation from the option again,
// whatever the game set before.
TEST_F(RoomGame, StartTakesTextureInterpolationFromTheOption)
{
    ASSERT_TRUE(Load(TwoRooms())) << m_console;
    const bool option = g_GraphicsDisplay.interpolationOption, was = GR_D3D_GetTextureInterpolation();
    for (bool on : {true, false}) {
        g_GraphicsDisplay.interpolationOption = on;
        GR_D3D_SetTextureInterpolation(!on);
        Start();
        EXPECT_EQ(GR_D3D_GetTextureInterpolation(), on);
        EndGame();
    }
    g_GraphicsDisplay.interpolationOption = option;
    GR_D3D_SetTextureInterpolation(was);
}

TEST_F(RoomGame, PersistentInstanceKeepsItsIdAndVariables)
{
    Game game = TwoRooms();
    Object keeper;
    keeper.name = "keeper";
    keeper.persistent = true;
    keeper.events = {On(0, 0, CODE_COUNTER), On(7, 4), On(7, 5)};
    game.objects.push_back(keeper);
    game.rooms[0]->codeIndex = -1;
    game.rooms[0]->instances = {Placed(1, 100001)};
    ASSERT_TRUE(Load(game)) << m_console;
    Start();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"0.0 100001", "7.4 100001"}));
    CInstance* kept = CInstance::FindByID(100001);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Slot(kept), 5.0);
    Value_SetReal(&kept->GetSlots()[0], 6.0);

    Run_ChangeRoom(1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"7.5 100001", "0.0 100003", "7.4 100003", "7.4 100001"}));
    kept = CInstance::FindByID(100001);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Slot(kept), 6.0);
    EXPECT_EQ(Run_Room->GetInstanceCount(), 2);

    // Back where it was placed: the room's record makes it again, the carried copy overwrites it, and no
    // Create runs; there is one instance of that id.
    Run_ChangeRoom(0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"7.5 100003", "7.5 100001", "7.4 100001"}));
    EXPECT_EQ(Run_Room->GetInstanceCount(), 1);
    kept = CInstance::FindByID(100001);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Slot(kept), 6.0);
    EXPECT_TRUE(kept->i_persistent);
}

// A carried instance whose depth did not change keeps its place among the instances of its depth where the
// room makes it again; one whose depth changed goes where its new depth sorts.
TEST_F(RoomGame, ACarriedInstanceKeepsItsPlaceUnlessItsDepthChanged)
{
    Game game = TwoRooms();
    Object keeper;
    keeper.name = "keeper";
    keeper.persistent = true;
    game.objects.push_back(keeper);
    game.rooms[0]->codeIndex = -1;
    game.rooms[0]->instances = {Placed(1, 100001), Placed(0, 100002)};
    ASSERT_TRUE(Load(game)) << m_console;
    auto order = [] {
        std::vector<int> ids;
        for (CInstance* i = Run_Room->GetActiveList()->GetHead(); i != nullptr; i = i->GetListNext())
            ids.push_back(i->GetID());
        return ids;
    };
    Start();
    ASSERT_EQ(order(), (std::vector<int>{100001, 100002}));
    Run_ChangeRoom(1);
    Run_ChangeRoom(0);
    EXPECT_EQ(order(), (std::vector<int>{100001, 100002}));
    CInstance::FindByID(100001)->i_depth = 5;
    Run_ChangeRoom(1);
    Run_ChangeRoom(0);
    EXPECT_EQ(order(), (std::vector<int>{100002, 100001}));
}

// In rooms with a physics world a persistent instance of a physics object has its body in every room it
// enters, made where it arrives: in a room it was never in, and back where the room's record makes it again.
TEST_F(RoomGame, APersistentPhysicsInstanceTakesItsBodyIntoEachRoom)
{
    Game game = TwoRooms();
    Sprite sprite;
    sprite.name = "disc";
    game.sprites = {sprite};
    Object ball;
    ball.name = "ball";
    ball.persistent = true;
    ball.sprite = 0;
    ball.physics.enabled = true;
    ball.physics.points = {{0, 0}, {8, 0}};
    game.objects.push_back(ball);
    game.rooms[0]->codeIndex = -1;
    game.rooms[0]->instances = {Placed(1, 100001)};
    for (auto& room : game.rooms) room->physics = true;
    ASSERT_TRUE(Load(game)) << m_console;
    Start();
    auto body = [] {
        CInstance* inst = CInstance::FindByID(100001);
        return inst != nullptr && inst->i_physicsobject != nullptr ? inst->i_physicsobject->GetBody() : nullptr;
    };
    ASSERT_NE(body(), nullptr);

    Run_ChangeRoom(1);
    ASSERT_NE(body(), nullptr);
    EXPECT_EQ(body()->GetWorld(), Run_Room->GetPhysicsWorld()->GetB2World());
    CInstance::FindByID(100001)->SetPosition(50.0f, 60.0f);

    Run_ChangeRoom(0);
    ASSERT_NE(body(), nullptr);
    EXPECT_EQ(body()->GetWorld(), Run_Room->GetPhysicsWorld()->GetB2World());
    EXPECT_EQ(Run_Room->GetPhysicsWorld()->GetB2World()->GetBodyCount(), 1);
    EXPECT_NEAR(body()->GetPosition().x, 5.0f, 1e-5);
    EXPECT_NEAR(body()->GetPosition().y, 6.0f, 1e-5);
}

TEST_F(RoomGame, PersistentRoomIsKeptWithItsInstances)
{
    Game game = TwoRooms();
    Object counter;
    counter.name = "counter";
    counter.events = {On(0, 0, CODE_COUNTER), On(7, 4)};
    game.objects.push_back(counter);
    game.rooms[0]->codeIndex = -1;
    game.rooms[0]->instances = {};
    game.rooms[1]->persistent = true;
    game.rooms[1]->codeIndex = CODE_CREATION;
    game.rooms[1]->instances = {Placed(1, 100005)};
    ASSERT_TRUE(Load(game)) << m_console;
    Start();
    Run_ChangeRoom(1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"0.0 100005", "code 0", "7.4 100005"}));
    CRoom* live = Run_Room;
    Value_SetReal(&CInstance::FindByID(100005)->GetSlots()[0], 9.0);

    Run_ChangeRoom(0);
    EXPECT_EQ(CInstance::FindByID(100005), nullptr);  // kept, but out of the registry
    EXPECT_EQ(Run_GetLiveRoom(1), live);
    TakeLog();

    Run_ChangeRoom(1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"7.4 100005"}));  // no Create, no creation code
    EXPECT_EQ(Run_Room, live);
    ASSERT_NE(CInstance::FindByID(100005), nullptr);
    EXPECT_EQ(Slot(CInstance::FindByID(100005)), 9.0);
}

TEST_F(RoomGame, RoomGotoInAFirstCreateEventChangesRoomAtOnce)
{
    Game game = TwoRooms();
    Object jumper;
    jumper.name = "jumper";
    jumper.events = {On(0, 0, CODE_GOTO)};
    game.objects.push_back(jumper);
    game.rooms[0]->codeIndex = -1;
    game.rooms[0]->instances = {Placed(1, 100001), Placed(0, 100002)};
    ASSERT_TRUE(Load(game)) << m_console;
    Start();
    // The logger's Create, Game Start and Room Start of the first room never run; its Room End does.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"0.0 100001", "7.5 100002", "0.0 100003", "7.4 100003"}));
    EXPECT_EQ(Run_RoomIndex, 1);
    EXPECT_EQ(New_Room, -1);
}

TEST_F(RoomGame, AlarmsFireAfterTheirSteps)
{
    Game game;
    game.header.roomOrder = {0};
    Object three;
    three.name = "three";
    three.events = {On(0, 0, CODE_ALARM3), On(2, 0)};
    Object zero;
    zero.name = "zero";
    zero.events = {On(0, 0, CODE_ALARM0), On(2, 0)};
    game.objects = {three, zero};
    Room room;
    room.name = "r";
    room.instances = {Placed(0, 100001), Placed(1, 100002)};
    game.rooms = {room};
    ASSERT_TRUE(Load(game)) << m_console;
    Start();
    std::vector<size_t> firedAt;
    for (size_t step = 1; step <= 6; ++step) {
        DoAStep();
        for (const std::string& line : TakeLog()) {
            EXPECT_EQ(line, "2.0 100001");
            firedAt.push_back(step);
        }
    }
    EXPECT_EQ(firedAt, std::vector<size_t>{3});
    EXPECT_EQ(CInstance::FindByID(100002)->GetAlarm(0), -1);
}

TEST_F(RoomGame, EmptyRoomOrderEndsTheGame)
{
    Game game;
    ASSERT_TRUE(Load(game)) << m_console;
    Start();
    EXPECT_EQ(New_Room, -100);
    EXPECT_EQ(Run_Room, nullptr);
}

TEST_F(RoomGame, HeadlessExitsAfterTheFirstRoomCreationCode)
{
    ASSERT_TRUE(Load(TwoRooms())) << m_console;
    g_CommandLine.headless = true;
    // The process ends with status 0 inside StartGame, before Room Start (a return would fail to die).
    RUNNER_EXPECT_EXIT(StartGame(), 0, "");
    g_CommandLine.headless = false;
}
