// Lesk's nightmare form as a standing figure: its model record, the turn of 0.2 degrees per step on the
// spot, the creation code of its room, and the draw calls of one frame against rows quoted from its model.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "Fixtures.h"

using namespace ModelDraws;

namespace {

// Rows of the nightmare form: neck, head, a front leg, hair 1, the tilted tail 1 and tail 2.
const std::pair<int, Row> ROWS[] = {
    {1, {92, 0, -2.5, 7, 1, 1, 1.5}},
    {2, {97, 0, -3.5, 8.5, 4, 4, 4}},
    {4, {92, -1.25, 2.25, 0, 1.5, 1.5, 4}},
    {9, {95, 0.25, -2.9, 11.05, 5, 5, 2}},
    {12, {95, 0, 3.1, 6.4, 1, 5, 1, 0, -22.5}},
    {13, {95, 0, 6.75, 1.35, 3, 3, 7}},
};

constexpr Form STANDING{.turn = false};

}  // namespace

class LeskNightmare : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        ASSERT_TRUE(Start(ROOM_Test_Level)) << Console();
        if (CInstance* player = First(OBJ_obj_player)) SetReal(player, "z", 0);
    }
};

TEST_F(LeskNightmare, TheFigureStandsOnTheGroundAndTurnsPointTwoPerStep)
{
    CInstance* l = Make(OBJ_Lesk_Nightmare_NPC, 300, 400);
    EXPECT_EQ(Real(l, "z"), 0);
    EXPECT_EQ(Real(l, "maxshape"), 13);
    EXPECT_EQ(Real(l, "version"), 1.68);
    EXPECT_EQ(Real(l, "maxframe"), 59);
    EXPECT_EQ(Real(l, "tex_pony_head"), 97);
    EXPECT_EQ(Real(l, "tex_pony_tail_2"), 95);
    EXPECT_EQ(CellText(l, 0, 2), "all");
    EXPECT_EQ(CellText(l, 13, 2), "pony tail 2");
    EXPECT_EQ(CellReal(l, 12, 29), -22.5);
    EXPECT_EQ(CellReal(l, 3, 5), 92);
    for (int row = 0; row <= 13; ++row) EXPECT_EQ(CellReal(l, row, 12), 0) << row;
    EXPECT_EQ(Cell(l, 14, 0), nullptr);
    EXPECT_EQ(Real(l, "direction"), 0);
    for (int n = 1; n <= 5; ++n) {
        Step();
        EXPECT_NEAR(Real(l, "direction"), 0.2 * n, 1e-4) << n;
    }
    // Past 360 it carries on from just above 0; it never moves and its pose never changes.
    SetReal(l, "direction", 359.9);
    Step();
    EXPECT_NEAR(Real(l, "direction"), 0.1, 1e-4);
    EXPECT_EQ(Real(l, "x"), 300);
    EXPECT_EQ(Real(l, "y"), 400);
    EXPECT_EQ(Real(l, "hspeed"), 0);
    EXPECT_EQ(Real(l, "vspeed"), 0);
    EXPECT_EQ(Real(l, "z"), 0);
    EXPECT_EQ(Real(l, "frame"), 0);
}

TEST_F(LeskNightmare, OneFrameDrawsItsThirteenBlocksTurnedByItsDirection)
{
    CInstance* l = Make(OBJ_Lesk_Nightmare_NPC, 300, 400);
    ExpectRows(Drawn(l, qvl_Object_Lesk_Nightmare_NPC_Draw_0), ROWS, 13, STANDING, 0, 300, 400);
    SetReal(l, "direction", 120.5);
    ExpectRows(Drawn(l, qvl_Object_Lesk_Nightmare_NPC_Draw_0), ROWS, 13, STANDING, 120.5, 300, 400);
}

TEST_F(LeskNightmare, InItsRoomItStartsFacingTheWayItsCreationCodeSets)
{
    ASSERT_TRUE(Start(ROOM_Evil_Brightmoor)) << Console();
    CInstance* l = First(OBJ_Lesk_Nightmare_NPC);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(Real(l, "direction"), 270);
    EXPECT_EQ(Real(l, "x"), 1952);
    Step();
    EXPECT_NEAR(Real(l, "direction"), 270.2, 1e-4);
    EXPECT_EQ(Real(l, "z"), 0);
}
