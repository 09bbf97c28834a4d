// Runner_Code: the code tables of the data file (CODE, VARI, FUNC, STRG), the linking of bytecode references
// to runtime ids, and the binding of the compiled game's link block by name.
#pragma once

#include <cstdint>

struct Value;

// The code tables kept for the run.
struct SCodeTables {
    int32_t count;               // code entries: the link block's function count, then the CODE count
    const uint8_t* offsets;      // the CODE chunk's offset list, or null
    const uint8_t* variables;    // the VARI chunk, or null
    uint32_t variableWords;      // its length divided by 4
    const uint8_t* strings;      // the STRG chunk's offset list, or null
    uint32_t stringCount;
};

extern SCodeTables g_CodeTables;

// The storage of the compiled game's global variables: count values, all starting as real 0.
struct SGameGlobals {
    Value* values;
    int32_t count;
};

// Null until the second pass allocates it (a link block with one or more globals).
extern SGameGlobals* GameLink_Globals;

// First pass: keeps the count and the offset list, and notes that the file carries bytecode.
bool Code_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// The second pass over the CODE chunk: every entry's bytecode is stepped over instruction by instruction
// and nothing is changed; an entry whose header or instructions would be read past the end of the file is
// damage.
bool Code_Walk(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// The bytecode of CODE entry index (its bytes begin 8 into the entry, its length is the entry's second
// word) and the entry's name (null when it has none): false when the file has no such entry or the entry
// does not lie whole inside the file. Records no fault.
bool Code_EntryBytecode(int index, const uint8_t** bytes, uint32_t* size, const char** name);
// The bytecode of every CODE entry passes the machine's check, or the file is damaged (the first entry
// that fails is named with the check's reason). Run once the references are linked, for a game that runs
// the file's bytecode.
bool Code_VerifyEntries();
// First pass: writes every variable reference's id into the bytecode; an unknown name is a load error.
bool VARI_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Second pass: the same for function references.
bool FUNC_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// First pass: keeps the string list.
bool STRG_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// The text of string i of the STRG list, null when there is none.
const char* Code_GetString(uint32_t index);

// Allocates the global storage when it does not exist, a link block exists and it has globals.
void GameLink_AllocGlobals();
// Binds the link block's variable and builtin tables by name (end of the second pass).
void GameLink_Bind();
// Frees the global storage and forgets the code tables (shut-down).
void Code_FreeTables();
