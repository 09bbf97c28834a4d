// The houses of the town by day and by night are closed all round: a pony who walks up to a house's back
// (along the line of its doorway or close beside either side wall) is stopped there and never comes into
// the house, so she never reaches a door's exit from inside; and a door that leads nowhere holds her in
// front of it as the closed door it shows.
#include <gtest/gtest.h>

#include <string>

#include "GameHarness.h"

namespace {

// The pictures of the ground, the trees, the fences and the walls play no part in a walk and only slow
// it down; hidden, the walls still stop her.
const int SCENERY[] = {
    OBJ_Grass_Object,         OBJ_Dunhollow_Grass_Object_X256, OBJ_Dirt_Path_Hor_Object,
    OBJ_Dirt_Path_Ver_Object, OBJ_Dirt_Path_Inter_1_Object,    OBJ_Apple_Tree_Object,
    OBJ_Tree_Dunhollow_Object, OBJ_Fence_Horizontal_Object,
    OBJ_House_Wall_Hor_Outside_Brightmoor_Object, OBJ_House_Wall_Ver_Outside_Brightmoor_Object,
};

// Her box is centred on her and reaches 16 to every side.
constexpr double HALF = 16;
// A house wall piece across y stops her 4 deep, from y to y + 4.
constexpr double THICK = 4;

struct House {
    const char* name;
    double west;   // the west side wall's x; the house is 192 wide
    double back;   // the back's y (its north side)
    double front;  // the front's y, where the door stands
    double door;   // the door's west end (64 wide)
};

const House HOUSES[] = {
    {"Barrok's house", 1536, 1920, 2048, 1600},
    {"the house east of the street", 2048, 1472, 1600, 2112},
    {"the abandoned house", 2368, -64, 64, 2432},
    {"the house at the north of the street", 1536, 896, 1024, 1600},
    {"the house on the square's street", 1088, 2944, 3072, 1152},
};

}  // namespace

class HouseBacks : public GameHarness {
protected:
    // The pony at (x, y) in room, heading 0 and standing, the scenery hidden; she walks with key held until
    // she has stood still for 5 steps (70 at most) or the room changes. Returns the axis's last value.
    double WalkUntilStopped(int room, double x, double y, unsigned key, const char* axis)
    {
        if (RoomIndex() != room) {
            GotoRoom(room);
            for (int object : SCENERY) {
                for (CInstance* piece : InstancesOf(object)) SetReal(piece, "visible", 0);
            }
        }
        CInstance* player = First(OBJ_obj_player);
        EXPECT_NE(player, nullptr);
        if (player == nullptr) return 0;
        SetReal(player, "x", x);
        SetReal(player, "y", y);
        SetReal(player, "direction", 0);
        SetReal(player, "canmove", 1);
        SetReal(player, "xspeed", 0);
        SetReal(player, "yspeed", 0);
        Step();
        KeyDown(key, static_cast<char>(key));
        double last = Real(player, axis);
        for (int i = 0, still = 0; i < 70 && still < 5 && RoomIndex() == room; ++i) {
            Step();
            if (RoomIndex() != room) break;
            double now = Real(player, axis);
            still = now == last ? still + 1 : 0;
            last = now;
        }
        KeyUp(key, static_cast<char>(key));
        EXPECT_EQ(RoomIndex(), room) << "she went through a door's exit";
        if (RoomIndex() == room) {
            EXPECT_EQ(First(OBJ_obj_player), player) << "the room restarted";
            EXPECT_EQ(Real(player, "z"), 0) << "she left the ground";
            EXPECT_EQ(Real(player, "canmove"), 1) << "a scene took her";
        }
        return last;
    }
};

// From behind each house, walking south (D, +y) at its back along three lines: beside the west wall, the
// doorway's middle and beside the east wall. The back stops her with her box against it, outside.
TEST_F(HouseBacks, ThePonyBehindAHouseIsStoppedAtItsBack)
{
    ASSERT_TRUE(Start(ROOM_Test_Level)) << Console();
    for (int room : {ROOM_Brightmoor, ROOM_Evil_Brightmoor}) {
        for (const House& house : HOUSES) {
            for (double x : {house.west + THICK + HALF + 4, house.door + 32, house.west + 192 - HALF - 4}) {
                SCOPED_TRACE("room " + std::to_string(room) + ", " + house.name + ", along x " +
                             std::to_string(static_cast<int>(x)));
                double y = WalkUntilStopped(room, x, house.back - HALF - 60, 'd', "y");
                EXPECT_NEAR(y + HALF, house.back, THICK) << "the back did not stop her";
            }
        }
    }
}

// From in front of each door that leads nowhere, walking north (A, -y) into it along its middle: the door
// stops her with her box against it. The abandoned house's door in the town by day leads in (it has its
// own lock and exits), and Barrok's door leads into his house.
TEST_F(HouseBacks, ADoorThatLeadsNowhereStopsThePony)
{
    struct Door {
        int room;
        const House& house;
    };
    const Door doors[] = {
        {ROOM_Brightmoor, HOUSES[1]},      {ROOM_Brightmoor, HOUSES[3]},      {ROOM_Brightmoor, HOUSES[4]},
        {ROOM_Evil_Brightmoor, HOUSES[1]}, {ROOM_Evil_Brightmoor, HOUSES[2]}, {ROOM_Evil_Brightmoor, HOUSES[3]},
        {ROOM_Evil_Brightmoor, HOUSES[4]},
    };
    ASSERT_TRUE(Start(ROOM_Test_Level)) << Console();
    for (const Door& door : doors) {
        SCOPED_TRACE("room " + std::to_string(door.room) + ", " + door.house.name);
        double y = WalkUntilStopped(door.room, door.house.door + 32, door.house.front + THICK + HALF + 60, 'a', "y");
        EXPECT_NEAR(y - HALF, door.house.front + THICK, THICK) << "she walked through the door";
    }
}
