// Script_Main: the script registry: the game's named scripts and their code.
#pragma once

// The lowest index whose script has exactly that name; -1 when none.
int Script_Find(const char* name);

struct SGameLinkFunction;

// A script: its name and the row of the compiled game's function table that runs it.
class CScript {
public:
    const char* GetName() const { return m_name; }
    SGameLinkFunction* GetCompiledRow() const { return m_compiledRow; }

private:
    const char* m_name = nullptr;
    SGameLinkFunction* m_compiledRow = nullptr;
};

// The script of that index, null when none.
CScript* Script_Get(int index);
