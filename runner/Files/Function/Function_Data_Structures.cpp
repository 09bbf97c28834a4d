// Function_Data_Structures: the container builtins, their registration, the switch between the checked and
// the release-mode grid accessors, and the key of secure map files.
#include "Files/Function/Function_Data_Structures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Hash.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Json.h"
#include "Files/Platform/Linux/PlatformM.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// A copy handed to a script, or real 0 when there is nothing.
void CopyOrZero(Value* result, const Value* v)
{
    if (v != nullptr) {
        Value_Copy(result, v);
    } else {
        Value_SetReal(result, 0.0);
    }
}

// A whole copy (marks kept), or undefined when there is nothing.
void CopyOrUndefined(Value* result, const Value* v)
{
    if (v == nullptr) {
        Value_Free(result);
        return;
    }
    Value_Copy(result, v);
}

// A copy without the container marks, or undefined when there is nothing.
void CopyUnmarked(Value* result, const Value* v)
{
    CopyOrUndefined(result, v);
    // The mask is applied to the copy only, so the element in the container keeps the mark that
    // says it owns a nested list or map. The null test skips this step for a missing value, which
    // CopyOrUndefined has already settled.
    if (v != nullptr) result->kind &= VALUE_KIND_MASK;
}

// The arguments of the read builtins: id and legacy through the integer reader, text through the string
// reader; legacy only with exactly three arguments and a third above 0.
struct SReadArgs {
    int32_t id;
    const char* text;
    bool legacy;
};

// The arguments are read before any container is looked up. The text can come back null, so each
// caller tests it after its lookup, and a bad id is still reported when the text is unusable as
// well. A third argument of 1 gives legacy reading, 0 or -1 does not, and with two arguments the
// third is never touched.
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

BUILTIN(F_DsSetPrecision)
{
    // The sign is dropped, so -0.001 and 0.001 set the same precision. This is one global setting,
    // not one per container, so a change reaches whatever reads g_DsPrecision from then on.
    g_DsPrecision = std::fabs(args[0].real);
}

BUILTIN(F_DsExists)
{
    int32_t kind = DsRoundId(&args[1]);
    Value_SetReal(result, DsExists(DsRoundId(&args[0]), kind) ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Stack
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_DsStackCreate)
{
    // The table takes over the new stack, and the number Add returns is the id by which scripts
    // name it. From here on the stack is disposed of through the table's Destroy, not by a delete
    // in this code.
    Value_SetReal(result, g_DsStacks.Add(new CDS_Stack()));
}

BUILTIN(F_DsStackDestroy)
{
    int32_t id = DsRoundId(&args[0]);
    // The pointer is fetched only as a test: a bad id gets its report from GetOrReport and never
    // reaches Destroy.
    if (g_DsStacks.GetOrReport(id) != nullptr) g_DsStacks.Destroy(id);
}

BUILTIN(F_DsStackClear)
{
    // This is the pattern of most builtins here: GetOrReport gives null after reporting a bad id,
    // and the routine then ends without touching the result, so the script sees whatever value the
    // result held on entry.
    if (CDS_Stack* s = g_DsStacks.GetOrReport(DsRoundId(&args[0]))) s->Clear();
}

BUILTIN(F_DsStackCopy)
{
    CDS_Stack* dest = g_DsStacks.GetOrReport(DsRoundId(&args[0]));
    // The destination is resolved first, and a bad one ends the call before the source is looked
    // up, so two bad ids give one report rather than two.
    if (dest == nullptr) return;
    if (CDS_Stack* source = g_DsStacks.GetOrReport(DsRoundId(&args[1]))) dest->Copy(source);
}

BUILTIN(F_DsStackSize)
{
    if (CDS_Stack* s = g_DsStacks.GetOrReport(DsRoundId(&args[0]))) Value_SetReal(result, s->Size());
}

BUILTIN(F_DsStackEmpty)
{
    if (CDS_Stack* s = g_DsStacks.GetOrReport(DsRoundId(&args[0]))) Value_SetReal(result, s->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsStackPush)
{
    // A call with no value to push is reported as a bad id, although the id itself has not been
    // looked at. The queue's counterpart returns without any report in the same case.
    if (argc < 2) {
        Ds_ReportBadId();
        return;
    }
    // The id goes through DsTruncId here, while destroy, clear, size, pop and top use DsRoundId.
    // The two are separate conversions, so an id with a fraction need not name the same stack in
    // both; do not swap one for the other as a tidy-up.
    CDS_Stack* s = g_DsStacks.GetOrReport(DsTruncId(&args[0]));
    if (s == nullptr) return;
    // Values go on from left to right, so for arguments (s, 1, 2, 3) the 3 is pushed last.
    for (int i = 1; i < argc; ++i) s->Push(&args[i]);
}

BUILTIN(F_DsStackPop)
{
    // A null from Pop becomes real 0, which a script cannot tell from a stored 0; it has to ask
    // for the size or emptiness first. The lists and maps answer undefined for a missing value
    // instead.
    if (CDS_Stack* s = g_DsStacks.GetOrReport(DsRoundId(&args[0]))) CopyOrZero(result, s->Pop());
}

BUILTIN(F_DsStackTop)
{
    if (CDS_Stack* s = g_DsStacks.GetOrReport(DsRoundId(&args[0]))) CopyOrZero(result, s->Top());
}

BUILTIN(F_DsStackWrite)
{
    if (CDS_Stack* s = g_DsStacks.GetOrReport(DsRoundId(&args[0]))) s->WriteToString(result);
}

BUILTIN(F_DsStackRead)
{
    SReadArgs r = ReadArgs(argc, args);
    CDS_Stack* s = g_DsStacks.GetOrReport(r.id);
    if (s != nullptr && r.text != nullptr) s->ReadFromString(r.text, r.legacy);
}

// ---------------------------------------------------------------------------------------------------
// Queue
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_DsQueueCreate)
{
    Value_SetReal(result, CreateDsQueue());
}

BUILTIN(F_DsQueueDestroy)
{
    int32_t id = DsRoundId(&args[0]);
    if (g_DsQueues.GetOrReport(id) != nullptr) g_DsQueues.Destroy(id);
}

BUILTIN(F_DsQueueClear)
{
    if (CDS_Queue* q = g_DsQueues.GetOrReport(DsRoundId(&args[0]))) q->Clear();
}

BUILTIN(F_DsQueueCopy)
{
    CDS_Queue* dest = g_DsQueues.GetOrReport(DsRoundId(&args[0]));
    if (dest == nullptr) return;
    if (CDS_Queue* source = g_DsQueues.GetOrReport(DsRoundId(&args[1]))) dest->Copy(source);
}

BUILTIN(F_DsQueueSize)
{
    if (CDS_Queue* q = g_DsQueues.GetOrReport(DsRoundId(&args[0]))) Value_SetReal(result, q->Size());
}

BUILTIN(F_DsQueueEmpty)
{
    if (CDS_Queue* q = g_DsQueues.GetOrReport(DsRoundId(&args[0]))) Value_SetReal(result, q->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsQueueEnqueue)
{
    // Too few arguments are ignored silently and before the id is checked, so a lone bad id is not
    // reported either.
    if (argc < 2) return;
    CDS_Queue* q = g_DsQueues.GetOrReport(DsRoundId(&args[0]));
    if (q == nullptr) return;
    for (int i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}

BUILTIN(F_DsQueueDequeue)
{
    if (CDS_Queue* q = g_DsQueues.GetOrReport(DsRoundId(&args[0]))) CopyOrZero(result, q->Dequeue());
}

BUILTIN(F_DsQueueHead)
{
    if (CDS_Queue* q = g_DsQueues.GetOrReport(DsRoundId(&args[0]))) CopyOrZero(result, q->Head());
}

BUILTIN(F_DsQueueTail)
{
    if (CDS_Queue* q = g_DsQueues.GetOrReport(DsRoundId(&args[0]))) CopyOrZero(result, q->Tail());
}

BUILTIN(F_DsQueueWrite)
{
    if (CDS_Queue* q = g_DsQueues.GetOrReport(DsRoundId(&args[0]))) q->WriteToString(result);
}

BUILTIN(F_DsQueueRead)
{
    SReadArgs r = ReadArgs(argc, args);
    CDS_Queue* q = g_DsQueues.GetOrReport(r.id);
    if (q != nullptr && r.text != nullptr) q->ReadFromString(r.text, r.legacy);
}

// ---------------------------------------------------------------------------------------------------
// List
// ---------------------------------------------------------------------------------------------------

BUILTIN(F_DsListCreate)
{
    Value_SetReal(result, DsListCreate());
}

BUILTIN(F_DsListDestroy)
{
    int32_t id = DsRoundId(&args[0]);
    // Unlike the stack and queue versions, this decides by InRange and makes the bad-id report
    // itself, without fetching a list pointer.
    if (g_DsLists.InRange(id)) {
        g_DsLists.Destroy(id);
    } else {
        Ds_ReportBadId();
    }
}

BUILTIN(F_DsListClear)
{
    DsListClear(DsRoundId(&args[0]));
}

BUILTIN(F_DsListCopy)
{
    CDS_List* dest = g_DsLists.GetOrReport(DsRoundId(&args[0]));
    if (dest == nullptr) return;
    if (CDS_List* source = g_DsLists.GetOrReport(DsRoundId(&args[1]))) dest->Copy(source);
}

BUILTIN(F_DsListSize)
{
    if (CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]))) Value_SetReal(result, l->Size());
}

BUILTIN(F_DsListEmpty)
{
    if (CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]))) Value_SetReal(result, l->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsListAdd)
{
    if (argc < 2) {
        Ds_ReportBadId();
        return;
    }
    CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]));
    if (l == nullptr) return;
    // The values are appended one Add at a time in argument order, so (l, 5, 6) adds 5 and then 6.
    // The list is looked up once, before the loop, so a bad id adds nothing and is reported once.
    for (int i = 1; i < argc; ++i) l->Add(&args[i]);
}

BUILTIN(F_DsListInsert)
{
    if (CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]))) l->Insert(DsRoundId(&args[1]), &args[2]);
}

BUILTIN(F_DsListReplace)
{
    if (CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]))) l->Replace(DsRoundId(&args[1]), &args[2]);
}

BUILTIN(F_DsListDelete)
{
    if (CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]))) l->Delete(DsRoundId(&args[1]));
}

BUILTIN(F_DsListFindIndex)
{
    if (CDS_List* l = g_DsLists.GetOrReport(DsTruncId(&args[0]))) Value_SetReal(result, l->FindIndex(&args[1]));
}

BUILTIN(F_DsListFindValue)
{
    // A position for which Get has no element gives undefined. An element marked as a nested list
    // or map comes back as the bare value, so the script gets an ordinary number that it can use
    // as an id.
    if (CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]))) CopyUnmarked(result, l->Get(DsRoundId(&args[1])));
}

// Marks one element in place as a nested container and answers with its value. A position without
// an element marks nothing and gives undefined.
void MarkElement(Value* result, Value* args, uint32_t mark)
{
    CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]));
    if (l == nullptr) return;
    Value* element = l->Get(DsRoundId(&args[1]));
    // Only the kind changes; the number held in the element, which is the nested container's id,
    // stays as it is. The copy made next strips the mark again, so the script never sees it.
    if (element != nullptr) element->kind |= mark;
    CopyUnmarked(result, element);
}

BUILTIN(F_DsListMarkAsList)
{
    MarkElement(result, args, DS_MARK_LIST);
}

BUILTIN(F_DsListMarkAsMap)
{
    MarkElement(result, args, DS_MARK_MAP);
}

BUILTIN(F_DsListSort)
{
    // The flag counts as set from 0.5 upwards, the 0.5 included. The grid sort uses a strict
    // comparison, so exactly 0.5 sets the flag here and leaves it clear there.
    if (CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]))) l->Sort(args[1].real >= 0.5);
}

BUILTIN(F_DsListShuffle)
{
    if (CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]))) l->Shuffle();
}

BUILTIN(F_DsListWrite)
{
    if (CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]))) l->WriteToString(result);
}

BUILTIN(F_DsListRead)
{
    SReadArgs r = ReadArgs(argc, args);
    CDS_List* l = g_DsLists.GetOrReport(r.id);
    if (l != nullptr && r.text != nullptr) l->ReadFromString(r.text, r.legacy);
}

BUILTIN(F_DsListSet)
{
    if (CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]))) l->Set(DsRoundId(&args[1]), &args[2], nullptr);
}

BUILTIN(F_DsListSetPost)
{
    CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]));
    int32_t pos = DsRoundId(&args[1]);
    // A negative position is refused here, while ds_list_set and ds_list_set_pre pass it on to
    // Set. The list was looked up first, so a bad id is still reported even with a negative
    // position. Passing result lets Set hand a value back; the other two forms pass null.
    if (l != nullptr && pos >= 0) l->Set(pos, &args[2], result);
}

BUILTIN(F_DsListSetPre)
{
    CDS_List* l = g_DsLists.GetOrReport(DsRoundId(&args[0]));
    if (l == nullptr) return;
    l->Set(DsRoundId(&args[1]), &args[2], nullptr);
    // The answer is a copy of the argument, not a read of the stored element, so it is the same
    // whatever Set did with the position. A bad list id returns earlier and leaves the result
    // alone; ds_map_set_pre, by contrast, answers even then.
    Value_Copy(result, &args[2]);
}

// The forms of the commonest list and map builtins for real arguments, which the bytecode machine calls in
// place of the routines: the same effect and answer where the container exists and the answer is a real or
// undefined; they decline where the routine would report a bad id or copy more than a real.

bool AllReals(const Value* args, int argc)
{
    // OR-ing the kinds tests all arguments with a single comparison. It relies on VALUE_REAL being
    // the kind with no bits set under the mask: only then does one argument of another kind leave
    // a bit that makes the comparison fail. Marks outside the mask are ignored.
    uint32_t kinds = 0;
    for (int i = 0; i < argc; ++i) kinds |= args[i].kind;
    return (kinds & VALUE_KIND_MASK) == VALUE_REAL;
}

// The answer of the read builtins (CopyUnmarked) for an element or value that is a real or missing.
bool AnswerUnmarked(const Value* v, Value* answer)
{
    // The fields are written directly, without releasing an earlier content, so the answer must be
    // a fresh value that owns nothing.
    if (v == nullptr) {
        answer->i64 = 0;
        answer->kind = VALUE_UNDEFINED;
        return true;
    }
    // Declining here leaves the answer unwritten, and the full routine then makes the copy with
    // Value_Copy, as a string or another kind needs more than its bits copied.
    if ((v->kind & VALUE_KIND_MASK) != VALUE_REAL) return false;
    // The real is carried over as its 64 raw bits through i64, which shares storage with it.
    // Setting the kind to plain VALUE_REAL drops any container mark, as CopyUnmarked does.
    answer->i64 = v->i64;
    answer->kind = VALUE_REAL;
    return true;
}

// ds_list_add of one value; the answer stays the fresh value's real 0, as the routine leaves it.
bool DsListAddOfReals(const Value* args, int argc, [[maybe_unused]] Value* answer)
{
    if (argc != 2 || !AllReals(args, 2)) return false;
    // Get is used instead of GetOrReport because a false answer sends the machine on to the full
    // routine, which looks the id up again and makes the report. Reporting here too would give the
    // error twice.
    CDS_List* l = g_DsLists.Get(DsRoundId(&args[0]));
    if (l == nullptr) return false;
    // The list changes only after every test that can decline has passed. Keep it so: returning
    // false after this point would make the full routine add the value a second time.
    l->Add(&args[1]);
    return true;
}

bool DsListFindValueOfReals(const Value* args, int argc, Value* answer)
{
    if (argc != 2 || !AllReals(args, 2)) return false;
    CDS_List* l = g_DsLists.Get(DsRoundId(&args[0]));
    // Declining this late does no harm, since nothing has been changed up to here. A missing
    // position is answered as undefined; an element that is not a real is left to the routine.
    return l != nullptr && AnswerUnmarked(l->Get(DsRoundId(&args[1])), answer);
}

// ---------------------------------------------------------------------------------------------------
// Map
// ---------------------------------------------------------------------------------------------------

CDS_Map* LookupMap(Value* args) { return g_DsMaps.GetOrReport(DsRoundId(&args[0])); }

BUILTIN(F_DsMapCreate)
{
    // Only a call with exactly one argument chooses the number of buckets; otherwise the map gets
    // DEFAULT_BUCKETS.
    int32_t buckets = argc == 1 ? DsTruncId(&args[0]) : CDS_Map::DEFAULT_BUCKETS;
    Value_SetReal(result, g_DsMaps.Add(new CDS_Map(buckets)));
}

BUILTIN(F_DsMapDestroy)
{
    DestroyDsMap(DsRoundId(&args[0]));
}

BUILTIN(F_DsMapClear)
{
    DsMapClear(DsRoundId(&args[0]));
}

BUILTIN(F_DsMapCopy)
{
    CDS_Map* dest = LookupMap(args);
    if (dest == nullptr) return;
    if (CDS_Map* source = g_DsMaps.GetOrReport(DsRoundId(&args[1]))) dest->Copy(source);
}

BUILTIN(F_DsMapSize)
{
    if (CDS_Map* m = LookupMap(args)) Value_SetReal(result, m->Size());
}

BUILTIN(F_DsMapEmpty)
{
    if (CDS_Map* m = LookupMap(args)) Value_SetReal(result, m->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsMapAdd)
{
    CDS_Map* m = LookupMap(args);
    // The answer is 0 both for a bad map id and for an entry that Add refuses; only the report
    // made by the lookup tells the two apart. The && keeps Add from being called on a null map.
    Value_SetReal(result, m != nullptr && m->Add(&args[1], &args[2]) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapSet)
{
    if (CDS_Map* m = LookupMap(args)) m->Set(&args[1], &args[2], nullptr);
}

BUILTIN(F_DsMapSetPre)
{
    // The copy is made before the lookup, so the new value is the answer even if the map id turns
    // out to be bad.
    Value_Copy(result, &args[2]);
    if (CDS_Map* m = LookupMap(args)) m->Set(&args[1], &args[2], nullptr);
}

BUILTIN(F_DsMapSetPost)
{
    if (CDS_Map* m = LookupMap(args)) m->Set(&args[1], &args[2], result);
}

// The third argument of the _list and _map builtins names the container that the map is to own.
void AddMarked(Value* result, Value* args, bool replace, bool isMap)
{
    Value_SetReal(result, 0.0);
    CDS_Map* m = LookupMap(args);
    if (m == nullptr) return;
    // The two flags choose among four builtins. For ds_map_replace_map, replace is true and isMap
    // is true, so the entry is written in replace mode with DS_MARK_MAP; ds_map_add_list passes
    // false for both and gets DS_MARK_LIST. The 0 set above stands when the map does not exist.
    Value_SetReal(result, DsMapAddNested(m, &args[1], &args[2], isMap ? DS_MARK_MAP : DS_MARK_LIST, replace) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapAddList)
{
    AddMarked(result, args, false, false);
}

BUILTIN(F_DsMapAddMap)
{
    AddMarked(result, args, false, true);
}

BUILTIN(F_DsMapReplace)
{
    Value_SetReal(result, 0.0);
    if (CDS_Map* m = LookupMap(args)) Value_SetReal(result, m->Replace(&args[1], &args[2]) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapReplaceList)
{
    AddMarked(result, args, true, false);
}

BUILTIN(F_DsMapReplaceMap)
{
    AddMarked(result, args, true, true);
}

BUILTIN(F_DsMapDelete)
{
    if (CDS_Map* m = LookupMap(args)) m->Delete(&args[1]);
}

BUILTIN(F_DsMapExists)
{
    if (CDS_Map* m = LookupMap(args)) Value_SetReal(result, m->Exists(&args[1]) ? 1.0 : 0.0);
}

BUILTIN(F_DsMapFindValue)
{
    if (CDS_Map* m = LookupMap(args)) {
        SMapEntry* e = m->Find(&args[1]);
        // A key that is not in the map gives undefined, so a script can tell it from a stored 0. A
        // bad map id leaves the result untouched instead.
        if (e == nullptr) {
            CopyOrUndefined(result, nullptr);
            return;
        }
        // The entry's value without its marks, borrowed; the result gets its own copy.
        Value value;
        DsMapEntry_GetValue(e, &value);
        Value_Copy(result, &value);
    }
}

bool DsMapAddOfReals(const Value* args, int argc, Value* answer)
{
    if (argc != 3 || !AllReals(args, 3)) return false;
    CDS_Map* m = g_DsMaps.Get(DsRoundId(&args[0]));
    if (m == nullptr) return false;
    // Add takes effect on this line, so nothing after it may decline; otherwise the machine would
    // run the full routine and add the entry again. The 1 or 0 is the same answer that routine
    // gives.
    Value_SetReal(answer, m->Add(&args[1], &args[2]) ? 1.0 : 0.0);
    return true;
}

bool DsMapFindValueOfReals(const Value* args, int argc, Value* answer)
{
    if (argc != 2 || !AllReals(args, 2)) return false;
    CDS_Map* m = g_DsMaps.Get(DsRoundId(&args[0]));
    if (m == nullptr) return false;
    SMapEntry* e = m->Find(&args[1]);
    // The entry's value is passed with its marks still on. AnswerUnmarked ignores them in its test
    // and leaves them out of the answer, so a nested container's id comes back as a plain real.
    return AnswerUnmarked(e != nullptr ? &e->value : nullptr, answer);
}

// A null entry gives undefined. That is how a script stepping through the keys learns that there
// is no further one, and also what it gets from first or last when the map offers no entry.
void CopyKey(Value* result, const SMapEntry* e)
{
    CopyUnmarked(result, e != nullptr ? &e->key : nullptr);
}

BUILTIN(F_DsMapFindPrevious)
{
    if (CDS_Map* m = LookupMap(args)) CopyKey(result, m->FindPrevious(&args[1]));
}

BUILTIN(F_DsMapFindNext)
{
    if (CDS_Map* m = LookupMap(args)) CopyKey(result, m->FindNext(&args[1]));
}

BUILTIN(F_DsMapFindFirst)
{
    if (CDS_Map* m = LookupMap(args)) CopyKey(result, m->FindFirst());
}

BUILTIN(F_DsMapFindLast)
{
    if (CDS_Map* m = LookupMap(args)) CopyKey(result, m->FindLast());
}

BUILTIN(F_DsMapWrite)
{
    if (CDS_Map* m = LookupMap(args)) {
        char* text = nullptr;
        m->Write(&text);
        // Write allocates the text and the result takes it over, so it must not be freed here.
        Value_SetStringOwned(result, text);
    }
}

BUILTIN(F_DsMapRead)
{
    if (!Arg_IsNumber(args, 0)) {
        // The number returned is thrown away: the call is made only for what Arg_GetReal does with
        // an argument that is not a number. The text is not read and no map is looked up.
        Arg_GetReal(args, 0);
        return;
    }
    const char* text = Arg_GetString(args, 1);
    if (!Value_IsString(&args[1])) return;
    // Any third argument selects the legacy form here, whatever its value. A third argument of 0
    // therefore reads as legacy for a map, but not for a list, stack, queue or priority queue,
    // where ReadArgs asks for a value above 0.
    if (CDS_Map* m = LookupMap(args)) m->Read(text, argc == 3);
}

// ---------------------------------------------------------------------------------------------------
// Priority queue
// ---------------------------------------------------------------------------------------------------

CDS_Priority* LookupPriority(Value* args) { return g_DsPriorities.GetOrReport(DsRoundId(&args[0])); }

BUILTIN(F_DsPriorityCreate)
{
    Value_SetReal(result, g_DsPriorities.Add(new CDS_Priority()));
}

BUILTIN(F_DsPriorityDestroy)
{
    int32_t id = DsRoundId(&args[0]);
    if (g_DsPriorities.GetOrReport(id) != nullptr) g_DsPriorities.Destroy(id);
}

BUILTIN(F_DsPriorityClear)
{
    if (CDS_Priority* p = LookupPriority(args)) p->Clear();
}

BUILTIN(F_DsPriorityCopy)
{
    CDS_Priority* dest = LookupPriority(args);
    if (dest == nullptr) return;
    if (CDS_Priority* source = g_DsPriorities.GetOrReport(DsRoundId(&args[1]))) dest->Copy(source);
}

BUILTIN(F_DsPrioritySize)
{
    if (CDS_Priority* p = LookupPriority(args)) Value_SetReal(result, p->Size());
}

BUILTIN(F_DsPriorityEmpty)
{
    if (CDS_Priority* p = LookupPriority(args)) Value_SetReal(result, p->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsPriorityAdd)
{
    if (CDS_Priority* p = LookupPriority(args)) p->Add(&args[1], &args[2]);
}

BUILTIN(F_DsPriorityChangePriority)
{
    if (CDS_Priority* p = LookupPriority(args)) p->ChangePriority(&args[1], &args[2]);
}

BUILTIN(F_DsPriorityFindPriority)
{
    if (CDS_Priority* p = LookupPriority(args)) CopyOrUndefined(result, p->FindPriority(&args[1]));
}

BUILTIN(F_DsPriorityDeleteValue)
{
    if (CDS_Priority* p = LookupPriority(args)) p->DeleteValue(&args[1]);
}

BUILTIN(F_DsPriorityDeleteMin)
{
    // DeleteMin fills the result itself, because the entry does not outlive the call. FindMin
    // leaves the entry in the queue and can return a pointer to copy from.
    if (CDS_Priority* p = LookupPriority(args)) p->DeleteMin(result);
}

BUILTIN(F_DsPriorityFindMin)
{
    if (CDS_Priority* p = LookupPriority(args)) CopyOrUndefined(result, p->FindMin());
}

BUILTIN(F_DsPriorityDeleteMax)
{
    if (CDS_Priority* p = LookupPriority(args)) p->DeleteMax(result);
}

BUILTIN(F_DsPriorityFindMax)
{
    if (CDS_Priority* p = LookupPriority(args)) CopyOrUndefined(result, p->FindMax());
}

BUILTIN(F_DsPriorityWrite)
{
    if (CDS_Priority* p = LookupPriority(args)) p->WriteToString(result);
}

BUILTIN(F_DsPriorityRead)
{
    SReadArgs r = ReadArgs(argc, args);
    CDS_Priority* p = g_DsPriorities.GetOrReport(r.id);
    if (p != nullptr && r.text != nullptr) p->ReadFromString(r.text, r.legacy);
}

// ---------------------------------------------------------------------------------------------------
// Grid
// ---------------------------------------------------------------------------------------------------

CDS_Grid* LookupGrid(const Value* arg) { return g_DsGrids.GetOrReport(DsRoundId(arg)); }

// A cell coordinate converts as an id does, so NaN and reals beyond 32 bits give -2147483648, outside every
// grid; held in 64 bits so that corner and offset arithmetic cannot overflow.
int64_t GridCoordinate(const Value* args, int i) { return DsRoundId(&args[i]); }

// The cells a rectangle or a disk covers, clipped to the grid, walked column by column.
struct SCellRange {
    // The bounds are inclusive, and the defaults run from 0 to -1, so an untouched range covers no
    // cells.
    int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    bool disk = false;
    double xm = 0, ym = 0, r = 0;

    bool Contains(int64_t x, int64_t y) const
    {
        if (!disk) return true;
        double dx = double(x) - xm;
        double dy = double(y) - ym;
        // Squares are compared, which avoids a root, and the rim counts as inside: with radius 5
        // around (0, 0), cell (3, 4) gives 25 >= 25. Squaring would also make a radius of -5
        // behave like 5, so Disk has to turn negative radii away beforehand.
        return r * r >= dx * dx + dy * dy;
    }
};

// The corners may come in either order and both belong to the rectangle. On a grid 8 wide, x
// corners 9 and 3 give columns 3 to 7. A rectangle wholly outside, with corners 10 and 12, gives
// 10 to 7, which the loops treat as empty.
SCellRange Rectangle(const CDS_Grid* g, const Value* args)
{
    int64_t ax = GridCoordinate(args, 0), ay = GridCoordinate(args, 1), bx = GridCoordinate(args, 2), by = GridCoordinate(args, 3);
    SCellRange range;
    range.x0 = std::max<int64_t>(std::min(ax, bx), 0);
    range.x1 = std::min<int64_t>(std::max(ax, bx), g->Width() - 1);
    range.y0 = std::max<int64_t>(std::min(ay, by), 0);
    range.y1 = std::min<int64_t>(std::max(ay, by), g->Height() - 1);
    return range;
}

// Clamps a real bound into the grid's index range (as a double first, so that no conversion overflows).
int64_t ClampBound(double d, int64_t low, int64_t high)
{
    if (!(d == d)) return high + 1;
    if (d < double(low)) return low;
    if (d > double(high)) return high;
    return int64_t(d);
}

SCellRange Disk(const CDS_Grid* g, const Value* args)
{
    SCellRange range;
    range.disk = true;
    range.xm = args[0].real;
    range.ym = args[1].real;
    range.r = args[2].real;
    // This is the box around the disk, rounded outwards so that no covered cell is lost; Contains
    // then trims it. With centre 2.5 and radius 1 the box runs from 1 to 4, and along the centre's
    // row only columns 2 and 3 remain, as 1 and 4 lie 1.5 away.
    double left = std::floor(range.xm - range.r), right = std::ceil(range.xm + range.r);
    double top = std::floor(range.ym - range.r), bottom = std::ceil(range.ym + range.r);
    // NaN anywhere (an infinite centre with an infinite radius gives it too) or a negative radius: no cells.
    if (!(left <= right) || !(top <= bottom)) return range;
    // Low bounds are clamped to 0..size and high bounds to -1..size-1, so a disk beside the grid
    // yields an empty range instead of its border cells. On a grid 8 wide, a centre of 20 with
    // radius 2 gives 18 to 22, clamped to 8 and 7.
    range.x0 = ClampBound(left, 0, g->Width());
    range.x1 = ClampBound(right, -1, g->Width() - 1);
    range.y0 = ClampBound(top, 0, g->Height());
    range.y1 = ClampBound(bottom, -1, g->Height() - 1);
    return range;
}

// Calls visit (x, y, cell) for every covered cell in visiting order until it returns false.
template <typename F>
void Walk(CDS_Grid* g, const SCellRange& range, F visit)
{
    // Columns form the outer loop and rows the inner one. Search and Extreme depend on this order
    // for which cell counts as the first. Nothing is clipped here, so a range must come from
    // Rectangle or Disk for its cells to exist.
    for (int64_t x = range.x0; x <= range.x1; ++x) {
        for (int64_t y = range.y0; y <= range.y1; ++y) {
            if (range.Contains(x, y) && !visit(x, y, g->GetCell(int(x), int(y)))) return;
        }
    }
}

void Operate(CDS_Grid* g, const SCellRange& range, int operation, const Value* value)
{
    Walk(g, range, [&](int64_t, int64_t, Value* cell) {
        DsValueOperation(operation, cell, value);
        return true;
    });
}

void SumOrMean(Value* result, CDS_Grid* g, const SCellRange& range, bool mean)
{
    double sum = 0.0;
    int64_t count = 0;
    Walk(g, range, [&](int64_t, int64_t, Value* cell) {
        // Cells of any other kind are skipped and not counted either, so the mean is taken over
        // the reals alone: cells 4, "a" and 8 give 12 / 2 = 6. With no reals at all both sum and
        // mean are 0.
        if (cell->kind == VALUE_REAL) {
            sum += cell->real;
            ++count;
        }
        return true;
    });
    Value_SetReal(result, mean ? (count > 0 ? sum / double(count) : 0.0) : sum);
}

// The largest (sign 1) or smallest (sign -1) cell among those of the first visited cell's kind.
void Extreme(Value* result, CDS_Grid* g, const SCellRange& range, int sign)
{
    const Value* best = nullptr;
    Walk(g, range, [&](int64_t, int64_t, Value* cell) {
        if (best == nullptr) {
            // The first visited cell fixes the kind for the whole search. If it holds a string,
            // later reals are passed over, however large they are.
            best = cell;
        } else if (cell->kind == best->kind) {
            // Zero means no change, so for a kind that is neither real nor string the first cell
            // wins. A NaN also compares as 0 against everything, so a NaN in first place is never
            // displaced.
            int c = 0;
            if (cell->kind == VALUE_REAL) {
                c = cell->real > best->real ? 1 : (cell->real < best->real ? -1 : 0);
            } else if (cell->kind == VALUE_STRING) {
                c = std::strcmp(cell->str != nullptr ? cell->str : "", best->str != nullptr ? best->str : "");
            }
            // Multiplying by sign turns the search for the largest into one for the smallest. The
            // strict test keeps the earliest of several equal cells.
            if (c * sign > 0) best = cell;
        }
        return true;
    });
    // A range without cells leaves the result as it was on entry.
    if (best != nullptr) Value_Copy(result, best);
}

// what: 0 exists, 1 column, 2 row.
void Search(Value* result, CDS_Grid* g, const SCellRange& range, const Value* value, int what)
{
    // These are the answers when nothing matches: 0 for the exists form and -1 for a column or
    // row, since 0 is a valid index.
    double found = what == 0 ? 0.0 : -1.0;
    Walk(g, range, [&](int64_t x, int64_t y, Value* cell) {
        if (DsValueCompare(cell, value) != 0) return true;
        // The first match ends the walk. With matches at (2, 0) and (1, 5), column 1 is visited
        // first, so the x form gives 1 and the y form 5. Both forms walk in the same order, so
        // their answers belong to the same cell.
        found = what == 0 ? 1.0 : double(what == 1 ? x : y);
        return false;
    });
    Value_SetReal(result, found);
}

BUILTIN(F_DsGridCreate)
{
    // Sizes go to the nearest whole number, a half to the even one in the default rounding mode,
    // so 2.5 gives 2. Negative sizes become 0, which is allowed through to the size check here,
    // whereas a resize treats 0 or less as an error.
    int64_t width = std::max<int64_t>(Real_ToInt64(std::nearbyint(args[0].real)), 0);
    int64_t height = std::max<int64_t>(Real_ToInt64(std::nearbyint(args[1].real)), 0);
    // The check runs on the 64-bit sizes, before they are narrowed to int for the constructor. A
    // refused size creates no grid and gives -1 in place of an id.
    if (!DsGridSizeFits(width, height)) {
        Value_SetReal(result, -1.0);
        return;
    }
    Value_SetReal(result, g_DsGrids.Add(new CDS_Grid(int(width), int(height))));
}

BUILTIN(F_DsGridDestroy)
{
    int32_t id = DsRoundId(&args[0]);
    if (g_DsGrids.GetOrReport(id) != nullptr) g_DsGrids.Destroy(id);
}

BUILTIN(F_DsGridCopy)
{
    CDS_Grid* dest = LookupGrid(&args[0]);
    if (dest == nullptr) return;
    if (CDS_Grid* source = LookupGrid(&args[1])) dest->Copy(source);
}

BUILTIN(F_DsGridResize)
{
    CDS_Grid* g = LookupGrid(&args[0]);
    if (g == nullptr) return;
    // Only a size of 0 or less ends the game; a size that is not a number passes this test and is refused below,
    // silently, with the sizes no grid can have.
    if (args[1].real <= 0.0 || args[2].real <= 0.0) {
        RuntimeError("%s", "Error: Can not resize a grid with a dimension of 0\n");
        return;
    }
    int64_t width = Real_ToInt64(std::nearbyint(args[1].real));
    int64_t height = Real_ToInt64(std::nearbyint(args[2].real));
    if (DsGridSizeFits(width, height)) g->Resize(int(width), int(height));
}

BUILTIN(F_DsGridWidth)
{
    Value_SetReal(result, 0.0);
    if (CDS_Grid* g = LookupGrid(&args[0])) Value_SetReal(result, g->Width());
}

BUILTIN(F_DsGridHeight)
{
    Value_SetReal(result, 0.0);
    if (CDS_Grid* g = LookupGrid(&args[0])) Value_SetReal(result, g->Height());
}

BUILTIN(F_DsGridClear)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) g->Clear(&args[1]);
}

BUILTIN(F_DsGridSet)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) {
        g->CellOperation(DsRoundId(&args[0]), DS_OP_SET, GridCoordinate(args, 1), GridCoordinate(args, 2), &args[3]);
    }
}

// Release mode: no error report and no out-of-bounds line, but a bad id or cell still touches nothing
// (a script's numbers must never reach memory outside a grid).
BUILTIN(F_DsGridSetUnchecked)
{
    CDS_Grid* g = g_DsGrids.Get(DsRoundId(&args[0]));
    int64_t x = GridCoordinate(args, 1);
    int64_t y = GridCoordinate(args, 2);
    if (g != nullptr && g->Inside(x, y)) g->SetCell(int(x), int(y), &args[3]);
}

BUILTIN(F_DsGridGet)
{
    CDS_Grid* g = LookupGrid(&args[0]);
    if (g == nullptr) return;
    int64_t x = GridCoordinate(args, 1);
    int64_t y = GridCoordinate(args, 2);
    // A cell outside the grid reads as real 0 without a report. The unchecked form differs only
    // for a bad id: it answers 0 silently, where this one reports and leaves the result alone.
    CopyOrZero(result, g->Inside(x, y) ? g->GetCell(int(x), int(y)) : nullptr);
}

BUILTIN(F_DsGridGetUnchecked)
{
    const CDS_Grid* g = g_DsGrids.Get(DsRoundId(&args[0]));
    int64_t x = GridCoordinate(args, 1);
    int64_t y = GridCoordinate(args, 2);
    CopyOrZero(result, g != nullptr && g->Inside(x, y) ? g->GetCell(int(x), int(y)) : nullptr);
}

// set_pre (post false) gives the new value, set_post (post true) the previous one.
void GridSetReturning(Value* result, Value* args, bool post)
{
    CDS_Grid* g = LookupGrid(&args[0]);
    if (g == nullptr) return;
    int64_t x = GridCoordinate(args, 1);
    int64_t y = GridCoordinate(args, 2);
    if (!g->Inside(x, y)) {
        g->ReportOutOfBounds(DsRoundId(&args[0]), x, y);
        return;
    }
    Value* cell = g->GetCell(int(x), int(y));
    // The old value has to be copied before SetCell overwrites it. For a cell holding 3 that is
    // set to 7, set_post gives 3 and set_pre gives 7.
    if (post) Value_Copy(result, cell);
    g->SetCell(int(x), int(y), &args[3]);
    // The answer is read back from the cell rather than taken from the argument. The pointer was
    // obtained before SetCell ran, so this relies on SetCell writing in place and not moving the
    // cells.
    if (!post) Value_Copy(result, cell);
}

BUILTIN(F_DsGridSetPre)
{
    GridSetReturning(result, args, false);
}

BUILTIN(F_DsGridSetPost)
{
    GridSetReturning(result, args, true);
}

void GridCellOperation(Value* args, int operation)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) {
        g->CellOperation(DsRoundId(&args[0]), operation, GridCoordinate(args, 1), GridCoordinate(args, 2), &args[3]);
    }
}

BUILTIN(F_DsGridAdd)
{
    GridCellOperation(args, DS_OP_ADD);
}

BUILTIN(F_DsGridMultiply)
{
    GridCellOperation(args, DS_OP_MULTIPLY);
}

void RegionOperation(Value* args, int operation)
{
    // For a region, arguments 1 to 4 are the two corners and the operand is argument 5.
    if (CDS_Grid* g = LookupGrid(&args[0])) Operate(g, Rectangle(g, &args[1]), operation, &args[5]);
}

void DiskOperation(Value* args, int operation)
{
    // For a disk, arguments 1 to 3 are the centre and the radius, so the operand is argument 4,
    // one place earlier than for a region.
    if (CDS_Grid* g = LookupGrid(&args[0])) Operate(g, Disk(g, &args[1]), operation, &args[4]);
}

BUILTIN(F_DsGridSetRegion) { RegionOperation(args, DS_OP_SET); }
BUILTIN(F_DsGridAddRegion) { RegionOperation(args, DS_OP_ADD); }
BUILTIN(F_DsGridMultiplyRegion) { RegionOperation(args, DS_OP_MULTIPLY); }
BUILTIN(F_DsGridSetDisk) { DiskOperation(args, DS_OP_SET); }
BUILTIN(F_DsGridAddDisk) { DiskOperation(args, DS_OP_ADD); }
BUILTIN(F_DsGridMultiplyDisk) { DiskOperation(args, DS_OP_MULTIPLY); }

// A rectangle of source placed at (xpos, ypos) in dest, walked so that a region moved inside one grid
// reads every source cell before it is overwritten.
void GridRegionOperation(Value* args, int operation)
{
    CDS_Grid* dest = LookupGrid(&args[0]);
    if (dest == nullptr) return;
    CDS_Grid* source = LookupGrid(&args[1]);
    if (source == nullptr) return;
    // The source rectangle is clipped before it is placed, and its clipped corner lands on (xpos,
    // ypos). Source columns -2 to 3 placed at 5 become 0 to 3 and land on 5 to 8.
    SCellRange range = Rectangle(source, &args[2]);
    int64_t dx0 = GridCoordinate(args, 6);
    int64_t dy0 = GridCoordinate(args, 7);
    if (dx0 < 0) {
        // Columns that would fall left of the destination are cut from the source side. With xpos
        // -2 and source columns 1 to 6, x0 moves up to 3 and column 3 lands on 0, where it would
        // have landed anyway.
        range.x0 -= dx0;
        dx0 = 0;
    }
    if (dy0 < 0) {
        range.y0 -= dy0;
        dy0 = 0;
    }
    // The far edge is cut the same way. Source columns 0 to 5 placed at 7 in a grid 10 wide would
    // reach 12, so x1 becomes 9 + 0 - 7 = 2, and columns 0 to 2 land on 7 to 9.
    if (range.x1 - range.x0 + dx0 > dest->Width() - 1) range.x1 = dest->Width() - 1 + range.x0 - dx0;
    if (range.y1 - range.y0 + dy0 > dest->Height() - 1) range.y1 = dest->Height() - 1 + range.y0 - dy0;
    // The cuts can leave nothing, for example when xpos lies beyond the destination's last column:
    // placed at 12 in a grid 10 wide, x1 becomes -3.
    if (range.x0 > range.x1 || range.y0 > range.y1) return;
    // A move towards lower columns walks upwards and a move towards higher ones walks downwards.
    // Moving columns 0 to 3 to position 2 must copy 3, 2, 1, 0: going upwards, column 0 would
    // overwrite column 2 before that had been read. The rows follow the same rule for moves within
    // one column.
    bool xUp = range.x0 >= dx0;
    bool yUp = range.y0 >= dy0;
    for (int64_t i = 0; i <= range.x1 - range.x0; ++i) {
        int64_t sx = xUp ? range.x0 + i : range.x1 - i;
        for (int64_t j = 0; j <= range.y1 - range.y0; ++j) {
            int64_t sy = yUp ? range.y0 + j : range.y1 - j;
            // The target is worked out from the source cell and not from the loop counter, so each
            // cell has the same partner whichever way the walk goes.
            int64_t dx = sx - range.x0 + dx0;
            int64_t dy = sy - range.y0 + dy0;
            if (!dest->Inside(dx, dy) || !source->Inside(sx, sy)) continue;
            DsValueOperation(operation, dest->GetCell(int(dx), int(dy)), source->GetCell(int(sx), int(sy)));
        }
    }
}

BUILTIN(F_DsGridSetGridRegion) { GridRegionOperation(args, DS_OP_SET); }
BUILTIN(F_DsGridAddGridRegion) { GridRegionOperation(args, DS_OP_ADD); }
BUILTIN(F_DsGridMultiplyGridRegion) { GridRegionOperation(args, DS_OP_MULTIPLY); }

BUILTIN(F_DsGridGetSum)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) SumOrMean(result, g, Rectangle(g, &args[1]), false);
}

BUILTIN(F_DsGridGetMean)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) SumOrMean(result, g, Rectangle(g, &args[1]), true);
}

BUILTIN(F_DsGridGetMax)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) Extreme(result, g, Rectangle(g, &args[1]), 1);
}

BUILTIN(F_DsGridGetMin)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) Extreme(result, g, Rectangle(g, &args[1]), -1);
}

BUILTIN(F_DsGridGetDiskSum)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) SumOrMean(result, g, Disk(g, &args[1]), false);
}

BUILTIN(F_DsGridGetDiskMean)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) SumOrMean(result, g, Disk(g, &args[1]), true);
}

BUILTIN(F_DsGridGetDiskMax)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) Extreme(result, g, Disk(g, &args[1]), 1);
}

BUILTIN(F_DsGridGetDiskMin)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) Extreme(result, g, Disk(g, &args[1]), -1);
}

BUILTIN(F_DsGridValueExists)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) Search(result, g, Rectangle(g, &args[1]), &args[5], 0);
}

BUILTIN(F_DsGridValueX)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) Search(result, g, Rectangle(g, &args[1]), &args[5], 1);
}

BUILTIN(F_DsGridValueY)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) Search(result, g, Rectangle(g, &args[1]), &args[5], 2);
}

BUILTIN(F_DsGridValueDiskExists)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) Search(result, g, Disk(g, &args[1]), &args[4], 0);
}

BUILTIN(F_DsGridValueDiskX)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) Search(result, g, Disk(g, &args[1]), &args[4], 1);
}

BUILTIN(F_DsGridValueDiskY)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) Search(result, g, Disk(g, &args[1]), &args[4], 2);
}

BUILTIN(F_DsGridShuffle)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) g->Shuffle();
}

BUILTIN(F_DsGridWrite)
{
    if (CDS_Grid* g = LookupGrid(&args[0])) {
        char* text = nullptr;
        g->Write(&text);
        Value_SetStringOwned(result, text);
    }
}

BUILTIN(F_DsGridRead)
{
    int32_t id = Arg_GetInt32(args, 0);
    const char* text = Arg_GetString(args, 1);
    bool legacy = argc == 3 && Arg_GetInt32(args, 2) >= 1;
    CDS_Grid* g = g_DsGrids.GetOrReport(id);
    if (g != nullptr && text != nullptr) g->Read(text, legacy);
}

BUILTIN(F_DsGridSort)
{
    // A wrong argument count or an argument that is not a real ends the call silently, and before
    // the lookup, so a bad id goes unreported in that case.
    if (argc != 3 || !Value_IsReal(&args[0]) || !Value_IsReal(&args[1]) || !Value_IsReal(&args[2])) return;
    CDS_Grid* g = g_DsGrids.GetOrReport(DsTruncId(&args[0]));
    // The flag must be above 0.5, so exactly 0.5 leaves it clear, unlike in ds_list_sort.
    if (g != nullptr) g->Sort(DsTruncId(&args[1]), args[2].real > 0.5);
}

// ---------------------------------------------------------------------------------------------------
// Secure map files: an 80-character key bound to the device, then the Base64 of the map's JSON text
// ---------------------------------------------------------------------------------------------------

constexpr int SECURE_KEY_LENGTH = 80;

// What ties the key to this runner: a character index into the device identifier and two 8-bit
// constants. They are a setting ("index,odd,even" in RUNNER_DS_SECURE_KEY) with these defaults, read once
// and never printed; every build that shares files must use the same values.
struct SSecureKeySetting {
    // An index beyond the identifier's end is allowed: DsMapSecureKey takes it modulo the
    // identifier's length. Only negative values are refused when the setting is read.
    int charIndex = 5;
    int oddConstant = 0x5C;
    int evenConstant = 0xA7;
};

const SSecureKeySetting& SecureKeySetting()
{
    // The initialiser of a local static runs once, on the first call, and the language guards it
    // against concurrent callers. A later change to the environment variable has no effect in the
    // running process.
    static SSecureKeySetting setting = [] {
        SSecureKeySetting s;
        const char* text = std::getenv("RUNNER_DS_SECURE_KEY");
        int index = 0;
        int odd = 0;
        int even = 0;
        char rest = 0;
        // The setting is taken whole or not at all: one bad part keeps all three defaults. The
        // closing %c catches anything after the third number, even a space or a newline, because
        // the count is then 4 and not 3.
        if (text != nullptr && std::sscanf(text, "%d,%d,%d%c", &index, &odd, &even, &rest) == 3 && index >= 0 &&
            odd >= 0 && odd <= 255 && even >= 0 && even <= 255) {
            s.charIndex = index;
            s.oddConstant = odd;
            s.evenConstant = even;
        }
        return s;
    }();
    return setting;
}

void Sha1Of(const char* text, SHA1Context* context)
{
    SHA1_Reset(context);
    // The + 1 hashes the terminating zero along with the text. Leaving it out would change every
    // key, and files saved before would no longer match.
    SHA1_Input(context, reinterpret_cast<const uint8_t*>(text), unsigned(std::strlen(text) + 1));
    SHA1_Result(context);
}

}  // namespace

// Derives the 80-character file header from the device identifier: a position p and a three-digit
// code are taken from the identifier, the code is inserted at p, and the salted text and the code
// alone are hashed with SHA-1 and interleaved. The same identifier and setting give the same key
// each time. The caller frees the string; null means that there was no identifier.
char* DsMapSecureKey()
{
    char* id = nullptr;
    Platform_GetDeviceID(&id);
    size_t length = id != nullptr ? std::strlen(id) : 0;
    if (length == 0) {
        MemoryManager::Free(id);
        return nullptr;
    }
    const SSecureKeySetting& setting = SecureKeySetting();
    // One character of the identifier chooses the position: with a length of 16 and an 'a' (97)
    // there, p = 97 % 16 = 1. The cast to uint8_t matters, because a negative char would otherwise
    // turn into a huge unsigned number.
    size_t p = uint8_t(id[size_t(setting.charIndex) % length]) % length;
    // Whether p is odd or even picks the constant. Both operands are 8-bit values, so c lies in
    // 0..255, and the format below gives exactly three digits.
    int c = uint8_t(id[p]) ^ ((p & 1) != 0 ? setting.oddConstant : setting.evenConstant);
    char code[8];
    std::snprintf(code, sizeof code, "%03d", c);
    size_t saltedSize = length + std::strlen(code) + 1;
    char* salted = static_cast<char*>(MemoryManager::Alloc(uint32_t(saltedSize), __FILE__, __LINE__, false));
    // The code goes in front of character p, and the rest of the identifier follows it: "abcdef"
    // with p = 2 and code "045" becomes "ab045cdef".
    std::memcpy(salted, id, p);
    std::snprintf(salted + p, saltedSize - p, "%s%s", code, id + p);
    SHA1Context a;
    SHA1Context b;
    Sha1Of(salted, &a);
    Sha1Of(code, &b);
    char* key = static_cast<char*>(MemoryManager::Alloc(SECURE_KEY_LENGTH + 1, __FILE__, __LINE__, true));
    for (int i = 0; i < 5; ++i) {
        // Each pass writes 16 hex digits, one 32-bit word from either digest, plus a zero byte
        // that the next pass overwrites. Five passes fill the 80 characters, and the last zero
        // lands in the extra byte that was allocated.
        std::snprintf(key + 16 * i, 17, "%08x%08x", a.Message_Digest[i], b.Message_Digest[i]);
    }
    MemoryManager::Free(salted);
    MemoryManager::Free(id);
    return key;
}

// The header needs no terminating zero, but it must hold at least SECURE_KEY_LENGTH readable
// bytes, which the caller has to check first. Without a device identifier no header matches.
bool DsMapSecureKeyMatches(const char* header)
{
    char* key = DsMapSecureKey();
    if (key == nullptr) return false;
    // Every character is compared, so the time taken does not tell how much of a header was right.
    unsigned difference = 0;
    for (int i = 0; i < SECURE_KEY_LENGTH; ++i) difference |= unsigned(uint8_t(key[i]) ^ uint8_t(header[i]));
    MemoryManager::Free(key);
    return difference == 0;
}

namespace {

BUILTIN(F_DsMapSecureSave)
{
    // The result is 0 on every path, so a script cannot learn from it whether the file was
    // written.
    Value_SetReal(result, 0.0);
    const char* name = Value_GetText(&args[1]);
    if (name == nullptr) return;
    char* key = DsMapSecureKey();
    if (key == nullptr) return;
    char* text = nullptr;
    Json_EncodeDsMap(DsRoundId(&args[0]), &text);
    // If the encoder gives no text, an empty JSON object is saved in its place, so a file is still
    // written.
    const char* json = text != nullptr ? text : "{ }";
    // The terminating zero is counted and encoded too, so the text is already terminated once it
    // has been decoded.
    int length = int(std::strlen(json)) + 1;
    // Base64 turns every started group of three bytes into four characters. The text "{ }" with
    // its zero is 4 bytes, so (4 + 2) / 3 = 2 groups give 8 characters and a file of 88 bytes.
    int encodedSize = ((length + 2) / 3) * 4;
    int total = SECURE_KEY_LENGTH + encodedSize;
    char* data = static_cast<char*>(MemoryManager::Alloc(uint32_t(total + 1), __FILE__, __LINE__, true));
    std::memcpy(data, key, SECURE_KEY_LENGTH);
    Base64_Encode(reinterpret_cast<const uint8_t*>(json), length, data + SECURE_KEY_LENGTH);
    // The outcome is not reported: a failed write leaves no file and no message.
    LoadSave_WriteSaveFile(name, data, total);
    MemoryManager::Free(data);
    MemoryManager::Free(text);
    MemoryManager::Free(key);
}

BUILTIN(F_DsMapSecureLoad)
{
    Value_SetReal(result, -1.0);
    const char* name = Value_GetText(&args[0]);
    if (name == nullptr) return;
    int size = 0;
    char* bytes = static_cast<char*>(LoadSave_ReadSaveFile(name, &size));
    if (bytes == nullptr) return;
    int id = -1;
    // The size test must come first, because the key comparison reads 80 bytes whatever the file
    // holds. A file that is too short or has another key gives -1, the same as a missing file.
    if (size >= SECURE_KEY_LENGTH && DsMapSecureKeyMatches(bytes)) {
        // The body lies between the key and the zero byte that follows the data read. The room is counted in
        // 64 bits: three quarters of any file size a 32-bit count can give still fits in one.
        int capacity = int((int64_t(size - SECURE_KEY_LENGTH + 1) * 3) / 4 + 4);
        // For a file of 88 bytes the capacity is 9 * 3 / 4 + 4 = 10, more than the 4 bytes its 8
        // Base64 characters decode to.
        uint8_t* decoded = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, true));
        Base64_Decode(bytes + SECURE_KEY_LENGTH, capacity, decoded, true);
        // The decoder builds a new map and returns its id. The decoded text is only needed until
        // then and is freed right after.
        id = Json_DecodeToDsMap(reinterpret_cast<const char*>(decoded), -1);
        MemoryManager::Free(decoded);
    }
    Value_SetReal(result, id);
    MemoryManager::Free(bytes);
}

// In the fixed registration order.
const SBuiltinRecord DS_BUILTINS[] = {
    {"ds_set_precision", F_DsSetPrecision, 1, true},
    {"ds_exists", F_DsExists, 2, true},
    {"ds_stack_create", F_DsStackCreate, 0, true},
    {"ds_stack_destroy", F_DsStackDestroy, 1, true},
    {"ds_stack_clear", F_DsStackClear, 1, true},
    {"ds_stack_copy", F_DsStackCopy, 2, true},
    {"ds_stack_size", F_DsStackSize, 1, true},
    {"ds_stack_empty", F_DsStackEmpty, 1, true},
    {"ds_stack_push", F_DsStackPush, -1, true},
    {"ds_stack_pop", F_DsStackPop, 1, true},
    {"ds_stack_top", F_DsStackTop, 1, true},
    {"ds_stack_write", F_DsStackWrite, 1, true},
    {"ds_stack_read", F_DsStackRead, 2, true},
    {"ds_queue_create", F_DsQueueCreate, 0, true},
    {"ds_queue_destroy", F_DsQueueDestroy, 1, true},
    {"ds_queue_clear", F_DsQueueClear, 1, true},
    {"ds_queue_copy", F_DsQueueCopy, 2, true},
    {"ds_queue_size", F_DsQueueSize, 1, true},
    {"ds_queue_empty", F_DsQueueEmpty, 1, true},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1, true},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1, true},
    {"ds_queue_head", F_DsQueueHead, 1, true},
    {"ds_queue_tail", F_DsQueueTail, 1, true},
    {"ds_queue_write", F_DsQueueWrite, 1, true},
    {"ds_queue_read", F_DsQueueRead, 2, true},
    {"ds_list_create", F_DsListCreate, 0, true},
    {"ds_list_destroy", F_DsListDestroy, 1, true},
    {"ds_list_clear", F_DsListClear, 1, true},
    {"ds_list_copy", F_DsListCopy, 2, true},
    {"ds_list_size", F_DsListSize, 1, true},
    {"ds_list_empty", F_DsListEmpty, 1, true},
    {"ds_list_add", F_DsListAdd, -1, true, nullptr, DsListAddOfReals},
    {"ds_list_insert", F_DsListInsert, 3, true},
    {"ds_list_replace", F_DsListReplace, 3, true},
    {"ds_list_delete", F_DsListDelete, 2, true},
    {"ds_list_find_index", F_DsListFindIndex, 2, true},
    {"ds_list_find_value", F_DsListFindValue, 2, true, nullptr, DsListFindValueOfReals},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2, true},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2, true},
    {"ds_list_sort", F_DsListSort, 2, true},
    {"ds_list_shuffle", F_DsListShuffle, 1, true},
    {"ds_list_write", F_DsListWrite, 1, true},
    {"ds_list_read", F_DsListRead, 2, true},
    {"ds_list_set", F_DsListSet, 3, true},
    {"ds_list_set_post", F_DsListSetPost, 3, true},
    {"ds_list_set_pre", F_DsListSetPre, 3, true},
    {"ds_map_create", F_DsMapCreate, 0, true},
    {"ds_map_destroy", F_DsMapDestroy, 1, true},
    {"ds_map_clear", F_DsMapClear, 1, true},
    {"ds_map_copy", F_DsMapCopy, 2, true},
    {"ds_map_size", F_DsMapSize, 1, true},
    {"ds_map_empty", F_DsMapEmpty, 1, true},
    {"ds_map_add", F_DsMapAdd, 3, true, nullptr, DsMapAddOfReals},
    {"ds_map_set", F_DsMapSet, 3, true},
    {"ds_map_set_pre", F_DsMapSetPre, 3, true},
    {"ds_map_set_post", F_DsMapSetPost, 3, true},
    {"ds_map_add_list", F_DsMapAddList, 3, true},
    {"ds_map_add_map", F_DsMapAddMap, 3, true},
    {"ds_map_replace", F_DsMapReplace, 3, true},
    {"ds_map_replace_list", F_DsMapReplaceList, 3, true},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3, true},
    {"ds_map_delete", F_DsMapDelete, 2, true},
    {"ds_map_exists", F_DsMapExists, 2, true},
    {"ds_map_find_value", F_DsMapFindValue, 2, true, nullptr, DsMapFindValueOfReals},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2, true},
    {"ds_map_find_next", F_DsMapFindNext, 2, true},
    {"ds_map_find_first", F_DsMapFindFirst, 1, true},
    {"ds_map_find_last", F_DsMapFindLast, 1, true},
    {"ds_map_write", F_DsMapWrite, 1, true},
    {"ds_map_read", F_DsMapRead, 2, true},
    {"ds_map_secure_save", F_DsMapSecureSave, 2, true},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1, true},
    {"ds_priority_create", F_DsPriorityCreate, 0, true},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1, true},
    {"ds_priority_clear", F_DsPriorityClear, 1, true},
    {"ds_priority_copy", F_DsPriorityCopy, 2, true},
    {"ds_priority_size", F_DsPrioritySize, 1, true},
    {"ds_priority_empty", F_DsPriorityEmpty, 1, true},
    {"ds_priority_add", F_DsPriorityAdd, 3, true},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3, true},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2, true},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2, true},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1, true},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1, true},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1, true},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1, true},
    {"ds_priority_write", F_DsPriorityWrite, 1, true},
    {"ds_priority_read", F_DsPriorityRead, 2, true},
    {"ds_grid_create", F_DsGridCreate, 2, true},
    {"ds_grid_destroy", F_DsGridDestroy, 1, true},
    {"ds_grid_copy", F_DsGridCopy, 2, true},
    {"ds_grid_resize", F_DsGridResize, 3, true},
    {"ds_grid_width", F_DsGridWidth, 1, true},
    {"ds_grid_height", F_DsGridHeight, 1, true},
    {"ds_grid_clear", F_DsGridClear, 2, true},
    {"ds_grid_set", F_DsGridSet, 4, true},
    {"ds_grid_set_pre", F_DsGridSetPre, 4, true},
    {"ds_grid_set_post", F_DsGridSetPost, 4, true},
    {"ds_grid_add", F_DsGridAdd, 4, true},
    {"ds_grid_multiply", F_DsGridMultiply, 4, true},
    {"ds_grid_set_region", F_DsGridSetRegion, 6, true},
    {"ds_grid_add_region", F_DsGridAddRegion, 6, true},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6, true},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5, true},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5, true},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5, true},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8, true},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8, true},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8, true},
    {"ds_grid_get", F_DsGridGet, 3, true},
    {"ds_grid_get_sum", F_DsGridGetSum, 5, true},
    {"ds_grid_get_max", F_DsGridGetMax, 5, true},
    {"ds_grid_get_min", F_DsGridGetMin, 5, true},
    {"ds_grid_get_mean", F_DsGridGetMean, 5, true},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4, true},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4, true},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4, true},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4, true},
    {"ds_grid_value_exists", F_DsGridValueExists, 6, true},
    {"ds_grid_value_x", F_DsGridValueX, 6, true},
    {"ds_grid_value_y", F_DsGridValueY, 6, true},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5, true},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5, true},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5, true},
    {"ds_grid_shuffle", F_DsGridShuffle, 1, true},
    {"ds_grid_write", F_DsGridWrite, 1, true},
    {"ds_grid_read", F_DsGridRead, 2, true},
    {"ds_grid_sort", F_DsGridSort, 3, true},
};

}  // namespace

// Registers the whole table, in which ds_grid_get and ds_grid_set start in their checked forms,
// and then installs SetDsGridAccessors as the hook through which the container support code can
// switch them.
void InitDsFunctions()
{
    Builtin_AddTable(DS_BUILTINS);
    Ds_SetGridAccessorsHook(SetDsGridAccessors);
}

// Swaps the routines behind two registered names, so it must run after InitDsFunctions has added
// the table. It works in both directions and can be repeated. Only plain get and set have an
// unchecked form; the other grid builtins keep reporting bad ids in either mode.
void SetDsGridAccessors(bool checked)
{
    Builtin_Replace("ds_grid_set", checked ? F_DsGridSet : F_DsGridSetUnchecked);
    Builtin_Replace("ds_grid_get", checked ? F_DsGridGet : F_DsGridGetUnchecked);
}
