// Function_Array: the array builtins of the math group. They work on the block the first argument refers
// to, without copying it first, so a write is seen by every value that shares the block.
#include "Files/Function/Function_Array.h"

#include "Files/Code/Value.h"

// An array with a block: the whole kind word must be the array kind.
static bool IsArrayWithBlock(const Value* v)
{
    return v->kind == VALUE_ARRAY && v->arr != nullptr;
}

// The element index of row i, column j; false when it does not fit the 32-bit index, which then names
// no element.
static bool Index2D(const Value* args, int rowArg, int32_t* index)
{
    int64_t combined = static_cast<int64_t>(Arg_GetInt32(args, rowArg)) * ARRAY_ROW_STRIDE + Arg_GetInt32(args, rowArg + 1);
    if (combined <= INT32_MIN || combined > INT32_MAX) return false;
    *index = static_cast<int32_t>(combined);
    return true;
}

// Element reads give real 0 (and record an index error) outside the array; the whole-value marker is
// not an element.
static void ReadElement(Value* result, Value* array, int32_t index)
{
    if (index == ARRAY_INDEX_NONE) return;
    Value_GetArrayElement(result, array, index);
}

void F_ArrayLength1D(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (argc < 1 || !IsArrayWithBlock(&args[0]) || args[0].arr->rowCount < 1) return;
    Value_SetReal(result, args[0].arr->rows[0].length);
}

void F_ArrayLength2D(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (argc != 2 || !IsArrayWithBlock(&args[0]) || args[1].kind != VALUE_REAL) return;
    int64_t row = Real_ToInt64(args[1].real);
    if (row >= 0 && row < args[0].arr->rowCount) Value_SetReal(result, args[0].arr->rows[row].length);
}

void F_ArrayHeight2D(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (argc != 1 || !IsArrayWithBlock(&args[0])) return;
    Value_SetReal(result, args[0].arr->rowCount);
}

void F_ArrayGet(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc != 2 || !IsArrayWithBlock(&args[0])) return;
    ReadElement(result, &args[0], Arg_GetInt32(args, 1));
}

void F_ArraySet(Value*, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc != 3 || !IsArrayWithBlock(&args[0])) return;
    ValueArray_SetElement(&args[0], &args[2], Arg_GetInt32(args, 1));
}

void F_ArraySetPre(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc != 3 || !IsArrayWithBlock(&args[0])) return;
    ValueArray_SetElement(&args[0], &args[2], Arg_GetInt32(args, 1));
    Value_Copy(result, &args[2]);
}

// Reads first (a non-array first argument is the element read's runtime error), then writes into an
// array that has a block.
void F_ArraySetPost(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc < 3) return;
    int32_t index = Arg_GetInt32(args, 1);
    ReadElement(result, &args[0], index);
    if (IsArrayWithBlock(&args[0])) ValueArray_SetElement(&args[0], &args[2], index);
}

void F_ArrayGet2D(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    int32_t index;
    if (argc != 3 || !IsArrayWithBlock(&args[0])) return;
    if (Index2D(args, 1, &index)) ReadElement(result, &args[0], index);
}

void F_ArraySet2D(Value*, CInstance*, CInstance*, int argc, Value* args)
{
    int32_t index;
    if (argc != 4 || !IsArrayWithBlock(&args[0])) return;
    if (Index2D(args, 1, &index)) ValueArray_SetElement(&args[0], &args[3], index);
}

void F_ArraySet2DPre(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    int32_t index;
    if (argc != 4 || !IsArrayWithBlock(&args[0])) return;
    if (Index2D(args, 1, &index)) ValueArray_SetElement(&args[0], &args[3], index);
    Value_Copy(result, &args[3]);
}

void F_ArraySet2DPost(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    int32_t index;
    if (argc != 4 || !IsArrayWithBlock(&args[0])) return;
    if (!Index2D(args, 1, &index)) return;
    ReadElement(result, &args[0], index);
    ValueArray_SetElement(&args[0], &args[3], index);
}
