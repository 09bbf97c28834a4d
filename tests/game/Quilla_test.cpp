// Quilla's model and her four placements: the model record each create event writes, the draw calls of
// the tilt-about-y renderer, the first placement's run-away rule, the second's flight from the near
// player, and the third's heading at the centre of its scene.
#include <gtest/gtest.h>

#include <cmath>

#include "Fixtures.h"

using namespace ModelDraws;

namespace {

// A part row of Quilla's model as the table lists it: background, offset, size, turn about z, tilt
// about y.
struct Quoted {
    int row;
    int background;
    double x, y, z, xsize, ysize, zsize, zrot, yrot;
};

// Rows quoted from the model: the head, a mane block turned by 135, one turned by 90, the tilted tail
// block and the mark.
constexpr Quoted QUOTED_ROWS[] = {
    {2, 80, 0, -3.5, 8.5, 4, 4, 4, 0, 0},
    {10, 82, 0, -3.5, 12.5, 2.85, 8.5, 1.25, 135, 0},
    {14, 82, 3, -6.5, 7.45, 1.25, 2.05, 6.65, 90, 0},
    {20, 82, 0, 4.5, 5.5, 0.75, 3.05, 1.55, 0, 90},
    {24, 84, 0, -2.3, 5.05, 1.5, 1.5, 1.5, 0, 0},
};

}  // namespace

class Quilla : public PlacementFixture {};

TEST_F(Quilla, EachPlacementWritesHerModel)
{
    CInstance* q1 = Make(OBJ_Quilla_1, 300, 300);
    CInstance* q2 = Make(OBJ_Quilla_2, 300, 300);
    CInstance* q3 = Make(OBJ_Quilla_3, 300, 300);
    CInstance* npc = Make(OBJ_Quilla_NPC, 300, 300);
    EXPECT_EQ(Real(q1, "maxshape"), 24);
    EXPECT_EQ(Real(q1, "version"), 1.68);
    EXPECT_EQ(Real(q1, "tex_pony_head"), 80);
    EXPECT_EQ(Real(q1, "tex_pony_hair_3"), 81);
    EXPECT_EQ(Real(q1, "tex_pony_cutie_mark"), 84);
    EXPECT_EQ(Real(q1, "moddir"), 180);
    EXPECT_EQ(Real(q2, "moddir"), 0);
    EXPECT_EQ(Real(q3, "moddir"), 0);
    EXPECT_EQ(Real(q3, "direction"), 270);
    EXPECT_EQ(Real(npc, "direction"), 0);
    EXPECT_EQ(Value_GetText(Cell(q1, 0, 2)), std::string("all"));
    EXPECT_EQ(Value_GetText(Cell(q1, 0, 4)), std::string(""));
    EXPECT_EQ(CellReal(q1, 0, 5), -1);
    EXPECT_EQ(Value_GetText(Cell(q1, 20, 2)), std::string("pony tail 4"));
    EXPECT_EQ(CellReal(q1, 20, 0), 26);
    EXPECT_EQ(CellReal(q1, 20, 30), 90);
    EXPECT_EQ(CellReal(q1, 4, 11), 0) << "a leg";
    EXPECT_EQ(CellReal(q1, 8, 11), 1);
    EXPECT_EQ(CellReal(q1, 9, 27), 135);
    EXPECT_EQ(CellReal(q1, 24, 20), -2.3);
    EXPECT_EQ(CellReal(npc, 24, 20), 1.75);
    EXPECT_EQ(CellReal(npc, 24, 22), 4.05);
    EXPECT_EQ(CellReal(npc, 11, 21), 12.5);
    EXPECT_EQ(CellReal(q1, 11, 21), 12.55);
    // Row 24 is the last; the idle copy differs from the story copies in exactly eighteen cells.
    EXPECT_EQ(Cell(q1, 25, 0), nullptr);
    int differing = 0;
    for (int r = 0; r <= 24; ++r) {
        for (int c = 0; c < 32; ++c) {
            const Value* a = Cell(q1, r, c);
            ASSERT_NE(a, nullptr) << r << "," << c;
            for (CInstance* same : {q2, q3}) EXPECT_TRUE(Value_Equal(a, Cell(same, r, c))) << r << "," << c;
            if (!Value_Equal(a, Cell(npc, r, c))) ++differing;
        }
    }
    EXPECT_EQ(differing, 18);
}

TEST_F(Quilla, HerModelIsDrawnTiltedAboutYAndTurnedByEachPlacementsHeading)
{
    struct Case {
        int object;
        void (*draw)(CInstance*, CInstance*);
        double heading;
    };
    const Case cases[] = {
        {OBJ_Quilla_1, qvl_Object_Quilla_1_Draw_0, 180},   // moddir from its create
        {OBJ_Quilla_2, qvl_Object_Quilla_2_Draw_0, 0},
        {OBJ_Quilla_3, qvl_Object_Quilla_3_Draw_0, 270},   // direction from its create
        {OBJ_Quilla_NPC, qvl_Object_Quilla_NPC_Draw_0, 0},
    };
    for (const Case& c : cases) {
        CInstance* q = Make(c.object, 320, 416);
        SetReal(q, "direction", c.object == OBJ_Quilla_3 ? 270 : 45);  // read only by the last two
        if (c.object == OBJ_Quilla_NPC) SetReal(q, "direction", 0);
        std::vector<std::string> made = DrawCalls(q, c.draw);
        ASSERT_EQ(made.size(), 2u + 11 * 24) << c.object;
        EXPECT_EQ(made[0], "draw_get_color()");
        EXPECT_EQ(made[1], "draw_get_alpha()");
        for (const std::string& call : made) EXPECT_EQ(call.find("rotation_x"), std::string::npos) << call;
        for (const Quoted& r : QUOTED_ROWS) {
            // The idle copy has its own hair 7, tail 4 and mark.
            if (c.object == OBJ_Quilla_NPC && (r.row == 14 || r.row == 20 || r.row == 24)) continue;
            size_t at = 2 + 11 * static_cast<size_t>(r.row - 1);
            const Row row{double(r.background), r.x, r.y, r.z, r.xsize, r.ysize, r.zsize, r.zrot, 0, r.yrot};
            std::vector<std::string> drawn(made.begin() + at, made.begin() + at + 11);
            EXPECT_EQ(drawn, Expected(row, {.tiltX = false, .tiltY = true}, c.heading, 320, 416, Handle(drawn[9])))
                << "row " << r.row << ", object " << c.object;
        }
        if (c.object == OBJ_Quilla_NPC) {
            // Its tail 4 is 3 deep, its mark a slab 4.05 wide towards the tail.
            EXPECT_EQ(made[2 + 11 * 19 + 9].substr(0, 48), "d3d_draw_block(-0.375,-1.5,1.55,0.375,1.5,0,ptr ");
            EXPECT_EQ(made[2 + 11 * 23 + 6], "d3d_transform_add_translation(0,1.75,5.05)");
            EXPECT_EQ(made[2 + 11 * 23 + 9].substr(0, 47), "d3d_draw_block(-2.025,-0.75,1.5,2.025,0.75,0,pt");
        }
        Instance_Destroy(q);
    }
}

TEST_F(Quilla, TheFirstPlacementRunsAwayWhenExactlyOneOfItsLinesIsCrossed)
{
    struct Case {
        double px, py;
        bool runs;
    };
    const Case cases[] = {
        {300, 1800, true},   // left of x 352 only
        {400, 1700, true},   // above y 1792 only
        {300, 1700, false},  // both
        {400, 1800, false},  // neither
        {352, 1700, true},   // on the x line is not left of it
        {300, 1792, true},   // on the y line is not above it
    };
    for (const Case& c : cases) {
        CInstance* q = Make(OBJ_Quilla_1, 352, 1568);
        PlacePlayer(c.px, c.py);
        Step();
        EXPECT_EQ(Real(q, "hspeed"), c.runs ? -3 : 0) << c.px << "," << c.py;
        EXPECT_EQ(Real(q, "moddir"), c.runs ? 90 : 180) << c.px << "," << c.py;
        EXPECT_EQ(Real(q, "x"), c.runs ? 349 : 352) << c.px << "," << c.py;
        Instance_Destroy(q);
    }

    // Once running it keeps running, wherever the player goes.
    CInstance* q = Make(OBJ_Quilla_1, 352, 1568);
    PlacePlayer(300, 1800);
    Step();
    PlacePlayer(300, 1700);
    Step(3);
    EXPECT_EQ(Real(q, "x"), 340);
    EXPECT_EQ(Real(q, "moddir"), 90);
    EXPECT_EQ(Real(q, "frame"), 0);
}

TEST_F(Quilla, TheSecondPlacementRunsOffOnceThePlayerComesNearerThan512)
{
    PlacePlayer(400, 1000);
    // The player's box is centred on her: it runs from y - 16 to y + 15; the placement has no box of its own.
    CInstance* far = Make(OBJ_Quilla_2, 400, 1000 + 15 + 512);
    CInstance* near = Make(OBJ_Quilla_2, 408, 1000 + 15 + 511);
    Step();
    EXPECT_EQ(Real(far, "vspeed"), 0);
    EXPECT_EQ(Real(far, "y"), 1527);
    EXPECT_EQ(Real(near, "vspeed"), -3);
    EXPECT_EQ(Real(near, "y"), 1523) << "moved in the step in which it started";
    PlacePlayer(400, 100);
    Step(2);
    EXPECT_EQ(Real(near, "y"), 1517) << "keeps running";
    EXPECT_EQ(Real(far, "y"), 1527);
}

TEST_F(Quilla, TheThirdPlacementIsTheCentreOfItsScene)
{
    double px = Real(player, "x"), py = Real(player, "y");
    CInstance* q = Make(OBJ_Quilla_3, px + 100, py);
    CInstance* trigger = Make(OBJ_Trigger_Quilla_3, px, py);
    SetReal(trigger, "sprite_index", Real(player, "sprite_index"));
    Step();
    EXPECT_EQ(InstancesOf(OBJ_Quilla_1_Chat).size(), 1u);
    EXPECT_EQ(Real(First(OBJ_obj_camera), "watchobj"), OBJ_Quilla_3);
    Step(5);
    EXPECT_TRUE(Called("d3d_transform_add_rotation_y")) << "drawn in the frame's draw pass";
    EXPECT_EQ(Real(q, "direction"), 270);
    EXPECT_EQ(Real(q, "frame"), 0);
    EXPECT_EQ(Real(q, "x"), px + 100);
}
