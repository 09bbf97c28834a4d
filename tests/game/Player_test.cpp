// The player pony in room 0: walking and turning by held keys and the mouse, landing on floors,
// stepping up, falling out of the world, walls, room exits and speaking.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "GameHarness.h"

namespace {

constexpr int PLAYER_SPRITE = 12;  // a 32 x 32 box mask, centred on the pony
constexpr int CORNER_BOX = 102;    // the 32 x 32 square at the instance's corner that level pieces carry

// The data file carries no sprites yet: the sprites up to the player's are made here as 32 x 32 boxes
// solid over their whole area, as the game data describes them.
void AddBoxSprites()
{
    const int32_t box[4] = {0, 0, 31, 31};
    while (!Sprite_Exists(PLAYER_SPRITE)) {
        CSprite* sprite = Sprite_Get(Sprite_CreateNew());
        sprite->SetFrames(32, 32, 0, 0, 1);
        sprite->SetBBoxMode(2);
        sprite->SetBBox(box);
        sprite->SetPrecise(false);
    }
}

}  // namespace

class Player : public GameHarness {
protected:
    void StartRoom(int room = ROOM_Test_Level)
    {
        ASSERT_TRUE(Load()) << Console();
        AddBoxSprites();
        ASSERT_TRUE(Start(room)) << Console();
    }

    // Starts room 0 with a wide floor under the spawn point, the player standing on it.
    void StartOnFloor()
    {
        StartRoom();
        player = First(OBJ_obj_player);
        ASSERT_NE(player, nullptr);
        floor = Piece(OBJ_obj_floor_sq64, Real(player, "x") - 3200, Real(player, "y") - 3200, -10, 0, 200);
        // The game start leaves the player at z -1, inside the floor's band: it stands on the top here.
        SetReal(player, "z", 0);
        Step();
        ASSERT_EQ(Real(player, "z"), 0);
    }

    // A piece of object with the corner box scaled by scale (its corner at (x, y)) and the band
    // zbottom..ztop.
    CInstance* Piece(int object, double x, double y, double zbottom, double ztop, double scale = 1)
    {
        CInstance* piece = Variable_FindReadTarget(Instance_Create(float(x), float(y), object));
        EXPECT_NE(piece, nullptr);
        SetReal(piece, "sprite_index", CORNER_BOX);
        Value box = Value_MakeReal(CORNER_BOX);  // the object's own mask gives way to the box
        Variable_SetValue(piece, Variable_FindBuiltin("mask_index"), 0, &box);
        Value s = Value_MakeReal(scale);
        Variable_SetValue(piece, Variable_FindBuiltin("image_xscale"), 0, &s);
        Variable_SetValue(piece, Variable_FindBuiltin("image_yscale"), 0, &s);
        SetReal(piece, "zbottom", zbottom);
        SetReal(piece, "ztop", ztop);
        return piece;
    }

    // The arguments of the last call of a builtin in the last step, as reals.
    std::vector<double> LastArgs(const std::string& builtin)
    {
        std::vector<double> args;
        for (const BuiltinCall& call : Calls()) {
            if (call.name != builtin) continue;
            args.clear();
            for (const std::string& a : call.args) args.push_back(std::atof(a.c_str()));
        }
        return args;
    }

    CInstance* player = nullptr;
    CInstance* floor = nullptr;
};

TEST_F(Player, HeldKeysAccelerateByTheStepAmountsAndSettleAtThreeUnits)
{
    StartOnFloor();
    double x0 = Real(player, "x");
    KeyDown('w', 'w');
    Step();
    EXPECT_NEAR(Real(player, "xspeed"), 0.24, 1e-6);
    EXPECT_NEAR(Real(player, "x"), x0 + 0.24, 1e-5);
    EXPECT_NEAR(Real(player, "yspeed"), 0, 1e-6);
    Step(200);
    EXPECT_NEAR(Real(player, "xspeed"), 3, 1e-3) << "0.24 / (1 - 0.92)";
    KeyUp('w', 'w');

    // Left is direction + 90, toward shrinking y.
    KeyDown('a', 'a');
    Step();
    EXPECT_LT(Real(player, "yspeed"), -0.2);
    KeyUp('a', 'a');
}

TEST_F(Player, TwoKeysAddingUpOnOneAxisAreClampedAtFour)
{
    StartOnFloor();
    SetReal(player, "direction", 45);
    KeyDown('w', 'w');
    KeyDown('d', 'd');
    Step(300);
    EXPECT_NEAR(Real(player, "xspeed"), 4, 1e-6);
    EXPECT_NEAR(Real(player, "yspeed"), 0, 1e-3);
}

TEST_F(Player, MouseLookTurnsAndTiltsAndRecentresThePointer)
{
    StartOnFloor();
    SetStandInResult("window_get_width", 961);  // halves are truncated: 480
    SetStandInResult("window_get_height", 544);
    SetStandInResult("window_mouse_get_x", 450);
    SetStandInResult("window_mouse_get_y", 262);
    double direction = Real(player, "direction");
    Step();
    EXPECT_NEAR(Real(player, "direction"), direction + 30.0 / 3 * 0.8 * 1.3, 1e-4);
    EXPECT_NEAR(Real(player, "ztilt"), -2.4, 1e-9);
    EXPECT_EQ(LastArgs("window_mouse_set"), (std::vector<double>{480, 272}));
    Step(100);
    EXPECT_EQ(Real(player, "ztilt"), -90) << "the tilt stays within -90..90";
}

TEST_F(Player, FallsOntoTheFloorAndLandsWithASoundOnlyAtTerminalVelocity)
{
    struct Case {
        double height;
        bool thud;
    } cases[] = {{40, false}, {200, true}};
    StartOnFloor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        SetReal(player, "z", c.height);
        Step();  // the end step publishes the new band
        bool thud = false, landed = false;
        for (int i = 0; i < 100 && !landed; ++i) {
            Step();
            EXPECT_LE(Real(player, "zspeed"), 0) << "the player never rises";
            for (const BuiltinCall& call : Calls()) {
                if (call.name == "audio_play_sound" && call.args[0] == "0") thud = true;
            }
            landed = Real(player, "zspeed") == 0;
        }
        // The settling stops once one unit lower meets the floor: the feet rest within a unit of it.
        EXPECT_GE(Real(player, "z"), 0);
        EXPECT_LT(Real(player, "z"), 1);
        EXPECT_EQ(thud, c.thud);
    }
}

TEST_F(Player, ClimbsAPieceSevenUp)
{
    StartOnFloor();
    double x0 = Real(player, "x");
    Piece(OBJ_obj_floor_sq64, x0 + 24, Real(player, "y") - 64, 0, 7, 4);
    KeyDown('w', 'w');
    Step(30);
    EXPECT_EQ(Real(player, "z"), 7);
    EXPECT_GT(Real(player, "x"), x0 + 9);
}

TEST_F(Player, StopsAtAPieceEightUp)
{
    StartOnFloor();
    double x0 = Real(player, "x");
    Piece(OBJ_obj_floor_sq64, x0 + 24, Real(player, "y") - 64, 0, 8, 4);
    KeyDown('w', 'w');
    Step(30);
    EXPECT_EQ(Real(player, "z"), 0);
    EXPECT_LT(Real(player, "x"), x0 + 9);
    EXPECT_GT(Real(player, "x"), x0 + 5);
}

TEST_F(Player, FallingOutOfTheWorldRestartsTheRoomAndGivesThePopUpOnce)
{
    // Room 1 has (unlike room 0) no Initialize_Globalvars that would clear the flag again when the room
    // restarts; its player, taken far off the room's floors, falls.
    StartRoom(ROOM_Road_To_Dunhollow);
    SetReal(First(OBJ_obj_player), "x", -4000);
    bool restarted = false, sound = false;
    for (int i = 0; i < 200 && !restarted; ++i) {
        Step();
        restarted = Called("room_restart");
        for (const BuiltinCall& call : Calls()) sound = sound || (call.name == "audio_play_sound" && call.args[0] == "2");
    }
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(sound);
    Step(2);
    EXPECT_EQ(GlobalReal("youdiedother"), 1);
    EXPECT_EQ(InstancesOf(OBJ_Ach_You_Died_Other_Object).size(), 1u);
    CInstance* newPlayer = First(OBJ_obj_player);
    ASSERT_NE(newPlayer, nullptr);
    EXPECT_EQ(Real(newPlayer, "x"), 64);
    EXPECT_EQ(Real(newPlayer, "y"), 1408);

    // A second fall gives no second pop-up (the first one goes by itself after 187 steps).
    double popUp = Real(First(OBJ_Ach_You_Died_Other_Object), "id");
    SetReal(newPlayer, "x", -4000);
    for (int i = 0; i < 200; ++i) {
        Step();
        for (CInstance* other : InstancesOf(OBJ_Ach_You_Died_Other_Object)) ASSERT_EQ(Real(other, "id"), popUp);
    }
}

TEST_F(Player, AWallAlongYPutsXBack)
{
    StartOnFloor();
    double x0 = Real(player, "x");
    Piece(OBJ_PTL_General_Wall_Ver, x0 + 24, Real(player, "y") - 16, 0, 100);
    KeyDown('w', 'w');
    Step(40);
    EXPECT_GT(Real(player, "x"), x0 + 5);
    EXPECT_LT(Real(player, "x"), x0 + 9) << "stopped at the wall";
}

TEST_F(Player, AWallAlongXPutsYBack)
{
    StartOnFloor();
    double y0 = Real(player, "y");
    Piece(OBJ_PTL_General_Wall_Hor, Real(player, "x") - 16, y0 - 56, 0, 100);
    KeyDown('a', 'a');  // left of heading 0 is toward shrinking y
    Step(40);
    EXPECT_LT(Real(player, "y"), y0 - 5);
    EXPECT_GT(Real(player, "y"), y0 - 9) << "stopped at the wall";
}

// Her box is centred on the point her body is drawn around, so walking east she comes up to a wall
// with her body (16 units from her centre), not with a box reaching a body's width beyond it.
TEST_F(Player, HerBodyReachesAWallToTheEast)
{
    StartOnFloor();
    const double x0 = Real(player, "x"), y0 = Real(player, "y");
    const double wall = x0 + 40;
    Instance_Create(float(wall), float(y0 - 16), OBJ_PTL_General_Wall_Ver);  // its own thin mask at its corner
    KeyDown('w', 'w');
    Step(60);
    KeyUp('w', 'w');
    EXPECT_LT(Real(player, "x"), wall - 16) << "her body stays west of the wall";
    EXPECT_GT(Real(player, "x"), wall - 16 - 4) << "and comes within a step of it";
}

// The town's house walls are wall pieces with their own masks: the pony stops at them as at any wall.
TEST_F(Player, TheTownsHouseWallsStopThePony)
{
    StartOnFloor();
    double x0 = Real(player, "x"), y0 = Real(player, "y");
    // Her box is centred on her: its right side is at x + 15, its top at y - 16.
    Instance_Create(float(x0 + 24), float(y0 - 32), OBJ_House_Wall_Ver_Outside_Brightmoor_Object);
    Instance_Create(float(x0 - 32), float(y0 - 56), OBJ_House_Wall_Hor_Outside_Brightmoor_Object);
    KeyDown('w', 'w');
    Step(120);
    KeyUp('w', 'w');
    EXPECT_GT(Real(player, "x"), x0 + 5);
    EXPECT_LT(Real(player, "x"), x0 + 9) << "stopped at the wall along y";
    KeyDown('a', 'a');
    Step(120);
    EXPECT_LT(Real(player, "y"), y0 - 30);
    EXPECT_GT(Real(player, "y"), y0 - 37) << "stopped at the wall along x";
}

// The characters and items that the talk key reaches stand in the pony's way: each carries the 32 by 32
// box that the talkers' collision blocks, so the pony walking into one stops at its edge. So do the idle
// figures the rooms place (Barrok in his house, the filly in the houses, the haunted figures), which say
// nothing (they are no talkers: the idle-figure tests of the town's characters show the talk key passing
// them by).
TEST_F(Player, TheTalkersStopThePony)
{
    StartOnFloor();
    const double x0 = Real(player, "x"), y0 = Real(player, "y");
    const std::pair<const char*, int> talkers[] = {
        {"Lesk", OBJ_Lesk_1_Object},     {"Murkwell", OBJ_Murkwell_1}, {"Tobrin", OBJ_Tobrin_1_Object},
        {"Nivella", OBJ_Nivella_1_Object}, {"Wickfern", OBJ_Wickfern_1}, {"Ashfeld", OBJ_Ashfeld_1},
        {"crank", OBJ_The_CRANK},        {"gem", OBJ_Red_Gem},
        {"idle Barrok", OBJ_Barrok_NPC}, {"idle filly", OBJ_Pellidew_NPC}, {"idle Lesk", OBJ_Lesk_Nightmare_NPC},
        {"idle nightmare", OBJ_Nightmare_NPC}, {"idle Ashfeld", OBJ_Ashfeld_NPC}, {"idle Quilla", OBJ_Quilla_NPC},
    };
    for (const auto& [name, object] : talkers) {
        SCOPED_TRACE(name);
        // Her right side is at x + 15; the talker's box starts at its corner.
        CInstance* talker = Variable_FindReadTarget(Instance_Create(float(x0 + 24), float(y0 - 16), object));
        ASSERT_NE(talker, nullptr);
        KeyDown('w', 'w');
        Step(40);
        KeyUp('w', 'w');
        Step();
        EXPECT_GT(Real(player, "x"), x0 + 5);
        EXPECT_LT(Real(player, "x"), x0 + 9) << "stopped at the talker's edge";
        Instance_Destroy(talker);
        SetReal(player, "x", x0);
        SetReal(player, "xprevious", x0);
        Step();
    }
}

TEST_F(Player, TalkKeyReachesTheNearestTalkerOfEachFamilyWithin48)
{
    StartOnFloor();
    double x = Real(player, "x"), y = Real(player, "y");
    // The player's box reaches 16 from her centre: the distance counts from its edge.
    Piece(OBJ_Talker_NPC_Parent, x + 16 + 40, y, 0, 30);
    Piece(OBJ_Talker_NPC_Parent, x + 16 + 140, y, 0, 30);
    CInstance* door = Piece(OBJ_Talker_NPC_Event1_Parent, x, y + 16 + 40, 0, 30);
    Tap('e', 'e');
    std::vector<std::string> events;
    for (const BuiltinCall& call : Calls()) {
        if (call.name == "event_user") events.push_back(call.args[0]);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"0", "1"})) << "the character's event first";

    SetReal(door, "y", y + 16 + 60);
    Tap('e', 'e');
    events.clear();
    for (const BuiltinCall& call : Calls()) {
        if (call.name == "event_user") events.push_back(call.args[0]);
    }
    EXPECT_EQ(events, std::vector<std::string>{"0"}) << "the door 60 away is out of reach";
}

TEST_F(Player, RoomExitSetsTheSpawnPointAndChangesRoom)
{
    StartOnFloor();
    CInstance* exit = Piece(OBJ_Room_Exit, Real(player, "x"), Real(player, "y"), 0, 0);
    SetReal(exit, "roomto", ROOM_Mirrathe_Chat);
    SetReal(exit, "sx", 100);
    SetReal(exit, "sy", 200);
    Step(2);
    EXPECT_EQ(RoomIndex(), ROOM_Mirrathe_Chat);
    EXPECT_EQ(GlobalReal("spawnx"), 100);
    EXPECT_EQ(GlobalReal("spawny"), 200);
}

// The road's exits and the forest's need the guide within 128; a missing guide reads as far away, except
// in the forest, whose guide the fallen log's scene removes for good: its way out is free from then on.
TEST_F(Player, GuardedExitsNeedTheGuideNearUnlessTheForestsGuideIsGone)
{
    enum Guide { NEAR, FAR, GONE };
    struct Case {
        int room, guide;
        Guide where;
        bool taken;
    } cases[] = {
        {ROOM_Road_To_Dunhollow, OBJ_Orsolin_1, NEAR, true},
        {ROOM_Road_To_Dunhollow, OBJ_Orsolin_1, FAR, false},
        {ROOM_Road_To_Dunhollow, OBJ_Orsolin_1, GONE, false},
        {ROOM_Dunhollow_Forest, OBJ_Orsolin_Guidance, NEAR, true},
        {ROOM_Dunhollow_Forest, OBJ_Orsolin_Guidance, FAR, false},
        {ROOM_Dunhollow_Forest, OBJ_Orsolin_Guidance, GONE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + " guide " + std::to_string(int(c.where)));
        StartRoom(c.room);
        player = First(OBJ_obj_player);
        ASSERT_NE(player, nullptr);
        ASSERT_FALSE(InstancesOf(c.guide).empty());
        for (CInstance* guide : InstancesOf(c.guide)) {
            if (c.where == GONE) {
                Instance_Destroy(guide);
                continue;
            }
            SetReal(guide, "x", Real(player, "x") + (c.where == NEAR ? 40 : 1000));
            SetReal(guide, "y", Real(player, "y"));
        }
        CInstance* exit = Piece(OBJ_Room_Exit, Real(player, "x"), Real(player, "y"), 0, 0);
        SetReal(exit, "roomto", ROOM_Mirrathe_Chat);
        SetReal(exit, "sx", 100);
        SetReal(exit, "sy", 200);
        Step(2);
        EXPECT_EQ(RoomIndex() == ROOM_Mirrathe_Chat, c.taken);
    }
}

TEST_F(Player, TheFreezeTriggerStopsThePlayerOnce)
{
    StartOnFloor();
    Piece(OBJ_Canmove_Equals_Zero, Real(player, "x"), Real(player, "y"), 0, 0);
    Step();
    EXPECT_EQ(Real(player, "canmove"), 0);
    EXPECT_TRUE(InstancesOf(OBJ_Canmove_Equals_Zero).empty());
    double x = Real(player, "x");
    KeyDown('w', 'w');
    Step(5);
    EXPECT_EQ(Real(player, "x"), x) << "a frozen player does not walk";
}
