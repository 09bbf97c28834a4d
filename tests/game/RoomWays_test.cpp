// The first walk from every way into the rooms that start a free walk at a spawn point: a new pony faces
// +x, so W walks her east. Held for two seconds from the spawn point (and again after R, which brings a
// new pony to the same point), it keeps her on the ground, in the room and clear of every scene, and it
// leads her on along the room's way (on its path where it has one, nearer whom she comes to see), with no
// tree line or wall stopping her on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Files/Run/Run_Command.h"
#include "GameHarness.h"

namespace {

struct WayIn {
    int room;
    double x, y;        // the spawn point of that way in
    int path;           // the path piece she stays on all the way (-1: open ground will do)
    int goal;           // the one she walks towards (-1: none)
    const char* reads;  // what the first walk finds
};

const WayIn waysIn[] = {
    {ROOM_Dunhollow_Forest_Post_Mirrathe, 576, 32, OBJ_Dunhollow_Path_Object, -1,
     "from Mirrathe's clearing: east along the path to the exits"},
    {ROOM_Deep_Dunhollow_Forest, 5728, 1728, OBJ_Dunhollow_Path_Object, -1,
     "from the forest: east along the path past the guide"},
    {ROOM_Barrok_House, 320, 704, -1, OBJ_Fire_Fireplace_Object,
     "from the town: east along the south wall past Barrok to his fireplace"},
    {ROOM_Evil_Brightmoor, 2400, 160, OBJ_Dirt_Path_Hor_Object, -1,
     "from the abandoned house: east along the top road, its open end far off"},
    {ROOM_Evil_Brightmoor, 1888, 2400, -1, -1, "from the secret house: east off the street onto the town's grass"},
    {ROOM_Evil_Dunhollow, 608, 32, OBJ_Dunhollow_Path_Object, -1,
     "from the town: east along the road to where it turns down"},
};

constexpr int TWO_SECONDS = 120;
constexpr double GOOD_WALK = 240;  // at 3 a step at most, less the start from standing
constexpr double NEARER = 150;     // how much nearer the one she walks towards she comes

class RoomWays : public GameHarness {};

TEST_F(RoomWays, TwoSecondsOfWFromEveryWayInKeepThePonyOnTheGroundAndLeadHerOn)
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
            KeyDown('w', 'w');
            for (int step = 0; step < TWO_SECONDS; ++step) {
                Step();
                const std::string when = where + ", step " + std::to_string(step);
                ASSERT_EQ(RoomIndex(), e.room) << when;
                ASSERT_EQ(First(OBJ_obj_player), player) << when << ": the room restarted";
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
            EXPECT_GT(Real(player, "x") - startX, GOOD_WALK) << where << ": something stopped her";
            EXPECT_NEAR(Real(player, "y"), startY, 1) << where;
            EXPECT_EQ(Real(player, "xspeed") > 2, true) << where << ": she had come to a stop";
            if (goal != nullptr) EXPECT_GT(startDistance - distance(), NEARER) << where << ": she did not come nearer";
        }
    }
}

}  // namespace
