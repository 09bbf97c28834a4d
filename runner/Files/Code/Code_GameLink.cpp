// Code_GameLink: the narrow interface between the compiled game and the runner: the link block, builtin
// and script calls by index, and the iterators of the with-statement.
#include "Files/Code/Code_GameLink.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Script/Script_Main.h"
#include "Platform/List.h"
#include "Platform/MemoryManager.h"

SGameLink* Code_GameLink = nullptr;

SGameLinkFunction* GameLink_GetFunction(int codeIndex)
{
    if (Code_GameLink == nullptr || Code_GameLink->functions == nullptr) return nullptr;
    if (codeIndex < 0 || codeIndex >= Code_GameLink->functionCount) return nullptr;
    return &Code_GameLink->functions[codeIndex];
}

Value* GameLink_InstanceSlots(CInstance* inst)
{
    return inst != nullptr ? inst->GetSlots() : nullptr;
}

Value* GameLink_GlobalSlots()
{
    return GameLink_Globals != nullptr ? GameLink_Globals->values : nullptr;
}

int GameLink_GlobalVariableId(int slot)
{
    if (Code_GameLink == nullptr || Code_GameLink->variables == nullptr) return -1;
    if (slot < 0 || slot >= Code_GameLink->globalCount) return -1;
    int rows = 0;
    while (Code_GameLink->variables[rows] != nullptr) ++rows;
    int row = rows - Code_GameLink->globalCount + slot;
    return row >= 0 ? Code_GameLink->variables[row]->id : -1;
}

int GameLink_GlobalSlotOfId(int id)
{
    if (id < 0 || Code_GameLink == nullptr) return -1;
    for (int slot = 0; slot < Code_GameLink->globalCount; ++slot) {
        if (GameLink_GlobalVariableId(slot) == id) return slot;
    }
    return -1;
}

int GameLink_InstanceSlotOfId(int id)
{
    if (id < 0 || Code_GameLink == nullptr || Code_GameLink->variables == nullptr) return -1;
    int rows = 0;
    while (Code_GameLink->variables[rows] != nullptr) ++rows;
    const int first = rows - Code_GameLink->globalCount - Code_GameLink->instanceVariableCount;
    for (int slot = 0; slot < Code_GameLink->instanceVariableCount; ++slot) {
        if (first + slot >= 0 && Code_GameLink->variables[first + slot]->id == id) return slot;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------
// Calls by index
// ---------------------------------------------------------------------------------------------------

Value* Builtin_CallByIndex(CInstance* self, CInstance* other, Value* result, int argc, int builtinId,
                           Value** args)
{
    SBuiltinFunction* entry = Builtin_GetFunction(builtinId);
    if (entry == nullptr) {
        RuntimeError("Call to an unlinked builtin slot %d", builtinId);
        return result;
    }
    Value_Free(result);
    if (argc < 0) argc = 0;

    // The callee borrows bit copies of the arguments; their owners stay the caller's values. A call with
    // fewer arguments than the builtin reads gives it real 0 for the missing ones, so it never reads past
    // what it was given.
    constexpr int LOCAL_ARGS = 16;
    int slots = entry->argCount > argc ? entry->argCount : argc;
    // Raw room: every slot the call uses is written below, so the array is not cleared first (the game makes
    // thousands of these calls a frame).
    alignas(Value) unsigned char localRoom[LOCAL_ARGS * sizeof(Value)];
    Value* local = reinterpret_cast<Value*>(localRoom);
    Value* copies = local;
    if (slots > LOCAL_ARGS) {
        copies = static_cast<Value*>(
            MemoryManager::Alloc(static_cast<uint32_t>(slots * sizeof(Value)), __FILE__, __LINE__, false));
    }
    for (int i = 0; i < argc; ++i) memcpy(&copies[i], args[i], sizeof(Value));
    for (int i = argc; i < slots; ++i) new (&copies[i]) Value(Value_MakeReal(0.0));
    Builtin_SetCurrent(entry);
    entry->routine(result, self, other, argc, copies);
    if (copies != local) MemoryManager::Free(copies);
    return result;
}

Value* Script_CallByIndex(CInstance* self, CInstance* other, Value* result, int argc, int scriptIndex,
                          Value** args)
{
    Value_SetReal(result, 0.0);
    CScript* script = Script_Get(scriptIndex);
    SGameLinkFunction* row = script != nullptr ? script->GetCompiledRow() : nullptr;
    if (row == nullptr || row->function == nullptr) return result;
    // Script rows are stored as event functions; the generic function type carries them across.
    reinterpret_cast<TCompiledScript>(reinterpret_cast<void (*)()>(row->function))(self, other, result, argc, args);
    return result;
}

// ---------------------------------------------------------------------------------------------------
// The with-set
// ---------------------------------------------------------------------------------------------------

namespace {

List<CInstance>* s_WithSet = nullptr;

// The iterator's array for a list of instances in visiting order reversed: entry 0 is null, entry k the
// instance before the last; self takes the last.
int FillIterator(SWithIterator* it, CInstance** self, CInstance** other, CInstance* const* items, int count)
{
    it->array = static_cast<CInstance**>(
        MemoryManager::Alloc(static_cast<uint32_t>(count * sizeof(CInstance*)), __FILE__, __LINE__, true));
    it->array[0] = nullptr;
    for (int i = 1; i < count; ++i) it->array[i] = items[i - 1];
    it->end = it->array + count;
    *self = items[count - 1];
    *other = it->savedSelf;
    return count;
}

// A one-entry array for the targets that run the body once.
void SingleIterator(SWithIterator* it)
{
    it->array = static_cast<CInstance**>(MemoryManager::Alloc(sizeof(CInstance*), __FILE__, __LINE__, true));
    it->array[0] = nullptr;
    it->end = it->array + 1;
}

// Instances in the order they are first added, each once. A table of the pointers (open addressing, at
// most half full) keeps the test for a repeat constant-time, so a with over many instances stays linear.
class CUniqueInstances {
public:
    ~CUniqueInstances()
    {
        MemoryManager::Free(m_items);
        MemoryManager::Free(m_table);
    }

    void Add(CInstance* inst)
    {
        if (2 * (m_count + 1) > m_tableSize) Rehash();
        size_t mask = size_t(m_tableSize - 1);
        size_t at = Home(inst, mask);
        while (m_table[at] != nullptr) {
            if (m_table[at] == inst) return;
            at = (at + 1) & mask;
        }
        m_table[at] = inst;
        m_items[m_count++] = inst;
    }

    int Count() const { return m_count; }
    CInstance* const* Items() const { return m_items; }

    // Empties the set for its next use, clearing only the entries it wrote: its storage stays.
    void Clear()
    {
        size_t mask = size_t(m_tableSize - 1);
        for (int i = 0; i < m_count; ++i) {
            size_t at = Home(m_items[i], mask);
            while (m_table[at] != m_items[i]) at = (at + 1) & mask;
            m_table[at] = nullptr;
        }
        m_count = 0;
    }

private:
    // The place in a table of mask + 1 places where the search for an instance starts.
    static size_t Home(const CInstance* inst, size_t mask)
    {
        return (reinterpret_cast<uintptr_t>(inst) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
    }

    void Rehash()
    {
        int size = m_tableSize == 0 ? 64 : m_tableSize * 2;
        MemoryManager::Free(m_table);
        m_table = static_cast<CInstance**>(
            MemoryManager::Alloc(static_cast<uint32_t>(size) * sizeof(CInstance*), __FILE__, __LINE__, true));
        MemoryManager::ReAllocTyped(&m_items, static_cast<uint32_t>(size / 2) * sizeof(CInstance*), __FILE__, __LINE__);
        m_tableSize = size;
        size_t mask = size_t(size - 1);
        for (int i = 0; i < m_count; ++i) {
            size_t at = Home(m_items[i], mask);
            while (m_table[at] != nullptr) at = (at + 1) & mask;
            m_table[at] = m_items[i];
        }
    }

    CInstance** m_items = nullptr;
    CInstance** m_table = nullptr;
    int m_count = 0;
    int m_tableSize = 0;
};

void AddPendingOfObject(const List<CInstance>& pending, int target, CUniqueInstances* set)
{
    for (int i = 0; i < pending.GetCount(); ++i) {
        CInstance* inst = pending.Get(i);
        if (inst->IsLive() && inst->GetObjectIndex() == target) set->Add(inst);
    }
}

}  // namespace

void WithSet_Create()
{
    if (s_WithSet == nullptr) s_WithSet = new List<CInstance>();
}

void WithSet_Clear()
{
    if (s_WithSet != nullptr) s_WithSet->Clear();
}

void WithSet_Add(CInstance* inst)
{
    WithSet_Create();
    s_WithSet->AddUnique(inst);
}

bool WithSet_TestAndAdd(CInstance* inst)
{
    WithSet_Create();
    int before = s_WithSet->GetCount();
    s_WithSet->AddUnique(inst);
    return s_WithSet->GetCount() == before;
}

void WithSet_Free()
{
    delete s_WithSet;
    s_WithSet = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The with-iterator
// ---------------------------------------------------------------------------------------------------

int WithIterator_Begin(SWithIterator* it, CInstance** self, CInstance** other, int target)
{
    it->savedSelf = *self;
    it->savedOther = *other;
    it->array = nullptr;
    it->end = nullptr;

    switch (target) {
    case -7:
    case -5:
    case -4:
        return -1;
    case -1:
    case -6:
        SingleIterator(it);
        *other = it->savedSelf;
        return 1;
    case -2:
        SingleIterator(it);
        *self = it->savedOther;
        *other = it->savedSelf;
        return 1;
    case -3: {
        if (Run_Room == nullptr) return 0;
        List<CInstance> live;
        for (CInstance* inst = Run_Room->GetActiveList()->GetHead(); inst != nullptr; inst = inst->GetListNext()) {
            if (inst->IsLive()) live.AddUnique(inst);
        }
        if (live.GetCount() == 0) return 0;
        CInstance** items = static_cast<CInstance**>(MemoryManager::Alloc(
            static_cast<uint32_t>(live.GetCount() * sizeof(CInstance*)), __FILE__, __LINE__, false));
        for (int i = 0; i < live.GetCount(); ++i) items[i] = live.Get(i);
        int count = FillIterator(it, self, other, items, live.GetCount());
        MemoryManager::Free(items);
        return count;
    }
    default:
        break;
    }

    if (target >= INSTANCE_ID_FIRST) {
        CInstance* inst = CInstance::FindByID(target);
        if (inst == nullptr || !inst->IsLive()) return 0;
        SingleIterator(it);
        *self = inst;
        *other = it->savedSelf;
        return 1;
    }
    if (target < 0) return 0;
    CObject* object = Object_FindByIndex(target);
    if (object == nullptr) return 0;

    // The with-set is left empty, as it was when the instances were gathered in it.
    WithSet_Create();
    WithSet_Clear();
    // One set serves every with over an object (nothing here runs another), so that a with inside a loop
    // allocates its table once rather than at every start.
    static CUniqueInstances* s_found = new CUniqueInstances();
    CUniqueInstances& found = *s_found;
    found.Clear();
    SLinkedListIterator<CInstance> walk = CObject_GetRecursiveInstanceIterator(object);
    for (CInstance* inst = walk.Current(); inst != nullptr; inst = walk.Next()) {
        if (inst->IsLive()) found.Add(inst);
    }
    AddPendingOfObject(Run_ChangedObjectList, target, &found);
    AddPendingOfObject(Run_ActivationList, target, &found);
    int count = found.Count();
    if (count == 0) return 0;
    FillIterator(it, self, other, found.Items(), count);
    return count;
}

bool WithIterator_Next(SWithIterator* it, CInstance** self)
{
    if (it->array == nullptr || it->end <= it->array) return false;
    --it->end;
    if (*it->end == nullptr) return false;
    *self = *it->end;
    return true;
}

void WithIterator_End(SWithIterator* it, CInstance** self, CInstance** other)
{
    MemoryManager::Free(it->array);
    it->array = nullptr;
    it->end = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}
