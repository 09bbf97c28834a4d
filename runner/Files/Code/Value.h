// Value: the engine's tagged value with its copy-on-write arrays, text forms, conversions, equality and
// saved form, and the allocation entries of compiled game code.
#pragma once

#include <cstdint>

class IBuffer;
struct ValueArray;

// ---------------------------------------------------------------------------------------------------
// Kinds and index encoding
// ---------------------------------------------------------------------------------------------------

// The kind lives in the low 24 bits of the kind word; every kind test masks the top 8 bits off.
enum EValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_INT64 = 3,
    VALUE_INT32 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_PTR = 6,
    VALUE_VECTOR = 7,
    VALUE_MATRIX = 8,
};
constexpr uint32_t VALUE_KIND_MASK = 0x00FFFFFFu;

// One signed index carries both array indices: row * 32000 + column. This marker means the whole value.
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;
constexpr int32_t ARRAY_ROW_STRIDE = 32000;

// The longest text an operation builds: a text's block keeps a signed 32-bit length. Longer results
// (repetitions, string_repeat) are not built.
constexpr uint32_t STRING_RESULT_LIMIT = 0x7FFFFFF0u;

// ---------------------------------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------------------------------

// 16 bytes: payload, flags, kind. Sixteen zero bytes are the real 0. The payload holds a full host pointer
// for strings, arrays and the pointer kind; a 32-bit integer sits in its low word. No value operation reads
// or writes the flags word, and copies do not carry it.
struct Value {
    union {
        double real = 0.0;
        int64_t i64;
        int32_t i32;
        char* str;  // owned, NUL-terminated memory-manager block, or null
        ValueArray* arr;
        void* ptr;
    };
    uint32_t flags = 0;
    uint32_t kind = VALUE_REAL;
};
static_assert(sizeof(Value) == 16, "a value is 16 bytes");

struct ValueArrayRow {
    int32_t length;
    Value* values;
};

// The shared block of an array value. The owner is the value whose writes change the block in place; any
// other holder copies it before writing while the block is shared (copy-on-write).
struct ValueArray {
    int32_t refcount;
    ValueArrayRow* rows;
    Value* owner;
    int32_t rowCount;
};

// The indices and bounds of the last out-of-range element access; Variable_IndexError is its flag.
struct SIndexError {
    int32_t first;
    int32_t second;
    int32_t rowCount;   // 0 when there was no block
    int32_t rowLength;  // -1 when the row does not exist
};
extern SIndexError g_IndexError;

// ---------------------------------------------------------------------------------------------------
// Kind tests, makers and payload access
// ---------------------------------------------------------------------------------------------------

inline uint32_t Value_GetKind(const Value* v) { return v->kind & VALUE_KIND_MASK; }
inline bool Value_IsReal(const Value* v) { return Value_GetKind(v) == VALUE_REAL; }
inline bool Value_IsString(const Value* v) { return Value_GetKind(v) == VALUE_STRING; }
inline bool Value_IsArray(const Value* v) { return Value_GetKind(v) == VALUE_ARRAY; }
inline bool Value_IsInt64(const Value* v) { return Value_GetKind(v) == VALUE_INT64; }
inline bool Value_IsInt32(const Value* v) { return Value_GetKind(v) == VALUE_INT32; }
inline bool Value_IsUndefined(const Value* v) { return Value_GetKind(v) == VALUE_UNDEFINED; }
inline bool Value_IsPointer(const Value* v) { return Value_GetKind(v) == VALUE_PTR; }

// The text of a string value, null for any other kind.
inline const char* Value_GetText(const Value* v) { return Value_IsString(v) ? v->str : nullptr; }
// The block of an array value, null for any other kind.
inline ValueArray* Value_GetArray(const Value* v) { return Value_IsArray(v) ? v->arr : nullptr; }

// Releases what a string or array value holds (the payload cleared); every other kind holds nothing.
void Value_Release(Value* v);
inline void Value_ReleaseIfOwning(Value* v)
{
    uint32_t kind = Value_GetKind(v);
    if (kind == VALUE_STRING || kind == VALUE_ARRAY) Value_Release(v);
}

// Fresh values; a string value made here owns a copy of the text (release it with Value_Free). The makers
// and stores of numbers and pointers are in line: builtins give most of their results through them.
inline Value Value_MakeReal(double d)
{
    Value v;
    v.real = d;
    return v;
}
inline Value Value_MakeInt32(int32_t n)
{
    Value v;
    v.i64 = 0;
    v.i32 = n;
    v.kind = VALUE_INT32;
    return v;
}
inline Value Value_MakeInt64(int64_t n)
{
    Value v;
    v.i64 = n;
    v.kind = VALUE_INT64;
    return v;
}
inline Value Value_MakePointer(void* p)
{
    Value v;
    v.ptr = p;
    v.kind = VALUE_PTR;
    return v;
}
inline Value Value_MakeUndefined()
{
    Value v;
    v.i64 = 0;
    v.kind = VALUE_UNDEFINED;
    return v;
}
Value Value_MakeString(const char* text);

// Stores into a value that may own something: what it held is released first.
inline void Value_SetReal(Value* v, double d)
{
    Value_ReleaseIfOwning(v);
    v->real = d;
    v->kind = VALUE_REAL;
}
inline void Value_SetInt32(Value* v, int32_t n)
{
    Value_ReleaseIfOwning(v);
    v->i64 = 0;
    v->i32 = n;
    v->kind = VALUE_INT32;
}
inline void Value_SetInt64(Value* v, int64_t n)
{
    Value_ReleaseIfOwning(v);
    v->i64 = n;
    v->kind = VALUE_INT64;
}
inline void Value_SetPointer(Value* v, void* p)
{
    Value_ReleaseIfOwning(v);
    v->ptr = p;
    v->kind = VALUE_PTR;
}
void Value_SetString(Value* v, const char* text);  // stores a copy
void Value_SetStringOwned(Value* v, char* text);   // takes a memory-manager text over

// ---------------------------------------------------------------------------------------------------
// Lifetime and copying
// ---------------------------------------------------------------------------------------------------

// Releases what v holds and leaves it undefined; a real, which holds nothing, in line.
Value* Value_FreeGeneral(Value* v);
inline Value* Value_Free(Value* v)
{
    if ((v->kind & VALUE_KIND_MASK) == VALUE_REAL) {
        v->kind = VALUE_UNDEFINED;
        v->i64 = 0;
        return v;
    }
    return Value_FreeGeneral(v);
}
// dest takes a copy of src after releasing what it held. Two plain reals copy in line; everything else
// goes through Value_CopyGeneral.
void Value_CopyGeneral(Value* dest, const Value* src);
inline void Value_Copy(Value* dest, const Value* src)
{
    if (((dest->kind | src->kind) & VALUE_KIND_MASK) == VALUE_REAL) {
        dest->i64 = src->i64;
        dest->kind = src->kind;
        return;
    }
    Value_CopyGeneral(dest, src);
}
void Value_AssignReuse(Value* dest, const Value* src);
char* String_Duplicate(const char* text);

// ---------------------------------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------------------------------

void Value_SplitIndex(int32_t index, int32_t* row, int32_t* column);
ValueArray* ValueArray_Create(Value* owner);
ValueArray* ValueArray_Clone(const ValueArray* src, Value* owner);
bool Value_GetArrayElement(Value* dest, Value* var, int32_t index);
void Value_SetArrayElement(Value* var, const Value* src, int32_t index);
void ValueArray_SetElement(Value* var, const Value* src, int32_t index);
Value* Value_ArrayWriteSlot(Value* var, int32_t index);
Value* Value_ArrayPeek(const Value* var, int32_t index);

// ---------------------------------------------------------------------------------------------------
// Reals to integers: the one checked conversion for every real that comes from a file, a save, a packet
// or a script. A real truncates toward zero; NaN and reals outside the range give the smallest integer,
// as the processor's truncating conversion does, instead of undefined behaviour. Narrower integers take
// the low bits of the 32-bit result; rounding callers round first (std::nearbyint, std::round).
// ---------------------------------------------------------------------------------------------------

int32_t Real_ToInt32(double d);
int64_t Real_ToInt64(double d);
// A real rounded to nearest with ties to even into 32 bits; NaN and values outside the range give
// INT32_MIN. The rounding of round() and of every index argument of the string builtins.
int32_t Math_RoundInt32(double x);

// ---------------------------------------------------------------------------------------------------
// Text forms, conversions, equality, saved form
// ---------------------------------------------------------------------------------------------------

// A text buffer is {cursor, base, capacity}: the cursor stays on the terminating zero.
void TextBuffer_Append(char** cursor, char** base, int32_t* capacity, const char* text);
void Value_AppendText(char** cursor, char** base, int32_t* capacity, const Value* v);
// The value's text as a new memory-manager text (the text form of the string builtin).
char* String_FromValue(const Value* v);

double Value_ToReal(const Value* v);
// The number of a real, int32 or int64 value; 0 for every other kind, without an error.
double Value_NumberOrZero(const Value* v);
int64_t Value_ToInt64(const Value* v);
intptr_t Value_ToPointer(const Value* v);
bool Value_Equal(const Value* a, const Value* b);

void Value_Serialise(const Value* v, IBuffer* buffer);
// False when the stored form is damaged or a read of the buffer has run short (its flag set); the value
// is then undefined.
bool Value_Deserialise(Value* v, IBuffer* buffer);

// ---------------------------------------------------------------------------------------------------
// Allocation entries of compiled game code
// ---------------------------------------------------------------------------------------------------

void* Code_Alloc(uint32_t size);
void Code_Free(void* block);
