// The lost filly and the forest character: their model records, the filly's walk and her departure
// that opens Quilla's third conversation, the forest character turning toward the guide who opens her
// conversation, the bystanders' turn, and the draw calls of one frame against rows quoted from the models.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Fixtures.h"

using namespace ModelDraws;

namespace {

// Rows of the lost filly's model: neck, head, a leg, hair 1, tail 1, bow 2.
const std::pair<int, Row> FILLY_ROWS[] = {
    {1, {78, 0, -2.5, 6, 1, 1, 1.5}},
    {2, {76, 0, -3.5, 7.5, 4, 4, 4}},
    {4, {78, -1.25, 2.25, 0, 1.5, 1.5, 3}},
    {9, {77, 0, -3.5, 11.5, 2.8, 8.5, 1.5, 135, 0}},
    {12, {77, 0, 3.55, 6.05, 1, 2.5, 1, 0, -45}},
    {16, {79, -1.85, 1, 11.05, 4, 2, 3, 35, -22.5}},
};

// Rows of the forest character's model: neck, a leg's piece 2, the back right leg's piece 2, an
// earring, the thin body piece, tail 3 and the mark.
const std::pair<int, Row> FOREST_ROWS[] = {
    {1, {117, 0, -2.5, 7, 1.5, 1.5, 1.5}},
    {6, {115, -1.25, 2.25, 2, 1.55, 1.55, 1}},
    {16, {117, -1.25, -2.25, 1, 1.55, 1.55, 2}},
    {17, {117, -2.5, -4.5, 10, 1, 2, 2}},
    {19, {115, 0, 0, 6.95, 3, 6, 0.1}},
    {26, {114, 0, 6.75, 1.1, 1.05, 1, 5.95}},
    {28, {116, 0, -2.05, 4.25, 2, 2, 2}},
};

}  // namespace

class ForestAndFilly : public ModelFixture {
protected:
    void StartIn(int room)
    {
        ASSERT_TRUE(Start(room)) << Console();
        if (CInstance* p = First(OBJ_obj_player)) SetReal(p, "canmove", 0);
    }
};

TEST_F(ForestAndFilly, TheFillysPlacementsBuildOneModelRecord)
{
    StartIn(ROOM_Test_Level);
    CInstance* story = Make(OBJ_Pellidew_1, 300, 100);
    CInstance* bystander = Make(OBJ_Pellidew_NPC, 400, 100);
    for (CInstance* f : {story, bystander}) {
        EXPECT_EQ(Real(f, "didspawn"), 0);
        EXPECT_EQ(Real(f, "maxshape"), 16);
        EXPECT_EQ(Real(f, "version"), 1.68);
        EXPECT_EQ(Real(f, "tex_pony_head"), 76);
        EXPECT_EQ(Real(f, "tex_pony_bow_2"), 79);
        EXPECT_EQ(CellText(f, 0, 2), "all");
        EXPECT_EQ(CellReal(f, 0, 5), -1);
        EXPECT_EQ(CellText(f, 3, 2), "pony head hide other faces");
        EXPECT_EQ(CellReal(f, 3, 20), -3.45);
        EXPECT_EQ(CellReal(f, 7, 11), 0);
        EXPECT_EQ(CellReal(f, 8, 11), 1);
        EXPECT_EQ(CellReal(f, 15, 27), -35);
        EXPECT_EQ(CellReal(f, 16, 29), -22.5);
        for (int row = 0; row <= 16; ++row) EXPECT_EQ(CellReal(f, row, 12), 0) << row;
        EXPECT_EQ(Cell(f, 17, 0), nullptr);
    }
    // Both hold the same texts in column 4, one per background.
    EXPECT_EQ(CellText(story, 1, 4), CellText(bystander, 3, 4));
    EXPECT_NE(CellText(story, 1, 4), CellText(story, 2, 4));
}

TEST_F(ForestAndFilly, TheFillyWalksTowardsLargerYUntil513)
{
    StartIn(ROOM_Test_Level);
    CInstance* walker = Make(OBJ_Pellidew_1, 300, 500);
    CInstance* still = Make(OBJ_Pellidew_1, 400, 513);
    CInstance* fraction = Make(OBJ_Pellidew_1, 500, 511.5);
    SetReal(walker, "direction", 45);
    Step(13);
    EXPECT_EQ(Real(walker, "y"), 513);
    EXPECT_EQ(Real(still, "y"), 513);
    EXPECT_EQ(Real(fraction, "y"), 513.5);
    Step(5);
    EXPECT_EQ(Real(walker, "y"), 513);
    EXPECT_EQ(Real(walker, "x"), 300);
    EXPECT_EQ(Real(walker, "frame"), 0);
    // Her direction plays no part in her drawing: she faces +y.
    ExpectRows(Drawn(walker, qvl_Object_Pellidew_1_Draw_0), FILLY_ROWS, 16, {}, 180, 300, 513);
}

TEST_F(ForestAndFilly, LeavingTheRoomThroughItsFarSideOpensQuillasConversationOnce)
{
    StartIn(ROOM_Test_Level);
    CInstance* f = Make(OBJ_Pellidew_1, 300, 100);
    // Outside through a side above y 512: nothing.
    SetReal(f, "y", 511.9);
    qvl_Object_Pellidew_1_Other_0(f, f);
    EXPECT_EQ(Count(OBJ_Quilla_3_Chat), 0u);
    EXPECT_EQ(Real(f, "visible"), 1);
    EXPECT_EQ(Real(f, "didspawn"), 0);
    SetReal(f, "y", 512);
    qvl_Object_Pellidew_1_Other_0(f, f);
    ASSERT_EQ(Count(OBJ_Quilla_3_Chat), 1u);
    CInstance* chat = First(OBJ_Quilla_3_Chat);
    EXPECT_EQ(Real(chat, "x"), 0);
    EXPECT_EQ(Real(chat, "y"), 0);
    EXPECT_EQ(Real(f, "visible"), 0);
    EXPECT_EQ(Real(f, "didspawn"), 1);
    // Back in and out again: invisible again, no second conversation, even with the first one gone.
    Instance_Destroy(chat);
    SetReal(f, "visible", 1);
    qvl_Object_Pellidew_1_Other_0(f, f);
    EXPECT_EQ(Count(OBJ_Quilla_3_Chat), 0u);
    EXPECT_EQ(Real(f, "visible"), 0);
}

TEST_F(ForestAndFilly, TheFillysWalkTakesHerOutOfARoom512HighAndTheFrameLoopRunsHerDeparture)
{
    // Her walk ends at y 513, so only a room 512 high (she has no sprite) sees her leave at y 512 or more.
    StartIn(ROOM_Test_Level);
    int height = Run_Room->height;
    Run_Room->height = 512;
    CInstance* f = Make(OBJ_Pellidew_1, 300, 500);
    Step(12);
    EXPECT_EQ(Real(f, "y"), 512);
    EXPECT_EQ(Count(OBJ_Quilla_3_Chat), 0u);
    EXPECT_EQ(Real(f, "visible"), 1);
    Step();
    EXPECT_EQ(Count(OBJ_Quilla_3_Chat), 1u);
    EXPECT_EQ(Real(f, "visible"), 0);
    Step(20);
    EXPECT_EQ(Count(OBJ_Quilla_3_Chat), 1u);
    EXPECT_EQ(Real(f, "y"), 513);
    Run_Room->height = height;
}

TEST_F(ForestAndFilly, TheFillyBystanderFacesByItsDirectionAndNeverMoves)
{
    StartIn(ROOM_Test_Level);
    CInstance* f = Make(OBJ_Pellidew_NPC, 320, 240);
    SetReal(f, "direction", 30);
    Step(10);
    EXPECT_EQ(Real(f, "direction"), 30);
    EXPECT_EQ(Real(f, "y"), 240);
    EXPECT_EQ(Real(f, "frame"), 0);
    ExpectRows(Drawn(f, qvl_Object_Pellidew_NPC_Draw_0), FILLY_ROWS, 16, {}, 30, 320, 240);
    // Outside the room it creates nothing: it has no such event.
    SetReal(f, "y", 5000);
    Step(2);
    EXPECT_EQ(Count(OBJ_Quilla_3_Chat), 0u);
}

TEST_F(ForestAndFilly, TheForestCharactersModelRecordAndDraw)
{
    StartIn(ROOM_Test_Level);
    CInstance* story = Make(OBJ_Mirrathe_1, 300, 300);
    CInstance* bystander = Make(OBJ_Mirrathe_NPC, 400, 300);
    EXPECT_EQ(Real(story, "moddir"), 180);
    for (CInstance* m : {story, bystander}) {
        EXPECT_EQ(Real(m, "maxshape"), 28);
        EXPECT_EQ(Real(m, "tex_pony_back_right_leg_2"), 117);
        EXPECT_EQ(Real(m, "tex_pony_tail_4"), 115);
        EXPECT_EQ(CellText(m, 13, 2), "pony body");
        EXPECT_EQ(CellText(m, 25, 2), "pony tail 4");
        EXPECT_EQ(CellReal(m, 25, 0), 24);
        EXPECT_EQ(CellReal(m, 16, 5), 117);
        EXPECT_EQ(CellReal(m, 12, 11), 0);
        EXPECT_EQ(CellReal(m, 13, 11), 1);
        EXPECT_EQ(CellReal(m, 28, 0), 39);
        for (int row = 0; row <= 28; ++row) EXPECT_EQ(CellReal(m, row, 12), 0) << row;
        EXPECT_EQ(Cell(m, 29, 0), nullptr);
    }
    // A draw before the first step turns her by the create's 180.
    ExpectRows(Drawn(story, qvl_Object_Mirrathe_1_Draw_0), FOREST_ROWS, 28, {}, 180, 300, 300);
    SetReal(bystander, "direction", 270);
    ExpectRows(Drawn(bystander, qvl_Object_Mirrathe_NPC_Draw_0), FOREST_ROWS, 28, {}, 270, 400, 300);
}

TEST_F(ForestAndFilly, TheForestCharacterTurnsTowardTheGuide)
{
    StartIn(ROOM_Test_Level);
    CInstance* m = Make(OBJ_Mirrathe_1, 300, 300);
    CInstance* guide = Make(OBJ_Orsolin_2, 0, 0);
    struct Case {
        double gx, gy, moddir;
    };
    const Case cases[] = {
        {300, 100, 0}, {300, 500, 180}, {500, 300, -90}, {100, 300, 90}, {300, 300, -90},
    };
    for (const Case& c : cases) {
        SetReal(guide, "x", c.gx);
        SetReal(guide, "y", c.gy);
        qvl_Object_Mirrathe_1_Step_0(m, m);
        EXPECT_EQ(Real(m, "moddir"), c.moddir) << c.gx << "," << c.gy;
    }
    // Single precision: the direction and the offset are both reduced before the store.
    SetReal(guide, "x", 301);
    SetReal(guide, "y", 100);
    qvl_Object_Mirrathe_1_Step_0(m, m);
    double moddir = Real(m, "moddir");
    EXPECT_EQ(moddir, double(float(moddir)));
    EXPECT_NEAR(moddir, -std::atan2(-200.0, 1.0) * 180 / M_PI - 90, 1e-4);
    // No guide: 0.
    Instance_Destroy(guide);
    qvl_Object_Mirrathe_1_Step_0(m, m);
    EXPECT_EQ(Real(m, "moddir"), 0);
}

TEST_F(ForestAndFilly, TheGuideWalksUpOpensHerConversationAndSheWalksOffAtItsEnd)
{
    StartIn(ROOM_Test_Level);
    CInstance* m = Make(OBJ_Mirrathe_1, 500, 400);
    CInstance* guide = Make(OBJ_Orsolin_2, 500, 460);
    Step(2);
    EXPECT_EQ(Real(m, "moddir"), 180) << "the guide comes from larger y";
    EXPECT_EQ(Count(OBJ_Mirrathe_1_Chat), 0u);
    for (int n = 0; n < 200 && Count(OBJ_Mirrathe_1_Chat) == 0; ++n) Step();
    ASSERT_EQ(Count(OBJ_Mirrathe_1_Chat), 1u);
    EXPECT_EQ(Real(guide, "y"), 400);
    // Through the conversation's pages to its end.
    SetStandInResult("audio_is_playing", 0);
    for (int n = 0; n < 40 && Count(OBJ_Mirrathe_1_Chat) > 0; ++n) Tap(XK_space, ' ');
    ASSERT_EQ(Count(OBJ_Mirrathe_1_Chat), 0u);
    EXPECT_EQ(Count(OBJ_Orsolin_2), 0u);
    EXPECT_EQ(Count(OBJ_Orsolin_3), 1u);
    EXPECT_EQ(Real(m, "vspeed"), -3);
    double y = Real(m, "y");
    Step(10);
    EXPECT_EQ(Real(m, "moddir"), 0);
    EXPECT_EQ(Real(m, "y"), y - 30);
}

TEST_F(ForestAndFilly, TheForestBystanderTurnsByAFifthOfADegreeEachStep)
{
    StartIn(ROOM_Test_Level);
    CInstance* m = Make(OBJ_Mirrathe_NPC, 320, 240);
    Step(10);
    EXPECT_NEAR(Real(m, "direction"), 2, 1e-4);
    EXPECT_EQ(Real(m, "x"), 320);
    EXPECT_EQ(Real(m, "y"), 240);
    EXPECT_EQ(Real(m, "hspeed"), 0);
    EXPECT_EQ(Real(m, "vspeed"), 0);
    SetReal(m, "direction", 359.9);
    Step();
    EXPECT_NEAR(Real(m, "direction"), 0.1, 1e-4);
    EXPECT_EQ(Real(m, "frame"), 0);
}
