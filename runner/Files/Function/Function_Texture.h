// Function_Texture: the texture builtins of the graphics group and the one-row real arrays that several
// builtin families return.
#pragma once

struct Value;

// Makes result a new one-row array of count reals, taken from the count double arguments that follow.
// The previous content of result is not released (builtin results arrive released).
void Value_CreateRealArray(Value* result, int count, ...);
// The same from an array of count reals (any count).
void Value_CreateRealArrayFrom(Value* result, int count, const double* values);
