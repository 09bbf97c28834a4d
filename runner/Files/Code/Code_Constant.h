// Code_Constant: the constants of the run-time compiler (seam: none defined until the compiler is built).
#pragma once

#include <cstdint>

// Defines every constant of the game options in order; false at the first failure.
bool Code_Constant_Prepare();
