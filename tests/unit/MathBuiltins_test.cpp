// The math group through the builtin registry: order and argument counts, rounding, trigonometry,
// random numbers, min and max, conversions and the epsilon, and the random generator itself.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Run/Run_Global.h"

#include <cmath>
#include <limits>
#include <set>

#include "BuiltinCall.h"
#include "DeathTest.h"
#include "Files/Base/Common.h"
#include "Files/Function/Function_Math.h"

namespace {

// Checks the math builtins by calling them by name through the registry and comparing results
// exactly. The fixture rebuilds the global registry before each test, then empties it and puts the
// epsilon back, so a test may change either. R turns plain doubles into arguments and reads the
// answer back as a real; tests that need text, integers or a preset result use CallBuiltin or
// CallBuiltinOn themselves. The tests outside the fixture need no registry and call the Math_ and
// Random_ functions directly. The random generator is shared as well, so tests that replay its
// stream seed it first.
class MathGroup : public testing::Test {
protected:
    void SetUp() override
    {
        // The count and ids checked below hold for a registry with the math group alone, so
        // whatever was registered earlier has to go first.
        Builtin_FreeAll();
        InitMathFunctions();
    }
    void TearDown() override
    {
        Builtin_FreeAll();
        g_MathEpsilon = 1e-10;
    }
};

// The braced list given to CallBuiltin has its length fixed in the source, hence one branch per
// count. The list must hold zero to four numbers or six, because the default branch reads elements
// 0 to 5.
double R(const char* name, std::initializer_list<double> values)
{
    std::vector<OwnedValue> args;
    switch (values.size()) {
    case 0: return CallBuiltin(name, {}).Real();
    case 1: return CallBuiltin(name, {Real(values.begin()[0])}).Real();
    case 2: return CallBuiltin(name, {Real(values.begin()[0]), Real(values.begin()[1])}).Real();
    case 3: return CallBuiltin(name, {Real(values.begin()[0]), Real(values.begin()[1]), Real(values.begin()[2])}).Real();
    case 4:
        return CallBuiltin(name, {Real(values.begin()[0]), Real(values.begin()[1]), Real(values.begin()[2]),
                                  Real(values.begin()[3])}).Real();
    default:
        return CallBuiltin(name, {Real(values.begin()[0]), Real(values.begin()[1]), Real(values.begin()[2]),
                                  Real(values.begin()[3]), Real(values.begin()[4]), Real(values.begin()[5])}).Real();
    }
}

TEST_F(MathGroup, RegistersItsBuiltinsInTheirFixedOrder)
{
    EXPECT_EQ(Builtin_Count(), 106);
    struct Entry {
        int id;
        const char* name;
        int argCount;
    };
    const Entry entries[] = {{0, "is_real", 1},          {10, "array_length_1d", 1}, {21, "random", 1},
                             {27, "randomize", 0},       {58, "min", -1},            {60, "min3", 3},
                             {68, "string", 1},          {71, "string_format", 3},   {95, "point_direction", 4},
                             {105, "angle_difference", 2}};
    for (const Entry& e : entries) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        // No entry has -9 arguments, so a lookup that writes nothing fails the comparison instead
        // of passing on a leftover value.
        int argCount = -9;
        Builtin_GetEntry(e.id, &name, &routine, &argCount);
        EXPECT_STREQ(name, e.name);
        EXPECT_EQ(argCount, e.argCount) << e.name;
    }
    // min and min3 are two names for one routine; they differ in the registered argument count, -1
    // against 3.
    EXPECT_EQ(Builtin_GetFunction(58)->routine, Builtin_GetFunction(60)->routine);
}

TEST_F(MathGroup, NumericEdgeCases)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        // An initializer_list only points at its numbers. Brace initialisation of the aggregate
        // keeps those arrays alive as long as cases itself, but a Case copied to somewhere
        // longer-lived would dangle.
        std::initializer_list<double> args;
        // Matched with ==, without tolerance. A plain double sine of 3.1415927 is about -4.6e-8,
        // yet sin must give exactly 0 here, as must dsin of 180 and dcos of 90.
        double expected;
    };
    // Halves round to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2. round yields a
    // 32-bit integer, so 3e9 and NaN both become -2147483648. abs passes through float, which
    // cannot hold 16777217 and gives 16777216. An even count has the upper middle as its median: 3
    // for 1, 2, 3, 4. clamp applies the upper bound last, so 5 with the reversed bounds 10 and 0
    // ends at 0. Calls without arguments give 0 for mean, median, min, max and choose.
    const Case cases[] = {
        {"round", {0.5}, 0},       {"round", {1.5}, 2},           {"round", {2.5}, 2},
        {"round", {3.5}, 4},       {"round", {-0.5}, 0},          {"round", {-2.5}, -2},
        {"round", {3e9}, -2147483648.0}, {"round", {nan}, -2147483648.0},
        {"abs", {16777217}, 16777216}, {"abs", {-0.1}, 0.10000000149011612},
        {"sign", {0}, 0},          {"sign", {nan}, -1},           {"sign", {-3}, -1},    {"sign", {0.1}, 1},
        {"frac", {-1.25}, -0.25},  {"floor", {-1.5}, -2},         {"ceil", {1e300}, 1e300},
        {"sqr", {-3}, 9},          {"logn", {2, 8}, 3},           {"log2", {8}, 3},      {"power", {2, 10}, 1024},
        {"dsin", {180}, 0},        {"dcos", {90}, 0},             {"sin", {3.1415927}, 0},
        {"dsin", {90}, 1},         {"darctan2", {1, 1}, 45},      {"arctan2", {0, -1}, static_cast<double>(3.1415927f)},
        {"degtorad", {180}, 3.1415927410125732}, {"radtodeg", {3.1415927410125732}, 180},
        {"mean", {1, 2, 3, 4}, 2.5}, {"median", {1, 2, 3, 4}, 3}, {"median", {5}, 5},
        {"median", {3e9, 5e9, 4e9}, 4e9}, {"mean", {}, 0},        {"median", {}, 0},
        {"clamp", {5, 10, 0}, 0},  {"clamp", {5, 0, 10}, 5},      {"clamp", {-5, 0, 10}, 0},
        {"lerp", {0, 10, 0.25}, 2.5}, {"choose", {}, 0},
        {"min", {}, 0},            {"max", {}, 0},                {"min", {3, 1, 2}, 1}, {"max3", {3, 7, 2}, 7},
        {"math_get_epsilon", {}, 1e-10},
    };
    for (const Case& c : cases) {
        double got = R(c.name, c.args);
        // The first argument is printed as 0 for an empty list, since reading begin()[0] there
        // would go past the end.
        EXPECT_EQ(got, c.expected) << c.name << " of " << c.args.size() << " arguments, first "
                                   << (c.args.size() ? c.args.begin()[0] : 0);
    }
}

TEST_F(MathGroup, DomainErrorsAreReportedAndGiveZero)
{
    struct Case {
        const char* name;
        double argument;
        const char* message;
    };
    // The degree version reports under the radian name: darccos prints arccos() in its message.
    const Case cases[] = {{"arcsin", 1.5, "Error in function arcsin()."},
                          {"darccos", -2, "Error in function arccos()."},
                          {"sqrt", -1, "Cannot apply sqrt to negative number."}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        double got = R(c.name, {c.argument});
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, 0) << c.name;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // 1 is the edge of the domain and still valid, so it gives 90 degrees and no error.
    EXPECT_EQ(R("darcsin", {1}), 90);
    Value two[2] = {Value_MakeReal(0), Value_MakeReal(10)};
    // The result starts at 5 so that the 0 below proves lerp wrote it when given two arguments
    // instead of three.
    Value result = Value_MakeReal(5);
    CallBuiltinOn("lerp", &result, 2, two);
    EXPECT_EQ(result.real, 0);
    EXPECT_EQ(R("sqrt", {16}), 4);
}

TEST_F(MathGroup, MinAndMaxRefuseStringsAndKeepTheFirstOfEqualValues)
{
    testing::internal::CaptureStdout();
    OwnedValue refused = CallBuiltin("min", {Real(1), Text("a")});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error min(): illegal argument; strings not permitted"),
              std::string::npos);
    EXPECT_TRUE(Value_IsReal(&refused.v));
    EXPECT_EQ(refused.Real(), 0);

    // Math_Min copies the chosen argument, so the second of (2, 1, 1) is the one returned.
    Value a = Value_MakeReal(2), b = Value_MakeInt32(1), c = Value_MakeReal(1);
    // b and c are equal in value but differ in kind, so the kind of the result tells which one was
    // picked: an int32 means b, the earlier.
    Value* args[] = {&a, &b, &c};
    Value result;
    Math_Min(&result, 3, args);
    EXPECT_TRUE(Value_IsInt32(&result));
    Math_Max(&result, 3, args);
    EXPECT_EQ(result.real, 2);

    // The compiled-code entries name the argument that is not a number by its own place (a fatal report).
    Value text = Value_MakeString("x");
    for (int place = 0; place < 3; ++place) {
        Value one = Value_MakeReal(1), two = Value_MakeReal(2), three = Value_MakeReal(3);
        Value* mixed[] = {&one, &two, &three};
        mixed[place] = &text;
        // Places are counted from 1 in the message: text at index 0 is reported as argument 1.
        std::string expected = "argument " + std::to_string(place + 1) + " incorrect type expecting a Number";
        Value chosen;
        // Min is tried with the text in the first and second place, Max with it in the third.
        RUNNER_EXPECT_EXIT((place == 2 ? Math_Max : Math_Min)(&chosen, 3, mixed), 1, expected) << place;
    }
    // All three rounds point at this one string value, so it is released after the loop.
    Value_Free(&text);
}

TEST_F(MathGroup, TypeTestsCompareTheWholeKindWord)
{
    Value vector;
    vector.kind = VALUE_VECTOR;
    Value flagged = Value_MakeReal(1);
    // The low bits still say real. A test that masked off the high bits would answer 1, while
    // comparing the whole word answers 0.
    flagged.kind |= 0x01000000;
    Value results[4];
    // One vector kind serves both sizes, so the same value passes is_vec4 and is_vec3.
    CallBuiltinOn("is_vec4", &results[0], 1, &vector);
    CallBuiltinOn("is_vec3", &results[1], 1, &vector);
    CallBuiltinOn("is_real", &results[2], 1, &flagged);
    Value i32 = Value_MakeInt32(3);
    CallBuiltinOn("is_real", &results[3], 1, &i32);
    EXPECT_EQ(results[0].real, 1);
    EXPECT_EQ(results[1].real, 1);
    EXPECT_EQ(results[2].real, 0);
    EXPECT_EQ(results[3].real, 0);
    EXPECT_EQ(CallBuiltin("is_string", {Text("x")}).Real(), 1);
}

TEST_F(MathGroup, RandomBuiltinsStayInTheirRangesAndFollowTheSeed)
{
    EXPECT_EQ(R("random_set_seed", {12}), 0);
    EXPECT_EQ(R("random_get_seed", {}), 12);
    // 3000000000 is above the signed 32-bit maximum and must come back positive, so the seed is
    // read back as unsigned.
    R("random_set_seed", {3000000000.0});
    EXPECT_EQ(R("random_get_seed", {}), 3000000000.0);

    std::set<double> seen;
    for (int i = 0; i < 400; ++i) {
        // Bounds may come in either order and both ends can be drawn: 3, 1 gives 1, 2 or 3.
        double r = R("irandom_range", {3, 1});
        EXPECT_TRUE(r == 1 || r == 2 || r == 3) << r;
        seen.insert(r);
        EXPECT_EQ(R("irandom_range", {2, 2}), 2);
        // A negative limit mirrors the range to -5 through 0, and the fraction of 5.7 below is
        // dropped, giving 0 through 5.
        double n = R("irandom", {-5});
        EXPECT_TRUE(n >= -5 && n <= 0 && n == std::floor(n)) << n;
        double f = R("irandom", {5.7});
        EXPECT_TRUE(f >= 0 && f <= 5) << f;
        EXPECT_EQ(R("irandom", {0}), 0);
        double x = R("random", {10});
        EXPECT_TRUE(x >= 0 && x < 10) << x;
        double y = R("random_range", {5, -5});
        EXPECT_TRUE(y >= -5 && y < 5) << y;
        double c = R("choose", {7, 8, 9});
        EXPECT_TRUE(c == 7 || c == 8 || c == 9);
    }
    // Both ends and the middle must have turned up within the 400 draws.
    EXPECT_EQ(seen.size(), 3u);

    R("random_set_seed", {99});
    // Elements of a braced list are evaluated left to right, so the draws happen in this order.
    // The replay after reseeding has to ask in the same order to see the same numbers.
    double first[3] = {R("random", {1}), R("irandom", {1000}), R("random_range", {1, 2})};
    R("random_set_seed", {99});
    EXPECT_EQ(R("random", {1}), first[0]);
    EXPECT_EQ(R("irandom", {1000}), first[1]);
    EXPECT_EQ(R("random_range", {1, 2}), first[2]);

    double seed = R("randomize", {});
    // The seed comes back as a signed number. Going through int32_t first lets a negative one wrap
    // to its unsigned form, as -1 does to 4294967295.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<int32_t>(seed)), Random_GetSeed());
}

TEST_F(MathGroup, ConversionsFollowTheValueType)
{
    EXPECT_EQ(CallBuiltin("real", {Text("12.5abc")}).Real(), 12.5);
    EXPECT_EQ(CallBuiltin("real", {Text("abc")}).Real(), 0);
    EXPECT_EQ(CallBuiltin("string", {Real(3)}).Text(), "3");
    // A whole number prints without decimals, a fractional one with two.
    EXPECT_EQ(CallBuiltin("string", {Real(2.5)}).Text(), "2.50");
    // This is 2^53 + 1, which a double cannot hold; parsing by way of double would give
    // 9007199254740992.
    OwnedValue big = CallBuiltin("int64", {Text("9007199254740993")});
    EXPECT_TRUE(Value_IsInt64(&big.v));
    EXPECT_EQ(big.v.i64, 9007199254740993LL);
    // The fraction is cut towards zero; rounding down would give -3.
    EXPECT_EQ(CallBuiltin("int64", {Real(-2.9)}).v.i64, -2);
    OwnedValue pointer = CallBuiltin("ptr", {Text("ff")});
    EXPECT_TRUE(Value_IsPointer(&pointer.v));
    EXPECT_EQ(reinterpret_cast<intptr_t>(pointer.v.ptr), 255);
}

TEST_F(MathGroup, EpsilonIsSetOnlyByARealInRange)
{
    CallBuiltin("math_set_epsilon", {Real(0.001)});
    EXPECT_EQ(g_MathEpsilon, 0.001);
    // Text is ignored even though it reads as a number in range, so the 0.001 stays.
    CallBuiltin("math_set_epsilon", {Text("0.5")});
    EXPECT_EQ(g_MathEpsilon, 0.001);
    // A fatal report ends the game in the orderly way: the pending room becomes -400.
    testing::internal::CaptureStdout();
    CallBuiltin("math_set_epsilon", {Real(1)});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("math_set_epsilon :: value should be greater than or equal to 0 and less than 1"), std::string::npos);
    EXPECT_EQ(New_Room, -400);
    // TearDown does not restore these two, and later tests would otherwise start in a game already
    // marked as ended.
    New_Room = -1;
    Code_ErrorEnded = false;
}

TEST(MathEntries, CompiledCodeEntriesMatchTheBuiltins)
{
    EXPECT_EQ(Math_Sin(3.141592653589793), 0.0);
    EXPECT_EQ(Math_Cos(0), 1.0);
    // This entry keeps full double precision, whereas the abs builtin gives 0.10000000149011612
    // for the same number.
    EXPECT_EQ(Math_Abs(-0.1), 0.1);
    EXPECT_EQ(Math_Sign(-0.0), 0.0);
    EXPECT_EQ(Math_DegToRad(90), 3.1415927410125732 / 2);
    Random_Seed(5);
    for (int i = 0; i < 200; ++i) {
        int n = Math_IRandom(-3);
        EXPECT_TRUE(n >= -3 && n <= 0) << n;
        // The magnitude of INT64_MIN does not fit in int64_t, which makes it the hardest limit to
        // negate; the draw must still be zero or below.
        int64_t big = Math_RandomInt64(INT64_MIN);
        EXPECT_LE(big, 0);
    }
}

// The generator's published stream from seed 0, recomputed independently of this code.
TEST(Random, SeedZeroGivesItsFixedStream)
{
    EXPECT_EQ(Random_Seed(0), 0u);
    const uint32_t expected[] = {0xcdc05dcf, 0xf6780aef, 0x41457df1, 0xa5bc7f31, 0xe07406e7};
    for (uint32_t e : expected) EXPECT_EQ(Random_Next(), e);
    Random_Seed(0);
    // A real uses up one 32-bit draw divided by 2^32: 0xcdc05dcf gives about 0.8037, and the next
    // word, scaled by 2, about 1.9255.
    EXPECT_EQ(Random_Real(1.0), 0xcdc05dcf / 4294967296.0);
    EXPECT_EQ(Random_Real(2.0), 2.0 * (0xf6780aef / 4294967296.0));
    // The seed reported is the one that was set; drawing numbers does not change it.
    EXPECT_EQ(Random_GetSeed(), 0u);
}

TEST(Random, IntDrawsStayBelowTheMagnitude)
{
    Random_Seed(777);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(Random_Int(1), 0u);
        EXPECT_EQ(Random_Int(-1), 0u);
        // The sign of the limit is dropped, so -6 draws from 0 to 5.
        EXPECT_LT(Random_Int(-6), 6u);
        double r = Random_Real(1.0);
        EXPECT_TRUE(r >= 0 && r < 1);
    }
}

}  // namespace
