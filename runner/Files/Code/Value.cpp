// Value: the engine's tagged value with its copy-on-write arrays, text forms, conversions, equality and
// saved form, and the allocation entries of compiled game code.
#include "Files/Code/Value.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

SIndexError g_IndexError;

// Two reals are equal when their difference is strictly below it; only math_set_epsilon changes it.
double g_MathEpsilon = 1e-10;

// ---------------------------------------------------------------------------------------------------
// Module-local helpers
// ---------------------------------------------------------------------------------------------------

namespace {

const char* const CODE_MAIN = "Files/Code/Code_Main";

// A stack for walks through nested arrays. Arrays may nest as deep as a script builds them, so the walks
// keep their place here instead of on the call stack; the first frames need no storage of their own.
template <typename T>
class CWalkStack {
public:
    CWalkStack() = default;
    CWalkStack(const CWalkStack&) = delete;
    CWalkStack& operator=(const CWalkStack&) = delete;
    ~CWalkStack()
    {
        if (m_items != m_inline) MemoryManager::Free(m_items);
    }

    bool Empty() const { return m_count == 0; }
    T& Top() { return m_items[m_count - 1]; }
    void Pop() { --m_count; }
    void Push(const T& item)
    {
        if (m_count == m_room) {
            int32_t grown = m_room * 2;
            T* items = static_cast<T*>(
                MemoryManager::Alloc(static_cast<uint32_t>(grown) * sizeof(T), CODE_MAIN, __LINE__, false));
            std::memcpy(static_cast<void*>(items), m_items, static_cast<size_t>(m_count) * sizeof(T));
            if (m_items != m_inline) MemoryManager::Free(m_items);
            m_items = items;
            m_room = grown;
        }
        m_items[m_count++] = item;
    }

private:
    static constexpr int32_t INLINE_FRAMES = 16;
    T m_inline[INLINE_FRAMES];
    T* m_items = m_inline;
    int32_t m_count = 0;
    int32_t m_room = INLINE_FRAMES;
};

// The blocks that a walk is inside, so that an array that holds itself is met as such and not entered
// again: pointers in open addressing with linear probing, kept at most half full; the first blocks need
// no storage of their own.
class CPathSet {
public:
    CPathSet() = default;
    CPathSet(const CPathSet&) = delete;
    CPathSet& operator=(const CPathSet&) = delete;
    ~CPathSet()
    {
        if (m_slots != m_inline) MemoryManager::Free(m_slots);
    }

    bool Contains(const ValueArray* block) const
    {
        for (uint32_t i = Home(block);; i = (i + 1) & m_mask) {
            if (m_slots[i] == block) return true;
            if (m_slots[i] == nullptr) return false;
        }
    }
    void Add(const ValueArray* block)
    {
        if ((m_count + 1) * 2 > m_mask + 1) Grow();
        Place(block);
        ++m_count;
    }
    // Takes out a block that the set holds; the rest of its run is placed again, so that every block
    // stays reachable from its home slot.
    void Remove(const ValueArray* block)
    {
        uint32_t i = Home(block);
        while (m_slots[i] != block) i = (i + 1) & m_mask;
        m_slots[i] = nullptr;
        --m_count;
        for (uint32_t j = (i + 1) & m_mask; m_slots[j] != nullptr; j = (j + 1) & m_mask) {
            const ValueArray* moved = m_slots[j];
            m_slots[j] = nullptr;
            Place(moved);
        }
    }

private:
    static constexpr uint32_t INLINE_SLOTS = 32;

    uint32_t Home(const ValueArray* block) const
    {
        uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block));
        return static_cast<uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }
    void Place(const ValueArray* block)
    {
        uint32_t i = Home(block);
        while (m_slots[i] != nullptr) i = (i + 1) & m_mask;
        m_slots[i] = block;
    }
    void Grow()
    {
        const ValueArray** old = m_slots;
        uint32_t oldSize = m_mask + 1;
        uint32_t size = oldSize * 2;
        m_slots = static_cast<const ValueArray**>(
            MemoryManager::Alloc(size * static_cast<uint32_t>(sizeof *m_slots), CODE_MAIN, __LINE__, true));
        m_mask = size - 1;
        for (uint32_t i = 0; i < oldSize; ++i) {
            if (old[i] != nullptr) Place(old[i]);
        }
        if (old != m_inline) MemoryManager::Free(old);
    }

    const ValueArray* m_inline[INLINE_SLOTS] = {};
    const ValueArray** m_slots = m_inline;
    uint32_t m_mask = INLINE_SLOTS - 1;
    uint32_t m_count = 0;
};

// Where a walk over an array stands: the block, its row, and the element next in that row (-1 before
// the row is opened).
struct SWalkFrame {
    const ValueArray* block;
    int32_t row;
    int32_t column;
};

void SetIndexError(int32_t row, int32_t column, const ValueArray* block)
{
    Variable_IndexError = true;
    g_IndexError.first = row;
    g_IndexError.second = column;
    g_IndexError.rowCount = block != nullptr ? block->rowCount : 0;
    g_IndexError.rowLength =
        (block != nullptr && row >= 0 && row < block->rowCount) ? block->rows[row].length : -1;
}

// Copies src's payload into a fresh dest by the copy rule (text duplicated, array shared with its refcount
// raised) without choosing an owner; AdoptBlock does that once the value sits where it will live.
void CopyPayload(Value* dest, const Value* src)
{
    dest->i64 = 0;
    dest->kind = src->kind;
    switch (Value_GetKind(src)) {
    case VALUE_REAL:
    case VALUE_INT64:
        dest->i64 = src->i64;
        break;
    case VALUE_STRING:
        dest->str = String_Duplicate(src->str);
        break;
    case VALUE_ARRAY:
        dest->arr = src->arr;
        if (dest->arr != nullptr) ++dest->arr->refcount;
        break;
    case VALUE_INT32:
        dest->i32 = src->i32;
        break;
    case VALUE_PTR:
        dest->ptr = src->ptr;
        break;
    default:
        break;
    }
}

void AdoptBlock(Value* v)
{
    if (Value_IsArray(v) && v->arr != nullptr && v->arr->owner == nullptr) v->arr->owner = v;
}

// Places a value made by CopyPayload into its slot, which must own nothing.
void MoveInto(Value* slot, const Value* made)
{
    slot->i64 = made->i64;
    slot->kind = made->kind;
    AdoptBlock(slot);
}

// Drops v's hold on its block (v keeps its kind, its payload becomes null); gives the block back when
// that was the last hold, for the caller to destroy.
ValueArray* DropHold(Value* v)
{
    ValueArray* block = v->arr;
    v->arr = nullptr;
    if (block == nullptr) return nullptr;
    --block->refcount;
    if (block->owner == v) block->owner = nullptr;
    return block->refcount < 1 ? block : nullptr;
}

// Destroys the block with its rows and elements; a nested block whose last hold goes with it waits on
// the stack, so that a chain of arrays of any depth is destroyed without deep calls.
void DestroyBlock(ValueArray* first)
{
    CWalkStack<ValueArray*> pending;
    pending.Push(first);
    while (!pending.Empty()) {
        ValueArray* block = pending.Top();
        pending.Pop();
        for (int32_t r = 0; r < block->rowCount; ++r) {
            ValueArrayRow& row = block->rows[r];
            for (int32_t c = 0; c < row.length; ++c) {
                Value* element = &row.values[c];
                if (Value_GetKind(element) == VALUE_ARRAY) {
                    if (ValueArray* dead = DropHold(element)) pending.Push(dead);
                    element->kind = VALUE_UNDEFINED;
                } else {
                    Value_Free(element);
                }
            }
            MemoryManager::Free(row.values);
        }
        MemoryManager::Free(block->rows);
        MemoryManager::Free(block);
    }
}

// Grows the block so that the element exists and returns it; a negative row or column stores nothing,
// sets the index-error record and gives null. Rows grow before the column is checked.
Value* GrowToElement(ValueArray* block, int32_t index)
{
    int32_t row, column;
    Value_SplitIndex(index, &row, &column);
    if (row >= block->rowCount) {
        // The row table's storage grows by doubling too (its new rows are empty: the tail comes cleared).
        int32_t room = static_cast<int32_t>(MemoryManager::GetSize(block->rows) / sizeof(ValueArrayRow));
        if (row >= room) {
            int32_t grown = std::max(row + 1, std::min(room * 2, ARRAY_ROW_STRIDE));
            MemoryManager::ReAllocStorage(reinterpret_cast<void**>(&block->rows),
                                          static_cast<uint32_t>(grown) * sizeof(ValueArrayRow), CODE_MAIN, __LINE__);
        }
        block->rowCount = row + 1;
    }
    if (row < 0 || column < 0) {
        SetIndexError(row, column, block);
        return nullptr;
    }
    ValueArrayRow& r = block->rows[row];
    if (column >= r.length) {
        // The storage grows by doubling, so that filling an array one element at a time stays linear; the
        // elements between the old length and the new one are real 0. A column is below the row stride, so
        // a row never holds more than that many elements.
        int32_t room = static_cast<int32_t>(MemoryManager::GetSize(r.values) / sizeof(Value));
        if (column >= room) {
            int32_t grown = std::max(column + 1, std::min(room * 2, ARRAY_ROW_STRIDE));
            MemoryManager::ReAllocStorage(reinterpret_cast<void**>(&r.values),
                                          static_cast<uint32_t>(grown) * sizeof(Value), CODE_MAIN, __LINE__);
        }
        std::memset(static_cast<void*>(&r.values[r.length]), 0, size_t(column + 1 - r.length) * sizeof(Value));
        r.length = column + 1;
    }
    return &r.values[column];
}

// Makes var an array whose block it may write in place: a non-array or an array without a block gets a new
// block; a block shared with an owner elsewhere is copied first.
void PrepareForWrite(Value* var)
{
    if (!Value_IsArray(var) || var->arr == nullptr) {
        Value_Release(var);
        var->kind = VALUE_ARRAY;
        var->arr = ValueArray_Create(var);
        return;
    }
    ValueArray* block = var->arr;
    if (block->owner != var && block->refcount != 1) {
        --block->refcount;
        var->arr = ValueArray_Clone(block, var);
    }
    AdoptBlock(var);
}

// Stores a copy of src into var's element at index once prepare() has made var's block writable. src is
// copied after that step, so that storing an array into itself stores the block that the array holds
// now, and before the growth, which moves the elements when src is one of them.
template <typename Prepare>
void StoreElement(Value* var, const Value* src, int32_t index, Prepare prepare)
{
    prepare(var);
    Value made;
    CopyPayload(&made, src);
    Value* slot = GrowToElement(var->arr, index);
    if (slot == nullptr) {
        Value_Free(&made);
        return;
    }
    Value_Release(slot);
    MoveInto(slot, &made);
}

// The text of a value of any kind but an array.
void AppendScalarText(char** cursor, char** base, int32_t* capacity, const Value* v)
{
    char text[400];
    switch (Value_GetKind(v)) {
    case VALUE_REAL: {
        double d = v->real;
        if (std::isnan(d)) {
            std::snprintf(text, sizeof text, "NaN");
        } else if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == std::trunc(d)) {
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(d));
        } else {
            std::snprintf(text, sizeof text, "%.2f", d);
        }
        break;
    }
    case VALUE_STRING:
        TextBuffer_Append(cursor, base, capacity, v->str);
        return;
    case VALUE_INT64:
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v->i64));
        break;
    case VALUE_INT32:
        std::snprintf(text, sizeof text, "%d", v->i32);
        break;
    case VALUE_UNDEFINED:
        std::snprintf(text, sizeof text, "undefined");
        break;
    case VALUE_PTR:
        std::snprintf(text, sizeof text, "%p", v->ptr);
        break;
    default:
        return;
    }
    TextBuffer_Append(cursor, base, capacity, text);
}

// The text of an array: "{ ", per row "{ " with its elements joined by "," and " }, ", then " }". A block
// met again inside itself shows as an array without rows.
void AppendArrayText(char** cursor, char** base, int32_t* capacity, const ValueArray* outer)
{
    CWalkStack<SWalkFrame> walk;
    CPathSet path;
    auto enter = [&](const ValueArray* block) {
        TextBuffer_Append(cursor, base, capacity, "{ ");
        if (block == nullptr || path.Contains(block)) {
            TextBuffer_Append(cursor, base, capacity, " }");
            return;
        }
        path.Add(block);
        walk.Push(SWalkFrame{block, 0, -1});
    };
    enter(outer);
    while (!walk.Empty()) {
        SWalkFrame& at = walk.Top();
        if (at.row >= at.block->rowCount) {
            path.Remove(at.block);
            walk.Pop();
            TextBuffer_Append(cursor, base, capacity, " }");
            continue;
        }
        const ValueArrayRow& row = at.block->rows[at.row];
        if (at.column < 0) {
            TextBuffer_Append(cursor, base, capacity, "{ ");
            at.column = 0;
        }
        if (at.column >= row.length) {
            TextBuffer_Append(cursor, base, capacity, " }, ");
            ++at.row;
            at.column = -1;
            continue;
        }
        if (at.column > 0) TextBuffer_Append(cursor, base, capacity, ",");
        const Value* element = &row.values[at.column++];
        // Entering a block may move the frames: at is not used after it.
        if (Value_GetKind(element) == VALUE_ARRAY) {
            enter(element->arr);
        } else {
            AppendScalarText(cursor, base, capacity, element);
        }
    }
}

// Writes the value's saved form after its kind word; an array's nested blocks are walked on a stack. A
// block met again inside itself is written as an array without a block.
void Serialise(const Value* v, IBuffer* buffer)
{
    CWalkStack<SWalkFrame> walk;
    CPathSet path;
    auto write = [&](const Value* value) {
        buffer->WriteS32(static_cast<int32_t>(value->kind));
        switch (Value_GetKind(value)) {
        case VALUE_REAL:
            buffer->WriteF64(value->real);
            break;
        case VALUE_STRING:
            buffer->WriteString(value->str);
            break;
        // The integer kinds and the pointer kind (which holds a checked handle, such as a texture's) keep
        // their payload: without it a loaded game would lose its textures and its 64-bit counts.
        case VALUE_INT64:
            buffer->WriteS64(value->i64);
            break;
        case VALUE_INT32:
            buffer->WriteS32(value->i32);
            break;
        case VALUE_PTR:
            buffer->WriteS64(int64_t(reinterpret_cast<intptr_t>(value->ptr)));
            break;
        case VALUE_ARRAY: {
            const ValueArray* block = value->arr;
            if (block == nullptr || path.Contains(block)) {
                buffer->WriteS32(0);
                break;
            }
            path.Add(block);
            buffer->WriteS32(block->rowCount);
            walk.Push(SWalkFrame{block, 0, -1});
            break;
        }
        default:
            break;
        }
    };
    write(v);
    while (!walk.Empty()) {
        SWalkFrame& at = walk.Top();
        if (at.row >= at.block->rowCount) {
            path.Remove(at.block);
            walk.Pop();
            continue;
        }
        const ValueArrayRow& row = at.block->rows[at.row];
        if (at.column < 0) {
            buffer->WriteS32(row.length);
            at.column = 0;
        }
        if (at.column >= row.length) {
            ++at.row;
            at.column = -1;
            continue;
        }
        // Writing an array element may move the frames: at is not used after it.
        write(&row.values[at.column++]);
    }
}

// Grows storage of count items to hold one more, doubling, so that a damaged count cannot make it allocate
// more than what was really read.
template <typename T>
void GrowForOneMore(T** items, int32_t count, int32_t wanted)
{
    int32_t room = static_cast<int32_t>(MemoryManager::GetSize(*items) / sizeof(T));
    if (count < room) return;
    int32_t grown = count < 8 ? 8 : count * 2;
    if (grown > wanted) grown = wanted;
    MemoryManager::ReAllocTyped(items, static_cast<uint32_t>(grown) * sizeof(T), CODE_MAIN, __LINE__);
}

// Where a read of a saved array stands: the block being filled, the row count stored for it, and the
// length stored for its last row (-1 between rows).
struct SReadFrame {
    ValueArray* block;
    int32_t rowCount;
    int32_t length;
};

// Reads into v, which owns nothing. A damaged form (a negative count, a count of items beyond the bytes
// that could hold them, a read that ran short) stops the read with false; what was read so far stays in v
// for the caller to free. After the kind word of a kind that carries nothing more (undefined, vector,
// matrix and every kind no value has) nothing more is read; v was freed, so its payload stays 0. Nested
// arrays are read on a stack, so that every depth that was saved reads back.
bool Deserialise(Value* v, IBuffer* buffer)
{
    CWalkStack<SReadFrame> walk;
    // Every item still to come (a row's length word, an element's kind word) takes at least 4 bytes: of a
    // buffer that ends, those before its end; a wrap buffer, whose reads never run out, holds a quarter of
    // its size in items for one value.
    const bool wraps = buffer->GetType() == BUFFER_WRAP;
    int64_t wrapItems = wraps ? buffer->GetSize() / 4 : 0;
    auto itemsLeft = [&]() -> int64_t {
        return wraps ? wrapItems : (int64_t(buffer->GetSize()) - buffer->GetPosition()) / 4;
    };
    auto read = [&](Value* into) -> bool {
        uint32_t kind = static_cast<uint32_t>(buffer->ReadS32());
        if (buffer->GetReadShort() || (wraps && --wrapItems < 0)) return false;
        into->kind = kind;
        into->i64 = 0;
        switch (kind & VALUE_KIND_MASK) {
        case VALUE_REAL:
            into->real = buffer->ReadF64();
            return true;
        case VALUE_STRING:
            into->str = buffer->ReadString();
            return true;
        case VALUE_INT32:
            into->i32 = buffer->ReadS32();
            return true;
        case VALUE_INT64:
        case VALUE_PTR: {
            Value bits;
            buffer->Read(BUFFER_U64, &bits);
            if ((kind & VALUE_KIND_MASK) == VALUE_INT64) into->i64 = bits.i64;
            else into->ptr = reinterpret_cast<void*>(intptr_t(bits.i64));
            return true;
        }
        case VALUE_ARRAY:
            break;
        default:
            return true;
        }
        int32_t rowCount = buffer->ReadS32();
        if (buffer->GetReadShort() || rowCount < 0 || rowCount > itemsLeft()) return false;
        into->arr = ValueArray_Create(into);
        walk.Push(SReadFrame{into->arr, rowCount, -1});
        return true;
    };
    if (!read(v)) return false;
    while (!walk.Empty()) {
        SReadFrame& at = walk.Top();
        ValueArray* block = at.block;
        if (at.length < 0) {
            if (block->rowCount >= at.rowCount) {
                walk.Pop();
                continue;
            }
            int32_t length = buffer->ReadS32();
            if (buffer->GetReadShort() || length < 0 || length > itemsLeft()) return false;
            if (wraps) --wrapItems;
            GrowForOneMore(&block->rows, block->rowCount, at.rowCount);
            ++block->rowCount;
            at.length = length;
            continue;
        }
        ValueArrayRow& row = block->rows[block->rowCount - 1];
        if (row.length >= at.length) {
            // Growing the row moves its elements, so each nested block is owned by its element only once
            // the row is whole, where the element stays.
            for (int32_t c = 0; c < row.length; ++c) {
                Value* element = &row.values[c];
                if (Value_IsArray(element) && element->arr != nullptr) element->arr->owner = element;
            }
            at.length = -1;
            continue;
        }
        GrowForOneMore(&row.values, row.length, at.length);
        // Reading an array element may move the frames: at is not used after it.
        if (!read(&row.values[row.length++])) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Makers and stores
// ---------------------------------------------------------------------------------------------------

Value Value_MakeString(const char* text)
{
    Value v;
    v.str = String_Duplicate(text);
    v.kind = VALUE_STRING;
    return v;
}

void Value_SetString(Value* v, const char* text)
{
    Value_SetStringOwned(v, String_Duplicate(text));
}

void Value_SetStringOwned(Value* v, char* text)
{
    Value_Release(v);
    v->str = text;
    v->kind = VALUE_STRING;
}

// ---------------------------------------------------------------------------------------------------
// Lifetime and copying
// ---------------------------------------------------------------------------------------------------

Value* Value_FreeGeneral(Value* v)
{
    Value_Release(v);
    v->kind = VALUE_UNDEFINED;
    v->i64 = 0;
    return v;
}

// The payload is cleared with what it held, so a released value never points at a text or block it no
// longer holds.
void Value_Release(Value* v)
{
    switch (Value_GetKind(v)) {
    case VALUE_STRING:
        MemoryManager::Free(v->str);
        v->str = nullptr;
        break;
    case VALUE_ARRAY:
        if (ValueArray* dead = DropHold(v)) DestroyBlock(dead);
        break;
    default:
        break;
    }
}

// src is copied before dest is released, so assigning a value to itself or to the array that holds it
// is safe.
void Value_CopyGeneral(Value* dest, const Value* src)
{
    if (dest == src) return;
    Value made;
    CopyPayload(&made, src);
    Value_Free(dest);
    MoveInto(dest, &made);
}

// dest holds a string, nothing or a kind that owns nothing; an array it holds is released first.
void Value_AssignReuse(Value* dest, const Value* src)
{
    if (dest == src) return;
    if (Value_IsArray(dest)) Value_Release(dest);
    char* oldText = Value_IsString(dest) ? dest->str : nullptr;
    dest->kind = src->kind;
    uint32_t kind = Value_GetKind(src);
    if (kind == VALUE_STRING && src->str != nullptr) {
        uint32_t need = static_cast<uint32_t>(std::strlen(src->str)) + 1;
        if (oldText == nullptr || !MemoryManager::IsManaged(oldText) || MemoryManager::GetSize(oldText) < need) {
            MemoryManager::Free(oldText);
            oldText = static_cast<char*>(MemoryManager::Alloc(need, CODE_MAIN, __LINE__, false));
        }
        std::memmove(oldText, src->str, need);
        dest->str = oldText;
        return;
    }
    MemoryManager::Free(oldText);
    dest->i64 = 0;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT64:
        dest->i64 = src->i64;
        break;
    case VALUE_INT32:
        dest->i32 = src->i32;
        break;
    case VALUE_PTR:
        dest->ptr = src->ptr;
        break;
    case VALUE_ARRAY:
        dest->arr = ValueArray_Clone(src->arr, dest);
        break;
    default:
        break;
    }
}

char* String_Duplicate(const char* text)
{
    if (text == nullptr) return nullptr;
    uint32_t size = static_cast<uint32_t>(std::strlen(text)) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(size, "Files/Code/VM_Exec", __LINE__, false));
    std::memcpy(copy, text, size);
    return copy;
}

// ---------------------------------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------------------------------

void Value_SplitIndex(int32_t index, int32_t* row, int32_t* column)
{
    *row = index / ARRAY_ROW_STRIDE;
    *column = index % ARRAY_ROW_STRIDE;
}

ValueArray* ValueArray_Create(Value* owner)
{
    ValueArray* block = static_cast<ValueArray*>(MemoryManager::Alloc(sizeof(ValueArray), CODE_MAIN, __LINE__, true));
    block->refcount = 1;
    block->owner = owner;
    return block;
}

// Elements are copied by the copy rule, so nested arrays are shared rather than cloned.
ValueArray* ValueArray_Clone(const ValueArray* src, Value* owner)
{
    if (src == nullptr) return nullptr;
    ValueArray* block = ValueArray_Create(owner);
    block->rowCount = src->rowCount;
    block->rows = static_cast<ValueArrayRow*>(MemoryManager::Alloc(
        static_cast<uint32_t>(src->rowCount) * sizeof(ValueArrayRow), CODE_MAIN, __LINE__, true));
    for (int32_t r = 0; r < src->rowCount; ++r) {
        const ValueArrayRow& from = src->rows[r];
        if (from.length < 1) continue;
        ValueArrayRow& to = block->rows[r];
        to.length = from.length;
        to.values = static_cast<Value*>(
            MemoryManager::Alloc(static_cast<uint32_t>(from.length) * sizeof(Value), CODE_MAIN, __LINE__, true));
        for (int32_t c = 0; c < from.length; ++c) {
            CopyPayload(&to.values[c], &from.values[c]);
            AdoptBlock(&to.values[c]);
        }
    }
    return block;
}

// dest must hold a valid value (it is released); on a miss it becomes real 0 and the result is false.
bool Value_GetArrayElement(Value* dest, Value* var, int32_t index)
{
    if (!Value_IsArray(var)) {
        if (index != ARRAY_INDEX_NONE) RuntimeError("trying to index a variable which is not an array");
        Value_Copy(dest, var);
        return true;
    }
    ValueArray* block = var->arr;
    AdoptBlock(var);
    if (index == ARRAY_INDEX_NONE) {
        Value_Copy(dest, var);
        return true;
    }
    if (Value* element = Value_ArrayPeek(var, index)) {
        Value_Copy(dest, element);
        return true;
    }
    int32_t row, column;
    Value_SplitIndex(index, &row, &column);
    SetIndexError(row, column, block);
    Value_SetReal(dest, 0.0);
    return false;
}

void Value_SetArrayElement(Value* var, const Value* src, int32_t index)
{
    if (index == ARRAY_INDEX_NONE) {
        if (Value_IsArray(var)) AdoptBlock(const_cast<Value*>(src));
        Value_Copy(var, src);
        return;
    }
    StoreElement(var, src, index, PrepareForWrite);
}

void ValueArray_SetElement(Value* var, const Value* src, int32_t index)
{
    StoreElement(var, src, index, [](Value* v) {
        if (!Value_IsArray(v) || v->arr == nullptr) PrepareForWrite(v);
    });
}

Value* Value_ArrayWriteSlot(Value* var, int32_t index)
{
    PrepareForWrite(var);
    return GrowToElement(var->arr, index);
}

Value* Value_ArrayPeek(const Value* var, int32_t index)
{
    const ValueArray* block = Value_GetArray(var);
    if (block == nullptr) return nullptr;
    int32_t row, column;
    Value_SplitIndex(index, &row, &column);
    if (row < 0 || row >= block->rowCount || column < 0 || column >= block->rows[row].length) return nullptr;
    return &block->rows[row].values[column];
}

// ---------------------------------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------------------------------

// Grows to the larger of what is needed plus one and twice the old capacity.
void TextBuffer_Append(char** cursor, char** base, int32_t* capacity, const char* text)
{
    if (text == nullptr) return;
    int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t offset = static_cast<int32_t>(*cursor - *base);
    int32_t used = offset + 1;
    if (*capacity < used + length) {
        int32_t grown = used + length + 1;
        if (grown < *capacity * 2) grown = *capacity * 2;
        MemoryManager::ReAllocTyped(base, static_cast<uint32_t>(grown), CODE_MAIN, __LINE__);
        *capacity = grown;
        *cursor = *base + offset;
    }
    std::memcpy(*cursor, text, static_cast<size_t>(length));
    *cursor += length;
    **cursor = '\0';
}

void Value_AppendText(char** cursor, char** base, int32_t* capacity, const Value* v)
{
    if (Value_GetKind(v) == VALUE_ARRAY) {
        AppendArrayText(cursor, base, capacity, v->arr);
    } else {
        AppendScalarText(cursor, base, capacity, v);
    }
}

char* String_FromValue(const Value* v)
{
    char* base = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    Value_AppendText(&cursor, &base, &capacity, v);
    return base != nullptr ? base : String_Duplicate("");
}

// ---------------------------------------------------------------------------------------------------
// Conversions and equality
// ---------------------------------------------------------------------------------------------------

int32_t Real_ToInt32(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

int64_t Real_ToInt64(double d)
{
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

int32_t Math_RoundInt32(double x)
{
    return Real_ToInt32(std::nearbyint(x));
}

double Value_NumberOrZero(const Value* v)
{
    switch (Value_GetKind(v)) {
    case VALUE_REAL:
        return v->real;
    case VALUE_INT32:
        return v->i32;
    case VALUE_INT64:
        return static_cast<double>(v->i64);
    default:
        return 0.0;
    }
}

double Value_ToReal(const Value* v)
{
    switch (Value_GetKind(v)) {
    case VALUE_REAL:
        return v->real;
    case VALUE_STRING:
        return v->str != nullptr ? std::atof(v->str) : 0.0;
    case VALUE_INT64: {
        double d = static_cast<double>(v->i64);
        if (d >= 9223372036854775808.0 || static_cast<int64_t>(d) != v->i64) {
            RuntimeError("%s conversion results in loss of data", Builtin_CurrentName());
        }
        return d;
    }
    case VALUE_INT32:
        return v->i32;
    case VALUE_PTR:
        return static_cast<double>(reinterpret_cast<uintptr_t>(v->ptr));
    default:
        RuntimeError("%s argument incorrect type", Builtin_CurrentName());
        return 0.0;
    }
}

int64_t Value_ToInt64(const Value* v)
{
    switch (Value_GetKind(v)) {
    case VALUE_REAL:
        return Real_ToInt64(v->real);
    case VALUE_STRING:
        return v->str != nullptr ? std::strtoll(v->str, nullptr, 10) : 0;
    case VALUE_INT64:
        return v->i64;
    case VALUE_INT32:
        return v->i32;
    case VALUE_PTR:
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(v->ptr));
    default:
        RuntimeError("%s argument incorrect type", Builtin_CurrentName());
        return 0;
    }
}

// A host-sized address: a 32-bit integer is taken as an unsigned address, a real by its truncation.
intptr_t Value_ToPointer(const Value* v)
{
    switch (Value_GetKind(v)) {
    case VALUE_REAL:
        return static_cast<intptr_t>(Real_ToInt64(v->real));
    case VALUE_STRING:
        return v->str != nullptr ? static_cast<intptr_t>(std::strtoll(v->str, nullptr, 16)) : 0;
    case VALUE_INT64:
        return static_cast<intptr_t>(v->i64);
    case VALUE_INT32:
        return static_cast<intptr_t>(static_cast<uint32_t>(v->i32));
    case VALUE_PTR:
        return reinterpret_cast<intptr_t>(v->ptr);
    default:
        RuntimeError("%s argument incorrect type", Builtin_CurrentName());
        return 0;
    }
}

bool Value_Equal(const Value* a, const Value* b)
{
    uint32_t kind = Value_GetKind(a);
    if (kind != Value_GetKind(b)) return false;
    switch (kind) {
    case VALUE_REAL:
        return std::fabs(a->real - b->real) < g_MathEpsilon;
    case VALUE_STRING:
        if (a->str == b->str) return true;
        return a->str != nullptr && b->str != nullptr && std::strcmp(a->str, b->str) == 0;
    case VALUE_INT64:
        return a->i64 == b->i64;
    case VALUE_INT32:
        return a->i32 == b->i32;
    case VALUE_PTR:
        return a->ptr == b->ptr;
    case VALUE_UNDEFINED:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Saved form
// ---------------------------------------------------------------------------------------------------

void Value_Serialise(const Value* v, IBuffer* buffer)
{
    Serialise(v, buffer);
}

// What v held is released first; a damaged form leaves it undefined.
bool Value_Deserialise(Value* v, IBuffer* buffer)
{
    Value_Free(v);
    if (Deserialise(v, buffer)) return true;
    Value_Free(v);
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Allocation entries of compiled game code
// ---------------------------------------------------------------------------------------------------

void* Code_Alloc(uint32_t size)
{
    return MemoryManager::Alloc(size, CODE_MAIN, __LINE__, false);
}

void Code_Free(void* block)
{
    MemoryManager::Free(block);
}
