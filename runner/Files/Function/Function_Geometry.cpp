// Function_Geometry: the 2-D and 3-D geometry builtins of the math group. Directions are degrees counted
// counter-clockwise on the y-down screen, 0 pointing right.
#include "Files/Function/Function_Geometry.h"

#include <cmath>

#include "Files/Base/MathConstants.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Math.h"


// Turns script arguments into distances, directions, offset vectors, dot products and angle
// differences. Each builtin reads its inputs from the argument array and leaves its answer in the
// result slot, with no state kept between calls. Directions and offsets go through the plain float
// helpers, so the builtins only unpack and store. Since screen y grows downward, both kinds of
// helper flip the sign of y: a point straight above is at 90 degrees, and moving along 90 gives a
// negative y offset.
float Math_PointDirection(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1, dy = y2 - y1;
    // Vertical lines are answered exactly here, without the rounding of the arctangent; two
    // coincident points give 0.
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        return dy < 0.0f ? 90.0f : 0.0f;
    }
    float a = 180.0f * std::atan2(dy, dx) / PI_SINGLE;
    // The arctangent runs clockwise on a y-down screen, so it is mirrored into 0 up to 360. An
    // offset of (1, 1) gives 45 and returns 315; (1, -1) gives -45 and returns 45.
    return a <= 0.0f ? -a : 360.0f - a;
}

// A value within 0.0001 of its integer part becomes that integer, so axis directions give exact results.
static float SnapToInteger(float x)
{
    float whole = std::trunc(x);
    // Truncation goes toward zero, so 2.00005 becomes 2, while 1.99995 has the integer part 1 and
    // stays as it is.
    return std::fabs(x - whole) < 0.0001f ? whole : x;
}

float Math_LengthdirX(float length, float direction)
{
    float r = direction * PI_SINGLE / 180.0f;
    return SnapToInteger(length * std::cos(r));
}

float Math_LengthdirY(float length, float direction)
{
    float r = direction * PI_SINGLE / 180.0f;
    return SnapToInteger(-(length * std::sin(r)));
}

void F_PointDistance(Value* result, CInstance*, CInstance*, int, Value* a)
{
    float dx = Arg_Single(a, 2) - Arg_Single(a, 0), dy = Arg_Single(a, 3) - Arg_Single(a, 1);
    Value_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

void F_PointDistance3D(Value* result, CInstance*, CInstance*, int, Value* a)
{
    float dx = Arg_Single(a, 3) - Arg_Single(a, 0), dy = Arg_Single(a, 4) - Arg_Single(a, 1), dz = Arg_Single(a, 5) - Arg_Single(a, 2);
    Value_SetReal(result, std::sqrt(dx * dx + dy * dy + dz * dz));
}

void F_PointDirection(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, Math_PointDirection(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3)));
}

void F_LengthdirX(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, Math_LengthdirX(Arg_Single(a, 0), Arg_Single(a, 1)));
}

void F_LengthdirY(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, Math_LengthdirY(Arg_Single(a, 0), Arg_Single(a, 1)));
}

void F_DotProduct(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, a[0].real * a[2].real + a[1].real * a[3].real);
}

void F_DotProduct3D(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, a[0].real * a[3].real + a[1].real * a[4].real + a[2].real * a[5].real);
}

// Zero-length vectors give the IEEE result of the division.
void F_DotProductNormalised(Value* result, CInstance*, CInstance*, int, Value* a)
{
    float x1 = Arg_Single(a, 0), y1 = Arg_Single(a, 1), x2 = Arg_Single(a, 2), y2 = Arg_Single(a, 3);
    float lengths = std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2);
    Value_SetReal(result, (x1 * x2 + y1 * y2) / lengths);
}

void F_DotProduct3DNormalised(Value* result, CInstance*, CInstance*, int, Value* a)
{
    float x1 = Arg_Single(a, 0), y1 = Arg_Single(a, 1), z1 = Arg_Single(a, 2), x2 = Arg_Single(a, 3), y2 = Arg_Single(a, 4), z2 = Arg_Single(a, 5);
    float lengths = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1) * std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    Value_SetReal(result, (x1 * x2 + y1 * y2 + z1 * z2) / lengths);
}

void F_AngleDifference(Value* result, CInstance*, CInstance*, int argc, Value* a)
{
    // The result is set before the check, so a rejected call still returns 0.
    Value_SetReal(result, 0.0);
    if (argc != 2 || a[0].kind != VALUE_REAL || a[1].kind != VALUE_REAL) {
        ShowErrorReport("angle_difference: illegal argument or argument count", true);
        return;
    }
    float d = Arg_Single(a, 0) - Arg_Single(a, 1);
    // The inner remainder lies between -360 and 360, so adding 540 makes it positive before the
    // second one. For 350 and 10, 340 + 540 = 880, which leaves 160 and returns -20. Exactly
    // opposite angles return -180, not 180.
    Value_SetReal(result, std::fmod(std::fmod(d, 360.0f) + 540.0f, 360.0f) - 180.0f);
}
