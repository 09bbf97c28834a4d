// The level geometry in room 0: scenery pieces (extents, textures, quads), floors, ramps that carry the
// player's height, the moving platform that carries the player, blocking pieces, pushed pieces that stop
// at obstacles, and the abandoned house's door.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <set>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Sprite/TexturePage.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "../unit/DeathTest.h"
#include "Fixtures.h"
#include "lib/LevelPieces.h"

namespace {

constexpr int BOX_SPRITE = 12;  // 32 x 32, origin at its corner, solid over its whole area

}  // namespace

class LevelPieces : public TestLevelFixture {
protected:
    void SetUp() override
    {
        TestLevelFixture::SetUp();
        if (HasFatalFailure()) return;
        // The game start leaves the player at z -1; the pieces are tried from z 0.
        SetReal(player, "z", 0);
    }

    // Gives an instance the box mask stretched to w x h.
    void Mask(CInstance* inst, double w, double h)
    {
        SetReal(inst, "sprite_index", BOX_SPRITE);
        Value sx = Value_MakeReal(w / 32), sy = Value_MakeReal(h / 32);
        Variable_SetValue(inst, Variable_FindBuiltin("image_xscale"), 0, &sx);
        Variable_SetValue(inst, Variable_FindBuiltin("image_yscale"), 0, &sy);
    }

    // A wide floor at height 0 under the player, who then stands on it. The unseen walls at the edges of
    // the room's own floors go: the pieces are tried on the wide floor beyond them.
    void StandOnFloor()
    {
        for (int edge : {OBJ_Wall_Invisible_Horizontal_Object, OBJ_Wall_Invisible_Vertical_Object}) {
            for (CInstance* wall : InstancesOf(edge)) Instance_Destroy(wall);
        }
        double x = Real(player, "x"), y = Real(player, "y");
        CInstance* floor = Make(OBJ_obj_floor_sq64, x - 3200, y - 3200);
        Mask(floor, 6400, 6400);
        Step();
        ASSERT_EQ(Real(player, "z"), 0);
    }

    // The arguments of the calls of a builtin in the last step, as reals.
    std::vector<std::vector<double>> CallsOf(const std::string& builtin)
    {
        std::vector<std::vector<double>> found;
        for (const BuiltinCall& call : Calls()) {
            if (call.name != builtin) continue;
            found.emplace_back();
            for (const std::string& a : call.args) found.back().push_back(std::atof(a.c_str()));
        }
        return found;
    }

    // The texture a piece holds in a slot, as the handle background_get_texture gave.
    int Texture(CInstance* piece, const char* slot = "my_tex")
    {
        Value v = Get(piece, slot);
        EXPECT_TRUE(Value_IsPointer(&v));
        return static_cast<int>(Value_ToPointer(&v));
    }
    int BackgroundTexture(int background) { return Background_Get(background)->GetTexture(); }
};

TEST_F(LevelPieces, FlatPiecesAndPicturesTakeTheirExtentsFromZ)
{
    struct Case {
        int object;
        double zbottom, ztop;
    } cases[] = {
        {OBJ_Abandoned_Floor_Object, -1, 0},   {OBJ_Mirrathe_Hut_Wall, -1, 0},   {OBJ_obj_floor_sq256, -1, 0},
        {OBJ_PTL_Clubhouse_Floor_Object, -1, 0}, {OBJ_obj_platform_sq32, 0, 4}, {OBJ_obj_platform_sq32_moving_hori, 80, 84},
        {OBJ_Apple_Tree_Object, 0, 64},        {OBJ_obj_deco1, 0, 16},           {OBJ_Fire_Fireplace_Object, 0, 16},
        {OBJ_Abandoned_House_Door_Outside_Brightmoor_Object, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Data().objects[size_t(c.object)].name);
        CInstance* piece = Make(c.object, 500, 500);
        EXPECT_EQ(Real(piece, "zbottom"), c.zbottom);
        EXPECT_EQ(Real(piece, "ztop"), c.ztop);
    }

    // A new z shows in the extent only when user event 0 runs again.
    CInstance* wall = Make(OBJ_Dunhollow_Wall_Side_Object, 500, 500);
    SetReal(wall, "z", 10);
    EXPECT_EQ(Real(wall, "ztop"), 0);
    qvl_Object_Dunhollow_Wall_Side_Object_Other_10(wall, wall);
    EXPECT_EQ(Real(wall, "ztop"), 10);
    EXPECT_EQ(Real(wall, "zbottom"), 9);
}

TEST_F(LevelPieces, GrassTakesOneOfItsEightTexturesAtRandom)
{
    struct Case {
        int object, first;
    } cases[] = {{OBJ_Grass_Object, 29}, {OBJ_Dunhollow_Grass_Object, 11}, {OBJ_Dunhollow_Grass_Object_X256, 11}};
    for (const Case& c : cases) {
        std::set<double> variants;
        for (int i = 0; i < 120; ++i) {
            CInstance* grass = Make(c.object, 500, 500);
            double g = Real(grass, "g");
            ASSERT_TRUE(g >= 0 && g <= 7 && g == std::floor(g)) << g;
            variants.insert(g);
            ASSERT_EQ(Texture(grass), BackgroundTexture(c.first + int(g)));
        }
        EXPECT_EQ(variants.size(), 8u);
    }
}

// Floors and walls repeat their texture across a face: each background is alone on its texture page,
// from the page's corner, so a repeat wraps onto the same picture.
TEST_F(LevelPieces, EveryBackgroundIsATexturePageOfItsOwn)
{
    std::set<int> pages;
    for (const auto& background : Data().backgrounds) {
        SCOPED_TRACE(background.name);
        STexturePageEntry* entry = TPE_FromHandle(BackgroundTexture(background.index));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->x, 0);
        EXPECT_EQ(entry->y, 0);
        EXPECT_TRUE(pages.insert(entry->texture).second) << "page shared";
    }
}

// The grass beyond the room's edges (ids from 130000 on in this room) is drawn like any piece: each piece
// draws its own quad in its own draw event, once a frame.
TEST_F(LevelPieces, TheGrassBeyondTheEdgesDrawsEachPieceInItsOwnDrawEvent)
{
    std::vector<CInstance*> edge;
    for (CInstance* piece : InstancesOf(OBJ_Dunhollow_Grass_Object_X256)) {
        if (Real(piece, "id") >= 130000) edge.push_back(piece);
    }
    ASSERT_GT(edge.size(), 50u);
    for (CInstance* piece : {edge.front(), edge[1], edge.back()}) {
        int x = int(Real(piece, "x")), y = int(Real(piece, "y"));
        std::vector<std::string> made = DrawCalls(piece, qvl_Object_Dunhollow_Grass_Object_X256_Draw_0);
        std::string quad = "d3d_draw_floor(" + std::to_string(x) + "," + std::to_string(y) + ",0," +
                           std::to_string(x + 256) + "," + std::to_string(y + 256) + ",0,";
        ASSERT_EQ(made.size(), 1u) << "the piece drew nothing of its own";
        EXPECT_EQ(made[0].rfind(quad, 0), 0u) << made[0];
    }

    // A frame draws each piece once.
    std::set<std::pair<double, double>> corners;
    for (CInstance* piece : edge) corners.insert({Real(piece, "x"), Real(piece, "y")});
    Step();
    std::vector<std::pair<double, double>> drawn;
    for (const BuiltinCall& call : Calls()) {
        if (call.name != "d3d_draw_floor") continue;
        std::pair<double, double> at{std::atof(call.args[0].c_str()), std::atof(call.args[1].c_str())};
        if (corners.count(at)) drawn.push_back(at);
    }
    EXPECT_EQ(drawn.size(), edge.size());
    std::set<std::pair<double, double>> once(drawn.begin(), drawn.end());
    EXPECT_EQ(once.size(), edge.size()) << "each once";
}

TEST_F(LevelPieces, PiecesDrawTheirQuadsAndLeaveTheColourWhite)
{
    CInstance* wallX = Make(OBJ_Dunhollow_Wall_UpDown_Object_X256, 100, 200);
    Make(OBJ_Fence_Vertical_Object, 100, 200);
    CInstance* plank = Make(OBJ_Wood_Plank_Hor_Object, 100, 200);
    CInstance* grass = Make(OBJ_Grass_Object, 100, 200);
    SetReal(grass, "z", -0.01);
    CInstance* club = Make(OBJ_PTL_Clubhouse_Floor_Object, 100, 200);
    CInstance* tree = Make(OBJ_Tree_Dunhollow_Object, 100, 200);
    SetReal(tree, "z", 5);
    // A new texture shows from the next frame on.
    qvl_Object_Abandoned_Floor_Object_Create_0(plank, plank);
    // Only grass and trees draw at their own z: a floor stays at its height whatever its z.
    SetReal(plank, "z", 10);
    Step();

    auto has = [&](const std::string& builtin, std::vector<double> want) {
        for (const std::vector<double>& args : CallsOf(builtin)) {
            if (args.size() != 9) continue;
            bool same = true;
            for (size_t i = 0; i < 9; ++i) same = same && (i == 6 || std::fabs(args[i] - want[i]) < 1e-9);
            if (same) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("d3d_draw_wall", {100, 200, 0, 356, 200, 64, 0, 4, 1}));
    EXPECT_TRUE(has("d3d_draw_wall", {100, 200, 0, 100, 264, 32, 0, 1, 1}));
    EXPECT_TRUE(has("d3d_draw_floor", {100, 200, 1, 356, 264, 1, 0, 1, 1})) << "the plank keeps its own extent";
    EXPECT_TRUE(has("d3d_draw_floor", {100, 200, -0.01, 356, 456, -0.01, 0, 1, 1})) << "grass at its own z";
    EXPECT_TRUE(has("d3d_draw_floor", {100, 200, 0, 196, 296, 0, 0, 6, 6}));
    EXPECT_TRUE(has("d3d_draw_floor", {100, 200, 32, 196, 296, 32, 0, 6, 6}));
    EXPECT_EQ(Texture(plank), BackgroundTexture(10));
    EXPECT_EQ(Texture(club, "my_tex2"), BackgroundTexture(129));

    // The tree stands up, turns about the vertical (the angle: the test below), moves to its place, and
    // resets the transform.
    std::vector<std::string> order;
    for (const BuiltinCall& call : Calls()) {
        if (call.name.rfind("d3d_transform", 0) == 0) {
            bool angle = call.name == "d3d_transform_add_rotation_z";
            order.push_back(call.name + "(" + (call.args.empty() || angle ? "" : call.args.back()) + ")");
        }
    }
    std::vector<std::string> want = {"d3d_transform_add_rotation_x(90)", "d3d_transform_add_rotation_y(0)",
                                     "d3d_transform_add_rotation_z()", "d3d_transform_add_translation(5)",
                                     "d3d_transform_set_identity()"};
    EXPECT_NE(std::search(order.begin(), order.end(), want.begin(), want.end()), order.end()) << ::testing::PrintToString(order);

    // Whatever colour was current, a piece's Draw ends with white.
    struct Drawn {
        void (*draw)(CInstance*, CInstance*);
        CInstance* piece;
    } drawn[] = {{qvl_Object_Dunhollow_Wall_UpDown_Object_X256_Draw_0, wallX},
                 {qvl_Object_Grass_Object_Draw_0, grass},
                 {qvl_Object_PTL_Clubhouse_Floor_Object_Draw_0, club},
                 {qvl_Object_Tree_Dunhollow_Object_Draw_0, tree}};
    for (const Drawn& d : drawn) {
        Draw_SetColour(0x0000FF);
        d.draw(d.piece, d.piece);
        EXPECT_EQ(Draw_GetColour() & 0xFFFFFFu, 0xFFFFFFu);
    }
}

// Pieces and pictures draw with the alpha test as they find it: none of them switches it on or off. The
// pictures stand in front of the level instead by their objects' depth, drawn after the depth-0 pieces
// and models, so their see-through pixels hide nothing drawn behind them; the fences are solid boards.
TEST_F(LevelPieces, PiecesLeaveTheAlphaTestAloneAndPicturesDrawAfterThePieces)
{
    const int pieces[] = {OBJ_Fence_Horizontal_Object, OBJ_Fence_Vertical_Object, OBJ_Apple_Tree_Object,
                          OBJ_Non_Dunhollow_Tree_Object, OBJ_Tree_Dunhollow_Object, OBJ_obj_deco1,
                          OBJ_Fire_Fireplace_Object};
    for (int object : pieces) {
        SCOPED_TRACE(Data().objects[size_t(object)].name);
        CInstance* piece = Make(object, 100, 200);
        Step();
        for (const BuiltinCall& call : Calls()) EXPECT_NE(call.name.rfind("draw_set_alpha_test", 0), 0u) << call.name;
        Instance_Destroy(piece);
    }
    for (int object : {OBJ_Apple_Tree_Object, OBJ_Non_Dunhollow_Tree_Object, OBJ_Tree_Dunhollow_Object,
                       OBJ_obj_deco1, OBJ_Fire_Fireplace_Object}) {
        EXPECT_LT(Data().objects[size_t(object)].depth, 0) << Data().objects[size_t(object)].name;
    }
    EXPECT_EQ(Data().objects[size_t(OBJ_obj_player)].depth, 0);
}

// Each ramp kind: its top follows the slope under the player's next position (6 above it, clamped to
// the ramp's heights), and a player walking up it from its low edge rises with it to its top.
// A tree turns by the global cameradirection, the player's heading minus 90 as the control object's
// projection sets it, wherever the trailing camera stands.
TEST_F(LevelPieces, ATreeTurnsByTheCameraDirection)
{
    Make(OBJ_Apple_Tree_Object, Real(player, "x") + 60, Real(player, "y") - 40);
    for (double heading : {30.0, 90.0, 200.0}) {
        SCOPED_TRACE(heading);
        SetReal(player, "direction", heading);
        Step(4);
        std::vector<double> turns;
        const std::vector<BuiltinCall>& calls = Calls();
        for (size_t i = 2; i < calls.size(); ++i) {
            if (calls[i].name == "d3d_transform_add_rotation_z" && calls[i - 2].name == "d3d_transform_add_rotation_x" &&
                calls[i - 2].args.back() == "90") {
                turns.push_back(std::atof(calls[i].args.back().c_str()));
            }
        }
        ASSERT_FALSE(turns.empty()) << "no tree was drawn";
        for (double turn : turns) EXPECT_NEAR(std::remainder(turn - (heading - 90), 360), 0, 1e-3);
    }
}

TEST_F(LevelPieces, ThePlayersHeightFollowsEachRampKind)
{
    using Event = void (*)(CInstance*, CInstance*);
    struct Case {
        const char* name;
        int object;
        Event extent, endStep;
        double w, h;          // the ramp's mask
        double direction;     // the player's heading up the ramp
        double lowX, lowY;    // where a player at the low edge stands, relative to the ramp's corner
        double ux, uy;        // one unit up the ramp
        double rise;          // height gained per unit
    } cases[] = {
        {"r64", OBJ_obj_ramp_r64, qvl_Object_obj_ramp_r64_Other_10, qvl_Object_obj_ramp_r64_Step_2, 64, 64, 0, 0, 16, 1, 0, 1},
        {"l64", OBJ_obj_ramp_l64, qvl_Object_obj_ramp_l64_Other_10, qvl_Object_obj_ramp_l64_Step_2, 64, 64, 180, 64, 16, -1, 0, 1},
        {"d128", OBJ_obj_ramp_d128, qvl_Object_obj_ramp_d128_Other_10, qvl_Object_obj_ramp_d128_Step_2, 64, 128, 270, 16, 0, 0, 1, 0.5},
        {"u128", OBJ_obj_ramp_u128, qvl_Object_obj_ramp_u128_Other_10, qvl_Object_obj_ramp_u128_Step_2, 64, 128, 90, 16, 128, 0, -1, 0.5},
    };
    StandOnFloor();
    const double x0 = Real(player, "x"), y0 = Real(player, "y");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ramp lies ahead of the player, its low edge 40 units on.
        double rx = x0 + c.ux * 40 - c.lowX, ry = y0 + c.uy * 40 - c.lowY;
        CInstance* ramp = Make(c.object, rx, ry);
        Mask(ramp, c.w, c.h);
        c.extent(ramp, ramp);  // the extent from the new mask
        ASSERT_EQ(Real(ramp, "zmin"), 0);
        ASSERT_EQ(Real(ramp, "zmax"), 64);

        // The top under a still player at a given distance up the ramp from its low edge.
        struct At {
            double along, top;
        } points[] = {{-20, 0}, {0, 6}, {10, 6 + 10 * c.rise}, {200, 64}};
        for (const At& p : points) {
            SetReal(player, "x", rx + c.lowX + c.ux * p.along);
            SetReal(player, "y", ry + c.lowY + c.uy * p.along);
            SetReal(player, "xspeed", 0);
            SetReal(player, "yspeed", 0);
            c.endStep(ramp, ramp);
            EXPECT_NEAR(Real(ramp, "ztop"), p.top, 1e-9) << "at " << p.along;
            EXPECT_NEAR(Real(ramp, "zbottom"), p.top - 1, 1e-9);
        }

        // The player walks up from 40 units before the low edge: its height follows the slope up to the
        // ramp's top.
        SetReal(player, "x", x0);
        SetReal(player, "y", y0);
        SetReal(player, "z", 0);
        SetReal(player, "direction", c.direction);
        Step(2);
        KeyDown('w', 'w');
        double highest = 0;
        for (int i = 0; i < 150 && highest < 64; ++i) {
            Step();
            double along = (Real(player, "x") - (rx + c.lowX)) * c.ux + (Real(player, "y") - (ry + c.lowY)) * c.uy;
            double z = Real(player, "z");
            EXPECT_GE(z, highest) << "the player never sinks on the way up";
            highest = std::max(highest, z);
            // On the ramp the feet stay within a step's travel of the slope's top under them.
            if (along > 2) EXPECT_NEAR(z, std::min(64.0, 6 + along * c.rise), 4 * c.rise + 1) << "at " << along;
        }
        KeyUp('w', 'w');
        EXPECT_EQ(highest, 64) << "the player reaches the ramp's top";
        Instance_Destroy(ramp);
        Step();
    }
}

TEST_F(LevelPieces, ARampWithoutAPlayerKeepsItsFullExtent)
{
    Instance_Destroy(player);
    CInstance* ramp = Make(OBJ_obj_ramp_d128, 500, 500);
    Mask(ramp, 64, 128);
    qvl_Object_obj_ramp_d128_Other_10(ramp, ramp);
    Step(3);
    EXPECT_EQ(Real(ramp, "ztop"), 64);
    EXPECT_EQ(Real(ramp, "zbottom"), 0);
}

// A ramp of no length (no sprite) divides like any other: its fraction is infinite or NaN and the median
// of its heights (both z) makes it a slab at z, as every ramp is once a player is about; a mirrored one (a
// negative length) still follows its slope, its heights running the other way.
TEST_F(LevelPieces, ARampOfNoLengthIsASlabAtItsHeightAndAMirroredOneFollowsItsSlope)
{
    const double px = Real(player, "x"), py = Real(player, "y");
    SetReal(player, "xspeed", 0);
    SetReal(player, "yspeed", 0);
    for (double x : {px + 100, px}) {
        CInstance* flat = Make(OBJ_obj_ramp_r64, x, py);
        ASSERT_EQ(Real(flat, "zmax"), 0);
        qvl_Object_obj_ramp_r64_Step_2(flat, flat);
        EXPECT_EQ(Real(flat, "ztop"), 0) << "fraction " << (px - x) / 0.0;
        EXPECT_EQ(Real(flat, "zbottom"), -1);
        Instance_Destroy(flat);
    }

    CInstance* mirrored = Make(OBJ_obj_ramp_r64, px - 32, py);
    Mask(mirrored, -64, 64);
    qvl_Object_obj_ramp_r64_Other_10(mirrored, mirrored);
    ASSERT_EQ(Real(mirrored, "zmax"), -64);
    // t = 32 / -64: the slope's height there is 32, 6 above it 38, clamped into -64 .. 0.
    qvl_Object_obj_ramp_r64_Step_2(mirrored, mirrored);
    EXPECT_EQ(Real(mirrored, "ztop"), 0);
    EXPECT_EQ(Real(mirrored, "zbottom"), -1);
}

TEST_F(LevelPieces, TheMovingPlatformSwingsAboutItsStartAndCarriesThePlayer)
{
    StandOnFloor();
    const double x0 = Real(player, "x"), y0 = Real(player, "y");
    CInstance* platform = Make(OBJ_obj_platform_sq32_moving_hori, x0 - 400, y0);
    Mask(platform, 32, 32);
    ASSERT_EQ(Real(platform, "zbottom"), 80);
    ASSERT_EQ(Real(platform, "ztop"), 84);

    // Alone, it goes out at 1 a step past its start + 64, brakes by 0.025 a step, and once turned never
    // again exceeds 0.5.
    const double start = Real(platform, "xstart");
    bool braked = false, turned = false;
    double lowest = start, highest = start, last = 1;
    for (int i = 0; i < 1200; ++i) {
        Step();
        double speed = Real(platform, "xspeed");
        if (!braked && speed < 1) {
            braked = true;
            EXPECT_GT(Real(platform, "x"), start + 64);
        }
        if (!braked) EXPECT_EQ(speed, 1);
        EXPECT_LE(std::fabs(speed - last), 0.025 + 1e-9);
        turned = turned || speed < 0;
        if (turned) EXPECT_LE(std::fabs(speed), 0.5 + 1e-9);
        last = speed;
        lowest = std::min(lowest, Real(platform, "x"));
        highest = std::max(highest, Real(platform, "x"));
    }
    EXPECT_TRUE(braked);
    EXPECT_LT(lowest, start - 64) << "it swings to the other side too";
    EXPECT_LT(highest, start + 64 + 30);

    // A player standing on it moves with it by its speed each step, its feet on the platform's top.
    SetReal(player, "x", Real(platform, "x") + 4);
    SetReal(player, "y", Real(platform, "y") + 4);
    SetReal(player, "z", 84);
    SetReal(player, "zspeed", 0);
    SetReal(player, "xspeed", 0);
    SetReal(player, "yspeed", 0);
    Step(2);
    for (int i = 0; i < 60; ++i) {
        double px = Real(player, "x"), speed = Real(platform, "xspeed"), before = Real(platform, "x");
        Step();
        double moved = Real(platform, "x") - before;
        EXPECT_NEAR(Real(player, "x") - px, moved, 1e-9) << "step " << i << ", speed " << speed;
        EXPECT_EQ(Real(player, "z"), Real(platform, "ztop"));
    }
    EXPECT_GT(Real(player, "z"), 80) << "still riding";
}

// Braking and speeding back go through the language's max and min: a speed that is not a number is their
// argument of the wrong kind, which ends the game.
TEST_F(LevelPieces, AMovingPlatformWhoseSpeedIsNotANumberEndsTheGameWhenItTurns)
{
    StandOnFloor();
    const double x0 = Real(player, "x"), y0 = Real(player, "y");
    CInstance* platform = Make(OBJ_obj_platform_sq32_moving_hori, x0 - 400, y0);
    const double start = Real(platform, "xstart");
    for (double past : {65.0, -65.0}) {
        SetReal(platform, "x", start + past);
        Value_SetString(&GameLink_InstanceSlots(platform)[SLOT_xspeed], "fast");
        RUNNER_EXPECT_EXIT(qvl_Object_obj_platform_sq32_moving_hori_Step_2(platform, platform), 1,
                           "argument [0-9] incorrect type expecting a Number\n")
            << past;
    }
}

TEST_F(LevelPieces, APlayerBesideTheMovingPlatformIsPushedAlongWithoutChangingHeight)
{
    StandOnFloor();
    const double x0 = Real(player, "x"), y0 = Real(player, "y");
    // The platform at the player's height, its front edge touching the player's back, heading +x.
    CInstance* platform = Make(OBJ_obj_platform_sq32_moving_hori, x0 - 32, y0);
    Mask(platform, 32, 32);
    // Level with the player's head: it is beside the player, not under its feet.
    SetReal(platform, "z", 29.5);
    qvl_Object_obj_platform_sq32_moving_hori_Other_10(platform, platform);
    SetReal(player, "xspeed", 0);
    double z = Real(player, "z");
    Step();
    double px = Real(player, "x");
    Step();
    EXPECT_NEAR(Real(player, "x") - px, 1, 1e-9);
    EXPECT_EQ(Real(player, "z"), z);
}

// A box pushed by a walking player moves one unit per step of contact, whatever the player's speed,
// and stops against an obstacle; the player is held back all the while.
TEST_F(LevelPieces, APushedBoxMovesOneUnitAStepAndStopsAtAnObstacle)
{
    StandOnFloor();
    const double x0 = Real(player, "x"), y0 = Real(player, "y");
    CInstance* box = Make(OBJ_Moving_Box_Object, x0 + 60, y0 - 8);
    Mask(box, 32, 32);
    CInstance* obstacle = Make(OBJ_Push_Obstacle, x0 + 60 + 32 + 20, y0 - 40);
    Mask(obstacle, 32, 96);
    SetReal(player, "direction", 0);
    KeyDown('w', 'w');
    int pushes = 0;
    double bx = Real(box, "x");
    for (int i = 0; i < 150; ++i) {
        Step();
        double now = Real(box, "x");
        EXPECT_TRUE(now == bx || now == bx + 1) << "step " << i << ": " << bx << " to " << now;
        pushes += now != bx;
        bx = now;
        EXPECT_LT(Real(player, "x"), now) << "the player stays behind the box";
    }
    KeyUp('w', 'w');
    EXPECT_EQ(pushes, 20);
    EXPECT_EQ(Real(box, "x"), Real(obstacle, "x") - 32) << "stopped against the obstacle";
    EXPECT_EQ(Real(box, "y"), y0 - 8);

    // Ten steps of contact move a box ten units, however far the player went into it.
    CInstance* free = Make(OBJ_Moving_Box_Object, 3000, 3000);
    Mask(free, 32, 32);
    for (int i = 0; i < 10; ++i) {
        SetReal(player, "x", Real(free, "x") - 20);
        SetReal(player, "y", 3010);
        qvl_Object_Moving_Box_Object_Collision_5(free, player);
    }
    EXPECT_EQ(Real(free, "x"), 3010);

    // From the other side the push goes the other way; a player level with the box's y pushes
    // nothing along x.
    CInstance* rock = Make(OBJ_Evil_Brightmoor_Pushable_Rock, 2000, 2000);
    Mask(rock, 64, 64);
    struct Case {
        double px, py, rx, ry;
    } cases[] = {
        {2070, 2010, 1999, 2000},  // on its right: toward -x
        {1970, 2010, 2001, 2000},  // on its left: toward +x
        {2000, 2010, 2001, 2000},  // level with its x: toward +x
        {2010, 2070, 2000, 1999},  // below it: toward -y
        {1970, 2000, 2000, 2000},  // level with its y and outside its x band: nothing
    };
    for (const Case& c : cases) {
        SetReal(rock, "x", 2000);
        SetReal(rock, "y", 2000);
        SetReal(player, "x", c.px);
        SetReal(player, "y", c.py);
        SetReal(player, "xprevious", c.px - 3);
        SetReal(player, "yprevious", c.py - 3);
        qvl_Object_Evil_Brightmoor_Pushable_Rock_Collision_5(rock, player);
        EXPECT_EQ(Real(rock, "x"), c.rx) << c.px << "," << c.py;
        EXPECT_EQ(Real(rock, "y"), c.ry) << c.px << "," << c.py;
    }
}

TEST_F(LevelPieces, BlockingPiecesPutThePlayerBackAlongTheAxisOfItsBand)
{
    CInstance* rock = Make(OBJ_Evil_Rock_Object, 1000, 1000);
    struct Case {
        double px, py;
        bool xBack, yBack;
    } cases[] = {
        {970, 1010, true, false},  // beside it, within the band along y
        {1010, 970, false, true},  // in front, within the band along x
        {999.5, 999.5, true, true},  // at a corner, inside both bands
        {970, 999, false, false},  // on the band's edge: outside
        {970, 1065, false, false},
    };
    for (const Case& c : cases) {
        SetReal(player, "x", c.px);
        SetReal(player, "y", c.py);
        SetReal(player, "xprevious", c.px - 0.25);
        SetReal(player, "yprevious", c.py - 0.25);
        qvl_Object_Evil_Rock_Object_Collision_5(rock, player);
        EXPECT_EQ(Real(player, "x"), c.xBack ? c.px - 0.25 : c.px) << c.px << "," << c.py;
        EXPECT_EQ(Real(player, "y"), c.yBack ? c.py - 0.25 : c.py) << c.px << "," << c.py;
    }
}

TEST_F(LevelPieces, TheFireAwardsItsAchievementOnceAndTheLogComesToRest)
{
    CInstance* fire = Make(OBJ_Fire_Fireplace_Object, 1000, 1000);
    SetGlobal("imfireproof", 0);
    for (int i = 0; i < 3; ++i) qvl_Object_Fire_Fireplace_Object_Collision_5(fire, player);
    EXPECT_EQ(InstancesOf(OBJ_Ach_Im_Fireproof_Object).size(), 1u);
    EXPECT_EQ(GlobalReal("imfireproof"), 1);

    CInstance* log = Make(OBJ_Fallen_Log_Object, 700, 100);
    SetReal(log, "hspeed", 2);
    Step(3);
    EXPECT_EQ(Real(log, "alreadystop"), 0);
    Step(2);
    EXPECT_EQ(Real(log, "x"), 708);
    EXPECT_EQ(Real(log, "hspeed"), 0);
    EXPECT_EQ(Real(log, "alreadystop"), 1);
    EXPECT_EQ(InstancesOf(OBJ_Orsolin_2_2_Chat).size(), 1u);
    Step(2);
    EXPECT_EQ(InstancesOf(OBJ_Orsolin_2_2_Chat).size(), 1u);
}

TEST_F(LevelPieces, TheLockedDoorHoldsThePlayerUntilTheKeyOpensIt)
{
    SetGlobal("adandondoorlock", 1);
    SetGlobal("havekey", 0);
    CInstance* door = Make(OBJ_Abandoned_House_Door_Outside_Brightmoor_Object, 1000, 1000);
    EXPECT_EQ(Texture(door), BackgroundTexture(51));
    for (int i = 0; i < 2; ++i) {
        SetReal(player, "y", 1002);
        SetReal(player, "yprevious", 995);
        SetReal(player, "yspeed", 3);
        SetReal(player, "canmove", 1);
        qvl_Object_Abandoned_House_Door_Outside_Brightmoor_Object_Collision_5(door, player);
        EXPECT_EQ(Real(player, "y"), 995);
        EXPECT_EQ(Real(player, "yspeed"), 0);
        EXPECT_EQ(Real(player, "canmove"), 0);
    }
    EXPECT_EQ(InstancesOf(OBJ_Door_Locked_Chat).size(), 1u) << "one conversation however often touched";

    qvl_Object_Abandoned_House_Door_Outside_Brightmoor_Object_Other_11(door, player);
    EXPECT_EQ(GlobalReal("adandondoorlock"), 1) << "no key, no opening";
    SetGlobal("havekey", 1);
    qvl_Object_Abandoned_House_Door_Outside_Brightmoor_Object_Other_11(door, player);
    EXPECT_EQ(GlobalReal("adandondoorlock"), 0);
    EXPECT_EQ(Texture(door), BackgroundTexture(41));
    SetReal(player, "y", 1002);
    qvl_Object_Abandoned_House_Door_Outside_Brightmoor_Object_Collision_5(door, player);
    EXPECT_EQ(Real(player, "y"), 1002) << "the open door lets the player through";
    EXPECT_EQ(Texture(Make(OBJ_Abandoned_House_Door_Outside_Brightmoor_Object, 0, 0)), BackgroundTexture(41));
}
