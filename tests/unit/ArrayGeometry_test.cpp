// The array and geometry builtins through the registry, and the geometry entries of compiled code.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Run/Run_Global.h"

#include <cmath>

#include "BuiltinCall.h"
#include "DeathTest.h"
#include "Files/Function/Function_Math.h"

namespace {

// Checks the array and geometry builtins by calling them by name through the registry, with one
// direct call to the float geometry function. The registry is global state, so the fixture empties
// it and registers the math group before each test, then empties it again afterwards. Geometry
// results are compared as plain numbers, while the array tests hold several values on one block to
// see who observes a write.
class ArrayGeometry : public testing::Test {
protected:
    void SetUp() override
    {
        Builtin_FreeAll();
        InitMathFunctions();
    }
    void TearDown() override { Builtin_FreeAll(); }
};

// Picks the argument count from the list size. The list must hold 2, 4 or 6 values, because any
// other size is read as six.
double Geometry(const char* name, std::initializer_list<double> v)
{
    const double* a = v.begin();
    if (v.size() == 2) return CallBuiltin(name, {Real(a[0]), Real(a[1])}).Real();
    if (v.size() == 4) return CallBuiltin(name, {Real(a[0]), Real(a[1]), Real(a[2]), Real(a[3])}).Real();
    return CallBuiltin(name, {Real(a[0]), Real(a[1]), Real(a[2]), Real(a[3]), Real(a[4]), Real(a[5])}).Real();
}

TEST_F(ArrayGeometry, KnownPointsGiveTheirDirectionsAndDistances)
{
    // The backing array of each args list lives as long as cases itself, so the loop can still
    // read it.
    struct Case {
        const char* name;
        std::initializer_list<double> args;
        double expected;
    };
    // Y grows downwards, so (0, 0) to (0, -10) is 90 degrees. angle_difference wraps into -180 up
    // to but not including 180: 10 - 350 = -340 becomes 20, and 180 - 0 becomes -180. The
    // comparison is exact, so lengthdir_x(10, 90) must be 0 without a rounding residue.
    const Case cases[] = {
        {"point_direction", {0, 0, 10, 0}, 0},    {"point_direction", {0, 0, 0, -10}, 90},
        {"point_direction", {0, 0, -10, 0}, 180}, {"point_direction", {0, 0, 0, 10}, 270},
        {"point_direction", {0, 0, 10, -10}, 45}, {"point_direction", {5, 5, 5, 5}, 0},
        {"lengthdir_x", {10, 0}, 10},             {"lengthdir_y", {10, 0}, 0},
        {"lengthdir_y", {10, 270}, 10},           {"lengthdir_x", {10, 90}, 0},
        {"lengthdir_y", {10, 90}, -10},           {"lengthdir_x", {10, 180}, -10},
        {"angle_difference", {10, 350}, 20},      {"angle_difference", {350, 10}, -20},
        {"angle_difference", {180, 0}, -180},     {"angle_difference", {-720, 90}, -90},
        {"point_distance", {0, 0, 3, 4}, 5},      {"point_distance_3d", {0, 0, 0, 1, 2, 2}, 3},
        {"dot_product", {1, 2, 3, 4}, 11},        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {1, 0, 0, 1}, 0}, {"dot_product_normalised", {2, 0, 5, 0}, 1},
        {"dot_product_3d_normalised", {0, 0, 3, 0, 0, -1}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Geometry(c.name, c.args), c.expected) << c.name << " " << c.args.begin()[0]
                                                                                << ", " << c.args.begin()[1];
    // A zero vector has no direction. NaN never equals itself, hence isnan instead of a table row.
    EXPECT_TRUE(std::isnan(Geometry("dot_product_normalised", {0, 0, 0, 0})));
    EXPECT_EQ(Math_PointDirection(1, 1, 0, 1), 180.0f);
    // A fatal report ends the game in the orderly way: the pending room becomes -400.
    testing::internal::CaptureStdout();
    CallBuiltin("angle_difference", {Text("a"), Real(1)});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("angle_difference: illegal argument or argument count"), std::string::npos);
    EXPECT_EQ(New_Room, -400);
    // TearDown resets only the registry, so these globals are put back here, or later tests in the
    // process would see an ended game.
    New_Room = -1;
    Code_ErrorEnded = false;
}

// An array value of one row holding the given reals.
Value MakeArray(std::initializer_list<double> values)
{
    // The caller owns the returned array and must release it with Value_Free.
    Value array;
    int i = 0;
    for (double d : values) {
        Value element = Value_MakeReal(d);
        Value_SetArrayElement(&array, &element, i++);
    }
    return array;
}

TEST_F(ArrayGeometry, ArrayBuiltinsWriteTheSharedBlockInPlace)
{
    Value array = MakeArray({1, 2});
    Value sharer;
    Value_Copy(&sharer, &array);

    Value args[4];
    Value result;
    Value_Copy(&args[0], &array);
    args[1] = Value_MakeReal(5);
    args[2] = Value_MakeReal(9);
    // Index 5 lies past the two elements, so row 0 grows to length 6. The write goes through
    // args[0] but must show through array and sharer.
    CallBuiltinOn("array_set", &result, 3, args);
    EXPECT_EQ(array.arr->rows[0].length, 6);
    ASSERT_EQ(sharer.arr, array.arr);
    EXPECT_EQ(Value_ArrayPeek(&sharer, 5)->real, 9);

    args[1] = Value_MakeReal(0);
    args[2] = Value_MakeReal(7);
    // Post returns the element's old value, 1, and stores 7; pre then returns the value it stores.
    CallBuiltinOn("array_set_post", &result, 3, args);
    EXPECT_EQ(result.real, 1);
    CallBuiltinOn("array_set_pre", &result, 3, args);
    EXPECT_EQ(result.real, 7);

    // Row 1 column 0 through both index forms.
    args[1] = Value_MakeReal(1);
    args[2] = Value_MakeReal(0);
    args[3] = Value_MakeReal(42);
    CallBuiltinOn("array_set_2D", &result, 4, args);
    // The combined index is row * 32000 + column, so row 1 column 0 is 32000.
    args[1] = Value_MakeReal(32000);
    Value_SetReal(&result, -1);
    CallBuiltinOn("array_get", &result, 2, args);
    EXPECT_EQ(result.real, 42);
    CallBuiltinOn("array_height_2d", &result, 1, args);
    EXPECT_EQ(result.real, 2);
    args[1] = Value_MakeReal(-1);
    CallBuiltinOn("array_length_2d", &result, 2, args);
    EXPECT_EQ(result.real, 0);
    args[1] = Value_MakeReal(1);
    CallBuiltinOn("array_length_2d", &result, 2, args);
    EXPECT_EQ(result.real, 1);

    // Outside the array: real 0. Indices that overflow the combined index name nothing.
    args[1] = Value_MakeReal(7);
    // Presetting -1 shows that the builtin really writes the 0.
    Value_SetReal(&result, -1);
    CallBuiltinOn("array_get", &result, 2, args);
    EXPECT_EQ(result.real, 0);
    // 2e9 * 32000 does not fit in 32 bits. Here the result stays at the preset -1, unlike the 0
    // for a plain out-of-range read.
    args[1] = Value_MakeReal(2e9);
    args[2] = Value_MakeReal(0);
    Value_SetReal(&result, -1);
    CallBuiltinOn("array_get_2D", &result, 3, args);
    EXPECT_EQ(result.real, -1);

    Value notArray = Value_MakeReal(3);
    CallBuiltinOn("array_length_1d", &result, 1, &notArray);
    EXPECT_EQ(result.real, 0);
    // Still 6: reading index 7 did not grow the row.
    CallBuiltinOn("array_length_1d", &result, 1, args);
    EXPECT_EQ(result.real, 6);

    // Three values hold the block, and each gives up its own hold.
    Value_Free(&args[0]);
    Value_Free(&sharer);
    Value_Free(&array);
}

TEST_F(ArrayGeometry, SetPostOnANonArrayIsTheElementReadError)
{
    // This error ends the process with exit code 1, whereas the angle_difference argument error
    // above returns to its caller.
    RUNNER_EXPECT_EXIT(CallBuiltin("array_set_post", {Real(1), Real(0), Real(2)}), 1,
                       "trying to index a variable which is not an array");
}

}  // namespace
