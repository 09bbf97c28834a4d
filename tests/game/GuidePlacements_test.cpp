// The guide's remaining placements: the guiding walk along the direction markers and its trophy, the
// markers themselves, the light-bringer, the idle figure's talk, the fifth placement's creep and the
// standing figure's mark.
#include <gtest/gtest.h>

#include "Fixtures.h"

class GuidePlacements : public PlacementFixture {
protected:
    void SetUp() override
    {
        PlacementFixture::SetUp();
        SetGlobal("dontfollowme", 0);
    }

    // The player's box (32 units centred on her, its bottom edge at y + 15) a gap above the guide's box.
    void PlayerAbove(CInstance* guide, double gap) { PlacePlayer(Real(guide, "x"), Real(guide, "y") - 15 - gap); }
};

TEST_F(GuidePlacements, TheGuideWalksTheMarkerPathWhileThePlayerKeepsUp)
{
    CInstance* guide = Make(OBJ_Orsolin_Guidance, 400, 400);
    EXPECT_EQ(Real(guide, "xmove"), 0);
    EXPECT_EQ(Real(guide, "moddir"), 0);
    CInstance* right = Make(OBJ_Orsolin_NPC_Right, 400, 400);  // under her starting place
    CInstance* down = Make(OBJ_Orsolin_NPC_Down, 490, 400);
    CInstance* left = Make(OBJ_Orsolin_NPC_Left, 490, 580);

    PlayerAbove(guide, 40);
    Step();
    EXPECT_FALSE(Alive(right, OBJ_Orsolin_NPC_Right));
    EXPECT_EQ(Real(guide, "x"), 400) << "the new step counts from the next step on";
    EXPECT_EQ(Real(guide, "xmove"), 3);
    EXPECT_EQ(Real(guide, "moddir"), 270);

    // Along +x until her box first overlaps the down marker's (at x 460), then along +y.
    for (int i = 0; i < 20; ++i) {
        PlayerAbove(guide, 40);
        Step();
    }
    EXPECT_EQ(Real(guide, "x"), 460);
    EXPECT_FALSE(Alive(down, OBJ_Orsolin_NPC_Down));
    EXPECT_EQ(Real(guide, "xmove"), 0);
    EXPECT_EQ(Real(guide, "ymove"), 3);
    EXPECT_EQ(Real(guide, "moddir"), 180);
    for (int i = 0; i < 80 && Alive(left, OBJ_Orsolin_NPC_Left); ++i) {
        PlayerAbove(guide, 40);
        Step();
    }
    EXPECT_FALSE(Alive(left, OBJ_Orsolin_NPC_Left));
    EXPECT_EQ(Real(guide, "x"), 460);
    EXPECT_EQ(Real(guide, "y"), 550);
    EXPECT_EQ(Real(guide, "moddir"), 90);
    PlayerAbove(guide, 40);
    Step();
    EXPECT_EQ(Real(guide, "x"), 457);

    // She waits at a gap of 96 and goes on at 95; no trophy while the player is within 512.
    PlayerAbove(guide, 96);
    Step();
    EXPECT_EQ(Real(guide, "x"), 457);
    PlayerAbove(guide, 95);
    Step();
    EXPECT_EQ(Real(guide, "x"), 454);
    PlayerAbove(guide, 512);
    Step(3);
    EXPECT_EQ(Real(guide, "x"), 454);
    EXPECT_EQ(Count(OBJ_Ach_Dont_Follow_Me_Object), 0u);
    EXPECT_EQ(GlobalReal("dontfollowme"), 0);

    // Beyond 512 the trophy pops up once in the game.
    PlayerAbove(guide, 513);
    Step();
    ASSERT_EQ(Count(OBJ_Ach_Dont_Follow_Me_Object), 1u);
    EXPECT_EQ(GlobalReal("dontfollowme"), 1);
    PlayerAbove(guide, 900);
    Step(3);
    EXPECT_EQ(Count(OBJ_Ach_Dont_Follow_Me_Object), 1u);
    EXPECT_EQ(Real(guide, "x"), 454);
}

// Without a player nothing fails: the distance to her is 1000000, so the guide stands and offers the
// trophy, Quilla's second placement keeps standing, and her first skips its lines.
TEST_F(GuidePlacements, WithoutAPlayerThePlacementsThatWatchHerGoOnQuietly)
{
    CInstance* guide = Make(OBJ_Orsolin_Guidance, 400, 400);
    SetReal(guide, "xmove", 3);
    CInstance* first = Make(OBJ_Quilla_1, 352, 1568);
    CInstance* second = Make(OBJ_Quilla_2, 400, 1000);
    Instance_Destroy(player);
    ASSERT_EQ(Count(OBJ_obj_player), 0u);
    qvl_Object_Orsolin_Guidance_Step_0(guide, guide);
    qvl_Object_Quilla_1_Step_0(first, first);
    qvl_Object_Quilla_2_Step_0(second, second);
    EXPECT_EQ(Real(guide, "x"), 400);
    EXPECT_EQ(Count(OBJ_Ach_Dont_Follow_Me_Object), 1u);
    EXPECT_EQ(GlobalReal("dontfollowme"), 1);
    EXPECT_EQ(Real(first, "hspeed"), 0);
    EXPECT_EQ(Real(first, "moddir"), 180);
    EXPECT_EQ(Real(second, "vspeed"), 0);
}

TEST_F(GuidePlacements, EachMarkerGivesItsStepAndFacingAndGoes)
{
    struct Case {
        int object;
        void (*event)(CInstance*, CInstance*);
        double xmove, ymove, moddir;
    };
    const Case cases[] = {
        {OBJ_Orsolin_NPC_Up, qvl_Object_Orsolin_NPC_Up_Collision_64, 0, -3, 0},
        {OBJ_Orsolin_NPC_Down, qvl_Object_Orsolin_NPC_Down_Collision_64, 0, 3, 180},
        {OBJ_Orsolin_NPC_Right, qvl_Object_Orsolin_NPC_Right_Collision_64, 3, 0, 270},
        {OBJ_Orsolin_NPC_Left, qvl_Object_Orsolin_NPC_Left_Collision_64, -3, 0, 90},
        {OBJ_Orsolin_NPC_Right_Up, qvl_Object_Orsolin_NPC_Right_Up_Collision_64, 3, -3, -45},
        {OBJ_Orsolin_NPC_Left_Up, qvl_Object_Orsolin_NPC_Left_Up_Collision_64, -3, -3, 45},
    };
    PlacePlayer(100, 100);
    CInstance* guide = Make(OBJ_Orsolin_Guidance, 800, 800);
    for (const Case& c : cases) {
        CInstance* marker = Make(c.object, 800, 800);
        c.event(marker, guide);
        EXPECT_EQ(Real(guide, "xmove"), c.xmove) << c.object;
        EXPECT_EQ(Real(guide, "ymove"), c.ymove) << c.object;
        EXPECT_EQ(Real(guide, "moddir"), c.moddir) << c.object;
        EXPECT_FALSE(Alive(marker, c.object)) << c.object;
    }

    // The player touching a marker changes nothing.
    CInstance* touched = Make(OBJ_Orsolin_NPC_Left, 100, 100);
    Step();
    EXPECT_TRUE(Alive(touched, OBJ_Orsolin_NPC_Left));
}

TEST_F(GuidePlacements, TwoMarkersUnderHerInOneStepActInTheTablesOrder)
{
    // Markers act in the order Up, Down, Right, Left, Right_Up, Left_Up, whatever the placing order;
    // the later one's values stay and both go.
    struct Case {
        int first, second;
        double xmove, ymove, moddir;
    };
    const Case cases[] = {
        {OBJ_Orsolin_NPC_Up, OBJ_Orsolin_NPC_Right, 3, 0, 270},
        {OBJ_Orsolin_NPC_Left, OBJ_Orsolin_NPC_Up, -3, 0, 90},
        {OBJ_Orsolin_NPC_Left_Up, OBJ_Orsolin_NPC_Right_Up, -3, -3, 45},
        {OBJ_Orsolin_NPC_Right_Up, OBJ_Orsolin_NPC_Down, 3, -3, -45},
    };
    PlacePlayer(100, 100);
    double x = 300;
    for (const Case& c : cases) {
        CInstance* guide = Make(OBJ_Orsolin_Guidance, x, 300);
        CInstance* a = Make(c.first, x, 300);
        CInstance* b = Make(c.second, x + 10, 300);
        Step();
        EXPECT_FALSE(Alive(a, c.first)) << c.first << "+" << c.second;
        EXPECT_FALSE(Alive(b, c.second)) << c.first << "+" << c.second;
        EXPECT_EQ(Real(guide, "xmove"), c.xmove) << c.first << "+" << c.second;
        EXPECT_EQ(Real(guide, "ymove"), c.ymove) << c.first << "+" << c.second;
        EXPECT_EQ(Real(guide, "moddir"), c.moddir) << c.first << "+" << c.second;
        Instance_Destroy(guide);
        x += 400;
    }
}

TEST_F(GuidePlacements, TheLightBringerPassesX5344AndMakesTheBrightLight)
{
    PlacePlayer(100, 100);
    CInstance* light = Make(OBJ_Orsolin_Lightbringer, 5350, 700);
    EXPECT_EQ(Real(light, "z"), 30);
    EXPECT_EQ(Real(light, "tex_shape_1"), 112);
    Step();
    EXPECT_EQ(Real(light, "x"), 5346);
    Step();
    EXPECT_EQ(Real(light, "x"), 5342);
    EXPECT_EQ(Count(OBJ_Bright_Light), 0u);
    Step();
    EXPECT_EQ(Real(light, "x"), 5342);
    EXPECT_EQ(Count(OBJ_Bright_Light), 1u);
    Step();
    EXPECT_EQ(Count(OBJ_Bright_Light), 2u);

    // Exactly on the line it glides once more.
    CInstance* exact = Make(OBJ_Orsolin_Lightbringer, 5344, 700);
    size_t before = Count(OBJ_Bright_Light);
    Step();
    EXPECT_EQ(Real(exact, "x"), 5340);
    EXPECT_EQ(Count(OBJ_Bright_Light), before + 1) << "only the first light-bringer spawned";

    // The ball: turned by direction and placed, its key giving only its size.
    SetReal(light, "direction", 30);
    std::vector<std::string> made = DrawCalls(light, qvl_Object_Orsolin_Lightbringer_Draw_0);
    ASSERT_EQ(made.size(), 8u);
    EXPECT_EQ(made[2], "background_get_texture(112)");
    EXPECT_EQ(made[3], "d3d_transform_set_identity()");
    EXPECT_EQ(made[4], "d3d_transform_add_rotation_z(30)");
    EXPECT_EQ(made[5], "d3d_transform_add_translation(5342,700,30)");
    EXPECT_EQ(made[6].substr(0, made[6].find("ptr")), "d3d_draw_ellipsoid(-2.5,-2.5,5,2.5,2.5,0,");
    EXPECT_EQ(made[6].substr(made[6].rfind(',', made[6].size() - 5)), ",1,24)");
    EXPECT_EQ(made[7], "d3d_transform_set_identity()");
}

TEST_F(GuidePlacements, EachPlacementStartsItsConversationAtItsTrigger)
{
    // The guiding placement: the trigger near her stops the player and opens her conversation.
    double px = Real(player, "x"), py = Real(player, "y");
    CInstance* guide = Make(OBJ_Orsolin_Guidance, px + 60, py);
    CInstance* trigger = Make(OBJ_Trigger_Quilla_1, px, py);
    SetReal(trigger, "sprite_index", Real(player, "sprite_index"));
    Step();
    EXPECT_EQ(Count(OBJ_Orsolin_2_Chat), 1u);
    EXPECT_EQ(Real(player, "canmove"), 0);
    EXPECT_EQ(Real(First(OBJ_obj_camera), "watchobj"), OBJ_Orsolin_Guidance);
    Instance_Destroy(guide);
    Instance_Destroy(First(OBJ_Orsolin_2_Chat));

    // The idle figure: the talk key within 48 opens her one line, never two at once.
    CInstance* idle = Make(OBJ_Orsolin_Idle, px + 16, py + 50);
    SetReal(player, "canmove", 1);
    Tap('e', 'e');
    EXPECT_EQ(Count(OBJ_Pellidew_Orsolin_Ignore), 1u);
    EXPECT_EQ(Real(player, "canmove"), 0);
    Tap('e', 'e');
    EXPECT_EQ(Count(OBJ_Pellidew_Orsolin_Ignore), 1u);
    // Her heading turns by 0.2 a step while she is drawn facing 180.
    double d = Real(idle, "direction");
    Step();
    EXPECT_NEAR(Real(idle, "direction"), d + 0.2, 1e-6);
    int facings = 0;
    for (const std::string& call : DrawCalls(idle, qvl_Object_Orsolin_Idle_Draw_0)) {
        if (call == "d3d_transform_add_rotation_z(180)") ++facings;
    }
    EXPECT_EQ(facings, 26);
}

TEST_F(GuidePlacements, TheFifthPlacementCreepsToY513AndHidesOutsideTheRoom)
{
    PlacePlayer(100, 100);
    CInstance* a = Make(OBJ_Orsolin_5, 200, 500);
    CInstance* b = Make(OBJ_Orsolin_5, 300, 512.5);
    Step(13);
    EXPECT_EQ(Real(a, "y"), 513);
    EXPECT_EQ(Real(b, "y"), 513.5);
    Step(5);
    EXPECT_EQ(Real(a, "y"), 513);
    EXPECT_EQ(Real(a, "frame"), 0);
    EXPECT_EQ(Real(a, "visible"), 1);
    qvl_Object_Orsolin_5_Other_0(a, a);
    EXPECT_EQ(Real(a, "visible"), 0);
    SetReal(b, "y", 511);
    qvl_Object_Orsolin_5_Other_0(b, b);
    EXPECT_EQ(Real(b, "visible"), 1);
}

TEST_F(GuidePlacements, TheStandingFigureWearsTheMarkAcrossItsFlanks)
{
    CInstance* npc = Make(OBJ_Orsolin_NPC, 300, 300);
    CInstance* guide = Make(OBJ_Orsolin_Idle, 300, 300);
    Value* a = &GameLink_InstanceSlots(npc)[SLOT_shapes];
    Value* b = &GameLink_InstanceSlots(guide)[SLOT_shapes];
    int differing = 0;
    for (int r = 0; r <= 26; ++r) {
        for (int c = 0; c < 32; ++c) {
            if (c == 12) continue;
            const Value* x = Value_ArrayPeek(a, r * 32000 + c);
            const Value* y = Value_ArrayPeek(b, r * 32000 + c);
            ASSERT_NE(x, nullptr);
            ASSERT_NE(y, nullptr);
            if (!Value_Equal(x, y)) ++differing;
        }
    }
    EXPECT_EQ(differing, 2);
    EXPECT_EQ(Value_ArrayPeek(a, 26 * 32000 + 20)->real, 1.75);
    EXPECT_EQ(Value_ArrayPeek(a, 26 * 32000 + 22)->real, 4.05);
    EXPECT_EQ(Value_ArrayPeek(b, 26 * 32000 + 20)->real, -2.3);
}
