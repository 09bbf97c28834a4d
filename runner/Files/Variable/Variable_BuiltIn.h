// Variable_BuiltIn: the builtin-variable registry, variable access by id on one instance, by target and
// on the global scope, the script-argument slots, and the working-directory prefix.
#pragma once

#include <cstdint>

#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Value.h"

class CInstance;
class CVariableList;
class IBuffer;

typedef bool (*TGetVar)(CInstance* self, int arrayIndex, Value* out);
typedef bool (*TSetVar)(CInstance* self, int arrayIndex, const Value* in);

struct SBuiltinVariable {
    char* name;  // owned copy
    TGetVar getter;
    TSetVar setter;
    bool canSet;  // exactly when a setter is given
};

constexpr int BUILTIN_VARIABLE_MAX = 500;
constexpr int SCRIPT_ARGUMENT_SLOTS = 16;

// ---------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------

// Empties the table and registers the instance variables, then the global ones.
void InitBuiltinVariables();
// Appends an entry; settable exactly when setter is not null (canSet is not consulted). The 501st is
// refused with "INTERNAL ERROR: Adding too many variables".
void Variable_AddBuiltin(const char* name, TGetVar getter, TSetVar setter, bool canSet);
int Variable_FindBuiltin(const char* name);
// "<unknown built-in variable>" outside the table.
const char* Variable_GetBuiltinName(int index);
const SBuiltinVariable* Variable_GetBuiltin(int index);
int Variable_GetBuiltinCount();
// Writes "vnames.txt" in the current directory: one line per entry, "*" after read-only names.
void Variable_WriteNames();
// Frees the names, deletes the global list, empties the table and the global-declared flags.
void Variable_Shutdown();

// Registrars of the builtin variable groups; each group's unit fills its own. The global group ends
// with InitBrommetVariables, the six system variables, which its unit registers too.
void InitInstanceVariables();
void InitGlobalVariables();
void InitBrommetVariables();

// The number a builtin-variable setter reads from its value: a real as it is, integers converted, a
// string's text as a number, anything else 0.
double Variable_SetterReal(const Value* in);

// ---------------------------------------------------------------------------------------------------
// Access
// ---------------------------------------------------------------------------------------------------

// The compiled game's slot of the instance that the variable id names; null when it has none.
Value* Variable_InstanceSlotOf(CInstance* inst, int id);
// The compiled game's global slot that the variable id names; null when it has none. Variable_GetGlobal
// and Variable_SetGlobal go there before the global list.
Value* Variable_GlobalSlotOf(int id);
// A builtin id goes to its getter; a user id to the compiled game's instance slot of that name when the
// instance has slots, else to the instance's variable list. Ids that name nothing and instances without a
// list read as real 0 with false.
// Variable_GetValue: a direct entry declared in Code_GameLink.h.
// A user id is stored in the instance's list when it has one (true in any case); a builtin id goes to
// its setter (false when read-only).
// Variable_SetValue: a direct entry declared in Code_GameLink.h.

// Targets: -3 all, other negatives none, 100000 and above an instance id, else an object index.
bool Variable_GetValueByTarget(int target, int id, int arrayIndex, Value* out);
// Variable_SetValueByTarget: a direct entry declared in Code_GameLink.h.
// The same on compiled-mode slots.
bool Variable_GetSlotByTarget(int target, int slot, int arrayIndex, Value* out);
bool Variable_SetSlotByTarget(int target, int slot, int arrayIndex, const Value* in);
// The first live instance the read rules find for a target, null when none.
// Variable_FindReadTarget: a direct entry declared in Code_GameLink.h.

// ---------------------------------------------------------------------------------------------------
// Globals and script arguments
// ---------------------------------------------------------------------------------------------------

void Variable_Init();
CVariableList* Variable_GetGlobalList();
void Variable_DeclareGlobal(int id);
bool Variable_IsGlobal(int id);
int Variable_GetGlobalFlagCount();
void Variable_SetGlobal(int id, int arrayIndex, const Value* in);
bool Variable_GetGlobal(int id, int arrayIndex, Value* out);
// The globals record of a saved game: the global scope's variable-list record (the compiled game's global
// slots included, by name), then the count of the global-declaration flags and the flags.
void Variable_SaveGlobals(IBuffer* buffer);
// A globals record read aside, to be applied once the whole saved game has been read.
struct SLoadedGlobals {
    CVariableList* list = nullptr;
    bool* flags = nullptr;
    int32_t flagCount = 0;
};
// Reads the record into out, changing nothing else; false when it is damaged or ends early (out must
// still be freed).
bool Variable_ReadGlobals(IBuffer* buffer, SLoadedGlobals* out);
// The read record replaces the global scope (a compiled global's name goes to its slot; a slot the record
// does not name keeps its value) and the declaration flags; frees the record.
void Variable_ApplyGlobals(SLoadedGlobals* loaded);
void Variable_FreeLoadedGlobals(SLoadedGlobals* loaded);
// Read and apply; false, with nothing changed, for a damaged record.
bool Variable_LoadGlobals(IBuffer* buffer);

extern Value Variable_Arguments[SCRIPT_ARGUMENT_SLOTS];
extern int Variable_ArgumentCount;
// The argument slots at or past both this count and Variable_ArgumentCount hold sixteen zero bytes (real
// 0), so that a script call saves and clears only the slots below them. Whatever writes a slot past both
// raises it first; a run that hands the slots to code that may write any of them sets it to
// SCRIPT_ARGUMENT_SLOTS and puts it back with the slots.
extern int Variable_ArgumentsUsed;

// ---------------------------------------------------------------------------------------------------
// Working directory
// ---------------------------------------------------------------------------------------------------

// The working-directory prefix that file names may begin with (`working_directory`), or null.
const char* Variable_GetWorkingDirectory();

// Sets the working-directory prefix to a copy of "assets/" when none is set.
void SetDefaultWorkingDirectory();

// Frees the working-directory prefix (shut-down).
void Variable_FreeWorkingDirectory();
