// Builtin variables: the ids the registration order gives, reads and writes by id through the variable
// access of one instance, read-only refusals, the coupled motion variables and the global variables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Variable.h"
#include "Files/IO/IO_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "ObjectWorld.h"

namespace {

// Gives each test one object with one instance, m_inst, and a way to reach builtin variables by
// name. Id looks the name up in the builtin table, and the helpers pass the id with m_inst to
// Variable_SetValue or Variable_GetValue, so a check covers both the lookup and the access. Many
// values live in globals or in m_room instead of the instance, so tests prepare those by hand and
// several put them back at the end.
class BuiltinVariableAccess : public ObjectWorld {
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        InitBuiltinVariables();
        Variable_Init();
        m_object = AddObject();
        m_inst = AddInstance(m_object);
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the variables shut down while the object world still exists,
        // and the base class goes last.
        Variable_Shutdown();
        ObjectWorld::TearDown();
    }

    static int Id(const char* name)
    {
        int id = Variable_FindBuiltin(name);
        // A missing name records a failure but does not stop the test, so the negative id is still
        // returned and goes into the access call.
        EXPECT_GE(id, 0) << name << " is not registered";
        return id;
    }

    // Hands back the setter's answer unchecked, because several tests expect a refusal. Without an
    // index it passes ARRAY_INDEX_NONE.
    bool Set(const char* name, double value, int index = ARRAY_INDEX_NONE)
    {
        Value v = Value_MakeReal(value);
        return Variable_SetValue(m_inst, Id(name), index, &v);
    }

    bool SetText(const char* name, const char* text)
    {
        Value v = Value_MakeString(text);
        bool result = Variable_SetValue(m_inst, Id(name), ARRAY_INDEX_NONE, &v);
        // The helper gives up its own string as soon as the set returns, so a text read back later
        // shows that the variable holds it without the caller's help.
        Value_Release(&v);
        return result;
    }

    // For numeric variables only: it returns the real field without looking at the kind. A failed
    // read is recorded here, so a read that is meant to fail has to call Variable_GetValue
    // directly.
    double Get(const char* name, int index = ARRAY_INDEX_NONE)
    {
        Value out = Value_MakeReal(0.0);
        EXPECT_TRUE(Variable_GetValue(m_inst, Id(name), index, &out)) << name;
        double d = out.real;
        Value_Release(&out);
        return d;
    }

    std::string GetText(const char* name)
    {
        Value out = Value_MakeReal(0.0);
        Variable_GetValue(m_inst, Id(name), ARRAY_INDEX_NONE, &out);
        // The marker stands for both a value that is no string and a string value with a null
        // pointer, which keeps these cases apart from an empty text.
        std::string text = Value_IsString(&out) && out.str != nullptr ? out.str : "<no text>";
        Value_Release(&out);
        return text;
    }

    int m_object = -1;
    CInstance* m_inst = nullptr;
};

TEST_F(BuiltinVariableAccess, RegistrationOrderFixesTheIds)
{
    struct Case {
        const char* name;
        int id;
        bool settable;
    };
    // A spread sample is enough to pin the order, since a variable added or removed in between
    // shifts every later id. For example, argument at 85 and argument15 at 101 leave exactly 16
    // ids, 86 to 101, for the numbered arguments.
    const Case cases[] = {
        {"x", 0, true},
        {"y", 1, true},
        {"hspeed", 6, true},
        {"direction", 8, true},
        {"id", 14, false},
        {"alarm", 15, true},
        {"depth", 19, true},
        {"sprite_index", 24, true},
        {"image_alpha", 35, true},
        {"async_load", 51, false},
        {"phy_rotation", 53, true},
        {"phy_col_normal_y", 80, false},
        {"webgl_enabled", 83, false},
        {"argument_relative", 84, false},
        {"argument", 85, true},
        {"argument15", 101, true},
        {"room", 107, true},
        {"room_speed", 128, true},
        {"background_colour", 132, true},
        {"view_surface_id", 166, true},
        {"fps", 182, false},
        {"current_second", 191, false},
        {"error_last", 198, true},
        {"application_surface", 199, false},
        {"os_type", 200, false},
        {"os_browser", 203, false},
        {"browser_height", 205, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Variable_FindBuiltin(c.name), c.id) << c.name;
        const SBuiltinVariable* entry = Variable_GetBuiltin(c.id);
        // An assertion that ends the test, because the next line reads through the pointer.
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->canSet, c.settable) << c.name;
    }
    // Ids start at 0, so a count of 206 makes browser_height, at 205, the last entry.
    EXPECT_EQ(Variable_GetBuiltinCount(), 206);
    // One variable under two names: the same getter and setter at two ids.
    EXPECT_EQ(Variable_GetBuiltin(Id("background_color"))->getter, Variable_GetBuiltin(Id("background_colour"))->getter);
}

// The variables the game reads and writes: each written value reads back, read-only ones refuse.
TEST_F(BuiltinVariableAccess, GameVariablesReadAndWriteByIdOnOneInstance)
{
    Variable_ArgumentCount = 0;
    m_room.speed = 30;
    Run_RoomIndex = 0;
    // Differs from the 3 written to async_load below, so the refused write can be told from an
    // accepted one.
    Async_LoadMap = 7;
    struct Case {
        const char* name;
        double write;
        bool accepted;
        double read;
    };
    // Rows that expect a refusal write a value other than the one they read back. The write of 5
    // to id must return false and id must still read 100001, so a setter that refuses but stores
    // anyway is caught too.
    const Case cases[] = {
        {"x", 12.5, true, 12.5},
        {"y", -3.0, true, -3.0},
        {"xprevious", 4.0, true, 4.0},
        {"yprevious", 5.0, true, 5.0},
        {"xstart", 6.0, true, 6.0},
        {"visible", 0.0, true, 0.0},
        {"depth", -20.0, true, -20.0},
        {"id", 5.0, false, 100001.0},
        {"sprite_index", 3.0, true, 3.0},
        {"image_index", 2.0, true, 2.0},
        {"image_blend", 0xFF8000, true, 0xFF8000},
        {"image_alpha", 1.75, true, 1.75},  // not clamped
        {"image_angle", 30.0, true, 30.0},
        {"room_speed", 60.0, true, 60.0},
        {"fps", 10.0, false, 0.0},
        {"async_load", 3.0, false, 7.0},
        {"object_index", 9.0, false, static_cast<double>(m_object)},
        {"image_number", 1.0, false, 0.0},
    };
    Run_Fps = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Set(c.name, c.write), c.accepted) << c.name;
        EXPECT_EQ(Get(c.name), c.read) << c.name;
    }
    // Checked once after all the rows, so it does not tell which line set the flag.
    EXPECT_TRUE(m_inst->i_bboxdirty);
    // Of the rows above, the depth write from 0 to -20 is the one that queues the instance, and it
    // does so once.
    EXPECT_EQ(Run_DepthChangedList.GetCount(), 1);

    // alarm is an array; an index outside 0 to 11 stands for alarm 0.
    EXPECT_TRUE(Set("alarm", 15.0, 3));
    EXPECT_EQ(Get("alarm", 3), 15.0);
    EXPECT_TRUE(Set("alarm", 4.0, 12));
    EXPECT_EQ(m_inst->i_timer[0], 4);
    EXPECT_EQ(Get("alarm", -1), 4.0);

    // room starts a room change.
    Room_Init();
    // Two rooms are added so that index 1 exists as a target.
    Room_Add();
    Room_Add();
    EXPECT_TRUE(Set("room", 1.0));
    // Only the requested room is checked; nothing in this test carries the change out.
    EXPECT_EQ(New_Room, 1);
    Room_FreeAll();
    // This global outlives the fixture, so the 7 set above must not stay behind for other tests.
    Async_LoadMap = -1;
}

TEST_F(BuiltinVariableAccess, MotionVariablesStayCoupled)
{
    // The steps build on each other: every row starts from the motion the row before left, and all
    // four variables are compared after each write. Reordering or removing a row changes what the
    // later ones should expect.
    struct Step {
        const char* name;
        double value;
        float hspeed, vspeed, direction, speed;
    };
    // The y axis points down, so speed 4 at direction 90 gives vspeed -4. With hspeed 3 and vspeed
    // 3 the speed is the square root of 18, about 4.2426, and the direction 315. Directions wrap
    // into 0 up to but not including 360: -90 becomes 270, while 720 and 360 become 0. Setting the
    // direction at speed 0 still stores it.
    const Step steps[] = {
        {"direction", 90.0, 0.0f, 0.0f, 90.0f, 0.0f},
        {"speed", 4.0, 0.0f, -4.0f, 90.0f, 4.0f},  // cos 90 snaps to 0
        {"hspeed", 0.0, 0.0f, -4.0f, 90.0f, 4.0f},  // unchanged: nothing happens
        {"vspeed", 3.0, 0.0f, 3.0f, 270.0f, 3.0f},
        {"hspeed", 3.0, 3.0f, 3.0f, 315.0f, 4.2426405f},
        {"direction", -90.0, 0.0f, 4.2426405f, 270.0f, 4.2426405f},
        {"direction", 720.0, 4.2426405f, 0.0f, 0.0f, 4.2426405f},
        {"direction", 360.0, 4.2426405f, 0.0f, 0.0f, 4.2426405f},
        {"speed", 0.0, 0.0f, 0.0f, 0.0f, 0.0f},
        {"vspeed", -2.0, 0.0f, -2.0f, 90.0f, 2.0f},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(Set(s.name, s.value));
        EXPECT_NEAR(Get("hspeed"), s.hspeed, 1e-5) << s.name << " " << s.value;
        EXPECT_NEAR(Get("vspeed"), s.vspeed, 1e-5) << s.name << " " << s.value;
        // Compared more tightly than the others, so a full turn has to land on 0 itself and not on
        // 360.
        EXPECT_FLOAT_EQ(static_cast<float>(Get("direction")), s.direction) << s.name << " " << s.value;
        EXPECT_NEAR(Get("speed"), s.speed, 1e-5) << s.name << " " << s.value;
    }
}

TEST_F(BuiltinVariableAccess, InstanceConversionsAndSideEffects)
{
    // Flags narrow and round: -1 is true, 0.4 false; timeline flags need at least 1 after rounding.
    EXPECT_TRUE(Set("solid", -1.0));
    EXPECT_TRUE(m_inst->i_solid);
    EXPECT_TRUE(Set("solid", 0.4));
    EXPECT_FALSE(m_inst->i_solid);
    // 0.5 rounds to 0 and stays below 1, while 1.4 below rounds to 1 and switches the flag on.
    EXPECT_TRUE(Set("timeline_running", 0.5));
    EXPECT_FALSE(m_inst->i_timelinerunning);
    EXPECT_TRUE(Set("timeline_running", 1.4));
    EXPECT_TRUE(m_inst->i_timelinerunning);

    // Integers go through single precision first.
    EXPECT_TRUE(Set("sprite_index", 16777217.0));
    // 16777217 is 2 to the 24th plus 1, the first whole number a float cannot hold; it falls to
    // 16777216.
    EXPECT_EQ(m_inst->i_spriteindex, 16777216);
    EXPECT_TRUE(Set("mask_index", 2.5));
    EXPECT_EQ(m_inst->i_maskindex, 2);

    // image_single couples index and speed.
    EXPECT_TRUE(Set("image_single", 2.0));
    EXPECT_EQ(Get("image_index"), 2.0);
    EXPECT_EQ(Get("image_speed"), 0.0);
    EXPECT_EQ(Get("image_single"), 2.0);
    // A negative value sets the speed back to 1, and image_single then reads -1 in place of the
    // index. With the speed at 0, as after the write of 2, it reads the index.
    EXPECT_TRUE(Set("image_single", -1.0));
    EXPECT_EQ(Get("image_speed"), 1.0);
    EXPECT_EQ(Get("image_single"), -1.0);
    EXPECT_TRUE(Set("image_single", NAN));  // not below 0: it becomes the index
    EXPECT_EQ(Get("image_speed"), 0.0);
    // NaN is unequal even to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(Get("image_index")));

    // Path positions are clamped.
    EXPECT_TRUE(Set("path_position", 1.5));
    EXPECT_EQ(Get("path_position"), 1.0);
    EXPECT_TRUE(Set("path_positionprevious", -0.2));
    EXPECT_EQ(Get("path_positionprevious"), 0.0);

    // An unchanged depth does not queue the instance.
    EXPECT_TRUE(Set("depth", 0.0));
    // Holds because a new instance has depth 0 and nothing earlier in this test changes it.
    EXPECT_EQ(Run_DepthChangedList.GetCount(), 0);

    // Without a sprite the measures read 0; physics without a body fails.
    EXPECT_EQ(Get("sprite_width"), 0.0);
    EXPECT_EQ(Get("image_number"), 0.0);
    Value out = Value_MakeReal(0.0);
    // Called directly because Get would record the expected failure as an error.
    EXPECT_FALSE(Variable_GetValue(m_inst, Id("phy_position_x"), ARRAY_INDEX_NONE, &out));
    EXPECT_FALSE(Set("phy_rotation", 10.0));

    // A string given to a number is read as its text; other kinds are 0. Nothing faults.
    EXPECT_TRUE(SetText("x", "42"));
    EXPECT_EQ(Get("x"), 42.0);
    Value undefined = Value_MakeUndefined();
    EXPECT_TRUE(Variable_SetValue(m_inst, Id("y"), ARRAY_INDEX_NONE, &undefined));
    EXPECT_EQ(Get("y"), 0.0);

    // Instance variables without an instance fail instead of faulting.
    EXPECT_FALSE(Variable_GetValue(nullptr, Id("x"), ARRAY_INDEX_NONE, &out));
    Value v = Value_MakeReal(1.0);
    EXPECT_FALSE(Variable_SetValue(nullptr, Id("speed"), ARRAY_INDEX_NONE, &v));
}

TEST_F(BuiltinVariableAccess, GlobalConversionsAndRanges)
{
    struct Case {
        const char* name;
        double write;
        double read;
    };
    // Whole numbers round halves to even, so a score of 2.5 gives 2 and 3.5 gives 4. The two flags
    // differ at the half: 0.5 leaves room_persistent at 0 but sets error_occurred to 1. Health
    // keeps its fraction.
    const Case cases[] = {
        {"score", 2.5, 2.0},          {"score", 3.5, 4.0},          {"room_persistent", 0.5, 0.0},
        {"room_persistent", 0.6, 1.0}, {"error_occurred", 0.5, 1.0}, {"error_occurred", 0.4, 0.0},
        {"room_width", 1024.0, 1024.0}, {"health", -5.25, -5.25},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Set(c.name, c.write)) << c.name;
        EXPECT_EQ(Get(c.name), c.read) << c.name << " " << c.write;
    }

    // Background and view records: an index outside 0 to 7, and no index, mean record 0.
    EXPECT_TRUE(Set("background_x", 7.5, 9));
    EXPECT_EQ(m_room.GetBackground(0)->x, 7.5f);
    EXPECT_EQ(Get("background_x"), 7.5);
    EXPECT_TRUE(Set("view_wport", 320.0, 3));
    EXPECT_EQ(m_room.GetView(3)->wport, 320);
    EXPECT_EQ(Get("view_wport", 3), 320.0);

    // Input setters ignore values outside their ranges.
    IO_SetCurrentButton(2, 0);
    // An ignored value still returns true, unlike a write to a read-only variable, so only the
    // read back shows that button 2 stayed.
    EXPECT_TRUE(Set("mouse_button", 0.0));
    EXPECT_EQ(Get("mouse_button"), 2.0);
    std::string longText(2000, 'a');
    EXPECT_TRUE(SetText("keyboard_string", longText.c_str()));
    EXPECT_EQ(GetText("keyboard_string").size(), 1024u);
    // The last key outside 0..255 changes neither the last key nor the current key (step or raw copy).
    EXPECT_TRUE(Set("keyboard_lastkey", 65.0));
    // The last key is 65 and the current key 66, so a write that lands in the wrong one shows up
    // below.
    IO_RawState.currentKey = 66;
    EXPECT_TRUE(Set("keyboard_key", 66.0));
    for (double key : {300.0, 256.0, -1.0}) {
        EXPECT_TRUE(Set("keyboard_lastkey", key)) << key;
        EXPECT_EQ(Get("keyboard_lastkey"), 65.0) << key;
        EXPECT_EQ(Get("keyboard_key"), 66.0) << key;
        EXPECT_EQ(IO_RawState.currentKey, 66) << key;
    }
    IO_Clear();

    // instance_id reads -4 past the list.
    EXPECT_EQ(Get("instance_count"), 1.0);
    EXPECT_EQ(Get("instance_id", 0), 100001.0);
    EXPECT_EQ(Get("instance_id", 1), -4.0);

    // The room speed refuses values below 1.
    m_room.speed = 30;
    testing::internal::CaptureStdout();
    // 0.4 is above 0 but still too low. Here the setter returns false, where the input setters
    // above accept and ignore.
    EXPECT_FALSE(Set("room_speed", 0.4));
    // Ends the capture, which has to happen before the next one starts: googletest allows one
    // stdout capture at a time.
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Trying to set the room speed to a value <= 0."), std::string::npos);
    EXPECT_EQ(m_room.speed, 30);

    // Transitions are switched off.
    testing::internal::CaptureStdout();
    // The set counts as accepted although the stored kind becomes 0 instead of 5.
    EXPECT_TRUE(Set("transition_kind", 5.0));
    console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("BUG: Room transitions don't function well - setting to 0"), std::string::npos);
    EXPECT_EQ(Get("transition_kind"), 0.0);

    // Texts: captions and the last error keep copies; a number clears them.
    EXPECT_TRUE(SetText("error_last", "it broke"));
    EXPECT_EQ(GetText("error_last"), "it broke");
    EXPECT_TRUE(SetText("room_caption", "Title"));
    EXPECT_STREQ(m_room.GetCaption(), "Title");
    EXPECT_TRUE(Set("caption_lives", 3.0));
    EXPECT_EQ(GetText("caption_lives"), "<no text>");
}

TEST_F(BuiltinVariableAccess, ArgumentsReadSlotsAndElements)
{
    Variable_ArgumentCount = 1;
    Value_SetReal(&Variable_Arguments[0], 11.0);
    EXPECT_EQ(Get("argument", 0), 11.0);
    EXPECT_EQ(Get("argument0"), 11.0);
    // Slot 3 lies past the argument count of 1, yet the write is accepted.
    EXPECT_TRUE(Set("argument3", 5.0));
    EXPECT_EQ(Variable_Arguments[3].real, 5.0);
    // An index outside 0 to 15 assigns slot 0.
    EXPECT_TRUE(Set("argument", 8.0, 40));
    EXPECT_EQ(Variable_Arguments[0].real, 8.0);
    EXPECT_EQ(Get("argument_count"), 1.0);
    // The slots are global and outlast the test, so their values are released and the count goes
    // back to 0.
    for (Value& slot : Variable_Arguments) Value_Release(&slot);
    Variable_ArgumentCount = 0;
}

// "obj.x = ..." and "inst.speed" go through the access by target to the same setters and getters.
TEST_F(BuiltinVariableAccess, AccessByTargetReachesTheBuiltinSetters)
{
    // With two instances of one object, a write by object index must reach both, and a write by
    // instance id only the one it names.
    CInstance* second = AddInstance(m_object);
    Value v = Value_MakeReal(64.0);
    EXPECT_TRUE(Variable_SetValueByTarget(m_object, Id("x"), ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(m_inst->i_x, 64.0f);
    EXPECT_EQ(second->i_x, 64.0f);
    v = Value_MakeReal(2.0);
    EXPECT_TRUE(Variable_SetValueByTarget(second->GetID(), Id("speed"), ARRAY_INDEX_NONE, &v));
    Value out = Value_MakeReal(0.0);
    // The new instance faces direction 0, so speed 2 reads back as hspeed 2, which shows that the
    // coupling also runs on this route.
    EXPECT_TRUE(Variable_GetValueByTarget(second->GetID(), Id("hspeed"), ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 2.0);
    EXPECT_EQ(m_inst->i_speed, 0.0f);
    // A read-only variable refuses by target too.
    EXPECT_FALSE(Variable_SetValueByTarget(m_object, Id("id"), ARRAY_INDEX_NONE, &v));
}

// The event handlers below capture nothing, so their counts live outside the test and are zeroed
// before use.
int s_NoLives = 0;
int s_NoHealth = 0;

TEST_F(BuiltinVariableAccess, LivesAndHealthRaiseTheirEventsOnlyOnTheCrossing)
{
    Define(m_object, 7, 6, [](CInstance*, CInstance*) { ++s_NoLives; });
    Define(m_object, 7, 9, [](CInstance*, CInstance*) { ++s_NoHealth; });
    s_NoLives = s_NoHealth = 0;
    // Both start above 0, so the first write crosses: lives go from 3 to 0 and raise the event.
    // The step from 0 to -1 starts at 0 already and raises nothing; health does the same with 10,
    // 0 and -10.
    Run_Lives = 3;
    Run_Health = 10.0;
    EXPECT_TRUE(Set("lives", 0.0));
    EXPECT_TRUE(Set("lives", -1.0));
    EXPECT_EQ(s_NoLives, 1);
    EXPECT_TRUE(Set("health", 0.0));
    EXPECT_TRUE(Set("health", -10.0));
    EXPECT_EQ(s_NoHealth, 1);
    Run_Lives = -1;
    Run_Health = 100.0;
}

}  // namespace
