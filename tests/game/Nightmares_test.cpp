// The nightmare creatures, the freeze trigger, the final boss and the resting figures: the rise and the
// chase, the catch and the death message's way back to the checkpoint, the trigger that ends the forest
// chase, the boss released by the closing conversation, and the draw calls of their models.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Fixtures.h"

using namespace ModelDraws;

namespace {

constexpr unsigned XK_space = 0x20;

// A shape row as the model's table lists it: the columns that the nightmare renderer draws with.
struct Quoted {
    int background;
    double x, y, z, xsize, ysize, zsize, xrot;
};

// The creatures' figure, rows 1 .. 8 (body 95, head 94).
const Quoted CREATURE_ROWS[] = {
    {95, 0, -2.5, 7, 1, 1, 1.5, 0},           {94, 0, -3.5, 8.5, 4, 4, 4, 0},
    {95, 0, -3.45, 8.45, 4.05, 4, 4.1, 0},    {95, -1.25, 2.25, 0, 1.5, 1.5, 4, 0},
    {95, 1.25, 2.25, 0, 1.5, 1.5, 4, 0},      {95, 1.25, -2.25, 0, 1.5, 1.5, 4, 0},
    {95, -1.25, -2.25, 0, 1.5, 1.5, 4, 0},    {95, 0, 0, 4, 4, 6, 3, 0},
};

// Lesk's form, rows 9 .. 13: mane and tail (background 95), the first tail block tilted.
const Quoted LESK_EXTRA_ROWS[] = {
    {95, 0.25, -2.9, 11.05, 5, 5, 2, 0},  {95, 1.75, -2.9, 8.05, 2, 5, 5, 0}, {95, 0.25, -1.4, 7.55, 5, 2, 5.5, 0},
    {95, 0, 3.1, 6.4, 1, 5, 1, -22.5},    {95, 0, 6.75, 1.35, 3, 3, 7, 0},
};

}  // namespace

class Nightmares : public GameFixture {
protected:
    void Enter(int room = ROOM_Test_Level)
    {
        ASSERT_TRUE(Start(room)) << Console();
        player = First(OBJ_obj_player);
        ASSERT_NE(player, nullptr);
        Place(player, 400, 600);
        SetReal(player, "z", 0);
        SetReal(player, "canmove", 0);
    }

    void Place(CInstance* inst, double x, double y)
    {
        SetReal(inst, "x", x);
        SetReal(inst, "y", y);
        SetReal(inst, "xprevious", x);
        SetReal(inst, "yprevious", y);
    }

    // Taps space until the conversation is gone (a line shown whole, then the next page, ...).
    void TalkThrough(int chat)
    {
        for (int tap = 0; tap < 40 && Count(chat) > 0; ++tap) {
            Tap(XK_space, ' ');
            Step();
        }
        EXPECT_EQ(Count(chat), 0u);
    }

    // The calls of one row: the texture, the placement by offset (a tilted row first turns about its
    // mid-height), the block, and the reset.
    static std::vector<std::string> Expected(const Quoted& r, double heading, double x, double y, double z,
                                             bool tilts)
    {
        const Row row{double(r.background), r.x, r.y, r.z, r.xsize, r.ysize, r.zsize, 0, r.xrot};
        return ModelDraws::Expected(row, {.turn = false, .tiltX = tilts, .z = z}, heading, x, y);
    }

    // Checks a whole draw against the quoted rows; the texture argument is masked out, but each
    // background must draw with one handle of its own.
    void ExpectRows(std::vector<std::string> made, const std::vector<Quoted>& rows, double heading, double x,
                    double y, double z, bool tilts)
    {
        ASSERT_GE(made.size(), 2u);
        EXPECT_EQ(made.front(), "draw_get_color()");
        EXPECT_EQ(made[1], "draw_get_alpha()");
        size_t at = 2;
        HandleCheck handles;
        for (size_t r = 0; r < rows.size(); ++r) {
            auto expected = Expected(rows[r], heading, x, y, z, tilts);
            ASSERT_LE(at + expected.size(), made.size()) << "row " << r + 1;
            std::string& block = made[at + expected.size() - 2];
            size_t tex = block.find(",0,") + 3;
            size_t texEnd = block.find(",1,1)");
            ASSERT_NE(texEnd, std::string::npos) << block << " (call " << at + expected.size() - 2 << ")";
            std::string handle = block.substr(tex, texEnd - tex);
            block.replace(tex, texEnd - tex, "<tex>");
            handles.Add(rows[r].background, handle, r + 1);
            for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(made[at + k], expected[k]) << "row " << r + 1;
            at += expected.size();
        }
        EXPECT_EQ(at, made.size());
    }

    static std::vector<Quoted> WithBackgrounds(double body, double head)
    {
        std::vector<Quoted> rows(std::begin(CREATURE_ROWS), std::end(CREATURE_ROWS));
        for (size_t r = 0; r < rows.size(); ++r) rows[r].background = r == 1 ? head : body;
        return rows;
    }

    CInstance* player = nullptr;
};

TEST_F(Nightmares, AChaserRisesWhenThePlayerComesNearThenChasesAtItsPace)
{
    Enter();
    // 119 units from the player's box: near enough to wake it.
    CInstance* n = Make(OBJ_Generic_Nightmare, 550, 600);
    EXPECT_EQ(Real(n, "z"), -14);
    EXPECT_EQ(Real(n, "rise"), 0);
    Step(34);
    EXPECT_NEAR(Real(n, "z"), -0.4, 1e-9);
    EXPECT_EQ(Real(n, "canfollow"), 0);
    EXPECT_EQ(Real(n, "speed"), 0);
    EXPECT_EQ(Real(n, "x"), 550);
    // The 35th step ends the rise and starts the chase, which moves it in the same frame.
    Step();
    EXPECT_EQ(Real(n, "z"), 0);
    EXPECT_EQ(Real(n, "rise"), 0);
    EXPECT_EQ(Real(n, "canfollow"), 1);
    EXPECT_NEAR(Real(n, "speed"), 1.95, 1e-6);
    EXPECT_EQ(Real(n, "direction"), 180);
    EXPECT_EQ(Real(n, "moddir"), 90);
    EXPECT_NEAR(Real(n, "x"), 550 - 1.95, 1e-4);
    Step(10);
    EXPECT_NEAR(Real(n, "x"), 550 - 11 * 1.95, 1e-3);
    EXPECT_EQ(Real(n, "y"), 600);
    EXPECT_EQ(Count(OBJ_Death_Chat), 0u);
}

TEST_F(Nightmares, AChaserStaysBuriedFarAwayAndGivesUpForGoodWhenThePlayerGetsAway)
{
    Enter();
    // 200 units from the player's box: between waking and giving up, it never wakes.
    CInstance* far = Make(OBJ_Generic_Nightmare, 631, 600);
    Step(40);
    EXPECT_EQ(Real(far, "z"), -14);
    EXPECT_EQ(Real(far, "rise"), 0);
    // Woken, then the player is beyond 256 once it has risen: it gives up in that step and sinks.
    CInstance* n = Make(OBJ_Generic_Nightmare, 400, 750);
    Step();
    EXPECT_EQ(Real(n, "rise"), 1);
    Place(player, 400, 200);
    Step(34);
    EXPECT_EQ(Real(n, "canfollow"), 1);
    EXPECT_EQ(Real(n, "toofar"), 1);
    EXPECT_EQ(Real(n, "speed"), 0);
    EXPECT_NEAR(Real(n, "z"), -0.1, 1e-9);
    Step(10);
    EXPECT_NEAR(Real(n, "z"), -1.1, 1e-9);
    EXPECT_EQ(Real(n, "y"), 750);
    // Back within 192 it only comes up to -0.1, and never chases again.
    Place(player, 400, 600);
    Step(40);
    EXPECT_NEAR(Real(n, "z"), -0.1, 1e-9);
    EXPECT_EQ(Real(n, "speed"), 0);
    EXPECT_EQ(Real(n, "y"), 750);
}

TEST_F(Nightmares, ACatchOpensTheDeathMessageOnceAndItsEndReturnsToTheCheckpointRoom)
{
    Enter();
    SetGlobal("checkpointroom", ROOM_Road_To_Dunhollow);
    CInstance* scenery = Make(OBJ_Dunhollow_Grass_Object, 900, 900);
    // Two chasers on the player: one message, one sound, one re-texturing.
    CInstance* a = Make(OBJ_Generic_Nightmare, 400, 600);
    Make(OBJ_Generic_Nightmare, 410, 610);
    SetReal(a, "speed", 1.95);
    SetReal(player, "canmove", 1);
    Step();
    EXPECT_EQ(Count(OBJ_Death_Chat), 1u);
    EXPECT_EQ(Real(player, "canmove"), 0);
    EXPECT_EQ(Real(a, "talk"), 0);
    int stops = 0, sounds = 0, textures = 0;
    for (const BuiltinCall& call : Calls()) {
        std::string text = CallText(call);
        stops += text == "audio_stop_sound(108)";
        sounds += text == "audio_play_sound(3,10,0)";
        textures += text == "background_get_texture(98)";
    }
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(sounds, 1);
    // Every live instance takes the texture: at least the scenery, the player and the two chasers.
    EXPECT_GE(textures, 4);
    EXPECT_EQ(Get(scenery, "my_tex").kind, Get(player, "my_tex").kind);
    Step(5);
    EXPECT_EQ(Count(OBJ_Death_Chat), 1u);
    TalkThrough(OBJ_Death_Chat);
    EXPECT_EQ(RoomIndex(), ROOM_Road_To_Dunhollow);
}

TEST_F(Nightmares, OnlyTheChaserStopsTheMusicAndInvisibleFollowersDoNotCatch)
{
    Enter();
    CInstance* tobrin = Make(OBJ_Nightmare_Tobrin, 2000, 2000);
    SetReal(tobrin, "visible", 0);
    qvl_Object_Nightmare_Tobrin_Collision_5(tobrin, player);
    EXPECT_EQ(Count(OBJ_Death_Chat), 0u);
    CInstance* barrok = Make(OBJ_Nightmare_Barrok, 2000, 2000);
    size_t before = Calls().size();
    qvl_Object_Nightmare_Barrok_Collision_5(barrok, player);
    EXPECT_EQ(Count(OBJ_Death_Chat), 1u);
    for (size_t i = before; i < Calls().size(); ++i) EXPECT_NE(CallText(Calls()[i]), "audio_stop_sound(108)");
    SetReal(tobrin, "visible", 1);
    qvl_Object_Nightmare_Tobrin_Collision_5(tobrin, player);
    EXPECT_EQ(Count(OBJ_Death_Chat), 1u);
    EXPECT_EQ(Real(tobrin, "talk"), 1);
}

TEST_F(Nightmares, TheFreezeTriggerClearsTheChaseAndWalksThePlayerToTheFinalePoint)
{
    Enter(ROOM_Evil_Dunhollow);
    Place(player, 5000, 1500);
    CInstance* trigger = Make(OBJ_Nightmare_Freeze, 100, 100);
    Make(OBJ_Nightmare_Freeze, 100, 300);
    Make(OBJ_Generic_Nightmare, 3000, 1000);
    Make(OBJ_Generic_Nightmare, 3100, 1000);
    size_t forest = Count(OBJ_Dunhollow_Grass_Object) + Count(OBJ_Dunhollow_Grass_Object_X256) +
                    Count(OBJ_Dunhollow_Wall_Side_Object) + Count(OBJ_Dunhollow_Wall_UpDown_Object) +
                    Count(OBJ_Dunhollow_Wall_Side_Object_X256) + Count(OBJ_Dunhollow_Wall_UpDown_Object_X256);
    Make(OBJ_Dunhollow_Wall_Side_Object_X256, 64, 64);
    ++forest;
    float bearing = Math_PointDirection(5000, 1500, 5344, 1696);
    size_t before = Calls().size();
    qvl_Object_Nightmare_Freeze_Collision_5(trigger, player);
    size_t textures = 0;
    for (size_t i = before; i < Calls().size(); ++i) textures += CallText(Calls()[i]) == "background_get_texture(95)";
    EXPECT_EQ(textures, forest);
    EXPECT_EQ(Count(OBJ_Generic_Nightmare), 0u);
    EXPECT_EQ(Count(OBJ_Nightmare_Freeze), 0u);
    EXPECT_EQ(Real(player, "postomovex"), 5344);
    EXPECT_EQ(Real(player, "postomovey"), 1696);
    EXPECT_EQ(Real(player, "movetopos"), 1);
    EXPECT_EQ(Real(player, "canmove"), 0);
    EXPECT_FLOAT_EQ(Real(player, "direction"), bearing);
    // The player walks by itself toward the point, 3 units a step along each axis.
    Step(10);
    EXPECT_GT(Real(player, "x"), 5000);
    EXPECT_GT(Real(player, "y"), 1500);
    EXPECT_EQ(Count(OBJ_Generic_Nightmare), 0u);
}

TEST_F(Nightmares, TheFreezeTriggerDoesNothingElsewhereAndHidesAFollowerThatTouchesIt)
{
    Enter();
    CInstance* trigger = Make(OBJ_Nightmare_Freeze, 100, 100);
    Make(OBJ_Generic_Nightmare, 3000, 1000);
    qvl_Object_Nightmare_Freeze_Collision_5(trigger, player);
    EXPECT_EQ(Count(OBJ_Nightmare_Freeze), 1u);
    EXPECT_EQ(Count(OBJ_Generic_Nightmare), 1u);
    EXPECT_EQ(Real(player, "movetopos"), 0);
    CInstance* follower = Make(OBJ_Follower_Object, 100, 100);
    SetReal(follower, "follow", 1);
    SetReal(follower, "active", 1);
    SetReal(follower, "speed", 2);
    qvl_Object_Nightmare_Freeze_Collision_46(trigger, follower);
    EXPECT_EQ(Real(follower, "follow"), 0);
    EXPECT_EQ(Real(follower, "active"), 0);
    EXPECT_EQ(Real(follower, "speed"), 0);
    EXPECT_EQ(Real(follower, "visible"), 0);
    EXPECT_EQ(Count(OBJ_Follower_Object), 1u);
    EXPECT_EQ(Count(OBJ_Nightmare_Freeze), 1u);
}

TEST_F(Nightmares, TheBossFacesTheFinalePointAndWalksThereOnceTheThirdCharactersTalkEnds)
{
    Enter();
    CInstance* boss = Make(OBJ_Nightmare_Endwrath, 5244, 1696);
    CInstance* above = Make(OBJ_Nightmare_Endwrath, 5344, 1600);
    EXPECT_EQ(Real(boss, "direction"), 0);
    EXPECT_EQ(Real(above, "direction"), 270);
    Step(5);
    EXPECT_EQ(Real(boss, "x"), 5244);
    EXPECT_EQ(Real(boss, "speed"), 0);
    Make(OBJ_Quilla_3, 5900, 1690);
    Make(OBJ_Quilla_2_Chat);
    TalkThrough(OBJ_Quilla_2_Chat);
    EXPECT_EQ(Real(boss, "speed"), 1);
    EXPECT_EQ(Real(above, "speed"), 1);
    double x = Real(boss, "x");
    EXPECT_GT(x, 5244);
    Step(3);
    EXPECT_NEAR(Real(boss, "x"), x + 3, 1e-4);
    EXPECT_NEAR(Real(boss, "y"), 1696, 1e-4);
    EXPECT_NEAR(Real(above, "y"), 1600 + (Real(boss, "x") - 5244), 1e-3);
    EXPECT_EQ(Real(above, "direction"), 270);
    // At the point it stays within a unit of it, turning about.
    SetReal(boss, "x", 5343.5);
    Step(4);
    EXPECT_LE(std::fabs(Real(boss, "x") - 5344), 1.0 + 1e-4);
}

TEST_F(Nightmares, LesksFormFacesThePlayerRisesAndSpeaksInItsHundredFiftyFirstStep)
{
    Enter();
    CInstance* lesk = Make(OBJ_Nightmare_Lesk, 300, 600);
    EXPECT_EQ(Real(lesk, "moddir"), -90);
    EXPECT_EQ(Real(lesk, "z"), -15);
    EXPECT_EQ(Real(lesk, "maxshape"), 13);
    EXPECT_EQ(Real(lesk, "tex_pony_head"), 97);
    EXPECT_EQ(Real(lesk, "tex_pony_tail_1"), 95);
    EXPECT_EQ(Real(Make(OBJ_Nightmare_Lesk, 400, 500), "moddir"), 180);
    EXPECT_EQ(Real(Make(OBJ_Nightmare_Lesk, 400, 700), "moddir"), 0);
    for (CInstance* other : InstancesOf(OBJ_Nightmare_Lesk)) {
        if (other != lesk) SetReal(other, "rise", 0);
    }
    Step(150);
    EXPECT_EQ(Count(OBJ_Nightmare_Lesk_Chat), 0u);
    EXPECT_EQ(Real(lesk, "rise"), 1);
    Step();
    EXPECT_EQ(Count(OBJ_Nightmare_Lesk_Chat), 1u);
    EXPECT_EQ(Real(lesk, "rise"), 0);
}

TEST_F(Nightmares, TheSpeakersOpenTheirConversationsOnce)
{
    Enter();
    // Barrok created at its line speaks in its first step.
    Make(OBJ_Nightmare_Barrok, 400, 2816);
    Step();
    EXPECT_EQ(Count(OBJ_Nightmare_Barrok_Chat), 1u);
    // Tobrin speaks only when visible and level with the player (|dy| < 4), and only once.
    CInstance* tobrin = Make(OBJ_Nightmare_Tobrin, 900, 604);
    Step(2);
    EXPECT_EQ(Count(OBJ_Nightmare_Tobrin_Chat), 0u);
    SetReal(tobrin, "y", 603);
    SetReal(tobrin, "visible", 0);
    Step();
    EXPECT_EQ(Count(OBJ_Nightmare_Tobrin_Chat), 0u);
    SetReal(tobrin, "visible", 1);
    Step();
    EXPECT_EQ(Count(OBJ_Nightmare_Tobrin_Chat), 1u);
    EXPECT_EQ(Real(tobrin, "chatted"), 1);
    // Wickfern holds the player still while it rises and speaks once the player is within 128.
    CInstance* wick = Make(OBJ_Nightmare_Wickfern, 520, 600);
    SetReal(player, "canmove", 1);
    Step();
    EXPECT_EQ(Real(player, "canmove"), 0);
    EXPECT_EQ(Count(OBJ_Nightmare_Wickfern_Chat), 1u);
    EXPECT_EQ(Real(wick, "cantalk"), 0);
    EXPECT_NEAR(Real(wick, "z"), -13.6, 1e-9);
}

TEST_F(Nightmares, WickfernSlidesAlongXOnlyToThePlayerSheHolds)
{
    // Once risen Wickfern slides towards +x, one unit a step, whatever the player's place: a player held
    // ahead of it on its line is reached and the conversation frees her; one held beside the line or
    // behind it (west) stays held, the creature sliding on past or away.
    struct Case {
        const char* what;
        double dx, dy;  // Wickfern's place from the player's
        bool reached;
    } cases[] = {{"the player ahead (east) on its line", -250, 0, true},
                 {"160 beside the line", -150, 160, false},
                 {"behind (east of) the player", 250, 0, false}};
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases) {
            GotoRoom(ROOM_Test_Level);
            player = First(OBJ_obj_player);
            Place(player, 400, 600);
            SetReal(player, "z", 0);
        }
        CInstance* wick = Make(OBJ_Nightmare_Wickfern, 400 + c.dx, 600 + c.dy);
        SetReal(player, "canmove", 1);
        int steps = 0;
        while (Count(OBJ_Nightmare_Wickfern_Chat) == 0 && steps < 600) {
            Step();
            ++steps;
            if (Real(wick, "risen") == 1) {
                EXPECT_EQ(Real(wick, "y"), 600 + c.dy) << "step " << steps;
            }
            if (Count(OBJ_Nightmare_Wickfern_Chat) == 0) ASSERT_EQ(Real(player, "canmove"), 0) << "step " << steps;
        }
        EXPECT_EQ(Real(wick, "moddir"), 0) << "never written";
        if (!c.reached) {
            EXPECT_EQ(Count(OBJ_Nightmare_Wickfern_Chat), 0u);
            EXPECT_EQ(Real(wick, "hspeed"), 1);
            EXPECT_GT(Real(wick, "x"), 400 + c.dx + 100);
            EXPECT_EQ(Real(player, "canmove"), 0);
            continue;
        }
        EXPECT_EQ(Count(OBJ_Nightmare_Wickfern_Chat), 1u) << "after " << steps << " steps";
        EXPECT_EQ(Real(wick, "hspeed"), 0);
        // It stopped short of the player: no catch.
        EXPECT_EQ(Count(OBJ_Death_Chat), 0u);
        TalkThrough(OBJ_Nightmare_Wickfern_Chat);
        EXPECT_EQ(Real(player, "canmove"), 1);
    }
}

TEST_F(Nightmares, OneCreatureFrameDrawsTheModelsRows)
{
    Enter();
    CInstance* n = Make(OBJ_Generic_Nightmare, 320, 640);
    SetReal(n, "moddir", 90);
    SetReal(n, "z", -3);
    ExpectRows(DrawCalls(n, qvl_Object_Generic_Nightmare_Draw_0), WithBackgrounds(95, 94), 90, 320, 640, -3, false);
    // One key per row: any frame draws the same pose.
    SetReal(n, "frame", 37);
    ExpectRows(DrawCalls(n, qvl_Object_Generic_Nightmare_Draw_0), WithBackgrounds(95, 94), 90, 320, 640, -3, false);
    // Wickfern always faces 270.
    CInstance* w = Make(OBJ_Nightmare_Wickfern, 10, 20);
    SetReal(w, "z", 0);
    SetReal(w, "moddir", 45);
    ExpectRows(DrawCalls(w, qvl_Object_Nightmare_Wickfern_Draw_0), WithBackgrounds(95, 94), 270, 10, 20, 0, false);
    // The boss turns by direction - 90, the resting figures by direction.
    CInstance* boss = Make(OBJ_Nightmare_Endwrath, 5344, 1796);
    ExpectRows(DrawCalls(boss, qvl_Object_Nightmare_Endwrath_Draw_0), WithBackgrounds(98, 96), 0, 5344, 1796, 0, false);
    CInstance* rest = Make(OBJ_Nightmare_Endwrath_NPC, 50, 60);
    SetReal(rest, "direction", 30);
    ExpectRows(DrawCalls(rest, qvl_Object_Nightmare_Endwrath_NPC_Draw_0), WithBackgrounds(92, 97), 30, 50, 60, 0, false);
    CInstance* npc = Make(OBJ_Nightmare_NPC, 70, 80);
    ExpectRows(DrawCalls(npc, qvl_Object_Nightmare_NPC_Draw_0), WithBackgrounds(95, 94), 0, 70, 80, 0, false);
}

TEST_F(Nightmares, LesksFormDrawsItsThirteenRowsWithTheTailTilted)
{
    Enter();
    CInstance* lesk = Make(OBJ_Nightmare_Lesk, 500, 600);
    std::vector<Quoted> rows = WithBackgrounds(92, 97);
    rows.insert(rows.end(), std::begin(LESK_EXTRA_ROWS), std::end(LESK_EXTRA_ROWS));
    ExpectRows(DrawCalls(lesk, qvl_Object_Nightmare_Lesk_Draw_0), rows, 90, 500, 600, -15, true);
}

TEST_F(Nightmares, TheModelsHoldTheirTablesAndKeepThemWhenTexturesChange)
{
    Enter();
    auto cell = [](CInstance* inst, int row, int column) {
        const Value* v = Value_ArrayPeek(&GameLink_InstanceSlots(inst)[SLOT_shapes], row * 32000 + column);
        return v != nullptr && Value_IsReal(v) ? v->real : NAN;
    };
    const int kinds[] = {OBJ_Generic_Nightmare, OBJ_Nightmare_Tobrin, OBJ_Nightmare_Barrok, OBJ_Nightmare_Nivella,
                         OBJ_Nightmare_Wickfern};
    CInstance* first = Make(kinds[0], 2000, 2000);
    const double heights[] = {-14, 0, 0, 0, -14};
    for (size_t k = 0; k < std::size(kinds); ++k) {
        CInstance* inst = k == 0 ? first : Make(kinds[k], 2000, 2000);
        EXPECT_EQ(Real(inst, "z"), heights[k]) << k;
        EXPECT_EQ(Real(inst, "maxshape"), 8) << k;
        EXPECT_EQ(Real(inst, "maxframe"), 59) << k;
        EXPECT_EQ(Real(inst, "version"), 1.68) << k;
        for (int row = 0; row <= 8; ++row) {
            EXPECT_EQ(cell(inst, row, 12), 0) << row;
            for (int column : {0, 1, 3, 5, 6, 7, 8, 11, 16, 17, 18, 19, 20, 21, 22, 23, 24, 29, 31}) {
                EXPECT_EQ(cell(inst, row, column), cell(first, row, column)) << k << " " << row << " " << column;
            }
        }
    }
    // Quoted rows: the head and the shell.
    EXPECT_EQ(cell(first, 2, 0), 7);
    EXPECT_EQ(cell(first, 2, 5), 94);
    EXPECT_EQ(cell(first, 3, 20), -3.45);
    EXPECT_EQ(cell(first, 3, 22), 4.05);
    EXPECT_EQ(cell(first, 3, 24), 4.1);
    EXPECT_EQ(cell(first, 0, 5), -1);
    EXPECT_EQ(cell(first, 8, 17), 16777215);
    SetReal(first, "tex_pony_body", 12);
    EXPECT_EQ(cell(first, 8, 5), 95);
}

TEST_F(Nightmares, RestingFiguresTurnAFifthOfADegreeAStepAndKeepTheirPose)
{
    Enter();
    CInstance* a = Make(OBJ_Nightmare_NPC, 100, 100);
    CInstance* b = Make(OBJ_Nightmare_Endwrath_NPC, 200, 100);
    SetReal(b, "direction", 359.9);
    Step(5);
    EXPECT_NEAR(Real(a, "direction"), 1.0, 1e-4);
    EXPECT_NEAR(Real(b, "direction"), 0.9, 1e-3);
    EXPECT_EQ(Real(a, "frame"), 0);
    EXPECT_EQ(Real(b, "tex_pony_head"), 97);
    EXPECT_EQ(Real(a, "tex_pony_head"), 94);
}

TEST_F(Nightmares, ASwitchedOnFollowerTurnsAtOnceAndMovesFromItsNextAlarm)
{
    Enter();
    CInstance* niv = Make(OBJ_Nightmare_Nivella, 400, 900);
    double alarm = Real(niv, "alarm", 0);
    EXPECT_GE(alarm, 8);
    EXPECT_LE(alarm, 18);
    // Switched off it neither turns nor moves, however often its alarm fires.
    Step(20);
    EXPECT_EQ(Real(niv, "speed"), 0);
    EXPECT_EQ(Real(niv, "moddir"), 0);
    SetReal(niv, "active", 1);
    SetReal(niv, "follow", 1);
    SetReal(niv, "alarm", 5);
    Step();
    EXPECT_EQ(Real(niv, "direction"), 90);
    EXPECT_EQ(Real(niv, "moddir"), 360);
    EXPECT_EQ(Real(niv, "speed"), 0);
    Step(4);
    EXPECT_EQ(Real(niv, "speed"), 0.75);
    EXPECT_LT(Real(niv, "y"), 900);
    EXPECT_GE(Real(niv, "alarm", 0), 7);
}

TEST_F(Nightmares, AWallTakesBackTheMotionIntoIt)
{
    Enter();
    CInstance* n = Make(OBJ_Generic_Nightmare, 100, 100);
    SetReal(n, "x", 103);
    SetReal(n, "y", 104);
    qvl_Object_Generic_Nightmare_Collision_44(n, n);
    EXPECT_EQ(Real(n, "x"), 100);
    EXPECT_EQ(Real(n, "y"), 104);
    qvl_Object_Generic_Nightmare_Collision_45(n, n);
    EXPECT_EQ(Real(n, "y"), 100);
}
