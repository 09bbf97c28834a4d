// The value operators of compiled code and its element read, across value kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DeathTest.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Code/Value_Operators.h"
#include "Files/Run/Run_Global.h"

namespace {

// Checks the value operators by calling them directly on hand-built values and comparing the
// result left in r. The first test covers results that need no report, and the second the
// operators' error reports and the values they leave behind. The third covers array reads through
// a shared block, and the last the fatal path. The reporting tests change run-wide globals and put
// them back at their end, because the death test needs no chained game pending.
TEST(Operators, ResultsAcrossKinds)
{
    Value ab = Value_MakeString("ab"), cd = Value_MakeString("cd"), r;
    Value_Add(&r, &ab, &cd);
    EXPECT_STREQ(r.str, "abcd");
    // The sum has a buffer of its own, so freeing r leaves ab usable for the mixed-kind cases
    // further down.
    EXPECT_NE(r.str, ab.str);
    EXPECT_STREQ(ab.str, "ab");
    EXPECT_STREQ(cd.str, "cd");
    Value_Free(&r);

    Value noText;
    noText.kind = VALUE_STRING;
    noText.str = nullptr;
    // Joining two strings without text gives a string that still has a null pointer, not an empty
    // buffer.
    Value_Add(&r, &noText, &noText);
    EXPECT_TRUE(Value_IsString(&r));
    EXPECT_EQ(r.str, nullptr);

    Value one5 = Value_MakeReal(1.5), two = Value_MakeReal(2.0), undef = Value_MakeUndefined();
    Value_Add(&r, &one5, &two);
    EXPECT_EQ(r.real, 3.5);
    Value_Add(&r, &undef, &two);
    EXPECT_TRUE(Value_IsUndefined(&r));

    Value five = Value_MakeReal(5.0);
    // A string on the right of a subtraction counts as 0, so 5 - "ab" stays 5.
    Value_Sub(&r, &five, &ab);
    EXPECT_EQ(r.real, 5.0);
    Value_Sub(&r, &five, &two);
    EXPECT_EQ(r.real, 3.0);
    Value_Mul(&r, &five, &two);
    EXPECT_EQ(r.real, 10.0);
    Value_Div(&r, &five, &two);
    EXPECT_EQ(r.real, 2.5);
    Value_DivReal(&r, &five, 0.0);
    EXPECT_TRUE(std::isinf(r.real));

    Value two5 = Value_MakeReal(2.5);
    Value_AddInt(&r, &two5, 3);
    EXPECT_EQ(r.real, 5.5);
    Value_SubInt(&r, &two5, 3);
    EXPECT_EQ(r.real, -0.5);
    // Subtracting an integer from a string hands the string back unchanged, whereas Value_AddInt
    // on a string reports an error.
    Value_SubInt(&r, &ab, 3);
    EXPECT_STREQ(r.str, "ab");
    Value_Free(&r);

    Value_RealSub(&r, 10.0, &ab);
    EXPECT_EQ(r.real, 10.0);
    Value four = Value_MakeReal(4.0);
    Value_RealSub(&r, 10.0, &four);
    EXPECT_EQ(r.real, 6.0);
    Value_RealAdd(&r, 1.0, &four);
    EXPECT_EQ(r.real, 5.0);
    Value_RealMul(&r, 1.5, &four);
    EXPECT_EQ(r.real, 6.0);
    Value_IntMul(&r, 3, &four);
    EXPECT_EQ(r.real, 12.0);
    Value_Free(&ab);
    Value_Free(&cd);
}

// Each report returns when a chained game is pending, leaving the operator's fallback result.
TEST(Operators, ReportsAndTheirFallbacks)
{
    Run_ChainedGame = true;
    Value s = Value_MakeString("s"), two = Value_MakeReal(2.0), r;
    struct Case {
        std::string message;
        // The lambdas capture nothing, so they convert to this plain function pointer and take
        // their operands as arguments.
        void (*run)(Value* r, Value* s, Value* two);
    } cases[] = {
        {"invalid type for *=", [](Value* r, Value* s, Value* two) { Value_Mul(r, s, two); }},
        {"invalid type for /=", [](Value* r, Value* s, Value* two) { Value_Div(r, s, two); }},
        {"invalid type for /=", [](Value* r, Value* s, Value*) { Value_DivReal(r, s, 2.0); }},
        {"unable to add a number to string", [](Value* r, Value* s, Value*) { Value_AddInt(r, s, 1); }},
    };
    for (const Case& c : cases) {
        Code_ErrorEnded = false;  // each fatal report silences the next until a chained game starts
        testing::internal::CaptureStdout();
        c.run(&r, &s, &two);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << c.message;
        EXPECT_STREQ(r.str, "s");
        // Each fallback is a string held in r, so it is released before the next case overwrites
        // it.
        Value_Free(&r);
    }
    Run_ChainedGame = false;
    New_Room = -1;
    Code_ErrorEnded = false;
    Value_Free(&s);
}

TEST(Operators, ArrayReadReturnsTheElementOrReports)
{
    Value array;
    Value seven = Value_MakeReal(7.0);
    // Writing element [1,2] sizes the array to two rows, with three elements in row 1; the bounds
    // messages below quote these sizes.
    Value_SetArrayElement(&array, &seven, 1 * ARRAY_ROW_STRIDE + 2);
    Value copy;
    Value_Copy(&copy, &array);  // copy shares the block
    // Clearing the owner first shows that the read itself claims the block for the variable it
    // goes through.
    array.arr->owner = nullptr;
    Value* element = Value_ArrayRead(&copy, 1 * ARRAY_ROW_STRIDE + 2);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->real, 7.0);
    EXPECT_EQ(copy.arr->owner, &copy);

    Run_ChainedGame = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Value_ArrayRead(&array, 2 * ARRAY_ROW_STRIDE), nullptr);
    // Without this reset the second report would be silenced and its message missing from the
    // captured text.
    Code_ErrorEnded = false;
    EXPECT_EQ(Value_ArrayRead(&array, 1 * ARRAY_ROW_STRIDE + 5), nullptr);
    Code_ErrorEnded = false;
    // Reading a plain real as an array reports, yet returns the value itself rather than null.
    EXPECT_EQ(Value_ArrayRead(&seven, 0), &seven);
    std::string out = testing::internal::GetCapturedStdout();
    Code_ErrorEnded = false;
    Run_ChainedGame = false;
    New_Room = -1;
    EXPECT_NE(out.find("first index out of bounds request 2 maximum size is 2"), std::string::npos);
    EXPECT_NE(out.find("second index out of bounds request 1,5 maximum size is 3"), std::string::npos);
    EXPECT_NE(out.find("trying to index variable that is not an array"), std::string::npos);
    Value_Free(&copy);
    Value_Free(&array);
}

TEST(OperatorsDeathTest, ReportsAreFatalOtherwise)
{
    Value s = Value_MakeString("s"), two = Value_MakeReal(2.0), r;
    // The exit with status 1 happens in a child process, so s still has to be freed here. The
    // pattern is a regular expression, hence the escaped asterisk.
    RUNNER_EXPECT_EXIT(Value_Mul(&r, &s, &two), 1, "invalid type for \\*=");
    Value_Free(&s);
}

}  // namespace
