// Code_Variable: the process-wide table of user variable names; a name's id is 100000 + its slot.
#pragma once

constexpr int VARIABLE_ID_USER = 100000;
// Ids below this are builtin variables.
constexpr int VARIABLE_ID_BUILTIN_LIMIT = 10000;

// The builtin variable's index for a builtin name, else the user id (added when new).
int Variable_NameToId(const char* name);
// The name of a builtin or user id; "<unknown built-in variable>" or "<unknown variable>" when none.
const char* Variable_IdToName(int id);

// 100000 + the slot of the name, appending a copy when it is new.
int Code_Variable_FindOrAdd(const char* name);
// 100000 + the slot of the name, -1 when absent.
int Code_Variable_Find(const char* name);
const char* Code_Variable_GetName(int id);
int Code_Variable_GetCount();
// Shut-down step: the table is kept for the whole process, so a restarted game sees the same ids.
void Code_Variable_Finalise();
