// Story triggers and follow markers: touched by the player (or by Tobrin's nightmare), each stops or
// steers the player, turns the camera to the speaker, opens its conversation or raises a creature, only
// under its conditions, and removes what it should. The conversation objects are only looked for.
#include <gtest/gtest.h>

#include <algorithm>

#include "Files/Code/Code_GameLink.h"
#include "Fixtures.h"
#include "../unit/DeathTest.h"

// Calls the compiled collision events directly, with the trigger or marker as the first argument
// and whoever touches it as the second, then reads back the player, the camera and the instances
// left. Enter comes first in each test: it starts a room and puts the player and camera, which the
// tests share through two fixture pointers, into a known state. The events ending in 5 are given
// the player and those ending in 84 are given Tobrin. Where timing or real contact matters, Step
// runs the game instead of a direct call. Table-driven tests reset whatever the previous row
// changed before they touch the next trigger.
class StoryTriggers : public GameFixture {
protected:
    // Returns void because the ASSERT_ macros leave a function with a plain return. A test that
    // needs a particular room passes it in; the others get the test level.
    void Enter(int room = ROOM_Test_Level)
    {
        ASSERT_TRUE(Start(room)) << Console();
        player = First(OBJ_obj_player);
        camera = First(OBJ_obj_camera);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(camera, nullptr);
        // The fixed place matters: tests put triggers and guides at distances counted from (400,
        // 600), and Bearing starts from it. Control on and the camera idle are the opposite of
        // what many triggers set, so a change shows.
        SetReal(player, "x", 400);
        SetReal(player, "y", 600);
        SetReal(player, "canmove", 1);
        SetReal(camera, "watch", 0);
        SetReal(camera, "watchobj", -1);
    }

    // Direction from where the player stands now to the given point. Call it before the touch, so
    // that the expected value does not depend on anything the event does to the player. The result
    // is compared with EXPECT_FLOAT_EQ, since the points pass through float.
    double Bearing(double x, double y)
    {
        return Math_PointDirection(float(Real(player, "x")), float(Real(player, "y")), float(x), float(y));
    }

    CInstance* player = nullptr;
    CInstance* camera = nullptr;
};

TEST_F(StoryTriggers, WalkingTriggersSendThePlayerToTheirPoint)
{
    struct Case {
        int object;
        TCompiledEvent touch;
        double x, y;
        // Also decides the expected watch flag: a negative value means watch stays 0, an object
        // index means it becomes 1.
        double watchobj;  // -1: the camera is left alone
    };
    const Case cases[] = {
        {OBJ_Player_Enter_Brightmoor, qvl_Object_Player_Enter_Brightmoor_Collision_5, 1888, 3104, OBJ_Ashfeld_1},
        {OBJ_Trigger_Move_To_Orsolin_Pos_1, qvl_Object_Trigger_Move_To_Orsolin_Pos_1_Collision_5, 1120, 1408, -1},
    };
    Enter();
    for (const Case& c : cases) {
        // Both rows use the same player and camera, and the first leaves control off, movetopos on
        // and the camera watching. Without this reset the second row could pass on leftovers.
        SetReal(player, "canmove", 1);
        SetReal(player, "movetopos", 0);
        SetReal(camera, "watch", 0);
        SetReal(camera, "watchobj", -1);
        CInstance* trigger = Make(c.object, 380, 590);
        // Never touched itself; it only shows whether the event removes one instance or the whole
        // object.
        CInstance* twin = Make(c.object, 900, 900);
        double bearing = Bearing(c.x, c.y);
        c.touch(trigger, player);
        EXPECT_EQ(Real(player, "postomovex"), c.x);
        EXPECT_EQ(Real(player, "postomovey"), c.y);
        EXPECT_EQ(Real(player, "movetopos"), 1);
        EXPECT_EQ(Real(player, "canmove"), 0);
        EXPECT_FLOAT_EQ(Real(player, "direction"), bearing);
        EXPECT_EQ(Real(camera, "watch"), c.watchobj < 0 ? 0 : 1);
        EXPECT_EQ(Real(camera, "watchobj"), c.watchobj);
        EXPECT_FALSE(Alive(trigger, c.object));
        // Only the guide's trigger takes every copy of itself along.
        EXPECT_EQ(Alive(twin, c.object), c.object == OBJ_Player_Enter_Brightmoor);
    }
}

TEST_F(StoryTriggers, TheGuidesTriggerStartsItsWalkAndLeavesThePlayerItsControl)
{
    Enter();
    CInstance* guide = Make(OBJ_Orsolin_1, 500, 500);
    CInstance* trigger = Make(OBJ_Trigger_Orsolin_1, 400, 600);
    // A heading that is not the expected one, so the 0 below must come from the trigger.
    SetReal(player, "direction", 135);
    qvl_Object_Trigger_Orsolin_1_Collision_5(trigger, player);
    EXPECT_EQ(Real(player, "direction"), 0);
    EXPECT_EQ(Real(player, "canmove"), 1);
    EXPECT_EQ(Real(guide, "move"), 1);
    EXPECT_EQ(Real(camera, "watch"), 1);
    EXPECT_EQ(Real(camera, "watchobj"), OBJ_Orsolin_1);
    EXPECT_FALSE(Alive(trigger, OBJ_Trigger_Orsolin_1));
}

TEST_F(StoryTriggers, TheDiscoveryFiresOnceAndTurnsTheHouseExitToTheHauntedTown)
{
    Enter(ROOM_Abandoned_House);
    // The asserts make sure this id resolves to an instance that still leads to Brightmoor;
    // otherwise the later change of roomto would prove nothing.
    CInstance* exit = Variable_FindReadTarget(101563);
    ASSERT_NE(exit, nullptr);
    ASSERT_EQ(Real(exit, "roomto"), ROOM_Brightmoor);
    CInstance* trigger = First(OBJ_Tigger_Discovery_Chat);
    ASSERT_NE(trigger, nullptr);

    SetGlobal("pastaon", 1);  // already discovered: nothing happens
    qvl_Object_Tigger_Discovery_Chat_Collision_5(trigger, player);
    EXPECT_EQ(Count(OBJ_Discovery_Chat), 0u);
    EXPECT_EQ(Real(player, "canmove"), 1);
    EXPECT_EQ(Real(exit, "roomto"), ROOM_Brightmoor);

    SetGlobal("pastaon", 0);
    // Two touches in a row: the first sets pastaon to 1, and that must stop the second, so one
    // conversation exists and not two. The trigger is not removed, so the global alone guards
    // against repeats.
    qvl_Object_Tigger_Discovery_Chat_Collision_5(trigger, player);
    qvl_Object_Tigger_Discovery_Chat_Collision_5(trigger, player);
    EXPECT_EQ(Count(OBJ_Discovery_Chat), 1u);
    EXPECT_EQ(GlobalReal("pastaon"), 1);
    EXPECT_EQ(Real(exit, "roomto"), ROOM_Evil_Brightmoor);
    EXPECT_EQ(Real(player, "canmove"), 0);
    EXPECT_TRUE(Alive(trigger, OBJ_Tigger_Discovery_Chat)) << "the trigger stays";
}

TEST_F(StoryTriggers, AccessDeniedPutsThePlayerBackAndClosesTheWay)
{
    Enter();
    Step();  // yprevious now holds the player's y
    double before = Real(player, "yprevious");
    // Moves the player off yprevious so that being put back can be seen: from 600, y becomes 607
    // and must return to 600.
    SetReal(player, "y", before + 7);
    CInstance* trigger = Make(OBJ_Trigger_Pellidew_Access_Denied, 320, 480);
    qvl_Object_Trigger_Pellidew_Access_Denied_Collision_5(trigger, player);
    EXPECT_EQ(Real(player, "y"), before);
    EXPECT_EQ(Real(player, "canmove"), 0);
    EXPECT_EQ(Count(OBJ_Pellidew_Access_Denied), 1u);
    // The new wall is the last of the room's unseen walls (the others edge its floors).
    std::vector<CInstance*> walls = InstancesOf(OBJ_Wall_Invisible_Horizontal_Object);
    ASSERT_FALSE(walls.empty());
    CInstance* wall = nullptr;
    // Picks the highest id, as later instances get higher ids. The room already has walls of this
    // object, so First could return one of those.
    for (CInstance* w : walls) {
        if (wall == nullptr || Real(w, "id") > Real(wall, "id")) wall = w;
    }
    EXPECT_EQ(Real(wall, "x"), 320);
    // The wall keeps the trigger's x and lies 63 below its y: 480 + 63 = 543.
    EXPECT_EQ(Real(wall, "y"), 480 + 63);
    EXPECT_FALSE(Alive(trigger, OBJ_Trigger_Pellidew_Access_Denied));
}

TEST_F(StoryTriggers, ConversationTriggersGoWithEveryCopy)
{
    struct Case {
        int object;
        TCompiledEvent touch;
        int chat;
    };
    const Case cases[] = {
        {OBJ_Trigger_Dunhollow_1, qvl_Object_Trigger_Dunhollow_1_Collision_5, OBJ_Dunhollow_1_Chat},
        {OBJ_Trigger_Dunhollow_2, qvl_Object_Trigger_Dunhollow_2_Collision_5, OBJ_Dunhollow_2_Chat},
    };
    Enter();
    for (const Case& c : cases) {
        SetReal(player, "canmove", 1);
        // Only this copy is handed to the event. The two others, 64 and 128 to the right, must go
        // without being touched.
        CInstance* touched = Make(c.object, 100, 100);
        Make(c.object, 164, 100);
        Make(c.object, 228, 100);
        c.touch(touched, player);
        EXPECT_EQ(Count(c.object), 0u);
        EXPECT_EQ(Count(c.chat), 1u);
        EXPECT_EQ(Real(player, "canmove"), 0);
    }
}

TEST_F(StoryTriggers, NightmareTriggersRaiseTheCreatureWithThePlayerFacingItsEndPoint)
{
    struct Case {
        int object;
        TCompiledEvent touch;
        int creature;
        double faceX, faceY;
    };
    const Case cases[] = {
        {OBJ_Trigger_Nightmare_Lesk, qvl_Object_Trigger_Nightmare_Lesk_Collision_5, OBJ_Nightmare_Lesk, 1856, 3296},
        {OBJ_Trigger_Nightmare_Barrok, qvl_Object_Trigger_Nightmare_Barrok_Collision_5, OBJ_Nightmare_Barrok, 1888,
         2816},
    };
    Enter();
    for (const Case& c : cases) {
        SetReal(player, "canmove", 1);
        CInstance* touched = Make(c.object, 100, 100);
        Make(c.object, 100, 164);
        // Taken before the touch, from the player's place to the faced point, which for Barrok is
        // not where the creature appears.
        double bearing = Bearing(c.faceX, c.faceY);
        c.touch(touched, player);
        EXPECT_EQ(Count(c.object), 0u);
        EXPECT_EQ(Count(c.creature), 1u);
        EXPECT_EQ(Real(player, "canmove"), 0);
        EXPECT_FLOAT_EQ(Real(player, "direction"), bearing);
        EXPECT_EQ(Real(camera, "watch"), 1);
        EXPECT_EQ(Real(camera, "watchobj"), c.creature);
    }
    // Barrok is created where its walk starts, not where the player looks.
    EXPECT_EQ(Real(First(OBJ_Nightmare_Barrok), "y"), 2624);
}

TEST_F(StoryTriggers, TheGuidesConversationWaitsUntilTheGuideIsNear)
{
    Enter();
    // One trigger serves all three touches, so the first two must leave it alive and change
    // nothing for the third to mean anything.
    CInstance* trigger = Make(OBJ_Trigger_Quilla_1, 400, 600);
    qvl_Object_Trigger_Quilla_1_Collision_5(trigger, player);  // no guide at all
    EXPECT_TRUE(Alive(trigger, OBJ_Trigger_Quilla_1));
    CInstance* guide = Make(OBJ_Orsolin_Guidance, 400 + 400, 600);
    qvl_Object_Trigger_Quilla_1_Collision_5(trigger, player);  // far away
    EXPECT_TRUE(Alive(trigger, OBJ_Trigger_Quilla_1));
    EXPECT_EQ(Count(OBJ_Orsolin_2_Chat), 0u);
    EXPECT_EQ(Real(player, "canmove"), 1);

    // Now 40 from both the trigger and the player, where 400 was too far. The test pins the limit
    // only to somewhere between these two distances.
    SetReal(guide, "x", 400 + 40);
    qvl_Object_Trigger_Quilla_1_Collision_5(trigger, player);
    EXPECT_FALSE(Alive(trigger, OBJ_Trigger_Quilla_1));
    EXPECT_EQ(Count(OBJ_Orsolin_2_Chat), 1u);
    EXPECT_EQ(Real(player, "canmove"), 0);
    EXPECT_EQ(Real(camera, "watch"), 1);
    EXPECT_EQ(Real(camera, "watchobj"), OBJ_Orsolin_Guidance);
}

TEST_F(StoryTriggers, QuillasTriggerFiresInTheCollisionStageAndLeavesTheControl)
{
    Enter();
    // Placed exactly on the player so that the boxes overlap and Step finds the collision by
    // itself; no event is called by hand here.
    CInstance* trigger = Make(OBJ_Trigger_Quilla_3, Real(player, "x"), Real(player, "y"));
    SetReal(trigger, "sprite_index", Real(player, "sprite_index"));  // the player's box as its mask
    Step();
    EXPECT_FALSE(Alive(trigger, OBJ_Trigger_Quilla_3));
    EXPECT_EQ(Count(OBJ_Quilla_1_Chat), 1u);
    EXPECT_EQ(Real(player, "direction"), 180);
    EXPECT_EQ(Real(player, "canmove"), 1);
    EXPECT_EQ(Real(camera, "watch"), 1);
    EXPECT_EQ(Real(camera, "watchobj"), OBJ_Quilla_3);
}

TEST_F(StoryTriggers, TheDisableMarkerTurnsTobrinAwayAndLaysTheTurnMarkers)
{
    Enter();
    CInstance* marker = Make(OBJ_Tobrin_Disable_Follow, 400, 600);
    CInstance* tobrin = Make(OBJ_Nightmare_Tobrin, 300, 2500);
    // Covers both sides of the choice: a marker at x 400 sends Tobrin to 90, one at exactly 2080
    // to 270, so the limit itself belongs to the second case. Follow is set again each time
    // because the touch before cleared it.
    for (double markerX : {400.0, 2080.0}) {
        SetReal(tobrin, "follow", 1);
        SetReal(marker, "x", markerX);
        qvl_Object_Tobrin_Disable_Follow_Collision_5(marker, player);
        EXPECT_EQ(Real(tobrin, "follow"), 0);
        EXPECT_EQ(Real(tobrin, "direction"), markerX < 2080 ? 90 : 270);
    }
    ASSERT_EQ(Count(OBJ_Tobrin_Turn_Right), 2u) << "three markers laid in every touch";
    EXPECT_EQ(Count(OBJ_Tobrin_Turn_Down), 2u);
    // The marker made by this test plus one laid by each of the two touches.
    EXPECT_EQ(Count(OBJ_Tobrin_Disable_Follow), 3u);
    EXPECT_TRUE(Alive(marker, OBJ_Tobrin_Disable_Follow));
    CInstance* right = First(OBJ_Tobrin_Turn_Right);
    EXPECT_EQ(Real(right, "x"), 300);
    EXPECT_EQ(Real(right, "y"), 2080);
    CInstance* down = First(OBJ_Tobrin_Turn_Down);
    EXPECT_EQ(Real(down, "x"), 544);
    EXPECT_EQ(Real(down, "y"), 2080);
    // Taken from the back because the test's own marker is in the same list, standing at (2080,
    // 600) by now.
    CInstance* again = InstancesOf(OBJ_Tobrin_Disable_Follow).back();
    EXPECT_EQ(Real(again, "x"), 512);
    EXPECT_EQ(Real(again, "y"), 2240);

    // The turn markers turn the creature when it arrives, and go.
    qvl_Object_Tobrin_Turn_Right_Collision_84(right, tobrin);
    EXPECT_EQ(Real(tobrin, "direction"), 0);
    EXPECT_FALSE(Alive(right, OBJ_Tobrin_Turn_Right));
    qvl_Object_Tobrin_Turn_Down_Collision_84(down, tobrin);
    EXPECT_EQ(Real(tobrin, "direction"), 270);
    EXPECT_FALSE(Alive(down, OBJ_Tobrin_Turn_Down));
}

TEST_F(StoryTriggers, EnableMarkersWakeTheCreatures)
{
    Enter();
    CInstance* tobrin = Make(OBJ_Nightmare_Tobrin, 300, 300);
    CInstance* nivella = Make(OBJ_Nightmare_Nivella, 300, 400);
    // The plain enable marker acts the same for the player and for the creature.
    const std::pair<TCompiledEvent, CInstance*> touches[] = {
        {qvl_Object_Tobrin_Enable_Follow_Collision_5, player},
        {qvl_Object_Tobrin_Enable_Follow_Collision_84, tobrin},
    };
    for (const auto& [touch, by] : touches) {
        SetReal(tobrin, "follow", 0);
        SetReal(tobrin, "visible", 0);
        // A fresh marker for each row, since the touch removes it.
        CInstance* marker = Make(OBJ_Tobrin_Enable_Follow, 200, 200);
        touch(marker, by);
        EXPECT_EQ(Real(tobrin, "follow"), 1);
        EXPECT_EQ(Real(tobrin, "visible"), 1);
        EXPECT_FALSE(Alive(marker, OBJ_Tobrin_Enable_Follow));
    }

    // The player wakes Nivella and the marker stays; Tobrin reaching it chases again and it goes.
    CInstance* marker = Make(OBJ_Tobrin_Enable_Follow_Tobrin, 200, 200);
    SetReal(nivella, "visible", 0);
    qvl_Object_Tobrin_Enable_Follow_Tobrin_Collision_5(marker, player);
    EXPECT_EQ(Real(nivella, "follow"), 1);
    EXPECT_EQ(Real(nivella, "visible"), 1);
    EXPECT_EQ(Real(nivella, "active"), 1);
    EXPECT_TRUE(Alive(marker, OBJ_Tobrin_Enable_Follow_Tobrin));
    // The loop above left follow at 1, so it is cleared to show that this touch sets it.
    SetReal(tobrin, "follow", 0);
    qvl_Object_Tobrin_Enable_Follow_Tobrin_Collision_84(marker, tobrin);
    EXPECT_EQ(Real(tobrin, "follow"), 1);
    EXPECT_FALSE(Alive(marker, OBJ_Tobrin_Enable_Follow_Tobrin));
}

// Turning or showing a creature that is not there is the runtime error that ends the game.
TEST_F(StoryTriggers, MarkersWithoutTheirCreatureEndTheGame)
{
    Enter();
    // The creature is the one the event needs, not the one in the marker's name: the last marker,
    // touched by the player, looks for Nivella.
    const struct {
        int marker;
        TCompiledEvent touch;
        int creature;
    } cases[] = {
        {OBJ_Tobrin_Disable_Follow, qvl_Object_Tobrin_Disable_Follow_Collision_5, OBJ_Nightmare_Tobrin},
        {OBJ_Tobrin_Enable_Follow, qvl_Object_Tobrin_Enable_Follow_Collision_5, OBJ_Nightmare_Tobrin},
        {OBJ_Tobrin_Enable_Follow_Tobrin, qvl_Object_Tobrin_Enable_Follow_Tobrin_Collision_5, OBJ_Nightmare_Nivella},
    };
    for (const auto& c : cases) {
        // The error depends on the creature being absent, so a room that held one would make the
        // row meaningless.
        ASSERT_EQ(Count(c.creature), 0u);
        CInstance* marker = Make(c.marker, 200, 200);
        std::string message = "Unable to find any instance for object index '" + std::to_string(c.creature) + "'";
        RUNNER_EXPECT_EXIT(c.touch(marker, player), 1, message);
    }
}

TEST_F(StoryTriggers, TheClubhouseCorrectionLowersOnlyTheGrassOfItsFirstStep)
{
    Enter();
    CInstance* grass = Make(OBJ_Grass_Object, 0, 0);
    SetReal(grass, "z", 3);
    SetReal(grass, "zbottom", 3);
    CInstance* correction = Make(OBJ_PTL_Clubhouse_Correction);
    // An alarm of 1 runs out in the next step, so creating the correction leaves the grass at 3
    // and the first Step lowers it.
    EXPECT_EQ(Real(correction, "alarm", 0), 1);
    EXPECT_EQ(Real(grass, "z"), 3);
    Step();
    EXPECT_EQ(Real(grass, "z"), -0.01);
    EXPECT_EQ(Real(grass, "zbottom"), 3) << "only the drawing height moves";
    // Made after the alarm has run. Three more steps leave it at 3 although the correction is
    // still alive, so the alarm is not set again.
    CInstance* later = Make(OBJ_Grass_Object, 0, 0);
    SetReal(later, "z", 3);
    Step(3);
    EXPECT_EQ(Real(later, "z"), 3);
    EXPECT_TRUE(Alive(correction, OBJ_PTL_Clubhouse_Correction));
}
