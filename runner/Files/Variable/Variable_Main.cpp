// Variable_Main: variable storage (one scope's user variables keyed by id) and the process-wide access
// status flags.
#include "Files/Variable/Variable_Main.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Option/Option_Main.h"
#include "Platform/MemoryManager.h"

// Stores script variables by id in lists of slots, each slot linked twice: into one of 64 bucket
// chains for lookup, and into a newest-first list for clearing. Reads and writes start with Find;
// a write to a missing id goes on to Insert, which takes its slot from a free list shared by all
// lists. Clearing gives slots back and moves the epoch on, so that a holder of a slot pointer
// knows to look it up again. Saving and printing both consult one table of secret ids, and a saved
// record names its variables, which Load turns back into ids.
bool Variable_IndexError = false;
uint64_t Variable_SlotEpoch = 0;
bool Variable_NotFound = false;

namespace {

// Released slots wait here for the next list that needs one; they are never returned to the heap.
SVariableSlot* s_FreeSlots = nullptr;

SVariableSlot* VariableSlot_Alloc(int id)
{
    SVariableSlot* slot = s_FreeSlots;
    if (slot != nullptr) {
        // A recycled slot still carries an old list link here; Insert sets both links before the
        // slot is used.
        s_FreeSlots = slot->listNext;
    } else {
        slot = new SVariableSlot;
        slot->chainNext = nullptr;
        slot->listNext = nullptr;
    }
    slot->id = id;
    // Plain assignment releases nothing, so a slot must have had its value freed before it reached
    // the free list, as Clear does.
    slot->value = Value();
    return slot;
}

}  // namespace

CVariableList::CVariableList() : m_buckets{}, m_head(nullptr), m_count(0) {}

CVariableList::~CVariableList()
{
    Clear();
}

void CVariableList::Clear()
{
    // An empty list has empty buckets: a script's locals are cleared on every return, mostly empty.
    if (m_head == nullptr) return;
    ++Variable_SlotEpoch;
    for (SVariableSlot* slot = m_head; slot != nullptr;) {
        // The next slot is read first because listNext is about to become the free list's link.
        SVariableSlot* next = slot->listNext;
        Value_Free(&slot->value);
        slot->chainNext = nullptr;
        slot->listNext = s_FreeSlots;
        s_FreeSlots = slot;
        slot = next;
    }
    // The chains still point at slots now on the free list, so every head must be emptied before
    // the next Find.
    memset(m_buckets, 0, sizeof m_buckets);
    m_head = nullptr;
    m_count = 0;
}

SVariableSlot* CVariableList::Find(int id) const
{
    // The unsigned cast keeps the index in range for a negative id: -1 becomes 4294967295 and
    // lands in bucket 63, where a signed remainder would give -1.
    for (SVariableSlot* s = m_buckets[static_cast<uint32_t>(id) % BUCKETS]; s != nullptr; s = s->chainNext) {
        if (s->id == id) return s;
    }
    return nullptr;
}

// The caller must know that the id is absent: there is no check, and a second slot for one id
// would hide the older one from Find. The new slot becomes the head of both its chain and the
// list, so ids 1 and 65, inserted in that order, sit in bucket 1 as 65, 1.
SVariableSlot* CVariableList::Insert(int id)
{
    SVariableSlot* slot = VariableSlot_Alloc(id);
    SVariableSlot** bucket = &m_buckets[static_cast<uint32_t>(id) % BUCKETS];
    slot->chainNext = *bucket;
    *bucket = slot;
    slot->listNext = m_head;
    m_head = slot;
    ++m_count;
    return slot;
}

void CVariableList::SetValue(int id, int arrayIndex, const Value* in)
{
    // Cleared first so that the flag tells only of this access, not of an earlier one.
    Variable_IndexError = false;
    SVariableSlot* slot = Find(id);
    if (slot == nullptr) slot = Insert(id);
    Value_SetArrayElement(&slot->value, in, arrayIndex);
}

bool CVariableList::GetValue(int id, int arrayIndex, Value* out)
{
    Variable_IndexError = false;
    Variable_NotFound = false;
    SVariableSlot* slot = Find(id);
    if (slot != nullptr) return Value_GetArrayElement(out, &slot->value, arrayIndex);
    if (g_GameOptions.variableErrors) {
        *out = Value_MakeReal(VARIABLE_MISSING_MARKER);
        return false;
    }
    *out = Value_MakeReal(0.0);
    return true;
}

bool CVariableList::Exists(int id) const
{
    return Find(id) != nullptr;
}

void CVariableList::Ensure(int id)
{
    if (Find(id) == nullptr) Insert(id);
}

void CVariableList::Copy(const CVariableList* src)
{
    // Clearing first would empty the source when a list is copied onto itself.
    if (src == this) return;
    Clear();
    // Insert adds at the chain head, so slots sharing a bucket end up in the reverse of the
    // source's order: 65, 1 becomes 1, 65.
    src->ForEach([this](const SVariableSlot* from) {
        SVariableSlot* to = Insert(from->id);
        Value_AssignReuse(&to->value, &from->value);
    });
}

// Releases the values but keeps the slots, so the ids still exist, the count stands and the epoch
// does not move.
void CVariableList::FreeValues()
{
    for (SVariableSlot* s = m_head; s != nullptr; s = s->listNext) Value_Free(&s->value);
}

// Secrets (keys, tokens, passwords) are never written to a saved game.
int CVariableList::SavedCount() const
{
    int count = 0;
    // Must leave out exactly the ids that Variable_SaveEntry skips, or the count written ahead of
    // the entries would not match them.
    ForEach([&count](const SVariableSlot* slot) { count += Variable_IsSecret(slot->id) ? 0 : 1; });
    return count;
}

void CVariableList::SaveEntries(IBuffer* buffer) const
{
    ForEach([buffer](const SVariableSlot* slot) { Variable_SaveEntry(buffer, slot->id, &slot->value); });
}

void CVariableList::Save(IBuffer* buffer) const
{
    buffer->WriteS32(SavedCount());
    SaveEntries(buffer);
}

void Variable_SaveEntry(IBuffer* buffer, int id, const Value* value)
{
    if (Variable_IsSecret(id)) return;
    buffer->WriteString(Variable_IdToName(id));
    Value_Serialise(value, buffer);
}

bool CVariableList::Load(IBuffer* buffer)
{
    Clear();
    // A count of zero or less reads no entries and still succeeds.
    int32_t count = buffer->ReadS32();
    for (int32_t i = 0; i < count; ++i) {
        char* name = buffer->ReadString();
        if (name == nullptr) return false;
        int id = Code_Variable_Find(name);
        bool ok;
        if (id >= 0) {
            SVariableSlot* slot = Insert(id);
            ok = Value_Deserialise(&slot->value, buffer);
        } else {
            g_Console.Output("WARNING: Load game failed to find variable \"%s\"\n", name);
            // The value of an unknown name must still be read, because the next entry starts where
            // it ends.
            Value skipped;
            ok = Value_Deserialise(&skipped, buffer);
            Value_Free(&skipped);
        }
        // Freed before the result is tested, so that a damaged value does not leak the name.
        MemoryManager::Free(name);
        if (!ok) return false;
    }
    return true;
}

void CVariableList::Print(tagIConsole* console) const
{
    ForEach([console](const SVariableSlot* slot) { Variable_PrintSlot(console, slot); });
}

namespace {

int32_t* s_SecretIds = nullptr;
int s_SecretCount = 0;

}  // namespace

void Variable_MarkSecret(int id)
{
    // Keeps each id in the table once, however often it is marked.
    if (Variable_IsSecret(id)) return;
    MemoryManager::ReAllocTyped(&s_SecretIds, uint32_t(sizeof(int32_t) * (s_SecretCount + 1)), __FILE__, __LINE__);
    s_SecretIds[s_SecretCount++] = id;
}

bool Variable_IsSecret(int id)
{
    for (int i = 0; i < s_SecretCount; ++i) {
        if (s_SecretIds[i] == id) return true;
    }
    return false;
}

void Variable_PrintSlot(tagIConsole* console, const SVariableSlot* slot)
{
    console->Output("%s(%d) = ", Variable_IdToName(slot->id), slot->id);
    if (Variable_IsSecret(slot->id)) {
        console->Output("<hidden>");
    } else {
        Value_Print(console, &slot->value);
    }
    console->Output("\n");
}

namespace {

// The blocks being printed, so that an array that holds itself prints as an array without rows there.
void PrintValue(tagIConsole* console, const Value* v, std::vector<const ValueArray*>& path)
{
    constexpr int SHOWN = 30;
    switch (v->kind) {
    case VALUE_REAL: {
        double d = v->real;
        // Whole numbers that fit 32 bits print without decimals: 3.0 gives 3, while 2.5 gives
        // 2.500000. The range test keeps the cast defined; NaN fails the first comparison and
        // infinities fail the range, so both take the other branch.
        if (d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0) {
            console->Output("%d", static_cast<int>(d));
        } else {
            console->Output("%f", d);
        }
        break;
    }
    case VALUE_STRING: console->Output("\"%s\"", v->str != nullptr ? v->str : ""); break;
    case VALUE_ARRAY: {
        console->Output("{ ");
        const ValueArray* block = v->arr;
        // Only the blocks now open are on the path, so an array met twice side by side prints in
        // full both times, and one met inside itself prints as empty braces.
        if (block != nullptr && std::find(path.begin(), path.end(), block) == path.end()) {
            path.push_back(block);
            for (int r = 0; r < block->rowCount && r < SHOWN; ++r) {
                const ValueArrayRow& row = block->rows[r];
                console->Output("{ ");
                for (int c = 0; c < row.length && c < SHOWN; ++c) {
                    if (c > 0) console->Output(" ,");
                    PrintValue(console, &row.values[c], path);
                }
                if (row.length > SHOWN) console->Output(" ... ");
                console->Output("},  ");
            }
            if (block->rowCount > SHOWN) console->Output(" ... ");
            // Popped once its rows are done, so that a later sibling may show the same block
            // again.
            path.pop_back();
        }
        console->Output(" }");
        break;
    }
    case VALUE_INT64: console->Output("%lld", static_cast<long long>(v->i64)); break;
    case VALUE_INT32: console->Output("%d", v->i32); break;
    case VALUE_UNDEFINED: console->Output("undefined"); break;
    case VALUE_PTR: console->Output("%p", v->ptr); break;
    default: break;
    }
}

}  // namespace

void Value_Print(tagIConsole* console, const Value* v)
{
    std::vector<const ValueArray*> path;
    PrintValue(console, v, path);
}
