// Script_Main: the script registry: the game's named scripts and their code, loaded from the SCPT chunk.
#include "Files/Script/Script_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/Value.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

// Keeps the game's scripts by index in two parallel arrays, one of CScript objects and one of name
// copies. Script_Load fills them from the chunk. Script_Prepare then gives each script what it
// runs: a row of the compiled function table, a code object from bytecode, or compiled text.
// Script_Execute relies on that preparation and runs a script over the shared argument slots,
// which it saves before the call and restores after it. A change to the table or to a code object
// moves Script_Generation on, so callers know that code they looked up earlier may be gone.
int Script_TableCount = 0;
CScript** Script_Table = nullptr;
uint32_t Script_Generation = 1;

namespace {

void ScriptsChanged()
{
    // Unsigned wrap-around: after 0xFFFFFFFF the increment gives 0, which is replaced by 1, so the
    // number never equals 0.
    if (++Script_Generation == 0) Script_Generation = 1;
}

// s_Count and s_Scripts are references to the exported variables, so the inline Script_Get sees a
// change made here at once.
int& s_Count = Script_TableCount;
int s_Capacity = 0;
CScript**& s_Scripts = Script_Table;
// Owned copies of the names, which Script_Find compares; the name inside a CScript points into the
// data file instead.
char** s_Names = nullptr;

// Scripts run as text only in a game that has neither bytecode nor compiled code.
bool TextMode()
{
    return !Code_HasBytecode && !Code_CompiledGameMode;
}

// Sets the length of both arrays. Going from 5 to 3 destroys entries 3 and 4; going from 3 to 5
// adds two null entries. For 0 the arrays themselves stay allocated, and Script_Init frees them.
void Resize(int count)
{
    // Must come before the reallocation, which would cut off the pointers that still have to be
    // released.
    for (int i = count; i < s_Count; i++) {
        delete s_Scripts[i];
        MemoryManager::Free(s_Names[i]);
    }
    if (count > 0) {
        MemoryManager::ReAllocTyped(&s_Scripts, uint32_t(count) * sizeof(CScript*), __FILE__, __LINE__);
        MemoryManager::ReAllocTyped(&s_Names, uint32_t(count) * sizeof(char*), __FILE__, __LINE__);
        // s_Count still holds the old length here, so just the new slots are set to null and
        // existing scripts survive.
        for (int i = s_Count; i < count; i++) {
            s_Scripts[i] = nullptr;
            s_Names[i] = nullptr;
        }
    }
    s_Count = s_Capacity = count;
    ScriptsChanged();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CScript
// ---------------------------------------------------------------------------------------------------

CScript::~CScript()
{
    Clear();
}

void CScript::Clear()
{
    delete m_code;
    m_code = nullptr;
    // Announced here because a caller may still keep the deleted code object for this script.
    ScriptsChanged();
    MemoryManager::Free(m_text);
    m_text = nullptr;
    m_codeIndex = -1;
    // The row is only forgotten, not freed.
    m_compiledRow = nullptr;
}

// The caller must have checked that 8 bytes at record are readable, as DataFile_U32 tests no
// bounds. The second word is a text offset in text mode and a code index otherwise.
bool CScript::LoadFromChunk(const uint8_t* record)
{
    m_name = DataFile_Text(DataFile_U32(record), "script name");
    Clear();
    uint32_t second = DataFile_U32(record + 4);
    if (TextMode()) {
        const char* text = DataFile_Text(second, "script text");
        if (text != nullptr) m_text = String_Duplicate(text);
    } else {
        m_codeIndex = int32_t(second);
    }
    // A fault stays recorded until it is cleared, so one recorded before this script also gives
    // false.
    return !DataFile_HasFault();
}

// Compiled mode is tested before bytecode, and text is what remains. Only the text case can report
// failure; a null row or code object from the other two is met by the null tests in
// Script_Execute.
bool CScript::Compile()
{
    ScriptsChanged();
    if (Code_CompiledGameMode) {
        m_compiledRow = GameLink_GetFunction(m_codeIndex);
        return true;
    }
    if (Code_HasBytecode) {
        delete m_code;
        m_code = CCode::CCodeFromIndex(m_codeIndex, false);
        return true;
    }
    delete m_code;
    m_code = CCode::CCodeFromText(GetText(), false);
    char name[256];
    // A script named "jump" is compiled as "Script.jump"; longer names are cut to fit the buffer.
    snprintf(name, sizeof name, "Script.%s", m_name != nullptr ? m_name : "");
    return m_code->Compile(name);
}

// ---------------------------------------------------------------------------------------------------
// The registry
// ---------------------------------------------------------------------------------------------------

bool Script_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "SCPT")) return false;
    Resize(int(count));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t offset = DataFile_U32(list + 4 * i);
        // The slot stays null, so later scripts keep the index that the file gives them.
        if (offset == 0) continue;
        const uint8_t* record = DataFile_At(offset, 8, "script record");
        if (record == nullptr) return false;
        CScript* script = new CScript();
        bool loaded = script->LoadFromChunk(record);
        delete s_Scripts[i];
        // Stored before the load result is tested, so the registry owns a damaged script too and
        // releases it later.
        s_Scripts[i] = script;
        ScriptsChanged();
        MemoryManager::Free(s_Names[i]);
        s_Names[i] = String_Duplicate(script->GetName());
        if (!loaded) return false;
    }
    return true;
}

bool Script_Prepare()
{
    for (int i = 0; i < s_Count; i++) {
        CScript* script = s_Scripts[i];
        if (script == nullptr || script->Compile()) continue;
        // The compile error lives in the code object, which the text case has built before it can
        // fail.
        const char* error = script->GetCode() != nullptr ? script->GetCode()->GetCompileError() : nullptr;
        char* message = String_Printf("COMPILATION ERROR in Script: %s\n%s", Script_GetName(i), error != nullptr ? error : "");
        ShowErrorMessage(message, true);
        MemoryManager::Free(message);
        return false;
    }
    return true;
}

bool Script_Execute(int index, CInstance* self, CInstance* other, int argc, Value* result, const Value* args)
{
    CScript* script = Script_Get(index);
    if (script == nullptr) return false;
    CCode* code = script->GetCode();
    // Code bound to a compiled function, or an empty CODE entry, gives a script call nothing to run, in
    // either engine. Code compiled from text keeps no buffer at all when it has no bytecode, and runs.
    if (code != nullptr && (code->GetCompiledEntry() != nullptr ||
                            (code->GetVMBuffer() != nullptr && code->GetVMBuffer()->GetSize() == 0))) {
        // Returns before the argument slots are touched and leaves result unwritten.
        return true;
    }
    if (argc < 0) argc = 0;
    if (argc > SCRIPT_ARGUMENT_SLOTS) argc = SCRIPT_ARGUMENT_SLOTS;

    Value saved[SCRIPT_ARGUMENT_SLOTS];
    // A byte copy sets the caller's slots aside without duplicating what they refer to; the same
    // bytes go back at the end.
    memcpy(static_cast<void*>(saved), Variable_Arguments, sizeof saved);
    int savedUsed = Variable_ArgumentsUsed;
    // argument_count reads the callee's count, whichever engine made the call.
    int savedCount = Variable_ArgumentCount;
    Variable_ArgumentCount = argc;
    // Compiled game code gets pointers to every slot.
    Variable_ArgumentsUsed = code != nullptr ? argc : SCRIPT_ARGUMENT_SLOTS;
    for (int i = 0; i < SCRIPT_ARGUMENT_SLOTS; i++) {
        Variable_Arguments[i] = Value();
        // args is read only below argc, so it may be null for a call without arguments. It must
        // not point into Variable_Arguments, because each slot is emptied before its argument is
        // copied.
        if (i < argc) Value_Copy(&Variable_Arguments[i], &args[i]);
    }

    bool ok = true;
    if (code != nullptr) {
        ok = Code_ExecuteValue(self, other, code, result);
        if (!ok) {
            // The error names the script it happened in.
            char text[1024];
            // Built in a local buffer first, since the old error text is an input and can be freed
            // only afterwards.
            snprintf(text, sizeof text, "In script %s:\n%s", Script_GetName(index),
                     Code_ErrorText != nullptr ? Code_ErrorText : "");
            MemoryManager::Free(Code_ErrorText);
            Code_ErrorText = String_Duplicate(text);
        }
    } else if (script->GetCompiledRow() != nullptr && script->GetCompiledRow()->function != nullptr) {
        // Slots from argc upwards hold empty values, so every pointer handed over is valid.
        Value* pointers[SCRIPT_ARGUMENT_SLOTS];
        for (int i = 0; i < SCRIPT_ARGUMENT_SLOTS; i++) pointers[i] = &Variable_Arguments[i];
        reinterpret_cast<TCompiledScript>(reinterpret_cast<void (*)()>(script->GetCompiledRow()->function))(
            self, other, result, argc, pointers);
    }

    // Releases the callee's values before the saved bytes overwrite them; otherwise what they hold
    // would leak.
    for (int i = 0; i < SCRIPT_ARGUMENT_SLOTS; i++) Value_Free(&Variable_Arguments[i]);
    memcpy(static_cast<void*>(Variable_Arguments), saved, sizeof saved);
    Variable_ArgumentsUsed = savedUsed;
    Variable_ArgumentCount = savedCount;
    return ok;
}

bool Script_Exists(int index)
{
    return Script_Get(index) != nullptr;
}

const char* Script_GetName(int index)
{
    CScript* script = Script_Get(index);
    // A script that exists but has no name gives "<undefined>" too.
    return script != nullptr && script->GetName() != nullptr ? script->GetName() : "<undefined>";
}

int Script_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < s_Count; i++) {
        if (s_Scripts[i] != nullptr && s_Names[i] != nullptr && strcmp(s_Names[i], name) == 0) return i;
    }
    return -1;
}

int Script_GetCount()
{
    return s_Count;
}

void Script_Init()
{
    // Goes first because it needs both arrays to find the scripts and names it releases.
    Resize(0);
    MemoryManager::Free(s_Scripts);
    MemoryManager::Free(s_Names);
    s_Scripts = nullptr;
    s_Names = nullptr;
    s_Count = s_Capacity = 0;
    ScriptsChanged();
}

void Script_FreeAll()
{
    Script_Init();
}
