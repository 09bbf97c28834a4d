// Code_Constant: the constants of the run-time compiler (seam: none defined until the compiler is built).
#pragma once

#include <cstdint>

#include "Files/Code/Value.h"

// Defines every constant of the game options in order; false at the first failure.
bool Code_Constant_Prepare();
// The newest constant whose name equals name ignoring case, or null. The table is empty until the
// run-time compiler fills it, so every name is unknown for now.
Value* Code_Constant_Find(const char* name);
