// Value_Operators: the out-of-line value operators of compiled game code and its element read. Each
// writes into a result the caller passes empty; b is taken as the kind the operator expects.
#include "Files/Code/Value_Operators.h"

#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

// Gives compiled game code its arithmetic on values and its direct array element read. Operators
// with a value on the left choose by its kind: reals are computed at once, strings are joined
// through String_Add, and the remaining cases end as a copy of a, some of them after a runtime
// error. A result is overwritten without a release, so one that still owned a text or array would
// lose it.
char* String_Add(const char* a, const char* b)
{
    if (a == nullptr && b == nullptr) return nullptr;
    if (a == nullptr) return String_Duplicate(b);
    if (b == nullptr) return String_Duplicate(a);
    size_t la = strlen(a), lb = strlen(b);
    // Room for both texts and one terminator: "ab" and "cde" take 2 + 3 + 1 = 6 bytes. The second
    // copy moves lb + 1 bytes and so brings the terminator along.
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(la + lb + 1), __FILE__, __LINE__, false));
    memcpy(text, a, la);
    memcpy(text + la, b, lb + 1);
    return text;
}

namespace {

// The payload of b read as a double, whatever its kind says.
double RealBits(const Value* b)
{
    return b->real;
}

// result = a copy of src by kind (result is empty; nothing is released).
void CopyInto(Value* result, const Value* src)
{
    *result = Value();
    // The reset above makes result a plain real, so Value_Copy finds nothing in it to release. It
    // also means src must not be result itself, or its content would be gone before the copy.
    Value_Copy(result, src);
}

}  // namespace

void Value_Add(Value* result, const Value* a, const Value* b)
{
    if (a->kind == VALUE_STRING) {
        // A b of another kind counts as a null text, so "ab" plus the real 5 gives a copy of "ab";
        // no number is turned into text.
        const char* bText = b->kind == VALUE_STRING ? b->str : nullptr;
        char* joined = String_Add(a->str, bText);
        *result = Value();
        result->kind = VALUE_STRING;
        result->str = joined;
        return;
    }
    if (a->kind == VALUE_REAL) {
        *result = Value_MakeReal(a->real + RealBits(b));
        return;
    }
    CopyInto(result, a);
}

void Value_Sub(Value* result, const Value* a, const Value* b)
{
    if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) {
        *result = Value_MakeReal(a->real - b->real);
        return;
    }
    CopyInto(result, a);
}

void Value_Mul(Value* result, const Value* a, const Value* b)
{
    if (Value_IsReal(a)) {
        *result = Value_MakeReal(a->real * RealBits(b));
        return;
    }
    RuntimeError("invalid type for *=");
    CopyInto(result, a);
}

void Value_Div(Value* result, const Value* a, const Value* b)
{
    if (Value_IsReal(a)) {
        *result = Value_MakeReal(a->real / RealBits(b));
        return;
    }
    RuntimeError("invalid type for /=");
    CopyInto(result, a);
}

void Value_DivReal(Value* result, const Value* a, double d)
{
    if (Value_IsReal(a)) {
        *result = Value_MakeReal(a->real / d);
        return;
    }
    RuntimeError("invalid type for /=");
    CopyInto(result, a);
}

void Value_AddInt(Value* result, const Value* a, int32_t n)
{
    // n is widened to a double before the sum, so 2147483647 plus 1 gives 2147483648 instead of
    // wrapping.
    if (a->kind == VALUE_REAL) {
        *result = Value_MakeReal(a->real + n);
        return;
    }
    if (a->kind == VALUE_STRING) RuntimeError("unable to add a number to string");
    CopyInto(result, a);
}

void Value_SubInt(Value* result, const Value* a, int32_t n)
{
    if (a->kind == VALUE_REAL) {
        *result = Value_MakeReal(a->real - n);
        return;
    }
    CopyInto(result, a);
}

void Value_RealAdd(Value* result, double d, const Value* b)
{
    *result = Value_MakeReal(d + RealBits(b));
}

void Value_RealSub(Value* result, double d, const Value* b)
{
    *result = Value_MakeReal(b->kind == VALUE_REAL ? d - b->real : d);
}

void Value_RealMul(Value* result, double d, const Value* b)
{
    *result = Value_MakeReal(d * RealBits(b));
}

void Value_IntMul(Value* result, int32_t n, const Value* b)
{
    *result = Value_MakeReal(n * RealBits(b));
}

Value* Value_ArrayRead(Value* var, int32_t index)
{
    if (!Value_IsArray(var) || var->arr == nullptr) {
        RuntimeError("trying to index variable that is not an array");
        return var;
    }
    int32_t row, column;
    // With a row stride of 32000, index 64005 asks for row 2, column 5.
    Value_SplitIndex(index, &row, &column);
    ValueArray* block = var->arr;
    // A block without an owner is claimed by the variable it is read through. This comes before
    // the bounds checks, so a read that fails them has claimed it too.
    if (block->owner == nullptr) block->owner = var;
    if (row < 0 || row >= block->rowCount) {
        RuntimeError("first index out of bounds request %d maximum size is %d", row, block->rowCount);
        return nullptr;
    }
    const ValueArrayRow& r = block->rows[row];
    if (column < 0 || column >= r.length) {
        RuntimeError("second index out of bounds request %d,%d maximum size is %d", row, column, r.length);
        return nullptr;
    }
    return &r.values[column];
}
