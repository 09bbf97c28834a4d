// The builtin table, the lookup of callables and the argument accessors of builtins.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "DeathTest.h"
#include "ReportCapture.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Value.h"

namespace {

void RoutineA(Value* result, CInstance*, CInstance*, int, Value*) { Value_SetReal(result, 1.0); }
void RoutineB(Value* result, CInstance*, CInstance*, int, Value*) { Value_SetReal(result, 2.0); }

class Builtin : public testing::Test {
protected:
    void SetUp() override { Builtin_FreeAll(); }
    void TearDown() override
    {
        Builtin_FreeAll();
        Code_CompiledGameMode = true;
    }
};

TEST_F(Builtin, IdsFollowRegistrationAndTheTableGrowsBy500)
{
    char name[32];
    for (int i = 0; i < 2001; ++i) {
        snprintf(name, sizeof name, "f%d", i);
        Builtin_Add(name, RoutineA, i % 3 - 1);
        EXPECT_EQ(Builtin_Capacity(), (i / 500 + 1) * 500) << i;
    }
    EXPECT_EQ(Builtin_Capacity(), 2500);
    EXPECT_EQ(Builtin_Count(), 2001);
    int id = -2;
    ASSERT_TRUE(Function_FindId("f500", &id));
    EXPECT_EQ(id, 500);

    const char* entryName = nullptr;
    TRoutine routine = nullptr;
    int argCount = 99;
    Builtin_GetEntry(7, &entryName, &routine, &argCount);
    EXPECT_STREQ(entryName, "f7");
    EXPECT_EQ(routine, &RoutineA);
    EXPECT_EQ(argCount, 0);
    EXPECT_EQ(Builtin_GetFunction(7)->callCount, -1);

    // Outside the table nothing is written.
    entryName = "kept";
    Builtin_GetEntry(2001, &entryName, &routine, &argCount);
    Builtin_GetEntry(-1, &entryName, &routine, &argCount);
    EXPECT_STREQ(entryName, "kept");
    EXPECT_EQ(Builtin_GetFunction(2001), nullptr);

    Builtin_FreeAll();
    EXPECT_EQ(Builtin_Count(), 0);
    EXPECT_EQ(Builtin_Capacity(), 0);
}

TEST_F(Builtin, ReplaceChangesOnlyTheFirstEntryOfAName)
{
    Builtin_Add("twice", RoutineA, 1);
    Builtin_Add("twice", RoutineA, 2);
    Builtin_Replace("twice", RoutineB);
    Builtin_Replace("missing", RoutineB);
    EXPECT_EQ(Builtin_GetFunction(0)->routine, &RoutineB);
    EXPECT_EQ(Builtin_GetFunction(1)->routine, &RoutineA);
    EXPECT_EQ(Builtin_Count(), 2);
}

TEST_F(Builtin, NamesOfMoreThan63CharactersAreRefused)
{
    std::string longest(63, 'a');
    Builtin_Add(longest.c_str(), RoutineA, 0);
    testing::internal::CaptureStdout();
    Builtin_Add((longest + "b").c_str(), RoutineA, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Builtin_Count(), 1);
    EXPECT_STREQ(Builtin_GetFunction(0)->name, longest.c_str());
    EXPECT_EQ(out, "");
}

TEST_F(Builtin, FindIdMatchesExactlyAndScriptExecuteDependsOnTheMode)
{
    Builtin_Add("abs", RoutineA, 1);
    Builtin_Add("script_execute", RoutineA, -1);
    int id = 0;
    EXPECT_FALSE(Function_FindId("ABS", &id));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Function_FindId("", &id));
    EXPECT_FALSE(Function_FindId(nullptr, &id));
    EXPECT_EQ(id, -1);

    ASSERT_TRUE(Function_FindId("script_execute", &id));
    EXPECT_EQ(id, 1);
    Code_CompiledGameMode = false;
    ASSERT_TRUE(Function_FindId("script_execute", &id));
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT_EXECUTE);
}

TEST_F(Builtin, ArgCountOfEachIdRange)
{
    Builtin_Add("any", RoutineA, -1);
    Builtin_Add("two", RoutineA, 2);
    EXPECT_EQ(Function_GetArgCount(0), -1);
    EXPECT_EQ(Function_GetArgCount(1), 2);
    EXPECT_EQ(Function_GetArgCount(2), -100);
    EXPECT_EQ(Function_GetArgCount(-5), -100);
    EXPECT_EQ(Function_GetArgCount(FUNCTION_ID_SCRIPT + 3), -1);
    EXPECT_EQ(Function_GetArgCount(FUNCTION_ID_EXTENSION + 3), -100);  // no package holds it
}

// Counts its calls; registered with two arguments, it reads both.
int s_PairCalls = 0;
void Pair(Value* result, CInstance*, CInstance*, int, Value* args)
{
    ++s_PairCalls;
    Value_SetReal(result, args[0].real + args[1].real);
}

// A call with fewer arguments than the registered count never reaches the routine on the checked road, and
// says nothing (the compiler refuses such calls; only damaged code has one): the result stays as the caller
// prepared it. Compiled game code calls the routine
// whatever it passes, the missing arguments read as real 0.
TEST_F(Builtin, TooFewArgumentsNeverReachTheRoutine)
{
    Builtin_Add("pair", Pair, 2);
    Builtin_Add("any", RoutineA, -1);
    SBuiltinFunction* pair = Builtin_GetFunction(0);
    Value args[3] = {Value_MakeReal(2.0), Value_MakeReal(3.0), Value_MakeReal(4.0)};
    for (int argc : {0, 1}) {
        s_PairCalls = 0;
        Value result = Value_MakeReal(-1.0);
        EXPECT_EQ(MessageOf([&] { EXPECT_FALSE(Builtin_Call(pair, &result, nullptr, nullptr, argc, args)); }), "")
            << argc;
        EXPECT_EQ(result.real, -1.0) << argc;
        EXPECT_EQ(s_PairCalls, 0) << argc;
        testing::internal::CaptureStdout();
        Builtin_Call(pair, &result, nullptr, nullptr, argc, args);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << argc;
        Value* pointers[] = {&args[0], &args[1]};
        EXPECT_EQ(MessageOf([&] { Builtin_CallByIndex(nullptr, nullptr, &result, argc, 0, pointers); }), "") << argc;
        EXPECT_EQ(s_PairCalls, 1) << argc;
        EXPECT_EQ(result.real, argc == 1 ? 2.0 : 0.0) << argc;
    }
    // The registered count, and more (an older, longer argument list), run the routine.
    for (int argc : {2, 3}) {
        Value result = Value_MakeReal(-1.0);
        EXPECT_TRUE(Builtin_Call(pair, &result, nullptr, nullptr, argc, args));
        EXPECT_EQ(result.real, 5.0);
    }
    // Any count, none included, for a builtin that reads its own count.
    Value result = Value_MakeReal(-1.0);
    EXPECT_TRUE(Builtin_Call(Builtin_GetFunction(1), &result, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(result.real, 1.0);
}

TEST_F(Builtin, CurrentNameIsEmptyWithoutACall)
{
    EXPECT_STREQ(Builtin_CurrentName(), "");
    Builtin_Add("sqrt", RoutineA, 1);
    Builtin_SetCurrent(Builtin_GetFunction(0));
    EXPECT_STREQ(Builtin_CurrentName(), "sqrt");
    Builtin_SetCurrent(nullptr);
    EXPECT_STREQ(Builtin_CurrentName(), "");
}

// ---------------------------------------------------------------------------------------------------
// Argument accessors
// ---------------------------------------------------------------------------------------------------

TEST(BuiltinArgs, NumbersConvertByKind)
{
    int marker = 0;
    Value args[] = {Value_MakeReal(-2.7), Value_MakeInt64((int64_t{1} << 32) + 5), Value_MakeInt32(-9),
                    Value_MakePointer(&marker), Value_MakeReal(3e10), Value_MakeReal(NAN)};
    EXPECT_EQ(Arg_GetInt32(args, 0), -2);
    EXPECT_EQ(Arg_GetInt32(args, 1), 5);
    EXPECT_EQ(Arg_GetInt32(args, 2), -9);
    EXPECT_EQ(Arg_GetInt32(args, 4), INT32_MIN);
    EXPECT_EQ(Arg_GetInt32(args, 5), INT32_MIN);

    EXPECT_EQ(Arg_GetInt64(args, 0), -2);
    EXPECT_EQ(Arg_GetInt64(args, 1), (int64_t{1} << 32) + 5);
    EXPECT_EQ(Arg_GetInt64(args, 2), -9);
    EXPECT_EQ(Arg_GetInt64(args, 4), 30000000000);

    EXPECT_DOUBLE_EQ(Arg_GetReal(args, 0), -2.7);
    EXPECT_DOUBLE_EQ(Arg_GetReal(args, 1), 4294967301.0);
    EXPECT_DOUBLE_EQ(Arg_GetReal(args, 2), -9.0);
    EXPECT_FLOAT_EQ(Arg_GetFloat(args, 0), -2.7f);
    EXPECT_FLOAT_EQ(Arg_GetFloat(args, 2), -9.0f);

    EXPECT_EQ(Arg_GetInt32OrPointer(args, 0), -2);
    EXPECT_EQ(Arg_GetInt32OrPointer(args, 3),
              static_cast<int32_t>(reinterpret_cast<intptr_t>(&marker)));
    EXPECT_EQ(Arg_GetPointer(args, 3), &marker);
}

// A real becomes its nearest float. Just past FLT_MAX that is still FLT_MAX, up to the half-way point to the
// next power of two (FLT_MAX plus half a unit in its last place), where round to nearest goes to the infinity.
TEST(BuiltinArgs, FloatIsTheNearestFloatPastTheSingleRange)
{
    const double halfway = double(FLT_MAX) + 0x1p103;
    struct Case {
        double real;
        float expected;
    } cases[] = {
        {FLT_MAX, FLT_MAX},
        {double(FLT_MAX) + 0x1p102, FLT_MAX},
        {std::nextafter(halfway, 0.0), FLT_MAX},
        {halfway, INFINITY},
        {std::nextafter(halfway, INFINITY), INFINITY},
        {DBL_MAX, INFINITY},
        {INFINITY, INFINITY},
    };
    for (const Case& c : cases) {
        for (double sign : {1.0, -1.0}) {
            Value arg = Value_MakeReal(sign * c.real);
            EXPECT_EQ(Arg_GetFloat(&arg, 0), float(sign) * c.expected) << sign * c.real;
        }
    }
    Value nan = Value_MakeReal(NAN);
    EXPECT_TRUE(std::isnan(Arg_GetFloat(&nan, 0)));
}

TEST(BuiltinArgs, StringGivesTheValuesOwnText)
{
    Value args[] = {Value_MakeString("hello"), Value_MakeUndefined()};
    args[1].kind = VALUE_STRING;
    args[1].str = nullptr;
    EXPECT_EQ(Arg_GetString(args, 0), args[0].str);
    EXPECT_EQ(Arg_GetString(args, 1), nullptr);
    Value_Free(&args[0]);
}

// Each wrong kind is a fatal runtime error that names the builtin and the argument counted from 1.
TEST(BuiltinArgsDeathTest, WrongKindsEndWithTheMessageAndStatus1)
{
    Builtin_FreeAll();
    Builtin_Add("my_builtin", RoutineA, -1);
    Builtin_SetCurrent(Builtin_GetFunction(0));
    Value args[] = {Value_MakeReal(1.0), Value_MakeString("s"), Value_MakeUndefined(), Value_MakePointer(nullptr)};
    RUNNER_EXPECT_EXIT(Arg_GetInt32(args, 1), 1, "my_builtin argument 2 incorrect type expecting a Number\n");
    RUNNER_EXPECT_EXIT(Arg_GetInt32(args, 3), 1, "my_builtin argument 4 incorrect type expecting a Number\n");
    RUNNER_EXPECT_EXIT(Arg_GetInt64(args, 2), 1, "argument 3 incorrect type expecting a Number\n");
    RUNNER_EXPECT_EXIT(Arg_GetReal(args, 1), 1, "argument 2 incorrect type expecting a Number\n");
    RUNNER_EXPECT_EXIT(Arg_GetFloat(args, 3), 1, "argument 4 incorrect type expecting a Number\n");
    RUNNER_EXPECT_EXIT(Arg_GetInt32OrPointer(args, 2), 1,
                       "argument 3 incorrect type expecting a Number or Pointer\n");
    RUNNER_EXPECT_EXIT(Arg_GetPointer(args, 0), 1, "argument 1 incorrect type expecting a Pointer\n");
    RUNNER_EXPECT_EXIT(Arg_GetString(args, 0), 1, "my_builtin argument 1 incorrect type expecting a String\n");
    Value_Free(&args[1]);
    Builtin_FreeAll();
}

// The plain readers' rounding rules at their edges: halves go to even, and what lies beyond the int range
// (NaN included) gives 0, the clamped end, or INT32_MIN as each reader names.
TEST(BuiltinPlainReaders, RoundingRulesAtTheEdges)
{
    const double nan = std::nan("");
    struct Case {
        double d;
        int32_t nearest, trunc, floor, nearestClamped, truncClamped;
    };
    const Case cases[] = {
        {2.5, 2, 2, 2, 2, 2},
        {-2.5, -2, -2, -3, -2, -2},
        {3.5, 4, 3, 3, 4, 3},
        {-0.7, -1, 0, -1, -1, 0},
        {2147483647.4, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647},
        {2147483647.6, 0, 2147483647, 2147483647, INT32_MAX, 2147483647},
        {-2147483648.6, 0, INT32_MIN, 0, INT32_MIN, INT32_MIN},
        {1e12, 0, 0, 0, INT32_MAX, INT32_MAX},
        {-1e12, 0, 0, 0, INT32_MIN, INT32_MIN},
        {nan, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real_NearestOrZero(c.d), c.nearest) << c.d;
        EXPECT_EQ(Real_TruncOrZero(c.d), c.trunc) << c.d;
        EXPECT_EQ(Real_FloorOrZero(c.d), c.floor) << c.d;
        EXPECT_EQ(Real_NearestClamped(c.d), c.nearestClamped) << c.d;
        EXPECT_EQ(Real_TruncClamped(c.d), c.truncClamped) << c.d;
    }
    EXPECT_EQ(Real_TruncUnsigned(3000000000.9), 3000000000u);
    EXPECT_EQ(Real_TruncUnsigned(-1.5), 0xFFFFFFFFu);
    EXPECT_EQ(Real_TruncUnsigned(5e9), 0u);

    // The number readers take int32 and int64 values by their number; other kinds read 0.
    Value args[] = {Value_MakeInt32(7), Value_MakeInt64(-3), Value_MakeString("9"), Value_MakeReal(0.5)};
    EXPECT_EQ(Arg_Number(args, 0), 7.0);
    EXPECT_EQ(Arg_NumberNearest(args, 1), -3);
    EXPECT_EQ(Arg_Number(args, 2), 0.0);
    EXPECT_TRUE(Arg_NumberBool(args, 3));
    EXPECT_TRUE(Arg_Bool(args, 3));
    EXPECT_FALSE(Arg_BoolStrict(args, 3));
    EXPECT_STREQ(Arg_Text(args, 2), "9");
    EXPECT_EQ(Arg_Text(args, 3), nullptr);
    Value_Free(&args[2]);
}

// A missing text is reported with the builtin's name.
TEST(BuiltinArgsDeathTest, MissingTextIsReportedWithTheBuiltinsName)
{
    Value arg = Value_MakeReal(1.0);
    RUNNER_EXPECT_EXIT(Arg_TextOrError(&arg, 0, "filename_path"), 1, "null string passed to filename_path");
}

}  // namespace
