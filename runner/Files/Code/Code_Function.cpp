// Code_Function: the builtin function table, the lookup of any callable name, the argument accessors of
// builtins and the table of code entries.
#include "Files/Code/Code_Function.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Value.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// The builtin table
// ---------------------------------------------------------------------------------------------------

namespace {

// Keeps two growing tables, one of builtins and one of code entries, and turns names, ids and
// argument values into what a call needs. Each registered builtin takes the next table position as
// its id; Function_FindId later maps a name to an id, and Function_GetArgCount tells from the id's
// range what it stands for. Builtin_Call records the current entry before the routine runs, and
// the kind-checking accessors use that record to name the builtin in their errors. Code entries
// are owned objects, reached by an id of their own.
constexpr int BUILTIN_GROWTH = 500;

int s_BuiltinCapacity = 0;

}  // namespace

SBuiltinFunction* g_Builtins = nullptr;
int g_BuiltinCount = 0;
SBuiltinFunction* g_CurrentBuiltin = nullptr;

// The position an entry lands on is its id, so the order of registration fixes the ids. A null
// name or one of 64 or more characters adds nothing and uses up no id. Duplicates are not looked
// for: the searches by name below stop at the earlier entry.
void Builtin_Add(const char* name, TRoutine routine, int argCount, bool flag, TRealForm real, TRealsForm reals)
{
    if (name == nullptr) return;
    size_t length = strlen(name);
    if (length >= sizeof(SBuiltinFunction::name)) return;
    if (g_BuiltinCount >= s_BuiltinCapacity) {
        s_BuiltinCapacity += BUILTIN_GROWTH;
        // Growing may move the table, so a pointer to an entry must not be kept across a later
        // registration.
        g_Builtins = static_cast<SBuiltinFunction*>(MemoryManager::ReAlloc(
            g_Builtins, static_cast<uint32_t>(s_BuiltinCapacity * sizeof(SBuiltinFunction)),
            "Files/Code/Code_Function", __LINE__));
    }
    SBuiltinFunction* entry = &g_Builtins[g_BuiltinCount++];
    // The zero fill supplies the terminator, since the copy below takes only the characters, at
    // most 63 of them.
    memset(entry->name, 0, sizeof entry->name);
    memcpy(entry->name, name, length);
    entry->routine = routine;
    entry->argCount = argCount;
    entry->callCount = -1;
    entry->flag = flag;
    entry->real = real;
    entry->reals = reals;
}

void Builtin_AddTable(const SBuiltinRecord* table, int count)
{
    for (int i = 0; i < count; i++) {
        const SBuiltinRecord& row = table[i];
        Builtin_Add(row.name, row.routine, row.argCount, row.flag, row.real, row.reals);
    }
}

// The entry keeps its id, argument count and flag, so the new routine must accept the argument
// count registered for the old one.
void Builtin_Replace(const char* name, TRoutine routine)
{
    if (name == nullptr) return;
    for (int i = 0; i < g_BuiltinCount; ++i) {
        if (strcmp(g_Builtins[i].name, name) == 0) {
            g_Builtins[i].routine = routine;
            // The real forms give the old routine's answers without calling it; left in place,
            // they would bypass the replacement.
            g_Builtins[i].real = nullptr;
            g_Builtins[i].reals = nullptr;
            return;
        }
    }
}

void Builtin_GetEntry(int index, const char** name, TRoutine* routine, int* argCount)
{
    if (index < 0 || index >= g_BuiltinCount) return;
    if (name != nullptr) *name = g_Builtins[index].name;
    if (routine != nullptr) *routine = g_Builtins[index].routine;
    if (argCount != nullptr) *argCount = g_Builtins[index].argCount;
}


int Builtin_Count()
{
    return g_BuiltinCount;
}

int Builtin_Capacity()
{
    return s_BuiltinCapacity;
}

void Builtin_FreeAll()
{
    MemoryManager::Free(g_Builtins);
    g_Builtins = nullptr;
    g_BuiltinCount = 0;
    s_BuiltinCapacity = 0;
    // This points into the table just freed, so it is cleared with it; Builtin_CurrentName then
    // gives the empty text.
    g_CurrentBuiltin = nullptr;
}


SBuiltinFunction* Builtin_GetCurrent()
{
    return g_CurrentBuiltin;
}

const char* Builtin_CurrentName()
{
    return g_CurrentBuiltin != nullptr ? g_CurrentBuiltin->name : "";
}

bool Builtin_Call(SBuiltinFunction* entry, Value* result, CInstance* self, CInstance* other, int argc, Value* args)
{
    // Set even when the call is then refused, and not restored afterwards: after a nested call
    // through here the inner builtin remains the current one.
    Builtin_SetCurrent(entry);
    // The routines read as many arguments as they are registered with: a call with fewer (only a damaged
    // tree or damaged bytecode has one; the compiler refuses them) never reaches the routine.
    if (!Builtin_ArgumentsSuffice(entry, argc)) return false;
    entry->routine(result, self, other, argc, args);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Lookup of callables
// ---------------------------------------------------------------------------------------------------

bool Function_FindId(const char* name, int* id)
{
    *id = -1;
    if (name == nullptr || name[0] == '\0') return false;

    // The order of the searches decides which callable wins: a script hides an extension function
    // or builtin of the same name. Script 7 becomes id 100007 and extension function 3 becomes
    // 500003, so the ranges tell the kinds apart later.
    int script = Script_Find(name);
    if (script >= 0) {
        *id = FUNCTION_ID_SCRIPT + script;
        return true;
    }
    int extension = Extension_FindFunctionId(name);
    if (extension >= 0) {
        *id = FUNCTION_ID_EXTENSION + extension;
        return true;
    }
    if (!Code_CompiledGameMode && strcmp(name, "script_execute") == 0) {
        *id = FUNCTION_ID_SCRIPT_EXECUTE;
        return true;
    }
    // The match is exact, including case, and the position found is itself the id.
    for (int i = 0; i < g_BuiltinCount; ++i) {
        if (strcmp(g_Builtins[i].name, name) == 0) {
            *id = i;
            return true;
        }
    }
    return false;
}

// The ranges are tested from the highest down, so each test needs only a lower bound. Id 500003
// asks for extension function 3, while 499999 (script_execute) falls into the script range and
// gives -1.
int Function_GetArgCount(int id)
{
    if (id >= FUNCTION_ID_EXTENSION) return Extension_GetFunctionArgCount(id - FUNCTION_ID_EXTENSION);
    if (id >= FUNCTION_ID_SCRIPT) return -1;
    if (id >= 0 && id < g_BuiltinCount) return g_Builtins[id].argCount;
    return -100;
}

// ---------------------------------------------------------------------------------------------------
// Argument accessors
// ---------------------------------------------------------------------------------------------------

namespace {

// Turns the zero-based index into the one-based number shown to the user. RuntimeError can return,
// which is why each accessor still gives a fallback value after the report.
void ReportArgType(int index, const char* expecting)
{
    RuntimeError("%s argument %d incorrect type expecting a %s", Builtin_CurrentName(), index + 1, expecting);
}

}  // namespace

int32_t Arg_GetInt32OrPointer(const Value* args, int index)
{
    const Value* v = &args[index];
    switch (Value_GetKind(v)) {
    case VALUE_REAL: return Real_ToInt32(v->real);
    // Keeps the low 32 bits without a range check: 4294967301 (2^32 + 5) gives 5.
    case VALUE_INT64: return static_cast<int32_t>(v->i64);
    case VALUE_INT32: return v->i32;
    case VALUE_PTR: return static_cast<int32_t>(reinterpret_cast<intptr_t>(v->ptr));
    default: ReportArgType(index, "Number or Pointer"); return -1;
    }
}

int32_t Arg_GetInt32(const Value* args, int index)
{
    const Value* v = &args[index];
    switch (Value_GetKind(v)) {
    case VALUE_REAL: return Real_ToInt32(v->real);
    case VALUE_INT64: return static_cast<int32_t>(v->i64);
    case VALUE_INT32: return v->i32;
    default: ReportArgType(index, "Number"); return 0;
    }
}

int64_t Arg_GetInt64(const Value* args, int index)
{
    const Value* v = &args[index];
    switch (Value_GetKind(v)) {
    case VALUE_REAL: return Real_ToInt64(v->real);
    case VALUE_INT64: return v->i64;
    case VALUE_INT32: return v->i32;
    default: ReportArgType(index, "Number"); return 0;
    }
}

double Arg_GetReal(const Value* args, int index)
{
    return Arg_GetRealAt(&args[index], index);
}

// Here v already points at the argument; index serves only to number it in the error text.
double Arg_GetRealAt(const Value* v, int index)
{
    switch (Value_GetKind(v)) {
    case VALUE_REAL: return v->real;
    // A double holds whole numbers exactly only up to 2^53, so larger ones may be rounded:
    // 9007199254740993 becomes 9007199254740992.
    case VALUE_INT64: return static_cast<double>(v->i64);
    case VALUE_INT32: return v->i32;
    default: ReportArgType(index, "Number"); return 0.0;
    }
}

namespace {

// FLT_MAX plus half a unit in its last place (2^128 - 2^103): the half-way point between the largest float
// and the first power of two past the single range.
constexpr double FLOAT_OVERFLOW_HALFWAY = double(FLT_MAX) + 0x1p103;

// The float nearest to a real, as the cast rounds it where the cast is defined. Past FLT_MAX a real below the
// half-way point still has FLT_MAX as its nearest float; from the half-way point on (the tie goes to the even
// side, which lies past the range) it becomes an infinity. The same on the negative side; NaN stays NaN.
float NearestFloat(double real)
{
    // The half-way tests must come before the FLT_MAX tests, which would otherwise catch these
    // values too. 3.5e38 becomes infinity here, while 3.4028235e38 lies just past FLT_MAX and is
    // brought back to it below.
    if (real >= FLOAT_OVERFLOW_HALFWAY) return INFINITY;
    if (real <= -FLOAT_OVERFLOW_HALFWAY) return -INFINITY;
    if (real > FLT_MAX) return FLT_MAX;
    if (real < -FLT_MAX) return -FLT_MAX;
    // Only reals within the float range and NaN get this far; the language leaves the cast
    // undefined for finite values beyond that range.
    return static_cast<float>(real);
}

}  // namespace

float Arg_GetFloat(const Value* args, int index)
{
    const Value* v = &args[index];
    switch (Value_GetKind(v)) {
    case VALUE_REAL: return NearestFloat(v->real);
    case VALUE_INT64: return static_cast<float>(v->i64);
    case VALUE_INT32: return static_cast<float>(v->i32);
    default: ReportArgType(index, "Number"); return 0.0f;
    }
}

void* Arg_GetPointer(const Value* args, int index)
{
    const Value* v = &args[index];
    // Numbers are not taken as addresses: any kind but a pointer is reported.
    if (Value_GetKind(v) == VALUE_PTR) return v->ptr;
    ReportArgType(index, "Pointer");
    return nullptr;
}

const char* Arg_GetString(const Value* args, int index)
{
    const Value* v = &args[index];
    // The text still belongs to the argument, so it must not be freed or kept beyond the value's
    // life. A string without text gives null with no report.
    if (Value_GetKind(v) == VALUE_STRING) return v->str;
    ReportArgType(index, "String");
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Plain argument readers
// ---------------------------------------------------------------------------------------------------

namespace {

int32_t InRangeOrZero(double d)
{
    // The bounds are exclusive and lie one step outside int32, so -2147483648 passes and
    // 2147483648 gives 0. NaN fails both comparisons, and the negated test sends it to 0 as well.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return static_cast<int32_t>(d);
}

int32_t Clamped(double d)
{
    // The negated comparison catches NaN along with values that are too small; d != d then singles
    // out NaN, which gives 0 instead of INT32_MIN.
    if (!(d >= INT32_MIN)) return d != d ? 0 : INT32_MIN;
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

}  // namespace

// These readers round first and check the range afterwards, so the rounding can push a value out.
// 2147483647.5 rounds to 2147483648 and gives 0 here, INT32_MAX in Real_NearestClamped, and
// 2147483647 in Real_TruncOrZero.
int32_t Real_NearestOrZero(double d) { return InRangeOrZero(std::nearbyint(d)); }
int32_t Real_TruncOrZero(double d) { return InRangeOrZero(std::trunc(d)); }
int32_t Real_FloorOrZero(double d) { return InRangeOrZero(std::floor(d)); }
int32_t Real_NearestClamped(double d) { return Clamped(std::nearbyint(d)); }
int32_t Real_TruncClamped(double d) { return Clamped(std::trunc(d)); }

uint32_t Real_TruncUnsigned(double d)
{
    d = std::trunc(d);
    if (!(d > -4294967296.0 && d < 4294967296.0)) return 0;
    // A negative real goes through a signed 64-bit number because casting it straight to unsigned
    // is undefined. So -1.0 wraps to 4294967295, while 3000000000.0 is converted directly and
    // keeps its value.
    return d < 0 ? static_cast<uint32_t>(static_cast<int64_t>(d)) : static_cast<uint32_t>(d);
}

const char* Arg_TextOrError(const Value* args, int i, const char* builtinName)
{
    const char* text = Value_GetText(&args[i]);
    // The name comes from the caller, not from the current builtin. The call can return, so
    // callers must be ready for null.
    if (text == nullptr) RuntimeError("null string passed to %s", builtinName);
    return text;
}

bool Builtin_CheckArgTypes(int argc, const Value* args, int expected, const char* kinds)
{
    if (argc != expected) {
        ShowErrorReport("Illegal argument count", false);
        return false;
    }
    for (int i = 0; i < expected; i++) {
        uint32_t want = kinds[i] == 's' ? VALUE_STRING : kinds[i] == 'a' ? VALUE_ARRAY : kinds[i] == 'i' ? VALUE_INT64 : VALUE_REAL;
        // The whole kind word is compared and nothing is converted: where a real is wanted, an
        // int32 or int64 is refused. The first mismatch ends the check, so one call makes at most
        // one report.
        if (args[i].kind != want) {
            ShowErrorReport("Illegal argument type", false);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The code-entry table
// ---------------------------------------------------------------------------------------------------

namespace {

// Owned code objects indexed by entry id; a null slot is an id without code.
CCode** s_Entries = nullptr;
int s_EntryCount = 0;
int s_EntryCapacity = 0;

}  // namespace

int Code_AddEntry(int reference, bool isExpression)
{
    // Id 0 stays empty: rooms store 0 for "no creation code".
    int reserved = s_EntryCount == 0 ? 1 : 0;
    // The first call needs two slots, the reserved one and its own. The table starts at the linked
    // game's function count if there is one, and later grows by half: a capacity of 2 goes to 3,
    // then 5, then 8.
    if (s_EntryCount + 1 + reserved > s_EntryCapacity) {
        int capacity = s_EntryCapacity == 0 && Code_GameLink != nullptr ? Code_GameLink->functionCount
                                                                          : (s_EntryCapacity * 3 + 1) / 2;
        // Half as much again can still be too little: a capacity of 0 stays 0 by that formula and
        // is raised to 2 here.
        if (capacity < s_EntryCount + 1 + reserved) capacity = s_EntryCount + 1 + reserved;
        s_Entries = static_cast<CCode**>(MemoryManager::ReAlloc(
            s_Entries, static_cast<uint32_t>(capacity * sizeof(CCode*)), "Files/Code/Code_Function", __LINE__));
        s_EntryCapacity = capacity;
    }
    if (reserved != 0) s_Entries[s_EntryCount++] = nullptr;
    CCode* code = nullptr;
    if (Code_HasBytecode || Code_CompiledGameMode) {
        // A reference of -1 still takes an id, with null stored under it, so later entries keep
        // their positions.
        if (reference != -1) code = CCode::CCodeFromIndex(reference, isExpression);
    } else {
        // Text code lives in the data file, which this program never reads as text.
        code = CCode::CCodeFromText("", isExpression);
    }
    s_Entries[s_EntryCount] = code;
    return s_EntryCount++;
}

// Null also comes back for id 0 and for entries added without code, so a valid id does not promise
// an object.
CCode* Code_GetEntry(int id)
{
    if (id < 0 || id >= s_EntryCount) return nullptr;
    return s_Entries[id];
}

int Code_GetEntryCount()
{
    return s_EntryCount;
}

void Code_FreeEntries()
{
    for (int i = 0; i < s_EntryCount; ++i) delete s_Entries[i];
    MemoryManager::Free(s_Entries);
    s_Entries = nullptr;
    // With the count back at 0, the next Code_AddEntry reserves id 0 again.
    s_EntryCount = 0;
    s_EntryCapacity = 0;
}
