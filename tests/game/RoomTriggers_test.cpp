// The story's triggers and the room exits that a way leads through, as a player meets them: walked along
// the way's middle and along either edge (her body as near the wall as it lets her, or at the edge of the
// path where the ground beside it lies open), the pony meets each one. A trigger that only the middle of
// a way met would let a pony who keeps to one side walk past a story step, or past the way out into a
// dead end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GameHarness.h"

namespace {

// The pictures of the ground, the trees and the walls play no part in a walk and only slow it down.
const int SCENERY[] = {
    OBJ_Tree_Dunhollow_Object,  OBJ_Dunhollow_Grass_Object_X256, OBJ_Dunhollow_Path_Object,
    OBJ_Dirt_Path_Hor_Object,   OBJ_Dirt_Path_Ver_Object,        OBJ_Dirt_Path_Inter_1_Object,
    OBJ_Abandoned_Wall_Hor,     OBJ_Abandoned_Wall_Ver,          OBJ_Abandoned_Floor_Object,
    OBJ_House_Wall_Hor_Outside_Brightmoor_Object, OBJ_House_Wall_Ver_Outside_Brightmoor_Object,
    OBJ_Fence_Horizontal_Object,
};

}  // namespace

class RoomTriggers : public GameHarness {
protected:
    // The pony entering room at (x, y), with the story's globals given set first.
    CInstance* EnterAt(int room, double x, double y, const std::vector<std::pair<const char*, double>>& flags)
    {
        EXPECT_TRUE(Start(ROOM_Test_Level)) << Console();
        for (const auto& [name, value] : flags) SetGlobal(name, value);
        SetGlobal("spawnx", x);
        SetGlobal("spawny", y);
        GotoRoom(room);
        for (int object : SCENERY) {
            for (CInstance* piece : InstancesOf(object)) SetReal(piece, "visible", 0);
        }
        Step();
        EXPECT_EQ(RoomIndex(), room);
        CInstance* player = First(OBJ_obj_player);
        EXPECT_NE(player, nullptr);
        return player;
    }
};

// Each way: where the walks start along it, the lines across it (its middle and its two edges), the key
// that walks a pony of heading 0 along it (W +x, S -x, A -y, D +y) and what shows that she met the
// trigger or exit.
TEST_F(RoomTriggers, EveryLineAlongAWayMeetsItsTriggerOrExit)
{
    struct Way {
        const char* what;
        int room;
        std::vector<std::pair<const char*, double>> flags;
        bool linesAreY;             // the way runs along x: the lines are values of y
        double start;               // where each walk starts along the way
        std::vector<double> lines;  // the middle, then either edge
        unsigned key;
        int steps;                  // more than the walk to the trigger takes
        std::function<bool()> met;
    };
    auto reached = [this](int room) { return [this, room] { return RoomIndex() == room; }; };
    const Way ways[] = {
        {"the abandoned house: east to the back of the room, where the discovery waits",
         ROOM_Abandoned_House, {}, true, 400, {368, 16, 752}, 'w', 120,
         [this] { return GlobalReal("pastaon") == 1; }},
        {"the town: up through the abandoned house's open door", ROOM_Brightmoor, {{"adandondoorlock", 0}}, false,
         140, {2464, 2448, 2480}, 'a', 60, reached(ROOM_Abandoned_House)},
        {"the haunted town: down the south road to the forest", ROOM_Evil_Brightmoor, {}, false, 3620,
         {1920, 1552, 2288}, 'd', 100, reached(ROOM_Evil_Dunhollow)},
        {"the haunted town: east along the side road to the secret house", ROOM_Evil_Brightmoor, {}, true, 2300,
         {3456, 3344, 3568}, 'w', 110, reached(ROOM_Secret_House)},
        {"the haunted forest: east along the path to the freeze line", ROOM_Evil_Dunhollow, {}, true, 4500,
         {1664, 1296, 2032}, 'w', 80,
         [this] {
             CInstance* player = First(OBJ_obj_player);
             return player != nullptr && Real(player, "movetopos") == 1 && Real(player, "postomovex") == 5344;
         }},
    };
    for (const Way& way : ways) {
        for (double line : way.lines) {
            const std::string where = std::string(way.what) + ", along " + (way.linesAreY ? "y " : "x ") +
                                      std::to_string(static_cast<int>(line));
            SCOPED_TRACE(where);
            const double x = way.linesAreY ? way.start : line, y = way.linesAreY ? line : way.start;
            CInstance* player = EnterAt(way.room, x, y, way.flags);
            ASSERT_NE(player, nullptr);
            ASSERT_EQ(Real(player, "x"), x);
            ASSERT_EQ(Real(player, "y"), y);
            ASSERT_FALSE(way.met()) << "met before she walked";
            KeyDown(way.key, static_cast<char>(way.key));
            int steps = 0;
            for (; steps < way.steps && !way.met(); ++steps) {
                Step();
                if (RoomIndex() != way.room) continue;
                // Still on her line: nothing turned her aside on the way.
                CInstance* now = First(OBJ_obj_player);
                ASSERT_NE(now, nullptr);
                ASSERT_EQ(Real(now, way.linesAreY ? "y" : "x"), line) << "step " << steps;
            }
            KeyUp(way.key, static_cast<char>(way.key));
            CInstance* now = First(OBJ_obj_player);
            EXPECT_TRUE(way.met()) << "walked past it: after " << steps << " steps she stands at ("
                                   << (now != nullptr ? Real(now, "x") : 0) << ", "
                                   << (now != nullptr ? Real(now, "y") : 0) << ")";
        }
    }
}

// While the abandoned house is locked its door holds back a pony who walks up into the doorway along any
// line through it, and the house's exit, which lies just beyond, is not reached.
TEST_F(RoomTriggers, TheLockedDoorHoldsThePonyAcrossTheWholeDoorway)
{
    for (double line : {2464.0, 2448.0, 2480.0}) {
        SCOPED_TRACE("along x " + std::to_string(static_cast<int>(line)));
        CInstance* player = EnterAt(ROOM_Brightmoor, line, 140, {{"adandondoorlock", 1}});
        ASSERT_NE(player, nullptr);
        KeyDown('a', 'a');
        for (int i = 0; i < 60 && RoomIndex() == ROOM_Brightmoor; ++i) Step();
        KeyUp('a', 'a');
        ASSERT_EQ(RoomIndex(), ROOM_Brightmoor) << "she walked into the locked house";
        EXPECT_NE(First(OBJ_Door_Locked_Chat), nullptr) << "the door did not stop her";
        // Held below the line where the exit would take her (the exit's lower edge is y 91).
        EXPECT_GT(Real(player, "y"), 107) << "she stands in the house's exit";
    }
}
