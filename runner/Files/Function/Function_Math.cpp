// Function_Math: the math builtins and the comparison epsilon of reals.
#include "Files/Function/Function_Math.h"

double g_MathEpsilon = 1e-10;
