// The compiled-game interface: code runs of the test game, builtin and script calls by index, runtime
// errors and the with-statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeathTest.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "RunnerWorld.h"
#include "TestGameLink.h"

namespace {

// Runs a small compiled test game inside the runner's world and checks the layer between the two:
// event code started by index, builtins and scripts called by index, runtime errors, and the
// with-statement. The fixture installs the game around the world's own set-up, and Run wraps one
// code index in a temporary code object and executes it with a chosen self and other. The with
// tests share Visit, which drives an iterator through its begin, next and end calls and returns
// the instances in visiting order. Much of the state is global, such as the error flags, the
// pending lists and New_Room, so tests set the flags they depend on first.
class GameLink : public RunnerWorld {
protected:
    void SetUp() override
    {
        // The game is in place before the world is built, and TearDown goes in reverse, so the
        // world is gone before the game is removed.
        TestGameLink_Install();
        RunnerWorld::SetUp();
    }
    void TearDown() override
    {
        RunnerWorld::TearDown();
        TestGameLink_Remove();
    }

    // Runs a code index of the test game with self and other.
    void Run(int codeIndex, CInstance* self, CInstance* other)
    {
        CCode* code = CCode::CCodeFromIndex(codeIndex, false);
        // 42 is a marker: if the executed code wrote a result, the check after the call would no
        // longer find it.
        Value result = Value_MakeReal(42.0);
        EXPECT_TRUE(Code_Execute(self, other, code, &result));
        EXPECT_EQ(result.real, 42.0);  // compiled functions write no result
        delete code;
    }
};

TEST_F(GameLink, CreateEventCallsBuiltinsBySlotIntoInstanceSlots)
{
    int thing = AddObject();
    CInstance* inst = AddInstance(thing);
    ASSERT_NE(inst->GetSlots(), nullptr);
    EXPECT_EQ(inst->GetVariables(), nullptr);
    Run(TESTGAME_CREATE, inst, inst);
    EXPECT_TRUE(Value_IsReal(&inst->GetSlots()[0]));
    EXPECT_EQ(inst->GetSlots()[0].real, 5.0);
    ASSERT_TRUE(Value_IsString(&inst->GetSlots()[1]));
    EXPECT_STREQ(inst->GetSlots()[1].str, "ab");
}

TEST_F(GameLink, CodeObjectsOfIndicesTakeTheirRowsName)
{
    CCode* code = CCode::CCodeFromIndex(TESTGAME_STEP, false);
    EXPECT_STREQ(code->GetName(), "qvl_Object_thing_Step_0");
    EXPECT_EQ(code->GetCompiledEntry(), GameLink_GetFunction(TESTGAME_STEP));
    EXPECT_EQ(Code_GetFirst(), code);
    // Counted while the code object still exists, so deleting it must lower the count by exactly
    // one, which shows that the destructor takes it off the global list.
    int count = Code_GetCount();
    delete code;
    EXPECT_EQ(Code_GetCount(), count - 1);
    EXPECT_EQ(GameLink_GetFunction(TESTGAME_FUNCTIONS), nullptr);
}

TEST_F(GameLink, StepWithAllVisitsEveryLiveInstanceOnce)
{
    int thing = AddObject();
    CInstance* a = AddInstance(thing);
    CInstance* b = AddInstance(thing);
    CInstance* c = AddInstance(thing);
    // Marked before the run, so the step must pass over c: its slot keeps the initial 0 while a
    // and b reach 1.
    c->i_marked = true;
    Run(TESTGAME_STEP, a, b);
    EXPECT_EQ(a->GetSlots()[0].real, 1.0);
    EXPECT_EQ(b->GetSlots()[0].real, 1.0);
    EXPECT_EQ(c->GetSlots()[0].real, 0.0);
}

TEST_F(GameLink, CallByIndexLendsArgumentsAndReleasesTheResultFirst)
{
    Value s1 = Value_MakeString("left"), s2 = Value_MakeString("right");
    Value* args[] = {&s1, &s2};
    // The result already holds a string, which the call has to release before it stores
    // "leftright".
    Value result = Value_MakeString("old");
    Builtin_CallByIndex(nullptr, nullptr, &result, 2, 1, args);
    EXPECT_STREQ(result.str, "leftright");
    EXPECT_STREQ(s1.str, "left");
    EXPECT_STREQ(s2.str, "right");
    EXPECT_STREQ(Builtin_CurrentName(), "test_concat");
    // The arguments were only lent to the call, so both strings still belong to the test and are
    // freed here together with the result.
    Value_Free(&s1);
    Value_Free(&s2);
    Value_Free(&result);
}

TEST_F(GameLink, ScriptCallWithoutAScriptGivesRealZero)
{
    Value result = Value_MakeString("x");
    Value_Free(&result);
    Script_CallByIndex(nullptr, nullptr, &result, 0, 7, nullptr);
    EXPECT_TRUE(Value_IsReal(&result));
    EXPECT_EQ(result.real, 0.0);
}

TEST_F(GameLink, UnlinkedSlotIsAnOrderlyRuntimeError)
{
    int thing = AddObject();
    CInstance* inst = AddInstance(thing);
    RUNNER_EXPECT_EXIT(Run(TESTGAME_UNLINKED, inst, inst), 1, "unlinked builtin slot -1");
}

TEST_F(GameLink, RuntimeErrorEndsTheGameWhenAChainedGameIsPending)
{
    // With a chained game pending, RuntimeError returns instead of exiting: it prints the message
    // and requests room -100, the same request game_end makes.
    Run_ChainedGame = true;
    testing::internal::CaptureStdout();
    RuntimeError("boom %d", 7);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("boom 7"), std::string::npos);
    EXPECT_EQ(New_Room, -100);
}

TEST_F(GameLink, WatchModeOnlySetsTheErrorFlag)
{
    Debug_ErrorCatchMode = true;
    Code_ErrorHappened = false;
    VMExec context{8, 40, 3};
    testing::internal::CaptureStdout();
    RuntimeError("hidden");
    VMError(&context, "hidden too");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Debug_ErrorCatchMode = false;
    EXPECT_TRUE(Code_ErrorHappened);
    // VMError also returns in this mode; pc stays at 40 and callDepth ends at 0.
    EXPECT_EQ(context.pc, 40);
    EXPECT_EQ(context.callDepth, 0);
}

TEST(GameLinkDeathTest, FatalErrorsExitWithStatus1AndMinus1)
{
    RUNNER_EXPECT_EXIT(RuntimeError("fatal %s", "text"), 1, "fatal text");
    VMExec context{0, 0, 0};
    // An exit status keeps only its low 8 bits, so exiting with -1 is seen as 255.
    RUNNER_EXPECT_EXIT(VMError(&context, "vm fatal"), 255, "vm fatal");
}

// ---------------------------------------------------------------------------------------------------
// The with-statement
// ---------------------------------------------------------------------------------------------------

// The instances a with-statement visits from self and other, and self and other afterwards.
std::vector<CInstance*> Visit(int target, CInstance* self, CInstance* other, int* count,
                              std::vector<CInstance*>* others = nullptr)
{
    std::vector<CInstance*> seen;
    // The iterator rewrites self and other through these copies, so the originals remain for
    // comparison at the end.
    CInstance* s = self;
    CInstance* o = other;
    SWithIterator it;
    *count = WithIterator_Begin(&it, &s, &o, target);
    if (*count > 0) {
        // Begin has already put the first instance in s, so the body runs before the first Next.
        do {
            seen.push_back(s);
            if (others != nullptr) others->push_back(o);
        } while (WithIterator_Next(&it, &s));
    }
    // End is called even when nothing was visited, and self and other must come back unchanged in
    // that case too.
    WithIterator_End(&it, &s, &o);
    EXPECT_EQ(s, self);
    EXPECT_EQ(o, other);
    return seen;
}

TEST_F(GameLink, WithTargetsSelfOtherAndNone)
{
    int thing = AddObject();
    CInstance* a = AddInstance(thing);
    CInstance* b = AddInstance(thing);
    int count = 0;
    std::vector<CInstance*> others;
    // Target -2 is other: the body runs once as b, with a, the previous self, as its other.
    EXPECT_EQ(Visit(-2, a, b, &count, &others), std::vector<CInstance*>{b});
    EXPECT_EQ(others, std::vector<CInstance*>{a});
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Visit(-1, a, b, &count), std::vector<CInstance*>{a});
    // These targets give -1, unlike -9 below, which gives 0; neither result leads to a visit.
    for (int none : {-4, -5, -7}) {
        EXPECT_TRUE(Visit(none, a, b, &count).empty());
        EXPECT_EQ(count, -1);
    }
    EXPECT_TRUE(Visit(-9, a, b, &count).empty());
    EXPECT_EQ(count, 0);
}

TEST_F(GameLink, WithAllVisitsTheActiveListBackwards)
{
    int thing = AddObject();
    CInstance* p = AddInstance(thing, 0.0f);
    CInstance* q = AddInstance(thing, 1.0f);
    CInstance* r = AddInstance(thing, 2.0f);
    CInstance* off = AddInstance(thing, 3.0f);
    // Only the flag is set, so the instance is still in the active list and the iterator itself
    // has to skip it.
    off->i_deactivated = true;
    int count = 0;
    std::vector<CInstance*> others;
    EXPECT_EQ(Visit(-3, p, q, &count, &others), (std::vector<CInstance*>{r, q, p}));
    EXPECT_EQ(count, 3);
    // Other is the self that began the statement on each visit, even when p visits itself.
    EXPECT_EQ(others, (std::vector<CInstance*>{p, p, p}));
}

TEST_F(GameLink, WithObjectCoversChildrenAndPendingListsOnce)
{
    int parent = AddObject();
    int child = AddObject(parent);
    int unrelated = AddObject();
    CInstance* a = AddInstance(parent);
    CInstance* b = AddInstance(child);
    AddInstance(unrelated);
    CInstance* changed = AddInstance(unrelated);
    changed->i_objindex = parent;  // changed object this stage, still in its old object's lists
    Run_ChangedObjectList.AddUnique(changed);
    Run_ActivationList.AddUnique(a);  // already in the set: not visited twice
    int count = 0;
    // Three visits, not four: a is in its object's list and in the activation list but counts
    // once, while changed is found only through the changed-object list.
    EXPECT_EQ(Visit(parent, a, a, &count), (std::vector<CInstance*>{changed, b, a}));
    EXPECT_EQ(count, 3);
    // Cover runs from parent to child only, so naming the child leaves out a and changed.
    EXPECT_EQ(Visit(child, a, a, &count), std::vector<CInstance*>{b});
    EXPECT_TRUE(Visit(77, a, a, &count).empty());
    EXPECT_EQ(count, 0);
}

TEST_F(GameLink, WithInstanceIdSkipsDestroyedInstances)
{
    int thing = AddObject();
    CInstance* a = AddInstance(thing);
    CInstance* b = AddInstance(thing);
    int count = 0;
    EXPECT_EQ(Visit(b->GetID(), a, a, &count), std::vector<CInstance*>{b});
    // A marked instance stays in the world until the room removes it, so the lookup by id must
    // check the mark.
    b->i_marked = true;
    EXPECT_TRUE(Visit(b->GetID(), a, a, &count).empty());
    EXPECT_EQ(count, 0);
}

// A read past the end of an array held in one of the compiled game's instance slots fails as it does for any
// other variable: the push reports "Variable Index ... out of range" rather than reading 0.
TEST_F(GameLink, ReadPastAnArrayInASlotFailsWithTheIndexError)
{
    CInstance* inst = AddInstance(AddObject());
    int counter = Variable_NameToId("counter");
    Value one = Value_MakeReal(1.0);
    // Writing index 0 gives the array one element, so index 5 below lies past its end.
    ASSERT_TRUE(Variable_SetValue(inst, counter, 0, &one));
    Value out = Value_MakeReal(7.0);
    Variable_IndexError = false;
    EXPECT_TRUE(Variable_GetValue(inst, counter, 0, &out));
    EXPECT_EQ(out.real, 1.0);
    EXPECT_FALSE(Variable_IndexError);
    EXPECT_FALSE(Variable_GetValue(inst, counter, 5, &out));
    EXPECT_TRUE(Variable_IndexError);
    // The failed read still writes out, replacing the 1 from the earlier read with 0.
    EXPECT_EQ(out.real, 0.0);
    // The flag is global, so it is cleared again for whatever runs next.
    Variable_IndexError = false;
}

TEST(WithSet, TestAndAddTellsWhetherPresent)
{
    // A made-up address is enough because the set works on the pointer value alone; it must not be
    // dereferenced.
    CInstance* a = reinterpret_cast<CInstance*>(0x10);
    // The set is shared, so it is emptied first; a leftover entry could make the first add report
    // the pointer as present.
    WithSet_Clear();
    EXPECT_FALSE(WithSet_TestAndAdd(a));
    EXPECT_TRUE(WithSet_TestAndAdd(a));
    WithSet_Free();
}

}  // namespace
