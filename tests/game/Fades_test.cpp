// Fades and the bright light: the alpha moves one float step per frame, a fade reaches full black (or
// white) in 61 steps and changes room or goes, waiting fades hold until their fade is set, and every
// picture is drawn flat before the player's 3-D view is put back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Files/Code/Code_GameLink.h"
#include "Fixtures.h"

namespace {

constexpr double STEP = 0.0166666666666667;

// The alpha that an instance holds after steps float-stored steps from start.
float AlphaAfter(float start, double step, int steps)
{
    float alpha = start;
    for (int i = 0; i < steps; ++i) alpha = float(double(alpha) + step);
    return alpha;
}

}  // namespace

class Fades : public GameFixture {
protected:
    // Room 0 with its player removed: long fades run without the player falling through the floorless
    // test room (and restarting it).
    void StartWithoutPlayer()
    {
        ASSERT_TRUE(Start()) << Console();
        for (CInstance* player : InstancesOf(OBJ_obj_player)) Instance_Destroy(player);
    }

    // The arguments, as reals, of the last 3-D projection of the step that comes right after a flat
    // 480 x 272 projection.
    std::vector<double> ViewAfterFlatPicture()
    {
        std::vector<double> args;
        bool flat = false;
        for (const BuiltinCall& call : Calls()) {
            if (flat && call.name == "d3d_set_projection_ext") {
                args.clear();
                for (const std::string& a : call.args) args.push_back(std::atof(a.c_str()));
            }
            flat = call.name == "d3d_set_projection_ortho" &&
                   call.args == std::vector<std::string>{"0", "0", "480", "272", "0"};
        }
        return args;
    }
};

TEST_F(Fades, FadeOutsReachFullInStep61AndMoveToTheNextRoom)
{
    for (int object : {OBJ_Black_Fadeout_Nextroom, OBJ_White_Fadeout_Nextroom}) {
        StartWithoutPlayer();
        CInstance* fade = Make(object);
        EXPECT_EQ(Real(fade, "image_alpha"), 0);
        Step(60);
        ASSERT_EQ(RoomIndex(), ROOM_Test_Level) << object;
        EXPECT_EQ(Real(fade, "image_alpha"), AlphaAfter(0, STEP, 60));
        EXPECT_LT(Real(fade, "image_alpha"), 1);
        Step();
        EXPECT_EQ(RoomIndex(), ROOM_Road_To_Dunhollow) << object;
    }
}

TEST_F(Fades, TheFadeInIsGoneAfter61Steps)
{
    StartWithoutPlayer();
    CInstance* fade = Make(OBJ_Black_Fadein);
    EXPECT_EQ(Real(fade, "image_alpha"), 1);
    Step();
    EXPECT_EQ(Real(fade, "image_alpha"), AlphaAfter(1, -STEP, 1)) << "the first drawn frame is one step in";
    Step(59);
    ASSERT_TRUE(Alive(fade, OBJ_Black_Fadein));
    EXPECT_GT(Real(fade, "image_alpha"), 0);
    Step();
    EXPECT_FALSE(Alive(fade, OBJ_Black_Fadein));
    EXPECT_EQ(RoomIndex(), ROOM_Test_Level);
}

TEST_F(Fades, WaitingFadesHoldUntilTheirFadeIsSetAndThenGo)
{
    struct Case {
        int object;
        double start;
    };
    const Case cases[] = {
        {OBJ_Black_Fadein_Trigger, 1},
        {OBJ_Black_Fadeout_Trigger, 0},
        {OBJ_White_Fadeout_Trigger, 0},
    };
    StartWithoutPlayer();
    for (const Case& c : cases) {
        CInstance* fade = Make(c.object);
        EXPECT_EQ(Real(fade, "fade"), 0);
        Step(70);
        EXPECT_EQ(Real(fade, "image_alpha"), c.start) << c.object;
        SetReal(fade, "fade", 1);
        Step(60);
        ASSERT_TRUE(Alive(fade, c.object)) << c.object;
        Step();
        EXPECT_FALSE(Alive(fade, c.object)) << c.object;
        EXPECT_EQ(RoomIndex(), ROOM_Test_Level) << "no room change";
    }
}

TEST_F(Fades, PicturesAreDrawnFlatAndThePlayersViewIsPutBack)
{
    // In Barrok's house the fades raise the eye by 25; the bright light never does.
    struct Case {
        int room;
        int object;
        double raise;
    };
    const Case cases[] = {
        {ROOM_Test_Level, OBJ_Black_Fadein, 0},
        {ROOM_Barrok_House, OBJ_White_Fadeout_Trigger, 25},
        {ROOM_Barrok_House, OBJ_Bright_Light, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Start(c.room)) << Console();
        CInstance* player = First(OBJ_obj_player);
        ASSERT_NE(player, nullptr);
        Make(c.object);
        SetReal(player, "direction", 30);
        Step();
        std::vector<double> view = ViewAfterFlatPicture();
        ASSERT_EQ(view.size(), 13u) << c.object;
        EXPECT_NEAR(view[2], Real(player, "z") + Real(player, "zdelta") + c.raise, 1e-3) << c.object;
        EXPECT_EQ(view[9], 75);
        EXPECT_NEAR(view[10], 1.76, 1e-9);
        EXPECT_EQ(GlobalReal("cameradirection"), Real(player, "direction") - 90);
    }
}

TEST_F(Fades, TheBrightLightLeadsToTheRescueRoomFromItsSixtySecondDraw)
{
    StartWithoutPlayer();
    SetGlobal("spawnx", 5);
    SetGlobal("spawny", 6);
    CInstance* light = Make(OBJ_Bright_Light);
    EXPECT_EQ(Real(light, "image_alpha"), 0);
    Step(61);
    ASSERT_EQ(RoomIndex(), ROOM_Test_Level);
    EXPECT_EQ(Real(light, "image_alpha"), AlphaAfter(0, STEP, 61));
    EXPECT_EQ(GlobalReal("spawnx"), 5);
    Step();
    EXPECT_EQ(RoomIndex(), ROOM_Orsolin_Save_Pellidew);
    EXPECT_EQ(GlobalReal("spawnx"), 532);
    EXPECT_EQ(GlobalReal("spawny"), 288);
}

TEST_F(Fades, WithoutAPlayerTheViewStaysFlat)
{
    StartWithoutPlayer();
    Make(OBJ_Bright_Light);
    SetGlobal("cameradirection", 77);
    Step(2);
    EXPECT_TRUE(Called("d3d_set_projection_ortho"));
    EXPECT_FALSE(Called("d3d_set_projection_ext"));
    EXPECT_EQ(GlobalReal("cameradirection"), 77);
}
