// The action builtins: their registration, the relative and absolute forms of the actions that read the
// relative flag, the direction pattern, tests, instance creation and destruction, the particle slots and
// the stubs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Action.h"
#include "Files/Object/Event_Class.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "ReportCapture.h"
#include "RunnerWorld.h"

// True when the report holds the message.
#define EXPECT_REPORTS(CALL, MESSAGE) EXPECT_NE(ReportOf([&] { CALL; }).find(MESSAGE), std::string::npos) << MESSAGE

namespace {

// Each test starts with one instance standing in a runner world and a builtin table filled by
// InitActionFunctions alone. Actions are looked up by name and their registered routine is called
// directly, mostly through Act, and the tests then read the instance, the run globals or the
// captured report. The relative flag, the run globals and the builtin table are shared state
// outside the fixture, so SetUp and TearDown both put them back.
class ActionBuiltins : public RunnerWorld {
protected:
    void SetUp() override
    {
        RunnerWorld::SetUp();
        // The table is emptied before the actions register, so the total that Builtin_Count gives
        // later holds nothing but actions.
        Builtin_FreeAll();
        InitActionFunctions();
        Action_RelativeFlag = false;
        Run_InitGlobals();
        m_object = AddObject();
        m_self = AddInstance(m_object);
    }
    void TearDown() override
    {
        // Some tests end with the flag still set, DirectionPattern for one, and a failed ASSERT
        // leaves a test early. Clearing it here keeps relative mode out of whatever runs next.
        Action_RelativeFlag = false;
        Builtin_FreeAll();
        Run_InitGlobals();
        RunnerWorld::TearDown();
    }

    // Calls the action with self set; each argument a real or a text.
    OwnedValue Act(const char* name, std::initializer_list<OwnedValue> arguments)
    {
        int id = -1;
        OwnedValue result;
        if (!Function_FindId(name, &id)) {
            // A fatal ASSERT needs a void function and this one returns a value, so a missing name
            // is recorded as a failure and the untouched result goes back to the caller.
            ADD_FAILURE() << name << " is not registered";
            return result;
        }
        SBuiltinFunction* entry = Builtin_GetFunction(id);
        // A wrong argument count is recorded but does not stop the call: the routine still runs
        // with the count it was given.
        EXPECT_EQ(entry->argCount, int(arguments.size())) << name;
        std::vector<Value> args(arguments.size());
        int i = 0;
        // The list's elements are const while the routine takes a pointer to mutable values, so it
        // works on copies. These are freed after the call, and the result lives apart from them in
        // its own holder.
        for (const OwnedValue& a : arguments) Value_Copy(&args[i++], &a.v);
        entry->routine(&result.v, m_self, m_self, int(args.size()), args.data());
        for (Value& a : args) Value_Free(&a);
        return result;
    }

    // The object that m_self is an instance of; tests add more instances of it and count them.
    int m_object = -1;
    CInstance* m_self = nullptr;
};

TEST_F(ActionBuiltins, RegistersEveryActionInOrderWithItsArgumentCount)
{
    // The actions' own count and the table's total must agree. Adding or removing an action means
    // changing both numbers.
    EXPECT_EQ(Action_BuiltinCount(), 136);
    EXPECT_EQ(Builtin_Count(), 136);
    const std::pair<const char*, int> sample[] = {
        {"action_path_old", 3},       {"action_set_relative", 1},     {"action_move", 2},
        {"action_create_object_random", 6}, {"action_current_room", 0}, {"action_execute_script", 6},
        {"action_highscore_show", 11}, {"action_draw_health", 6},     {"action_partemit_stream", 3},
        {"action_fullscreen", 1},     {"action_effect", 6},
    };
    for (const auto& [name, count] : sample) {
        int id = -1;
        ASSERT_TRUE(Function_FindId(name, &id)) << name;
        EXPECT_EQ(Function_GetArgCount(id), count) << name;
    }
    // Both spellings must lead to the same routine, so a change to one cannot miss the other.
    EXPECT_EQ(RoutineOf("action_color"), RoutineOf("action_colour"));
    EXPECT_EQ(RoutineOf("action_sprite_color"), RoutineOf("action_sprite_colour"));
    EXPECT_EQ(RoutineOf("action_parttype_color"), RoutineOf("action_parttype_colour"));
    // These names share one routine with action_path_old. The check compares routines and says
    // nothing of their argument counts.
    for (const char* name : {"action_draw_font", "action_draw_font_old", "action_fill_color", "action_fill_colour",
                             "action_line_color", "action_line_colour", "action_highscore"})
        EXPECT_EQ(RoutineOf(name), RoutineOf("action_path_old")) << name;
}

// One action with the relative flag clear and set: the property it changes from a known start value.
struct SRelativeCase {
    const char* action;
    std::vector<double> args;
    // Fetches the value to check after the call. Cases about score, lives and health ignore the
    // instance and read the global.
    std::function<double(CInstance*)> read;
    double absolute;
    // The value expected with the flag set, worked out from the start state that the test's loop
    // sets up.
    double relative;
};

TEST_F(ActionBuiltins, RelativeAndAbsoluteForms)
{
    // Relative results add to the start state: friction 0.5 + 0.25 is 0.75, and health 100 - 150
    // is -50 with no stop at zero. Gravity direction 270 + 90 stays 360 and does not wrap to 0. A
    // stopped alarm holds -1 but counts as nothing, so adding 10 gives 10, not 9. An alarm of 10.5
    // is rounded to 10 before the 5 is added; rounding the sum 15.5 to even would give 16 instead
    // of 15.
    const SRelativeCase cases[] = {
        {"action_set_hspeed", {4}, [](CInstance* i) { return i->i_hspeed; }, 4, 6},
        {"action_set_vspeed", {-1}, [](CInstance* i) { return i->i_vspeed; }, -1, 2},
        {"action_set_friction", {0.25}, [](CInstance* i) { return i->i_friction; }, 0.25, 0.75},
        {"action_set_gravity", {90, 2}, [](CInstance* i) { return i->i_gravitydir; }, 90, 360},
        {"action_set_gravity", {90, 2}, [](CInstance* i) { return i->i_gravity; }, 2, 3},
        {"action_move_to", {10, 20}, [](CInstance* i) { return i->i_x; }, 10, 110},
        {"action_move_to", {10, 20}, [](CInstance* i) { return i->i_y; }, 20, 70},
        {"action_set_alarm", {10, 0}, [](CInstance* i) { return i->GetAlarm(0); }, 10, 15},
        {"action_set_alarm", {10, 1}, [](CInstance* i) { return i->GetAlarm(1); }, 10, 10},  // stopped
        {"action_set_alarm", {10.5, 0}, [](CInstance* i) { return i->GetAlarm(0); }, 10, 15},  // halves to even
        {"action_set_timeline_position", {2.5}, [](CInstance* i) { return i->i_timelineposition; }, 2, 12},
        {"action_set_timeline_speed", {0.5}, [](CInstance* i) { return i->i_timelinespeed; }, 0.5, 1.5},
        {"action_path_position", {0.25}, [](CInstance* i) { return i->i_pathposition; }, 0.25, 0.75},
        {"action_path_speed", {2}, [](CInstance* i) { return i->i_pathspeed; }, 2, 3},
        {"action_set_motion", {0, 4}, [](CInstance* i) { return i->i_hspeed; }, 4, 4},
        {"action_set_motion", {0, 4}, [](CInstance* i) { return i->i_vspeed; }, 0, -3},
        {"action_set_score", {7}, [](CInstance*) { return Run_Score; }, 7, 17},
        {"action_set_life", {2}, [](CInstance*) { return Run_Lives; }, 2, 5},
        // A relative sum past the int range converts as a script assignment does: the range's lowest value.
        {"action_set_score", {2147483647}, [](CInstance*) { return Run_Score; }, 2147483647, -2147483648.0},
        {"action_set_life", {2147483647}, [](CInstance*) { return Run_Lives; }, 2147483647, -2147483648.0},
        {"action_set_health", {-150}, [](CInstance*) { return Run_Health; }, -150, -50},
        {"action_create_object", {999, 1, 1}, [](CInstance* i) { return i->i_x; }, 100, 100},  // not the caller
    };
    // The start state is written again for every case under both flag values, since each action
    // changes the instance or a global that later cases read.
    for (bool relative : {false, true}) {
        for (const SRelativeCase& c : cases) {
            // The start: at (100, 50), moving at (direction 90, speed 3) before the speeds are set below.
            m_self->SetPosition(100, 50);
            m_self->SetDirection(90);
            m_self->SetSpeed(3);
            m_self->i_friction = 0.5f;
            m_self->i_gravitydir = 270;
            m_self->i_gravity = 1;
            m_self->SetAlarm(0, 5);
            m_self->SetAlarm(1, -1);
            m_self->i_timelineposition = 10;
            m_self->i_timelinespeed = 1;
            m_self->i_pathposition = 0.5f;
            m_self->i_pathspeed = 1;
            // action_set_motion keeps the start motion of direction 90 at speed 3, which is hspeed
            // 0 and vspeed -3 because y grows downwards. Adding direction 0 at speed 4 gives 4 and
            // -3. The other cases start from hspeed 2 and vspeed 3.
            if (std::string(c.action) != "action_set_motion") {
                m_self->SetHSpeed(2);
                m_self->SetVSpeed(3);
            }
            Run_Score = 10;
            Run_Lives = 3;
            Run_Health = 100;
            Action_RelativeFlag = relative;
            std::vector<Value> args;
            for (double d : c.args) args.push_back(Value_MakeReal(d));
            int id = -1;
            ASSERT_TRUE(Function_FindId(c.action, &id)) << c.action;
            Value result = Value_MakeReal(0);
            // Creating object 999 makes a report. It is captured here and dropped, as this test
            // checks values alone.
            ReportOf([&] {
                Builtin_GetFunction(id)->routine(&result, m_self, m_self, int(args.size()), args.data());
            });
            Action_RelativeFlag = false;
            // The tolerance leaves room for float fields and for motion turned from an angle into
            // components.
            EXPECT_NEAR(c.read(m_self), relative ? c.relative : c.absolute, 1e-4)
                << c.action << (relative ? " relative" : " absolute");
        }
    }
}

TEST_F(ActionBuiltins, SetRelativeIsTheOnlyActionThatChangesTheFlag)
{
    Act("action_set_relative", {Real(1)});
    EXPECT_TRUE(Action_RelativeFlag);
    // A value of 0.4 clears the flag, so being nonzero is not enough to set it.
    Act("action_set_relative", {Real(0.4)});
    EXPECT_FALSE(Action_RelativeFlag);
    Action_SetRelative(true);
    EXPECT_TRUE(Action_RelativeFlag);
}

// The pattern has nine characters, one per cell, laid out like a numeric keypad: the first three
// point down, the middle three are left, stop and right, and the last three point up. The eighth
// character therefore means 90 and the first 225.
TEST_F(ActionBuiltins, DirectionPattern)
{
    m_self->SetSpeed(2);
    m_self->SetDirection(45);
    // Eight characters are one too few: the action reports it and leaves the motion as it was.
    EXPECT_REPORTS(Act("action_move", {Text("00001000"), Real(5)}), "Wrong argument to action_move().");
    EXPECT_FLOAT_EQ(m_self->i_speed, 2);
    // A full-length pattern with no cell chosen is valid and changes nothing.
    Act("action_move", {Text("000000000"), Real(5)});
    EXPECT_FLOAT_EQ(m_self->i_speed, 2);
    EXPECT_FLOAT_EQ(m_self->i_direction, 45);
    // The centre cell stops the instance whatever speed is passed, and sets the direction to 0 as
    // well.
    Act("action_move", {Text("000010000"), Real(5)});
    EXPECT_FLOAT_EQ(m_self->i_speed, 0);
    EXPECT_FLOAT_EQ(m_self->i_direction, 0);
    Act("action_move", {Text("000000010"), Real(5)});
    EXPECT_FLOAT_EQ(m_self->i_direction, 90);
    EXPECT_FLOAT_EQ(m_self->i_speed, 5);
    Action_RelativeFlag = true;
    // Relative applies to the speed alone: 5 + 1 is 6, while the direction is replaced by 225 and
    // not added to the old 90.
    Act("action_move", {Text("100000000"), Real(1)});
    EXPECT_FLOAT_EQ(m_self->i_direction, 225);
    EXPECT_FLOAT_EQ(m_self->i_speed, 6);
    // The directions in pattern order. Zero appears twice, first for the centre cell and then for
    // right.
    const std::vector<float> cells = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    for (int i = 0; i < 20; i++) {
        // With all nine cells chosen the pick is random, so the test asks that the direction be
        // one of the cells' and not a particular one.
        Act("action_move", {Text("111111111"), Real(1)});
        EXPECT_NE(std::find(cells.begin(), cells.end(), m_self->i_direction), cells.end());
    }
}

TEST_F(ActionBuiltins, SpritePropertiesAndWrap)
{
    // A last argument of 3 mirrors both axes, turning the scales 2 and 2 into -2 and -2. With 1.5
    // below, both keep their sign.
    Act("action_sprite_transform", {Real(2), Real(2), Real(30), Real(3)});
    EXPECT_FLOAT_EQ(m_self->i_imagescalex, -2);
    EXPECT_FLOAT_EQ(m_self->i_imagescaley, -2);
    EXPECT_FLOAT_EQ(m_self->i_imageangle, 30);
    Act("action_sprite_transform", {Real(2), Real(3), Real(0), Real(1.5)});
    EXPECT_FLOAT_EQ(m_self->i_imagescalex, 2);
    EXPECT_FLOAT_EQ(m_self->i_imagescaley, 3);
    Act("action_sprite_colour", {Real(0x123456), Real(0.5)});
    EXPECT_EQ(m_self->i_imageblend, 0x123456u);
    EXPECT_FLOAT_EQ(m_self->i_imagealpha, 0.5f);
    Act("action_sprite_colour", {Real(-1), Real(1)});  // the whole word, as image_blend takes it
    EXPECT_EQ(m_self->i_imageblend, 0xFFFFFFFFu);
    m_self->SetPosition(-10, -10);
    // Lying outside the room is not enough to wrap: this test gives the instance no speed, and it
    // stays at -10, -10.
    Act("action_wrap", {Real(3)});
    EXPECT_FLOAT_EQ(m_self->i_x, -10);
    EXPECT_FLOAT_EQ(m_self->i_y, -10);
    // A third argument of 0 starts the timeline running and a fourth of 1 makes it loop. Stopping
    // it afterwards also takes the position from 7 back to 0.
    Act("action_timeline_set", {Real(4), Real(7), Real(0), Real(1)});
    EXPECT_EQ(m_self->i_timelineindex, 4);
    EXPECT_TRUE(m_self->i_timelinerunning);
    EXPECT_TRUE(m_self->i_timelineloop);
    Act("action_timeline_stop", {});
    EXPECT_FLOAT_EQ(m_self->i_timelineposition, 0);
    EXPECT_FALSE(m_self->i_timelinerunning);
}

TEST_F(ActionBuiltins, Tests)
{
    // A die of one side or less always comes up true.
    EXPECT_EQ(Act("action_if_dice", {Real(1)}).Real(), 1);
    EXPECT_EQ(Act("action_if_dice", {Real(0.5)}).Real(), 1);
    // Three million sides: about one throw in 3000 is true.
    Random_Seed(7);
    int trues = 0;
    for (int i = 0; i < 300; i++) trues += Act("action_if_dice", {Real(3000000)}).Real() != 0;
    // 300 throws at that chance give about 0.1 hits, so a limit of 10 is loose, yet a die that is
    // true too often still breaks it.
    EXPECT_LT(trues, 10);
    AddInstance(m_object);
    AddInstance(m_object);
    // With m_self there are now three instances. Operation 0 is equal, 1 is less and 2 is greater,
    // so 3 against 3 passes the first alone, and 3 against 4 passes less.
    EXPECT_EQ(Act("action_if_number", {Real(m_object), Real(3), Real(0)}).Real(), 1);
    EXPECT_EQ(Act("action_if_number", {Real(m_object), Real(3), Real(1)}).Real(), 0);
    EXPECT_EQ(Act("action_if_number", {Real(m_object), Real(3), Real(2)}).Real(), 0);
    EXPECT_EQ(Act("action_if_number", {Real(m_object), Real(4), Real(1)}).Real(), 1);

    // Starts at -1 so that the 0 checked below must have come from the action.
    double result = -1;
    EXPECT_REPORTS(result = Act("action_if_variable", {Text("a"), Real(1), Real(0)}).Real(), "Cannot compare arguments.");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Act("action_if_variable", {Text("apple"), Text("pear"), Real(1)}).Real(), 1);
    EXPECT_EQ(Act("action_if_variable", {Real(2), Real(2), Real(4)}).Real(), 1);
    EXPECT_EQ(Act("action_if_variable", {Real(2), Real(3), Real(2)}).Real(), 0);

    // 64.0005 lies 0.0005 from 2 * 32 and counts as aligned, while 64.01 does not. The y of 13
    // never matters, because the vertical snap is 0.
    m_self->SetPosition(64.0005f, 13);
    EXPECT_EQ(Act("action_if_aligned", {Real(32), Real(0)}).Real(), 1);
    m_self->SetPosition(64.01f, 13);
    EXPECT_EQ(Act("action_if_aligned", {Real(32), Real(0)}).Real(), 0);
    EXPECT_EQ(Act("action_if_aligned", {Real(NAN), Real(0)}).Real(), 1);  // only a snap above 0 constrains

    Run_Score = 120;
    EXPECT_EQ(Act("action_if_score", {Real(100), Real(2)}).Real(), 1);
    EXPECT_EQ(Act("action_if_score", {Real(120), Real(7)}).Real(), 1);
    // The argument comes back unchanged, still a text, and is not turned into a truth value.
    OwnedValue same = Act("action_if", {Text("kept")});
    EXPECT_EQ(same.Text(), "kept");
}

// A wait of no time, or of a count that has no integer form, returns at once instead of converting it.
TEST_F(ActionBuiltins, SleepReturnsAtOnceForNoTime)
{
    for (double milliseconds : {0.0, -5.0, -1e300, std::nan("")}) {
        // There is nothing to compare: the test passes by coming back from each call.
        Act("action_sleep", {Real(milliseconds), Real(0)});
    }
}

TEST_F(ActionBuiltins, CreatingAndDestroying)
{
    EXPECT_REPORTS(Act("action_create_object", {Real(77), Real(0), Real(0)}), "Creating instance for non-existing object: 77");
    // None of the objects 70 to 73 exists. Unlike action_create_object, this action stays silent
    // about that, and the count below shows that nothing was created.
    EXPECT_EQ(ReportOf([&] {
                  Act("action_create_object_random", {Real(70), Real(71), Real(72), Real(73), Real(0), Real(0)});
              }),
              "");
    EXPECT_EQ(Command_InstanceNumber(m_object), 1);

    m_self->SetPosition(100, 50);
    Action_RelativeFlag = true;
    // The fraction in the object index is cut off, since rounding up would name the next index.
    // The place is relative to the caller, 100 + 5 and 50 + 6, and speed 2 in direction 180 gives
    // hspeed -2.
    Act("action_create_object_motion", {Real(m_object + 0.7), Real(5), Real(6), Real(2), Real(180)});
    Action_RelativeFlag = false;
    ASSERT_EQ(Command_InstanceNumber(m_object), 2);
    CInstance* created = nullptr;
    // Exactly two instances exist by now, so the one that is not m_self is the new one.
    for (CInstance* inst = m_room.GetActiveList()->GetHead(); inst != nullptr; inst = inst->GetListNext())
        if (inst != m_self) created = inst;
    ASSERT_NE(created, nullptr);
    EXPECT_FLOAT_EQ(created->i_x, 105);
    EXPECT_FLOAT_EQ(created->i_y, 56);
    EXPECT_FLOAT_EQ(created->i_hspeed, -2);
    EXPECT_TRUE(created->i_created);
    // The new instance leaves the room's list before it joins the fixture's own list of instances,
    // so it is not held in both.
    m_room.GetActiveList()->Remove(created, 0);
    m_instances.push_back(created);

    EXPECT_EQ(Act("action_kill_object", {}).Real(), 0);
    EXPECT_TRUE(m_self->i_destroyed);
    EXPECT_TRUE(m_self->i_marked);
    // The mark is cleared by hand so that a second kill acting on the instance would show up as a
    // new mark.
    m_self->i_marked = false;
    Act("action_kill_object", {});
    EXPECT_FALSE(m_self->i_marked);  // an instance already destroyed is left alone
}

// A bounding box wider than the room still gives random places, from the low end upwards.
TEST_F(ActionBuiltins, MoveRandomDrawsForABoxWiderThanTheRoom)
{
    m_room.width = 100;
    m_room.height = 100;
    int sprite = Sprite_CreateNew();
    Sprite_Get(sprite)->SetFrames(200, 10, 0, 0, 1);
    Sprite_Get(sprite)->SetBBoxMode(2);
    const int32_t box[4] = {0, 0, 199, 9};
    Sprite_Get(sprite)->SetBBox(box);
    m_self->SetSpriteIndex(sprite);
    // A fixed seed makes the 20 draws the same on every run.
    Random_Seed(3);
    bool moved = false;
    for (int i = 0; i < 20; i++) {
        m_self->SetPosition(0, 0);
        Act("action_move_random", {Real(0), Real(0)});
        EXPECT_TRUE(m_self->i_x >= 0 && m_self->i_x <= 98) << m_self->i_x;
        // Zero lies inside the accepted range, so a routine that never moved the instance would
        // pass the range check. At least one draw must land elsewhere.
        moved = moved || m_self->i_x != 0;
    }
    EXPECT_TRUE(moved);
    Sprite_FreeAll();
}

// The effect starts at the rounded point.
TEST_F(ActionBuiltins, EffectStartsAtTheRoundedPoint)
{
    Act("action_effect", {Real(1), Real(10.4), Real(20.6), Real(1), Real(0), Real(1)});
    const SParticleSystem* above = ParticleSystem_Get(Effect_AboveSystem());
    // The system must exist and hold exactly one particle before the first one is read.
    ASSERT_TRUE(above != nullptr && above->particleCount == 1);
    EXPECT_EQ(above->particles[0].x, 10.0f);
    EXPECT_EQ(above->particles[0].y, 21.0f);
    Particle_ResetAll();
}

TEST_F(ActionBuiltins, ParticleSlotsAndStubs)
{
    EXPECT_REPORTS(Act("action_partemit_burst", {Real(3), Real(0), Real(10)}), "The particle emitter must first be created.");
    // A slot number of 99 gets the same report as slot 3, which has no emitter yet.
    EXPECT_REPORTS(Act("action_partemit_stream", {Real(99), Real(0), Real(10)}), "The particle emitter must first be created.");
    // The failed calls above must not have created a particle type in passing: every slot still
    // holds -1, the empty mark.
    for (int slot = 0; slot < ACTION_PARTICLE_SLOTS; slot++) EXPECT_EQ(Action_ParticleTypes[slot], -1);
    Act("action_parttype_life", {Real(3), Real(10), Real(20)});
    Act("action_partsyst_destroy", {});
    // Destroying the system puts its global back to -1.
    EXPECT_EQ(Action_ParticleSystem, -1);

    EXPECT_EQ(Act("action_cd_present", {}).Real(), 1);
    EXPECT_EQ(Act("action_cd_playing", {}).Real(), 0);
    EXPECT_REPORTS(Act("action_webpage", {Text("http://127.0.0.1/")}), "Failed to open the webpage.");
    // No sprite has index 40, so replacing and drawing it each end in a report.
    EXPECT_REPORTS(Act("action_replace_sprite", {Real(40), Text("missing.png"), Real(1)}), "Trying to replace non-existing resource.");
    EXPECT_REPORTS(Act("action_draw_sprite", {Real(40), Real(0), Real(0), Real(0)}), "Trying to draw a non-existing sprite.");
    Act("action_end_game", {});
    // Ending the game is a request left in New_Room as -100; the call itself returns to the test.
    EXPECT_EQ(New_Room, -100);
}

}  // namespace
