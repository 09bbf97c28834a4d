// Runner_Code: the code tables of the data file (CODE, VARI, FUNC, STRG), the linking of bytecode references
// to runtime ids, and the binding of the compiled game's link block by name.
#include "Files/Runner/Runner_Code.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/Value.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

SCodeTables g_CodeTables = {};
SGameGlobals* GameLink_Globals = nullptr;

namespace {

constexpr uint32_t RECORD_SIZE = 12;
constexpr uint32_t VARIABLE_MASK = 0x1FFFFFFFu;  // the low 29 bits; the top 3 belong to the instruction

// Follows a chain of count occurrences from first: each operand word (4 bytes after its occurrence)
// holds the distance to the next occurrence and receives the id. A chain that leaves the file is damage.
bool PatchChain(const char* kind, const char* name, uint32_t count, uint32_t first, int32_t id, bool variable)
{
    if (count == 0) return true;
    uint8_t* data = g_LoadedGame.data;
    uint32_t size = g_LoadedGame.size;
    int64_t position = first;
    for (uint32_t i = 0; i < count; i++) {
        if (position <= 0 || position + 8 > int64_t(size)) {
            return DataFile_Damaged("%s %s: occurrence %u lies outside the file", kind, name, i);
        }
        uint8_t* operand = data + position + 4;
        uint32_t word = DataFile_U32(operand);
        int64_t delta;
        if (variable) {
            // The low 29 bits are a signed distance.
            delta = int32_t(word << 3) >> 3;
            word = (word & ~VARIABLE_MASK) | (uint32_t(id) & VARIABLE_MASK);
        } else {
            delta = int32_t(word);
            word = uint32_t(id);
        }
        // A word that already holds its id and leads to itself is all that the rest of the count would
        // patch again: the chain ends here as it would after its last occurrence.
        if (delta == 0 && word == DataFile_U32(operand)) break;
        for (int b = 0; b < 4; b++) operand[b] = uint8_t(word >> (8 * b));
        position += delta;
    }
    return true;
}

// Walks the 12-byte records {name, count, first occurrence} of VARI or FUNC.
template <typename Resolve>
bool LinkNames(const char* kind, const uint8_t* body, uint32_t length, bool variable, Resolve resolve)
{
    for (uint32_t at = 0; at + RECORD_SIZE <= length; at += RECORD_SIZE) {
        uint32_t nameOffset = DataFile_U32(body + at);
        const char* name = DataFile_Text(nameOffset, kind);
        if (DataFile_HasFault()) return false;
        // A record without a name (offset 0) has nothing to look up: the chunk itself is damaged. An empty
        // name is a name like any other.
        if (name == nullptr) {
            return DataFile_Damaged("record %u of the %s chunk has no name", at / RECORD_SIZE, kind);
        }
        int32_t id = resolve(name);
        if (id < 0) {
            // The report is cut to its buffer's size, however long the name.
            char message[1024];
            snprintf(message, sizeof message, "Error on load\nUnable to find %s %s\n",
                     variable ? "variable" : "function", name);
            if (!Run_ChainedGame) return DataFile_LoadError("%s", message);
            // A chained game ends in order: the message, the end requested, and the name's occurrences get
            // -1 while the rest is linked.
            ShowErrorMessage(message, true);
            Game_End();
            id = -1;
        }
        if (!PatchChain(kind, name, DataFile_U32(body + at + 4), DataFile_U32(body + at + 8), id, variable)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Code_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "CODE")) return false;
    Code_HasBytecode = true;
    g_CodeTables.count = int32_t(count);
    g_CodeTables.offsets = list;
    return true;
}

bool Code_Walk(const uint8_t* body, uint32_t length, const uint8_t*)
{
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "CODE")) return false;
    for (uint32_t k = 0; k < count; k++) {
        uint32_t offset = DataFile_U32(list + 4 * k);
        if (offset == 0) continue;
        const uint8_t* entry = DataFile_At(offset, 8, "CODE entry");
        if (entry == nullptr) return false;
        // Instruction by instruction: the word, and its operand when the opcode has bit 0x40. Nothing is
        // changed; only a word that would lie past the end of the file is not read.
        uint64_t at = uint64_t(offset) + 8;
        const uint64_t end = at + DataFile_U32(entry + 4);
        while (at < end) {
            if (at + 4 > g_LoadedGame.size) {
                return DataFile_Damaged("CODE entry %u runs past the end of the file at byte %llu", k,
                                        static_cast<unsigned long long>(at - offset - 8));
            }
            at += uint64_t(VMInstruction_Size(g_LoadedGame.data + at));
        }
    }
    return true;
}

bool Code_EntryBytecode(int index, const uint8_t** bytes, uint32_t* size, const char** name)
{
    if (g_CodeTables.offsets == nullptr || index < 0 || index >= g_CodeTables.count) return false;
    const uint64_t fileSize = g_LoadedGame.size;
    uint32_t offset = DataFile_U32(g_CodeTables.offsets + 4 * index);
    if (offset == 0 || uint64_t(offset) + 8 > fileSize) return false;
    const uint8_t* entry = g_LoadedGame.data + offset;
    uint32_t length = DataFile_U32(entry + 4);
    if (length > uint32_t(INT32_MAX) || uint64_t(offset) + 8 + length > fileSize) return false;
    uint32_t nameOffset = DataFile_U32(entry);
    const char* text = nullptr;
    if (nameOffset != 0 && nameOffset < fileSize &&
        std::memchr(g_LoadedGame.data + nameOffset, 0, size_t(fileSize - nameOffset)) != nullptr) {
        text = reinterpret_cast<const char*>(g_LoadedGame.data + nameOffset);
    }
    *bytes = entry + 8;
    *size = length;
    *name = text;
    return true;
}

bool Code_VerifyEntries()
{
    for (int32_t k = 0; k < g_CodeTables.count; k++) {
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        const char* name = nullptr;
        if (!Code_EntryBytecode(k, &bytes, &size, &name) || size == 0) continue;
        // A view for the check alone: the code objects made from the entry later check their own.
        VMBuffer view;
        view.m_data = const_cast<uint8_t*>(bytes);
        view.m_size = int32_t(size);
        char reason[160];
        if (VM_Verify(&view, reason, sizeof reason)) continue;
        if (name == nullptr) return DataFile_Damaged("CODE entry %d: %s", k, reason);
        return DataFile_Damaged("CODE entry %d (%s): %s", k, name, reason);
    }
    return true;
}

bool VARI_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    return LinkNames("VARI", body, length, true, [](const char* name) { return Variable_NameToId(name); });
}

bool FUNC_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    return LinkNames("FUNC", body, length, false, [](const char* name) {
        int id = -1;
        Function_FindId(name, &id);
        return id;
    });
}

bool STRG_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!Chunk_OffsetList(body, length, &count, &list, "STRG")) return false;
    g_CodeTables.strings = list;
    g_CodeTables.stringCount = count;
    return true;
}

const char* Code_GetString(uint32_t index)
{
    if (g_CodeTables.strings == nullptr || index >= g_CodeTables.stringCount) return nullptr;
    uint32_t entry = DataFile_U32(g_CodeTables.strings + 4 * index);
    if (entry == 0 || entry > UINT32_MAX - 4) return nullptr;
    return DataFile_Text(entry + 4, "STRG entry");
}

void GameLink_AllocGlobals()
{
    if (GameLink_Globals != nullptr || Code_GameLink == nullptr || Code_GameLink->globalCount < 1) return;
    GameLink_Globals = static_cast<SGameGlobals*>(MemoryManager::Alloc(sizeof(SGameGlobals), __FILE__, __LINE__, true));
    GameLink_Globals->count = Code_GameLink->globalCount;
    // All bytes zero: every global starts as real 0.
    GameLink_Globals->values = static_cast<Value*>(
        MemoryManager::Alloc(uint32_t(Code_GameLink->globalCount) * sizeof(Value), __FILE__, __LINE__, true));
}

void GameLink_Bind()
{
    if (Code_GameLink == nullptr) return;
    if (Code_GameLink->variables != nullptr) {
        for (SGameLinkVariable** v = Code_GameLink->variables; *v != nullptr; ++v) {
            (*v)->id = Variable_NameToId((*v)->name);
        }
    }
    if (Code_GameLink->builtins != nullptr) {
        for (SGameLinkBuiltin** b = Code_GameLink->builtins; *b != nullptr; ++b) {
            int id = -1;
            Function_FindId((*b)->name, &id);
            (*b)->slot = id;
        }
    }
}

void Code_FreeTables()
{
    if (GameLink_Globals != nullptr) {
        for (int i = 0; i < GameLink_Globals->count; i++) Value_Free(&GameLink_Globals->values[i]);
        MemoryManager::Free(GameLink_Globals->values);
        MemoryManager::Free(GameLink_Globals);
        GameLink_Globals = nullptr;
    }
    g_CodeTables = {};
    // The next game read says again whether it carries bytecode.
    Code_HasBytecode = false;
}
