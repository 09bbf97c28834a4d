// The game's start, its control object, the global keys, the credits and the chase camera.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Run/Run_Global.h"
#include "GameHarness.h"

// These tests start the real game through the harness, feed it input or change its variables, step
// it, and then read back globals, instance variables and the recorded builtin calls. The calls
// cover the last step only, so a test has to read them before it steps again. Two helpers turn
// those records into comparable data: one filters them by builtin name, the other builds on it to
// give the camera projection as numbers. Input goes in after at least one step has run.
class Control : public GameHarness {
protected:
    // The arguments of every call of a builtin in the last step, as texts.
    std::vector<std::vector<std::string>> CallsOf(const std::string& builtin) const
    {
        std::vector<std::vector<std::string>> found;
        for (const BuiltinCall& call : Calls()) {
            if (call.name == builtin) found.push_back(call.args);
        }
        return found;
    }

    // Gives the arguments of the step's last projection call as numbers, or an empty vector when
    // there was none. Callers therefore assert the size of 13 before they index into it.
    std::vector<double> Projection() const
    {
        std::vector<double> args;
        auto calls = CallsOf("d3d_set_projection_ext");
        if (!calls.empty()) {
            for (const std::string& a : calls.back()) args.push_back(std::atof(a.c_str()));
        }
        return args;
    }
};

TEST_F(Control, TheGameStartSetsTheGlobalsAndTheOptions)
{
    ASSERT_TRUE(Start()) << Console();
    const std::pair<const char*, double> globals[] = {
        {"pastaon", 0}, {"checkpointroom", 1}, {"mirrathetalked", 0}, {"adandondoorlock", 1}, {"havegem", 0},
        {"haveCRANK", 0}, {"spawnx", 64}, {"spawny", 1408}, {"enteredbright", 0}, {"havekey", 0},
        {"gavegem", 0}, {"zoom", 24}, {"youdiedother", 0}, {"thelightfromheaven", 0}, {"cameradirection", 0}};
    for (const auto& [name, value] : globals) EXPECT_EQ(GlobalReal(name), value) << name;
    std::vector<std::string> resetArgs{"0", "1"};
    // Comparing the whole list pins the number of calls too: exactly two resets with the same
    // arguments, so a third or a missing one fails.
    EXPECT_EQ(CallsOf("display_reset"), (std::vector<std::vector<std::string>>{resetArgs, resetArgs}));
    EXPECT_EQ(CallsOf("gamepad_set_axis_deadzone"), (std::vector<std::vector<std::string>>{{"0", "0.4"}}));
    EXPECT_TRUE(Called("d3d_start"));
}

TEST_F(Control, TheRoomStartCreatesThePlayerOnlyWhereThereIsNone)
{
    ASSERT_TRUE(Start()) << Console();
    EXPECT_EQ(InstancesOf(OBJ_obj_player).size(), 1u) << "room 0 places its own";
    EXPECT_EQ(InstancesOf(OBJ_obj_overlay).size(), 1u);

    // A story room places its own player, which takes the spawn point; the title overlay stays behind.
    SetGlobal("spawnx", 300);
    SetGlobal("spawny", 400);
    GotoRoom(ROOM_Road_To_Dunhollow);
    ASSERT_EQ(InstancesOf(OBJ_obj_player).size(), 1u);
    CInstance* player = First(OBJ_obj_player);
    EXPECT_EQ(Real(player, "x"), 300);
    EXPECT_EQ(Real(player, "y"), 400);
    EXPECT_EQ(InstancesOf(OBJ_obj_overlay).size(), 0u);
    EXPECT_EQ(InstancesOf(OBJ_obj_camera).size(), 1u);

    // Without a player the room start makes one at the control object, and the overlay with it.
    Instance_Destroy(player);
    Step();
    CInstance* control = First(OBJ_CONTROL);
    ASSERT_NE(control, nullptr);
    // Running the room start event by hand leaves the room as it is, so the room cannot place a
    // player of its own and the new one must come from this event.
    qvl_Object_CONTROL_Other_4(control, control);
    ASSERT_EQ(InstancesOf(OBJ_obj_player).size(), 1u);
    EXPECT_EQ(InstancesOf(OBJ_obj_overlay).size(), 1u);
}

TEST_F(Control, TheProjectionLooksFromTheCameraAlongThePlayersView)
{
    ASSERT_TRUE(Start()) << Console();
    CInstance* player = First(OBJ_obj_player);
    SetReal(player, "direction", 30);
    SetReal(player, "ztilt", 20);
    Step(4);
    std::vector<double> p = Projection();
    ASSERT_EQ(p.size(), 13u);
    double x = Real(player, "x"), y = Real(player, "y"), eyeZ = Real(player, "z") + Real(player, "zdelta");
    // Arguments 0 to 2 are the eye and 3 to 5 the point it looks at. Only the horizontal distance
    // is measured here, against the starting zoom of 24.
    EXPECT_NEAR(std::hypot(p[0] - x, p[1] - y), 24, 0.01) << "the camera trails zoom units behind";
    EXPECT_NEAR(p[2], eyeZ, 1e-4);
    // The target lies 10 units ahead of the player, not of the camera. For direction 30 that is x
    // + 8.66 and y - 5, with the sine subtracted because y grows downwards. The tilt of 20 lowers
    // it by 3.42 without shortening the horizontal reach.
    EXPECT_NEAR(p[3], x + 10 * std::cos(M_PI / 6), 1e-4);
    EXPECT_NEAR(p[4], y - 10 * std::sin(M_PI / 6), 1e-4);
    EXPECT_NEAR(p[5], eyeZ - 10 * std::sin(20 * M_PI / 180), 1e-4) << "a positive tilt looks down";
    // The remaining seven are the up vector (0, 0, 1), the field of view 75, the aspect 1.76 and
    // the near and far planes 1 and 1000.
    EXPECT_EQ(std::vector<double>(p.begin() + 6, p.end()), (std::vector<double>{0, 0, 1, 75, 1.76, 1, 1000}));
    EXPECT_TRUE(Called("d3d_set_hidden"));
    // The angle is not wrapped: -60 is expected here, not 300.
    EXPECT_NEAR(GlobalReal("cameradirection"), 30 - 90, 1e-4);
}

TEST_F(Control, TheWheelZoomsInStepsOfTwoBetweenEightAndForty)
{
    ASSERT_TRUE(Start()) << Console();
    CInstance* player = First(OBJ_obj_player);
    Step();  // the first frame drops input that came before it
    Wheel(true);
    Step(3);
    EXPECT_EQ(GlobalReal("zoom"), 22);
    std::vector<double> p = Projection();
    ASSERT_EQ(p.size(), 13u);
    EXPECT_NEAR(std::hypot(p[0] - Real(player, "x"), p[1] - Real(player, "y")), 22, 0.01);

    // Seven notches already take 22 down to 8, so the other five test the lower limit. In the next
    // loop 16 of the 20 notches reach 40.
    for (int i = 0; i < 12; ++i) {
        Wheel(true);
        Step();
    }
    EXPECT_EQ(GlobalReal("zoom"), 8);
    for (int i = 0; i < 20; ++i) {
        Wheel(false);
        Step();
    }
    EXPECT_EQ(GlobalReal("zoom"), 40);

    SetReal(player, "canmove", 0);
    // Zooming in is the direction that could still move from 40; zooming out would stay at the
    // limit and prove nothing about the freeze.
    Wheel(true);
    Step();
    EXPECT_EQ(GlobalReal("zoom"), 40) << "no zoom while the player is frozen";
}

TEST_F(Control, TheRightStickTiltsTheViewUpToNinety)
{
    ASSERT_TRUE(Start()) << Console();
    CInstance* player = First(OBJ_obj_player);
    SetStandInResult("gamepad_axis_value", -0.5);
    Step();
    // Half deflection gives 2.5 degrees a step. Unlimited, the 50 further steps would end at
    // -127.5, so -90 shows the clamp.
    EXPECT_EQ(Real(player, "ztilt"), -2.5);
    Step(50);
    EXPECT_EQ(Real(player, "ztilt"), -90);
    SetReal(player, "canmove", 0);
    // The stick is reversed so that a tilt that ignored the freeze would leave -90; pushing
    // further the same way would be hidden by the clamp.
    SetStandInResult("gamepad_axis_value", 0.5);
    Step();
    EXPECT_EQ(Real(player, "ztilt"), -90) << "no tilt while the player is frozen";
}

TEST_F(Control, EnterLeavesOnlyTheTitleRoom)
{
    ASSERT_TRUE(Start()) << Console();
    Step();
    Tap(XK_Return);
    EXPECT_EQ(RoomIndex(), ROOM_Road_To_Dunhollow);
    Tap(XK_Return);
    Step();
    EXPECT_EQ(RoomIndex(), ROOM_Road_To_Dunhollow);
}

TEST_F(Control, EscapeAsksTheQuestionAndEndsTheGameOnYes)
{
    ASSERT_TRUE(Start()) << Console();
    Step();
    Tap(XK_Escape);
    // Recorded string arguments keep their quotation marks, hence the escaped quotes in the
    // expected text.
    EXPECT_EQ(CallsOf("show_question"),
              (std::vector<std::vector<std::string>>{{"\"Would you like to end the game?\""}}));
    EXPECT_TRUE(Run_IsRunning) << "no: the game goes on";
    Step();
    EXPECT_TRUE(Run_IsRunning);

    SetStandInResult("show_question", 1);
    Tap(XK_Escape);
    // Either sign counts as the end: the run flag is already down, or the room change to -100 is
    // still waiting.
    EXPECT_TRUE(!Run_IsRunning || New_Room == -100) << "yes ends the game";
}

TEST_F(Control, TheCreditsDrawEighteenLinesAndAnyKeyEndsTheGame)
{
    ASSERT_TRUE(Start(ROOM_Credits)) << Console();
    Instance_Create(0, 0, OBJ_Credits_Object);
    Step();
    auto texts = CallsOf("draw_text");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back()[0], "0") << "the credits start at the page's corner (0, 0)";
    EXPECT_EQ(texts.back()[1], "0");
    const std::string& text = texts.back()[2];
    // The '#' characters are line breaks, so 17 of them separate 18 lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '#'), 17);
    // The closing quotation mark in the pattern ties this sentence to the very end of the text.
    EXPECT_NE(text.find("#Press any key to end the game\""), std::string::npos);
    Tap('q', 'q');
    EXPECT_TRUE(!Run_IsRunning || New_Room == -100);
}

TEST_F(Control, TheCreditsEndOnAKeyPressedAfterTheyAppearedWhateverIsHeld)
{
    ASSERT_TRUE(Start()) << Console();
    Step();
    KeyDown('w', 'w');
    Step();
    GotoRoom(ROOM_Credits);
    ASSERT_EQ(InstancesOf(OBJ_Credits_Object).size(), 1u);
    // W, held as the credits appear, repeats (let go and pressed again within one step): not a new press.
    KeyUp('w', 'w');
    KeyDown('w', 'w');
    Step();
    EXPECT_TRUE(Run_IsRunning && New_Room != -100);
    // Another key pressed while W is still held is.
    Tap('e', 'e');
    EXPECT_TRUE(!Run_IsRunning || New_Room == -100);
}
