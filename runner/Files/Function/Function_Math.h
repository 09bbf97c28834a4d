// Function_Math: the math builtins and the comparison epsilon of reals.
#pragma once

// Two reals are equal when their difference is strictly below it; only math_set_epsilon changes it.
extern double g_MathEpsilon;
