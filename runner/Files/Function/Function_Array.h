// Function_Array: the array builtins of the math group. They work on the block the first argument refers
// to, without copying it first, so a write is seen by every value that shares the block.
#pragma once

#include "Files/Code/Code_Function.h"

void F_ArrayLength1D(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_ArrayLength2D(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_ArrayHeight2D(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_ArrayGet(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_ArraySet(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_ArraySetPre(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_ArraySetPost(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_ArrayGet2D(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_ArraySet2D(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_ArraySet2DPre(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_ArraySet2DPost(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
