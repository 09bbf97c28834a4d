// MathConstants: the runner's one pi in each precision.
#pragma once

// Degrees and radians convert with the single-precision pi everywhere in the runner.
constexpr float PI_SINGLE = 3.1415927f;
// The same value widened, for the conversions done in double precision (3.1415927410125732).
constexpr double PI_DOUBLE = static_cast<double>(PI_SINGLE);
