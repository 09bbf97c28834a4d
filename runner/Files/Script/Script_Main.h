// Script_Main: the script registry: the game's named scripts and their code, loaded from the SCPT chunk.
#pragma once

#include <cstdint>

class CCode;
class CInstance;
struct SGameLinkFunction;
struct Value;

// A script: its name (pointing into the data file) and the code it runs: a row of the compiled game's
// function table, or a code object built from bytecode or from source text.
class CScript {
public:
    CScript() = default;
    virtual ~CScript();

    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Reads a script record {name offset, code index or text offset}; false when it is damaged.
    bool LoadFromChunk(const uint8_t* record);
    // Binds the compiled row, builds the bytecode code object or compiles the text.
    bool Compile();
    // Deletes the code object and forgets the code index or text.
    void Clear();

    const char* GetName() const { return m_name; }
    SGameLinkFunction* GetCompiledRow() const { return m_compiledRow; }
    CCode* GetCode() const { return m_code; }
    int GetCodeIndex() const { return m_codeIndex; }
    // The script's source text; "" when it has none.
    const char* GetText() const { return m_text != nullptr ? m_text : ""; }

private:
    CCode* m_code = nullptr;
    SGameLinkFunction* m_compiledRow = nullptr;
    int32_t m_codeIndex = -1;
    char* m_text = nullptr;  // own copy of the source text (a game without bytecode or compiled code)
    const char* m_name = nullptr;
};

// The argument row of Script_Execute.
struct SScriptArguments {
    int count;
    Value* values;
};

// The SCPT chunk.
bool Script_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Binds or compiles every script; the first failure is reported and gives false.
bool Script_Prepare();
// Runs a script with argc arguments (at most 16) in the argument slots; false when the index names no
// script or its code failed.
bool Script_Execute(int index, CInstance* self, CInstance* other, int argc, Value* result, const Value* args);

bool Script_Exists(int index);
// The registry's table of scripts by index and its length; read in line by Script_Get, which the machine's
// script calls run.
extern int Script_TableCount;
extern CScript** Script_Table;
// Changes (never to 0) whenever the table or any script's code object changes, so that a caller may keep
// the code it found for an index while the number stays the same.
extern uint32_t Script_Generation;
// The script of that index, null when none.
inline CScript* Script_Get(int index)
{
    if (index < 0 || index >= Script_TableCount) return nullptr;
    return Script_Table[index];
}
// "<undefined>" when the index names no script.
const char* Script_GetName(int index);
// The lowest index whose script has exactly that name; -1 when none.
int Script_Find(const char* name);
int Script_GetCount();
// Release every script (second-pass start, shut-down).
void Script_Init();
void Script_FreeAll();
