// The props: their model records, the draw calls of their models against rows quoted from their
// models, and their story effects: the crank and the red gem taken, the well's two conversations and
// its trophy after six tables, the tables eaten, and voice line 45 stopped by a touch.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "DeathTest.h"
#include "Fixtures.h"

using ModelDraws::CallText;

namespace {

// Texture handles differ from run to run: every "ptr <n>" argument reads "tex".
std::string WithoutHandles(const std::string& call)
{
    // Being static, the pattern is compiled on the first call and reused by later ones. The
    // optional minus sign covers negative handles: "ptr -1" and "ptr 57" both become "tex", while
    // the other arguments keep their text.
    static const std::regex handle("ptr -?[0-9]+");
    return std::regex_replace(call, handle, "tex");
}

}  // namespace

// The tests watch a prop in two ways: Made runs a single event by hand and returns just the calls
// of that run, while a test of a whole frame calls Step and reads Calls() afterwards, where the
// calls of the other instances stand too. HasRun serves both, since it looks for a run anywhere in
// the list.
class Props : public TestLevelFixture {
protected:
    // The new instance, or null when its create event removed it.
    CInstance* Make(int object, double x = 600, double y = 700)
    {
        // Instance_Create gives an id, and the lookup turns it into the instance. No expectation
        // guards the result here, because null is a valid answer: the crank and the gem remove
        // themselves on creation when their flag is set. A caller that needs the instance has to
        // assert it.
        return Variable_FindReadTarget(Instance_Create(float(x), float(y), object));
    }

    // The builtin calls that one run of an event makes, texture handles read as "tex".
    std::vector<std::string> Made(CInstance* inst, void (*event)(CInstance*, CInstance*), CInstance* other = nullptr)
    {
        // The record may already hold calls of the last step, so its length is noted first and the
        // copy begins there. Counting by index also stays valid while the event appends to the
        // record.
        size_t before = Calls().size();
        // Without an other, the instance is its own other, as in a draw event. A collision or
        // interaction event has to be given the player.
        event(inst, other != nullptr ? other : inst);
        std::vector<std::string> made;
        for (size_t i = before; i < Calls().size(); ++i) made.push_back(WithoutHandles(CallText(Calls()[i])));
        return made;
    }

    // True when the calls hold the expected ones as one unbroken run.
    static bool HasRun(const std::vector<std::string>& calls, const std::vector<std::string>& run)
    {
        // The order and the full text of each call have to match, with nothing in between; a
        // single extra call inside the run makes it false. An empty run is found in a list that
        // isn't empty, so it would prove nothing.
        return std::search(calls.begin(), calls.end(), run.begin(), run.end()) != calls.end();
    }
};

// ---------------------------------------------------------------------------------------------------
// Models and their drawing
// ---------------------------------------------------------------------------------------------------

TEST_F(Props, CreateEventsWriteTheQuotedModelCells)
{
    // Row 0 describes the whole model and the shapes begin at row 1. The draw tests show what
    // several columns feed: 5 the background number, 19 to 21 the offset in x, y and z, 22 to 24
    // the sizes, 29 and 30 the turns about x and y. The crank's 2 in [1,19], for instance, comes
    // back as the 2 in its translation (2,-1.5,0).
    struct CellCase {
        int object, row, column;
        double value;
    };
    const CellCase cells[] = {
        // Ladder: scale 2 in row 0, the second rail's link 8 and tilt, the texture copies.
        {OBJ_PTL_Ladder, 0, 22, 2}, {OBJ_PTL_Ladder, 0, 5, -1}, {OBJ_PTL_Ladder, 7, 0, 8},
        {OBJ_PTL_Ladder, 7, 29, 27.5}, {OBJ_PTL_Ladder, 7, 24, 10.25}, {OBJ_PTL_Ladder, 3, 21, 4},
        {OBJ_PTL_Ladder, 6, 11, 1}, {OBJ_PTL_Ladder, 5, 11, 0}, {OBJ_PTL_Ladder, 4, 5, 73},
        // Box: link 3 of the slab, its texture 75 and thickness.
        {OBJ_Cardboard_Box_Object, 2, 0, 3}, {OBJ_Cardboard_Box_Object, 2, 5, 75}, {OBJ_Cardboard_Box_Object, 2, 24, 0.1},
        // Crank: the handle's texture and offset, the cog's.
        {OBJ_The_CRANK, 1, 5, 98}, {OBJ_The_CRANK, 1, 19, 2}, {OBJ_The_CRANK, 3, 20, 1.5}, {OBJ_The_CRANK, 2, 22, 5},
        // Well: scale 4, "base 2" with link 7 and its turn about y, the rope.
        {OBJ_Well_Object, 0, 24, 4}, {OBJ_Well_Object, 3, 0, 7}, {OBJ_Well_Object, 3, 30, 90},
        {OBJ_Well_Object, 3, 19, -7.7}, {OBJ_Well_Object, 7, 5, 105}, {OBJ_Well_Object, 2, 24, 2.05},
        // Gem: scale 3, an open cone of seven steps flipped by 180.
        {OBJ_Red_Gem, 0, 23, 3}, {OBJ_Red_Gem, 1, 1, 6}, {OBJ_Red_Gem, 1, 6, 0}, {OBJ_Red_Gem, 1, 7, 7},
        {OBJ_Red_Gem, 1, 29, 180}, {OBJ_Red_Gem, 1, 24, 3.5},
        // Random box, tables, podium, clothesline.
        {OBJ_Random_Box, 1, 22, 24}, {OBJ_Random_Box, 0, 22, 1},
        {OBJ_Table, 8, 1, 5}, {OBJ_Table, 8, 21, 3.55}, {OBJ_Table, 7, 24, 0.06}, {OBJ_Table, 0, 22, 2},
        {OBJ_Table_Eaten, 6, 5, 103}, {OBJ_Empty_Table, 4, 20, -2},
        {OBJ_Podium, 0, 24, 1.5}, {OBJ_Podium, 2, 29, 16}, {OBJ_Podium, 2, 21, 4.45},
        {OBJ_Clothesline_Decor, 0, 22, 2}, {OBJ_Clothesline_Decor, 0, 23, 1}, {OBJ_Clothesline_Decor, 3, 22, 20.35},
        {OBJ_Clothesline_Decor, 6, 5, 101},
    };
    // Each cell is read from a new instance on which no event has been run by hand, so the value
    // is what creation left there. The comparison of the reals is exact.
    for (const CellCase& c : cells) {
        CInstance* inst = Make(c.object);
        ASSERT_NE(inst, nullptr) << c.object;
        EXPECT_EQ(CellReal(inst, c.row, c.column), c.value) << "object " << c.object << " [" << c.row << "," << c.column << "]";
    }
    struct Shape {
        int object;
        // The index of the last row. As row 0 is the whole model and draws nothing, it is also the
        // number of shapes: the well's 7 gives the seven shapes that its draw test counts.
        double maxshape;
    };
    for (Shape s : {Shape{OBJ_PTL_Ladder, 7}, {OBJ_Cardboard_Box_Object, 2}, {OBJ_The_CRANK, 3}, {OBJ_Well_Object, 7},
                    {OBJ_Red_Gem, 1}, {OBJ_Random_Box, 1}, {OBJ_Table, 8}, {OBJ_Table_Eaten, 7}, {OBJ_Empty_Table, 5},
                    {OBJ_Podium, 2}, {OBJ_Clothesline_Decor, 6}}) {
        CInstance* inst = Make(s.object);
        EXPECT_EQ(Real(inst, "maxshape"), s.maxshape) << s.object;
        EXPECT_EQ(Real(inst, "version"), 1.68) << s.object;
        EXPECT_EQ(Real(inst, "maxframe"), 59) << s.object;
        EXPECT_EQ(CellText(inst, 0, 2), "all") << s.object;
        // The bound is included: for the ladder's 7 this visits rows 0 to 7, eight in all. Column
        // 31 being there means that a row has its full 32 columns, and the check after the loop
        // shows that no row follows the last one.
        for (int row = 0; row <= s.maxshape; ++row) {
            EXPECT_EQ(CellReal(inst, row, 12), 0) << s.object << " row " << row;
            EXPECT_NE(Cell(inst, row, 31), nullptr) << s.object << " row " << row;
        }
        EXPECT_EQ(Cell(inst, int(s.maxshape) + 1, 0), nullptr) << s.object;
    }
    CInstance* well = Make(OBJ_Well_Object);
    EXPECT_EQ(CellText(well, 6, 2), "Hangpole");
    EXPECT_EQ(Real(well, "eaten"), 0);
    EXPECT_EQ(Real(well, "tex_base_1"), 95);
    CInstance* line = Make(OBJ_Clothesline_Decor);
    EXPECT_EQ(CellText(line, 3, 2), "Horizontal Pole");
    EXPECT_EQ(CellText(Make(OBJ_Random_Box), 1, 4), "textures\\wood1.bmp");
    // The eaten table sets no food texture.
    EXPECT_EQ(Real(Make(OBJ_Table), "tex_food"), 101);
    EXPECT_NE(Real(Make(OBJ_Table_Eaten), "tex_food"), 101);
}

TEST_F(Props, OneFrameOfTheWellDrawsItsQuotedShapes)
{
    // At (0,0) and direction 0 the placing calls are rotation 0 and translation (0,0,0), so the
    // other numbers in the quoted runs come from the model alone. The "base 2" offset, for
    // example, is cell [3,19] times the scale: -7.7 * 4 = -30.8.
    CInstance* well = Make(OBJ_Well_Object, 0, 0);
    ASSERT_NE(well, nullptr);
    // A step draws everything in the room, so the list also holds the calls of other instances.
    // That is why the shapes are searched for as runs and not at fixed places.
    Step();
    std::vector<std::string> frame;
    for (const auto& call : Calls()) frame.push_back(WithoutHandles(CallText(call)));
    // "base 2": turned 90 degrees about y around height 1, moved to (-30.8, 0, 39.6), a cylinder 4, 4, 2.
    EXPECT_TRUE(HasRun(frame, {"background_get_texture(103)", "d3d_transform_set_identity()",
                               "d3d_transform_add_translation(0,0,-1)", "d3d_transform_add_rotation_y(90)",
                               "d3d_transform_add_translation(0,0,1)", "d3d_transform_add_translation(-30.8,0,39.6)",
                               "d3d_transform_add_rotation_z(0)", "d3d_transform_add_translation(0,0,0)",
                               "d3d_draw_cylinder(-4,-4,2,4,4,0,tex,1,1,1,24)", "d3d_transform_set_identity()"}));
    // The cross pole spans x from -29.8 to 29.8 at heights 39.2 to 41.2.
    EXPECT_TRUE(HasRun(frame, {"d3d_transform_add_translation(0,0,39.2)", "d3d_transform_add_rotation_z(0)",
                               "d3d_transform_add_translation(0,0,0)", "d3d_draw_block(-29.8,-1,2,29.8,1,0,tex,1,1)"}));
    // The rope spans heights 0 to 40; the base ring is 30 across.
    EXPECT_TRUE(HasRun(frame, {"background_get_texture(105)", "d3d_transform_set_identity()",
                               "d3d_transform_add_translation(0,0,-20)", "d3d_transform_add_rotation_y(0)",
                               "d3d_transform_add_translation(0,0,20)", "d3d_transform_add_translation(0,0,0)",
                               "d3d_transform_add_rotation_z(0)", "d3d_transform_add_translation(0,0,0)",
                               "d3d_draw_cylinder(-1,-1,40,1,1,0,tex,1,1,1,24)"}));
    EXPECT_TRUE(HasRun(frame, {"d3d_draw_cylinder(-30,-30,8,30,30,0,tex,1,1,1,24)"}));
    // A turned, placed well: the whole draw is two reads and ten calls per shape, no rotation about x.
    SetReal(well, "direction", 90);
    // Two coordinates and the direction now differ from the first half: x 40, y still 0, and a
    // quarter turn. Both must show up in the placing calls of every shape.
    SetReal(well, "x", 40);
    auto made = Made(well, qvl_Object_Well_Object_Draw_0);
    // 2 + 7 * 10 = 72 calls. The size is asserted first because fixed places are read next. Shape
    // 1 starts at index 2 with its texture and the identity; its turn about y takes 4 to 6, its
    // offset 7, so the instance's direction stands at 8 and its position at 9. Direction before
    // position means that the well turns on the spot and is then moved.
    ASSERT_EQ(made.size(), 2u + 7 * 10);
    EXPECT_EQ(made[8], "d3d_transform_add_rotation_z(90)");
    EXPECT_EQ(made[9], "d3d_transform_add_translation(40,0,0)");
    EXPECT_EQ(std::count_if(made.begin(), made.end(), [](const std::string& c) { return c.find("rotation_x") != std::string::npos; }), 0);
}

TEST_F(Props, OneFrameOfATableDrawsItsQuotedShapes)
{
    // A position and direction other than the defaults, set before the step, so that the frame
    // shows the table both turned and moved.
    CInstance* table = Make(OBJ_Table, 300, 400);
    ASSERT_NE(table, nullptr);
    SetReal(table, "direction", 90);
    Step();
    std::vector<std::string> frame;
    for (const auto& call : Calls()) frame.push_back(WithoutHandles(CallText(call)));
    // One shape of the table as its seven calls. Unlike the well's ten there is no turn of the
    // shape itself, which would take three more. The offset comes before the instance's rotation,
    // so it is given in the table's own axes and stays the same whatever way the table faces.
    auto shape = [](const std::string& background, const std::string& offset, const std::string& primitive) {
        return std::vector<std::string>{"background_get_texture(" + background + ")", "d3d_transform_set_identity()",
                                        "d3d_transform_add_translation(" + offset + ")", "d3d_transform_add_rotation_z(90)",
                                        "d3d_transform_add_translation(300,400,0)", primitive, "d3d_transform_set_identity()"};
    };
    // The heights fit together: the legs reach from 0 to 6, the top from 6 to 8, and the two
    // cylinders start at 8. Offsets and heights are cells times the scale of 2: the ellipsoid's
    // 7.1 is 3.55 * 2, the flat cylinder's 0.12 is 0.06 * 2.
    EXPECT_TRUE(HasRun(frame, shape("72", "0,0,6", "d3d_draw_block(-10,-5,2,10,5,0,tex,1,1)")));
    EXPECT_TRUE(HasRun(frame, shape("72", "-9,-4,0", "d3d_draw_block(-1,-1,6,1,1,0,tex,1,1)")));
    EXPECT_TRUE(HasRun(frame, shape("103", "5.2,0,8", "d3d_draw_cylinder(-0.5,-0.5,1.5,0.5,0.5,0,tex,1,1,1,24)")));
    EXPECT_TRUE(HasRun(frame, shape("112", "-5.3,0,8", "d3d_draw_cylinder(-2,-2,0.12,2,2,0,tex,1,1,1,24)")));
    EXPECT_TRUE(HasRun(frame, shape("101", "-5.3,0,7.1", "d3d_draw_ellipsoid(-1,-1,2,1,1,0,tex,1,1,24)")));
    // The eaten table is the same drawing without the food, the empty table without cup and plate.
    SetReal(table, "direction", 0);
    // All three are drawn at (300,400) facing 0, so their placing calls are the same text and the
    // lists can be compared call by call.
    auto laid = Made(table, qvl_Object_Table_Draw_0);
    auto eaten = Made(Make(OBJ_Table_Eaten, 300, 400), qvl_Object_Table_Eaten_Draw_0);
    auto bare = Made(Make(OBJ_Empty_Table, 300, 400), qvl_Object_Empty_Table_Draw_0);
    // Two reads and seven calls a shape: 58 for the laid table, 51 for the eaten one, 37 for the
    // empty one. This one is an assertion because the comparison below steps back seven calls from
    // the end of laid.
    ASSERT_EQ(laid.size(), 2u + 8 * 7);
    EXPECT_EQ(eaten.size(), 2u + 7 * 7);
    EXPECT_EQ(bare.size(), 2u + 5 * 7);
    // The two leading reads are left out on both sides, and the last shape, which is the food, on
    // the laid side. That leaves 49 calls each, so the food has to stay the last row of the laid
    // table for this to hold.
    EXPECT_EQ(std::vector<std::string>(eaten.begin() + 2, eaten.end()),
              std::vector<std::string>(laid.begin() + 2, laid.end() - 7));
}

TEST_F(Props, TheOtherPropsDrawTheirQuotedShapes)
{
    // One run to be found in one event of a prop. Despite its name, draw may also be a collision
    // event, as for the touched box. The run is as short as identifies the shape and need not
    // start at the shape's first call.
    struct Case {
        const char* what;
        int object;
        void (*draw)(CInstance*, CInstance*);
        std::vector<std::string> run;
    };
    // The expected numbers are cells after scaling, for a prop at Make's default place (600,700).
    // The podium's plate is lifted by 4.45 * 1.5 = 6.675. A turn goes about half the scaled
    // height: the gem's cone is 3.5 * 3 = 10.5 high, so it is lowered by 5.25, turned and raised
    // again. The clothesline scales x alone: 20.35 * 2 = 40.7, drawn from -20.35 to 20.35.
    const Case cases[] = {
        {"random box: no chain", OBJ_Random_Box, qvl_Object_Random_Box_Draw_0,
         {"d3d_transform_set_identity()", "d3d_transform_add_rotation_z(0)", "d3d_transform_add_translation(600,700,0)",
          "d3d_draw_block(-12,-7,9,12,7,0,tex,1,1)", "d3d_transform_set_identity()"}},
        {"ladder: third rung at twice its size", OBJ_PTL_Ladder, qvl_Object_PTL_Ladder_Draw_0,
         {"d3d_transform_add_translation(0,0,-0.5)", "d3d_transform_add_rotation_x(0)",
          "d3d_transform_add_translation(0,0,0.5)", "d3d_transform_add_translation(0,4,8)", "d3d_transform_add_rotation_z(0)", "d3d_transform_add_translation(600,700,0)",
          "d3d_draw_block(-3,-1,1,3,1,0,tex,1,1)"}},
        {"ladder: a rail tilted about its middle", OBJ_PTL_Ladder, qvl_Object_PTL_Ladder_Draw_0,
         {"d3d_transform_add_translation(0,0,-10.25)", "d3d_transform_add_rotation_x(27.5)",
          "d3d_transform_add_translation(0,0,10.25)", "d3d_transform_add_translation(3,4.2,-1.5)",
          "d3d_transform_add_rotation_z(0)", "d3d_transform_add_translation(600,700,0)",
          "d3d_draw_block(-0.5,-1.5,20.5,0.5,1.5,0,tex,1,1)"}},
        {"box: the slab lifted by its z offset only", OBJ_Cardboard_Box_Object, qvl_Object_Cardboard_Box_Object_Draw_0,
         {"background_get_texture(75)", "d3d_transform_set_identity()", "d3d_transform_add_translation(0,0,5)",
          "d3d_transform_add_rotation_z(0)", "d3d_transform_add_translation(600,700,0)",
          "d3d_draw_block(-2.5,-2.5,0.1,2.5,2.5,0,tex,1,1)"}},
        {"box touched: the scaled prop drawing", OBJ_Cardboard_Box_Object, qvl_Object_Cardboard_Box_Object_Collision_5,
         {"d3d_transform_set_identity()", "d3d_transform_add_translation(0,0,-2.5)", "d3d_transform_add_rotation_x(0)",
          "d3d_transform_add_translation(0,0,2.5)", "d3d_transform_add_translation(0,0,0)",
          "d3d_transform_add_rotation_z(0)", "d3d_transform_add_translation(600,700,0)",
          "d3d_draw_block(-2.5,-2.5,5,2.5,2.5,0,tex,1,1)"}},
        {"crank: the handle, unscaled", OBJ_The_CRANK, qvl_Object_The_CRANK_Draw_0,
         {"background_get_texture(98)", "d3d_transform_set_identity()", "d3d_transform_add_translation(0,0,-0.5)",
          "d3d_transform_add_rotation_x(0)", "d3d_transform_add_translation(0,0,0.5)",
          "d3d_transform_add_translation(2,-1.5,0)", "d3d_transform_add_rotation_z(0)",
          "d3d_transform_add_translation(600,700,0)", "d3d_draw_block(-0.5,-1,1,0.5,1,0,tex,1,1)"}},
        {"gem: the flipped cone, no offset", OBJ_Red_Gem, qvl_Object_Red_Gem_Draw_0,
         {"background_get_texture(111)", "d3d_transform_set_identity()", "d3d_transform_add_translation(0,0,-5.25)",
          "d3d_transform_add_rotation_x(180)", "d3d_transform_add_translation(0,0,5.25)",
          "d3d_transform_add_rotation_z(0)", "d3d_transform_add_translation(600,700,0)",
          "d3d_draw_cone(-7.5,-7.5,10.5,7.5,7.5,0,tex,1,1,0,7)", "d3d_transform_set_identity()"}},
        {"podium: the tilted plate", OBJ_Podium, qvl_Object_Podium_Draw_0,
         {"d3d_transform_add_translation(0,0,-0.75)", "d3d_transform_add_rotation_x(16)",
          "d3d_transform_add_translation(0,0,0.75)", "d3d_transform_add_translation(0,0,6.675)",
          "d3d_transform_add_rotation_z(0)", "d3d_transform_add_translation(600,700,0)",
          "d3d_draw_block(-2.4,-2.4,1.5,2.4,2.4,0,tex,1,1)"}},
        {"podium: the pillar", OBJ_Podium, qvl_Object_Podium_Draw_0,
         {"d3d_transform_add_translation(0,0,0)", "d3d_transform_add_rotation_z(0)",
          "d3d_transform_add_translation(600,700,0)", "d3d_draw_block(-2.1,-2.1,7.5,2.1,2.1,0,tex,1,1)"}},
        {"clothesline: a pole stretched along x only", OBJ_Clothesline_Decor, qvl_Object_Clothesline_Decor_Draw_0,
         {"background_get_texture(83)", "d3d_transform_set_identity()", "d3d_transform_add_translation(20,0,0)",
          "d3d_transform_add_rotation_z(0)", "d3d_transform_add_translation(600,700,0)",
          "d3d_draw_cylinder(-0.5,-0.25,10,0.5,0.25,0,tex,1,1,1,24)"}},
        {"clothesline: the horizontal pole", OBJ_Clothesline_Decor, qvl_Object_Clothesline_Decor_Draw_0,
         {"d3d_transform_add_translation(0,0,9.65)", "d3d_transform_add_rotation_z(0)",
          "d3d_transform_add_translation(600,700,0)", "d3d_draw_block(-20.35,-0.25,0.5,20.35,0.25,0,tex,1,1)"}},
        {"clothesline: the first cone", OBJ_Clothesline_Decor, qvl_Object_Clothesline_Decor_Draw_0,
         {"background_get_texture(86)", "d3d_transform_set_identity()", "d3d_transform_add_translation(10,0,4.85)",
          "d3d_transform_add_rotation_z(0)", "d3d_transform_add_translation(600,700,0)",
          "d3d_draw_cone(-2,-0.3,5,2,0.3,0,tex,1,1,1,24)"}},
    };
    for (const Case& c : cases) {
        CInstance* inst = Make(c.object);
        ASSERT_NE(inst, nullptr) << c.what;
        // The player is passed as the other for all rows, as the touched box's collision event is
        // called with it.
        auto made = Made(inst, c.draw, player);
        EXPECT_TRUE(HasRun(made, c.run)) << c.what;
        // The first entry is read next, so a list that came out too short has to end the test
        // here.
        ASSERT_GE(made.size(), 2u) << c.what;
        EXPECT_EQ(made[0], "draw_get_color()") << c.what;
    }
    // The touched ladder draws exactly what its draw event draws.
    CInstance* ladder = Make(OBJ_PTL_Ladder);
    // Two runs on the same ladder, one with the player as the other and one with the ladder
    // itself. Equal lists therefore also show that the other has no part in the drawing. The
    // handles read as "tex" in both.
    EXPECT_EQ(Made(ladder, qvl_Object_PTL_Ladder_Collision_5, player), Made(ladder, qvl_Object_PTL_Ladder_Draw_0));
    // A texture variable changed after the create event changes nothing drawn.
    CInstance* box = Make(OBJ_Random_Box);
    SetReal(box, "tex_shape_1", 74);
    // The drawing still asks for background 73, the number in place when the box was created, and
    // not for the 74 now in the variable. To retexture a living prop it isn't enough to change the
    // variable.
    EXPECT_TRUE(HasRun(Made(box, qvl_Object_Random_Box_Draw_0), {"background_get_texture(73)"}));
}

// A scaled prop multiplies the offsets that move its shapes, and their heights, by the model's scale:
// a cell there that is not a number ends the game with the language's error for the product. A cell
// that the prop's drawing does not scale is no such product.
TEST_F(Props, AScaledPropsProductWithACellThatIsNotANumberIsAnError)
{
    // The draw event, the cell that is spoiled, and whether the drawing multiplies that cell by a
    // scale.
    struct Case {
        const char* what;
        int object;
        void (*draw)(CInstance*, CInstance*);
        int row, column;
        bool fails;
    };
    const Case cases[] = {
        {"podium: z offset times Sz", OBJ_Podium, qvl_Object_Podium_Draw_0, 2, 21, true},
        {"podium: height times Sz", OBJ_Podium, qvl_Object_Podium_Draw_0, 1, 24, true},
        {"table: y offset times Sy", OBJ_Table, qvl_Object_Table_Draw_0, 2, 20, true},
        {"well: x offset times Sx", OBJ_Well_Object, qvl_Object_Well_Object_Draw_0, 4, 19, true},
        {"podium: the x offset is not read", OBJ_Podium, qvl_Object_Podium_Draw_0, 2, 19, false},
        {"well: the y offset is not read", OBJ_Well_Object, qvl_Object_Well_Object_Draw_0, 4, 20, false},
    };
    for (const Case& c : cases) {
        CInstance* prop = Make(c.object);
        ASSERT_NE(prop, nullptr) << c.what;
        // A cell is addressed by one number, row * 32000 + column: row 2, column 21 is 64021. The
        // text goes straight into the array slot after the create event has filled it, so the prop
        // is complete except for this cell.
        Value_SetString(Value_ArrayWriteSlot(&GameLink_InstanceSlots(prop)[SLOT_shapes], c.row * 32000 + c.column), "two");
        if (c.fails) {
            // The draw has to end the program with status 1 and this message. The message is a
            // pattern, so the star of "*=" is escaped.
            RUNNER_EXPECT_EXIT(c.draw(prop, prop), 1, "invalid type for \\*=\n") << c.what;
        } else {
            // With a cell that isn't multiplied the draw has to come back and have made calls;
            // which calls is not compared.
            EXPECT_FALSE(Made(prop, c.draw).empty()) << c.what;
        }
    }
}

// Of the whole-model row a scaled prop reads, besides its key search, only the sizes of the axes that it
// scales: a row 0 that ends after the last of them draws as the whole row does, one that ends before it
// is the array read's error.
TEST_F(Props, AScaledPropReadsOfRowZeroOnlyTheSizesItScalesBy)
{
    struct Case {
        const char* what;
        int object;
        void (*draw)(CInstance*, CInstance*);
        int columns;  // past the last column of row 0 that the drawing reads
    };
    // The sizes stand in columns 22, 23 and 24 for x, y and z. A prop scaled on three axes needs
    // columns 0 to 24, which is 25 of them; the clothesline, scaled along x, needs 0 to 22, which
    // is 23.
    const Case cases[] = {
        {"ladder: x, y and z", OBJ_PTL_Ladder, qvl_Object_PTL_Ladder_Draw_0, 25},
        {"box touched: x, y and z", OBJ_Cardboard_Box_Object, qvl_Object_Cardboard_Box_Object_Collision_5, 25},
        {"clothesline: x only", OBJ_Clothesline_Decor, qvl_Object_Clothesline_Decor_Draw_0, 23},
    };
    for (const Case& c : cases) {
        CInstance* prop = Make(c.object);
        ASSERT_NE(prop, nullptr) << c.what;
        // Taken before the first cut, because CutRows changes the model of this same prop.
        auto whole = Made(prop, c.draw, player);
        // Row 0 cut down to columns 0 .. columns - 1; the shape rows keep their 32.
        CutRows(prop, c.columns, 32);
        EXPECT_EQ(Made(prop, c.draw, player), whole) << c.what;
        // One column fewer takes away the last size that is read. With 25 needed, 24 remain,
        // numbered 0 to 23, and the read of [0,24] fails with "request 0,24 maximum size is 24".
        // The index asked for and the size in the message are thus the same number.
        CutRows(prop, c.columns - 1, 32);
        std::string message = "second index out of bounds request 0," + std::to_string(c.columns - 1) +
                              " maximum size is " + std::to_string(c.columns - 1);
        RUNNER_EXPECT_EXIT(c.draw(prop, player), 1, message) << c.what;
    }
}

TEST_F(Props, PropsStandStillAtFrameZero)
{
    std::vector<CInstance*> props;
    for (int object : {OBJ_PTL_Ladder, OBJ_Cardboard_Box_Object, OBJ_The_CRANK, OBJ_Well_Object, OBJ_Red_Gem, OBJ_Random_Box,
                       OBJ_Table, OBJ_Table_Eaten, OBJ_Empty_Table, OBJ_Podium, OBJ_Clothesline_Decor}) {
        props.push_back(Make(object, 900, 1400));
    }
    // Several steps, so that a frame that moved on would show. The models all have a maxframe of
    // 59, but with playanim at 0 the frame is still 0 afterwards.
    Step(3);
    for (CInstance* p : props) {
        EXPECT_EQ(Real(p, "frame"), 0);
        EXPECT_EQ(Real(p, "playanim"), 0);
        EXPECT_EQ(Real(p, "playdir"), 1);
    }
}

// ---------------------------------------------------------------------------------------------------
// Story effects
// ---------------------------------------------------------------------------------------------------

TEST_F(Props, TheInteractionKeyTakesTheCrank)
{
    SetReal(player, "z", 0);
    // 12 units from the player is well within the 48 that the talk key reaches.
    CInstance* crank = Make(OBJ_The_CRANK, Real(player, "x") + 12, Real(player, "y"));
    ASSERT_NE(crank, nullptr);
    Step();
    // The key goes the whole way from the press to the crank's event, where other tests here call
    // the event function directly. The step after it lets the taken crank leave the room before
    // the instances are counted.
    Tap('e', 'e');
    Step();
    // The flag set here is also what makes the last check of this test work: it is still 1 when
    // the second crank is created.
    EXPECT_EQ(GlobalReal("haveCRANK"), 1);
    EXPECT_EQ(Count(OBJ_The_CRANK), 0u);
    EXPECT_EQ(Count(OBJ_Find_CRANK), 1u);
    EXPECT_EQ(Real(player, "canmove"), 0);
    // Once taken, a crank removes itself as it is created.
    EXPECT_EQ(Make(OBJ_The_CRANK), nullptr);
}

TEST_F(Props, ACrankOrGemStaysUnlessItsFlagIsOne)
{
    struct Case {
        double flag;
        bool stays;
    };
    // Only a flag equal to 1 removes the item. 0.5 and 2 are as good as 0 here, so this is no test
    // for "not zero". 1.00000000001 is off by 1e-11, which the comparison's normal epsilon still
    // takes as equal.
    for (Case c : {Case{0, true}, {0.5, true}, {2, true}, {1, false}, {1.00000000001, false}}) {
        SetGlobal("haveCRANK", c.flag);
        SetGlobal("havegem", c.flag);
        EXPECT_EQ(Make(OBJ_The_CRANK) != nullptr, c.stays) << c.flag;
        EXPECT_EQ(Make(OBJ_Red_Gem) != nullptr, c.stays) << c.flag;
    }
    // Within the epsilon of 1, the bound included, the flag counts as 1.
    double saved = g_MathEpsilon;
    // The epsilon is a global that other comparisons use too, so the old value is kept and put
    // back at the end. With 0.5, the flags 1.5 and 0.5 lie exactly on the bound, and all three
    // numbers are exact in binary, so no rounding decides the result.
    g_MathEpsilon = 0.5;
    for (double flag : {1.5, 0.5}) {
        SetGlobal("haveCRANK", flag);
        SetGlobal("havegem", flag);
        EXPECT_EQ(Make(OBJ_The_CRANK), nullptr) << flag;
        EXPECT_EQ(Make(OBJ_Red_Gem), nullptr) << flag;
    }
    // The checks above are expectations and not assertions, so that a failure doesn't leave the
    // test before the epsilon is restored.
    g_MathEpsilon = saved;
}

TEST_F(Props, TakingTheGemLeavesTheOtherGem)
{
    // With the flag at 1 the gems would remove themselves as they are created, and both pointers
    // would be null.
    SetGlobal("havegem", 0);
    CInstance* first = Make(OBJ_Red_Gem);
    CInstance* second = Make(OBJ_Red_Gem, 650, 700);
    // Set to 1 so that the 0 read after the event is known to come from the event.
    SetReal(player, "canmove", 1);
    qvl_Object_Red_Gem_Other_10(first, player);
    EXPECT_EQ(GlobalReal("havegem"), 1);
    EXPECT_EQ(Real(player, "canmove"), 0);
    EXPECT_EQ(Count(OBJ_Find_Gem), 1u);
    // The taken gem is out of the instance list after this step. The second one goes through the
    // same step with havegem at 1 and stays: the flag removes a gem when it is created, not one
    // that already stands in the room.
    Step();
    EXPECT_EQ(InstancesOf(OBJ_Red_Gem), std::vector<CInstance*>{second});
    CInstance* dialogue = First(OBJ_Find_Gem);
    ASSERT_NE(dialogue, nullptr);
    // The dialogue is created at the origin and not at the gem's place, which was (600,700).
    EXPECT_EQ(Real(dialogue, "x"), 0);
    EXPECT_EQ(Real(dialogue, "y"), 0);
}

TEST_F(Props, TheWellAnswersByTheQuestFlags)
{
    struct Case {
        double haveCRANK, havekey;
        int chat;  // -1: none
    };
    // The key is looked at only once the crank is held, so {0, 1} still asks for the crank. The
    // well takes any flag other than 0 as holding the crank, while the crank removes itself only
    // at 1: with 0.5 a crank would still stand in the room although the well accepts it.
    const Case cases[] = {
        {0, 0, OBJ_Well_NoCRANK}, {0, 1, OBJ_Well_NoCRANK},  // the crank is asked for first
        {0.5, 0, OBJ_Well_CRANK}, {1, 0, OBJ_Well_CRANK},    // anything but 0 holds the crank
        {1, 1, -1},                                          // the key is held: nothing
    };
    CInstance* well = Make(OBJ_Well_Object);
    for (const Case& c : cases) {
        SetGlobal("haveCRANK", c.haveCRANK);
        SetGlobal("havekey", c.havekey);
        SetReal(player, "canmove", 1);
        qvl_Object_Well_Object_Other_10(well, player);
        for (int chat : {OBJ_Well_NoCRANK, OBJ_Well_CRANK}) {
            // Both conversations are counted in each row, so opening the wrong one fails as well
            // as opening none.
            EXPECT_EQ(Count(chat), chat == c.chat ? 1u : 0u) << c.haveCRANK << "," << c.havekey;
        }
        // Opening a conversation holds the player with canmove 0. When the well has nothing to
        // say, the 1 set before the event must still be there.
        EXPECT_EQ(Real(player, "canmove"), c.chat < 0 ? 1 : 0) << c.haveCRANK << "," << c.havekey;
        // Asked again while the conversation is open: nothing, and the player's canmove is not written.
        SetReal(player, "canmove", 1);
        qvl_Object_Well_Object_Other_10(well, player);
        if (c.chat >= 0) {
            EXPECT_EQ(Count(c.chat), 1u);
        }
        EXPECT_EQ(Real(player, "canmove"), 1);
        // A conversation left open would keep the well silent in a later row that expects the same
        // one. The step after this loop lets the destroyed instances leave the room.
        for (int chat : {OBJ_Well_NoCRANK, OBJ_Well_CRANK}) {
            for (CInstance* open : InstancesOf(chat)) Instance_Destroy(open);
        }
        Step();
    }
    // The last row set both flags to 1; the well reads them and uses neither up.
    EXPECT_EQ(GlobalReal("haveCRANK"), 1);
    EXPECT_EQ(GlobalReal("havekey"), 1);
    // A flag within the epsilon of 0, the bound included, counts as 0.
    double saved = g_MathEpsilon;
    g_MathEpsilon = 0.5;
    SetGlobal("haveCRANK", 1);
    SetGlobal("havekey", 0.5);
    qvl_Object_Well_Object_Other_10(well, player);
    // havekey 0.5 counts as 0 under the widened epsilon, so the key isn't held yet and the crank,
    // at 1, is used.
    EXPECT_EQ(Count(OBJ_Well_CRANK), 1u);
    SetGlobal("haveCRANK", -0.5);
    qvl_Object_Well_Object_Other_10(well, player);
    // The crank's conversation from the call before is still open and doesn't stop this one: an
    // open conversation blocks its own repetition, not the other one.
    EXPECT_EQ(Count(OBJ_Well_NoCRANK), 1u);
    g_MathEpsilon = saved;
}

TEST_F(Props, TheWellHoldsThePlayerBack)
{
    CInstance* well = Make(OBJ_Well_Object);
    SetReal(player, "x", 100);
    SetReal(player, "y", 50);
    SetReal(player, "xprevious", 98);
    SetReal(player, "yprevious", 50);
    SetReal(player, "z", 3);
    // The player has come from (98,50) to (100,50), and the collision puts back the previous
    // position. x shows the change from 100 to 98, y is the same in both, and z is not touched.
    qvl_Object_Well_Object_Collision_5(well, player);
    EXPECT_EQ(Real(player, "x"), 98);
    EXPECT_EQ(Real(player, "y"), 50);
    EXPECT_EQ(Real(player, "z"), 3);
}

TEST_F(Props, SixTablesEatenGrantTheWellsTrophyOnce)
{
    SetGlobal("lapiggie", 0);
    // The well has to exist before the eating starts, since eating a table raises a count that the
    // well itself holds.
    CInstance* well = Make(OBJ_Well_Object);
    std::vector<CInstance*> tables;
    for (int n = 0; n < 7; ++n) tables.push_back(Make(OBJ_Table, 100 + 30 * n, 900));
    for (int n = 0; n < 5; ++n) qvl_Object_Table_Other_10(tables[n], player);
    Step();
    EXPECT_EQ(Real(well, "eaten"), 5);
    EXPECT_EQ(Count(OBJ_Ach_La_Piggy_Object), 0u);
    // The event only raises the count to 6. It is the following step that finds the 6, sets
    // lapiggie and creates the pop-up, so flag and pop-up are checked after it.
    qvl_Object_Table_Other_10(tables[5], player);
    Step();
    EXPECT_EQ(GlobalReal("lapiggie"), 1);
    ASSERT_EQ(Count(OBJ_Ach_La_Piggy_Object), 1u);
    CInstance* popup = First(OBJ_Ach_La_Piggy_Object);
    EXPECT_EQ(Real(popup, "x"), 224);
    EXPECT_EQ(Real(popup, "y"), 272);
    // Eaten 6 again while the flag is set: no second pop-up; 7 never counts.
    SetReal(well, "eaten", 6);
    Step();
    EXPECT_EQ(Count(OBJ_Ach_La_Piggy_Object), 1u);
    // Clearing the flag leaves the count as the only thing that can hold the trophy back. The
    // seventh table takes it from 6 to 7 and nothing is granted: the count has to equal 6, and
    // having passed it isn't enough.
    SetGlobal("lapiggie", 0);
    qvl_Object_Table_Other_10(tables[6], player);
    Step();
    EXPECT_EQ(Real(well, "eaten"), 7);
    EXPECT_EQ(GlobalReal("lapiggie"), 0);
    EXPECT_EQ(Count(OBJ_Table), 0u);
    EXPECT_EQ(Count(OBJ_Table_Eaten), 7u);
    // Within the epsilon, the bounds included: eaten 6.5 counts as 6 and lapiggie 0.5 as 0.
    double saved = g_MathEpsilon;
    g_MathEpsilon = 0.5;
    SetReal(well, "eaten", 6.5);
    SetGlobal("lapiggie", 0.5);
    Step();
    // Restored right after the one step that needs it, before the checks, so that they and the
    // tests that follow run with the normal epsilon.
    g_MathEpsilon = saved;
    EXPECT_EQ(GlobalReal("lapiggie"), 1);
    // The second pop-up joins the first, which is still there. The well looks only at the flag and
    // not for an open pop-up, so resetting lapiggie is enough to grant the trophy again.
    EXPECT_EQ(Count(OBJ_Ach_La_Piggy_Object), 2u);
}

TEST_F(Props, EatingReplacesTheTableWhateverTheWellHolds)
{
    // No well: nothing counted, the table still replaced by an eaten table at its place, facing 0.
    CInstance* table = Make(OBJ_Table, 333, 444);
    SetReal(table, "direction", 45);
    qvl_Object_Table_Other_10(table, player);
    Step();
    EXPECT_EQ(Count(OBJ_Table), 0u);
    ASSERT_EQ(Count(OBJ_Table_Eaten), 1u);
    CInstance* eaten = First(OBJ_Table_Eaten);
    EXPECT_EQ(Real(eaten, "x"), 333);
    EXPECT_EQ(Real(eaten, "y"), 444);
    EXPECT_EQ(Real(eaten, "direction"), 0);
    EXPECT_EQ(Real(eaten, "maxshape"), 7);

    // Two wells: each gets the first well's count plus one.
    CInstance* a = Make(OBJ_Well_Object);
    CInstance* b = Make(OBJ_Well_Object);
    SetReal(a, "eaten", 2);
    SetReal(b, "eaten", 4);
    // The well that a read through the object reaches is asked for instead of assumed, and before
    // the event changes the counts. If it is a, both end at 3; if it is b, both end at 5. Either
    // way the other well's own count is overwritten, because one value is read and then written to
    // every well.
    double first = Real(Variable_FindReadTarget(OBJ_Well_Object), "eaten");
    qvl_Object_Table_Other_10(Make(OBJ_Table), player);
    EXPECT_EQ(Real(a, "eaten"), first + 1);
    EXPECT_EQ(Real(b, "eaten"), first + 1);

    // An undefined count stays undefined.
    Value undefined = Value_MakeUndefined();
    // The undefined value is copied straight into the variable's slot, since SetReal can store
    // only a number. Adding one to it has to leave it undefined and must not end the game or start
    // a count at 1.
    for (CInstance* well : {a, b}) Value_Copy(&GameLink_InstanceSlots(well)[SLOT_eaten], &undefined);
    qvl_Object_Table_Other_10(Make(OBJ_Table), player);
    Value count = Get(a, "eaten");
    EXPECT_TRUE(Value_IsUndefined(&count));
    // Get hands over a value that the caller has to free.
    Value_Free(&count);
    Step();
    EXPECT_EQ(Count(OBJ_Table), 0u);
    // Three tables have been eaten in this test: one without a well, one with two wells, one with
    // undefined counts. Each was replaced, so the replacement doesn't depend on the count.
    EXPECT_EQ(Count(OBJ_Table_Eaten), 3u);
}

TEST_F(Props, TouchingAPropStopsVoiceLine45OnlyWhileItPlays)
{
    struct Case {
        int object;
        void (*touch)(CInstance*, CInstance*);
    };
    const Case cases[] = {
        {OBJ_Random_Box, qvl_Object_Random_Box_Collision_5},   {OBJ_Table, qvl_Object_Table_Collision_5},
        {OBJ_Table_Eaten, qvl_Object_Table_Eaten_Collision_5}, {OBJ_Empty_Table, qvl_Object_Empty_Table_Collision_5},
        {OBJ_Podium, qvl_Object_Podium_Collision_5},
    };
    for (const Case& c : cases) {
        CInstance* prop = Make(c.object);
        for (double playing : {0.0, 1.0}) {
            SetStandInResult("audio_is_playing", playing);
            auto made = Made(prop, c.touch, player);
            std::vector<std::string> expected{"audio_is_playing(45)"};
            if (playing > 0.5) expected.push_back("audio_stop_sound(45)");
            // The whole list is compared, so the touch may make no other builtin call. A silent
            // line gives just the question, a playing one the question and then the stop.
            EXPECT_EQ(made, expected) << c.object << " playing " << playing;
        }
    }
}

TEST_F(Props, APropUnderThePlayerStopsVoiceLine45InTheCollisionStage)
{
    SetReal(player, "z", 0);
    SetStandInResult("audio_is_playing", 1);
    Step();
    for (int object : {OBJ_Podium, OBJ_Table, OBJ_Random_Box}) {
        // Placed on the player's own position, so that the overlap is found by the step itself and
        // not by a direct call of the collision event.
        CInstance* prop = Make(object, Real(player, "x"), Real(player, "y"));
        Step();
        std::vector<std::string> frame;
        for (const auto& call : Calls()) frame.push_back(CallText(call));
        // Other instances make calls in the same step, so the pair is searched for as a run: the
        // stop must follow the question directly.
        EXPECT_TRUE(HasRun(frame, {"audio_is_playing(45)", "audio_stop_sound(45)"})) << object;
        // Removed, with a step to follow, so that the next object is the only one of these props
        // touching the player and its calls can't be mistaken for this one's.
        Instance_Destroy(prop);
        Step();
    }
}
