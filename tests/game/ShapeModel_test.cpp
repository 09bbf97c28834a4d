// The model record, the model renderer and the animation step: the guide's and the player's model rows
// as their create events write them, the draw calls that the renderer makes for them, the pose between
// keys, the texture choice, and the animation step's moves and ends.
#include <gtest/gtest.h>

#include <cmath>

#include "DeathTest.h"
#include "Fixtures.h"
#include "lib/ShapeModel.h"

using namespace ModelDraws;

namespace {

// A shape row as the Part lists it: the columns that the renderer draws with.
struct Quoted {
    int background;
    int type;
    double x, y, z, xsize, ysize, zsize, zrot, xrot;
};

// The guide's rows 1 .. 26.
const Quoted GUIDE_ROWS[] = {
    {89, 6, 0, -5.5, 11.6, 2, 2, 3, 0, 135},          {89, 3, 0, -2.5, 7, 1, 1, 1.5, 0, 0},
    {85, 3, 0, -3.5, 8.5, 4, 4, 4, 0, 0},              {89, 3, 0, -3.45, 8.45, 4.05, 4, 4.1, 0, 0},
    {89, 3, -1.25, 2.25, 0, 1.5, 1.5, 4, 0, 0},        {89, 3, 1.25, 2.25, 0, 1.5, 1.5, 4, 0, 0},
    {89, 3, 1.25, -2.25, 0, 1.5, 1.5, 4, 0, 0},        {89, 3, -1.25, -2.25, 0, 1.5, 1.5, 4, 0, 0},
    {89, 3, 0, 0, 4, 4, 6, 3, 0, 0},                   {86, 3, 0, -3.5, 12.5, 2.8, 8.5, 1.5, 135, 0},
    {87, 3, 0, -3.5, 12.55, 0.3, 11.35, 1.5, 135, 0},  {88, 3, -0.2, -3.7, 12.55, 0.3, 11.35, 1.5, 135, 0},
    {86, 3, 3, -6.5, 12.5, 2, 2, 1.5, 0, 0},           {86, 3, -3, -0.5, 7.5, 2, 2, 6.5, 0, 0},
    {87, 3, -3, 0.3, 7.55, 2.05, 0.3, 6.4, 0, 0},      {88, 3, -3, 0, 7.55, 2.05, 0.3, 6.4, 0, 0},
    {86, 3, -3, -2, 7.5, 2, 1, 2, 0, 0},               {87, 3, -3, -1.15, 7.55, 2.05, 2.75, 0.3, 0, 0},
    {88, 3, -3, -1.15, 7.85, 2.05, 2.75, 0.3, 0, 0},   {86, 3, 0, 4.3, 5.85, 2, 4, 2, 0, -22.5},
    {87, 3, 0, 4.3, 6.7, 2.05, 5.3, 0.3, 0, -22.5},    {88, 3, 0, 4.3, 6.4, 2.05, 5.3, 0.3, 0, -22.5},
    {86, 3, 0, 6.75, 1.55, 2, 2, 7, 0, 0},             {87, 3, 0, 6.75, 1.5, 2.05, 0.3, 6.45, 0, 0},
    {88, 3, 0, 6.45, 1.5, 2.05, 0.3, 6.45, 0, 0},      {90, 3, 0, -2.3, 5.05, 1.5, 1.5, 1.5, 0, 0},
};

// The player's rows 1 .. 16.
const Quoted PLAYER_ROWS[] = {
    {78, 3, 0, -2.5, 6, 1, 1, 1.5, 0, 0},        {76, 3, 0, -3.5, 7.5, 4, 4, 4, 0, 0},
    {78, 3, 0, -3.45, 7.45, 4.05, 4, 4.1, 0, 0}, {78, 3, -1.25, 2.25, 0, 1.5, 1.5, 3, 0, 0},
    {78, 3, 1.25, 2.25, 0, 1.5, 1.5, 3, 0, 0},   {78, 3, 1.25, -2.25, 0, 1.5, 1.5, 3, 0, 0},
    {78, 3, -1.25, -2.25, 0, 1.5, 1.5, 3, 0, 0}, {78, 3, 0, 0, 3, 4, 6, 3, 0, 0},
    {77, 3, 0, -3.5, 11.5, 2.8, 8.5, 1.5, 135, 0}, {77, 3, 3, -6.5, 6.5, 2, 2, 6.5, 0, 0},
    {77, 3, -3, -0.5, 6.5, 2, 2, 6.5, 0, 0},     {77, 3, 0, 3.55, 6.05, 1, 2.5, 1, 0, -45},
    {77, 3, 0, 6.1, 5.75, 2, 4, 2, 0, 0},        {77, 3, 0, 7.1, 0.75, 2, 2, 5, 0, 0},
    {79, 3, -0.3, 1, 11.05, 4, 2, 3, -35, -22.5}, {79, 3, -1.85, 1, 11.05, 4, 2, 3, 35, -22.5},
};

}  // namespace

class ShapeModel : public GameFixture {
protected:
    void SetUp() override
    {
        GameHarness::SetUp();
        ASSERT_TRUE(Start(ROOM_Test_Level)) << Console();
    }

    CInstance* Make(int object, double x = 300, double y = 300) { return GameFixture::Make(object, x, y); }

    // The calls that the renderer makes for a row drawn at (x, y, 0) with a facing; the texture argument
    // is the answer of background_get_texture, which the caller checks by background.
    static std::vector<std::string> Expected(const Quoted& r, double facing, double x, double y, const std::string& tex)
    {
        const Row row{double(r.background), r.x, r.y, r.z, r.xsize, r.ysize, r.zsize, r.zrot, r.xrot, 0, r.type, 0};
        return ModelDraws::Expected(row, {}, facing, x, y, tex);
    }

    // Checks a model's whole draw against the quoted rows, the texture handles one per background.
    template <size_t N>
    void ExpectRows(const std::vector<std::string>& made, const Quoted (&rows)[N], double facing, double x, double y)
    {
        ASSERT_EQ(made.size(), 2 + 11 * N);
        EXPECT_EQ(made[0], "draw_get_color()");
        EXPECT_EQ(made[1], "draw_get_alpha()");
        HandleCheck handles;
        for (size_t r = 0; r < N; ++r) {
            size_t at = 2 + 11 * r;
            std::string tex = Handle(made[at + 9]);
            auto expected = Expected(rows[r], facing, x, y, tex);
            for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(made[at + k], expected[k]) << "row " << r + 1;
            // Every row of one background draws with one texture, and no two backgrounds share one.
            handles.Add(rows[r].background, tex, r + 1);
        }
    }
};

TEST_F(ShapeModel, TheGuidesCreateEventWritesItsModelRecord)
{
    CInstance* g = Make(OBJ_Orsolin_2);
    EXPECT_EQ(Real(g, "version"), 1.68);
    EXPECT_EQ(Real(g, "maxshape"), 26);
    EXPECT_EQ(Real(g, "maxframe"), 59);
    EXPECT_EQ(Real(g, "loopanim"), 1);
    EXPECT_EQ(Real(g, "playanim"), 0);
    EXPECT_EQ(Real(g, "tex_pony_horn"), 89);
    EXPECT_EQ(Real(g, "tex_pony_head"), 85);
    EXPECT_EQ(Real(g, "tex_pony_cutie_mark"), 90);
    // Row 0, the defaults row.
    EXPECT_EQ(CellText(g, 0, 2), "all");
    EXPECT_EQ(CellText(g, 0, 4), "");
    EXPECT_EQ(CellReal(g, 0, 5), -1);
    EXPECT_EQ(CellReal(g, 0, 22), 1);
    EXPECT_EQ(CellReal(g, 0, 17), 16777215);
    // Rows quoted from the model: the horn, the hide box, a leg, a mane block, a tail block, the mark.
    EXPECT_EQ(CellReal(g, 1, 0), 24);
    EXPECT_EQ(CellReal(g, 1, 1), 6);
    EXPECT_EQ(CellText(g, 1, 2), "pony horn");
    EXPECT_EQ(CellReal(g, 1, 5), 89);
    EXPECT_EQ(CellReal(g, 1, 6), 0);
    EXPECT_EQ(CellReal(g, 1, 21), 11.6);
    EXPECT_EQ(CellReal(g, 1, 29), 135);
    EXPECT_EQ(CellText(g, 4, 2), "pony head hide other faces");
    EXPECT_EQ(CellReal(g, 4, 20), -3.45);
    EXPECT_EQ(CellReal(g, 4, 24), 4.1);
    EXPECT_EQ(CellReal(g, 5, 11), 0);
    EXPECT_EQ(CellReal(g, 9, 11), 1);
    EXPECT_EQ(CellReal(g, 12, 19), -0.2);
    EXPECT_EQ(CellReal(g, 12, 27), 135);
    EXPECT_EQ(CellReal(g, 21, 29), -22.5);
    EXPECT_EQ(CellText(g, 26, 2), "pony cutie mark");
    EXPECT_EQ(CellReal(g, 26, 5), 90);
    EXPECT_EQ(CellReal(g, 26, 7), 24);
    EXPECT_EQ(CellReal(g, 26, 31), 0);
    // 27 rows of 32 columns; column 12, never written, reads as 0; no row beyond 26.
    for (int row = 0; row <= 26; ++row) {
        EXPECT_EQ(CellReal(g, row, 12), 0) << row;
        EXPECT_NE(Cell(g, row, 31), nullptr) << row;
        EXPECT_EQ(Cell(g, row, 32), nullptr) << row;
    }
    EXPECT_EQ(Cell(g, 27, 0), nullptr);
    // Every shapeid is distinct; 9 is none of them.
    std::map<double, int> ids;
    for (int row = 1; row <= 26; ++row) ids[CellReal(g, row, 0)]++;
    EXPECT_EQ(ids.size(), 26u);
    EXPECT_EQ(ids.count(9), 0u);
}

TEST_F(ShapeModel, TheGuideIsDrawnRowByRowAtTwoFramesWithItsHeading)
{
    CInstance* g = Make(OBJ_Orsolin_1, 320, 1600);
    SetReal(g, "direction", 90);
    ExpectRows(DrawCalls(g, qvl_Object_Orsolin_1_Draw_0), GUIDE_ROWS, 90, 320, 1600);
    // One key per row: frame 30 is past it and draws the same.
    SetReal(g, "frame", 30);
    ExpectRows(DrawCalls(g, qvl_Object_Orsolin_1_Draw_0), GUIDE_ROWS, 90, 320, 1600);
    // The other placements take the heading from moddir; direction plays no part.
    CInstance* g4 = Make(OBJ_Orsolin_4, 500, 400);
    SetReal(g4, "direction", 33);
    ExpectRows(DrawCalls(g4, qvl_Object_Orsolin_4_Draw_0), GUIDE_ROWS, 90, 500, 400);
}

TEST_F(ShapeModel, ChangingATextureVariableAfterCreationLeavesTheModelAlone)
{
    CInstance* g = Make(OBJ_Orsolin_2);
    SetReal(g, "tex_pony_horn", 85);
    auto made = DrawCalls(g, qvl_Object_Orsolin_2_Draw_0);
    ASSERT_GT(made.size(), 2u);
    EXPECT_EQ(made[2], "background_get_texture(89)");
}

TEST_F(ShapeModel, PoseBetweenKeysIsInterpolatedColumnByColumn)
{
    CInstance* g = Make(OBJ_Orsolin_2, 0, 0);
    SetReal(g, "maxshape", 1);
    // Row 1 gets a second key at frame 10: x offset 0 -> 4, x size 2 -> 6, turn 0 -> 90, tilt 135 -> 35.
    Put(g, 1, 8, 1);
    for (int column = 16; column < 32; ++column) Put(g, 1, column + 16, CellReal(g, 1, column));
    Put(g, 1, 32, 10);
    Put(g, 1, 35, 4);
    Put(g, 1, 38, 6);
    Put(g, 1, 43, 90);
    Put(g, 1, 45, 35);
    struct Case {
        double frame;
        std::string rotx, rotz, offset, cone;
    };
    const Case cases[] = {
        {0, "135", "0", "0,-5.5,11.6", "-1,-1,3,1,1,0"},
        {5, "85", "45", "2,-5.5,11.6", "-2,-1,3,2,1,0"},  // halfway
        {2.5, "110", "22.5", "1,-5.5,11.6", "-1.5,-1,3,1.5,1,0"},
        {10, "35", "90", "4,-5.5,11.6", "-3,-1,3,3,1,0"},  // key 1 itself
        {12, "35", "90", "4,-5.5,11.6", "-3,-1,3,3,1,0"},  // past the last key
    };
    for (const Case& c : cases) {
        SetReal(g, "frame", c.frame);
        auto made = DrawCalls(g, qvl_Object_Orsolin_2_Draw_0);
        ASSERT_EQ(made.size(), 13u) << c.frame;
        EXPECT_EQ(made[5], "d3d_transform_add_rotation_x(" + c.rotx + ")") << c.frame;
        EXPECT_EQ(made[7], "d3d_transform_add_rotation_z(" + c.rotz + ")") << c.frame;
        EXPECT_EQ(made[8], "d3d_transform_add_translation(" + c.offset + ")") << c.frame;
        EXPECT_EQ(made[11].rfind("d3d_draw_cone(" + c.cone + ",", 0), 0u) << made[11] << " at " << c.frame;
    }
    // A frame exactly epsilon past key 0 is not that key (the test is strict): it lies between keys 0 and 1.
    double saved = g_MathEpsilon;
    g_MathEpsilon = 0.5;
    SetReal(g, "frame", 0.5);
    auto made = DrawCalls(g, qvl_Object_Orsolin_2_Draw_0);
    g_MathEpsilon = saved;
    ASSERT_EQ(made.size(), 13u);
    EXPECT_NE(made[8], "d3d_transform_add_translation(0,-5.5,11.6)");
    EXPECT_NE(made[7], "d3d_transform_add_rotation_z(0)");
}

TEST_F(ShapeModel, AStyleWithoutTheShapesOwnTurnLeavesOutThatRotation)
{
    CInstance* g = Make(OBJ_Orsolin_2, 0, 0);
    SetReal(g, "maxshape", 10);  // row 10, hair 1, is turned by 135
    auto made = DrawCalls(g, [](CInstance* self, CInstance* other) { Game::ShapeModelRenderer(self, other, 45, {.turn = false}); });
    ASSERT_EQ(made.size(), 2u + 10 * 10);
    const auto row10 = std::vector<std::string>(made.end() - 10, made.end());
    EXPECT_EQ(row10[4], "d3d_transform_add_translation(0,0,0.75)");
    EXPECT_EQ(row10[5], "d3d_transform_add_translation(0,-3.5,12.5)");
    EXPECT_EQ(row10[6], "d3d_transform_add_rotation_z(45)");
}

TEST_F(ShapeModel, AStyleWithAModelWideScaleStretchesOffsetsAndSizes)
{
    CInstance* g = Make(OBJ_Orsolin_2, 0, 0);
    SetReal(g, "maxshape", 1);
    auto scaled = [&] {
        return DrawCalls(g, [](CInstance* self, CInstance* other) { Game::ShapeModelRenderer(self, other, 0, {.scale = true}); });
    };
    // Row 0's sizes (1, 1, 1) draw what the plain style draws.
    EXPECT_EQ(scaled(), DrawCalls(g, qvl_Object_Orsolin_2_Draw_0));
    // Scale (2, 1, 3): the horn's offset (0, -5.5, 11.6) and size (2, 2, 3) stretch; its pivot follows.
    Put(g, 0, 22, 2);
    Put(g, 0, 24, 3);
    auto made = scaled();
    ASSERT_EQ(made.size(), 13u);
    EXPECT_EQ(made[4], "d3d_transform_add_translation(0,0,-4.5)");
    EXPECT_EQ(made[6], "d3d_transform_add_translation(0,0,4.5)");
    EXPECT_EQ(made[8], "d3d_transform_add_translation(0,-5.5," + Num(11.6 * 3) + ")");
    EXPECT_EQ(made[11].rfind("d3d_draw_cone(-2,-1,9,2,1,0,", 0), 0u) << made[11];
}

TEST_F(ShapeModel, RowsHiddenTypedAndTexturedByTheirColumns)
{
    CInstance* g = Make(OBJ_Orsolin_2, 0, 0);
    auto made = [&] { return DrawCalls(g, qvl_Object_Orsolin_2_Draw_0); };
    auto count = [](const std::vector<std::string>& calls, const std::string& prefix) {
        int n = 0;
        for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    };
    // maxshape 2.5 draws rows 1 and 2; 0 draws nothing and touches no transform.
    SetReal(g, "maxshape", 2.5);
    EXPECT_EQ(made().size(), 2u + 22u);
    SetReal(g, "maxshape", 0);
    EXPECT_EQ(made(), (std::vector<std::string>{"draw_get_color()", "draw_get_alpha()"}));
    SetReal(g, "maxshape", 1);
    // hidden 0.6 is skipped without a call; 0.5 is drawn.
    Put(g, 1, 3, 0.6);
    EXPECT_EQ(made().size(), 2u);
    Put(g, 1, 3, 0.5);
    EXPECT_EQ(made().size(), 13u);
    // shapetype 2.9 is the textured triangle; 7 builds and resets the transform and draws nothing.
    Put(g, 1, 1, 2.9);
    auto triangle = made();
    EXPECT_EQ(count(triangle, "d3d_primitive_begin_texture(4,ptr "), 1);
    EXPECT_EQ(count(triangle, "d3d_vertex_normal_texture("), 3);
    EXPECT_EQ(count(triangle, "d3d_vertex_normal_texture(0,0,3,0,1,0,0.5,0)"), 1);
    EXPECT_EQ(count(triangle, "d3d_vertex_normal_texture(-1,0,0,0,1,0,0,1)"), 1);
    EXPECT_EQ(count(triangle, "d3d_primitive_end()"), 1);
    Put(g, 1, 1, 7);
    auto nothing = made();
    EXPECT_EQ(nothing.size(), 12u);
    EXPECT_EQ(nothing.back(), "d3d_transform_set_identity()");
    // A wall ignores ysize.
    Put(g, 1, 1, 1);
    EXPECT_EQ(count(made(), "d3d_draw_wall(-1,0,3,1,0,0,ptr "), 1);
    // texindex -1 takes row 0's texture; with row 0's -1 too the shape is drawn with -1.
    Put(g, 1, 1, 3);
    Put(g, 1, 5, -1);
    Put(g, 0, 5, 4);
    EXPECT_EQ(made()[2], "background_get_texture(4)");
    Put(g, 0, 5, -1);
    auto untextured = made();
    EXPECT_EQ(count(untextured, "background_get_texture("), 0);
    EXPECT_EQ(count(untextured, "d3d_draw_block(-1,-1,3,1,1,0,-1,1,1)"), 1);
    // A sprite texture runs through sprite 13's four sub-images once every 30 frames.
    Put(g, 1, 5, 13);
    Put(g, 1, 9, 1);
    Put(g, 1, 10, 30);
    for (auto [frame, sub] : {std::pair{15.0, "2"}, {45.0, "2"}, {29.9, "3"}, {0.0, "0"}}) {
        SetReal(g, "frame", frame);
        auto sprite = made();
        EXPECT_EQ(count(sprite, "sprite_get_number(13)"), 1) << frame;
        EXPECT_EQ(count(sprite, std::string("sprite_get_texture(13,") + sub + ")"), 1) << frame;
    }
}

// Each form of the draw reads of a key only the angles that its transform applies: a model whose rows end
// after the last column that its form reads draws as the whole model does; a row that ends before it is
// the array read's error.
TEST_F(ShapeModel, EachFormReadsOnlyTheKeyColumnsItDrawsWith)
{
    auto cut = [](CInstance* inst, int last) { CutRows(inst, last, last); };
    const struct {
        int object;
        TCompiledEvent draw;
        int columns;  // past the last key column that the form reads
    } forms[] = {
        {OBJ_Nightmare_NPC, qvl_Object_Nightmare_NPC_Draw_0, 25},                // offsets and sizes only
        {OBJ_Nightmare_Endwrath_NPC, qvl_Object_Nightmare_Endwrath_NPC_Draw_0, 25},
        {OBJ_Orsolin_NPC, qvl_Object_Orsolin_NPC_Draw_0, 30},                    // the turn and the tilt about x
    };
    for (const auto& form : forms) {
        CInstance* inst = Make(form.object, 100, 200);
        SetReal(inst, "direction", 30);
        auto whole = DrawCalls(inst, form.draw);
        cut(inst, form.columns);
        EXPECT_EQ(DrawCalls(inst, form.draw), whole) << form.object;
        cut(inst, form.columns - 1);
        std::string message = "second index out of bounds request 1," + std::to_string(form.columns - 1) +
                              " maximum size is " + std::to_string(form.columns - 1);
        RUNNER_EXPECT_EXIT(form.draw(inst, inst), 1, message);
    }
}

TEST_F(ShapeModel, TheDrawColourAndAlphaAreRestored)
{
    CInstance* g = Make(OBJ_Orsolin_2, 0, 0);
    for (double maxshape : {0.0, 26.0}) {
        SetReal(g, "maxshape", maxshape);
        Draw_SetColour(255);
        Draw_SetAlpha(0.5f);
        double alpha = Game::Call(g, g, BI_draw_get_alpha);
        qvl_Object_Orsolin_2_Draw_0(g, g);
        EXPECT_EQ(Game::Call(g, g, BI_draw_get_color), 255) << maxshape;
        EXPECT_EQ(Game::Call(g, g, BI_draw_get_alpha), alpha) << maxshape;
    }
}

TEST_F(ShapeModel, ThePlayersModelRecordAndDrawing)
{
    CInstance* p = First(OBJ_obj_player);
    ASSERT_NE(p, nullptr);
    // The game start leaves the player at z -1; the rows are checked for a model standing on z 0.
    SetReal(p, "z", 0);
    EXPECT_EQ(Real(p, "maxshape"), 16);
    EXPECT_EQ(Real(p, "version"), 1.68);
    EXPECT_EQ(CellText(p, 1, 2), "pony neck");
    EXPECT_EQ(CellText(p, 16, 2), "pony bow 2");
    EXPECT_EQ(CellReal(p, 0, 5), -1);
    EXPECT_EQ(CellReal(p, 2, 5), 76);
    EXPECT_EQ(CellReal(p, 15, 5), 79);
    EXPECT_EQ(CellReal(p, 4, 11), 0);
    EXPECT_EQ(CellReal(p, 12, 29), -45);
    EXPECT_EQ(Cell(p, 17, 0), nullptr);
    // The draw turns the model by direction + 270, unwrapped, and draws the sixteen blocks.
    SetReal(p, "direction", 350);
    double x = Real(p, "x"), y = Real(p, "y");
    for (double frame : {0.0, 12.5, 59.0}) {
        SetReal(p, "frame", frame);
        ExpectRows(DrawCalls(p, qvl_Object_obj_player_Draw_0), PLAYER_ROWS, 620, x, y);
    }
    EXPECT_EQ(Real(p, "moddir"), 620);
}

// The player's model takes a key when `frame` lies within the epsilon of its frame, a difference of
// exactly the epsilon included (the guide's model, above, leaves that bound out).
TEST_F(ShapeModel, ThePlayersModelTakesAKeyAtADifferenceOfExactlyTheEpsilon)
{
    CInstance* p = First(OBJ_obj_player);
    ASSERT_NE(p, nullptr);
    SetReal(p, "maxshape", 1);
    // Row 1, the neck at (0, -2.5, 6), gets a second key at frame 10 with x offset 4.
    Put(p, 1, 8, 1);
    for (int column = 16; column < 32; ++column) Put(p, 1, column + 16, CellReal(p, 1, column));
    Put(p, 1, 32, 10);
    Put(p, 1, 35, 4);
    const struct {
        double frame;
        const char* offset;
    } cases[] = {
        {0.5, "0,-2.5,6"},  // exactly the epsilon past key 0: key 0
        {9.5, "4,-2.5,6"},  // exactly the epsilon before key 1: key 1
        {2.5, "1,-2.5,6"},  // between them: interpolated
    };
    double saved = g_MathEpsilon;
    g_MathEpsilon = 0.5;
    for (const auto& c : cases) {
        SetReal(p, "frame", c.frame);
        auto made = DrawCalls(p, qvl_Object_obj_player_Draw_0);
        EXPECT_EQ(made.size(), 13u) << c.frame;
        if (made.size() > 8) {
            EXPECT_EQ(made[8], std::string("d3d_transform_add_translation(") + c.offset + ")") << c.frame;
        }
    }
    g_MathEpsilon = saved;
}

// ---------------------------------------------------------------------------------------------------
// The animation step
// ---------------------------------------------------------------------------------------------------

class Animation : public ShapeModel {
protected:
    struct State {
        double playanim, loopanim, playdir, playbf, animspeed, maxframe, frame;
    };
    void Set(CInstance* g, const State& s)
    {
        SetReal(g, "playanim", s.playanim);
        SetReal(g, "loopanim", s.loopanim);
        SetReal(g, "playdir", s.playdir);
        SetReal(g, "playbf", s.playbf);
        SetReal(g, "animspeed", s.animspeed);
        SetReal(g, "maxframe", s.maxframe);
        SetReal(g, "frame", s.frame);
    }
};

TEST_F(Animation, OneStepFromEachState)
{
    CInstance* g = Make(OBJ_Orsolin_2);
    struct Case {
        const char* what;
        State before;
        double frame, playdir, playanim;
    };
    const Case cases[] = {
        {"create values stay", {0, 1, 1, 0, 1, 59, 0}, 0, 1, 0},
        {"forward looping", {1, 1, 1, 0, 1, 59, 10}, 11, 1, 1},
        {"forward overshoot lands on maxframe", {1, 1, 1, 0, 1, 59, 58.5}, 59, 1, 1},
        {"forward looping wraps at the end", {1, 1, 1, 0, 1, 59, 59}, 0, 1, 1},
        {"forward back-and-forth turns at the end", {1, 1, 1, 1, 1, 59, 59}, 59, -1, 1},
        {"above maxframe pulled back", {1, 1, 1, 0, 1, 59, 80}, 59, 1, 1},
        {"playdir 0 plays backward", {1, 1, 0, 0, 1, 59, 10}, 9, 0, 1},
        {"playdir 2 plays backward", {1, 1, 2, 0, 1, 59, 10}, 9, 2, 1},
        {"backward overshoot lands on 0", {1, 1, -1, 0, 1, 59, 0.4}, 0, -1, 1},
        {"backward looping wraps to maxframe", {1, 1, -1, 0, 1, 59, 0}, 59, -1, 1},
        {"backward back-and-forth turns at 0", {1, 1, -1, 1, 1, 59, 0}, 0, 1, 1},
        {"one-shot stops on reaching the end", {1, 0, 1, 0, 1, 59, 58}, 59, 1, 0},
        {"one-shot back-and-forth turns on reaching the end", {1, 0, 1, 1, 1, 59, 58}, 59, -1, 1},
        {"stopped one-shot at the end still turns", {0, 0, 1, 1, 1, 59, 59}, 59, -1, 0},
        {"stopped backward one-shot at 0 turns and stays off", {0, 0, -1, 1, 1, 59, 0}, 0, 1, 0},
        {"backward one-shot stops at 0", {1, 0, -1, 0, 1, 59, 1}, 0, -1, 0},
        {"animspeed 0 at the end stops a one-shot", {1, 0, 1, 0, 0, 59, 59}, 59, 1, 0},
        {"negative speed forward has no lower bound", {1, 1, 1, 0, -1, 59, 0.5}, -0.5, 1, 1},
        {"negative speed backward has no upper bound", {1, 1, -1, 0, -1, 59, 59}, 60, -1, 1},
    };
    for (const Case& c : cases) {
        Set(g, c.before);
        Game::ShapeModel_Animate(g);
        EXPECT_EQ(Real(g, "frame"), c.frame) << c.what;
        EXPECT_EQ(Real(g, "playdir"), c.playdir) << c.what;
        EXPECT_EQ(Real(g, "playanim"), c.playanim) << c.what;
    }
}

TEST_F(Animation, EpsilonBoundsOfTheTests)
{
    CInstance* g = Make(OBJ_Orsolin_2);
    double saved = g_MathEpsilon;
    g_MathEpsilon = 0.5;
    // 58.5 against 59 differs by exactly epsilon: not at the end, so it moves on.
    Set(g, {1, 1, 1, 0, 1, 59, 58.5});
    Game::ShapeModel_Animate(g);
    EXPECT_EQ(Real(g, "frame"), 59);
    // playdir 1.5 lies exactly epsilon from 1: still forward.
    Set(g, {1, 1, 1.5, 0, 1, 59, 10});
    Game::ShapeModel_Animate(g);
    EXPECT_EQ(Real(g, "frame"), 11);
    // frame 0.5 lies exactly epsilon from 0: at the start, so backward looping wraps to maxframe.
    Set(g, {1, 1, -1, 0, 1, 59, 0.5});
    Game::ShapeModel_Animate(g);
    EXPECT_EQ(Real(g, "frame"), 59);
    // A backward one-shot at 0.5 stops there.
    Set(g, {1, 0, -1, 0, 0, 59, 0.5});
    Game::ShapeModel_Animate(g);
    EXPECT_EQ(Real(g, "playanim"), 0);
    g_MathEpsilon = saved;
}

TEST_F(Animation, CycleLengths)
{
    CInstance* g = Make(OBJ_Orsolin_2);
    struct Case {
        double loopanim, playbf;
        int steps;  // until the state first repeats (looping) or playback stops (one-shot)
    };
    for (Case c : {Case{1, 0, 60}, Case{1, 1, 120}, Case{0, 0, 59}, Case{0, 1, 118}}) {
        Set(g, {1, c.loopanim, 1, c.playbf, 1, 59, 0});
        int steps = 0;
        do {
            Game::ShapeModel_Animate(g);
            ++steps;
        } while (steps < 500 && !(Real(g, "frame") == 0 && Real(g, "playdir") == 1) && Real(g, "playanim") == 1);
        EXPECT_EQ(steps, c.steps) << c.loopanim << " " << c.playbf;
    }
}

// While the animation plays, a frame or last frame that is not a number is handed to `min` or `max`,
// which ends the game with their report of an argument of the wrong kind; stopped, nothing reads them.
TEST_F(Animation, PlayingWithAFrameThatIsNotANumberIsAnArgumentError)
{
    CInstance* g = Make(OBJ_Orsolin_2);
    struct Case {
        const char* what;
        State state;
        int slot;
    };
    const Case cases[] = {
        {"frame forward", {1, 1, 1, 0, 1, 59, 0}, SLOT_frame},
        {"maxframe forward", {1, 1, 1, 0, 1, 59, 0}, SLOT_maxframe},
        {"frame backward", {1, 0, -1, 0, 1, 59, 5}, SLOT_frame},
    };
    for (const Case& c : cases) {
        Set(g, c.state);
        Value_SetString(&GameLink_InstanceSlots(g)[c.slot], "ten");
        RUNNER_EXPECT_EXIT(Game::ShapeModel_Animate(g), 1, "argument [0-9] incorrect type expecting a Number\n")
            << c.what;
    }
    Set(g, {0, 1, 1, 0, 1, 59, 0});
    Value_SetString(&GameLink_InstanceSlots(g)[SLOT_frame], "ten");
    Game::ShapeModel_Animate(g);
    EXPECT_TRUE(Value_IsString(&GameLink_InstanceSlots(g)[SLOT_frame]));
}
