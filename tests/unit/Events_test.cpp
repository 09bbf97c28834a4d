// Events: the event name tables, the event performer with its context and nesting limit, and event passes
// and with-iterations over instances that are destroyed or made while they run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeathTest.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Action.h"
#include "Files/Object/Event_Names.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_Main.h"
#include "ObjectWorld.h"
#include "TextConsole.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------------

TEST(EventNames, KeyMouseOtherAndAsyncTables)
{
    // Holding the table function in the row lets one loop check several name tables.
    struct Case {
        const char* (*table)(int);
        int code;
        const char* name;
    };
    // Many rows sit on the edge of a range: 123 is F12 and 124 unknown, 30 is Close Button and 31
    // unknown, 75 is System Event and 76 unknown. Numbered names count from the base of their
    // range, so 25 is User Defined 15 because that range starts at 10.
    const Case cases[] = {
        {Event_GetKeyName, 0, "<no key>"},          {Event_GetKeyName, 1, "<any key>"},
        {Event_GetKeyName, 32, "<Space>"},          {Event_GetKeyName, 46, "<Delete>"},
        {Event_GetKeyName, 48, "0-key"},            {Event_GetKeyName, 65, "A-key"},
        {Event_GetKeyName, 90, "Z-key"},            {Event_GetKeyName, 100, "Keypad-4"},
        {Event_GetKeyName, 107, "Keypad +"},        {Event_GetKeyName, 108, "<unknown>"},
        {Event_GetKeyName, 112, "F1"},              {Event_GetKeyName, 115, "F4"},
        {Event_GetKeyName, 123, "F12"},             {Event_GetKeyName, 124, "<unknown>"},
        {Event_GetMouseName, 3, "No Button"},       {Event_GetMouseName, 11, "Mouse Leave"},
        {Event_GetMouseName, 12, "<unknown>"},      {Event_GetMouseName, 13, "<unknown>"},
        {Event_GetMouseName, 14, "<unknown>"},      {Event_GetMouseName, 28, "Joystick 1 Button 8"},
        {Event_GetMouseName, 36, "Joystick 2 Button 1"}, {Event_GetMouseName, 58, "Glob Middle Released"},
        {Event_GetMouseName, 59, "<unknown>"},      {Event_GetMouseName, 61, "Mouse Wheel Down"},
        {Event_GetOtherName, 4, "Room Start"},      {Event_GetOtherName, 25, "User Defined 15"},
        {Event_GetOtherName, 30, "Close Button"},   {Event_GetOtherName, 31, "<unknown>"},
        {Event_GetOtherName, 47, "Outside View 7"}, {Event_GetOtherName, 50, "Boundary View 0"},
        {Event_GetOtherName, 58, "Animation Update"}, {Event_GetAsyncName, 62, "HTTP"},
        {Event_GetAsyncName, 64, "<unknown>"},      {Event_GetAsyncName, 72, "Save-Load"},
        {Event_GetAsyncName, 75, "System Event"},   {Event_GetAsyncName, 76, "<unknown>"},
        {Event_GetStepKindName, 1, "Begin"},        {Event_GetStepKindName, 2, "End"},
        {Event_GetStepKindName, 0, ""},
    };
    // The code is streamed into the message because a failure inside the loop would not otherwise
    // show which row it came from.
    for (const Case& c : cases) EXPECT_STREQ(c.table(c.code), c.name) << c.code;
}

TEST(EventNames, ShortNamesAndDescriptions)
{
    struct Case {
        int type, subtype;
        const char* shortName;
        const char* description;
    };
    // Texts are compared exactly: step descriptions begin with a space and end with the bare
    // subtype number. Type 7 serves two families, with 4 and 11 described as Other events and 62
    // as an Async event.
    const Case cases[] = {
        {0, 0, "Create", "Create Event"},
        {1, 0, "Destroy", "Destroy Event"},
        {2, 3, "Alarm 3", "Alarm Event for alarm 3"},
        {3, 0, "Step", " Step Event0"},
        {3, 1, "BeginStep", " Step Event1"},
        {3, 2, "EndStep", " Step Event2"},
        {5, 32, "<Space>", "Keyboard Event for <Space> Key"},
        {6, 4, "Left Pressed", "Mouse Event for Left Pressed"},
        {7, 4, "Room Start", "Other Event: Room Start"},
        {7, 11, "User Defined 1", "Other Event: User Defined 1"},
        {7, 62, "HTTP", "Async Event: HTTP"},
        {8, 64, "Draw", "Draw Event"},
        {9, 65, "press A-key", "Key Press Event for A-key Key"},
        {10, 13, "release <Enter>", "Key Release Event for <Enter> Key"},
        {11, 0, "<Unknown Event>", "<Unknown Event>"},
        {12, 0, "<Unknown Event>", "<Unknown Event>"},
    };
    for (const Case& c : cases) {
        // Wrapping the result in std::string makes the comparison one of text; two char pointers
        // would be compared by address.
        EXPECT_EQ(std::string(Event_GetShortName(c.type, c.subtype)), c.shortName) << c.type << "," << c.subtype;
        EXPECT_EQ(std::string(Event_GetDescription(c.type, c.subtype)), c.description) << c.type << "," << c.subtype;
    }
    // For type 4 the subtype is an object index, and no object 3 exists here, so the name is the
    // registry's text for a missing object.
    EXPECT_STREQ(Event_GetShortName(4, 3), "<undefined>") << "a collision names the other object";
}

// ---------------------------------------------------------------------------------------------------
// The performer
// ---------------------------------------------------------------------------------------------------

struct SSeen {
    // A snapshot of the event globals taken inside a handler. They are restored when the event
    // returns, so a test could not read them afterwards.
    int id, object, type, number, depth;
    bool relative;
};
// Filled by the handlers in the order they record, which for nested events is the order in which
// they finish. Performer::SetUp clears it.
std::vector<SSeen> s_Seen;
// How many performances of Nest are still to run, counting the one about to start.
int s_Nest = 0;

void Record(CInstance* self, CInstance*)
{
    s_Seen.push_back({self->GetID(), Event_CurrentObject, Event_CurrentType, Event_CurrentNumber,
                      Event_PerformDepth, Action_RelativeFlag});
}

// Performs user event 1 on itself until s_Nest reaches 0, recording the context after each return.
void Nest(CInstance* self, CInstance* other)
{
    // The decrement comes before the test, so a start value of N gives exactly N performances:
    // with 2, the first leaves 1 and nests, the second leaves 0 and stops. Recording after the
    // call puts the deepest event first in s_Seen.
    if (--s_Nest > 0) PerformInstanceEvent(self, other, EVENT_OTHER, EVENT_OTHER_USER0 + 1);
    Record(self, other);
}

// Runs the step event of the instance's object inside a user event, to see the context come back.
void StepInside(CInstance* self, CInstance* other)
{
    PerformInstanceEvent(self, other, EVENT_STEP, 0);
    Record(self, other);
}

// Resets the handlers' globals on top of the object world, so records from one test do not count
// in the next.
class Performer : public ObjectWorld {
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        s_Seen.clear();
        s_Nest = 0;
    }
};

TEST_F(Performer, InheritedEventsRunWithTheDefiningObjectAsEventObject)
{
    // The step event is defined in the parent alone and the user event in the child alone, so the
    // recorded object index tells which definition ran.
    int p = AddObject(), k = AddObject(p);
    Define(p, EVENT_STEP, 0, Record);
    Define(k, EVENT_OTHER, EVENT_OTHER_USER0, StepInside);
    CInstance* inst = AddInstance(k);
    // Values that no event of this test uses. Finding them again after the call proves that the
    // performer restores what it found and does not write defaults.
    Event_CurrentObject = 77;
    Event_CurrentType = 8;
    Event_CurrentNumber = 9;
    Action_RelativeFlag = true;

    // StepInside starts at depth 1 and performs the step event, which Record sees at depth 2 with
    // p as event object. Back in StepInside, the second record shows k, the user event and depth
    // 1.
    PerformInstanceEvent(inst, inst, EVENT_OTHER, EVENT_OTHER_USER0);
    ASSERT_EQ(s_Seen.size(), 2u);
    EXPECT_EQ(s_Seen[0].object, p);
    EXPECT_EQ(s_Seen[0].type, EVENT_STEP);
    EXPECT_EQ(s_Seen[0].number, 0);
    EXPECT_EQ(s_Seen[0].depth, 2);
    EXPECT_FALSE(s_Seen[0].relative) << "the relative flag is cleared while an event runs";
    EXPECT_EQ(s_Seen[1].object, k) << "the context is restored after the inner event";
    EXPECT_EQ(s_Seen[1].type, EVENT_OTHER);
    EXPECT_EQ(s_Seen[1].number, EVENT_OTHER_USER0);
    EXPECT_EQ(s_Seen[1].depth, 1);
    EXPECT_EQ(Event_CurrentObject, 77);
    EXPECT_EQ(Event_CurrentType, 8);
    EXPECT_EQ(Event_CurrentNumber, 9);
    EXPECT_EQ(Event_PerformDepth, 0);
    EXPECT_TRUE(Action_RelativeFlag);
    // The flag is a global, so it is put back before the rest of the test and the tests that
    // follow.
    Action_RelativeFlag = false;

    // The parent's version of an event, as event_inherited performs it.
    s_Seen.clear();
    PerformEventChecked(inst, inst, p, EVENT_STEP, 0);
    ASSERT_EQ(s_Seen.size(), 1u);
    EXPECT_EQ(s_Seen[0].object, p);
}

TEST_F(Performer, CollisionEventsAgainstAParentRunWithTheirDefiningObject)
{
    // Both sides need their parents: the instance's object inherits the event from a, and a
    // defines it against p, the parent of the object that is hit.
    int a = AddObject(), base = AddObject(a), p = AddObject(), b = AddObject(p);
    Define(a, EVENT_COLLISION, p, Record);
    CInstance* inst = AddInstance(base);
    CInstance* other = AddInstance(b);
    PerformInstanceEvent(inst, other, EVENT_COLLISION, b);
    ASSERT_EQ(s_Seen.size(), 1u);
    EXPECT_EQ(s_Seen[0].object, a);
    // The event number stays b, the object really hit, and does not become p, under which the
    // event was found.
    EXPECT_EQ(s_Seen[0].number, b);
}

TEST_F(Performer, ThirtyTwoNestedPerformancesRun)
{
    int o = AddObject();
    Define(o, EVENT_OTHER, EVENT_OTHER_USER0 + 1, Nest);
    CInstance* inst = AddInstance(o);
    // Nest runs exactly as often as the limit allows. The first record comes from the innermost
    // performance, so its depth equals the limit, and the depth is back at 0 after the last
    // return.
    s_Nest = EVENT_PERFORM_DEPTH_LIMIT;
    PerformInstanceEvent(inst, inst, EVENT_OTHER, EVENT_OTHER_USER0 + 1);
    EXPECT_EQ(s_Seen.size(), size_t(EVENT_PERFORM_DEPTH_LIMIT));
    EXPECT_EQ(s_Seen.front().depth, EVENT_PERFORM_DEPTH_LIMIT);
    EXPECT_EQ(Event_PerformDepth, 0);
}

TEST_F(Performer, TheThirtyThirdNestedPerformanceIsFatal)
{
    int o = AddObject();
    Define(o, EVENT_OTHER, EVENT_OTHER_USER0 + 1, Nest);
    CInstance* inst = AddInstance(o);
    // One performance more than the limit. RUNNER_EXPECT_EXIT expects the process to end with code
    // 1 and this message.
    s_Nest = EVENT_PERFORM_DEPTH_LIMIT + 1;
    RUNNER_EXPECT_EXIT(PerformInstanceEvent(inst, inst, EVENT_OTHER, EVENT_OTHER_USER0 + 1), 1,
                       "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
}

TEST_F(Performer, WhenTheGameGoesOnTheDeepestEventIsDroppedAndTheDepthRestored)
{
    // With a chained game pending the fatal report ends the game instead of the process.
    Run_ChainedGame = true;
    int o = AddObject();
    Define(o, EVENT_OTHER, EVENT_OTHER_USER0 + 1, Nest);
    CInstance* inst = AddInstance(o);
    s_Nest = EVENT_PERFORM_DEPTH_LIMIT + 1;
    // Captures the report printed by the fatal path and drops it, which keeps it out of the test
    // output.
    testing::internal::CaptureStdout();
    PerformInstanceEvent(inst, inst, EVENT_OTHER, EVENT_OTHER_USER0 + 1);
    testing::internal::GetCapturedStdout();
    // One more than the limit was asked for. The innermost is not run, while the events around it
    // return normally and record, so the count equals the limit and the depth unwinds to 0.
    EXPECT_EQ(s_Seen.size(), size_t(EVENT_PERFORM_DEPTH_LIMIT));
    EXPECT_EQ(Event_PerformDepth, 0);
    EXPECT_EQ(New_Room, -100);
}

TEST_F(Performer, APendingRoomChangeLetsOnlyCreateAndDestroyOfPersistentInstancesThrough)
{
    int o = AddObject();
    for (int type : {EVENT_CREATE, EVENT_DESTROY, EVENT_STEP}) Define(o, type, 0, Record);
    CInstance* inst = AddInstance(o);
    // Performs one event on the instance and tells whether its handler ran, clearing the records
    // first so that earlier calls do not count.
    auto runs = [&](int type) {
        s_Seen.clear();
        PerformInstanceEvent(inst, inst, type, 0);
        return s_Seen.size() == 1;
    };
    // A room number here means a change is pending; -1, set further down, means none. The instance
    // is not persistent yet, so even its create event is held back.
    New_Room = 3;
    EXPECT_FALSE(runs(EVENT_CREATE));
    EXPECT_FALSE(runs(EVENT_STEP));
    inst->i_persistent = true;
    EXPECT_TRUE(runs(EVENT_CREATE));
    EXPECT_TRUE(runs(EVENT_DESTROY));
    EXPECT_FALSE(runs(EVENT_STEP));
    inst->i_persistent = false;
    // A persistent room has the same effect as a persistent instance: the destroy event gets
    // through although the instance itself is no longer persistent.
    m_room.SetPersistent(true);
    EXPECT_TRUE(runs(EVENT_DESTROY));
    New_Room = -1;
    EXPECT_TRUE(runs(EVENT_STEP));
    EXPECT_FALSE(runs(EVENT_ALARM)) << "an event no object defines does nothing";
}

// ---------------------------------------------------------------------------------------------------
// Walks over instances that change under them
// ---------------------------------------------------------------------------------------------------

CRoom* s_Room = nullptr;

// Destroys the instance after itself in the room: it is marked and stays in the list.
void DestroyNext(CInstance* self, CInstance* other)
{
    Record(self, other);
    // Marking leaves the links intact, so a pass still meets the instance in the list and must
    // test the mark to skip it.
    if (CInstance* next = self->GetListNext()) next->i_marked = true;
}

// Removes itself from the room and frees itself, as the room does with a removed instance.
void DeleteSelf(CInstance* self, CInstance* other)
{
    Record(self, other);
    // The list and the registry let go of the instance before it is freed, so neither keeps a
    // dangling pointer. A pass must not read the instance after this handler returns.
    s_Room->GetActiveList()->Remove(self, 0);
    self->RemoveFromIDRegistry();
    delete self;
}

TEST_F(Performer, APassSkipsInstancesDestroyedDuringItAndSurvivesDeletions)
{
    // The victim inherits the step event from its parent, so it would record itself if the pass
    // did not skip it.
    int destroyer = AddObject(), victim = AddObject(destroyer), deleter = AddObject();
    Define(destroyer, EVENT_STEP, 0, DestroyNext);
    Define(deleter, EVENT_STEP, 0, DeleteSelf);
    s_Room = &m_room;
    // Depths 0 to 3 fix the order in the room: destroyer, victim, deleter, destroyer.
    CInstance* first = AddInstance(destroyer, 0);
    CInstance* second = AddInstance(victim, 1);
    AddInstance(deleter, 2);
    m_instances.pop_back();  // the deleter frees itself
    CInstance* last = AddInstance(destroyer, 3);

    PerformEventAll(EVENT_STEP, 0);
    std::vector<int> ids;
    for (const SSeen& seen : s_Seen) ids.push_back(seen.id);
    // The first instance marks the second, which is then skipped. The deleter's id is written as a
    // number because its object is already freed; ids start at 100001 here and it was the third
    // made. The last instance shows that the walk went on after the deletion.
    EXPECT_EQ(ids, (std::vector<int>{first->GetID(), 100003, last->GetID()}));
    EXPECT_TRUE(second->GetMarked());
    // The marked instance still counts, since it stays in the list; the deleter alone has gone
    // from the four.
    EXPECT_EQ(m_room.GetInstanceCount(), 3);
}

TEST_F(Performer, WithOverAnObjectLeavesOutItsDestroyedInstances)
{
    int o = AddObject();
    CInstance* a = AddInstance(o);
    CInstance* b = AddInstance(o);
    b->i_marked = true;
    CInstance* self = a;
    CInstance* other = a;
    SWithIterator it;
    std::vector<CInstance*> visited;
    // Begin already moves self to the first match, so the body runs before Next is called. A
    // result of 0 or less means there is nothing to visit.
    if (WithIterator_Begin(&it, &self, &other, o) > 0) {
        do visited.push_back(self);
        while (WithIterator_Next(&it, &self));
    }
    WithIterator_End(&it, &self, &other);
    EXPECT_EQ(visited, (std::vector<CInstance*>{a}));
}

// ---------------------------------------------------------------------------------------------------
// Instances
// ---------------------------------------------------------------------------------------------------

using Instances = ObjectWorld;

TEST_F(Instances, StartValuesComeFromTheObjectAndTheDefaults)
{
    int o = AddObject();
    // The object's properties are given values that differ from the defaults, so a constructor
    // that failed to copy one would show up below.
    CObject* object = Object_FindByIndex(o);
    object->SetDepth(-7);
    object->SetSolid(true);
    object->SetVisible(false);
    object->SetPersistent(true);
    object->SetMaskIndex(4);
    Run_Stamp = 41;
    // Built directly and not through AddInstance, so neither the room nor the object's lists know
    // it.
    CInstance inst(10.5f, 20.0f, 100777, o, false);
    EXPECT_EQ(inst.i_createstamp, 41u);
    EXPECT_EQ(inst.i_depth, -7.0f);
    EXPECT_TRUE(inst.i_solid);
    EXPECT_FALSE(inst.i_visible);
    EXPECT_TRUE(inst.i_persistent);
    EXPECT_EQ(inst.i_maskindex, 4);
    EXPECT_EQ(inst.i_spriteindex, -1);
    // The constructor's position also fills the start and previous coordinates.
    EXPECT_EQ(inst.i_xstart, 10.5f);
    EXPECT_EQ(inst.i_yprevious, 20.0f);
    EXPECT_EQ(inst.i_gravitydir, 270.0f);
    EXPECT_EQ(inst.i_imageblend, 0xFFFFFFu);
    EXPECT_EQ(inst.GetAlarm(11), -1);
    // Alarms run from 0 to 11. Index 12 is out of range and reads as -1, the same as an alarm that
    // is not set.
    EXPECT_EQ(inst.GetAlarm(12), -1);
    EXPECT_EQ(inst.i_mousestate, 2);
    EXPECT_TRUE(inst.i_bboxdirty);
    EXPECT_NE(inst.GetVariables(), nullptr);
    EXPECT_EQ(inst.GetSlots(), nullptr);
    EXPECT_EQ(object->GetInstances().GetCount(), 0) << "not added to the object's lists";

    CInstance orphan(0, 0, 100778, -1, true);
    EXPECT_EQ(orphan.GetObjectIndex(), 0);
    EXPECT_EQ(orphan.GetObject(), nullptr) << "-1 is stored as 0 but names no object";
}

TEST_F(Instances, EqualDepthsKeepCreationOrderAndLowerDepthsComeFirst)
{
    int o = AddObject();
    CInstance* a = AddInstance(o, 0);
    CInstance* b = AddInstance(o, -10);
    CInstance* c = AddInstance(o, 0);
    CInstance* d = AddInstance(o, 5);
    std::vector<CInstance*> order;
    for (InstanceListIterator it = InstanceListIterator{m_room.GetActiveList()->GetHead()}; it.Current() != nullptr; it.Next()) {
        order.push_back(it.Current());
    }
    // The -10 goes to the front and the 5 to the back; of the two at depth 0, the one created
    // first stays first.
    EXPECT_EQ(order, (std::vector<CInstance*>{b, a, c, d}));
    EXPECT_EQ(m_room.GetActiveList()->GetTail(), d);
}

TEST_F(Instances, AChangeOfObjectMovesListsWhenApplied)
{
    int p = AddObject(), from = AddObject(p), to = AddObject();
    Object_FindByIndex(to)->SetDepth(-3);
    // Depth -1 puts this instance ahead of the one at 0 to begin with. After the change to depth
    // -3 the order must be reversed, which the last two checks look at.
    CInstance* other = AddInstance(from, -1);
    CInstance* inst = AddInstance(from, 0);
    // The object index and the depth change at once, while the move between lists is queued in
    // Run_ChangedObjectList until ApplyObjectChange runs.
    inst->ChangeObject(to);
    EXPECT_EQ(inst->GetObjectIndex(), to);
    EXPECT_EQ(inst->GetDepth(), -3.0f);
    EXPECT_EQ(Object_FindByIndex(from)->GetInstances().GetCount(), 2) << "lists wait for the frame";
    EXPECT_EQ(Run_ChangedObjectList.GetCount(), 1);
    inst->ApplyObjectChange();
    EXPECT_EQ(Object_FindByIndex(from)->GetInstances().GetCount(), 1);
    // The parent's recursive list loses the instance too, because the new object is not one of its
    // descendants.
    EXPECT_EQ(Object_FindByIndex(p)->GetRecursiveInstances().GetCount(), 1);
    EXPECT_EQ(Object_FindByIndex(to)->GetInstances().GetCount(), 1);
    EXPECT_EQ(m_room.GetActiveList()->GetHead(), inst);
    EXPECT_EQ(inst->GetListNext(), other);
}

TEST_F(Instances, IdsCanMoveInTheRegistry)
{
    int o = AddObject();
    CInstance* inst = AddInstance(o);
    int old = inst->GetID();
    // The registry entry moves with the id: the old id finds nothing and the new one finds the
    // same instance.
    inst->SetID(old + 512, true);
    EXPECT_EQ(CInstance::FindByID(old), nullptr);
    EXPECT_EQ(CInstance::FindByID(old + 512), inst);
    // A negative id names no instance and must give null.
    EXPECT_EQ(CInstance::FindByID(-5), nullptr);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------------
// Bounding boxes
// ---------------------------------------------------------------------------------------------------

class BoundingBox : public ObjectWorld {
protected:
    void TearDown() override
    {
        // The world goes first, so no instance is left that refers to a sprite when the sprites
        // are freed.
        ObjectWorld::TearDown();
        Sprite_FreeAll();
    }

    // A sprite whose box is left..right by top..bottom with the given origin.
    int MakeSprite(int left, int top, int right, int bottom, int xorigin, int yorigin, bool precise = false)
    {
        int index = Sprite_CreateNew();
        CSprite* sprite = Sprite_Get(index);
        // Box edges are inclusive, so a right edge of 31 needs a width of 32. The sprite gets
        // three frames, which the image index test at the end relies on.
        sprite->SetFrames(right + 1, bottom + 1, xorigin, yorigin, 3);
        sprite->SetBBoxMode(2);
        const int32_t rect[4] = {left, top, right, bottom};
        sprite->SetBBox(rect);
        sprite->SetPrecise(precise);
        return index;
    }

    // Returns left, top, right, bottom as a vector, which the test macros can compare and print.
    // GetBBox recomputes a dirty box first, so calling this also leaves the box clean.
    static std::vector<int32_t> Box(CInstance* inst)
    {
        const int32_t* box = inst->GetBBox();
        return {box[0], box[1], box[2], box[3]};
    }
};

TEST_F(BoundingBox, FollowsSpriteScaleAndAngle)
{
    // One sprite is 32 by 32 with its origin in the middle, the other 32 by 16 with its origin at
    // the top left, so the first hides a mirroring and the second shows a turn.
    int square = MakeSprite(0, 0, 31, 31, 16, 16, true);
    int wide = MakeSprite(0, 0, 31, 15, 0, 0);
    struct Case {
        int sprite;
        float scalex, scaley, angle;
        std::vector<int32_t> box;
    };
    // At position 100 the square starts at 100 - 16 = 84 and ends at 84 + 31 = 115. Scaled by 2
    // and 0.5 it spans 64 by 16, giving 68 to 131 and 92 to 107. The wide sprite turned by 90
    // rises from its origin: 16 across from 100 to 115 and 32 upwards from 68 to 99.
    const Case cases[] = {
        {square, 1, 1, 0, {84, 84, 115, 115}},
        {square, -1, 1, 0, {84, 84, 115, 115}},
        {square, 2, 0.5f, 0, {68, 92, 131, 107}},
        {wide, 1, 1, 0, {100, 100, 131, 115}},
        {wide, 1, 1, 90, {100, 68, 115, 99}},
        {wide, 1, 1, 180, {68, 84, 99, 99}},
    };
    int o = AddObject();
    for (const Case& c : cases) {
        // A new instance for each row, so scale and angle from the previous row do not carry over.
        CInstance* inst = AddInstance(o);
        inst->SetPosition(100, 100);
        inst->SetSpriteIndex(c.sprite);
        inst->SetImageScaleX(c.scalex);
        inst->SetImageScaleY(c.scaley);
        inst->SetImageAngle(c.angle);
        EXPECT_EQ(Box(inst), c.box) << c.sprite << " " << c.scalex << " " << c.scaley << " " << c.angle;
        // The precise flag follows the sprite, and the square is the one made precise.
        EXPECT_EQ(inst->i_precise, c.sprite == square);
    }
}

TEST_F(BoundingBox, WithoutASpriteIsOnePointAndStaysCleanWhenNothingChanges)
{
    int o = AddObject();
    CInstance* inst = AddInstance(o);
    // Set by hand so that the check below proves the computation clears it when there is no
    // sprite.
    inst->i_precise = true;
    inst->SetPosition(12.7f, -3.9f);
    // Without a sprite the coordinates are cut toward zero: 12.7 gives 12 and -3.9 gives -3. Left
    // equals right and top equals bottom.
    EXPECT_EQ(Box(inst), (std::vector<int32_t>{12, -3, 12, -3}));
    EXPECT_FALSE(inst->i_precise);
    EXPECT_FALSE(inst->i_bboxdirty);
    inst->SetImageScaleX(1);
    inst->SetImageAngle(0);
    inst->SetMaskIndex(-1);
    inst->SetPosition(12.7f, -3.9f);
    EXPECT_FALSE(inst->i_bboxdirty) << "setting the same values again leaves the box clean";
    // A real change of the angle marks the box dirty; nothing is recomputed until the box is next
    // read.
    inst->SetImageAngle(45);
    EXPECT_TRUE(inst->i_bboxdirty);

    // The mask sprite, when set, gives the box.
    int mask = MakeSprite(0, 0, 9, 9, 0, 0);
    inst->SetMaskIndex(mask);
    inst->SetImageAngle(0);
    // With a mask the position is rounded, not cut: 12.7 gives 13 and -3.9 gives -4. The ten
    // pixels of the mask then end at 13 + 9 = 22 and -4 + 9 = 5.
    EXPECT_EQ(Box(inst), (std::vector<int32_t>{13, -4, 22, 5}));
}

// The dump prints every field in its order, "= " in the 24th column (the alarms and the timeline's running
// flag have their own spacing), reals with six decimals, then the instance's variables.
using InstanceDump = BoundingBox;

// A copy takes the box as its source holds it, clean or dirty: a clean box another computation wrote (a
// skeleton's) is not recomputed from the mask on the copy.
TEST_F(BoundingBox, ACopyKeepsItsSourcesBoxAndItsDirtyFlag)
{
    int o = AddObject();
    int mask = MakeSprite(0, 0, 9, 9, 0, 0);
    CInstance* source = AddInstance(o);
    source->SetMaskIndex(mask);
    source->SetPosition(10, 20);
    // Reading the box also makes it clean, which the first half of the test depends on.
    EXPECT_EQ(Box(source), (std::vector<int32_t>{10, 20, 19, 29}));
    // Values the mask could not give at this position, so a recomputation on the copy would be
    // noticed.
    const int32_t written[4] = {1, 2, 3, 4};
    // Written straight into the field, which leaves the dirty flag clear. A setter could mark the
    // box dirty and the values would be lost at the next read.
    for (int i = 0; i < 4; ++i) source->i_bbox[i] = written[i];
    CInstance* copy = AddInstance(o);
    copy->Assign(source, false);
    EXPECT_FALSE(copy->i_bboxdirty);
    EXPECT_EQ(Box(copy), (std::vector<int32_t>{1, 2, 3, 4}));
    // Moving the source makes its box dirty. The copy takes that flag along with the new position,
    // so its next read computes 30 to 39 and 20 to 29 from the mask.
    source->SetPosition(30, 20);
    copy->Assign(source, false);
    EXPECT_TRUE(copy->i_bboxdirty);
    EXPECT_EQ(Box(copy), (std::vector<int32_t>{30, 20, 39, 29}));
}

TEST_F(InstanceDump, EveryFieldOneALineInOrderThenTheVariables)
{
    int sprite = MakeSprite(0, 0, 9, 9, 0, 0);
    int o = AddObject();
    CInstance* inst = AddInstance(o);
    inst->SetDepth(-5);
    // Moves the instance after it was created at 0, 0, so the dump still shows zeros for the start
    // and previous coordinates.
    inst->SetPosition(12.5f, -3.0f);
    inst->SetSpriteIndex(sprite);
    inst->SetImageScaleX(2.0f);
    // Computes the box before the dump, whose i_bbox lines are expected to show it: left 12, and
    // with ten pixels at scale 2, right 12 + 19 = 31.
    inst->GetBBox();
    inst->i_imageindex = 1.5f;
    inst->i_imagealpha = 0.25f;
    // Printed in decimal, so 0x00FF00 appears as 65280.
    inst->i_imageblend = 0x00FF00;
    inst->i_visible = true;
    inst->i_persistent = true;
    inst->i_direction = 45.0f;
    inst->i_speed = 2.0f;
    inst->i_friction = 0.1f;
    inst->i_hspeed = 1.5f;
    inst->i_vspeed = -1.5f;
    // Setting the first and the last alarm shows that the dump covers the whole range, with -1 for
    // those in between.
    inst->SetAlarm(0, 30);
    inst->SetAlarm(11, 7);
    inst->i_pathindex = 2;
    inst->i_pathposition = 0.5f;
    inst->i_pathpositionprevious = 0.25f;
    inst->i_pathspeed = -4.0f;
    inst->i_pathorientation = 90.0f;
    inst->i_pathend = 3;
    inst->i_pathxstart = 100.0f;
    inst->i_pathystart = 200.0f;
    inst->i_timelineindex = 1;
    inst->i_timelineposition = 30.0f;
    inst->i_timelinerunning = true;
    // The name gets a variable id, which the dump prints in brackets after the name. The id is put
    // into the expected text from here because it depends on what was registered before.
    int score = Code_Variable_FindOrAdd("dd_score");
    Value v = Value_MakeReal(42.0);
    inst->GetVariables()->SetValue(score, ARRAY_INDEX_NONE, &v);

    TextConsole console;
    inst->DebugDump(&console);
    const std::string index = std::to_string(sprite);
    // The whole text is compared at once, so a field that is added, moved or spaced differently in
    // DebugDump needs the same change here. Unlike the real fields, the variable's value 42 is
    // printed without decimals.
    const std::string expected = "i_id                   = 100001\n"
                                 "i_spriteindex          = " + index + "(__newsprite" + index + ")\n"
                                 "i_imageindex           = 1.500000\n"
                                 "i_imagespeed           = 1.000000\n"
                                 "i_imagescalex          = 2.000000\n"
                                 "i_imagescaley          = 1.000000\n"
                                 "i_imageangle           = 0.000000\n"
                                 "i_imagealpha           = 0.250000\n"
                                 "i_imageblend           = 65280\n"
                                 "i_maskindex            = -1\n"
                                 "i_depth                = -5.000000\n"
                                 "i_precise              = 0\n"
                                 "i_x                    = 12.500000\n"
                                 "i_y                    = -3.000000\n"
                                 "i_xstart               = 0.000000\n"
                                 "i_ystart               = 0.000000\n"
                                 "i_xprevious            = 0.000000\n"
                                 "i_yprevious            = 0.000000\n"
                                 "i_direction            = 45.000000\n"
                                 "i_speed                = 2.000000\n"
                                 "i_friction             = 0.100000\n"
                                 "i_gravitydir           = 270.000000\n"
                                 "i_gravity              = 0.000000\n"
                                 "i_hspeed               = 1.500000\n"
                                 "i_vspeed               = -1.500000\n"
                                 "i_bbox.left            = 12\n"
                                 "i_bbox.right           = 31\n"
                                 "i_bbox.top             = -3\n"
                                 "i_bbox.bottom          = 6\n"
                                 "i_visible              = 1\n"
                                 "i_solid                = 0\n"
                                 "i_persistent           = 1\n"
                                 "i_objindex             = " + std::to_string(o) + "\n"
                                 "i_timer[0]           = 30\n"
                                 "i_timer[1]           = -1\n"
                                 "i_timer[2]           = -1\n"
                                 "i_timer[3]           = -1\n"
                                 "i_timer[4]           = -1\n"
                                 "i_timer[5]           = -1\n"
                                 "i_timer[6]           = -1\n"
                                 "i_timer[7]           = -1\n"
                                 "i_timer[8]           = -1\n"
                                 "i_timer[9]           = -1\n"
                                 "i_timer[10]           = -1\n"
                                 "i_timer[11]           = 7\n"
                                 "i_marked               = 0\n"
                                 "i_deactivated          = 0\n"
                                 "i_pathindex            = 2\n"
                                 "i_pathposition         = 0.500000\n"
                                 "i_pathpositionprevious = 0.250000\n"
                                 "i_pathspeed            = -4.000000\n"
                                 "i_pathscale            = 1.000000\n"
                                 "i_pathorientation      = 90.000000\n"
                                 "i_pathend              = 3\n"
                                 "i_pathxstart           = 100.000000\n"
                                 "i_pathystart           = 200.000000\n"
                                 "i_timelineindex        = 1\n"
                                 "i_timelineposition     = 30.000000\n"
                                 "i_timelinespeed        = 1.000000\n"
                                 "i_timelinerunning\t     = 1\n"
                                 "i_timelineloop         = 0\n"
                                 "dd_score(" + std::to_string(score) + ") = 42\n";
    EXPECT_EQ(console.text, expected);

    // A sprite that does not exist is named as the registry names a missing one.
    inst->i_spriteindex = -1;
    TextConsole missing;
    inst->DebugDump(&missing);
    // The search text includes the newline on both sides, so it matches one whole line and not
    // part of a longer one.
    EXPECT_NE(missing.text.find("\ni_spriteindex          = -1(<undefined>)\n"), std::string::npos);
}

TEST_F(BoundingBox, ASpriteWithFewerFramesResetsTheImageIndex)
{
    int sprite = MakeSprite(0, 0, 1, 1, 0, 0);  // three frames
    int o = AddObject();
    CInstance* inst = AddInstance(o);
    // With three frames 2.5 is still below the frame count, so assigning the sprite keeps it.
    inst->i_imageindex = 2.5f;
    inst->SetSpriteIndex(sprite);
    EXPECT_EQ(inst->i_imageindex, 2.5f);
    EXPECT_EQ(inst->GetImageNumber(), 3);
    // 3.0 is not below the count of three, so it is reset to 0. The sprite assigned is the one
    // already set, so the check also runs when the sprite does not change.
    inst->i_imageindex = 3.0f;
    inst->SetSpriteIndex(sprite);
    EXPECT_EQ(inst->i_imageindex, 0.0f);
}

}  // namespace
