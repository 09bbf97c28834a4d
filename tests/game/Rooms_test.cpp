// The rooms as the game data lays them out: the player stands on the real floors of a room, walking into
// a story trigger fires it, the room exits send the player on, and every room's fixed points (spawn
// points, exits, triggers) lie on a floor with the masks the game code tests against.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_GameLink.h"
#include "Files/Run/Run_Command.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "GameHarness.h"

class Rooms : public GameHarness {
protected:
    CInstance* Enter(int room)
    {
        EXPECT_TRUE(Start(room)) << Console();
        CInstance* player = First(OBJ_obj_player);
        EXPECT_NE(player, nullptr);
        return player;
    }

    // Where the eye stood in the last step, as seen from the pony: how many degrees its bearing from her
    // lies off straight behind her (-180 to 180), and its distance. The eye is the first 3-D projection
    // of the step, the control object's, which draws before the camera moves.
    struct Eye {
        double offBehind = 0, distance = 0;
    };
    Eye EyeFromThePony(CInstance* player)
    {
        const double pi = std::acos(-1.0);
        for (const BuiltinCall& call : Calls()) {
            if (call.name != "d3d_set_projection_ext" || call.args.size() < 2) continue;
            double dx = std::atof(call.args[0].c_str()) - Real(player, "x");
            double dy = std::atof(call.args[1].c_str()) - Real(player, "y");
            double bearing = std::atan2(-dy, dx) * 180 / pi;
            double off = std::fmod(bearing - Real(player, "direction") + 3 * 360, 360) - 180;
            return {off, std::hypot(dx, dy)};
        }
        ADD_FAILURE() << "no 3-D projection in the step";
        return {};
    }
};

// Every way into a room where the pony is free to walk: where she comes in, and where the room places
// her before her create event moves her there (the point the new camera is created at).
struct WayIn {
    int room;
    double x, y;            // the spawn point that way in
    double placedX, placedY;  // the player the room places
};
const WayIn waysIn[] = {
    {ROOM_Road_To_Dunhollow, 64, 1408, 16, 1408},        {ROOM_Dunhollow_Forest, 448, 5008, 400, 5008},
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 576, 32, 528, 32}, {ROOM_Deep_Dunhollow_Forest, 5728, 1728, 5680, 1728},
    {ROOM_Barrok_House, 320, 704, 272, 704},             {ROOM_Abandoned_House, 272, 368, 224, 368},
    {ROOM_Brightmoor, 1888, 3360, 1864, 3408},           {ROOM_Brightmoor, 1888, 2400, 1864, 3408},
    {ROOM_Brightmoor, 2400, 160, 1864, 3408},            {ROOM_Evil_Brightmoor, 2400, 160, 2352, 160},
    {ROOM_Evil_Brightmoor, 1888, 2400, 2352, 160},       {ROOM_Evil_Dunhollow, 608, 32, 560, 32},
    {ROOM_Secret_House, 304, 752, 256, 752},
};

std::string Where(const WayIn& e)
{
    return "room " + std::to_string(e.room) + " from (" + std::to_string(int(e.x)) + ", " + std::to_string(int(e.y)) + ")";
}

TEST_F(Rooms, ThePlayerStandsOnTheRoadAndItsTriggersFireAsItWalks)
{
    // Along the road's middle and along either edge (her middle as near the tree lines as the walls let
    // her: 1328 and 1552), both triggers meet her; along the middle the scene then plays on.
    for (double line : {1408.0, 1328.0, 1552.0}) {
        SCOPED_TRACE("along y " + std::to_string(int(line)));
        CInstance* player = Enter(ROOM_Road_To_Dunhollow);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(Real(player, "x"), 64);
        EXPECT_EQ(Real(player, "y"), 1408);
        Step(60);
        EXPECT_EQ(Real(player, "z"), 0) << "the player fell through the road";
        EXPECT_EQ(Real(player, "zspeed"), 0);
        EXPECT_EQ(RoomIndex(), ROOM_Road_To_Dunhollow);
        SetReal(player, "y", line);

        // Walking on along +x: the first trigger sets the guide walking, the second walks the player to her.
        CInstance* guide = First(OBJ_Orsolin_1);
        ASSERT_NE(guide, nullptr);
        KeyDown('w', 'w');
        for (int i = 0; i < 200 && !InstancesOf(OBJ_Trigger_Orsolin_1).empty(); ++i) Step();
        EXPECT_TRUE(InstancesOf(OBJ_Trigger_Orsolin_1).empty()) << "the guide's trigger never fired";
        EXPECT_EQ(Real(guide, "move"), 1);
        EXPECT_EQ(Real(player, "z"), 0);
        EXPECT_EQ(Real(player, "y"), line) << "something turned her off her line";
        for (int i = 0; i < 200 && Real(player, "movetopos") == 0; ++i) Step();
        KeyUp('w', 'w');
        EXPECT_EQ(Real(player, "movetopos"), 1) << "the walk-to trigger never fired";
        EXPECT_EQ(Real(player, "postomovex"), 1120);
        EXPECT_EQ(Real(player, "postomovey"), 1408);
        if (line != 1408.0) continue;  // from here on every line is the same walk

        // The guide reaches the meeting line beside the player's point and opens the conversation.
        for (int i = 0; i < 300 && InstancesOf(OBJ_Orsolin_1_Chat).empty(); ++i) Step();
        EXPECT_EQ(InstancesOf(OBJ_Orsolin_1_Chat).size(), 1u);
        EXPECT_LE(Real(guide, "y"), 1408);
        // The player's own walk ends beside her while she talks.
        Step(200);
        EXPECT_NEAR(Real(player, "x"), 1120, 3);
        EXPECT_NEAR(Real(player, "y"), 1408, 3);
        EXPECT_LT(Real(guide, "x") - Real(player, "x"), 128);
    }
}

// The fallen log's scene in the forest: whichever way up the path the pony walks with the guide (who
// walks up its middle) near her, down the middle or along either side, she meets the scene's trigger
// before the log, and nothing lets her by until the scene has played.
TEST_F(Rooms, EveryWayUpTheForestPathMeetsTheFallenLogsScene)
{
    for (double x : {448.0, 356.0, 540.0}) {
        SCOPED_TRACE(x);
        CInstance* player = Enter(ROOM_Dunhollow_Forest);
        ASSERT_NE(player, nullptr);
        CInstance* guide = First(OBJ_Orsolin_Guidance);
        ASSERT_NE(guide, nullptr);
        SetReal(player, "x", x);
        SetReal(player, "y", 1900);
        Step();
        KeyDown('a', 'a');  // heading 0: A walks her up the path (towards -y)
        double highest = 1900;
        for (int i = 0; i < 300 && First(OBJ_Orsolin_2_Chat) == nullptr; ++i) {
            SetReal(guide, "x", 448);
            SetReal(guide, "y", Real(player, "y") - 64);  // the guide a little ahead
            Step();
            highest = std::min(highest, Real(player, "y"));
        }
        KeyUp('a', 'a');
        EXPECT_NE(First(OBJ_Orsolin_2_Chat), nullptr) << "the log's scene did not open, the pony at y " << highest;
        EXPECT_GT(highest, 1640) << "she walked far into the trigger";
        // Without the guide the trigger waits, and the log and the wall behind it hold her back.
        GotoRoom(ROOM_Dunhollow_Forest);
        player = First(OBJ_obj_player);
        SetReal(player, "x", x);
        SetReal(player, "y", 1900);
        Step();
        KeyDown('a', 'a');
        Step(200);
        KeyUp('a', 'a');
        EXPECT_EQ(First(OBJ_Orsolin_2_Chat), nullptr);
        EXPECT_GT(Real(player, "y"), 1440) << "she passed the log";
    }
}

TEST_F(Rooms, EverySpawnPointAndStoryPointLiesOnAFloor)
{
    struct Point {
        int room;
        double x, y;
    };
    // The spawn points the exits and conversations set, the finale point, the walk targets.
    const Point points[] = {
        {ROOM_Road_To_Dunhollow, 64, 1408},       {ROOM_Road_To_Dunhollow, 1120, 1408},
        {ROOM_Dunhollow_Forest, 448, 5008},       {ROOM_Mirrathe_Chat, 64, 224},
        {ROOM_Dunhollow_Forest_Post_Mirrathe, 576, 32}, {ROOM_Deep_Dunhollow_Forest, 5728, 1728},
        {ROOM_Brightmoor, 1888, 3360},            {ROOM_Brightmoor, 1888, 3104},
        {ROOM_Brightmoor, 1888, 2400},            {ROOM_Brightmoor, 2400, 160},
        {ROOM_Barrok_House, 320, 704},            {ROOM_Abandoned_House, 272, 368},
        {ROOM_Evil_Brightmoor, 2400, 160},        {ROOM_Evil_Brightmoor, 1888, 2400},
        {ROOM_Evil_Dunhollow, 608, 32},           {ROOM_Evil_Dunhollow, 5344, 1696},
        {ROOM_Secret_House, 304, 752},            {ROOM_Orsolin_Save_Pellidew, 532, 288},
        {ROOM_Leave_Dunhollow, 512, 32},
    };
    for (const Point& p : points) {
        CInstance* player = Enter(p.room);
        ASSERT_NE(player, nullptr) << "room " << p.room;
        SetReal(player, "x", p.x);
        SetReal(player, "y", p.y);
        SetReal(player, "z", 0);
        SetReal(player, "canmove", 1);
        SetReal(player, "movetopos", 0);
        Step(5);
        if (RoomIndex() != p.room) continue;  // a trigger or exit at the point moved the story on
        CInstance* now = First(OBJ_obj_player);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(Real(now, "z"), 0) << "room " << p.room << " at (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(Rooms, TheObjectsThatCollideHaveMasksAndTheRoomsRunAtSixty)
{
    const Manifest::Game& game = Data();
    // Every object with a collision event, and every object such an event names, carries a mask (its
    // own or through its sprite), or the runner never pairs it; parents lend theirs to their children,
    // so a parent without instances of its own may go without.
    std::set<int> parents;
    for (const auto& object : game.objects) {
        if (object.parent >= 0) parents.insert(object.parent);
    }
    auto masked = [&](const std::string& name) {
        for (const auto& object : game.objects) {
            if (object.name == name) return object.mask >= 0 || object.sprite >= 0 || parents.count(object.index) > 0;
        }
        return false;
    };
    for (const char* name : {"obj_floor_sq256", "obj_floor_sq64", "obj_ramp_r64", "obj_ramp_u128", "obj_platform_sq32",
                             "Room_Exit", "Trigger_Orsolin_1", "Trigger_Quilla_1", "Trigger_Quilla_3",
                             "Orsolin_NPC_Up", "Tobrin_Enable_Follow", "Player_Enter_Brightmoor",
                             "Dunhollow_Grass_Object_X256", "obj_player"}) {
        EXPECT_TRUE(masked(name)) << name;
    }
    for (const auto& room : game.rooms) EXPECT_EQ(room.speed, 60) << room.name;
    ASSERT_EQ(game.rooms.size(), 15u);
}

// The floors' edges and the forest's tree lines hold the pony: walking straight at the end of the ground,
// at a line of trees or at the trunk of a tree in the towns or the haunted forest she stops, her box
// against the edge, and stays in the room; the camera, as far behind her as it goes (40) and turned any
// way, is above the ground.
// Where the haunted town's top road ends in the dark (the one gap) she steps off and falls.
TEST_F(Rooms, TheGroundsEdgesStopThePonyButTheHauntedRoadsEnd)
{
    struct Walk {
        int room;
        double x, y;        // where her box's corner starts, heading 0 (+x), 60 units from the edge
        unsigned key;       // W +x, S -x, A -y, D +y
        const char* axis;   // the coordinate that must stop
        double stop;        // where her box's corner (x or y, the box reaching 32 on) meets the edge
    };
    // Her box is centred on her: its corner lies 16 up and left of her x and y.
    constexpr double HALF = 16;
    const Walk walks[] = {
        {ROOM_Road_To_Dunhollow, 64, 1700, 'd', "y", 1792 - 32},   // past the tree line to the south edge
        {ROOM_Road_To_Dunhollow, 500, 1372, 'a', "y", 1312},       // the tree line north of the road
        {ROOM_Road_To_Dunhollow, 500, 1476, 'd', "y", 1568 - 32},  // the tree line south of the road
        {ROOM_Road_To_Dunhollow, 1200, 900, 'w', "x", 1312 - 32},  // the tree line east of the north path
        {ROOM_Road_To_Dunhollow, 1100, 900, 's', "x", 1024},       // the tree line west of the north path
        // The grass behind the north path's east tree line is closed from the open ground east of the road's end.
        {ROOM_Road_To_Dunhollow, 1420, 1712, 'a', "y", 1652},      // from the open ground south of it
        {ROOM_Road_To_Dunhollow, 1220, 1612, 'w', "x", 1312 - 32},  // from the road's end, along the tree line
        {ROOM_Dunhollow_Forest, 908, 3000, 's', "x", 848},         // the tree line west of the path north
        {ROOM_Dunhollow_Forest, 980, 3000, 'w', "x", 1072 - 32},   // the tree line east of the path north
        {ROOM_Dunhollow_Forest, 396, 1000, 's', "x", 336},         // west of the way up past the log
        {ROOM_Dunhollow_Forest, 468, 1000, 'w', "x", 560 - 32},    // east of the way up past the log
        {ROOM_Dunhollow_Forest_Post_Mirrathe, 1000, -68, 'a', "y", -128},     // north of the path east
        {ROOM_Dunhollow_Forest_Post_Mirrathe, 1000, 36, 'd', "y", 128 - 32},  // south of the path east
        {ROOM_Dunhollow_Forest_Post_Mirrathe, 316, 0, 's', "x", 256},         // the path's west end
        {ROOM_Deep_Dunhollow_Forest, 8456, 1564, 'a', "y", 1504},            // north of the path east
        {ROOM_Deep_Dunhollow_Forest, 8456, 1796, 'd', "y", 1888 - 32},       // south of the path east
        {ROOM_Brightmoor, 1084, 2320, 's', "x", 1024},             // the west end of the side road
        {ROOM_Brightmoor, 1596, 1300, 's', "x", 1536},             // west of the street
        {ROOM_Brightmoor, 2468, 1000, 'w', "x", 2560 - 32},        // east of the street, at the fence
        {ROOM_Brightmoor, 3236, 100, 'w', "x", 3328 - 32},         // the top road's end, at the fence
        {ROOM_Brightmoor, 2980, 2400, 'w', "x", 3072 - 32},        // the lane's end, at the fence
        {ROOM_Brightmoor, 2200, 60, 'a', "y", 0},                  // north of the top road
        {ROOM_Brightmoor, 1700, 3748, 'd', "y", 3840 - 32},        // south of the gate
        // The apple trees west of the street: the trunk's blocker is an 8 x 8 square centred on the trunk, so
        // her body stops 20 from the trunk on every side: her box's corner 36 short of the trunk from the west
        // and north, 4 past it from the east and south. She walks at the trunk, her body centred on its line.
        {ROOM_Brightmoor, 1472 - 80, 2401 - HALF, 'w', "x", 1472 - 36},   // on the side road, from the west
        {ROOM_Brightmoor, 1472 + 80, 2689 - HALF, 's', "x", 1472 + 4},    // from the east
        {ROOM_Brightmoor, 1472 - HALF, 2976 - 80, 'd', "y", 2976 - 36},   // from the north
        {ROOM_Brightmoor, 1472 - HALF, 3264 + 80, 'a', "y", 3264 + 4},    // from the south
        {ROOM_Brightmoor, 1472 - 80, 3552 - HALF, 'w', "x", 1472 - 36},   // by the south edge
        {ROOM_Evil_Brightmoor, 1084, 2400, 's', "x", 1024},        // the west end of the side road
        {ROOM_Evil_Brightmoor, 2200, 60, 'a', "y", 0},             // north of the top road
        {ROOM_Evil_Brightmoor, 2724, 1400, 'w', "x", 2816 - 32},   // east of the side road's bay
        {ROOM_Evil_Brightmoor, 2980, 2400, 'w', "x", 3072 - 32},   // the lane's end, at the fence
        {ROOM_Evil_Brightmoor, 2400, 3492, 'd', "y", 3584 - 32},   // south of the road to the secret house
        {ROOM_Evil_Brightmoor, 1472 + 80, 2401 - HALF, 's', "x", 1472 + 4},  // the trees west of the street
        {ROOM_Evil_Brightmoor, 1472 - 80, 2689 - HALF, 'w', "x", 1472 - 36},
        {ROOM_Evil_Brightmoor, 1472 - HALF, 2976 + 80, 'a', "y", 2976 + 4},
        {ROOM_Evil_Brightmoor, 1472 - HALF, 3264 - 80, 'd', "y", 3264 - 36},
        {ROOM_Evil_Brightmoor, 1472 + 80, 3552 - HALF, 's', "x", 1472 + 4},
        {ROOM_Evil_Brightmoor, 2624 - 80, 1300 - HALF, 'w', "x", 2624 - 36},  // the two in the side road's bay
        {ROOM_Evil_Brightmoor, 2624 + 80, 1600 - HALF, 's', "x", 2624 + 4},
        {ROOM_Evil_Dunhollow, 600, 60, 'a', "y", 0},               // north of the arrival
        {ROOM_Evil_Dunhollow, 316, 800, 's', "x", 256},            // west of the path down
        {ROOM_Evil_Dunhollow, 964, 800, 'w', "x", 1024 - 32},      // east of the path down
        {ROOM_Evil_Dunhollow, 2650, 1340, 'a', "y", 1280},         // north of the path east
        {ROOM_Evil_Dunhollow, 5800, 1956, 'd', "y", 2048 - 32},    // south of the path east
        {ROOM_Evil_Dunhollow, 6052, 1600, 'w', "x", 6144 - 32},    // its east end
        // The haunted forest's two tree lines beside the path east: her body stops 20 from each trunk.
        {ROOM_Evil_Dunhollow, 649 - 80, 1472 - HALF, 'w', "x", 649 - 36},    // the north line's tree on the path down
        {ROOM_Evil_Dunhollow, 5092 - HALF, 1472 - 80, 'd', "y", 1472 - 36},  // the north line from the grass north of it
        {ROOM_Evil_Dunhollow, 2669 - HALF, 1472 + 80, 'a', "y", 1472 + 4},   // and from the path
        {ROOM_Evil_Dunhollow, 4890 - HALF, 1920 - 80, 'd', "y", 1920 - 36},  // the south line from the path
        {ROOM_Evil_Dunhollow, 1053 - HALF, 1920 + 80, 'a', "y", 1920 + 4},   // from the south edge
        {ROOM_Evil_Dunhollow, 3880 + 80, 1920 - HALF, 's', "x", 3880 + 4},   // from the east
        {ROOM_Barrok_House, 700, 704, 'w', "x", 768 - 32},        // through the house's wall
    };
    // A point is above the ground when a floor piece covers it.
    auto aboveGround = [](double x, double y) {
        return Command_PositionMeeting(static_cast<float>(x), static_cast<float>(y), OBJ_Solid_Parent);
    };
    const double pi = std::acos(-1.0);
    ASSERT_NE(Enter(ROOM_Road_To_Dunhollow), nullptr);
    for (const Walk& walk : walks) {
        if (RoomIndex() != walk.room) GotoRoom(walk.room);
        CInstance* player = First(OBJ_obj_player);
        ASSERT_NE(player, nullptr);
        SetReal(player, "x", walk.x + HALF);
        SetReal(player, "y", walk.y + HALF);
        SetReal(player, "direction", 0);
        SetReal(player, "canmove", 1);
        SetReal(player, "movetopos", 0);
        // A wall stops her but not her speed: what is left of the last walk must not carry her aside.
        SetReal(player, "xspeed", 0);
        SetReal(player, "yspeed", 0);
        Step();
        // She walks until she has stood still for 5 steps (or for at most 70 steps).
        KeyDown(walk.key, char(walk.key));
        double last = Real(player, walk.axis);
        for (int i = 0, still = 0; i < 70 && still < 5; ++i) {
            Step();
            double now = Real(player, walk.axis);
            still = now == last ? still + 1 : 0;
            last = now;
        }
        KeyUp(walk.key, char(walk.key));
        Step();
        const std::string where = "room " + std::to_string(walk.room) + " key " + char(walk.key);
        ASSERT_EQ(RoomIndex(), walk.room) << where;
        ASSERT_EQ(First(OBJ_obj_player), player) << where << ": the room restarted";
        EXPECT_EQ(Real(player, "z"), 0) << where << ": she walked off the ground";
        EXPECT_NEAR(Real(player, walk.axis) - HALF, walk.stop, 4) << where;
        if (walk.room == ROOM_Barrok_House) continue;  // indoors the walls hide what lies outside
        for (int k = 0; k < 24; ++k) {
            double cx = Real(player, "x") + 40 * std::cos(k * pi / 12), cy = Real(player, "y") - 40 * std::sin(k * pi / 12);
            EXPECT_TRUE(aboveGround(cx, cy)) << where << ": no ground under the camera at (" << cx << ", " << cy << ")";
        }
    }

    // The haunted town's top road ends at x 3328 in the dark: she steps off there and falls.
    GotoRoom(ROOM_Evil_Brightmoor);
    CInstance* player = First(OBJ_obj_player);
    ASSERT_NE(player, nullptr);
    SetReal(player, "x", 3216);
    SetReal(player, "y", 160);
    SetReal(player, "direction", 0);
    Step();
    KeyDown('w', 'w');
    Step(70);
    KeyUp('w', 'w');
    EXPECT_LT(Real(player, "z"), -10) << "she did not step off the road's end";
}

// Where an unseen wall along a forest's tree line stops the pony, a tree stands in front of her: every
// point of the stretch she can walk beside the wall has a trunk behind it (on the far side from her,
// within a tree's width) no farther along the wall than half the tree's picture is wide (the picture is
// its sprite drawn at half size). A wider gap between the trees stops her on open grass with nothing in
// front of her.
TEST_F(Rooms, WhereATreeLineStopsThePonyATreeStandsInFrontOfHer)
{
    struct Line {
        int room;
        int wall;         // the unseen wall's instance id
        double from, to;  // the stretch along the wall that she can walk beside
        int beyond;       // the side away from her: +1 where the coordinate across the wall grows
    };
    const Line lines[] = {
        {ROOM_Dunhollow_Forest, 172000, 336, 848, -1},                 // north of the path east
        {ROOM_Dunhollow_Forest, 172001, 336, 1072, +1},                // south of the path east
        {ROOM_Dunhollow_Forest, 172002, 4880, 5104, -1},               // its west end
        {ROOM_Dunhollow_Forest, 172003, 2032, 4880, -1},               // west of the path north
        {ROOM_Dunhollow_Forest, 172004, 1808, 5104, +1},               // east of the path north
        {ROOM_Dunhollow_Forest, 172005, 560, 1072, -1},                // north of the path west
        {ROOM_Dunhollow_Forest, 172006, 336, 848, +1},                 // south of the path west
        {ROOM_Dunhollow_Forest, 172007, 0, 2032, -1},                  // west of the way up past the log
        {ROOM_Dunhollow_Forest, 172008, 0, 1808, +1},                  // east of the way up past the log
        {ROOM_Dunhollow_Forest_Post_Mirrathe, 174000, 256, 2048, -1},  // north of the path east
        {ROOM_Dunhollow_Forest_Post_Mirrathe, 174001, 256, 2048, +1},  // south of the path east
        {ROOM_Deep_Dunhollow_Forest, 175001, 5312, 11200, -1},         // north of the path east
        {ROOM_Deep_Dunhollow_Forest, 175002, 5312, 11456, +1},         // south of the path east
        {ROOM_Deep_Dunhollow_Forest, 175004, 256, 1500, -1},           // west of the path up
    };
    constexpr double PICTURE_SCALE = 0.5, WALL_PIECE = 64;
    ASSERT_NE(Enter(ROOM_Dunhollow_Forest), nullptr);
    for (const Line& line : lines) {
        if (RoomIndex() != line.room) GotoRoom(line.room);
        const std::string where = "room " + std::to_string(line.room) + " wall " + std::to_string(line.wall);
        CInstance* wall = nullptr;
        bool alongX = false;
        for (int object : {OBJ_Wall_Invisible_Horizontal_Object, OBJ_Wall_Invisible_Vertical_Object}) {
            for (CInstance* w : InstancesOf(object)) {
                if (Real(w, "id") != line.wall) continue;
                wall = w;
                alongX = object == OBJ_Wall_Invisible_Horizontal_Object;
            }
        }
        ASSERT_NE(wall, nullptr) << where;
        // The wall runs along x (or y) from its place, one piece per unit of scale; it lies across at its place.
        double start = Real(wall, alongX ? "x" : "y");
        Value scale = Value_MakeReal(0);
        Variable_GetValue(wall, Variable_FindBuiltin(alongX ? "image_xscale" : "image_yscale"), 0, &scale);
        double length = WALL_PIECE * scale.real;
        double across = Real(wall, alongX ? "y" : "x");
        ASSERT_LE(start, line.from) << where;
        ASSERT_GE(start + length, line.to) << where;
        struct Trunk {
            double along, across, half;
        };
        std::vector<Trunk> trunks;
        for (int object : {OBJ_Tree_Dunhollow_Object, OBJ_Non_Dunhollow_Tree_Object, OBJ_Apple_Tree_Object}) {
            for (CInstance* tree : InstancesOf(object)) {
                int sprite = static_cast<int>(Real(tree, "my_sprite"));
                double half = Data().sprites.at(size_t(sprite)).IntField("width", 0) * PICTURE_SCALE / 2;
                trunks.push_back({Real(tree, alongX ? "x" : "y"), Real(tree, alongX ? "y" : "x"), half});
            }
        }
        ASSERT_FALSE(trunks.empty()) << where;
        int open = 0;
        for (double at = line.from; at <= line.to; at += 2) {
            bool covered = false;
            for (const Trunk& t : trunks) {
                double behind = (t.across - across) * line.beyond;
                covered = covered || (std::fabs(t.along - at) <= t.half && behind > 0 && behind <= 2 * t.half);
            }
            if (!covered && open++ < 5) ADD_FAILURE() << where << ": no tree in front of the wall at " << at;
        }
        EXPECT_EQ(open, 0) << where << ": points of the wall with no tree in front";
    }
}

// A tree that stands alone in the pony's way (the towns' apple trees, the haunted forest's tree lines) is
// held by a post of unseen walls, a square that stands on its trunk: from every side, every point of the
// face she touches has the trunk behind it within half the tree's picture (as along the tree lines), and
// the trunk is the post's centre, so she stops the same distance from it on every side.
TEST_F(Rooms, EveryTrunkInThePonysWayStandsInTheMiddleOfItsPost)
{
    constexpr double PICTURE_SCALE = 0.5, POST_MOST = 16;
    auto builtin = [](CInstance* inst, const char* name) {
        Value v = Value_MakeReal(0);
        Variable_GetValue(inst, Variable_FindBuiltin(name), 0, &v);
        return v.real;
    };
    ASSERT_NE(Enter(ROOM_Brightmoor), nullptr);
    for (int room : {ROOM_Brightmoor, ROOM_Evil_Brightmoor, ROOM_Evil_Dunhollow}) {
        if (RoomIndex() != room) GotoRoom(room);
        struct Trunk {
            double x, y, half;
        };
        std::vector<Trunk> trunks;
        for (int object : {OBJ_Tree_Dunhollow_Object, OBJ_Non_Dunhollow_Tree_Object, OBJ_Apple_Tree_Object}) {
            for (CInstance* tree : InstancesOf(object)) {
                int sprite = static_cast<int>(Real(tree, "my_sprite"));
                double half = Data().sprites.at(size_t(sprite)).IntField("width", 0) * PICTURE_SCALE / 2;
                trunks.push_back({Real(tree, "x"), Real(tree, "y"), half});
            }
        }
        int posts = 0;
        for (int object : {OBJ_Wall_Invisible_Horizontal_Object, OBJ_Wall_Invisible_Vertical_Object}) {
            for (CInstance* wall : InstancesOf(object)) {
                // The wall's square: from its corner to the far edge of its last pixel.
                double left = builtin(wall, "bbox_left"), top = builtin(wall, "bbox_top");
                double right = builtin(wall, "bbox_right") + 1, bottom = builtin(wall, "bbox_bottom") + 1;
                if (right - left > POST_MOST || bottom - top > POST_MOST) continue;  // a wall along a line
                ++posts;
                const std::string where = "room " + std::to_string(room) + " wall " +
                                          std::to_string(int(Real(wall, "id"))) + " at (" + std::to_string(int(left)) +
                                          ", " + std::to_string(int(top)) + ")";
                // Each face: the coordinate across it, which way lies inside, and its stretch along.
                struct Face {
                    bool alongX;
                    double across, inward, from, to;
                };
                const Face faces[] = {
                    {false, left, +1, top, bottom},   // met from the west
                    {false, right, -1, top, bottom},  // from the east
                    {true, top, +1, left, right},     // from the north
                    {true, bottom, -1, left, right},  // from the south
                };
                int open = 0;
                for (const Face& f : faces) {
                    for (double at = f.from; at <= f.to; at += 1) {
                        bool covered = false;
                        for (const Trunk& t : trunks) {
                            double along = f.alongX ? t.x : t.y, across = f.alongX ? t.y : t.x;
                            double behind = (across - f.across) * f.inward;
                            covered = covered || (std::fabs(along - at) <= t.half && behind > 0 && behind <= 2 * t.half);
                        }
                        open += covered ? 0 : 1;
                    }
                }
                EXPECT_EQ(open, 0) << where << ": points of the post with no trunk behind them";
                const Trunk* nearest = nullptr;
                for (const Trunk& t : trunks) {
                    auto off = [&](const Trunk& u) {
                        return std::hypot(u.x - (left + right) / 2, u.y - (top + bottom) / 2);
                    };
                    if (nearest == nullptr || off(t) < off(*nearest)) nearest = &t;
                }
                ASSERT_NE(nearest, nullptr) << where;
                EXPECT_EQ(nearest->x, (left + right) / 2) << where << ": the post is not centred on the trunk";
                EXPECT_EQ(nearest->y, (top + bottom) / 2) << where << ": the post is not centred on the trunk";
            }
        }
        EXPECT_GT(posts, 0) << "room " << room << " has no post";
    }
}

// Every way into a room where the pony is free to walk, and again after R: nothing but her create event
// turns her, so she faces along +x (direction 0, her model at 270) in the first step; the camera is a new
// one, created where the room placed her, and its first step carries it zoom units along +x and then
// onto her, its heading from that point through her and beyond.
TEST_F(Rooms, EveryWayInStartsThePonyFacingAlongXWithANewCamera)
{
    ASSERT_NE(Enter(ROOM_Test_Level), nullptr);
    for (const WayIn& e : waysIn) {
        for (bool restart : {false, true}) {
            const std::string where = Where(e) + (restart ? " after R" : "");
            if (!restart) {
                SetGlobal("spawnx", e.x);
                SetGlobal("spawny", e.y);
                GotoRoom(e.room);
            } else {
                Tap('r', 'r');
            }
            Step();
            ASSERT_EQ(RoomIndex(), e.room) << where;
            CInstance* player = First(OBJ_obj_player);
            CInstance* camera = First(OBJ_obj_camera);
            ASSERT_NE(player, nullptr) << where;
            ASSERT_NE(camera, nullptr) << where;
            EXPECT_NEAR(Real(player, "x"), e.x, 3) << where;
            EXPECT_NEAR(Real(player, "y"), e.y, 3) << where;
            // The town's gate walks her in by herself, turned to the square, the camera on whom she meets.
            if (Real(player, "movetopos") == 1) {
                EXPECT_EQ(Real(camera, "watch"), 1) << where;
                Step(10);
                continue;
            }
            EXPECT_EQ(Real(player, "direction"), 0) << where;
            EXPECT_EQ(Real(player, "moddir"), 270) << where;
            EXPECT_EQ(Real(camera, "watch"), 0) << where;
            EXPECT_EQ(Real(camera, "x"), Real(player, "x")) << where;
            EXPECT_EQ(Real(camera, "y"), Real(player, "y")) << where;
            double fromX = e.placedX + GlobalReal("zoom"), fromY = e.placedY;
            double bearing = Math_PointDirection(static_cast<float>(fromX), static_cast<float>(fromY),
                                                 static_cast<float>(Real(player, "x")), static_cast<float>(Real(player, "y")));
            double heading = std::fmod(Real(camera, "direction") - bearing + 720, 360);
            EXPECT_NEAR(heading, 180, 0.01) << where;
            Step(10);
        }
    }
}

// A key held through an exit is the new pony's from her first step: her create event and every begin step
// read the keys as they are.
TEST_F(Rooms, AKeyHeldIntoARoomMovesThePonyFromHerFirstStep)
{
    ASSERT_NE(Enter(ROOM_Test_Level), nullptr);
    const WayIn& e = waysIn[3];  // the deep forest
    for (char key : {'a', 'd'}) {
        const std::string where = Where(e) + " holding " + std::string(1, key);
        KeyDown(key, key);
        Step();
        SetGlobal("spawnx", e.x);
        SetGlobal("spawny", e.y);
        GotoRoom(e.room);
        CInstance* player = First(OBJ_obj_player);
        ASSERT_NE(player, nullptr) << where;
        EXPECT_EQ(Real(player, key == 'a' ? "k_l" : "k_r"), 1) << where << ": as created";
        Step();
        EXPECT_EQ(Real(player, key == 'a' ? "k_l" : "k_r"), 1) << where << ": in the first step";
        Step(10);
        // Direction 0: A walks her towards -y, D towards +y.
        double dy = Real(player, "y") - e.y;
        if (key == 'a') EXPECT_LT(dy, -5) << where;
        else EXPECT_GT(dy, 5) << where;
        KeyUp(key, key);
        Step();
    }
}

// The welcome at the town's gate: the gate walks her up to the square while the camera looks past her at
// Ashfeld, who stands west of it on the square's street, and the welcome turns her west. Its end hands
// control back, marks the town as entered and stops its voice; it leaves the camera where it stands, behind
// her, looking along the street the way she faces. W held for four seconds then takes her west along the
// street, on it all the way, past the townsfolk to the house at its west end, with nothing stopping her.
TEST_F(Rooms, TheWelcomeAtTheGateLeavesThePonyLookingAndWalkingAlongTheSquaresStreet)
{
    ASSERT_NE(Enter(ROOM_Test_Level), nullptr);
    SetGlobal("townofhumbleorigins", 1);
    SetGlobal("spawnx", 1888);
    SetGlobal("spawny", 3360);
    GotoRoom(ROOM_Brightmoor);
    CInstance* player = First(OBJ_obj_player);
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 200 && First(OBJ_Ashfeld_1_Chat) == nullptr; ++i) Step();
    ASSERT_NE(First(OBJ_Ashfeld_1_Chat), nullptr) << "the welcome did not open";
    EXPECT_EQ(Real(player, "direction"), 180);
    EXPECT_EQ(GlobalReal("enteredbright"), 0);
    Eye during;
    for (int i = 0; i < 40 && First(OBJ_Ashfeld_1_Chat) != nullptr; ++i) {
        during = EyeFromThePony(player);
        Tap(' ', ' ');
        Step(4);
    }
    ASSERT_EQ(First(OBJ_Ashfeld_1_Chat), nullptr) << "the welcome did not end";
    ASSERT_EQ(Real(player, "canmove"), 1);
    EXPECT_EQ(GlobalReal("enteredbright"), 1);
    Step();
    Eye eye = EyeFromThePony(player);
    EXPECT_NEAR(eye.offBehind, during.offBehind, 1) << "the welcome's end moved the camera";
    EXPECT_LT(std::fabs(eye.offBehind), 25) << "the camera does not stand behind her, looking her way";

    ASSERT_EQ(Real(player, "direction"), 180);
    constexpr int STEPS = 240, LAST = 10;
    constexpr double PACE = 3, START = 60;  // a step at most; what the start from standing costs
    const double startX = Real(player, "x"), y = Real(player, "y");
    const int street[] = {OBJ_Dirt_Path_Hor_Object, OBJ_Dirt_Path_Ver_Object, OBJ_Dirt_Path_Inter_1_Object};
    double lateX = startX;
    KeyDown('w', 'w');
    for (int step = 0; step < STEPS; ++step) {
        if (step == STEPS - LAST) lateX = Real(player, "x");
        Step();
        const std::string when = "step " + std::to_string(step) + " at x " + std::to_string(Real(player, "x"));
        ASSERT_EQ(Real(player, "canmove"), 1) << when << ": a scene took the pony";
        ASSERT_EQ(Real(player, "z"), 0) << when << ": no ground under her";
        bool onStreet = false;
        for (int piece : street) {
            onStreet = onStreet || Command_PositionMeeting(static_cast<float>(Real(player, "x")),
                                                            static_cast<float>(Real(player, "y")), piece);
        }
        ASSERT_TRUE(onStreet) << when << ": she left the street for the grass";
    }
    KeyUp('w', 'w');
    Step();
    const double endX = Real(player, "x");
    EXPECT_LT(endX - startX, -(PACE * STEPS - START)) << "something stopped her";
    EXPECT_LT(endX - lateX, -(PACE - 1) * LAST) << "she was stopped at the end";
    EXPECT_NEAR(Real(player, "y"), y, 1);
    // The townsfolk she passed, beside her line.
    int passed = 0;
    for (int object : {OBJ_Ashfeld_1, OBJ_Lesk_1_Object, OBJ_Murkwell_1, OBJ_Tobrin_1_Object, OBJ_Nivella_1_Object,
                       OBJ_Wickfern_1, OBJ_Barrok_1_Object}) {
        for (CInstance* folk : InstancesOf(object)) {
            if (Real(folk, "x") < startX && Real(folk, "x") > endX && std::fabs(Real(folk, "y") - y) < 128) ++passed;
        }
    }
    EXPECT_GE(passed, 2) << "she walked past no one of the town";
    // Where she ends up a house's front stands beside her.
    double nearest = 1e9;
    for (CInstance* wall : InstancesOf(OBJ_House_Wall_Hor_Outside_Brightmoor_Object)) {
        nearest = std::min(nearest, std::hypot(Real(wall, "x") + 32 - endX, Real(wall, "y") - y));
    }
    EXPECT_LT(nearest, 160) << "no house stands where the walk ends";
}

// No path lies on grass: a grass square under a path square at the same height fights it for the depth
// buffer, and the grass shows through the path as green lines, or hides it.
TEST_F(Rooms, NoPathLiesOnGrassInAnyRoom)
{
    struct Square {
        int x, y, size;
    };
    const std::pair<int, int> paths[] = {{OBJ_Dunhollow_Path_Object, 256}, {OBJ_Dirt_Path_Hor_Object, 256},
                                         {OBJ_Dirt_Path_Ver_Object, 256}, {OBJ_Dirt_Path_Inter_1_Object, 256}};
    const std::pair<int, int> grasses[] = {{OBJ_Dunhollow_Grass_Object_X256, 256}, {OBJ_Dunhollow_Grass_Object, 64},
                                           {OBJ_Grass_Object, 256}};
    int pathsSeen = 0;
    for (const Manifest::Room& room : Data().rooms) {
        std::vector<Square> path, grass;
        for (const Manifest::Instance& inst : room.instances) {
            for (auto [object, size] : paths) {
                if (inst.object == object) path.push_back({inst.x, inst.y, size});
            }
            for (auto [object, size] : grasses) {
                if (inst.object == object) grass.push_back({inst.x, inst.y, size});
            }
        }
        pathsSeen += static_cast<int>(path.size());
        for (const Square& p : path) {
            for (const Square& g : grass) {
                bool overlap = g.x < p.x + p.size && p.x < g.x + g.size && g.y < p.y + p.size && p.y < g.y + g.size;
                EXPECT_FALSE(overlap) << room.name << ": grass at (" << g.x << ", " << g.y << ") under the path at ("
                                      << p.x << ", " << p.y << ")";
            }
        }
    }
    EXPECT_GT(pathsSeen, 100);
}

// Outdoors the ground reaches past all the camera sees from wherever the pony can stand: every point
// within 768 of the ground she can reach (the eye trails her by at most 40, and ground further off lies
// close under the horizon) is ground, or the sky shows below the horizon there. Only east of the haunted
// town's top road is the ground left open, for her to step off into the dark.
TEST_F(Rooms, TheGroundReachesPastAllTheCameraSeesInEveryOutdoorRoom)
{
    constexpr int CELL = 64;      // every ground piece lies on this grid
    constexpr int PONY = 32;      // her box: she cannot pass between two walls closer than that
    constexpr double REACH = 768;
    struct Piece {
        int object, size;
    };
    const Piece grounds[] = {
        {OBJ_Dunhollow_Path_Object, 256}, {OBJ_Dirt_Path_Hor_Object, 256},  {OBJ_Dirt_Path_Ver_Object, 256},
        {OBJ_Dirt_Path_Inter_1_Object, 256}, {OBJ_Dunhollow_Dirt_Object, 256}, {OBJ_Dunhollow_Dirt_Object_X64, 64},
        {OBJ_Dunhollow_Grass_Object, 64}, {OBJ_Dunhollow_Grass_Object_X256, 256}, {OBJ_Grass_Object, 256},
        {OBJ_obj_floor_sq256, 256},       {OBJ_obj_floor_sq64, 64},
    };
    // Walls along x and along y, by length: the unseen walls, fences, house walls and forest walls.
    const Piece wallsX[] = {{OBJ_Wall_Invisible_Horizontal_Object, 64}, {OBJ_Fence_Horizontal_Object, 64},
                            {OBJ_House_Wall_Hor_Outside_Brightmoor_Object, 64}, {OBJ_Dunhollow_Wall_UpDown_Object_X256, 256},
                            {OBJ_Dunhollow_Wall_UpDown_Object, 64}, {OBJ_Mirrathe_Hut_Wall, 256}};
    const Piece wallsY[] = {{OBJ_Wall_Invisible_Vertical_Object, 64}, {OBJ_Fence_Vertical_Object, 64},
                            {OBJ_House_Wall_Ver_Outside_Brightmoor_Object, 64}, {OBJ_Dunhollow_Wall_Side_Object_X256, 256},
                            {OBJ_Dunhollow_Wall_Side_Object, 64}};
    struct Wall {
        double across, from, to;  // its line (y for a wall along x), and its extent along that line
    };
    auto cellOf = [](double v) { return static_cast<int>(std::floor(v / CELL)); };
    const int outdoor[] = {ROOM_Test_Level,    ROOM_Road_To_Dunhollow, ROOM_Dunhollow_Forest,
                           ROOM_Mirrathe_Chat, ROOM_Dunhollow_Forest_Post_Mirrathe, ROOM_Deep_Dunhollow_Forest,
                           ROOM_Brightmoor,    ROOM_Evil_Brightmoor,   ROOM_Evil_Dunhollow, ROOM_Leave_Dunhollow};
    for (int index : outdoor) {
        const Manifest::Room& room = Data().rooms[size_t(index)];
        SCOPED_TRACE(room.name);
        std::set<std::pair<int, int>> ground;
        std::vector<Wall> alongX, alongY;
        std::pair<int, int> start{0, 0};
        for (const Manifest::Instance& inst : room.instances) {
            for (const Piece& g : grounds) {
                if (g.object != inst.object) continue;
                for (int a = cellOf(inst.x); a < cellOf(inst.x + g.size); ++a) {
                    for (int b = cellOf(inst.y); b < cellOf(inst.y + g.size); ++b) ground.insert({a, b});
                }
            }
            for (const Piece& w : wallsX) {
                if (w.object == inst.object) alongX.push_back({double(inst.y), double(inst.x), inst.x + w.size * inst.xscale});
            }
            for (const Piece& w : wallsY) {
                if (w.object == inst.object) alongY.push_back({double(inst.x), double(inst.y), inst.y + w.size * inst.yscale});
            }
            if (inst.object == OBJ_obj_player) start = {cellOf(inst.x), cellOf(inst.y)};
        }
        // A step between the middles of two neighbouring cells is barred by a wall that crosses it.
        auto barred = [&](std::pair<int, int> p, std::pair<int, int> q) {
            bool vertical = p.first == q.first;
            const std::vector<Wall>& walls = vertical ? alongX : alongY;
            int lo = vertical ? std::min(p.second, q.second) : std::min(p.first, q.first);
            double from = lo * CELL + CELL / 2.0, to = from + CELL;
            double along = (vertical ? p.first : p.second) * CELL + CELL / 2.0;
            for (const Wall& w : walls) {
                if (w.across >= from && w.across < to && along >= w.from - PONY && along <= w.to + PONY) return true;
            }
            return false;
        };
        ASSERT_TRUE(ground.count(start)) << "the pony is not placed on the ground";
        std::set<std::pair<int, int>> reach{start};
        std::vector<std::pair<int, int>> todo{start};
        while (!todo.empty()) {
            std::pair<int, int> p = todo.back();
            todo.pop_back();
            for (std::pair<int, int> d : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                std::pair<int, int> q{p.first + d.first, p.second + d.second};
                if (ground.count(q) && !reach.count(q) && !barred(p, q)) {
                    reach.insert(q);
                    todo.push_back(q);
                }
            }
        }
        const int span = static_cast<int>(REACH / CELL) + 1;
        std::set<std::pair<int, int>> bare;
        for (std::pair<int, int> p : reach) {
            for (int da = -span; da <= span; ++da) {
                for (int db = -span; db <= span; ++db) {
                    double dx = std::max(0, std::abs(da) - 1) * CELL, dy = std::max(0, std::abs(db) - 1) * CELL;
                    std::pair<int, int> q{p.first + da, p.second + db};
                    if (dx * dx + dy * dy > REACH * REACH || ground.count(q)) continue;
                    bool roadsEnd = index == ROOM_Evil_Brightmoor && q.first * CELL >= 2560 && q.second * CELL < 384;
                    if (!roadsEnd) bare.insert(q);
                }
            }
        }
        EXPECT_TRUE(bare.empty()) << bare.size() << " squares of 64 without ground, the first at ("
                                  << bare.begin()->first * CELL << ", " << bare.begin()->second * CELL << ")";
    }
}

// Zoomed out as far as the wheel goes, the trailing eye of a pony standing by a wall of a house would lie
// behind that wall and show the house from outside: in every interior it stays inside the walls.
TEST_F(Rooms, TheEyeStaysInsideTheWallsOfEveryInterior)
{
    struct ByAWall {
        int room;
        double x, y;                      // where the pony stands
        double towardX, towardY;          // the way to the wall, where the eye trails
        double left, top, right, bottom;  // the walls' lines
    };
    const ByAWall spots[] = {
        {ROOM_Barrok_House, 384, 12, 0, -1, 0, 0, 768, 768},
        {ROOM_Barrok_House, 756, 300, 1, 0, 0, 0, 768, 768},
        {ROOM_Abandoned_House, 12, 300, -1, 0, 0, 0, 768, 768},
        {ROOM_Secret_House, 304, 332, 0, -1, 0, 320, 1024, 896},
        {ROOM_Secret_House, 12, 700, -1, 0, 0, 320, 1024, 896},
        {ROOM_Secret_House, 1012, 700, 1, 0, 0, 320, 1024, 896},
        {ROOM_Secret_House, 600, 884, 0, 1, 0, 320, 1024, 896},
        {ROOM_Orsolin_Save_Pellidew, 512, 12, 0, -1, 0, 0, 1024, 1024},
        {ROOM_Orsolin_Save_Pellidew, 12, 288, -1, 0, 0, 0, 1024, 1024},
        {ROOM_Orsolin_Save_Pellidew, 1012, 288, 1, 0, 0, 0, 1024, 1024},
        {ROOM_Orsolin_Save_Pellidew, 600, 1012, 0, 1, 0, 0, 1024, 1024},
    };
    for (const ByAWall& s : spots) {
        const std::string where = "room " + std::to_string(s.room) + " at (" + std::to_string(int(s.x)) + ", " +
                                  std::to_string(int(s.y)) + ")";
        CInstance* player = Enter(s.room);
        ASSERT_NE(player, nullptr) << where;
        CInstance* camera = First(OBJ_obj_camera);
        ASSERT_NE(camera, nullptr) << where;
        SetGlobal("zoom", 40);
        for (const char* name : {"x", "xprevious"}) SetReal(player, name, s.x);
        for (const char* name : {"y", "yprevious"}) SetReal(player, name, s.y);
        const double pi = std::acos(-1.0);
        SetReal(camera, "x", s.x);
        SetReal(camera, "y", s.y);
        SetReal(camera, "direction", std::atan2(-s.towardY, s.towardX) * 180 / pi);
        // A camera that watches someone puts the eye on the far side of her from them: they stand away
        // from the wall.
        if (Real(camera, "watch") == 1) {
            CInstance* watched = First(static_cast<int>(Real(camera, "watchobj")));
            ASSERT_NE(watched, nullptr) << where;
            SetReal(watched, "x", s.x - 200 * s.towardX);
            SetReal(watched, "y", s.y - 200 * s.towardY);
        }
        for (int step = 0; step < 5; ++step) {
            Step();
            for (const BuiltinCall& call : Calls()) {
                if (call.name != "d3d_set_projection_ext" || call.args.size() < 2) continue;
                double eyeX = std::atof(call.args[0].c_str()), eyeY = std::atof(call.args[1].c_str());
                EXPECT_GT(eyeX, s.left) << where << ", step " << step;
                EXPECT_LT(eyeX, s.right) << where << ", step " << step;
                EXPECT_GT(eyeY, s.top) << where << ", step " << step;
                EXPECT_LT(eyeY, s.bottom) << where << ", step " << step;
                break;
            }
        }
        // The camera does trail toward the wall (zoom units along its heading, past the wall): the case
        // shows the eye held inside, not a camera that looked elsewhere.
        const double heading = Real(camera, "direction") * pi / 180;
        EXPECT_GT(std::cos(heading) * s.towardX - std::sin(heading) * s.towardY, 0.9) << where;
    }
}
