// Code_Variable: the process-wide table of user variable names; a name's id is 100000 + its slot.
#include "Files/Code/Code_Variable.h"

#include <cstring>

#include "Files/Code/Value.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

// Maps variable names to ids through a table that only grows, so an id stays valid once given.
// Variable_NameToId tries the builtin names first and otherwise adds the name here, so asking
// about an unknown name creates it. Variable_IdToName goes the other way and tells the two ranges
// apart by VARIABLE_ID_USER.
char** s_Names = nullptr;
int s_Count = 0;

}  // namespace

int Code_Variable_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < s_Count; ++i) {
        if (strcmp(s_Names[i], name) == 0) return VARIABLE_ID_USER + i;
    }
    return -1;
}

int Code_Variable_FindOrAdd(const char* name)
{
    if (name == nullptr) return -1;
    int id = Code_Variable_Find(name);
    if (id >= 0) return id;
    ++s_Count;
    s_Names = static_cast<char**>(MemoryManager::ReAlloc(s_Names, static_cast<uint32_t>(s_Count * sizeof(char*)),
                                                        __FILE__, __LINE__));
    // Stores its own copy, so the caller's text may go away.
    s_Names[s_Count - 1] = String_Duplicate(name);
    // The first name added gets slot 0 and thus id 100000.
    return VARIABLE_ID_USER + s_Count - 1;
}

const char* Code_Variable_GetName(int id)
{
    int slot = id - VARIABLE_ID_USER;
    // Ids outside the table give a fixed text, not null, so the result can be printed directly.
    if (slot < 0 || slot >= s_Count) return "<unknown variable>";
    return s_Names[slot];
}

int Code_Variable_GetCount()
{
    return s_Count;
}

void Code_Variable_Finalise() {}

int Variable_NameToId(const char* name)
{
    int builtin = Variable_FindBuiltin(name);
    if (builtin >= 0) return builtin;
    return Code_Variable_FindOrAdd(name);
}

const char* Variable_IdToName(int id)
{
    if (id < VARIABLE_ID_USER) return Variable_GetBuiltinName(id);
    return Code_Variable_GetName(id);
}
