// Function_Data_Structures: the container builtins, their registration, and the services through which
// runner code builds result maps and drives queues and lists.
#include "Files/Function/Function_Data_Structures.h"

#include <cmath>
#include <cstdarg>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

#define DS_BUILTIN(name) void name(Value* result, CInstance* self, CInstance* other, int argc, Value* args)
#define DS_UNUSED (void)self, (void)other, (void)argc, (void)args, (void)result

void Ds_ReportBadId()
{
    ShowErrorReport("Data structure with index does not exist.", false);
}

namespace {

// The container of an id, or null after the bad-id report.
template <typename T>
T* Lookup(SDsTable<T>& table, int32_t id)
{
    T* container = table.Get(id);
    if (container == nullptr) Ds_ReportBadId();
    return container;
}

template <typename T>
int32_t CreateIn(SDsTable<T>& table, T* container)
{
    int32_t id = table.AllocIndex();
    table.slots[id] = container;
    return id;
}

// A copy handed to a script, or real 0 when there is nothing.
void CopyOrZero(Value* result, const Value* v)
{
    if (v != nullptr) {
        Value_Copy(result, v);
    } else {
        Value_SetReal(result, 0.0);
    }
}

// A copy without the container marks, or undefined when there is nothing.
void CopyUnmarked(Value* result, const Value* v)
{
    if (v == nullptr) {
        Value_Free(result);
        return;
    }
    Value_Copy(result, v);
    result->kind &= VALUE_KIND_MASK;
}

bool IsNumber(const Value* v)
{
    uint32_t kind = Value_GetKind(v);
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// The arguments of the read builtins: id and legacy through the integer reader, text through the string
// reader; legacy only with exactly three arguments and a third above 0.
struct SReadArgs {
    int32_t id;
    const char* text;
    bool legacy;
};

SReadArgs ReadArgs(int argc, Value* args)
{
    SReadArgs r;
    r.id = Arg_GetInt32(args, 0);
    r.text = Arg_GetString(args, 1);
    r.legacy = argc == 3 && Arg_GetInt32(args, 2) > 0;
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Shared
// ---------------------------------------------------------------------------------------------------

DS_BUILTIN(F_DsSetPrecision)
{
    DS_UNUSED;
    g_DsPrecision = std::fabs(args[0].real);
}

DS_BUILTIN(F_DsExists)
{
    DS_UNUSED;
    int32_t kind = DsRoundId(&args[1]);
    Value_SetReal(result, DsExists(DsRoundId(&args[0]), kind) ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Stack
// ---------------------------------------------------------------------------------------------------

DS_BUILTIN(F_DsStackCreate)
{
    DS_UNUSED;
    Value_SetReal(result, CreateIn(g_DsStacks, new CDS_Stack()));
}

DS_BUILTIN(F_DsStackDestroy)
{
    DS_UNUSED;
    int32_t id = DsRoundId(&args[0]);
    if (Lookup(g_DsStacks, id) != nullptr) g_DsStacks.Destroy(id);
}

DS_BUILTIN(F_DsStackClear)
{
    DS_UNUSED;
    if (CDS_Stack* s = Lookup(g_DsStacks, DsRoundId(&args[0]))) s->Clear();
}

DS_BUILTIN(F_DsStackCopy)
{
    DS_UNUSED;
    CDS_Stack* dest = Lookup(g_DsStacks, DsRoundId(&args[0]));
    if (dest == nullptr) return;
    if (CDS_Stack* source = Lookup(g_DsStacks, DsRoundId(&args[1]))) dest->Copy(source);
}

DS_BUILTIN(F_DsStackSize)
{
    DS_UNUSED;
    if (CDS_Stack* s = Lookup(g_DsStacks, DsRoundId(&args[0]))) Value_SetReal(result, s->Size());
}

DS_BUILTIN(F_DsStackEmpty)
{
    DS_UNUSED;
    if (CDS_Stack* s = Lookup(g_DsStacks, DsRoundId(&args[0]))) Value_SetReal(result, s->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsStackPush)
{
    DS_UNUSED;
    if (argc < 2) {
        Ds_ReportBadId();
        return;
    }
    CDS_Stack* s = Lookup(g_DsStacks, DsTruncId(&args[0]));
    if (s == nullptr) return;
    for (int i = 1; i < argc; ++i) s->Push(&args[i]);
}

DS_BUILTIN(F_DsStackPop)
{
    DS_UNUSED;
    if (CDS_Stack* s = Lookup(g_DsStacks, DsRoundId(&args[0]))) CopyOrZero(result, s->Pop());
}

DS_BUILTIN(F_DsStackTop)
{
    DS_UNUSED;
    if (CDS_Stack* s = Lookup(g_DsStacks, DsRoundId(&args[0]))) CopyOrZero(result, s->Top());
}

DS_BUILTIN(F_DsStackWrite)
{
    DS_UNUSED;
    if (CDS_Stack* s = Lookup(g_DsStacks, DsRoundId(&args[0]))) s->WriteToString(result);
}

DS_BUILTIN(F_DsStackRead)
{
    DS_UNUSED;
    SReadArgs r = ReadArgs(argc, args);
    CDS_Stack* s = Lookup(g_DsStacks, r.id);
    if (s != nullptr && r.text != nullptr) s->ReadFromString(r.text, r.legacy);
}

// ---------------------------------------------------------------------------------------------------
// Queue
// ---------------------------------------------------------------------------------------------------

DS_BUILTIN(F_DsQueueCreate)
{
    DS_UNUSED;
    Value_SetReal(result, CreateIn(g_DsQueues, new CDS_Queue()));
}

DS_BUILTIN(F_DsQueueDestroy)
{
    DS_UNUSED;
    int32_t id = DsRoundId(&args[0]);
    if (Lookup(g_DsQueues, id) != nullptr) g_DsQueues.Destroy(id);
}

DS_BUILTIN(F_DsQueueClear)
{
    DS_UNUSED;
    if (CDS_Queue* q = Lookup(g_DsQueues, DsRoundId(&args[0]))) q->Clear();
}

DS_BUILTIN(F_DsQueueCopy)
{
    DS_UNUSED;
    CDS_Queue* dest = Lookup(g_DsQueues, DsRoundId(&args[0]));
    if (dest == nullptr) return;
    if (CDS_Queue* source = Lookup(g_DsQueues, DsRoundId(&args[1]))) dest->Copy(source);
}

DS_BUILTIN(F_DsQueueSize)
{
    DS_UNUSED;
    if (CDS_Queue* q = Lookup(g_DsQueues, DsRoundId(&args[0]))) Value_SetReal(result, q->Size());
}

DS_BUILTIN(F_DsQueueEmpty)
{
    DS_UNUSED;
    if (CDS_Queue* q = Lookup(g_DsQueues, DsRoundId(&args[0]))) Value_SetReal(result, q->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsQueueEnqueue)
{
    DS_UNUSED;
    if (argc < 2) return;
    CDS_Queue* q = Lookup(g_DsQueues, DsRoundId(&args[0]));
    if (q == nullptr) return;
    for (int i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}

DS_BUILTIN(F_DsQueueDequeue)
{
    DS_UNUSED;
    if (CDS_Queue* q = Lookup(g_DsQueues, DsRoundId(&args[0]))) CopyOrZero(result, q->Dequeue());
}

DS_BUILTIN(F_DsQueueHead)
{
    DS_UNUSED;
    if (CDS_Queue* q = Lookup(g_DsQueues, DsRoundId(&args[0]))) CopyOrZero(result, q->Head());
}

DS_BUILTIN(F_DsQueueTail)
{
    DS_UNUSED;
    if (CDS_Queue* q = Lookup(g_DsQueues, DsRoundId(&args[0]))) CopyOrZero(result, q->Tail());
}

DS_BUILTIN(F_DsQueueWrite)
{
    DS_UNUSED;
    if (CDS_Queue* q = Lookup(g_DsQueues, DsRoundId(&args[0]))) q->WriteToString(result);
}

DS_BUILTIN(F_DsQueueRead)
{
    DS_UNUSED;
    SReadArgs r = ReadArgs(argc, args);
    CDS_Queue* q = Lookup(g_DsQueues, r.id);
    if (q != nullptr && r.text != nullptr) q->ReadFromString(r.text, r.legacy);
}

// ---------------------------------------------------------------------------------------------------
// List
// ---------------------------------------------------------------------------------------------------

DS_BUILTIN(F_DsListCreate)
{
    DS_UNUSED;
    Value_SetReal(result, CreateIn(g_DsLists, new CDS_List()));
}

DS_BUILTIN(F_DsListDestroy)
{
    DS_UNUSED;
    int32_t id = DsRoundId(&args[0]);
    if (g_DsLists.InRange(id)) {
        g_DsLists.Destroy(id);
    } else {
        Ds_ReportBadId();
    }
}

DS_BUILTIN(F_DsListClear)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]))) l->Clear();
}

DS_BUILTIN(F_DsListCopy)
{
    DS_UNUSED;
    CDS_List* dest = Lookup(g_DsLists, DsRoundId(&args[0]));
    if (dest == nullptr) return;
    if (CDS_List* source = Lookup(g_DsLists, DsRoundId(&args[1]))) dest->Copy(source);
}

DS_BUILTIN(F_DsListSize)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]))) Value_SetReal(result, l->Size());
}

DS_BUILTIN(F_DsListEmpty)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]))) Value_SetReal(result, l->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsListAdd)
{
    DS_UNUSED;
    if (argc < 2) {
        Ds_ReportBadId();
        return;
    }
    CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]));
    if (l == nullptr) return;
    for (int i = 1; i < argc; ++i) l->Add(&args[i]);
}

DS_BUILTIN(F_DsListInsert)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]))) l->Insert(DsRoundId(&args[1]), &args[2]);
}

DS_BUILTIN(F_DsListReplace)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]))) l->Replace(DsRoundId(&args[1]), &args[2]);
}

DS_BUILTIN(F_DsListDelete)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]))) l->Delete(DsRoundId(&args[1]));
}

DS_BUILTIN(F_DsListFindIndex)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsTruncId(&args[0]))) Value_SetReal(result, l->FindIndex(&args[1]));
}

DS_BUILTIN(F_DsListFindValue)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]))) CopyUnmarked(result, l->Get(DsRoundId(&args[1])));
}

void MarkElement(Value* result, Value* args, uint32_t mark)
{
    CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]));
    if (l == nullptr) return;
    Value* element = l->Get(DsRoundId(&args[1]));
    if (element != nullptr) element->kind |= mark;
    CopyUnmarked(result, element);
}

DS_BUILTIN(F_DsListMarkAsList)
{
    DS_UNUSED;
    MarkElement(result, args, DS_MARK_LIST);
}

DS_BUILTIN(F_DsListMarkAsMap)
{
    DS_UNUSED;
    MarkElement(result, args, DS_MARK_MAP);
}

DS_BUILTIN(F_DsListSort)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]))) l->Sort(Value_ToReal(&args[1]) >= 0.5);
}

DS_BUILTIN(F_DsListShuffle)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]))) l->Shuffle();
}

DS_BUILTIN(F_DsListWrite)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]))) l->WriteToString(result);
}

DS_BUILTIN(F_DsListRead)
{
    DS_UNUSED;
    SReadArgs r = ReadArgs(argc, args);
    CDS_List* l = Lookup(g_DsLists, r.id);
    if (l != nullptr && r.text != nullptr) l->ReadFromString(r.text, r.legacy);
}

DS_BUILTIN(F_DsListSet)
{
    DS_UNUSED;
    if (CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]))) l->Set(DsRoundId(&args[1]), &args[2], nullptr);
}

DS_BUILTIN(F_DsListSetPost)
{
    DS_UNUSED;
    CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]));
    int32_t pos = DsRoundId(&args[1]);
    if (l != nullptr && pos >= 0) l->Set(pos, &args[2], result);
}

DS_BUILTIN(F_DsListSetPre)
{
    DS_UNUSED;
    CDS_List* l = Lookup(g_DsLists, DsRoundId(&args[0]));
    if (l == nullptr) return;
    l->Set(DsRoundId(&args[1]), &args[2], nullptr);
    Value_Copy(result, &args[2]);
}

// ---------------------------------------------------------------------------------------------------
// Map
// ---------------------------------------------------------------------------------------------------

CDS_Map* LookupMap(Value* args) { return Lookup(g_DsMaps, DsRoundId(&args[0])); }

DS_BUILTIN(F_DsMapCreate)
{
    DS_UNUSED;
    int32_t buckets = argc == 1 ? DsTruncId(&args[0]) : CDS_Map::DEFAULT_BUCKETS;
    Value_SetReal(result, CreateIn(g_DsMaps, new CDS_Map(buckets)));
}

DS_BUILTIN(F_DsMapDestroy)
{
    DS_UNUSED;
    int32_t id = DsRoundId(&args[0]);
    if (g_DsMaps.InRange(id)) {
        g_DsMaps.Destroy(id);
    } else {
        Ds_ReportBadId();
    }
}

DS_BUILTIN(F_DsMapClear)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) m->Clear();
}

DS_BUILTIN(F_DsMapCopy)
{
    DS_UNUSED;
    CDS_Map* dest = LookupMap(args);
    if (dest == nullptr) return;
    if (CDS_Map* source = Lookup(g_DsMaps, DsRoundId(&args[1]))) dest->Copy(source);
}

DS_BUILTIN(F_DsMapSize)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) Value_SetReal(result, m->Size());
}

DS_BUILTIN(F_DsMapEmpty)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) Value_SetReal(result, m->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapAdd)
{
    DS_UNUSED;
    Value_SetReal(result, 0.0);
    if (CDS_Map* m = LookupMap(args)) Value_SetReal(result, m->Add(&args[1], &args[2]) ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapSet)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) m->Set(&args[1], &args[2], nullptr);
}

DS_BUILTIN(F_DsMapSetPre)
{
    DS_UNUSED;
    Value_Copy(result, &args[2]);
    if (CDS_Map* m = LookupMap(args)) m->Set(&args[1], &args[2], nullptr);
}

DS_BUILTIN(F_DsMapSetPost)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) m->Set(&args[1], &args[2], result);
}

// The third argument of the _list and _map builtins: a plain real naming a live container of the table,
// marked for the map; false after the builtin's own message.
template <typename T>
bool MarkedId(const Value* v, SDsTable<T>& table, uint32_t mark, const char* message, Value* out)
{
    if (v->kind != VALUE_REAL || table.Get(DsTruncId(v)) == nullptr) {
        ShowErrorReport(message, false);
        return false;
    }
    *out = *v;
    out->kind = VALUE_REAL | mark;
    return true;
}

void AddMarked(Value* result, Value* args, bool replace, bool isMap)
{
    Value_SetReal(result, 0.0);
    CDS_Map* m = LookupMap(args);
    if (m == nullptr) return;
    Value marked;
    bool ok = isMap ? MarkedId(&args[2], g_DsMaps, DS_MARK_MAP, "Invalid map index for value", &marked)
                    : MarkedId(&args[2], g_DsLists, DS_MARK_LIST, "Invalid list index for value", &marked);
    if (!ok) return;
    bool done = replace ? m->Replace(&args[1], &marked) : m->Add(&args[1], &marked);
    Value_SetReal(result, done ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapAddList)
{
    DS_UNUSED;
    AddMarked(result, args, false, false);
}

DS_BUILTIN(F_DsMapAddMap)
{
    DS_UNUSED;
    AddMarked(result, args, false, true);
}

DS_BUILTIN(F_DsMapReplace)
{
    DS_UNUSED;
    Value_SetReal(result, 0.0);
    if (CDS_Map* m = LookupMap(args)) Value_SetReal(result, m->Replace(&args[1], &args[2]) ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapReplaceList)
{
    DS_UNUSED;
    AddMarked(result, args, true, false);
}

DS_BUILTIN(F_DsMapReplaceMap)
{
    DS_UNUSED;
    AddMarked(result, args, true, true);
}

DS_BUILTIN(F_DsMapDelete)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) m->Delete(&args[1]);
}

DS_BUILTIN(F_DsMapExists)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) Value_SetReal(result, m->Exists(&args[1]) ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapFindValue)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) {
        SMapEntry* e = m->Find(&args[1]);
        CopyUnmarked(result, e != nullptr ? &e->value : nullptr);
    }
}

void CopyKey(Value* result, const SMapEntry* e)
{
    CopyUnmarked(result, e != nullptr ? &e->key : nullptr);
}

DS_BUILTIN(F_DsMapFindPrevious)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) CopyKey(result, m->FindPrevious(&args[1]));
}

DS_BUILTIN(F_DsMapFindNext)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) CopyKey(result, m->FindNext(&args[1]));
}

DS_BUILTIN(F_DsMapFindFirst)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) CopyKey(result, m->FindFirst());
}

DS_BUILTIN(F_DsMapFindLast)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) CopyKey(result, m->FindLast());
}

DS_BUILTIN(F_DsMapWrite)
{
    DS_UNUSED;
    if (CDS_Map* m = LookupMap(args)) {
        char* text = nullptr;
        m->Write(&text);
        Value_SetStringOwned(result, text);
    }
}

DS_BUILTIN(F_DsMapRead)
{
    DS_UNUSED;
    if (!IsNumber(&args[0])) {
        Arg_GetReal(args, 0);
        return;
    }
    const char* text = Arg_GetString(args, 1);
    if (!Value_IsString(&args[1])) return;
    if (CDS_Map* m = LookupMap(args)) m->Read(text, argc == 3);
}

struct SDsBuiltin {
    const char* name;
    TRoutine routine;
    int argCount;
};

// In the fixed registration order; the priority-queue, grid and secure-map builtins join at their places
// when those containers are built.
const SDsBuiltin DS_BUILTINS[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},
    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},
    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},
    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
};

// Runs a builtin routine as a call from runner code: no instances, the caller's result value.
void Call(TRoutine routine, Value* result, int argc, Value* args)
{
    routine(result, nullptr, nullptr, argc, args);
}

// Runs a builtin and gives its real result (0 when it wrote none).
double CallReal(TRoutine routine, int argc, Value* args)
{
    Value result;
    Call(routine, &result, argc, args);
    double d = Value_IsReal(&result) ? result.real : 0.0;
    Value_Free(&result);
    return d;
}

void FreeArgs(Value* args, int argc)
{
    for (int i = 0; i < argc; ++i) Value_Free(&args[i]);
}

// Runs ds_map_add (id, key, value) and releases the arguments.
void MapAdd(TRoutine routine, int map, const char* key, Value value)
{
    Value args[3] = {Value_MakeReal(map), Value_MakeString(key), value};
    Value result;
    Call(routine, &result, 3, args);
    Value_Free(&result);
    FreeArgs(args, 3);
}

void ListAdd(int list, Value value)
{
    Value args[2] = {Value_MakeReal(list), value};
    Value result;
    Call(F_DsListAdd, &result, 2, args);
    Value_Free(&result);
    FreeArgs(args, 2);
}

void RunOnId(TRoutine routine, int id)
{
    Value arg = Value_MakeReal(id);
    Value result;
    Call(routine, &result, 1, &arg);
    Value_Free(&result);
}

}  // namespace

void InitDsFunctions()
{
    for (const SDsBuiltin& b : DS_BUILTINS) Builtin_Add(b.name, b.routine, b.argCount);
}

// ---------------------------------------------------------------------------------------------------
// Result maps and queue services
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
    return CreateIn(g_DsMaps, map);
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
    RunOnId(F_DsMapDestroy, id);
}

int CreateDsQueue()
{
    Value arg;
    return int(std::nearbyint(CallReal(F_DsQueueCreate, 0, &arg)));
}

void EnqueueDsQueue(int id, int count, ...)
{
    if (id < 0) return;
    va_list pairs;
    va_start(pairs, count);
    for (int i = 0; i < count; ++i) {
        double real = va_arg(pairs, double);
        const char* text = va_arg(pairs, const char*);
        Value args[2] = {Value_MakeReal(id), text != nullptr ? Value_MakeString(text) : Value_MakeReal(real)};
        Value result;
        Call(F_DsQueueEnqueue, &result, 2, args);
        Value_Free(&result);
        FreeArgs(args, 2);
    }
    va_end(pairs);
}

void DsQueueDequeue(int id, Value* result)
{
    if (id < 0) return;
    Value arg = Value_MakeReal(id);
    Call(F_DsQueueDequeue, result, 1, &arg);
}

int DsQueueSize(int id)
{
    if (id < 0) return 0;
    Value arg = Value_MakeReal(id);
    return int(std::nearbyint(CallReal(F_DsQueueSize, 1, &arg)));
}

void DsQueueClear(int id)
{
    if (id < 0) return;
    RunOnId(F_DsQueueClear, id);
}

void DsStackPushArgs(int count, Value** values)
{
    if (count < 2) {
        Ds_ReportBadId();
        return;
    }
    CDS_Stack* s = Lookup(g_DsStacks, DsTruncId(values[0]));
    if (s == nullptr) return;
    for (int i = 1; i < count; ++i) s->Push(values[i]);
}

Value* DsStackPopValue(int id)
{
    CDS_Stack* s = Lookup(g_DsStacks, id);
    return s != nullptr ? s->Pop() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Convenience operations
// ---------------------------------------------------------------------------------------------------

int DsMapCreate()
{
    Value arg;
    return int(CallReal(F_DsMapCreate, 0, &arg));
}

void DsMapClear(int map) { RunOnId(F_DsMapClear, map); }
void DsMapAddInt(int map, const char* key, int value) { MapAdd(F_DsMapAdd, map, key, Value_MakeReal(value)); }
void DsMapAddReal(int map, const char* key, double value) { MapAdd(F_DsMapAdd, map, key, Value_MakeReal(value)); }
void DsMapAddInt64(int map, const char* key, int64_t value) { MapAdd(F_DsMapAdd, map, key, Value_MakeInt64(value)); }
void DsMapAddString(int map, const char* key, const char* value)
{
    MapAdd(F_DsMapAdd, map, key, Value_MakeString(value));
}
void DsMapAddPointer(int map, const char* key, void* value) { MapAdd(F_DsMapAdd, map, key, Value_MakePointer(value)); }
void DsMapAddList(int map, const char* key, int list) { MapAdd(F_DsMapAddList, map, key, Value_MakeReal(list)); }

int DsListCreate()
{
    Value arg;
    return int(CallReal(F_DsListCreate, 0, &arg));
}

void DsListClear(int list) { RunOnId(F_DsListClear, list); }
void DsListAddInt(int list, int value) { ListAdd(list, Value_MakeReal(value)); }
void DsListAddInt64(int list, int64_t value) { ListAdd(list, Value_MakeInt64(value)); }
void DsListAddReal(int list, double value) { ListAdd(list, Value_MakeReal(value)); }
void DsListAddString(int list, const char* value) { ListAdd(list, Value_MakeString(value)); }

void DsListAddMap(int list, int map)
{
    ListAdd(list, Value_MakeReal(map));
    CDS_List* l = g_DsLists.Get(list);
    if (l == nullptr) return;
    Value args[2] = {Value_MakeReal(list), Value_MakeReal(l->Size() - 1)};
    Value result;
    Call(F_DsListMarkAsMap, &result, 2, args);
    Value_Free(&result);
}
