// Support_Data_Structures: the ds containers (stack, queue, list, map, priority queue, grid), their id tables, their comparison
// of values and their text forms, and the services through which runner code builds result maps and drives
// containers by id.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Files/Code/Value.h"

class MemoryStream;
class CDS_Priority;
class CDS_Grid;

// ---------------------------------------------------------------------------------------------------
// Kinds, marks and the shared rules
// ---------------------------------------------------------------------------------------------------

// The numbers scripts pass to ds_exists.
enum EDsKind : int {
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

// Bits above the kind in a stored real: the real is the id of a nested list or map that the holder owns.
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARKS = DS_MARK_LIST | DS_MARK_MAP;

// Kind words that open the text form of each container.
constexpr int32_t DS_TEXT_STACK = 101;
constexpr int32_t DS_TEXT_QUEUE = 201;
constexpr int32_t DS_TEXT_LIST = 301;
constexpr int32_t DS_TEXT_PRIORITY = 501;
constexpr int32_t DS_TEXT_GRID = 601;

// The precision of reals in lists, priority queues and grids (ds_set_precision); 1e-8 at start.
extern double g_DsPrecision;

// -1, 0 or 1 by the containers' rule: reals in single precision within g_DsPrecision, strings byte-wise,
// a plain real before anything else, pointers only equal to themselves; whole kind words, marks included.
int DsValueCompare(const Value* a, const Value* b);

// The container id of an argument: its payload read as a real, rounded to the nearest integer with halves
// to even, resp. truncated; a real outside the 32-bit range gives a negative (invalid) id.
int32_t DsRoundIdSlow(const Value* arg);
inline int32_t DsRoundId(const Value* arg)
{
    // A whole number in range is its own rounding and conversion.
    double d = arg->real;
#if defined(__SSE2__)
    // The processor's truncation gives 0x80000000 for a real out of range or NaN, which converts back to
    // d only when d is that number: the range needs no test of its own.
    int32_t whole = _mm_cvttsd_si32(_mm_set_sd(d));
    if (static_cast<double>(whole) == d) return whole;
#else
    if (d > -2147483649.0 && d < 2147483648.0) {
        int32_t whole = static_cast<int32_t>(d);
        if (static_cast<double>(whole) == d) return whole;
    }
#endif
    return DsRoundIdSlow(arg);
}
int32_t DsTruncId(const Value* arg);

// The value encoding of the text forms; reading releases the target first and never reads past the bytes.
void DsWriteValue(MemoryStream* stream, const Value* value);
void DsReadValue(Value* target, MemoryStream* stream, bool legacy);

// The cell operations of grids: set stores a copy; add sums two reals, joins two strings (at most 1023
// bytes) and sets otherwise; multiply changes only a real target by a real source.
enum EDsOperation : int {
    DS_OP_SET = 1,
    DS_OP_ADD = 2,
    DS_OP_MULTIPLY = 3,
};
void DsValueOperation(int operation, Value* target, const Value* source);

// ---------------------------------------------------------------------------------------------------
// Stack
// ---------------------------------------------------------------------------------------------------

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const Value* v);
    // Entry k counted from the bottom (the last pushed is Size() - 1); null outside.
    Value* At(int k) const { return k >= 0 && k < m_count ? &m_items[k] : nullptr; }
    // The slot of the removed top value, which keeps it until a later push; null when empty.
    Value* Pop();
    Value* Top();
    bool Empty() const { return m_count == 0; }
    int Size() const { return m_count; }
    void Clear();
    void Copy(const CDS_Stack* source);
    void WriteToString(Value* result) const;
    bool ReadFromString(const char* text, bool legacy);

private:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    Value* m_items = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// Queue: one array with head and tail, compacted now and then
// ---------------------------------------------------------------------------------------------------

class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const Value* v);
    // Entry k counted from the head; null outside.
    Value* At(int k) const { return k >= 0 && k < m_tail - m_head ? &m_items[m_head + k] : nullptr; }
    // The slot of the removed first value, which keeps it; null when empty.
    Value* Dequeue();
    Value* Head();
    Value* Tail();
    bool Empty() const { return m_head == m_tail; }
    int Size() const { return m_tail - m_head; }
    // Releases every slot and sets capacity to 0; the storage block is kept for reuse.
    void Clear();
    void Copy(const CDS_Queue* source);
    void WriteToString(Value* result) const;
    bool ReadFromString(const char* text, bool legacy);

private:
    void Reserve(int32_t slots);
    int32_t Allocated() const;

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    Value* m_items = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// List: a growable array whose elements may be marked as nested lists and maps
// ---------------------------------------------------------------------------------------------------

class CDS_List {
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    // A real into a slot that holds a real, with room left, is stored in line.
    void Add(const Value* v)
    {
        if (m_count < m_capacity && ((m_items[m_count].kind | v->kind) & VALUE_KIND_MASK) == VALUE_REAL) {
            m_items[m_count].i64 = v->i64;
            m_items[m_count].kind = v->kind;
            ++m_count;
            return;
        }
        AddSlow(v);
    }
    void Insert(int pos, const Value* v);
    // Stores at pos, extending the list; previous (when given) receives the former value. Null for pos < 0.
    Value* Set(int pos, const Value* v, Value* previous);
    void Replace(int pos, const Value* v);
    void Delete(int pos);
    int FindIndex(const Value* v) const;
    Value* Get(int pos) const { return (pos < 0 || pos >= m_count) ? nullptr : &m_items[pos]; }
    int Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int Capacity() const { return m_capacity; }
    void Sort(bool ascending);
    void Shuffle();
    // Releases the elements and destroys the nested containers they mark; the storage is kept.
    void Clear();
    void Copy(const CDS_List* source);
    void WriteToString(Value* result) const;
    bool ReadFromString(const char* text, bool legacy);

private:
    void AddSlow(const Value* v);
    bool Grow(int64_t slots);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    Value* m_items = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// Map: keys to values, walked in the order of the bucket of each key's CRC, then insertion
// ---------------------------------------------------------------------------------------------------

struct SMapEntry {
    Value key;
    Value value;
};

struct SMapNode;
struct SMapBucket;

// CRC-32 (reflected 0xEDB88320, start 0xFFFFFFFF, no final inversion) of a string key's text, or of the
// payload bytes of any other key.
uint32_t DsMapKeyHash(const Value* key);

// Copies the entry's value as it lies (a string's text borrowed, not duplicated) with the marks cleared.
void DsMapEntry_GetValue(const SMapEntry* entry, Value* out);

// Entries are found through an open-addressed index of their nodes by key hash, so a map costs memory for
// its entries alone whatever its bucket count. The walk order (bucket of the key hash, then insertion within
// the bucket) is kept in a separate array of the nodes: adds go to its end and deletes leave holes, and the
// array is put in walk order once before a walk that follows changes.
class CDS_Map {
public:
    static constexpr int32_t DEFAULT_BUCKETS = 4096;

    // Counts that are not a power of two are raised to one; counts below 1 give the default.
    explicit CDS_Map(int32_t bucketCount = DEFAULT_BUCKETS);
    virtual ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    SMapEntry* Find(const Value* key) const;
    bool Add(const Value* key, const Value* value);
    bool AddKeyValue(const char* key, double real, const char* text);
    void Set(const Value* key, const Value* value, Value* oldOut);
    bool Replace(const Value* key, const Value* value);
    bool Delete(const Value* key);
    bool Exists(const Value* key) const { return Find(key) != nullptr; }
    bool Empty() const { return m_count == 0; }
    int Size() const { return m_count; }
    int32_t GetBucketCount() const { return int32_t(m_mask + 1); }
    SMapEntry* FindFirst() const;
    SMapEntry* FindLast() const;
    SMapEntry* FindNext(const Value* key) const;
    SMapEntry* FindPrevious(const Value* key) const;
    // Destroys the nested lists and maps the values mark, then removes every entry (the index is emptied
    // for reuse only when the map is kept).
    void Clear(bool keepIndex = true);
    void Copy(const CDS_Map* source);
    // A new memory-manager text; the empty text for an empty map.
    void Write(char** out) const;
    bool Read(const char* text, bool legacy);

private:
    friend struct CDS_MapIterator;

    // The index place where a search for the hash starts: the hash's low bits. The key hash is a CRC-32,
    // whose low bits are already well spread; a multiplicative mix of it put consecutive real keys into
    // longer probe runs (about 1.4 places a search against 1.04).
    uint32_t Home(uint32_t hash) const { return hash & m_indexMask; }
    // The first node of equal hash and equal key in index order (which is insertion order for equal hashes);
    // place receives its index place, or the empty place that ends the search.
    SMapNode* FindNode(const Value* key, uint32_t hash, uint32_t* place) const;
    SMapNode* ProbeReal(double real, uint32_t hash, uint32_t* place) const;
    // Find for any key, out of line so that Find's own search of a real key calls nothing.
    [[gnu::noinline]] SMapEntry* FindGeneral(const Value* key) const;
    // Add for any key and value, out of line for the same reason.
    [[gnu::noinline]] bool AddGeneral(const Value* key, const Value* value);
    // Adds a node at the end of its bucket without looking for an equal key; place, when known, is the empty
    // index place a search for its hash ended on.
    void Append(uint32_t hash, SMapNode* node);
    void AppendAt(uint32_t hash, SMapNode* node, uint32_t place);
    bool HasRoomToAppend() const;
    void PutAt(uint32_t hash, SMapNode* node, uint32_t place);
    void AppendAtSlow(uint32_t hash, SMapNode* node, uint32_t place);
    void Unlink(uint32_t place);
    void GrowIndex();
    // Fills the index from the order array.
    void Reindex() const;
    void Renumber();
    // Drops the holes of the order array, keeping the order of what stays.
    void Compact() const;
    // Puts the order array in walk order (before a walk).
    void Order() const;
    // Releases every entry; the index is emptied only when the map is kept.
    void RemoveAll(bool keepIndex = true);
    // RemoveAll without releasing the entries' values (for values that hold nothing).
    void DropEntries(bool keepIndex);
    // Nodes come from chunks that the map owns: a deleted node waits on the free list for the next add,
    // and removing every entry releases the chunks.
    SMapNode* NewNode(const Value* key, const Value* value);
    // A free node or the next of the newest chunk; null when neither is at hand.
    SMapNode* TakeNode();
    [[gnu::noinline]] void NewChunk();
    void FreeNode(SMapNode* node);
    void FreeChunks();

    uint32_t m_mask;
    int32_t m_count = 0;
    // Nodes by home place of their hash, linear probing, at most half full: each place holds a node's hash
    // (so that a search passes other keys without reading their nodes) and its position in the order array
    // + 1, 0 marking an empty place.
    struct SMapSlot {
        uint32_t hash;
        uint32_t position;
    };
    mutable SMapSlot* m_index = nullptr;
    uint32_t m_indexMask = 0;
    // Every node once, holes (null) where nodes were deleted. The first m_ordered places are in walk order
    // (holes aside); the places after them are in insertion order.
    mutable SMapNode** m_order = nullptr;
    mutable int32_t m_orderUsed = 0;
    int32_t m_orderCapacity = 0;
    mutable int32_t m_ordered = 0;
    mutable int32_t m_holes = 0;
    // The insertion number of the next entry: the order inside a bucket.
    uint32_t m_nextSequence = 0;
    struct SNodeChunk* m_chunks = nullptr;  // newest first
    SMapNode* m_freeNodes = nullptr;
};

// Walks a map in its iteration order; each step returns the entry it reaches, null at the end.
struct CDS_MapIterator {
    const CDS_Map* map = nullptr;
    int32_t position = -1;
    SMapNode* node = nullptr;

    SMapEntry* First(const CDS_Map* owner);
    SMapEntry* Next();
    SMapEntry* Current() const;
};

// ---------------------------------------------------------------------------------------------------
// Priority queue: value and priority pairs, unsorted, scanned on every query
// ---------------------------------------------------------------------------------------------------

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const Value* value, const Value* priority);
    // The value and the priority of pair k in storage order; null outside.
    Value* ValueAt(int k) const { return k >= 0 && k < m_count ? &m_values[k] : nullptr; }
    Value* PriorityAt(int k) const { return k >= 0 && k < m_count ? &m_priorities[k] : nullptr; }
    void ChangePriority(const Value* value, const Value* priority);
    // The priority slot of the first pair whose value compares equal; null when none.
    Value* FindPriority(const Value* value) const;
    void DeleteValue(const Value* value);
    // out receives the value of lowest (highest) priority, which is removed; real 0 when empty.
    void DeleteMin(Value* out);
    void DeleteMax(Value* out);
    Value* FindMin() const;
    Value* FindMax() const;
    bool Empty() const { return m_count == 0; }
    int Size() const { return m_count; }
    void Clear();
    void Copy(const CDS_Priority* source);
    void WriteToString(Value* result) const;
    bool ReadFromString(const char* text, bool legacy);

private:
    int32_t Match(const Value* value) const;
    // The position of lowest (sign -1) or highest (sign 1) priority; the earliest among equals.
    int32_t Best(int sign) const;
    void DeleteBest(int sign, Value* out);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    Value* m_values = nullptr;
    Value* m_priorities = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// Grid: width x height cells stored row after row
// ---------------------------------------------------------------------------------------------------

// The most cells a grid may hold: as many values as one block of the memory manager (whose sizes are
// 32-bit byte counts) can take, with room for its bookkeeping; larger sizes, whose byte count would wrap
// (and sizes whose product overflows), are refused.
constexpr int64_t DS_GRID_MAX_CELLS = (int64_t(UINT32_MAX) - 4096) / int64_t(sizeof(Value));

// True when a grid of that size can be made: both sides at least 0 and the cell count within the bound.
bool DsGridSizeFits(int64_t width, int64_t height);

class CDS_Grid {
public:
    // Negative or oversized sizes give a grid without cells; callers check DsGridSizeFits first.
    CDS_Grid(int width, int height);
    virtual ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // No bounds check.
    Value* GetCell(int x, int y) const { return &m_cells[int64_t(m_width) * y + x]; }
    void SetCell(int x, int y, const Value* value);
    // Every cell becomes real 0 at the new size; false (grid unchanged) for a size that does not fit.
    bool SetSize(int width, int height);
    // New size keeping the cells inside both sizes; false (grid unchanged) for a size that does not fit.
    bool Resize(int width, int height);
    void Copy(const CDS_Grid* source);
    void Clear(const Value* value);
    // The operation on cell (x, y); outside the grid the out-of-bounds line naming grid id goes to the console.
    void CellOperation(int id, int operation, int64_t x, int64_t y, const Value* value);
    void ReportOutOfBounds(int id, int64_t x, int64_t y) const;
    void Write(char** out) const;
    bool Read(const char* text, bool legacy);
    // Rows reordered by the cells of one column; a column outside the grid changes nothing.
    void Sort(int column, bool ascending);
    void Shuffle();

private:
    Value* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// ---------------------------------------------------------------------------------------------------
// Id tables
// ---------------------------------------------------------------------------------------------------

// The non-fatal report of a container id that names nothing: "Data structure with index does not exist.".
void Ds_ReportBadId();

// Slots 0 .. count - 1, empty ones holding null; they only grow, 16 slots at a time.
template <typename T>
struct SDsTable {
    int32_t capacity = 0;
    T** slots = nullptr;
    int32_t count = 0;

    // The lowest empty slot, or a new one at the end.
    int32_t AllocIndex();
    // Stores a new container in the lowest empty slot and gives its id.
    int32_t Add(T* container)
    {
        int32_t id = AllocIndex();
        slots[id] = container;
        return id;
    }
    T* Get(int32_t id) const { return (id >= 0 && id < count) ? slots[id] : nullptr; }
    // The container of an id, or null after the bad-id report.
    T* GetOrReport(int32_t id) const
    {
        T* container = Get(id);
        if (container == nullptr) Ds_ReportBadId();
        return container;
    }
    bool InRange(int32_t id) const { return id >= 0 && id < count; }
    // Empties the slot first and then deletes the container, so that a container that marks itself,
    // directly or through others, is destroyed once.
    void Destroy(int32_t id);
};

extern SDsTable<CDS_Map> g_DsMaps;
extern SDsTable<CDS_List> g_DsLists;
extern SDsTable<CDS_Stack> g_DsStacks;
extern SDsTable<CDS_Queue> g_DsQueues;
extern SDsTable<CDS_Grid> g_DsGrids;
extern SDsTable<CDS_Priority> g_DsPriorities;

int DsListAllocIndex();
int DsMapAllocIndex();
CDS_Stack** DsGetStackPool(int* outCount);
CDS_Queue** DsGetQueuePool(int* outCount);
CDS_Priority** DsGetPriorityPool(int* outCount);
CDS_Grid** DsGetGridPool(int* outCount);

// True when the id names a live container of the kind (1 map .. 6 priority queue).
bool DsExists(int32_t id, int kind);

// Destroys every container of every table and empties the tables (end of the process and tests).
void Ds_FreeAll();

// ---------------------------------------------------------------------------------------------------
// Result maps and container services for runner code (main thread only)
// ---------------------------------------------------------------------------------------------------

// A new map of 4096 buckets holding count fields, each given as three arguments: const char* key,
// double real, const char* text. A non-null text is stored as a string (the real ignored), else the real;
// a key that repeats keeps its first value. Returns the new map's id.
int BuildDsMap(int count, ...);
// The map of a live id, null for any other id.
CDS_Map* DsMapGet(int id);
// Adds key -> value to the map of a live id; false when the key exists or the id names no map.
bool DsMapAddRealDirect(int id, const char* key, double value);
bool DsMapAddStringDirect(int id, const char* key, const char* value);
// Destroys the map of an id (ds_map_destroy): an empty slot is passed over silently, an id outside the
// table gets the bad-id report.
void DestroyDsMap(int id);

// Queue services; a negative id stands for no queue and does nothing, any other id that names no queue
// gets the bad-id report.
int CreateDsQueue();
// count pairs of (double real, const char* text), each enqueued as the text when non-null, else the real;
// each pair looks the id up anew.
void EnqueueDsQueue(int id, int count, ...);
// The dequeued value (real 0 from an empty queue) copied into result; result is untouched for a bad id.
void DsQueueDequeue(int id, Value* result);
int DsQueueSize(int id);
void DsQueueClear(int id);

// Stack module operations: pushes values[1 ..] onto the stack named by values[0] (truncated), with the
// checks of ds_stack_push; pops the stack of an id (null when empty or after a bad-id report).
void DsStackPushArgs(int count, Value** values);
Value* DsStackPopValue(int id);

// Adds (replace false) or replaces key -> the list (mark DS_MARK_LIST) or map (DS_MARK_MAP) that id names,
// marked so that the map owns it: the rule of ds_map_add_list and its three siblings. An id that is not a
// plain real naming a live container of the kind gets "Invalid list index for value" (or "... map ...")
// and false; otherwise the result of the add or the replace.
bool DsMapAddNested(CDS_Map* map, const Value* key, const Value* id, uint32_t mark, bool replace);

// Convenience operations with the checks, reports and results of the builtin of the same name, called
// with these arguments: a map or list id that names nothing gets the bad-id report; an existing key keeps
// its value.
int DsMapCreate();
void DsMapClear(int map);
void DsMapAddInt(int map, const char* key, int value);
void DsMapAddReal(int map, const char* key, double value);
void DsMapAddInt64(int map, const char* key, int64_t value);
void DsMapAddString(int map, const char* key, const char* value);
void DsMapAddPointer(int map, const char* key, void* value);
void DsMapAddList(int map, const char* key, int list);
int DsListCreate();
void DsListClear(int list);
void DsListAddInt(int list, int value);
void DsListAddInt64(int list, int64_t value);
void DsListAddReal(int list, double value);
void DsListAddString(int list, const char* value);
// Adds the map's id to the list, marked so that the list owns the map.
void DsListAddMap(int list, int map);

// The release-mode switch of ds_grid_set and ds_grid_get (true binds their checked routines, false the
// ones that test neither the id nor the cell). The routines belong to the container builtins, whose
// registrar installs the switch; until then Ds_BindGridAccessors does nothing, as there is nothing to bind.
typedef void (*TDsGridAccessorsHook)(bool checked);
void Ds_SetGridAccessorsHook(TDsGridAccessorsHook hook);
void Ds_BindGridAccessors(bool checked);
