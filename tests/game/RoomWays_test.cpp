// The first walk from every way into the rooms that start a free walk at a spawn point: a new pony faces
// +x, so W walks her east. Held from the spawn point (and again after R, which brings a new pony to the
// same point), it keeps her on the ground, in the room and clear of every scene, and it leads her on along
// the room's way (on its path where it has one, nearer whom she comes to see, whom the first picture shows),
// with no tree line or wall stopping her on the way. From the town's doors she walks on for four seconds
// and meets no bound on the way. (The town's gate is the one way in that turns her: Rooms_test follows
// her after Ashfeld's welcome.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Files/Code/Code_GameLink.h"
#include "Files/Run/Run_Command.h"
#include "GameHarness.h"

namespace {

struct WayIn {
    int room;
    double x, y;        // the spawn point of that way in
    int path;           // the path piece she stays on all the way (-1: open ground will do)
    int goal;           // the one she walks towards and the first picture shows (-1: none)
    int seconds;        // how long W is held
    const char* reads;  // what the first walk finds
};

const WayIn waysIn[] = {
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 576, 32, OBJ_Dunhollow_Path_Object, -1, 2,
     "from Mirrathe's clearing: east along the path to the exits"},
    {ROOM_Deep_Dunhollow_Forest, 5728, 1728, OBJ_Dunhollow_Path_Object, -1, 2,
     "from the forest: east along the path past the guide"},
    {ROOM_Barrok_House, 320, 704, -1, OBJ_Fire_Fireplace_Object, 2,
     "from the town: east along the south wall past Barrok to his fireplace"},
    {ROOM_Abandoned_House, 272, 368, -1, OBJ_Pellidew_NPC, 2,
     "from the town: east from the door through the room to Pellidew at its back"},
    {ROOM_Brightmoor, 2400, 160, OBJ_Dirt_Path_Hor_Object, -1, 4,
     "from the abandoned house: east along the top road past the town's fence"},
    {ROOM_Brightmoor, 1888, 2400, -1, -1, 4, "from Barrok's house: east along the lane off the crossing"},
    {ROOM_Evil_Brightmoor, 2400, 160, OBJ_Dirt_Path_Hor_Object, -1, 4,
     "from the abandoned house: east along the top road, its open end far off"},
    {ROOM_Evil_Brightmoor, 1888, 2400, -1, -1, 4, "from the secret house: east along the lane off the crossing"},
    {ROOM_Evil_Dunhollow, 608, 32, OBJ_Dunhollow_Path_Object, -1, 2,
     "from the town: east along the road to where it turns down"},
    {ROOM_Secret_House, 304, 752, -1, OBJ_Pellidew_NPC, 2,
     "from the town: east along the south wall to the filly at the room's end"},
};

constexpr int STEPS_A_SECOND = 60;
constexpr double PACE = 3;         // a step, at most
constexpr double START = 60;       // what the start from standing costs
constexpr int LAST = 10;           // the last steps of the walk, in which she must still be walking
constexpr double NEARER = 150;     // how much nearer the one she walks towards she comes
constexpr double PICTURE = 25;     // how far off the middle of the first picture that one may stand

// How many degrees b lies off a (-180 to 180).
double Off(double a, double b) { return std::fmod(b - a + 540, 360) - 180; }

class RoomWays : public GameHarness {
protected:
    // Where the camera looks: from its place through the pony (it moves away from her along its heading).
    double LooksTowards(CInstance* camera) { return std::fmod(Real(camera, "direction") + 180, 360); }
    double Bearing(CInstance* from, CInstance* to)
    {
        return Math_PointDirection(static_cast<float>(Real(from, "x")), static_cast<float>(Real(from, "y")),
                                   static_cast<float>(Real(to, "x")), static_cast<float>(Real(to, "y")));
    }
};

TEST_F(RoomWays, WFromEveryWayInKeepsThePonyOnTheGroundAndLeadsHerOn)
{
    ASSERT_TRUE(Start(ROOM_Test_Level)) << Console();
    for (const WayIn& e : waysIn) {
        for (bool restart : {false, true}) {
            const std::string where = "room " + std::to_string(e.room) + " " + e.reads + (restart ? ", after R" : "");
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
            ASSERT_NE(player, nullptr) << where;
            ASSERT_EQ(Real(player, "direction"), 0) << where;
            const double startX = Real(player, "x"), startY = Real(player, "y");
            CInstance* goal = e.goal >= 0 ? First(e.goal) : nullptr;
            ASSERT_TRUE(e.goal < 0 || goal != nullptr) << where;
            auto distance = [&] {
                return std::hypot(Real(player, "x") - Real(goal, "x"), Real(player, "y") - Real(goal, "y"));
            };
            const double startDistance = goal != nullptr ? distance() : 0;
            if (goal != nullptr) {
                CInstance* camera = First(OBJ_obj_camera);
                ASSERT_NE(camera, nullptr) << where;
                EXPECT_LT(std::fabs(Off(LooksTowards(camera), Bearing(player, goal))), PICTURE)
                    << where << ": the first picture does not show whom she walks towards";
            }
            KeyDown('w', 'w');
            bool scene = false;
            const int steps = e.seconds * STEPS_A_SECOND;
            double lateX = startX;
            for (int step = 0; step < steps; ++step) {
                if (step == steps - LAST) lateX = Real(player, "x");
                Step();
                const std::string when = where + ", step " + std::to_string(step);
                ASSERT_EQ(RoomIndex(), e.room) << when;
                ASSERT_EQ(First(OBJ_obj_player), player) << when << ": the room restarted";
                // In the haunted town the chase's scenes may hold her on her way: a scene, not a wall.
                if (e.room == ROOM_Evil_Brightmoor && Real(player, "canmove") != 1 && First(OBJ_Death_Chat) == nullptr) {
                    scene = true;
                    break;
                }
                ASSERT_EQ(Real(player, "canmove"), 1) << when << ": a scene took the pony";
                ASSERT_EQ(First(OBJ_Death_Chat), nullptr) << when << ": she was caught";
                ASSERT_EQ(Real(player, "z"), 0) << when << ": no floor under her";
                ASSERT_TRUE(Command_PositionMeeting(static_cast<float>(Real(player, "x")),
                                                   static_cast<float>(Real(player, "y")), OBJ_Solid_Parent))
                    << when << ": no ground under her";
                if (e.path >= 0) {
                    ASSERT_TRUE(Command_PositionMeeting(static_cast<float>(Real(player, "x")),
                                                       static_cast<float>(Real(player, "y")), e.path))
                        << when << ": she left the way";
                }
            }
            KeyUp('w', 'w');
            Step();
            if (scene) continue;
            EXPECT_GT(Real(player, "x") - startX, PACE * steps - START) << where << ": something stopped her";
            EXPECT_GT(Real(player, "x") - lateX, (PACE - 1) * LAST) << where << ": she was stopped at the end";
            EXPECT_NEAR(Real(player, "y"), startY, 1) << where;
            EXPECT_EQ(Real(player, "xspeed") > 2, true) << where << ": she had come to a stop";
            if (goal != nullptr) EXPECT_GT(startDistance - distance(), NEARER) << where << ": she did not come nearer";
        }
    }
}

}  // namespace
