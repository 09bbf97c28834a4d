// Function_Math: the math group's registrar, its type-test, random, numeric, conversion and epsilon
// builtins, and the math entries of compiled game code.
#pragma once

#include "Files/Code/Code_GameLink.h"

#include <cstdint>

class CInstance;
struct Value;

// Registers the 106 builtins of the math group (numbers, strings, arrays, geometry) in their fixed order.
void InitMathFunctions();

// ---------------------------------------------------------------------------------------------------
// Entries of compiled game code
// ---------------------------------------------------------------------------------------------------

double Math_Abs(double x);
int Math_IRandom(int n);
double Math_Random(double x);
double Math_RandomRange(double a, double b);
// A 64-bit integer with magnitude below |n| and the sign of n; n must not be 0 (0 gives 0).
int64_t Math_RandomInt64(int64_t n);
double Math_Sign(double x);
double Math_Sin(double x);
double Math_Cos(double x);
double Math_DegToRad(double x);
// The chosen argument copied into result; any kinds are compared as numbers.
Value* Math_Min(Value* result, int count, Value** arguments);
Value* Math_Max(Value* result, int count, Value** arguments);
Value* Math_Choose(Value* result, int count, Value** arguments);
// Degrees 0 to 360, counter-clockwise on the y-down screen, 0 pointing right.
// Math_PointDirection, Math_LengthdirX, Math_LengthdirY: direct entries declared in Code_GameLink.h.
