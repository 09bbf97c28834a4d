// The guide's first four placements in room 0, next to the player: their walks, the conditions they wait
// on, and the conversation each starts once.
#include <gtest/gtest.h>

#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Fixtures.h"

class Orsolin : public PlacementFixture {};

TEST_F(Orsolin, FirstPlacementWaitsWalksToTheMeetingLineAndOpensItsConversation)
{
    CInstance* g = Make(OBJ_Orsolin_1, 256, 1600);
    Step(3);
    EXPECT_EQ(Real(g, "y"), 1600) << "waits until it is told to walk";
    SetReal(g, "move", 1);
    Step(63);
    EXPECT_EQ(Real(g, "y"), 1411);
    EXPECT_EQ(Real(g, "move"), 1);
    Step();
    EXPECT_EQ(Real(g, "y"), 1408);
    EXPECT_EQ(Real(g, "move"), 0);
    EXPECT_EQ(Real(g, "direction"), 90);
    EXPECT_EQ(Real(g, "alreadyalarm"), 1);
    EXPECT_EQ(Real(g, "alarm", 0), 30);
    // The conversation opens in the 30th step after the arrival, once.
    Step(29);
    EXPECT_EQ(Count(OBJ_Orsolin_1_Chat), 0u);
    Step();
    EXPECT_EQ(Count(OBJ_Orsolin_1_Chat), 1u);
    Step(40);
    EXPECT_EQ(Count(OBJ_Orsolin_1_Chat), 1u);
    EXPECT_EQ(Real(g, "y"), 1408);
}

// The first placement is an object of its own: no talker parent lends it a collision with the player or
// a place in the talk key's search.
TEST_F(Orsolin, FirstPlacementHasNoParent)
{
    const CObject* guide = Object_FindByIndex(OBJ_Orsolin_1);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->GetParentIndex(), -1);
}

TEST_F(Orsolin, FirstPlacementStopsOnTheFirstStepAtOrPastTheLine)
{
    struct Case {
        double start, stop;
    };
    for (Case c : {Case{1600, 1408}, Case{1601, 1406}, Case{1408, 1408}, Case{1300, 1300}}) {
        CInstance* g = Make(OBJ_Orsolin_1, 256, c.start);
        SetReal(g, "move", c.start > 1408 ? 1 : 0);
        int steps = 0;
        do {
            Step();
        } while (++steps < 200 && Real(g, "move") == 1);
        EXPECT_EQ(Real(g, "y"), c.stop) << c.start;
        EXPECT_EQ(Real(g, "direction"), 90) << c.start;
        EXPECT_EQ(Real(g, "alreadyalarm"), 1) << c.start;
        Instance_Destroy(g);
    }
}

TEST_F(Orsolin, FirstPlacementLeadsOnlyWhileThePlayerKeepsClose)
{
    CInstance* g = Make(OBJ_Orsolin_1, 256, 1000);
    SetReal(g, "pellitalk", 1);
    SetReal(g, "direction", 0);
    // The player 40 behind the guide: it walks on 3 a step, and the gap stays below 64.
    PlacePlayer(240, 1040);
    Step(5);
    EXPECT_EQ(Real(g, "y"), 985);
    EXPECT_EQ(Real(g, "direction"), 0) << "the heading the conversation left stays";
    // The player far behind: it waits.
    PlacePlayer(240, 1600);
    Step(5);
    EXPECT_EQ(Real(g, "y"), 985);
    // Close again: it goes on.
    PlacePlayer(240, 1020);
    Step();
    EXPECT_EQ(Real(g, "y"), 982);
}

TEST_F(Orsolin, SecondPlacementWalksPastTheForestCharacterAndOpensItsConversationOnce)
{
    CInstance* forest = Make(OBJ_Mirrathe_1, 400, 800);
    double y80 = Real(forest, "y");
    CInstance* g = Make(OBJ_Orsolin_2, 300, y80 + 7);
    EXPECT_EQ(Real(g, "moddir"), 0);
    const double expected[] = {y80 + 4, y80 + 1, y80 - 2, y80, y80 - 3, y80 - 3, y80 - 3};
    for (size_t n = 0; n < std::size(expected); ++n) {
        Step();
        EXPECT_EQ(Real(g, "y"), expected[n]) << "step " << n + 1;
        EXPECT_EQ(Count(OBJ_Mirrathe_1_Chat), n >= 3 ? 1u : 0u) << "step " << n + 1;
    }
    EXPECT_EQ(Real(g, "spawnedchat"), 1);
    EXPECT_EQ(Real(g, "moddir"), 270);
    EXPECT_EQ(Real(g, "x"), 300);
}

TEST_F(Orsolin, SecondPlacementWithoutTheForestCharacterArrivesWhereItStands)
{
    CInstance* g = Make(OBJ_Orsolin_2, 300, 1500);
    SetReal(g, "vspeed", 2);
    Step();
    EXPECT_EQ(Real(g, "y"), 1500);
    EXPECT_EQ(Real(g, "vspeed"), 0) << "at y 1376 or more the vertical speed is cancelled";
    EXPECT_EQ(Real(g, "moddir"), 270);
    EXPECT_EQ(Count(OBJ_Mirrathe_1_Chat), 1u);
    Step(5);
    EXPECT_EQ(Count(OBJ_Mirrathe_1_Chat), 1u);
}

TEST_F(Orsolin, ThirdPlacementWalksToThePlayersLevelAndTurnsThePlayer)
{
    PlacePlayer(64, 1408);
    SetReal(player, "direction", 45);
    CInstance* g = Make(OBJ_Orsolin_3, 200, 1398);
    EXPECT_EQ(Real(g, "moddir"), 180);
    for (double y : {1401.0, 1404.0, 1407.0}) {
        Step();
        EXPECT_EQ(Real(g, "y"), y);
        EXPECT_EQ(Count(OBJ_Orsolin_After_Mirrathe_Chat), 0u);
    }
    // The fourth step goes 2 past the player's y and snaps back to it.
    Step();
    EXPECT_EQ(Real(g, "y"), 1408);
    EXPECT_EQ(Real(g, "movedown"), 0);
    EXPECT_EQ(Real(g, "moddir"), 90);
    EXPECT_EQ(Real(player, "direction"), 0);
    EXPECT_EQ(Count(OBJ_Orsolin_After_Mirrathe_Chat), 1u);
    SetReal(player, "direction", 45);
    Step(10);
    EXPECT_EQ(Real(g, "y"), 1408);
    EXPECT_EQ(Real(player, "direction"), 45) << "after arrival the player is left alone";
    EXPECT_EQ(Count(OBJ_Orsolin_After_Mirrathe_Chat), 1u);
}

TEST_F(Orsolin, FourthPlacementApproachesUntilThePlayerIsWithin32)
{
    PlacePlayer(64, 1408);
    CInstance* g = Make(OBJ_Orsolin_4, 400, 1420);
    EXPECT_EQ(Real(g, "hspeed"), -3);
    EXPECT_EQ(Real(g, "moddir"), 90);
    Step();
    EXPECT_EQ(Real(g, "x"), 397);
    int steps = 1;
    while (steps < 200 && Real(g, "metpelli") == 0) {
        double before = Real(g, "x");
        Step();
        ++steps;
        if (Real(g, "metpelli") == 0) {
            EXPECT_EQ(Real(g, "x"), before - 3);
        }
    }
    ASSERT_EQ(Real(g, "metpelli"), 1);
    double met = Real(g, "x");
    EXPECT_LT(met, 64 + 32 + 32 + 3) << "meets within 32 of the player's box";
    EXPECT_GT(met, 64);
    EXPECT_EQ(Real(g, "hspeed"), 0);
    EXPECT_EQ(Count(OBJ_Orsolin_3_Chat), 1u);
    // It stands; the player leaving and coming back opens no second conversation.
    Step(5);
    EXPECT_EQ(Real(g, "x"), met);
    PlacePlayer(64, 600);
    Step(3);
    PlacePlayer(64, 1408);
    Step(3);
    EXPECT_EQ(Count(OBJ_Orsolin_3_Chat), 1u);
    EXPECT_EQ(Real(g, "x"), met);
}
