// Value_Operators: the out-of-line value operators of compiled game code and its element read. Each
// writes into a result the caller passes empty; b is taken as the kind the operator expects.
#pragma once

#include "Files/Code/Code_GameLink.h"

#include <cstdint>

struct Value;

// A new memory-manager text a followed by b; one null gives a copy of the other; both null give null.
char* String_Add(const char* a, const char* b);

void Value_Add(Value* result, const Value* a, const Value* b);
void Value_Sub(Value* result, const Value* a, const Value* b);
void Value_Mul(Value* result, const Value* a, const Value* b);
void Value_Div(Value* result, const Value* a, const Value* b);
void Value_DivReal(Value* result, const Value* a, double d);
void Value_AddInt(Value* result, const Value* a, int32_t n);
void Value_SubInt(Value* result, const Value* a, int32_t n);
void Value_RealAdd(Value* result, double d, const Value* b);
void Value_RealSub(Value* result, double d, const Value* b);
void Value_RealMul(Value* result, double d, const Value* b);
void Value_IntMul(Value* result, int32_t n, const Value* b);
// The element itself (not a copy); var itself when it is not an array, null when out of range, each
// after a runtime error.
// Value_ArrayRead: a direct entry declared in Code_GameLink.h.
