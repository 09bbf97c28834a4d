// Support_Data_Structures: the ds containers (stack, queue, list, map, priority queue, grid), their id tables, their comparison
// of values and their text forms, and the services through which runner code builds result maps and drives
// containers by id.
#include "Files/Support/Support_Data_Structures.h"

#include "Files/Base/Hash.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------------------------------

double g_DsPrecision = 0.00000001;

SDsTable<CDS_Map> g_DsMaps;
SDsTable<CDS_List> g_DsLists;
SDsTable<CDS_Stack> g_DsStacks;
SDsTable<CDS_Queue> g_DsQueues;
SDsTable<CDS_Grid> g_DsGrids;
SDsTable<CDS_Priority> g_DsPriorities;

namespace {

const char* const DS_FILE = "Support_Data_Structures";

// Storage of n values, grown (new slots real 0) through the memory manager.
void GrowValues(Value** items, int32_t slots)
{
    MemoryManager::ReAllocStorage(reinterpret_cast<void**>(items), uint32_t(slots) * sizeof(Value), DS_FILE, __LINE__);
}

// Number of values the storage block holds.
int32_t BlockSlots(const Value* items)
{
    return items != nullptr ? int32_t(MemoryManager::GetSize(items) / sizeof(Value)) : 0;
}

// Releases every value of a storage block (values past the count may still own texts) and frees it; only
// texts and arrays hold anything.
void FreeValues(Value** items)
{
    int32_t slots = BlockSlots(*items);
    // A count of the texts and arrays first, without branches (their kinds are 1 and 2), and the releases
    // only where there are any.
    static_assert(VALUE_STRING == 1 && VALUE_ARRAY == 2, "texts and arrays are the kinds 1 and 2");
    uint32_t holding = 0;
    for (int32_t i = 0; i < slots; ++i) holding += (Value_GetKind(&(*items)[i]) - 1u) < 2u;
    for (int32_t i = 0; holding != 0 && i < slots; ++i) {
        uint32_t kind = Value_GetKind(&(*items)[i]);
        if (kind == VALUE_STRING || kind == VALUE_ARRAY) Value_Free(&(*items)[i]);
    }
    MemoryManager::Free(*items);
    *items = nullptr;
}

// True when every value of the run is a real without marks (a kind word of 0): such values hold nothing
// and name no nested container, so clearing them needs no look at each.
bool AllPlainReals(const Value* items, int32_t count)
{
    uint32_t kinds = 0;
    for (int32_t i = 0; i < count; ++i) kinds |= items[i].kind;
    return kinds == VALUE_REAL;
}

// Ids of the nested containers that a cleared container marked, destroyed only after the container itself
// has let go of its entries: a container that marks itself, directly or through others, may be destroyed
// by that walk and must not be touched again.
struct SNestedIds {
    int32_t* ids = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Note(const Value* v)
    {
        if ((v->kind & 0xFFFFu) != VALUE_REAL || (v->kind & DS_MARKS) == 0) return;
        if (count >= capacity) {
            capacity = capacity * 2 + 8;
            MemoryManager::ReAllocTyped(&ids, uint32_t(capacity) * sizeof(int32_t) * 2, DS_FILE, __LINE__);
        }
        // The id and both of its marks.
        ids[2 * count] = Real_ToInt32(v->real);
        ids[2 * count + 1] = int32_t((v->kind & DS_MARKS) >> 30);
        ++count;
    }

    // A map mark naming a live map destroys that map. A list mark destroys its list when there is no map
    // mark or, with listAfterDeadMap, when the map mark names no live map.
    void DestroyAll(bool listAfterDeadMap)
    {
        constexpr int32_t LIST = int32_t(DS_MARK_LIST >> 30), MAP = int32_t(DS_MARK_MAP >> 30);
        for (int32_t i = 0; i < count; ++i) {
            int32_t id = ids[2 * i], marks = ids[2 * i + 1];
            if ((marks & MAP) != 0 && g_DsMaps.Get(id) != nullptr) {
                g_DsMaps.Destroy(id);
            } else if ((marks & LIST) != 0 && ((marks & MAP) == 0 || listAfterDeadMap)) {
                g_DsLists.Destroy(id);
            }
        }
        MemoryManager::Free(ids);
        ids = nullptr;
        count = capacity = 0;
    }
};

// The hex text of a stream's bytes becomes the text of the result string.
void StreamToResult(MemoryStream* stream, Value* result)
{
    char* text = nullptr;
    stream->ToHexString(&text);
    Value_SetStringOwned(result, text);
}

// A count read from a text is usable only when that many values can still follow in the bytes (each value
// takes at least its 4-byte kind word); anything else is refused before any storage is sized by it.
bool CountFits(MemoryStream* stream, int32_t count)
{
    if (count < 0) return false;
    int64_t remaining = int64_t(stream->GetSize()) - stream->GetPosition();
    return int64_t(count) * 4 <= remaining;
}

// A value read back from a text never keeps a list or map mark: its id would be 0, and clearing the
// container would then destroy whatever list 0 or map 0 happens to be.
void ReadElement(Value* target, MemoryStream* stream, bool legacy)
{
    DsReadValue(target, stream, legacy);
    if (target->kind & DS_MARKS) target->kind &= ~DS_MARKS;
}

// Where a walk over a nested array stands: the block, its row, and the element next in that row (-1 before
// the row is opened). The text forms walk arrays on a stack of these rather than on the call stack, so that
// arrays nest as deep as a script builds them or a text holds them.
struct SArrayFrame {
    ValueArray* block;
    int32_t row;
    int32_t column;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Id tables
// ---------------------------------------------------------------------------------------------------

void Ds_ReportBadId()
{
    ShowErrorReport("Data structure with index does not exist.", false);
}

template <typename T>
int32_t SDsTable<T>::AllocIndex()
{
    for (int32_t i = 0; i < count; ++i) {
        if (slots[i] == nullptr) return i;
    }
    if (count >= capacity) {
        MemoryManager::ReAllocTyped(&slots, uint32_t(count + 16) * sizeof(T*), DS_FILE, __LINE__);
        capacity = count + 16;
    }
    return count++;
}

template <typename T>
void SDsTable<T>::Destroy(int32_t id)
{
    T* container = Get(id);
    if (container == nullptr) return;
    slots[id] = nullptr;
    delete container;
}

template struct SDsTable<CDS_Map>;
template struct SDsTable<CDS_List>;
template struct SDsTable<CDS_Stack>;
template struct SDsTable<CDS_Queue>;
template struct SDsTable<CDS_Grid>;
template struct SDsTable<CDS_Priority>;

int DsListAllocIndex() { return g_DsLists.AllocIndex(); }
int DsMapAllocIndex() { return g_DsMaps.AllocIndex(); }

CDS_Stack** DsGetStackPool(int* outCount)
{
    *outCount = g_DsStacks.count;
    return g_DsStacks.slots;
}

CDS_Queue** DsGetQueuePool(int* outCount)
{
    *outCount = g_DsQueues.count;
    return g_DsQueues.slots;
}

CDS_Priority** DsGetPriorityPool(int* outCount)
{
    *outCount = g_DsPriorities.count;
    return g_DsPriorities.slots;
}

CDS_Grid** DsGetGridPool(int* outCount)
{
    *outCount = g_DsGrids.count;
    return g_DsGrids.slots;
}

bool DsExists(int32_t id, int kind)
{
    switch (kind) {
    case DS_KIND_MAP: return g_DsMaps.Get(id) != nullptr;
    case DS_KIND_LIST: return g_DsLists.Get(id) != nullptr;
    case DS_KIND_STACK: return g_DsStacks.Get(id) != nullptr;
    case DS_KIND_QUEUE: return g_DsQueues.Get(id) != nullptr;
    case DS_KIND_GRID: return g_DsGrids.Get(id) != nullptr;
    case DS_KIND_PRIORITY: return g_DsPriorities.Get(id) != nullptr;
    default: return false;
    }
}

namespace {

template <typename T>
void FreeTable(SDsTable<T>& table)
{
    for (int32_t i = 0; i < table.count; ++i) table.Destroy(i);
    MemoryManager::Free(table.slots);
    table.slots = nullptr;
    table.capacity = 0;
    table.count = 0;
}

}  // namespace

void Ds_FreeAll()
{
    FreeTable(g_DsMaps);
    FreeTable(g_DsLists);
    FreeTable(g_DsStacks);
    FreeTable(g_DsQueues);
    FreeTable(g_DsGrids);
    FreeTable(g_DsPriorities);
}

// ---------------------------------------------------------------------------------------------------
// Comparison and ids
// ---------------------------------------------------------------------------------------------------

int DsValueCompare(const Value* a, const Value* b)
{
    if (a->kind == VALUE_REAL && b->kind == VALUE_REAL) {
        float diff = float(a->real) - float(b->real);
        if (g_DsPrecision > std::fabs(double(diff))) return 0;
        return diff < 0.0f ? -1 : 1;
    }
    if (a->kind == VALUE_STRING && b->kind == VALUE_STRING) {
        if (a->str == nullptr || b->str == nullptr) return 1;
        int c = std::strcmp(a->str, b->str);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a->kind == VALUE_REAL) return -1;
    if (a->kind == VALUE_PTR && b->kind == VALUE_PTR) return a->ptr == b->ptr ? 0 : 1;
    return 1;
}

int32_t DsRoundIdSlow(const Value* arg)
{
    return Real_ToInt32(std::nearbyint(arg->real));
}

int32_t DsTruncId(const Value* arg)
{
    return Real_ToInt32(arg->real);
}

// ---------------------------------------------------------------------------------------------------
// Value encoding of the text forms
// ---------------------------------------------------------------------------------------------------

namespace {

void WriteScalar(MemoryStream* stream, const Value* value)
{
    stream->WriteInteger(int32_t(value->kind));
    if (value->kind == VALUE_REAL) {
        stream->WriteReal(value->real);
    } else if (value->kind == VALUE_STRING) {
        stream->WriteString(value->str);
    }
}

}  // namespace

// An array block met again inside itself is written as an array without rows, so that a block that holds
// itself ends its text.
void DsWriteValue(MemoryStream* stream, const Value* value)
{
    if (value->kind != VALUE_ARRAY) {
        WriteScalar(stream, value);
        return;
    }
    std::vector<SArrayFrame> walk;
    std::unordered_set<const ValueArray*> path;
    auto write = [&](const Value* v) {
        if (v->kind != VALUE_ARRAY) {
            WriteScalar(stream, v);
            return;
        }
        stream->WriteInteger(int32_t(v->kind));
        ValueArray* block = v->arr;
        if (block == nullptr || block->rowCount <= 0 || path.count(block) != 0) {
            stream->WriteInteger(0);
            return;
        }
        stream->WriteInteger(block->rowCount);
        path.insert(block);
        walk.push_back(SArrayFrame{block, 0, -1});
    };
    write(value);
    while (!walk.empty()) {
        SArrayFrame& at = walk.back();
        if (at.row >= at.block->rowCount) {
            path.erase(at.block);
            walk.pop_back();
            continue;
        }
        const ValueArrayRow& row = at.block->rows[at.row];
        if (at.column < 0) {
            stream->WriteInteger(row.length);
            at.column = 0;
        }
        if (at.column >= row.length) {
            ++at.row;
            at.column = -1;
            continue;
        }
        // Writing an array pushes a frame: at is not used after it.
        write(&row.values[at.column++]);
    }
}

namespace {

void ReadLegacyValue(Value* target, MemoryStream* stream, uint32_t kind)
{
    double real = stream->ReadReal();
    char* text = nullptr;
    stream->ReadString(&text);
    if (kind == VALUE_STRING) {
        Value_SetStringOwned(target, text);
    } else {
        MemoryManager::Free(text);
        // Any other legacy kind comes back as the real it carried.
        Value_SetReal(target, real);
    }
}

}  // namespace

// Counts are bounded by the bytes that remain (each row takes at least its 4-byte length, each value its
// 4-byte kind word), so a hostile text sizes nothing beyond what its own length allows.
void DsReadValue(Value* target, MemoryStream* stream, bool legacy)
{
    std::vector<SArrayFrame> walk;
    auto read = [&](Value* t) {
        Value_Free(t);
        uint32_t kind = uint32_t(stream->ReadInteger());
        t->kind = kind;
        switch (kind) {
        case VALUE_REAL:
            t->real = stream->ReadReal();
            break;
        case VALUE_STRING: {
            char* text = nullptr;
            stream->ReadString(&text);
            t->str = text;
            break;
        }
        case VALUE_ARRAY: {
            t->arr = nullptr;
            ValueArray* block = ValueArray_Create(t);
            t->arr = block;
            int32_t rows = stream->ReadInteger();
            if (!CountFits(stream, rows) || rows == 0) break;
            block->rows = static_cast<ValueArrayRow*>(
                MemoryManager::Alloc(uint32_t(rows) * sizeof(ValueArrayRow), DS_FILE, __LINE__, true));
            block->rowCount = rows;
            walk.push_back(SArrayFrame{block, 0, -1});
            break;
        }
        default:
            t->i64 = 0;
            break;
        }
    };
    if (legacy) {
        Value_Free(target);
        ReadLegacyValue(target, stream, uint32_t(stream->ReadInteger()));
        return;
    }
    read(target);
    while (!walk.empty()) {
        SArrayFrame& at = walk.back();
        if (at.row >= at.block->rowCount) {
            walk.pop_back();
            continue;
        }
        ValueArrayRow& row = at.block->rows[at.row];
        if (at.column < 0) {
            int32_t length = stream->ReadInteger();
            // A row longer than the bytes left ends the block's rows: the rest stay empty.
            if (!CountFits(stream, length)) {
                walk.pop_back();
                continue;
            }
            if (length > 0) {
                row.values = static_cast<Value*>(
                    MemoryManager::Alloc(uint32_t(length) * sizeof(Value), DS_FILE, __LINE__, true));
                row.length = length;
            }
            at.column = 0;
        }
        if (at.column >= row.length) {
            ++at.row;
            at.column = -1;
            continue;
        }
        // Reading an array pushes a frame: at and row are not used after it.
        read(&row.values[at.column++]);
    }
}

// ---------------------------------------------------------------------------------------------------
// Stack
// ---------------------------------------------------------------------------------------------------

CDS_Stack::~CDS_Stack()
{
    Clear();
}

void CDS_Stack::Push(const Value* v)
{
    if (m_count >= m_capacity) {
        GrowValues(&m_items, m_count + 16);
        m_capacity = m_count + 16;
    }
    Value_Copy(&m_items[m_count], v);
    ++m_count;
}

Value* CDS_Stack::Pop()
{
    if (m_count == 0) return nullptr;
    --m_count;
    return &m_items[m_count];
}

Value* CDS_Stack::Top()
{
    return m_count == 0 ? nullptr : &m_items[m_count - 1];
}

void CDS_Stack::Clear()
{
    FreeValues(&m_items);
    m_count = 0;
    m_capacity = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source)
{
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    if (BlockSlots(m_items) < source->m_capacity) GrowValues(&m_items, source->m_capacity);
    m_count = source->m_count;
    m_capacity = source->m_capacity > m_capacity ? source->m_capacity : m_capacity;
    for (int32_t i = 0; i < source->m_capacity; ++i) Value_Copy(&m_items[i], &source->m_items[i]);
}

void CDS_Stack::WriteToString(Value* result) const
{
    MemoryStream stream(0);
    stream.WriteInteger(DS_TEXT_STACK);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) DsWriteValue(&stream, &m_items[i]);
    StreamToResult(&stream, result);
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy)
{
    MemoryStream stream(0);
    stream.FromHexString(text);
    if (stream.ReadInteger() != DS_TEXT_STACK) return false;
    Clear();
    int32_t count = stream.ReadInteger();
    if (!CountFits(&stream, count)) return true;
    if (count > 0) GrowValues(&m_items, count);
    m_capacity = count;
    m_count = count;
    for (int32_t i = 0; i < count; ++i) ReadElement(&m_items[i], &stream, legacy);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Queue
// ---------------------------------------------------------------------------------------------------

CDS_Queue::~CDS_Queue()
{
    FreeValues(&m_items);
}

int32_t CDS_Queue::Allocated() const
{
    return BlockSlots(m_items);
}

void CDS_Queue::Reserve(int32_t slots)
{
    if (Allocated() < slots) GrowValues(&m_items, slots);
}

void CDS_Queue::Enqueue(const Value* v)
{
    if (m_tail >= m_capacity) {
        Reserve(m_tail + 16);
        m_capacity = m_tail + 16;
    }
    Value_Copy(&m_items[m_tail], v);
    ++m_tail;
}

Value* CDS_Queue::Dequeue()
{
    if (m_head == m_tail) return nullptr;
    Value* slot = &m_items[m_head];
    ++m_head;
    // The removed slot lies above what compaction rewrites, since head > tail / 2.
    if (m_head > 16 && m_head > m_tail / 2) {
        int32_t n = m_tail - m_head;
        for (int32_t i = 0; i < n; ++i) Value_Copy(&m_items[i], &m_items[m_head + i]);
        m_tail = n;
        m_head = 0;
    }
    return slot;
}

Value* CDS_Queue::Head()
{
    return m_head == m_tail ? nullptr : &m_items[m_head];
}

Value* CDS_Queue::Tail()
{
    return m_head == m_tail ? nullptr : &m_items[m_tail - 1];
}

void CDS_Queue::Clear()
{
    // Only the slots in use are released: slots beyond the capacity keep what they hold until they are
    // used again (or the queue goes).
    for (int32_t i = 0; i < m_capacity; ++i) Value_Free(&m_items[i]);
    m_head = 0;
    m_tail = 0;
    m_capacity = 0;
}

void CDS_Queue::Copy(const CDS_Queue* source)
{
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    Reserve(source->m_capacity);
    m_tail = source->m_tail;
    m_head = source->m_head;
    m_capacity = source->m_capacity;
    for (int32_t i = 0; i < source->m_capacity; ++i) Value_Copy(&m_items[i], &source->m_items[i]);
}

void CDS_Queue::WriteToString(Value* result) const
{
    MemoryStream stream(0);
    stream.WriteInteger(DS_TEXT_QUEUE);
    stream.WriteInteger(m_tail);
    stream.WriteInteger(m_head);
    stream.WriteInteger(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i) DsWriteValue(&stream, &m_items[i]);
    StreamToResult(&stream, result);
}

// Head and tail that do not satisfy 0 <= head <= tail <= slot count leave the queue empty (with the slots
// read), so that no later operation reaches outside the storage.
bool CDS_Queue::ReadFromString(const char* text, bool legacy)
{
    MemoryStream stream(0);
    stream.FromHexString(text);
    if (stream.ReadInteger() != DS_TEXT_QUEUE) return false;
    Clear();
    int32_t tail = stream.ReadInteger();
    int32_t head = stream.ReadInteger();
    int32_t slots = stream.ReadInteger();
    if (!CountFits(&stream, slots)) return true;
    Reserve(slots);
    m_capacity = slots;
    for (int32_t i = 0; i < slots; ++i) ReadElement(&m_items[i], &stream, legacy);
    if (head >= 0 && head <= tail && tail <= slots) {
        m_head = head;
        m_tail = tail;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// List
// ---------------------------------------------------------------------------------------------------

CDS_List::~CDS_List()
{
    // Plain reals hold nothing and mark nothing: their storage goes as it is.
    if (!AllPlainReals(m_items, m_count)) Clear();
    FreeValues(&m_items);
}

// Storage whose byte size would not fit in 32 bits is refused. The capacity follows the list's growth rule,
// while the block beneath it grows by at least half when it must grow, so that a list filled one add at a
// time is moved a few times only; the block's slots past the capacity stay real 0 until the capacity takes
// them.
bool CDS_List::Grow(int64_t slots)
{
    constexpr int64_t MAX_SLOTS = int64_t(INT32_MAX) / int64_t(sizeof(Value));
    if (slots < 0 || slots > MAX_SLOTS) return false;
    int32_t held = BlockSlots(m_items);
    if (slots > held) GrowValues(&m_items, int32_t(std::min(std::max(slots, int64_t(held) * 3 / 2), MAX_SLOTS)));
    if (slots > m_capacity) m_capacity = int32_t(slots);
    return true;
}

void CDS_List::AddSlow(const Value* v)
{
    if (m_count >= m_capacity) {
        int32_t step = m_capacity / 8;
        if (step < 16) step = 16;
        if (!Grow(int64_t(m_count) + step)) return;
    }
    Value_Copy(&m_items[m_count], v);
    ++m_count;
}

void CDS_List::Insert(int pos, const Value* v)
{
    if (pos < 0 || pos > m_count) return;
    if (m_count >= m_capacity && !Grow(int64_t(m_count) + 16)) return;
    // The slot the move overwrites may still hold a leftover that owns a text.
    Value_Free(&m_items[m_count]);
    std::memmove(&m_items[pos + 1], &m_items[pos], size_t(m_count - pos) * sizeof(Value));
    m_items[pos] = Value_MakeReal(0.0);
    Value_Copy(&m_items[pos], v);
    ++m_count;
}

Value* CDS_List::Set(int pos, const Value* v, Value* previous)
{
    if (pos < 0) return nullptr;
    if (pos >= m_count) {
        // Counted in 64 bits: the last position a script can name still has a count above it.
        if (int64_t(pos) + 1 >= m_capacity && !Grow(int64_t(pos) + 1 + 16)) return nullptr;
        m_count = pos + 1;
    }
    if (previous != nullptr) Value_Copy(previous, &m_items[pos]);
    Value_Copy(&m_items[pos], v);
    return previous;
}

void CDS_List::Replace(int pos, const Value* v)
{
    if (pos < 0 || pos >= m_count) return;
    Value_Copy(&m_items[pos], v);
}

void CDS_List::Delete(int pos)
{
    if (pos < 0 || pos >= m_count) return;
    Value_Free(&m_items[pos]);
    std::memmove(&m_items[pos], &m_items[pos + 1], size_t(m_count - pos - 1) * sizeof(Value));
    m_items[m_count - 1] = Value_MakeReal(0.0);
    --m_count;
}

int CDS_List::FindIndex(const Value* v) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (DsValueCompare(&m_items[i], v) == 0) return i;
    }
    return -1;
}

// Insertion sort by adjacent swaps: stable ascending; descending swaps equal neighbours too.
void CDS_List::Sort(bool ascending)
{
    for (int32_t i = 1; i < m_count; ++i) {
        for (int32_t j = i; j >= 1; --j) {
            bool greater = DsValueCompare(&m_items[j - 1], &m_items[j]) > 0;
            if (greater != ascending) break;
            Value t = m_items[j - 1];
            m_items[j - 1] = m_items[j];
            m_items[j] = t;
        }
    }
}

void CDS_List::Shuffle()
{
    for (int32_t k = 0; k < 8 * m_count; ++k) {
        int32_t i = int32_t(Random_Int(m_count));
        int32_t j = int32_t(Random_Int(m_count));
        Value t = m_items[i];
        m_items[i] = m_items[j];
        m_items[j] = t;
    }
}

void CDS_List::Clear()
{
    if (AllPlainReals(m_items, m_count)) {
        for (int32_t i = 0; i < m_count; ++i) Value_Free(&m_items[i]);
        m_count = 0;
        return;
    }
    SNestedIds nested;
    for (int32_t i = 0; i < m_count; ++i) {
        Value* v = &m_items[i];
        nested.Note(v);
        v->kind &= 0xFFFFu;
        Value_Free(v);
    }
    m_count = 0;
    nested.DestroyAll(true);
}

void CDS_List::Copy(const CDS_List* source)
{
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    if (m_capacity < source->m_capacity && !Grow(source->m_capacity)) return;
    m_count = source->m_count;
    for (int32_t i = 0; i < source->m_capacity; ++i) Value_Copy(&m_items[i], &source->m_items[i]);
}

void CDS_List::WriteToString(Value* result) const
{
    MemoryStream stream(0);
    stream.WriteInteger(DS_TEXT_LIST);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) DsWriteValue(&stream, &m_items[i]);
    StreamToResult(&stream, result);
}

bool CDS_List::ReadFromString(const char* text, bool legacy)
{
    MemoryStream stream(0);
    stream.FromHexString(text);
    if (stream.ReadInteger() != DS_TEXT_LIST) return false;
    Clear();
    // The storage is made anew for the count read: slots past it are real 0, as in storage never used.
    FreeValues(&m_items);
    m_capacity = 0;
    int32_t count = stream.ReadInteger();
    if (!CountFits(&stream, count)) return true;
    if (count > 0 && !Grow(count)) return true;
    m_count = count;
    for (int32_t i = 0; i < count; ++i) ReadElement(&m_items[i], &stream, legacy);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Map
// ---------------------------------------------------------------------------------------------------

// 40 bytes; a node on the free list keeps the next free node in its key's payload.
struct SMapNode {
    SMapEntry entry;
    uint32_t sequence;  // insertion number, the order inside the bucket
    uint32_t hash;
};

namespace {

// Eight tables of the reflected CRC-32, for eight key bytes at a time: table k gives a byte's effect on
// the CRC with k bytes after it.
struct SCrcSlices {
    uint32_t table[8][256] = {};
    constexpr SCrcSlices()
    {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            table[0][n] = c;
        }
        for (int k = 1; k < 8; ++k) {
            for (uint32_t n = 0; n < 256; ++n) table[k][n] = (table[k - 1][n] >> 8) ^ table[0][table[k - 1][n] & 0xFF];
        }
    }
};
constexpr SCrcSlices CRC_SLICES;

// What four zero low bytes add to the CRC below: their low word after the start value is all ones.
constexpr uint32_t ZERO_LOW_CRC =
    CRC_SLICES.table[7][0xFF] ^ CRC_SLICES.table[6][0xFF] ^ CRC_SLICES.table[5][0xFF] ^ CRC_SLICES.table[4][0xFF];

// The map's key hash of a number's eight payload bytes (little-endian in the word): the runner's CRC-32,
// started at 0xFFFFFFFF and not inverted, in the sliced form, which gives the same CRC in one step. A whole
// number below 2^21 in magnitude (the usual key) has four zero low bytes, whose part is a constant.
inline uint32_t WordCrc(uint64_t bits)
{
    const auto& t = CRC_SLICES.table;
    uint32_t low = uint32_t(bits) ^ 0xFFFFFFFFu;
    uint32_t high = uint32_t(bits >> 32);
    uint32_t lowPart = low == 0xFFFFFFFFu
                           ? ZERO_LOW_CRC
                           : t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24];
    return lowPart ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
}

// Value_Equal with the comparison of two reals in line.
inline bool KeysEqual(const Value* a, const Value* b)
{
    if (((a->kind | b->kind) & VALUE_KIND_MASK) == VALUE_REAL) return std::fabs(a->real - b->real) < g_MathEpsilon;
    return Value_Equal(a, b);
}

// Keys of FindNext and FindPrevious match only when identical: reals exactly, strings byte for byte.
bool SameKey(const Value* a, const Value* b)
{
    uint32_t kind = a->kind & VALUE_KIND_MASK;
    if (kind != (b->kind & VALUE_KIND_MASK)) return false;
    switch (kind) {
    case VALUE_REAL: return a->real == b->real;
    case VALUE_INT64: return a->i64 == b->i64;
    case VALUE_STRING: return a->str != nullptr && b->str != nullptr && std::strcmp(a->str, b->str) == 0;
    default: return false;
    }
}

// A digit below 'A' counts as its code minus '0', any other as its code minus '7' (upper-case letters);
// lower-case letters, which the writer never makes, count as their upper-case forms.
int HexNibble(char c)
{
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c < 'A' ? c - '0' : c - '7';
}

// The byte of two digits, high first; digits outside 0..15 keep only the low eight bits of the sum.
uint8_t HexByte(const char* pair)
{
    return uint8_t((uint32_t(HexNibble(pair[0])) << 4) | uint32_t(HexNibble(pair[1])));
}

bool IsFieldEnd(char c) { return c == '\0' || c == ':' || c == ','; }

// Decodes one field of the map text into target and leaves the cursor on the character that ended it.
// A real field keeps at most 8 bytes; pairs beyond them are passed over.
void ReadMapField(const char** cursor, bool isString, Value* target)
{
    const char* start = *cursor;
    const char* p = start;
    while (!IsFieldEnd(*p)) ++p;
    size_t pairs = size_t(p - start) / 2;
    if (isString) {
        char* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(pairs + 1), DS_FILE, __LINE__, true));
        for (size_t i = 0; i < pairs; ++i) {
            text[i] = char(HexByte(start + 2 * i));
        }
        Value_SetStringOwned(target, text);
    } else {
        uint64_t bits = 0;
        for (size_t i = 0; i < pairs && i < 8; ++i) {
            uint64_t byte = HexByte(start + 2 * i);
            bits |= byte << (8 * (7 - i));
        }
        Value_Free(target);
        target->i64 = int64_t(bits);
        target->kind = VALUE_REAL;
    }
    *cursor = p;
}

const char HEX_DIGITS[] = "0123456789ABCDEF";

void WriteMapField(char** cursor, const Value* v)
{
    char* out = *cursor;
    if (v->kind == VALUE_STRING) {
        for (const char* s = v->str; s != nullptr && *s != '\0'; ++s) {
            uint8_t b = uint8_t(*s);
            *out++ = HEX_DIGITS[b >> 4];
            *out++ = HEX_DIGITS[b & 15];
        }
    } else {
        uint64_t bits = uint64_t(v->i64);
        for (int shift = 56; shift >= 0 && (bits << (56 - shift)) != 0; shift -= 8) {
            uint8_t b = uint8_t(bits >> shift);
            *out++ = HEX_DIGITS[b >> 4];
            *out++ = HEX_DIGITS[b & 15];
        }
    }
    *cursor = out;
}

size_t FieldSize(const Value* v)
{
    return v->kind == VALUE_STRING ? 2 * (v->str != nullptr ? std::strlen(v->str) : 0) : 16;
}

}  // namespace

namespace {

// In line in the map's own finds and adds.
[[gnu::always_inline]] inline uint32_t KeyHash(const Value* key)
{
    if (key->kind == VALUE_STRING) return CRC32_SafeString(key->str);
    return WordCrc(uint64_t(key->i64));
}

}  // namespace

uint32_t DsMapKeyHash(const Value* key)
{
    return KeyHash(key);
}

void DsMapEntry_GetValue(const SMapEntry* entry, Value* out)
{
    *out = entry->value;
    out->kind &= VALUE_KIND_MASK;
}

CDS_Map::CDS_Map(int32_t bucketCount)
{
    if (bucketCount < 1) bucketCount = DEFAULT_BUCKETS;
    if (bucketCount > (1 << 30)) bucketCount = 1 << 30;
    uint32_t buckets = 1;
    while (buckets < uint32_t(bucketCount)) buckets <<= 1;
    m_mask = buckets - 1;
}

CDS_Map::~CDS_Map()
{
    Clear(false);
    MemoryManager::Free(m_index);
    MemoryManager::Free(m_order);
}

// A real key's search in an indexed map, which calls nothing: a real equals only a real within the epsilon,
// so keys of other kinds are passed over. Place receives the index place of the equal key's node, or the
// empty place that ends the search.
[[gnu::always_inline]] inline SMapNode* CDS_Map::ProbeReal(double real, uint32_t hash, uint32_t* place) const
{
    // The table, its mask and the order array are read once: the probe loop then holds them in registers.
    const SMapSlot* index = m_index;
    SMapNode* const* order = m_order;
    const uint32_t mask = m_indexMask;
    const double epsilon = g_MathEpsilon;
    for (uint32_t t = Home(hash);; t = (t + 1) & mask) {
        const SMapSlot slot = index[t];
        if (slot.position == 0) {
            *place = t;
            return nullptr;
        }
        if (slot.hash != hash) continue;
        SMapNode* node = order[slot.position - 1];
        const Value* other = &node->entry.key;
        if ((other->kind & VALUE_KIND_MASK) == VALUE_REAL && std::fabs(other->real - real) < epsilon) {
            *place = t;
            return node;
        }
    }
}

// In line in each caller: the search is most of a find or an add, and a call of its own cost it a third more.
[[gnu::always_inline]] inline SMapNode* CDS_Map::FindNode(const Value* key, uint32_t hash, uint32_t* place) const
{
    uint32_t t = 0;
    if (m_index == nullptr) {
        if (place != nullptr) *place = t;
        return nullptr;
    }
    if ((key->kind & VALUE_KIND_MASK) == VALUE_REAL) {
        SMapNode* node = ProbeReal(key->real, hash, &t);
        if (place != nullptr) *place = t;
        return node;
    }
    const SMapSlot* index = m_index;
    SMapNode* const* order = m_order;
    const uint32_t mask = m_indexMask;
    for (t = Home(hash);; t = (t + 1) & mask) {
        const SMapSlot slot = index[t];
        if (slot.position == 0) break;
        if (slot.hash != hash) continue;
        SMapNode* node = order[slot.position - 1];
        if (KeysEqual(&node->entry.key, key)) {
            if (place != nullptr) *place = t;
            return node;
        }
    }
    if (place != nullptr) *place = t;
    return nullptr;
}

SMapEntry* CDS_Map::FindGeneral(const Value* key) const
{
    SMapNode* node = FindNode(key, KeyHash(key), nullptr);
    return node != nullptr ? &node->entry : nullptr;
}

// A real key in an indexed map is looked for without a call, so that the common find saves no registers;
// any other goes the general way.
SMapEntry* CDS_Map::Find(const Value* key) const
{
    if ((key->kind & VALUE_KIND_MASK) != VALUE_REAL || m_index == nullptr) return FindGeneral(key);
    uint32_t place;
    SMapNode* node = ProbeReal(key->real, WordCrc(uint64_t(key->i64)), &place);
    return node != nullptr ? &node->entry : nullptr;
}

// 16 places at first, then four times the places up to 4096 and twice beyond: a map filled one add at a time
// is reindexed half as often while it is small, for at most twice the index it needs.
void CDS_Map::GrowIndex()
{
    uint32_t places = m_indexMask + 1;
    uint32_t size = m_index == nullptr ? 16 : places * (places < 4096 ? 4 : 2);
    MemoryManager::Free(m_index);
    m_index = static_cast<SMapSlot*>(MemoryManager::Alloc(uint32_t(size * sizeof(SMapSlot)), DS_FILE, __LINE__, false));
    MemoryManager::Prefault(m_index, size * sizeof(SMapSlot));
    m_indexMask = size - 1;
    Reindex();
}

// The nodes go in again in order-array order, which keeps nodes of equal hash in insertion order along their
// probe.
void CDS_Map::Reindex() const
{
    std::memset(m_index, 0, (size_t(m_indexMask) + 1) * sizeof(SMapSlot));
    for (int32_t i = 0; i < m_orderUsed; ++i) {
        const SMapNode* node = m_order[i];
        if (node == nullptr) continue;
        uint32_t t = Home(node->hash);
        while (m_index[t].position != 0) t = (t + 1) & m_indexMask;
        m_index[t] = SMapSlot{node->hash, uint32_t(i + 1)};
    }
}

void CDS_Map::Append(uint32_t hash, SMapNode* node)
{
    uint32_t place = 0;
    if (m_index != nullptr) {
        place = Home(hash);
        while (m_index[place].position != 0) place = (place + 1) & m_indexMask;
    }
    AppendAt(hash, node, place);
}

// Room in the order array and the index for one more node, and an insertion number for it. A map without an
// index has a mask of 0, so it has no room.
inline bool CDS_Map::HasRoomToAppend() const
{
    return m_nextSequence != UINT32_MAX && m_orderUsed < m_orderCapacity &&
           uint32_t(m_count + 1) * 2 <= m_indexMask + 1;
}

// With room in the order array and the index, the node goes in at once; anything else goes the long way.
[[gnu::always_inline]] inline void CDS_Map::AppendAt(uint32_t hash, SMapNode* node, uint32_t place)
{
    if (!HasRoomToAppend()) {
        AppendAtSlow(hash, node, place);
        return;
    }
    PutAt(hash, node, place);
}

// The node goes in at place, with room known.
[[gnu::always_inline]] inline void CDS_Map::PutAt(uint32_t hash, SMapNode* node, uint32_t place)
{
    node->hash = hash;
    node->sequence = m_nextSequence++;
    m_order[m_orderUsed] = node;
    m_index[place] = SMapSlot{hash, uint32_t(++m_orderUsed)};
    ++m_count;
}

void CDS_Map::AppendAtSlow(uint32_t hash, SMapNode* node, uint32_t place)
{
    node->hash = hash;
    if (m_nextSequence == UINT32_MAX) Renumber();
    node->sequence = m_nextSequence++;
    bool moved = false;
    if (m_orderUsed >= m_orderCapacity) {
        if (m_holes > 0 && m_holes >= m_orderUsed / 2) {
            // Positions change, and the index with them.
            Compact();
            moved = true;
        } else {
            // Four times while small, as the index grows, and twice beyond.
            m_orderCapacity = m_orderCapacity < 8 ? 8 : m_orderCapacity * (m_orderCapacity < 2048 ? 4 : 2);
            MemoryManager::ReAllocStorage(reinterpret_cast<void**>(&m_order),
                                          uint32_t(m_orderCapacity) * uint32_t(sizeof(SMapNode*)), DS_FILE, __LINE__);
        }
    }
    // The index stays at most half full.
    if (m_index == nullptr || uint32_t(m_count + 1) * 2 > m_indexMask + 1) {
        GrowIndex();
        moved = true;
    } else if (moved) {
        Reindex();
    }
    if (moved) {
        place = Home(hash);
        while (m_index[place].position != 0) place = (place + 1) & m_indexMask;
    }
    m_order[m_orderUsed] = node;
    m_index[place] = SMapSlot{hash, uint32_t(++m_orderUsed)};
    ++m_count;
}

// The insertion numbers start again from the walk order, which keeps their order inside every bucket.
void CDS_Map::Renumber()
{
    Order();
    for (int32_t i = 0; i < m_orderUsed; ++i) m_order[i]->sequence = uint32_t(i);
    m_nextSequence = uint32_t(m_orderUsed);
}

// Deletion with linear probing: the nodes after the hole move back into it where their home allows, so that
// no search stops early at it (and nodes of equal hash keep their order).
void CDS_Map::Unlink(uint32_t place)
{
    uint32_t hole = place;
    m_order[m_index[hole].position - 1] = nullptr;
    m_index[hole].position = 0;
    for (uint32_t t = (hole + 1) & m_indexMask; m_index[t].position != 0; t = (t + 1) & m_indexMask) {
        uint32_t home = Home(m_index[t].hash);
        // The node stays when its home lies cyclically in (hole, t].
        bool stays = hole <= t ? (hole < home && home <= t) : (hole < home || home <= t);
        if (stays) continue;
        m_index[hole] = m_index[t];
        m_index[t].position = 0;
        hole = t;
    }
    ++m_holes;
    --m_count;
}

void CDS_Map::Compact() const
{
    if (m_holes == 0) return;
    int32_t to = 0, ordered = 0;
    for (int32_t i = 0; i < m_orderUsed; ++i) {
        SMapNode* node = m_order[i];
        if (i == m_ordered) ordered = to;
        if (node == nullptr) continue;
        m_order[to++] = node;
    }
    if (m_ordered >= m_orderUsed) ordered = to;
    m_ordered = ordered;
    m_orderUsed = to;
    m_holes = 0;
}

void CDS_Map::Order() const
{
    if (m_ordered >= m_orderUsed && m_holes == 0) return;
    // Positions change, and the index with them.
    Compact();
    if (m_ordered < m_orderUsed) {
        uint32_t mask = m_mask;
        // The unordered places hold later insertions than the ordered ones, so bucket and then insertion
        // number is the walk order over both.
        auto before = [mask](const SMapNode* a, const SMapNode* b) {
            uint32_t ba = a->hash & mask, bb = b->hash & mask;
            return ba != bb ? ba < bb : a->sequence < b->sequence;
        };
        std::sort(m_order + m_ordered, m_order + m_orderUsed, before);
        std::inplace_merge(m_order, m_order + m_ordered, m_order + m_orderUsed, before);
        m_ordered = m_orderUsed;
    }
    if (m_index != nullptr) Reindex();
}

// A block of map nodes: the first used of its count are handed out.
struct SNodeChunk {
    SNodeChunk* next;
    int32_t count;
    int32_t used;
    SMapNode* Nodes() { return reinterpret_cast<SMapNode*>(this + 1); }
};
static_assert(sizeof(SNodeChunk) % alignof(SMapNode) == 0, "nodes follow the chunk header aligned");

namespace {

constexpr int32_t FIRST_CHUNK_NODES = 16;
constexpr int32_t LARGEST_CHUNK_NODES = 1024;
constexpr size_t CHUNK_CACHE_BYTES = 512 * 1024;

// The chunks of maps that were emptied, kept for the thread's next maps: the heap would give such memory
// back to the system at once, and the next map would fault it in again.
struct SChunkCache {
    SNodeChunk* first = nullptr;
    size_t bytes = 0;
    SChunkCache() = default;
    SChunkCache(const SChunkCache&) = delete;
    SChunkCache& operator=(const SChunkCache&) = delete;
    ~SChunkCache();
};
thread_local SChunkCache t_chunkCache;
// Set when the thread's cache is gone (maps destroyed after it free their chunks at once).
thread_local bool t_chunkCacheClosed = false;

SChunkCache::~SChunkCache()
{
    t_chunkCacheClosed = true;
    while (first != nullptr) {
        SNodeChunk* next = first->next;
        MemoryManager::Free(first);
        first = next;
    }
    bytes = 0;
}

size_t ChunkBytes(int32_t count) { return sizeof(SNodeChunk) + size_t(count) * sizeof(SMapNode); }

SNodeChunk* TakeChunk(int32_t count)
{
    if (!t_chunkCacheClosed) {
        SChunkCache& cache = t_chunkCache;
        for (SNodeChunk** link = &cache.first; *link != nullptr; link = &(*link)->next) {
            SNodeChunk* chunk = *link;
            if (chunk->count != count) continue;
            *link = chunk->next;
            cache.bytes -= ChunkBytes(count);
            return chunk;
        }
    }
    auto* chunk = static_cast<SNodeChunk*>(MemoryManager::Alloc(uint32_t(ChunkBytes(count)), DS_FILE, __LINE__, false));
    // A chunk about as large as its map, whose nodes the map's next adds fill.
    MemoryManager::Prefault(chunk, ChunkBytes(count));
    chunk->count = count;
    return chunk;
}

void GiveBackChunk(SNodeChunk* chunk)
{
    if (t_chunkCacheClosed) {
        MemoryManager::Free(chunk);
        return;
    }
    SChunkCache& cache = t_chunkCache;
    size_t bytes = ChunkBytes(chunk->count);
    if (cache.bytes + bytes > CHUNK_CACHE_BYTES) {
        MemoryManager::Free(chunk);
        return;
    }
    chunk->next = cache.first;
    cache.first = chunk;
    cache.bytes += bytes;
}

// A copy into a value that holds nothing; a real (marks and all) is copied as it lies.
inline void CopyRealIntoEmpty(Value* to, const Value* from)
{
    to->i64 = from->i64;
    to->flags = 0;
    to->kind = from->kind;
}

inline void CopyIntoEmpty(Value* to, const Value* from)
{
    if ((from->kind & VALUE_KIND_MASK) == VALUE_REAL) {
        CopyRealIntoEmpty(to, from);
        return;
    }
    *to = Value();
    Value_Copy(to, from);
}

}  // namespace

// Each chunk about as large as the map so far (a power of two), so that a map of n entries takes about
// log n blocks.
void CDS_Map::NewChunk()
{
    int32_t count = FIRST_CHUNK_NODES;
    while (count < m_count && count < LARGEST_CHUNK_NODES) count *= 2;
    SNodeChunk* chunk = TakeChunk(count);
    chunk->next = m_chunks;
    chunk->used = 0;
    m_chunks = chunk;
}

inline SMapNode* CDS_Map::TakeNode()
{
    SMapNode* node = m_freeNodes;
    if (node != nullptr) {
        m_freeNodes = static_cast<SMapNode*>(node->entry.key.ptr);
        return node;
    }
    if (m_chunks == nullptr || m_chunks->used == m_chunks->count) return nullptr;
    return m_chunks->Nodes() + m_chunks->used++;
}

inline SMapNode* CDS_Map::NewNode(const Value* key, const Value* value)
{
    SMapNode* node = TakeNode();
    if (node == nullptr) {
        NewChunk();
        node = m_chunks->Nodes() + m_chunks->used++;
    }
    CopyIntoEmpty(&node->entry.key, key);
    CopyIntoEmpty(&node->entry.value, value);
    return node;
}

void CDS_Map::FreeNode(SMapNode* node)
{
    Value_Free(&node->entry.key);
    Value_Free(&node->entry.value);
    node->entry.key.ptr = m_freeNodes;
    m_freeNodes = node;
}

void CDS_Map::FreeChunks()
{
    while (m_chunks != nullptr) {
        SNodeChunk* next = m_chunks->next;
        GiveBackChunk(m_chunks);
        m_chunks = next;
    }
    m_freeNodes = nullptr;
}

// A real key with a real value, in a map with room and a node at hand, is added without a call, so that the
// common add saves no registers; anything else goes the general way.
bool CDS_Map::Add(const Value* key, const Value* value)
{
    if ((key->kind & VALUE_KIND_MASK) == VALUE_REAL && (value->kind & VALUE_KIND_MASK) == VALUE_REAL &&
        m_index != nullptr) {
        const uint32_t hash = WordCrc(uint64_t(key->i64));
        uint32_t place;
        if (ProbeReal(key->real, hash, &place) != nullptr) return false;
        // The room is looked at after the search, which then has the registers to itself.
        SMapNode* node;
        if (HasRoomToAppend() && (node = TakeNode()) != nullptr) {
            CopyRealIntoEmpty(&node->entry.key, key);
            CopyRealIntoEmpty(&node->entry.value, value);
            PutAt(hash, node, place);
            return true;
        }
    }
    return AddGeneral(key, value);
}

bool CDS_Map::AddGeneral(const Value* key, const Value* value)
{
    uint32_t hash = KeyHash(key);
    uint32_t place;
    if (FindNode(key, hash, &place) != nullptr) return false;
    AppendAt(hash, NewNode(key, value), place);
    return true;
}

bool CDS_Map::AddKeyValue(const char* key, double real, const char* text)
{
    Value k = Value_MakeString(key);
    Value v = text != nullptr ? Value_MakeString(text) : Value_MakeReal(real);
    bool added = Add(&k, &v);
    Value_Free(&k);
    Value_Free(&v);
    return added;
}

void CDS_Map::Set(const Value* key, const Value* value, Value* oldOut)
{
    uint32_t hash = KeyHash(key);
    uint32_t place;
    SMapNode* node = FindNode(key, hash, &place);
    if (node != nullptr) {
        if (oldOut != nullptr) Value_Copy(oldOut, &node->entry.value);
        Value_Copy(&node->entry.key, key);
        Value_Copy(&node->entry.value, value);
        return;
    }
    if (oldOut != nullptr) Value_Copy(oldOut, value);
    AppendAt(hash, NewNode(key, value), place);
}

bool CDS_Map::Replace(const Value* key, const Value* value)
{
    uint32_t hash = KeyHash(key);
    uint32_t place;
    SMapNode* node = FindNode(key, hash, &place);
    if (node == nullptr) {
        AppendAt(hash, NewNode(key, value), place);
        return false;
    }
    Value_Copy(&node->entry.value, value);
    return true;
}

bool CDS_Map::Delete(const Value* key)
{
    uint32_t place;
    SMapNode* node = FindNode(key, KeyHash(key), &place);
    if (node == nullptr) return false;
    Unlink(place);
    FreeNode(node);
    return true;
}

SMapEntry* CDS_Map::FindFirst() const
{
    Order();
    return m_orderUsed > 0 ? &m_order[0]->entry : nullptr;
}

SMapEntry* CDS_Map::FindLast() const
{
    Order();
    return m_orderUsed > 0 ? &m_order[m_orderUsed - 1]->entry : nullptr;
}

SMapEntry* CDS_Map::FindNext(const Value* key) const
{
    Order();
    for (int32_t i = 0; i < m_orderUsed; ++i) {
        if (SameKey(&m_order[i]->entry.key, key)) return i + 1 < m_orderUsed ? &m_order[i + 1]->entry : nullptr;
    }
    return nullptr;
}

SMapEntry* CDS_Map::FindPrevious(const Value* key) const
{
    Order();
    for (int32_t i = 0; i < m_orderUsed; ++i) {
        if (SameKey(&m_order[i]->entry.key, key)) return i > 0 ? &m_order[i - 1]->entry : nullptr;
    }
    return nullptr;
}

// The order of release does not matter: releasing a value runs nothing that could see the map.
void CDS_Map::RemoveAll(bool keepIndex)
{
    for (int32_t i = 0; i < m_orderUsed; ++i) {
        SMapNode* node = m_order[i];
        if (node == nullptr) continue;
        Value_Free(&node->entry.key);
        Value_Free(&node->entry.value);
    }
    DropEntries(keepIndex);
}

// The nodes go back with whatever they hold, and the map is empty.
void CDS_Map::DropEntries(bool keepIndex)
{
    FreeChunks();
    m_orderUsed = 0;
    m_ordered = 0;
    m_holes = 0;
    m_count = 0;
    if (keepIndex && m_index != nullptr) std::memset(m_index, 0, (size_t(m_indexMask) + 1) * sizeof(SMapSlot));
}

void CDS_Map::Clear(bool keepIndex)
{
    // Nested containers are destroyed in walk order; without any, the entries are not sorted for it. When
    // every key and value is a real without marks (kind words of 0), nothing is nested and nothing is held,
    // and the nodes go back as they are.
    uint32_t kinds = 0;
    for (int32_t i = 0; i < m_orderUsed; ++i) {
        const SMapNode* node = m_order[i];
        if (node != nullptr) kinds |= node->entry.key.kind | node->entry.value.kind;
    }
    if (kinds == VALUE_REAL) {
        DropEntries(keepIndex);
        return;
    }
    bool anyNested = false;
    for (int32_t i = 0; i < m_orderUsed && !anyNested; ++i) {
        const SMapNode* node = m_order[i];
        if (node == nullptr) continue;
        const Value* v = &node->entry.value;
        anyNested = (v->kind & 0xFFFFu) == VALUE_REAL && (v->kind & DS_MARKS) != 0;
    }
    if (!anyNested) {
        RemoveAll(keepIndex);
        return;
    }
    SNestedIds nested;
    CDS_MapIterator it;
    for (SMapEntry* e = it.First(this); e != nullptr; e = it.Next()) nested.Note(&e->value);
    RemoveAll(keepIndex);
    nested.DestroyAll(false);
}

void CDS_Map::Copy(const CDS_Map* source)
{
    RemoveAll();
    if (source == nullptr || source == this) return;
    source->Order();
    for (int32_t i = 0; i < source->m_orderUsed; ++i) {
        const SMapNode* from = source->m_order[i];
        Append(from->hash, NewNode(&from->entry.key, &from->entry.value));
    }
}

void CDS_Map::Write(char** out) const
{
    size_t size = 1;
    CDS_MapIterator it;
    for (SMapEntry* e = it.First(this); e != nullptr; e = it.Next()) {
        size += FieldSize(&e->key) + FieldSize(&e->value) + 4;
    }
    char* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), DS_FILE, __LINE__, true));
    char* cursor = text;
    bool first = true;
    for (SMapEntry* e = it.First(this); e != nullptr; e = it.Next()) {
        if (!first) *cursor++ = ',';
        first = false;
        int digit = (e->key.kind == VALUE_STRING ? 1 : 0) + (e->value.kind == VALUE_STRING ? 2 : 0);
        *cursor++ = HEX_DIGITS[digit];
        *cursor++ = ':';
        WriteMapField(&cursor, &e->key);
        *cursor++ = ':';
        WriteMapField(&cursor, &e->value);
    }
    *cursor = '\0';
    *out = text;
}

// Reads entry after entry until the terminating zero; the cursor never steps over it, whatever the text.
bool CDS_Map::Read(const char* text, bool legacy)
{
    (void)legacy;
    RemoveAll();
    const char* p = text != nullptr ? text : "";
    while (*p != '\0') {
        int digit = *p++ - '0';
        if (*p != '\0') ++p;
        Value key, value;
        ReadMapField(&p, (digit & 1) != 0, &key);
        if (*p != '\0') ++p;
        ReadMapField(&p, (digit & 2) != 0, &value);
        // The map's own node store, which gives its nodes back with the map.
        Append(DsMapKeyHash(&key), NewNode(&key, &value));
        Value_Free(&key);
        Value_Free(&value);
        if (*p == '\0') break;
        ++p;
    }
    return true;
}

SMapEntry* CDS_MapIterator::First(const CDS_Map* owner)
{
    map = owner;
    position = -1;
    node = nullptr;
    if (owner == nullptr || owner->m_count == 0) return nullptr;
    owner->Order();
    position = 0;
    node = owner->m_order[0];
    return &node->entry;
}

SMapEntry* CDS_MapIterator::Next()
{
    if (node == nullptr) return nullptr;
    if (position + 1 < map->m_orderUsed) {
        ++position;
        node = map->m_order[position];
        return &node->entry;
    }
    position = -1;
    node = nullptr;
    return nullptr;
}

SMapEntry* CDS_MapIterator::Current() const
{
    return node != nullptr ? &node->entry : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Cell operation
// ---------------------------------------------------------------------------------------------------

void DsValueOperation(int operation, Value* target, const Value* source)
{
    if (operation == DS_OP_ADD) {
        if (target->kind == VALUE_REAL && source->kind == VALUE_REAL) {
            target->real += source->real;
            return;
        }
        if (target->kind == VALUE_STRING && source->kind == VALUE_STRING) {
            char joined[1024];
            std::snprintf(joined, sizeof joined, "%s%s", target->str != nullptr ? target->str : "",
                          source->str != nullptr ? source->str : "");
            Value_SetString(target, joined);
            return;
        }
    } else if (operation == DS_OP_MULTIPLY) {
        if (target->kind == VALUE_REAL && source->kind == VALUE_REAL) target->real *= source->real;
        return;
    }
    Value_Copy(target, source);
}

// ---------------------------------------------------------------------------------------------------
// Priority queue
// ---------------------------------------------------------------------------------------------------

CDS_Priority::~CDS_Priority()
{
    Clear();
}

void CDS_Priority::Add(const Value* value, const Value* priority)
{
    if (m_count >= m_capacity) {
        GrowValues(&m_values, m_count + 16);
        GrowValues(&m_priorities, m_count + 16);
        m_capacity = m_count + 16;
    }
    Value_Copy(&m_values[m_count], value);
    Value_Copy(&m_priorities[m_count], priority);
    ++m_count;
}

int32_t CDS_Priority::Match(const Value* value) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (DsValueCompare(&m_values[i], value) == 0) return i;
    }
    return -1;
}

void CDS_Priority::ChangePriority(const Value* value, const Value* priority)
{
    int32_t i = Match(value);
    if (i >= 0) Value_Copy(&m_priorities[i], priority);
}

Value* CDS_Priority::FindPriority(const Value* value) const
{
    int32_t i = Match(value);
    return i >= 0 ? &m_priorities[i] : nullptr;
}

void CDS_Priority::DeleteValue(const Value* value)
{
    int32_t i = Match(value);
    if (i < 0) return;
    int32_t last = m_count - 1;
    if (i != last) {
        Value_Copy(&m_values[i], &m_values[last]);
        Value_Copy(&m_priorities[i], &m_priorities[last]);
    }
    Value_Free(&m_values[last]);
    Value_Free(&m_priorities[last]);
    --m_count;
}

int32_t CDS_Priority::Best(int sign) const
{
    if (m_count == 0) return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        if (DsValueCompare(&m_priorities[i], &m_priorities[best]) * sign > 0) best = i;
    }
    return best;
}

void CDS_Priority::DeleteBest(int sign, Value* out)
{
    Value_SetReal(out, 0.0);
    int32_t best = Best(sign);
    if (best < 0) return;
    Value_Copy(out, &m_values[best]);
    Value_Free(&m_values[best]);
    Value_Free(&m_priorities[best]);
    int32_t last = m_count - 1;
    // The last pair moves into the freed position whole; its old slots no longer own anything.
    m_values[best] = m_values[last];
    m_priorities[best] = m_priorities[last];
    if (best != last) {
        m_values[last] = Value_MakeReal(0.0);
        m_priorities[last] = Value_MakeReal(0.0);
    }
    --m_count;
}

void CDS_Priority::DeleteMin(Value* out) { DeleteBest(-1, out); }
void CDS_Priority::DeleteMax(Value* out) { DeleteBest(1, out); }

Value* CDS_Priority::FindMin() const
{
    int32_t best = Best(-1);
    return best >= 0 ? &m_values[best] : nullptr;
}

Value* CDS_Priority::FindMax() const
{
    int32_t best = Best(1);
    return best >= 0 ? &m_values[best] : nullptr;
}

void CDS_Priority::Clear()
{
    FreeValues(&m_values);
    FreeValues(&m_priorities);
    m_count = 0;
    m_capacity = 0;
}

void CDS_Priority::Copy(const CDS_Priority* source)
{
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    Clear();
    if (source->m_capacity > 0) {
        GrowValues(&m_values, source->m_capacity);
        GrowValues(&m_priorities, source->m_capacity);
    }
    m_capacity = source->m_capacity;
    m_count = source->m_count;
    for (int32_t i = 0; i < m_count; ++i) {
        Value_Copy(&m_values[i], &source->m_values[i]);
        Value_Copy(&m_priorities[i], &source->m_priorities[i]);
    }
}

void CDS_Priority::WriteToString(Value* result) const
{
    MemoryStream stream(0);
    stream.WriteInteger(DS_TEXT_PRIORITY);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) DsWriteValue(&stream, &m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i) DsWriteValue(&stream, &m_values[i]);
    StreamToResult(&stream, result);
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy)
{
    MemoryStream stream(0);
    stream.FromHexString(text);
    if (stream.ReadInteger() != DS_TEXT_PRIORITY) return false;
    Clear();
    int32_t count = stream.ReadInteger();
    // Every pair takes at least two kind words.
    if (count < 0 || count > 0x3FFFFFFF || !CountFits(&stream, count * 2)) return true;
    if (count > 0) {
        GrowValues(&m_values, count);
        GrowValues(&m_priorities, count);
    }
    m_capacity = count;
    m_count = count;
    for (int32_t i = 0; i < count; ++i) ReadElement(&m_priorities[i], &stream, legacy);
    for (int32_t i = 0; i < count; ++i) ReadElement(&m_values[i], &stream, legacy);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Grid
// ---------------------------------------------------------------------------------------------------

bool DsGridSizeFits(int64_t width, int64_t height)
{
    if (width < 0 || height < 0 || width > DS_GRID_MAX_CELLS || height > DS_GRID_MAX_CELLS) return false;
    return width * height <= DS_GRID_MAX_CELLS;
}

CDS_Grid::CDS_Grid(int width, int height)
{
    if (!SetSize(width, height)) SetSize(0, 0);
}

CDS_Grid::~CDS_Grid()
{
    SetSize(0, 0);
}

void CDS_Grid::SetCell(int x, int y, const Value* value)
{
    Value_Copy(GetCell(x, y), value);
}

bool CDS_Grid::SetSize(int width, int height)
{
    if (!DsGridSizeFits(width, height)) return false;
    int64_t old = int64_t(m_width) * m_height;
    for (int64_t i = 0; i < old; ++i) Value_Free(&m_cells[i]);
    if (width != 0 && height != 0) {
        uint32_t bytes = uint32_t(int64_t(width) * height * int64_t(sizeof(Value)));
        MemoryManager::ReAllocTyped(&m_cells, bytes, DS_FILE, __LINE__);
        int64_t cells = int64_t(width) * height;
        for (int64_t i = 0; i < cells; ++i) m_cells[i] = Value_MakeReal(0.0);
    } else {
        MemoryManager::Free(m_cells);
        m_cells = nullptr;
    }
    m_width = width;
    m_height = height;
    return true;
}

bool CDS_Grid::Resize(int width, int height)
{
    if (!DsGridSizeFits(width, height)) return false;
    Value* oldCells = m_cells;
    int32_t w = m_width;
    int32_t h = m_height;
    m_cells = nullptr;
    m_width = 0;
    m_height = 0;
    SetSize(width, height);
    for (int32_t y = 0; y < height && y < h; ++y) {
        for (int32_t x = 0; x < width && x < w; ++x) SetCell(x, y, &oldCells[int64_t(w) * y + x]);
    }
    int64_t old = int64_t(w) * h;
    for (int64_t i = 0; i < old; ++i) Value_Free(&oldCells[i]);
    MemoryManager::Free(oldCells);
    return true;
}

void CDS_Grid::Copy(const CDS_Grid* source)
{
    // A grid copied onto itself is reset to real 0 cells first, as any destination is.
    SetSize(source->m_width, source->m_height);
    if (source == this) return;
    int64_t cells = int64_t(m_width) * m_height;
    for (int64_t i = 0; i < cells; ++i) Value_Copy(&m_cells[i], &source->m_cells[i]);
}

void CDS_Grid::Clear(const Value* value)
{
    int64_t cells = int64_t(m_width) * m_height;
    for (int64_t i = 0; i < cells; ++i) Value_Copy(&m_cells[i], value);
}

void CDS_Grid::ReportOutOfBounds(int id, int64_t x, int64_t y) const
{
    g_Console.Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", id, int(x), int(y),
                     m_width, m_height);
}

void CDS_Grid::CellOperation(int id, int operation, int64_t x, int64_t y, const Value* value)
{
    if (!Inside(x, y)) {
        ReportOutOfBounds(id, x, y);
        return;
    }
    DsValueOperation(operation, GetCell(int(x), int(y)), value);
}

void CDS_Grid::Write(char** out) const
{
    MemoryStream stream(0);
    stream.WriteInteger(DS_TEXT_GRID);
    stream.WriteInteger(m_width);
    stream.WriteInteger(m_height);
    for (int32_t x = 0; x < m_width; ++x) {
        for (int32_t y = 0; y < m_height; ++y) DsWriteValue(&stream, GetCell(x, y));
    }
    stream.ToHexString(out);
}

bool CDS_Grid::Read(const char* text, bool legacy)
{
    MemoryStream stream(0);
    stream.FromHexString(text);
    if (stream.ReadInteger() != DS_TEXT_GRID) return false;
    int32_t width = stream.ReadInteger();
    int32_t height = stream.ReadInteger();
    // A damaged size is refused before anything is allocated: every cell takes at least its kind word.
    if (!DsGridSizeFits(width, height) || !CountFits(&stream, width * height)) return false;
    SetSize(width, height);
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) ReadElement(GetCell(x, y), &stream, legacy);
    }
    return true;
}

namespace {

// Order of two sort keys, ascending: other kinds, then strings by their bytes, then reals from the
// smallest up (NaN last). A total order, so that any key mix sorts safely.
int SortKeyCompare(const Value* a, const Value* b)
{
    auto rank = [](const Value* v) { return v->kind == VALUE_REAL ? 2 : (v->kind == VALUE_STRING ? 1 : 0); };
    int ra = rank(a);
    int rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) {
        int c = std::strcmp(a->str != nullptr ? a->str : "", b->str != nullptr ? b->str : "");
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ra == 2) {
        bool na = std::isnan(a->real);
        bool nb = std::isnan(b->real);
        if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
        return a->real < b->real ? -1 : (a->real > b->real ? 1 : 0);
    }
    return 0;
}

}  // namespace

void CDS_Grid::Sort(int column, bool ascending)
{
    if (column < 0 || column >= m_width || m_height == 0) return;
    int32_t* rows = static_cast<int32_t*>(
        MemoryManager::Alloc(uint32_t(m_height) * sizeof(int32_t), DS_FILE, __LINE__, false));
    for (int32_t y = 0; y < m_height; ++y) rows[y] = y;
    int direction = ascending ? 1 : -1;
    std::stable_sort(rows, rows + m_height, [this, column, direction](int32_t a, int32_t b) {
        return SortKeyCompare(GetCell(column, a), GetCell(column, b)) * direction < 0;
    });
    // Rows move bit for bit through a scratch block: values change place and are neither copied nor freed.
    uint32_t bytes = uint32_t(int64_t(m_width) * m_height * int64_t(sizeof(Value)));
    Value* scratch = static_cast<Value*>(MemoryManager::Alloc(bytes, DS_FILE, __LINE__, false));
    std::memcpy(scratch, m_cells, bytes);
    for (int32_t y = 0; y < m_height; ++y) {
        if (rows[y] != y) {
            std::memcpy(&m_cells[int64_t(m_width) * y], &scratch[int64_t(m_width) * rows[y]],
                        size_t(m_width) * sizeof(Value));
        }
    }
    MemoryManager::Free(scratch);
    MemoryManager::Free(rows);
}

void CDS_Grid::Shuffle()
{
    int64_t steps = 8 * int64_t(m_width) * m_height;
    for (int64_t i = 0; i < steps; ++i) {
        int x1 = int(Random_Int(m_width));
        int x2 = int(Random_Int(m_width));
        int y1 = int(Random_Int(m_height));
        int y2 = int(Random_Int(m_height));
        if (x1 == x2 && y1 == y2) continue;
        Value held = *GetCell(x1, y1);
        *GetCell(x1, y1) = *GetCell(x2, y2);
        *GetCell(x2, y2) = held;
    }
}

// ---------------------------------------------------------------------------------------------------
// Result maps and container services for runner code
// ---------------------------------------------------------------------------------------------------

int BuildDsMap(int count, ...)
{
    CDS_Map* map = new CDS_Map(CDS_Map::DEFAULT_BUCKETS);
    va_list fields;
    va_start(fields, count);
    for (int i = 0; i < count; ++i) {
        const char* key = va_arg(fields, const char*);
        double real = va_arg(fields, double);
        const char* text = va_arg(fields, const char*);
        map->AddKeyValue(key, real, text);
    }
    va_end(fields);
    return g_DsMaps.Add(map);
}

CDS_Map* DsMapGet(int id)
{
    return g_DsMaps.Get(id);
}

bool DsMapAddRealDirect(int id, const char* key, double value)
{
    CDS_Map* map = g_DsMaps.Get(id);
    return map != nullptr && map->AddKeyValue(key, value, nullptr);
}

bool DsMapAddStringDirect(int id, const char* key, const char* value)
{
    CDS_Map* map = g_DsMaps.Get(id);
    if (map == nullptr) return false;
    Value k = Value_MakeString(key);
    Value v = Value_MakeString(value);
    bool added = map->Add(&k, &v);
    Value_Free(&k);
    Value_Free(&v);
    return added;
}

void DestroyDsMap(int id)
{
    if (g_DsMaps.InRange(id)) {
        g_DsMaps.Destroy(id);
    } else {
        Ds_ReportBadId();
    }
}

int CreateDsQueue()
{
    return g_DsQueues.Add(new CDS_Queue());
}

void EnqueueDsQueue(int id, int count, ...)
{
    if (id < 0) return;
    va_list pairs;
    va_start(pairs, count);
    for (int i = 0; i < count; ++i) {
        double real = va_arg(pairs, double);
        const char* text = va_arg(pairs, const char*);
        if (CDS_Queue* q = g_DsQueues.GetOrReport(id)) {
            Value value = text != nullptr ? Value_MakeString(text) : Value_MakeReal(real);
            q->Enqueue(&value);
            Value_Free(&value);
        }
    }
    va_end(pairs);
}

void DsQueueDequeue(int id, Value* result)
{
    if (id < 0) return;
    CDS_Queue* q = g_DsQueues.GetOrReport(id);
    if (q == nullptr) return;
    const Value* value = q->Dequeue();
    if (value != nullptr) {
        Value_Copy(result, value);
    } else {
        Value_SetReal(result, 0.0);
    }
}

int DsQueueSize(int id)
{
    if (id < 0) return 0;
    CDS_Queue* q = g_DsQueues.GetOrReport(id);
    return q != nullptr ? q->Size() : 0;
}

void DsQueueClear(int id)
{
    if (id < 0) return;
    if (CDS_Queue* q = g_DsQueues.GetOrReport(id)) q->Clear();
}

void DsStackPushArgs(int count, Value** values)
{
    if (count < 2) {
        Ds_ReportBadId();
        return;
    }
    CDS_Stack* s = g_DsStacks.GetOrReport(DsTruncId(values[0]));
    if (s == nullptr) return;
    for (int i = 1; i < count; ++i) s->Push(values[i]);
}

Value* DsStackPopValue(int id)
{
    CDS_Stack* s = g_DsStacks.GetOrReport(id);
    return s != nullptr ? s->Pop() : nullptr;
}

bool DsMapAddNested(CDS_Map* map, const Value* key, const Value* id, uint32_t mark, bool replace)
{
    if (id->kind != VALUE_REAL || !DsExists(DsTruncId(id), mark == DS_MARK_MAP ? DS_KIND_MAP : DS_KIND_LIST)) {
        ShowErrorReport(mark == DS_MARK_MAP ? "Invalid map index for value" : "Invalid list index for value", false);
        return false;
    }
    Value marked = *id;
    marked.kind = VALUE_REAL | mark;
    return replace ? map->Replace(key, &marked) : map->Add(key, &marked);
}

namespace {

// ds_map_add of a text key and the value, which is released afterwards.
void MapAdd(int map, const char* key, Value value)
{
    if (CDS_Map* m = g_DsMaps.GetOrReport(map)) {
        Value k = Value_MakeString(key);
        m->Add(&k, &value);
        Value_Free(&k);
    }
    Value_Free(&value);
}

// ds_list_add of the value, which is released afterwards.
void ListAdd(int list, Value value)
{
    if (CDS_List* l = g_DsLists.GetOrReport(list)) l->Add(&value);
    Value_Free(&value);
}

TDsGridAccessorsHook s_GridAccessors = nullptr;

}  // namespace

int DsMapCreate()
{
    return g_DsMaps.Add(new CDS_Map(CDS_Map::DEFAULT_BUCKETS));
}

void DsMapClear(int map)
{
    if (CDS_Map* m = g_DsMaps.GetOrReport(map)) m->Clear();
}

void DsMapAddInt(int map, const char* key, int value) { MapAdd(map, key, Value_MakeReal(value)); }
void DsMapAddReal(int map, const char* key, double value) { MapAdd(map, key, Value_MakeReal(value)); }
void DsMapAddInt64(int map, const char* key, int64_t value) { MapAdd(map, key, Value_MakeInt64(value)); }
void DsMapAddString(int map, const char* key, const char* value) { MapAdd(map, key, Value_MakeString(value)); }
void DsMapAddPointer(int map, const char* key, void* value) { MapAdd(map, key, Value_MakePointer(value)); }

void DsMapAddList(int map, const char* key, int list)
{
    CDS_Map* m = g_DsMaps.GetOrReport(map);
    if (m == nullptr) return;
    Value k = Value_MakeString(key);
    Value id = Value_MakeReal(list);
    DsMapAddNested(m, &k, &id, DS_MARK_LIST, false);
    Value_Free(&k);
}

int DsListCreate()
{
    return g_DsLists.Add(new CDS_List());
}

void DsListClear(int list)
{
    if (CDS_List* l = g_DsLists.GetOrReport(list)) l->Clear();
}

void DsListAddInt(int list, int value) { ListAdd(list, Value_MakeReal(value)); }
void DsListAddInt64(int list, int64_t value) { ListAdd(list, Value_MakeInt64(value)); }
void DsListAddReal(int list, double value) { ListAdd(list, Value_MakeReal(value)); }
void DsListAddString(int list, const char* value) { ListAdd(list, Value_MakeString(value)); }

// The mark goes on the list's last element, the one just added.
void DsListAddMap(int list, int map)
{
    CDS_List* l = g_DsLists.GetOrReport(list);
    if (l == nullptr) return;
    Value id = Value_MakeReal(map);
    l->Add(&id);
    if (Value* element = l->Get(l->Size() - 1)) element->kind |= DS_MARK_MAP;
}

void Ds_SetGridAccessorsHook(TDsGridAccessorsHook hook)
{
    s_GridAccessors = hook;
}

void Ds_BindGridAccessors(bool checked)
{
    if (s_GridAccessors != nullptr) s_GridAccessors(checked);
}
