// The game enters its first room: the placed instances are created in the room's order (the player and
// the title overlay among them), and a frame is stepped and drawn without an error report.
#include <gtest/gtest.h>

#include "GameHarness.h"

class RoomStart : public GameHarness {};

TEST_F(RoomStart, RoomZeroCreatesItsInstancesInOrderAndDrawsAFrame)
{
    ASSERT_TRUE(Start(ROOM_Test_Level)) << Console();
    EXPECT_EQ(RoomIndex(), ROOM_Test_Level);

    std::vector<int> placed;
    for (const Manifest::Instance& inst : Data().rooms[ROOM_Test_Level].instances) placed.push_back(inst.object);
    std::vector<int> created = ObjectsByCreation();
    ASSERT_GE(created.size(), placed.size());
    EXPECT_EQ(std::vector<int>(created.begin(), created.begin() + long(placed.size())), placed);
    EXPECT_NE(First(OBJ_CONTROL), nullptr);
    EXPECT_NE(First(OBJ_obj_player), nullptr);
    EXPECT_NE(First(OBJ_obj_overlay), nullptr);
    EXPECT_EQ(InstancesOf(OBJ_Persistant_Object).size(), 1u);

    Step();
    EXPECT_EQ(RoomIndex(), ROOM_Test_Level);
    std::vector<std::string> gl = GLCalls();
    EXPECT_NE(std::find(gl.begin(), gl.end(), "Clear"), gl.end()) << "the room's colour clears the frame";
    EXPECT_EQ(Console().find("ERROR"), std::string::npos) << Console();
}

TEST_F(RoomStart, VariablesReadByNameAndRoomsEnteredByIndex)
{
    ASSERT_TRUE(Start(ROOM_Brightmoor)) << Console();
    EXPECT_EQ(RoomIndex(), ROOM_Brightmoor);
    CInstance* control = First(OBJ_CONTROL);
    ASSERT_NE(control, nullptr);
    SetReal(control, "z", 12.5);
    EXPECT_EQ(Real(control, "z"), 12.5);
    SetGlobal("havegem", 1);
    EXPECT_EQ(GlobalReal("havegem"), 1);
    Step(3);
    EXPECT_EQ(RoomIndex(), ROOM_Brightmoor);
}

TEST_F(RoomStart, BuiltinCallsThroughTheTableAreRecorded)
{
    ASSERT_TRUE(Start()) << Console();
    ASSERT_GE(GameLink_Builtins[BI_sin].slot, 0) << "sin is linked";
    size_t before = Calls().size();  // the game's start makes calls of its own
    Value angle = Value_MakeReal(0.0);
    Value* args[] = {&angle};
    Value result = Value_MakeReal(5.0);
    Builtin_CallByIndex(nullptr, nullptr, &result, 1, GameLink_Builtins[BI_sin].slot, args);
    EXPECT_EQ(result.real, 0.0);
    ASSERT_EQ(Calls().size(), before + 1);
    EXPECT_EQ(Calls().back().name, "sin");
    EXPECT_EQ(Calls().back().args, std::vector<std::string>{"0"});
}
