// Variable names and ids, variable lists, the builtin-variable registry and access by id and by target.
#include <gtest/gtest.h>

#include <string>

#include "DeathTest.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Option/Option_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "RunnerWorld.h"
#include "TestBuffer.h"
#include "TextConsole.h"

namespace {

// A null self yields -1.0 instead of a dereference, and the call reports success either way. The
// registry test reuses this getter for a second name, so "y" there reads the same i_x as "x".
bool GetX(CInstance* self, int, Value* out)
{
    *out = Value_MakeReal(self != nullptr ? self->i_x : -1.0);
    return true;
}

// Unlike GetX this has no null check, so it needs a live instance. The double narrows to float;
// the tests write small whole numbers such as 9.0, which a float holds exactly, so comparing with
// == works.
bool SetX(CInstance* self, int, const Value* in)
{
    self->i_x = static_cast<float>(in->real);
    return true;
}

TEST(VariableNames, UserIdsFollowFirstMeetingAndBuiltinsComeFirst)
{
    Variable_Shutdown();  // an empty table of the test's own
    Variable_AddBuiltin("x", GetX, SetX, true);
    // Taken before any new name is added: the next new name gets id 100000 plus this count. The
    // expectations are relative to it, so names already in the table don't upset them.
    int count = Code_Variable_GetCount();
    int first = Variable_NameToId("vn_first_name");
    int second = Variable_NameToId("vn_second_name");
    EXPECT_EQ(first, 100000 + count);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(Variable_NameToId("vn_first_name"), first);
    // Names are case-sensitive. Asking for the upper-case spelling is itself a first meeting, so
    // it takes a third id.
    EXPECT_NE(Variable_NameToId("VN_FIRST_NAME"), first);
    // The builtin table is asked before the user names, so "x" gets its registry index 0 and never
    // enters the user table, as the failed find below confirms.
    EXPECT_EQ(Variable_NameToId("x"), 0);
    EXPECT_EQ(Code_Variable_Find("x"), -1);
    // Read again because three names have been added since. This makes 100000 + count the first id
    // past the end of the user table, which the "<unknown variable>" check relies on.
    count = Code_Variable_GetCount();
    // Code_Variable_Find only looks. Variable_NameToId would have added the name and raised the
    // count.
    EXPECT_EQ(Code_Variable_Find("vn_never_seen"), -1);
    EXPECT_EQ(Code_Variable_GetCount(), count);
    EXPECT_STREQ(Variable_IdToName(first), "vn_first_name");
    EXPECT_STREQ(Variable_IdToName(0), "x");
    // 99999 is the last id below the user range, so it is looked up among the builtins, where
    // nothing is registered that high.
    EXPECT_STREQ(Variable_IdToName(99999), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_IdToName(100000 + count), "<unknown variable>");
    Variable_Shutdown();
}

TEST(BuiltinVariables, RegistryLimitsAndSettability)
{
    Variable_Shutdown();  // an empty table of the test's own
    Variable_AddBuiltin("x", GetX, SetX, false);  // a setter makes it settable whatever canSet says
    // The opposite case: canSet is passed as true, but without a setter the entry ends up not
    // settable.
    Variable_AddBuiltin("y", GetX, nullptr, true);
    EXPECT_EQ(Variable_FindBuiltin("x"), 0);
    EXPECT_EQ(Variable_FindBuiltin("y"), 1);
    EXPECT_EQ(Variable_FindBuiltin("z"), -1);
    EXPECT_TRUE(Variable_GetBuiltin(0)->canSet);
    EXPECT_FALSE(Variable_GetBuiltin(1)->canSet);

    CInstance inst(4.0f, 0.0f, 100001, -1, false);
    Value v = Value_MakeReal(9.0), out;
    EXPECT_TRUE(Variable_SetValue(&inst, 0, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(inst.i_x, 9.0f);
    EXPECT_FALSE(Variable_SetValue(&inst, 1, ARRAY_INDEX_NONE, &v));
    // Ids below 100000 go to the registered getter, not to the instance's own variables. "y" is
    // read through GetX, so it returns the 9.0 just written through "x"; the refused write to "y"
    // changed nothing.
    EXPECT_TRUE(Variable_GetValue(&inst, 1, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 9.0);
    EXPECT_FALSE(Variable_GetValue(&inst, 7, ARRAY_INDEX_NONE, &out));  // no such builtin: no fault

    // Two entries exist already, so starting at 2 fills the table to exactly BUILTIN_VARIABLE_MAX.
    // Repeating one name is fine here: each call takes a new entry.
    for (int i = 2; i < BUILTIN_VARIABLE_MAX; ++i) Variable_AddBuiltin("filler", GetX, nullptr, false);
    testing::internal::CaptureStdout();
    // The table is full, so this entry is refused with a message on stdout and the count stays at
    // the limit.
    Variable_AddBuiltin("one_too_many", GetX, nullptr, false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("INTERNAL ERROR: Adding too many variables"),
              std::string::npos);
    EXPECT_EQ(Variable_GetBuiltinCount(), BUILTIN_VARIABLE_MAX);
    Variable_Shutdown();
    EXPECT_EQ(Variable_GetBuiltinCount(), 0);
}

// ---------------------------------------------------------------------------------------------------
// Variable lists
// ---------------------------------------------------------------------------------------------------

TEST(VariableList, MissingVariablesFollowTheOption)
{
    CVariableList list;
    Value out;
    // With variableErrors off, a missing variable reads as 0 and the read counts as a success.
    EXPECT_TRUE(list.GetValue(100005, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 0.0);
    g_GameOptions.variableErrors = true;
    // With the option on, the same read fails and leaves VARIABLE_MISSING_MARKER in out, so a
    // caller that ignores the result still sees a value other than 0.
    EXPECT_FALSE(list.GetValue(100005, ARRAY_INDEX_NONE, &out));
    // The option is global and would change later tests. EXPECT macros don't leave the function,
    // so this line runs even when the check above fails.
    g_GameOptions.variableErrors = false;
    EXPECT_EQ(out.real, VARIABLE_MISSING_MARKER);
    // Reading a missing variable never creates a slot for it, whichever way the option stands.
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(VariableList, BucketsOrderCopiesAndSlotReuse)
{
    CVariableList list;
    Value one = Value_MakeReal(1.0), two = Value_MakeReal(2.0);
    list.SetValue(100000, ARRAY_INDEX_NONE, &one);
    list.SetValue(100064, ARRAY_INDEX_NONE, &two);  // same bucket, newer first
    std::vector<int> order;
    list.ForEach([&](const SVariableSlot* s) { order.push_back(s->id); });
    EXPECT_EQ(order, (std::vector<int>{100064, 100000}));

    // An element write on a missing variable makes it an array.
    list.SetValue(100001, 2, &one);
    Value out;
    ASSERT_TRUE(list.GetValue(100001, ARRAY_INDEX_NONE, &out));
    EXPECT_TRUE(Value_IsArray(&out));
    // out holds an array at this point, so it is released before it is reused for plain numbers.
    Value_Free(&out);

    CVariableList copy;
    copy.Copy(&list);
    // A write into the copy's array must not reach the source: element 2 stays 1 in list and
    // becomes 2 in copy. If both lists went on sharing one array, the first read below would give
    // 2.
    copy.SetValue(100001, 2, &two);
    list.GetValue(100001, 2, &out);
    EXPECT_EQ(out.real, 1.0);
    copy.GetValue(100001, 2, &out);
    EXPECT_EQ(out.real, 2.0);

    SVariableSlot* last = list.Find(100001);  // the head of the list: released last
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    copy.Clear();
    CVariableList fresh;
    // Ensure makes a slot for an absent id without any value being written, which is why Find
    // succeeds straight afterwards.
    fresh.Ensure(100003);
    EXPECT_NE(fresh.Find(100003), nullptr);
    (void)last;
}

TEST(VariableList, SaveAndLoadRoundTripAndSkipUnknownNames)
{
    int known = Code_Variable_FindOrAdd("vl_known");
    int lost = Code_Variable_FindOrAdd("vl_lost");
    CVariableList list;
    Value text = Value_MakeString("hi"), real = Value_MakeReal(2.5);
    list.SetValue(known, ARRAY_INDEX_NONE, &text);
    list.SetValue(lost, ARRAY_INDEX_NONE, &real);
    TestBuffer buffer;
    list.Save(&buffer);

    // Rename the lost variable in the record so that loading cannot find it.
    std::string bytes(buffer.bytes.begin(), buffer.bytes.end());
    // The variable's name appears in the saved bytes. Loading matches variables by that name, so a
    // record does not depend on the ids of the run that wrote it.
    size_t at = bytes.find("vl_lost");
    ASSERT_NE(at, std::string::npos);
    // Offset 3 is the "l" of "lost", giving "vl_Xost". The length stays the same, so everything
    // after the name keeps its place in the record.
    buffer.bytes[at + 3] = 'X';
    buffer.position = 0;
    CVariableList loaded;
    testing::internal::CaptureStdout();
    // An unknown name costs only a warning: its value is read past, loading goes on and still
    // returns true. One of the two saved variables is left.
    EXPECT_TRUE(loaded.Load(&buffer));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: Load game failed to find variable \"vl_Xost\"\n");
    EXPECT_EQ(loaded.GetCount(), 1);
    Value out;
    loaded.GetValue(known, ARRAY_INDEX_NONE, &out);
    EXPECT_STREQ(out.str, "hi");
    Value_Free(&out);

    // A cut record is refused, not read past its end.
    TestBuffer cut;
    // Six bytes are fewer than the name "vl_known" alone takes, so not even one entry can be
    // complete.
    cut.bytes.assign(buffer.bytes.begin(), buffer.bytes.begin() + 6);
    EXPECT_FALSE(loaded.Load(&cut));
    Value_Free(&text);
}

TEST(VariableList, PrintsTheDebugForms)
{
    TextConsole console;
    Value v = Value_MakeReal(3.0);
    // Whole reals print without decimals and others with six, so 3.0 gives "3" and 2.5 gives
    // "2.500000".
    Value_Print(&console, &v);
    console.Output("|");
    v = Value_MakeReal(2.5);
    Value_Print(&console, &v);
    console.Output("|");
    v = Value_MakeUndefined();
    Value_Print(&console, &v);
    EXPECT_EQ(console.text, "3|2.500000|undefined");

    Value array;
    Value one = Value_MakeReal(1.0);
    // An element index packs row and column into one number. Stepping by ARRAY_ROW_STRIDE puts a
    // single element in the first column of each of 40 rows, more than the printer writes out.
    for (int row = 0; row < 40; ++row) Value_SetArrayElement(&array, &one, row * ARRAY_ROW_STRIDE);
    TextConsole arrays;
    Value_Print(&arrays, &array);
    // Only the tail is compared: the dots stand for the rows left out, and the closing brace must
    // still follow them.
    EXPECT_EQ(arrays.text.substr(arrays.text.size() - 7), " ...  }");
    Value_Free(&array);

    // An array that holds itself prints as an array without rows where it meets itself.
    Value self;
    Value_SetArrayElement(&self, &one, 0);
    // Element 1 now refers to the array that contains it. A printer that simply followed elements
    // would never finish.
    Value_SetArrayElement(&self, &self, 1);
    TextConsole cycle;
    Value_Print(&cycle, &self);
    // The outer braces are the array and the next pair its only row. In that row come the 1 and
    // then the array again, this time as an empty "{  }".
    EXPECT_EQ(cycle.text, "{ { 1 ,{  }},   }");
    Value_Free(Value_ArrayPeek(&self, 1));  // break the cycle so the block can go
    Value_Free(&self);

    CVariableList list;
    int id = Code_Variable_FindOrAdd("vl_printed");
    list.SetValue(id, ARRAY_INDEX_NONE, &one);
    TextConsole lines;
    list.Print(&lines);
    // The id depends on how many names were registered before, so the expected line is built from
    // it.
    EXPECT_EQ(lines.text, "vl_printed(" + std::to_string(id) + ") = 1\n");
}

// ---------------------------------------------------------------------------------------------------
// Access by target and globals
// ---------------------------------------------------------------------------------------------------

class VariableTargets : public RunnerWorld {};

TEST_F(VariableTargets, ReadsAndWritesFindLiveInstances)
{
    int id = Code_Variable_FindOrAdd("vt_hp");
    // The child object has the parent as its parent, with one instance of each. That lets the test
    // tell apart a target that covers descendants from one that means a single instance.
    int parent = AddObject();
    int child = AddObject(parent);
    CInstance* a = AddInstance(child);
    CInstance* b = AddInstance(parent);
    Value ten = Value_MakeReal(10.0), out;

    // Writing to the parent object reaches instances of its descendants too, so both a and b read
    // back 10.
    EXPECT_TRUE(Variable_SetValueByTarget(parent, id, ARRAY_INDEX_NONE, &ten));
    EXPECT_TRUE(Variable_GetValue(a, id, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 10.0);
    EXPECT_TRUE(Variable_GetValue(b, id, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 10.0);

    Value seven = Value_MakeReal(7.0);
    // An instance id as target addresses that one instance: b becomes 7 while a keeps its 10.
    Variable_SetValueByTarget(b->GetID(), id, ARRAY_INDEX_NONE, &seven);
    EXPECT_TRUE(Variable_GetValueByTarget(b->GetID(), id, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 7.0);
    // A read through -3 succeeds without naming an object or an instance. A write through -4 just
    // returns false, unlike a write to an object that has no live instance, which ends the
    // program.
    EXPECT_TRUE(Variable_GetValueByTarget(-3, id, ARRAY_INDEX_NONE, &out));
    EXPECT_FALSE(Variable_SetValueByTarget(-4, id, ARRAY_INDEX_NONE, &seven));

    // Only deactivated instances: reads fail with the flag, a read by id still finds it.
    a->i_deactivated = true;
    EXPECT_FALSE(Variable_GetValueByTarget(child, id, ARRAY_INDEX_NONE, &out));
    EXPECT_TRUE(Variable_NotFound);
    EXPECT_TRUE(Variable_GetValueByTarget(a->GetID(), id, ARRAY_INDEX_NONE, &out));
    // The successful read by id has cleared the flag that the miss before it set, so the flag
    // describes the latest lookup.
    EXPECT_FALSE(Variable_NotFound);

    // An instance that changed to the object this stage is found before the lists catch up.
    int other = AddObject();
    CInstance* changed = AddInstance(other);
    // Setting the index directly leaves the instance filed under its old object; its entry in
    // Run_ChangedObjectList is the only link to child. As a is deactivated, the 7 read below can
    // come only from this instance.
    changed->i_objindex = child;
    Run_ChangedObjectList.AddUnique(changed);
    EXPECT_TRUE(Variable_SetValueByTarget(child, id, ARRAY_INDEX_NONE, &seven));
    EXPECT_TRUE(Variable_GetValueByTarget(child, id, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 7.0);
}

TEST_F(VariableTargets, WritingToNoInstanceIsAFatalError)
{
    int object = AddObject();
    CInstance* only = AddInstance(object);
    // A deactivated instance does not count as a target for writes, so the object is treated as
    // having none.
    only->i_deactivated = true;
    Value v = Value_MakeReal(1.0);
    RUNNER_EXPECT_EXIT(Variable_SetValueByTarget(object, 100000, ARRAY_INDEX_NONE, &v), 1,
                       "Unable to find any instance for object index '" + std::to_string(object) + "'");
}

TEST_F(VariableTargets, CompiledSlotsByTarget)
{
    SGameLink link{};
    link.instanceVariableCount = 2;
    // Must be set before AddInstance: the instance gets its slot array, here slots 0 and 1, when
    // it is created with a link in place.
    Code_GameLink = &link;
    int object = AddObject();
    CInstance* a = AddInstance(object);
    ASSERT_NE(a->GetSlots(), nullptr);
    Value v = Value_MakeReal(3.0), out;
    EXPECT_TRUE(Variable_SetSlotByTarget(object, 1, ARRAY_INDEX_NONE, &v));
    EXPECT_TRUE(Variable_GetSlotByTarget(a->GetID(), 1, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 3.0);
    EXPECT_TRUE(Variable_SetSlotByTarget(object + 50, 1, ARRAY_INDEX_NONE, &v));  // none found: still true
    EXPECT_FALSE(Variable_SetSlotByTarget(-4, 1, ARRAY_INDEX_NONE, &v));
    // Reads are stricter than writes: with no instance found there is no value to hand back, so
    // the call fails.
    EXPECT_FALSE(Variable_GetSlotByTarget(object + 50, 1, ARRAY_INDEX_NONE, &out));
    EXPECT_TRUE(Variable_SetSlotByTarget(object, 9, ARRAY_INDEX_NONE, &v));  // a slot beyond the array: ignored
    // A user id on a slot instance stores nothing and reports success.
    EXPECT_TRUE(Variable_SetValue(a, 100000, ARRAY_INDEX_NONE, &v));
    // link lives on this test's stack, so the global pointer must not outlast the function.
    Code_GameLink = nullptr;
}

TEST(Globals, DeclarationsGrowAndSaveAndLoad)
{
    Variable_Init();
    EXPECT_EQ(Variable_GetGlobalFlagCount(), 10000);
    EXPECT_FALSE(Variable_IsGlobal(5));
    // Flags are indexed by id minus 100000, so this is index 10000, one past the initial 10000
    // flags. The array grows by 1000 to 11000.
    Variable_DeclareGlobal(100000 + 10000);
    EXPECT_EQ(Variable_GetGlobalFlagCount(), 11000);
    EXPECT_TRUE(Variable_IsGlobal(100000 + 10000));
    // Index 20000 is beyond the grown array. Asking about it answers false and does not grow
    // anything.
    EXPECT_FALSE(Variable_IsGlobal(100000 + 20000));
    Variable_DeclareGlobal(100000 + 50000);  // far beyond: grows far enough
    EXPECT_TRUE(Variable_IsGlobal(100000 + 50000));

    Variable_Init();
    TestBuffer buffer;
    Variable_SaveGlobals(&buffer);
    // An empty list still writes its 4-byte count, followed by a 4-byte flag count and 4 bytes for
    // each of the 10000 flags: 40008 bytes in all.
    EXPECT_EQ(buffer.bytes.size(), 4u + 4u + 10000u * 4u);
    int id = Code_Variable_FindOrAdd("gl_score");
    Value v = Value_MakeReal(4.0);
    Variable_SetGlobal(id, ARRAY_INDEX_NONE, &v);
    // Setting a global stores a value in the list; declaring it sets a flag. These are separate
    // and saved separately, so both are checked after loading.
    Variable_DeclareGlobal(id);
    TestBuffer saved;
    Variable_SaveGlobals(&saved);
    // Resets list and flags, so whatever is found afterwards must have come from the buffer.
    Variable_Init();
    saved.position = 0;
    EXPECT_TRUE(Variable_LoadGlobals(&saved));
    Value out;
    EXPECT_TRUE(Variable_GetGlobal(id, ARRAY_INDEX_NONE, &out));
    EXPECT_EQ(out.real, 4.0);
    EXPECT_TRUE(Variable_IsGlobal(id));
    Variable_Shutdown();
}

// A globals record is read as written: a negative count of global variables is an empty list, and the
// flags take whatever length the record gives while the flag words are there.
TEST(Globals, ListCountsBelowZeroAndLongFlagArraysLoad)
{
    struct Case {
        int32_t variables;
        int32_t flags;
    };
    for (const Case& c : {Case{-1, 3}, Case{0, 100001}}) {
        Variable_Init();
        TestBuffer saved;
        saved.WriteS32(c.variables);
        saved.WriteS32(c.flags);
        // Only the last flag is true. With 3 flags, id 100002 must be global and 100001 not, which
        // catches a length or position that is off by one.
        for (int32_t i = 0; i < c.flags; ++i) saved.WriteBool(i == c.flags - 1);
        saved.position = 0;
        EXPECT_TRUE(Variable_LoadGlobals(&saved)) << c.variables << " " << c.flags;
        EXPECT_EQ(Variable_GetGlobalList()->GetCount(), 0);
        EXPECT_EQ(Variable_GetGlobalFlagCount(), c.flags);
        EXPECT_TRUE(Variable_IsGlobal(100000 + c.flags - 1));
        EXPECT_FALSE(Variable_IsGlobal(100000 + c.flags - 2));
    }
    Variable_Shutdown();
}

// A loaded globals record fills the global list as reading it into the list does: each bucket's chain
// holds the last read first (so two globals of one bucket come back in the other order, in the dump and
// in the next save); an array comes back owned by its variable, however deep it nests.
TEST(Globals, LoadFillsTheListAsReadingItDoes)
{
    Variable_Init();
    int first = Code_Variable_FindOrAdd("gl_order_first");
    int second = first;
    // New names get consecutive ids, so registering them one by one reaches the id exactly BUCKETS
    // above first, which falls into the same bucket.
    for (int i = 0; second != first + CVariableList::BUCKETS; ++i) {
        second = Code_Variable_FindOrAdd(("gl_order_" + std::to_string(i)).c_str());
    }
    Value one = Value_MakeReal(1.0), two = Value_MakeReal(2.0);
    Variable_SetGlobal(first, ARRAY_INDEX_NONE, &one);
    Variable_SetGlobal(second, ARRAY_INDEX_NONE, &two);
    std::string firstLine = "gl_order_first(" + std::to_string(first) + ") = 1\n";
    std::string secondLine = Variable_IdToName(second) + std::string("(") + std::to_string(second) + ") = 2\n";
    TextConsole before;
    Variable_GetGlobalList()->Print(&before);
    // The newer variable sits at the head of the chain, so it prints first even though its id is
    // higher.
    EXPECT_EQ(before.text, secondLine + firstLine);

    TestBuffer saved;
    Variable_SaveGlobals(&saved);
    Variable_Init();
    saved.position = 0;
    ASSERT_TRUE(Variable_LoadGlobals(&saved));
    TextConsole after;
    Variable_GetGlobalList()->Print(&after);
    EXPECT_EQ(after.text, firstLine + secondLine);

    // A chain of arrays 65 deep, the innermost holding 7.
    Value chain;
    Value seven = Value_MakeReal(7.0);
    Value_SetArrayElement(&chain, &seven, 0);
    // Each round wraps the chain in one more array. The first array plus 64 rounds makes 65
    // levels.
    for (int level = 1; level < 65; ++level) {
        Value outer;
        Value_SetArrayElement(&outer, &chain, 0);
        // chain takes over the new outer array; freeing the local value afterwards leaves chain as
        // its holder for the next round.
        Value_Copy(&chain, &outer);
        Value_Free(&outer);
    }
    int deep = Code_Variable_FindOrAdd("gl_deep");
    Variable_SetGlobal(deep, ARRAY_INDEX_NONE, &chain);
    // Taken before chain is freed, as the reference for the loaded value. The returned string
    // belongs to the caller and is released through MemoryManager at the end.
    char* text = String_FromValue(&chain);
    Value_Free(&chain);
    TestBuffer deepSave;
    Variable_SaveGlobals(&deepSave);
    Variable_Init();
    deepSave.position = 0;
    ASSERT_TRUE(Variable_LoadGlobals(&deepSave));
    SVariableSlot* slot = Variable_GetGlobalList()->Find(deep);
    ASSERT_NE(slot, nullptr);
    ASSERT_TRUE(Value_IsArray(&slot->value));
    // The owner is the address of the value that holds the array. One left pointing at a temporary
    // used while loading would not match the slot.
    EXPECT_EQ(slot->value.arr->owner, &slot->value);
    char* loaded = String_FromValue(&slot->value);
    // The text covers the whole nesting, so equality shows that the innermost 7 survived as well.
    EXPECT_STREQ(loaded, text);
    MemoryManager::Free(loaded);
    MemoryManager::Free(text);
    Variable_Shutdown();
}

}  // namespace
