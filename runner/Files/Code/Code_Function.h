// Code_Function: the builtin function table, the lookup of any callable name, the argument accessors of
// builtins and the table of code entries.
#pragma once

#include <cmath>
#include <cstdint>

#include "Files/Code/Value.h"  // Real_ToInt32 and Real_ToInt64, used with the argument accessors

class CInstance;
class CCode;

// Every builtin has this form: it writes its answer into result and reads argc values from args.
typedef void (*TRoutine)(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
// The real form of a builtin of one number whose answer depends on that number alone and that has no other
// effect: the answer the routine gives for a real argument, which the bytecode machine takes without a
// call of the routine. False where the routine has more to do (an error report): the routine then runs.
typedef bool (*TRealForm)(double x, double* answer);
// The form of a builtin for a call whose arguments are all reals: it does what the routine does and gives
// the routine's answer, when that answer holds nothing (a real or undefined) and the call reports nothing
// and runs no code. It returns false, having done nothing, wherever the routine has more to do (another
// count or kind of arguments, an error to report, an answer to copy): the routine then runs.
typedef bool (*TRealsForm)(const Value* args, int argc, Value* answer);

// One entry of the builtin table; its position in the table is the builtin id.
struct SBuiltinFunction {
    char name[64];      // NUL-terminated, at most 63 characters
    TRoutine routine;
    int32_t argCount;   // -1: any number
    int32_t callCount;  // -1 at registration; the tree interpreter counts its calls here
    bool flag;          // the registration flag that the group's list gives the builtin
    TRealForm real;     // null for most; cleared when the routine is replaced
    TRealsForm reals;   // the same
};

// One row of a builtin group's table. A group is one table at file scope, in the order its registrar
// lists the names, registered with one Builtin_AddTable call.
struct SBuiltinRecord {
    const char* name;
    TRoutine routine;
    int32_t argCount;  // -1: any number
    bool flag = false;  // the registration flag; rows that set it say true
    TRealForm real = nullptr;
    TRealsForm reals = nullptr;
};

// Every builtin routine is declared and defined with this signature; a routine reads only the parameters
// it needs, so none of them counts as unused.
#define BUILTIN(NAME)                                                                                   \
    void NAME([[maybe_unused]] Value* result, [[maybe_unused]] CInstance* self,                          \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] Value* args)

// Function ids: builtins from 0, scripts from 100000, script_execute outside compiled-game mode 499999,
// extension functions from 500000.
constexpr int32_t FUNCTION_ID_SCRIPT = 100000;
constexpr int32_t FUNCTION_ID_SCRIPT_EXECUTE = 499999;
constexpr int32_t FUNCTION_ID_EXTENSION = 500000;

// ---------------------------------------------------------------------------------------------------
// The builtin table
// ---------------------------------------------------------------------------------------------------

// Appends a builtin (the name copied) with its registration flag; the table starts with room for 500
// entries and doubles when full. A name longer than 63 characters is refused with a console line and
// nothing is added.
void Builtin_Add(const char* name, TRoutine routine, int argCount, bool flag = false, TRealForm real = nullptr,
                 TRealsForm reals = nullptr);
// Appends every row of a group's table in order.
void Builtin_AddTable(const SBuiltinRecord* table, int count);
template <int N>
inline void Builtin_AddTable(const SBuiltinRecord (&table)[N])
{
    Builtin_AddTable(table, N);
}
// Gives the first entry of that name the new routine (and no real forms); nothing when there is none.
void Builtin_Replace(const char* name, TRoutine routine);
// Fills the outputs (any may be null) for a valid index; leaves them alone otherwise.
void Builtin_GetEntry(int index, const char** name, TRoutine* routine, int* argCount);
// The table's storage and the builtin being run, read in line on every call.
extern SBuiltinFunction* g_Builtins;
extern int g_BuiltinCount;
extern SBuiltinFunction* g_CurrentBuiltin;
// The entry of a builtin id, null outside the table.
inline SBuiltinFunction* Builtin_GetFunction(int index)
{
    return index >= 0 && index < g_BuiltinCount ? &g_Builtins[index] : nullptr;
}
int Builtin_Count();
int Builtin_Capacity();
// Frees the table (shut-down); a restarted pass registers again from id 0.
void Builtin_FreeAll();

// The builtin being run, named in argument and conversion errors; set before every builtin call.
inline void Builtin_SetCurrent(SBuiltinFunction* entry) { g_CurrentBuiltin = entry; }

// Every road to a routine checks the count first: a routine reads its registered count of arguments
// without looking at argc, so a call that passes fewer must not reach it (more are passed on: some
// builtins take an older, longer argument list). A builtin of any count reads argc itself.
inline bool Builtin_ArgumentsSuffice(const SBuiltinFunction* entry, int argc) { return argc >= entry->argCount; }
// Runs the routine when the arguments suffice (a call that passes too few leaves it out silently and the
// caller's result stays as it prepared it): the entry becomes the current builtin first. False when the routine was left out.
bool Builtin_Call(SBuiltinFunction* entry, Value* result, CInstance* self, CInstance* other, int argc, Value* args);
SBuiltinFunction* Builtin_GetCurrent();
// The current builtin's name; empty when none is being run.
const char* Builtin_CurrentName();

// ---------------------------------------------------------------------------------------------------
// Lookup of callables
// ---------------------------------------------------------------------------------------------------

// Scripts first, then extension functions, then script_execute (outside compiled-game mode), then
// builtins; id becomes -1 and the result false when nothing has that name.
bool Function_FindId(const char* name, int* id);
// Argument count of a function id: -1 for scripts (and for builtins that take any number), -100 for
// an id that names nothing.
int Function_GetArgCount(int id);

// ---------------------------------------------------------------------------------------------------
// Argument accessors: each reads args[index] by its kind; a wrong kind raises the runtime error
// "<builtin> argument <index + 1> incorrect type expecting a ..." and gives the value listed.
// ---------------------------------------------------------------------------------------------------

int32_t Arg_GetInt32OrPointer(const Value* args, int index);  // -1 on error
int32_t Arg_GetInt32(const Value* args, int index);           // 0 on error
int64_t Arg_GetInt64(const Value* args, int index);           // 0 on error
double Arg_GetReal(const Value* args, int index);             // 0 on error
// As Arg_GetReal, for an argument held apart from its neighbours: index numbers it in the report.
double Arg_GetRealAt(const Value* value, int index);
float Arg_GetFloat(const Value* args, int index);             // 0 on error
void* Arg_GetPointer(const Value* args, int index);           // null on error
// The argument's own text (not a copy); null on error and for a string without text.
const char* Arg_GetString(const Value* args, int index);

// ---------------------------------------------------------------------------------------------------
// Plain argument readers: the groups that take arguments as they come read them here, without a kind
// error. Each whole-number reader names its rounding and what a real outside the int range gives.
// ---------------------------------------------------------------------------------------------------

// Whole numbers from reals; NaN and results outside int32 give 0.
int32_t Real_NearestOrZero(double d);  // to the nearest, halves to even
int32_t Real_TruncOrZero(double d);    // toward zero
int32_t Real_FloorOrZero(double d);    // down
// Whole numbers from reals clamped to the int range; NaN gives 0.
int32_t Real_NearestClamped(double d);  // to the nearest, halves to even
int32_t Real_TruncClamped(double d);    // toward zero
// Truncation into an unsigned word: reals from 2^31 up keep their high bit; beyond 32 bits (and NaN) 0.
uint32_t Real_TruncUnsigned(double d);

// Kind tests: a real argument; every one of the first count arguments a real.
inline bool Arg_IsReal(const Value* args, int i) { return Value_IsReal(&args[i]); }
inline bool Arg_AllReal(const Value* args, int count)
{
    for (int i = 0; i < count; ++i)
        if (!Value_IsReal(&args[i])) return false;
    return true;
}

// A real, int32 or int64 argument.
inline bool Arg_IsNumber(const Value* args, int i)
{
    uint32_t kind = Value_GetKind(&args[i]);
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// The real payload as it is.
inline double Arg_Real(const Value* args, int i) { return args[i].real; }
// The real payload narrowed to single precision.
inline float Arg_Single(const Value* args, int i) { return static_cast<float>(args[i].real); }
inline int32_t Arg_Nearest(const Value* args, int i) { return Real_NearestOrZero(args[i].real); }
inline int32_t Arg_Trunc(const Value* args, int i) { return Real_TruncOrZero(args[i].real); }
inline int32_t Arg_Floor(const Value* args, int i) { return Real_FloorOrZero(args[i].real); }
inline int32_t Arg_NearestClamped(const Value* args, int i) { return Real_NearestClamped(args[i].real); }
inline int32_t Arg_TruncClamped(const Value* args, int i) { return Real_TruncClamped(args[i].real); }
inline uint32_t Arg_Unsigned(const Value* args, int i) { return Real_TruncUnsigned(args[i].real); }
// The real payload to the nearest (halves to even) through a 64-bit whole number: beyond int32 its low 32
// bits, and 0 for NaN, infinities and numbers beyond 64 bits.
inline int32_t Arg_NearestLow32(const Value* args, int i) { return static_cast<int32_t>(std::lrint(args[i].real)); }
// The real payload toward zero; outside int32 (and NaN) INT32_MIN. The checked form gives 0 for an
// argument that is not a real.
inline int32_t Arg_TruncOrMin(const Value* args, int i) { return Real_ToInt32(args[i].real); }
inline int32_t Arg_RealTruncOrMin(const Value* args, int i) { return Value_IsReal(&args[i]) ? Arg_TruncOrMin(args, i) : 0; }
// An id from the real payload: to the nearest, halves away from zero; outside int32 (and NaN) -1.
inline int32_t Arg_RoundedId(const Value* args, int i)
{
    double d = args[i].real;
    if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) return -1;
    return int32_t(std::lround(d));
}
// The real payload truncated into 64 bits and cut to its low 32 as an unsigned word (negative reals wrap).
inline uint32_t Arg_Word(const Value* args, int i) { return static_cast<uint32_t>(Real_ToInt64(args[i].real)); }
// Truth: a real of at least 0.5; the strict form wants more than 0.5.
inline bool Arg_Bool(const Value* args, int i) { return args[i].real >= 0.5; }
inline bool Arg_BoolStrict(const Value* args, int i) { return args[i].real > 0.5; }
// The single-precision value rounded: to the nearest (halves to even) or down; outside int32 0.
inline int32_t Arg_SingleNearest(const Value* args, int i) { return Real_NearestOrZero(Arg_Single(args, i)); }
inline int32_t Arg_SingleFloor(const Value* args, int i) { return Real_FloorOrZero(Arg_Single(args, i)); }
// Truth of the single-precision value (at least 0.5).
inline bool Arg_SingleBool(const Value* args, int i) { return Arg_Single(args, i) >= 0.5f; }
// A colour: the nearest integer as the drawing layer takes it.
inline uint32_t Arg_Colour(const Value* args, int i) { return static_cast<uint32_t>(Arg_Nearest(args, i)); }

// The number of a real, int32 or int64 argument; 0 for any other kind.
inline double Arg_Number(const Value* args, int i) { return Value_NumberOrZero(&args[i]); }
inline float Arg_NumberSingle(const Value* args, int i) { return static_cast<float>(Value_NumberOrZero(&args[i])); }
// The number to the nearest (halves to even) or toward zero; outside int32 (and NaN) INT32_MIN.
inline int32_t Arg_NumberNearest(const Value* args, int i) { return Real_ToInt32(std::nearbyint(Arg_Number(args, i))); }
inline int32_t Arg_NumberTrunc(const Value* args, int i) { return Real_ToInt32(Arg_Number(args, i)); }
inline bool Arg_NumberBool(const Value* args, int i) { return Arg_Number(args, i) >= 0.5; }

// The argument's own text; null for any other kind.
inline const char* Arg_Text(const Value* args, int i) { return Value_GetText(&args[i]); }
// The argument's own text; the empty text for any other kind.
inline const char* Arg_TextOrEmpty(const Value* args, int i)
{
    const char* text = Value_GetText(&args[i]);
    return text != nullptr ? text : "";
}
// A string's text (the empty text for a string without text); null for any other kind, which callers
// take as "none given".
inline const char* Arg_TextIfString(const Value* args, int i)
{
    return Value_IsString(&args[i]) ? Arg_TextOrEmpty(args, i) : nullptr;
}
// The same; without text the runtime error "null string passed to <builtinName>" is raised and null given.
const char* Arg_TextOrError(const Value* args, int i, const char* builtinName);

// The check of the strict builtins: false, after the non-fatal report "Illegal argument count", when argc
// differs from expected, or "Illegal argument type" at the first argument whose whole kind word differs
// from its letter of kinds (s string, a array, i 64-bit integer, any other letter real); true otherwise.
// kinds holds at least expected letters; nothing is converted.
bool Builtin_CheckArgTypes(int argc, const Value* args, int expected, const char* kinds);

// Checked numbers rounded: the number of a real, int32 or int64 argument (any other kind raises the
// kind error of Arg_GetReal and reads 0), then rounded as named.
inline int32_t Arg_GetNearest(const Value* args, int i) { return Real_NearestOrZero(Arg_GetReal(args, i)); }
// To the nearest (halves to even) or toward zero; outside int32 (and NaN) INT32_MIN.
inline int32_t Arg_GetNearestOrMin(const Value* args, int i) { return Real_ToInt32(std::nearbyint(Arg_GetReal(args, i))); }
inline int32_t Arg_GetTruncOrMin(const Value* args, int i) { return Real_ToInt32(std::trunc(Arg_GetReal(args, i))); }
inline bool Arg_GetBool(const Value* args, int i) { return Arg_GetReal(args, i) >= 0.5; }
// The bits of Arg_GetInt64 as an unsigned 64-bit handle.
inline uint64_t Arg_GetUint64(const Value* args, int i) { return static_cast<uint64_t>(Arg_GetInt64(args, i)); }

// Converted numbers: any argument as the runner converts a value to a real (a string's text read as a
// number; kinds without a number raise "<builtin> argument incorrect type" and read 0).
inline double Arg_Converted(const Value* args, int i) { return Value_ToReal(&args[i]); }
// The same to the nearest (halves to even) through a 64-bit whole number: beyond int32 its low 32 bits,
// and 0 for NaN, infinities and numbers beyond 64 bits.
inline int32_t Arg_ConvertedNearest(const Value* args, int i)
{
    return static_cast<int32_t>(std::lrint(Value_ToReal(&args[i])));
}
// An id from the converted number: to the nearest (halves to even); outside int32 (and NaN) -1.
inline int32_t Arg_ConvertedId(const Value* args, int i)
{
    double d = Value_ToReal(&args[i]);
    if (!(d > -2147483648.0 && d < 2147483647.0)) return -1;
    return int32_t(std::lrint(d));
}
inline float Arg_ConvertedSingle(const Value* args, int i) { return static_cast<float>(Value_ToReal(&args[i])); }
// The converted number toward zero, clamped to the int range; NaN gives 0.
inline int32_t Arg_ConvertedTrunc(const Value* args, int i) { return Real_TruncClamped(Value_ToReal(&args[i])); }

// ---------------------------------------------------------------------------------------------------
// The code-entry table: rooms and the debugger reach code objects by entry id
// ---------------------------------------------------------------------------------------------------

// A code index (compiled-game mode or bytecode; -1 gives a null entry) or a text offset otherwise.
int Code_AddEntry(int reference, bool isExpression);
// Null outside 0 to count - 1.
CCode* Code_GetEntry(int id);
int Code_GetEntryCount();
// Deletes the entries (shut-down).
void Code_FreeEntries();
