// Code objects: names, recompiling, the execution entries in each mode, entries and tree freeing.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Event_Class.h"
#include "Files/Room/Instance_Class.h"
#include "Platform/MemoryManager.h"

namespace {

// Compiling a unit that is already compiled fails, but the new name is taken first, with the space
// turned into an underscore. The source line in the message is blank because code made from an
// index has no text.
TEST(CodeObjects, CompileRenamesAndRefusesRecompiling)
{
    CCode* code = CCode::CCodeFromIndex(-1, false);  // made compiled; index -1 stays out of the list
    // Taken while the unit exists. The same count after the delete shows that a unit outside the
    // list does not lower it.
    int count = Code_GetCount();
    Code_ErrorHappened = false;
    EXPECT_FALSE(code->Compile("my script"));
    EXPECT_STREQ(code->GetName(), "my_script");
    EXPECT_STREQ(code->GetCompileError(),
                 "Error in code at line 1:\n   \n\nat position 1: Internal Error: Recompiling compiled code.");
    delete code;
    EXPECT_EQ(Code_GetCount(), count);
}

// Code made from text is a unit of the runner's list from its making to its end, as index-made code is.
TEST(CodeObjects, CodeFromTextJoinsAndLeavesTheRunnersList)
{
    int before = Code_GetCount();
    CCode* code = CCode::CCodeFromText("x = 1;", false);
    EXPECT_EQ(Code_GetCount(), before + 1);
    // A new unit becomes the first of the list, so the check after the delete also shows that the
    // head has moved on.
    EXPECT_EQ(Code_GetFirst(), code);
    delete code;
    EXPECT_EQ(Code_GetCount(), before);
    EXPECT_NE(Code_GetFirst(), code);
}

TEST(CodeObjects, RunsWithoutAFormAreEmptySuccesses)
{
    CCode* code = CCode::CCodeFromIndex(3, false);  // no link block: no compiled entry, no bytecode
    Value result = Value_MakeReal(1.0);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, code, &result));
    // The caller's prepared value survives, since nothing ran that could write a result.
    EXPECT_EQ(result.real, 1.0);
    delete code;
}

TEST(CodeObjects, TreeModeNeedsCompiledCodeAndInstances)
{
    // The flag is global, so it is set back to true before the test ends.
    Code_BytecodeFlag = false;
    CCode* text = CCode::CCodeFromText("x = 1", false);
    Value result;
    EXPECT_FALSE(Code_Run(nullptr, nullptr, text, &result));
    EXPECT_STREQ(text->GetCompileError(),
                 "Error in code at line 1:\n   x = 1\n\nat position 1: Internal Error: Executing non-compiled code->");
    // Already compiled, so it gets past the check that stopped the text unit and fails on the
    // missing instance instead.
    CCode* indexed = CCode::CCodeFromIndex(-1, false);
    EXPECT_FALSE(Code_ExecuteValue(nullptr, nullptr, indexed, &result));
    EXPECT_STREQ(indexed->GetCompileError(),
                 "Error in code at line 1:\n   \n\nat position 1: Internal Error: Executing code for nil instance.");
    // This failure leaves a string in the result, which is why the value is freed below.
    EXPECT_STREQ(result.str, "ERROR");
    Code_BytecodeFlag = true;
    Value_Free(&result);
    delete text;
    delete indexed;
}

TEST(CodeObjects, EntryTableGivesNullOutsideIt)
{
    // Empties the table first, because the ids checked below depend on it starting from nothing.
    Code_FreeEntries();
    // Index -1 uses up an id, but looking that id up gives null.
    int first = Code_AddEntry(-1, false);
    int second = Code_AddEntry(4, true);
    EXPECT_EQ(first, 1);  // id 0 stands for no code
    EXPECT_EQ(Code_GetEntry(0), nullptr);
    EXPECT_EQ(Code_GetEntry(first), nullptr);
    ASSERT_NE(Code_GetEntry(second), nullptr);
    EXPECT_EQ(Code_GetEntry(second)->GetIndex(), 4);
    EXPECT_EQ(Code_GetEntry(second)->GetKind(), CODE_KIND_EXPRESSION);
    EXPECT_EQ(Code_GetEntry(second + 1), nullptr);
    EXPECT_EQ(Code_GetEntry(-1), nullptr);
    Code_FreeEntries();
}

TEST(CodeObjects, SharedChildrenArraysAreFreedOnce)
{
    // Taken before the first allocation, so the comparison after freeing covers the whole tree.
    int blocks = MemoryManager::BlockCount();
    SCodeNode* root = static_cast<SCodeNode*>(MemoryManager::Alloc(sizeof(SCodeNode), __FILE__, __LINE__, true));
    SCodeNode* children = static_cast<SCodeNode*>(MemoryManager::Alloc(2 * sizeof(SCodeNode), __FILE__, __LINE__, true));
    SCodeNode* shared = static_cast<SCodeNode*>(MemoryManager::Alloc(sizeof(SCodeNode), __FILE__, __LINE__, true));
    shared[0].value = Value_MakeString("leaf");
    root->childCount = 2;
    root->children = children;
    children[0].childCount = 1;
    children[0].children = shared;
    children[1].childCount = 1;
    // Both children point to the same array, so freeing each child's array in turn without a check
    // would free it twice.
    children[1].children = shared;
    Code_FreeNode(root, true);
    EXPECT_EQ(MemoryManager::BlockCount(), blocks);

    SCodeNode node{};
    Code_InitNode(&node, 12);
    EXPECT_EQ(node.kind, -1);
    EXPECT_EQ(node.position, 12);
}

// One flag: the one the action builtins set and argument_relative reads.
TEST(CodeObjects, ArgumentRelativeFlag)
{
    Code_SetArgumentRelative(1.0);
    EXPECT_TRUE(Code_GetArgumentRelative());
    EXPECT_TRUE(Action_RelativeFlag);
    // 2.0 counts as false, so the setter does not simply test for a value other than 0.
    Code_SetArgumentRelative(2.0);
    EXPECT_FALSE(Code_GetArgumentRelative());
    EXPECT_FALSE(Action_RelativeFlag);
    Action_RelativeFlag = true;
    EXPECT_TRUE(Code_GetArgumentRelative());
    Action_RelativeFlag = false;
}

TEST(InstanceList, InsertsByDepthAfterEqualDepths)
{
    // Declared before the list, so the list is destroyed while the instances it links still exist.
    CInstance a(0, 0, 100001, -1, false), b(0, 0, 100002, -1, false), c(0, 0, 100003, -1, false);
    a.i_depth = 0;
    b.i_depth = -10;
    c.i_depth = 0;
    InstanceList list;
    list.InsertByDepth(&a);
    list.InsertByDepth(&b);
    list.InsertByDepth(&c);
    // Lower depths come first: b at -10 goes ahead of a although it was added later, while c,
    // equal to a at 0, goes behind it.
    EXPECT_EQ(list.GetHead(), &b);
    EXPECT_EQ(b.GetListNext(), &a);
    EXPECT_EQ(a.GetListNext(), &c);
    EXPECT_EQ(list.GetTail(), &c);
    list.Remove(&a, 0);
    // Removing the middle instance joins its neighbours.
    EXPECT_EQ(b.GetListNext(), &c);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(CInstance::FindByID(-5), nullptr);
}

}  // namespace
