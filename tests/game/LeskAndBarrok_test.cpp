// Lesk and Barrok: their model records, the talk key opening Lesk's conversation whenever none is open,
// Barrok's choice of conversation by the gem, his walk along the markers after the hand-over, the
// bystanders, and the draw calls of one frame against rows quoted from the models.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>

#include "Fixtures.h"

using namespace ModelDraws;

namespace {

// Rows of Lesk's model: neck, a folded leg, hair 1, the three tail pieces.
const std::pair<int, Row> LESK_ROWS[] = {
    {1, {93, 0, -2.5, 4.5, 1, 1, 1.5}},
    {4, {93, -1.25, 1.65, -0.6, 1.5, 1.5, 2.7, 0, 90, 0}},
    {9, {92, 0, -3.5, 10, 2.8, 8.5, 1.5, 135, 0, 0}},
    {12, {92, 1.1, 3.6, 1.65, 2, 5, 2, 45, 22.5, 0}},
    {13, {92, 3, 3.65, 0.65, 2, 5, 2, -45, -22.5, -22.5}},
    {14, {92, 4.3, -0.25, 0, 2, 5.5, 2, 0, 0, 0}},
};

// Rows of Barrok's model: neck, head, hair 2, tail 1, tail 2.
const std::pair<int, Row> BARROK_ROWS[] = {
    {1, {109, 0, -2.5, 7, 1, 1, 1.5}},
    {2, {107, 0, -4, 8.5, 4, 5, 4}},
    {10, {108, 1.75, -3.45, 8.05, 2, 6, 5}},
    {12, {108, 0, 3.1, 6.4, 1, 5, 1, 0, -22.5}},
    {13, {108, 0, 6.75, 3.35, 3, 3, 5}},
};

}  // namespace

// Each test gets the test level freshly started, with the player found and held, so the figures a
// test makes are the ones it checks. SetUp has to finish before a test uses player.
class LeskAndBarrok : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        // The level must be running before First can find the player, and a failed start puts the
        // console text in the test's message.
        ASSERT_TRUE(Start(ROOM_Test_Level)) << Console();
        player = First(OBJ_obj_player);
        ASSERT_NE(player, nullptr);
        SetReal(player, "canmove", 0);
        SetReal(player, "z", 0);
        SetStandInResult("audio_is_playing", 0);
    }

    // Pages through the open conversation to its end.
    void TalkThrough(int chat)
    {
        // The cap of 40 key presses turns a conversation that never closes into a failed check
        // below instead of an endless loop.
        for (int n = 0; n < 40 && Count(chat) > 0; ++n) Tap(XK_space, ' ');
        // A fatal failure here leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_EQ(Count(chat), 0u);
    }

    CInstance* player = nullptr;
};

TEST_F(LeskAndBarrok, LesksPlacementsBuildOneModelRecord)
{
    CInstance* story = Make(OBJ_Lesk_1_Object, 600, 600);
    CInstance* bystander = Make(OBJ_Lesk_NPC, 700, 600);
    EXPECT_EQ(Real(story, "direction"), 90);
    EXPECT_EQ(Real(bystander, "direction"), 0);
    // One set of expectations runs over both placements, so the story figure and the bystander
    // cannot drift apart in their model data.
    for (CInstance* l : {story, bystander}) {
        EXPECT_EQ(Real(l, "maxshape"), 14);
        EXPECT_EQ(Real(l, "tex_pony_head"), 91);
        EXPECT_EQ(Real(l, "tex_pony_head_hide_other_faces"), 93);
        EXPECT_EQ(Real(l, "tex_pony_tail_3"), 92);
        // Columns 29 and 30 hold a row's second and third angle: tail row 13 is quoted above with
        // -45, -22.5, -22.5, while row 12 ends in 0.
        EXPECT_EQ(CellReal(l, 13, 30), -22.5);
        EXPECT_EQ(CellReal(l, 12, 30), 0);
        EXPECT_EQ(CellReal(l, 6, 29), 90);
        EXPECT_EQ(CellReal(l, 14, 19), 4.3);
        EXPECT_EQ(CellText(l, 14, 2), "pony tail 3");
        for (int row = 0; row <= 14; ++row) EXPECT_EQ(CellReal(l, row, 12), 0) << row;
        // Rows run from 0 to maxshape, so with maxshape 14 the record ends before row 15.
        EXPECT_EQ(Cell(l, 15, 0), nullptr);
    }
}

TEST_F(LeskAndBarrok, LeskIsDrawnTurnedByHerDirectionWithHerTailTiltedAboutY)
{
    CInstance* story = Make(OBJ_Lesk_1_Object, 600, 600);
    ExpectRows(Drawn(story, qvl_Object_Lesk_1_Object_Draw_0), LESK_ROWS, 14, {.tiltY = true}, 90, 600, 600);
    // The direction changes after creation and the same rows must come out turned by 200, so the
    // turn is taken when drawing and is not stored in the record.
    SetReal(story, "direction", 200);
    ExpectRows(Drawn(story, qvl_Object_Lesk_1_Object_Draw_0), LESK_ROWS, 14, {.tiltY = true}, 200, 600, 600);
    // Unequal x and y here would expose a swap of the two, which 600, 600 cannot.
    CInstance* bystander = Make(OBJ_Lesk_NPC, 700, 640);
    SetReal(bystander, "direction", 12.5);
    ExpectRows(Drawn(bystander, qvl_Object_Lesk_NPC_Draw_0), LESK_ROWS, 14, {.tiltY = true}, 12.5, 700, 640);
}

TEST_F(LeskAndBarrok, TheTalkKeyOpensLesksConversationWheneverNoneIsOpen)
{
    CInstance* lesk = Make(OBJ_Lesk_1_Object, 148, 128);
    SetReal(player, "canmove", 1);
    Step();
    Tap(XK_e, 'e');
    ASSERT_EQ(Count(OBJ_Lesk_1_Chat), 1u);
    CInstance* chat = First(OBJ_Lesk_1_Chat);
    EXPECT_EQ(Real(chat, "x"), 0);
    EXPECT_EQ(Real(chat, "y"), 0);
    EXPECT_EQ(Real(player, "canmove"), 0);
    // While it is open the talk changes nothing, canmove included.
    SetReal(player, "canmove", 1);
    // The talk event is called directly, with the player as the other instance, so this checks the
    // event's own guard and not what the key does while a conversation is open.
    qvl_Object_Lesk_1_Object_Other_10(lesk, player);
    EXPECT_EQ(Count(OBJ_Lesk_1_Chat), 1u);
    // The guard covers the lock as well as the opening: canmove stays at the 1 just set. Barrok's
    // talk differs and sets it to 0 even then.
    EXPECT_EQ(Real(player, "canmove"), 1);
    // Closed, it opens again, as often as the player likes.
    TalkThrough(OBJ_Lesk_1_Chat);
    EXPECT_EQ(Real(player, "canmove"), 1);
    // Two more rounds show that no mark of an earlier talk is kept.
    for (int round = 0; round < 2; ++round) {
        Tap(XK_e, 'e');
        EXPECT_EQ(Count(OBJ_Lesk_1_Chat), 1u) << round;
        EXPECT_EQ(Real(player, "canmove"), 0) << round;
        TalkThrough(OBJ_Lesk_1_Chat);
    }
    EXPECT_EQ(Real(lesk, "frame"), 0);
}

TEST_F(LeskAndBarrok, TheLeskBystanderTurnsAndHoldsNoTalk)
{
    CInstance* l = Make(OBJ_Lesk_NPC, 148, 128);
    Step(5);
    // Five steps of 0.2 degrees make 1; the tolerance absorbs the rounding of the repeated
    // additions.
    EXPECT_NEAR(Real(l, "direction"), 1, 1e-4);
    SetReal(l, "direction", 359.9);
    Step();
    // 359.9 + 0.2 is 360.1, which wraps to 0.1.
    EXPECT_NEAR(Real(l, "direction"), 0.1, 1e-4);
    EXPECT_EQ(Real(l, "x"), 148);
    EXPECT_EQ(Real(l, "hspeed"), 0);
    // Barrok, made at this same spot with canmove also 0, does open his conversation on this key,
    // so the zero count comes from the bystander itself.
    Tap(XK_e, 'e');
    EXPECT_EQ(Count(OBJ_Lesk_1_Chat), 0u);
}

TEST_F(LeskAndBarrok, BarroksPlacementsBuildOneModelRecord)
{
    CInstance* story = Make(OBJ_Barrok_1_Object, 600, 600);
    CInstance* idle = Make(OBJ_Barrok_NPC, 700, 600);
    EXPECT_EQ(Real(story, "moddir"), 180);
    EXPECT_EQ(Real(story, "hspeed"), 0);
    EXPECT_EQ(Real(story, "vspeed"), 0);
    EXPECT_EQ(Real(story, "x"), 600);
    for (CInstance* b : {story, idle}) {
        EXPECT_EQ(Real(b, "maxshape"), 13);
        EXPECT_EQ(CellText(b, 0, 2), "all");
        EXPECT_EQ(CellText(b, 0, 4), "");
        EXPECT_EQ(CellReal(b, 10, 28), 1024);
        EXPECT_EQ(CellReal(b, 12, 29), -22.5);
        EXPECT_EQ(CellReal(b, 13, 21), 3.35);
        // Column 5 holds the row's texture, the number that opens each quoted row: 107 for the
        // head, 108 for the hair and tail.
        EXPECT_EQ(CellReal(b, 2, 5), 107);
        EXPECT_EQ(CellReal(b, 9, 5), 108);
        EXPECT_EQ(CellReal(b, 8, 5), 109);
        for (int row = 0; row <= 13; ++row) EXPECT_EQ(CellReal(b, row, 12), 0) << row;
        EXPECT_EQ(Cell(b, 14, 0), nullptr);
    }
    EXPECT_EQ(CellText(story, 13, 4), CellText(idle, 9, 4));
    // The 180 expected here is the moddir checked above, while the bystander below is turned by
    // its direction.
    ExpectRows(Drawn(story, qvl_Object_Barrok_1_Object_Draw_0), BARROK_ROWS, 13, {.turn = false}, 180, 600, 600);
    SetReal(idle, "direction", 90);
    ExpectRows(Drawn(idle, qvl_Object_Barrok_NPC_Draw_0), BARROK_ROWS, 13, {.turn = false}, 90, 700, 600);
}

TEST_F(LeskAndBarrok, BarrokCreatedAfterTheHandOverStandsWhereHisWalkEnds)
{
    struct Case {
        double gavegem;
        bool placed;
    };
    // Only a gavegem equal to 1 places him: 0.5 and 2 do not, though neither is zero, and 1 +
    // 1e-11 still counts as equal.
    for (Case c : {Case{0, false}, Case{0.5, false}, Case{2, false}, Case{1, true}, Case{1 + 1e-11, true}}) {
        // The global has to be set before Make, because the placing happens at creation.
        SetGlobal("gavegem", c.gavegem);
        CInstance* b = Make(OBJ_Barrok_1_Object, 600, 640);
        CInstance* idle = Make(OBJ_Barrok_NPC, 500, 640);
        EXPECT_EQ(Real(b, "x"), c.placed ? 2080 : 600) << c.gavegem;
        EXPECT_EQ(Real(b, "y"), c.placed ? 2656 : 640) << c.gavegem;
        EXPECT_EQ(Real(b, "sprite_index"), 12) << c.gavegem;
        EXPECT_EQ(Real(b, "vspeed"), 0) << c.gavegem;
        EXPECT_EQ(Real(idle, "x"), 500) << c.gavegem;
        EXPECT_EQ(Real(idle, "y"), 640) << c.gavegem;
        Instance_Destroy(b);
        Instance_Destroy(idle);
    }
}

TEST_F(LeskAndBarrok, BarroksTalkOpensTheConversationThatTheGemHasReached)
{
    CInstance* b = Make(OBJ_Barrok_1_Object, 600, 600);
    struct Case {
        double havegem, gavegem;
        int chat;
    };
    // gavegem is decisive over havegem: with it at 1 the third conversation opens whether havegem
    // is 1 or 0. A value of 1e-11 counts as 0 for both.
    const Case cases[] = {
        {0, 0, OBJ_Barrok_1_Chat},  {1e-11, 0, OBJ_Barrok_1_Chat},   {1, 0, OBJ_Barrok_2_Chat},
        {1, 1, OBJ_Nivella_2_Chat}, {0, 1, OBJ_Nivella_2_Chat},      {0, 1e-11, OBJ_Barrok_1_Chat},
    };
    const int chats[] = {OBJ_Barrok_1_Chat, OBJ_Barrok_2_Chat, OBJ_Nivella_2_Chat};
    for (const Case& c : cases) {
        SetGlobal("havegem", c.havegem);
        SetGlobal("gavegem", c.gavegem);
        SetReal(player, "canmove", 1);
        qvl_Object_Barrok_1_Object_Other_10(b, player);
        EXPECT_EQ(Real(player, "canmove"), 0);
        for (int chat : chats) EXPECT_EQ(Count(chat), chat == c.chat ? 1u : 0u) << c.havegem << "," << c.gavegem;
        // While any of the three is open, a talk opens none and still stops the player.
        SetGlobal("gavegem", 0);
        // With both globals at 0 the first conversation would be due. A guard that looked only for
        // that one would open it beside an open second or third, and the sum below would be 2.
        SetGlobal("havegem", 0);
        SetReal(player, "canmove", 1);
        qvl_Object_Barrok_1_Object_Other_10(b, player);
        EXPECT_EQ(Real(player, "canmove"), 0);
        size_t open = 0;
        for (int chat : chats) open += Count(chat);
        EXPECT_EQ(open, 1u);
        // The conversations are destroyed, not paged through, so the next case starts with none
        // open.
        for (int chat : chats) {
            for (CInstance* inst : InstancesOf(chat)) Instance_Destroy(inst);
        }
    }
}

TEST_F(LeskAndBarrok, BarrokTakesTheGemThenWalksTheMarkerPathAndOffersTheNextConversation)
{
    CInstance* b = Make(OBJ_Barrok_1_Object, 148, 128);
    Step();
    // Without the gem, the first conversation; it hands nothing over.
    Tap(XK_e, 'e');
    ASSERT_EQ(Count(OBJ_Barrok_1_Chat), 1u);
    TalkThrough(OBJ_Barrok_1_Chat);
    EXPECT_EQ(GlobalReal("gavegem"), 0);
    EXPECT_EQ(Real(b, "vspeed"), 0);
    // With the gem: the hand-over, which sets him walking towards +y.
    SetGlobal("havegem", 1);
    Tap(XK_e, 'e');
    ASSERT_EQ(Count(OBJ_Barrok_2_Chat), 1u);
    TalkThrough(OBJ_Barrok_2_Chat);
    // The hand-over belongs to the end of the second conversation: paging through it sets gavegem,
    // changes his sprite and starts the walk.
    EXPECT_EQ(GlobalReal("gavegem"), 1);
    EXPECT_EQ(Real(b, "sprite_index"), 13);
    EXPECT_EQ(Real(b, "vspeed"), 3);
    EXPECT_EQ(Real(b, "moddir"), 180);
    // His path: down to a right turn, right to a down turn, down to the stop at (2080, 2656).
    SetReal(b, "x", 1900);
    // The start lies 180 short of the stop on both axes, 60 whole strides of 3, so he can land on
    // (2080, 2656) exactly.
    SetReal(b, "y", 2476);
    struct Marker {
        int object;
        double x, y;
    };
    for (Marker m : {Marker{OBJ_Orsolin_NPC_Right, 1900, 2540}, Marker{OBJ_Orsolin_NPC_Down, 2110, 2520},
                     Marker{OBJ_Orsolin_NPC_Up, 2080, 2686}}) {
        // Sprite 12 is a solid 32 x 32 box with its origin at the corner, which gives each marker
        // an area to run into.
        SetReal(Make(m.object, m.x, m.y), "sprite_index", 12);
    }
    // The waits must keep this order. vspeed is already 3 here, so waiting for the down turn first
    // would end at once. 400 steps are ample, and a missed turn fails the checks that follow.
    for (int n = 0; n < 400 && !(Real(b, "hspeed") == 3); ++n) Step();
    EXPECT_EQ(Real(b, "moddir"), 270);
    EXPECT_EQ(Real(b, "vspeed"), 0);
    for (int n = 0; n < 400 && !(Real(b, "vspeed") == 3); ++n) Step();
    EXPECT_EQ(Real(b, "moddir"), 180);
    EXPECT_EQ(Real(b, "hspeed"), 0);
    EXPECT_EQ(Real(b, "x"), 2080);
    for (int n = 0; n < 400 && !(Real(b, "vspeed") == 0); ++n) Step();
    EXPECT_EQ(Real(b, "x"), 2080);
    EXPECT_EQ(Real(b, "y"), 2656);
    EXPECT_EQ(Real(b, "moddir"), 180);
    Step(10);
    EXPECT_EQ(Real(b, "y"), 2656) << "the stop holds";
    EXPECT_EQ(Real(b, "frame"), 0);
    // The next conversation is the one after the hand-over, whatever havegem holds.
    SetReal(player, "x", 2080);
    // The player stands 26 short of him along y, within reach of the talk key.
    SetReal(player, "y", 2630);
    SetReal(player, "canmove", 0);
    Step();
    Tap(XK_e, 'e');
    EXPECT_EQ(Count(OBJ_Nivella_2_Chat), 1u);
    // havegem is still 1 from before the walk, so a choice that ignored gavegem would open the
    // hand-over again.
    EXPECT_EQ(Count(OBJ_Barrok_2_Chat), 0u);
}
