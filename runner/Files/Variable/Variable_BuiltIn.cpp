// Variable_BuiltIn: the builtin-variable registry, variable access by id on one instance, by target and
// on the global scope, the script-argument slots, and the working-directory prefix.
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/cARRAY.h"

#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------

namespace {

// A variable id decides where its value lives. Ids below VARIABLE_ID_BUILTIN_LIMIT index this
// table, whose getter or setter does the work; higher ids go to a slot of the compiled game when
// they have one, else to the variable list of the instance or the global scope. The by-target
// functions first turn a target into instances, then take the same route for each, or address a
// slot by number. A builtin's id is its place in registration order, so InitBuiltinVariables has
// to run before ids are looked up. Globals are loaded in two stages, read aside and then applied,
// so that a damaged record leaves the live state as it was.
SBuiltinVariable s_Builtins[BUILTIN_VARIABLE_MAX];
int s_BuiltinCount = 0;

// Owned here. Variable_Init or the first Variable_GetGlobalList creates it, and Variable_Shutdown
// deletes it.
CVariableList* s_Globals = nullptr;
// One flag for each user id, at index id minus VARIABLE_ID_USER; true once the id has been
// declared global.
cARRAY_STRUCTURE<bool> s_GlobalFlags;

constexpr int GLOBAL_FLAGS_START = 10000;
constexpr int GLOBAL_FLAGS_GROWTH = 1000;

// Sets only the added entries to false, because Variable_DeclareGlobal grows the array while
// earlier declarations must stay. With a shorter length the loop does not run.
void SetGlobalFlagLength(int length)
{
    int old = s_GlobalFlags.GetLength();
    s_GlobalFlags.SetLength(length);
    for (int i = old; i < length; ++i) s_GlobalFlags.Set(i, false);
}

}  // namespace

Value Variable_Arguments[SCRIPT_ARGUMENT_SLOTS];
int Variable_ArgumentCount = 0;
int Variable_ArgumentsUsed = 0;

double Variable_SetterReal(const Value* in)
{
    switch (Value_GetKind(in)) {
    case VALUE_REAL:
        return in->real;
    case VALUE_INT32:
        return in->i32;
    case VALUE_INT64:
        // A double has 53 significant bits, so larger 64-bit integers may be rounded here.
        return static_cast<double>(in->i64);
    case VALUE_STRING:
        // atof takes the number at the start of the text: "12abc" gives 12 and "abc" gives 0. It
        // must not be handed a null pointer.
        return in->str != nullptr ? atof(in->str) : 0.0;
    default:
        return 0.0;
    }
}

void InitBuiltinVariables()
{
    // The table holds the only pointers to these copies, so they are freed before the memset wipes
    // them. This lets the table be filled a second time without leaking the old names.
    for (int i = 0; i < s_BuiltinCount; ++i) MemoryManager::Free(s_Builtins[i].name);
    memset(s_Builtins, 0, sizeof s_Builtins);
    s_BuiltinCount = 0;
    // The order of these two calls is part of the numbering: the instance builtins take the ids
    // from 0 up and the global ones continue after them.
    InitInstanceVariables();
    InitGlobalVariables();
}

void Variable_AddBuiltin(const char* name, TGetVar getter, TSetVar setter, bool canSet)
{
    (void)canSet;
    if (s_BuiltinCount >= BUILTIN_VARIABLE_MAX) {
        ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    // The index taken here is the id by which the variable is known from now on.
    SBuiltinVariable& entry = s_Builtins[s_BuiltinCount++];
    // A null name is stored as empty text, so that Variable_FindBuiltin has something to compare.
    entry.name = String_Duplicate(name != nullptr ? name : "");
    entry.getter = getter;
    entry.setter = setter;
    entry.canSet = setter != nullptr;
}

// Linear search with an exact, case-sensitive match. Should a name be registered twice, the entry
// added first is the one found.
int Variable_FindBuiltin(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < s_BuiltinCount; ++i) {
        if (strcmp(s_Builtins[i].name, name) == 0) return i;
    }
    return -1;
}

const char* Variable_GetBuiltinName(int index)
{
    if (index < 0 || index >= s_BuiltinCount) return "<unknown built-in variable>";
    return s_Builtins[index].name;
}

// The result points into the table itself, so it must not be kept across InitBuiltinVariables or
// Variable_Shutdown, which wipe the entries.
const SBuiltinVariable* Variable_GetBuiltin(int index)
{
    if (index < 0 || index >= s_BuiltinCount) return nullptr;
    return &s_Builtins[index];
}

int Variable_GetBuiltinCount()
{
    return s_BuiltinCount;
}

void Variable_WriteNames()
{
    FILE* file = fopen("vnames.txt", "w");
    if (file == nullptr) return;
    for (int i = 0; i < s_BuiltinCount; ++i) {
        fprintf(file, s_Builtins[i].setter != nullptr ? "%s\n" : "%s*\n", s_Builtins[i].name);
    }
    fclose(file);
}

void Variable_Shutdown()
{
    for (int i = 0; i < s_BuiltinCount; ++i) MemoryManager::Free(s_Builtins[i].name);
    memset(s_Builtins, 0, sizeof s_Builtins);
    s_BuiltinCount = 0;
    delete s_Globals;
    // Cleared so that a later Variable_GetGlobalList makes a fresh list instead of returning the
    // deleted one.
    s_Globals = nullptr;
    s_GlobalFlags.SetLength(0);
}

// ---------------------------------------------------------------------------------------------------
// Access on one instance
// ---------------------------------------------------------------------------------------------------

Value* Variable_InstanceSlotOf(CInstance* inst, int id)
{
    if (inst == nullptr || inst->GetSlots() == nullptr) return nullptr;
    int slot = GameLink_InstanceSlotOfId(id);
    return slot >= 0 ? &inst->GetSlots()[slot] : nullptr;
}

bool Variable_GetValue(CInstance* inst, int id, int arrayIndex, Value* out)
{
    // Negative ids come this way too; Variable_GetBuiltin refuses them, so they read as 0 with
    // false.
    if (id < VARIABLE_ID_BUILTIN_LIMIT) {
        const SBuiltinVariable* entry = Variable_GetBuiltin(id);
        if (entry == nullptr || entry->getter == nullptr) {
            *out = Value_MakeReal(0.0);
            return false;
        }
        return entry->getter(inst, arrayIndex, out);
    }
    // A slot takes precedence over the list: once the id has a slot in this instance, the list is
    // not consulted, for reads or for writes.
    if (Value* slot = Variable_InstanceSlotOf(inst, id)) return Value_GetArrayElement(out, slot, arrayIndex);
    CVariableList* list = inst != nullptr ? inst->GetVariables() : nullptr;
    if (list == nullptr) {
        *out = Value_MakeReal(0.0);
        return false;
    }
    return list->GetValue(id, arrayIndex, out);
}

bool Variable_SetValue(CInstance* inst, int id, int arrayIndex, const Value* in)
{
    if (id >= VARIABLE_ID_BUILTIN_LIMIT) {
        if (Value* slot = Variable_InstanceSlotOf(inst, id)) {
            Value_SetArrayElement(slot, in, arrayIndex);
            return true;
        }
        CVariableList* list = inst != nullptr ? inst->GetVariables() : nullptr;
        // With neither slot nor list the value is dropped, and the write still reports true.
        if (list != nullptr) list->SetValue(id, arrayIndex, in);
        return true;
    }
    const SBuiltinVariable* entry = Variable_GetBuiltin(id);
    // canSet is true only for an entry with a setter, so this test also keeps the call below from
    // going through a null pointer.
    if (entry == nullptr || !entry->canSet) return false;
    return entry->setter(inst, arrayIndex, in);
}

// ---------------------------------------------------------------------------------------------------
// Access by target
// ---------------------------------------------------------------------------------------------------

namespace {

// Compares the instance's own object index only, so an instance of another object related to the
// target does not match here.
CInstance* FirstPendingOfObject(const List<CInstance>& pending, int target)
{
    for (int i = 0; i < pending.GetCount(); ++i) {
        CInstance* inst = pending.Get(i);
        if (inst->IsLive() && inst->GetObjectIndex() == target) return inst;
    }
    return nullptr;
}

// Calls fn for every instance the write rules find; returns how many there were.
template <typename F>
int ForEachWriteTarget(int target, F fn)
{
    int found = 0;
    if (target == -3) {
        if (Run_Room == nullptr) return 0;
        for (CInstance* inst = Run_Room->GetActiveList()->GetHead(); inst != nullptr;) {
            // The successor is taken before fn runs, because fn may run a setter and the walk
            // should not depend on inst keeping its place in the list.
            CInstance* next = inst->GetListNext();
            if (inst->IsLive()) {
                ++found;
                fn(inst);
            }
            inst = next;
        }
        return found;
    }
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* inst = CInstance::FindByID(target);
        // By id only the mark is tested, not IsLive as in the walks. A marked instance counts as
        // not found.
        if (inst == nullptr || inst->GetMarked()) return 0;
        fn(inst);
        return 1;
    }
    if (target < 0) return 0;
    if (CObject* object = Object_FindByIndex(target)) {
        SLinkedListIterator<CInstance> walk = CObject_GetRecursiveInstanceIterator(object);
        for (CInstance* inst = walk.Current(); inst != nullptr;) {
            CInstance* next = walk.Next();
            if (inst->IsLive()) {
                ++found;
                fn(inst);
            }
            inst = next;
        }
    }
    // Instances in the changed list are written as well, after those of the object's own walk.
    // Run_ActivationList is not visited by writes, though reads fall back to it.
    for (int i = 0; i < Run_ChangedObjectList.GetCount(); ++i) {
        CInstance* inst = Run_ChangedObjectList.Get(i);
        if (inst->IsLive() && inst->GetObjectIndex() == target) {
            ++found;
            fn(inst);
        }
    }
    return found;
}

// The slot of a compiled-mode instance, null when it has none of that index.
Value* InstanceSlot(CInstance* inst, int slot)
{
    if (inst->GetSlots() == nullptr || Code_GameLink == nullptr) return nullptr;
    // GetSlots gives a bare pointer without a length, so the upper bound comes from the game link.
    if (slot < 0 || slot >= Code_GameLink->instanceVariableCount) return nullptr;
    return &inst->GetSlots()[slot];
}

}  // namespace

CInstance* Variable_FindReadTarget(int target)
{
    if (target == -3) {
        if (Run_Room == nullptr) return nullptr;
        for (CInstance* inst = Run_Room->GetActiveList()->GetHead(); inst != nullptr; inst = inst->GetListNext()) {
            if (inst->IsLive()) return inst;
        }
        return nullptr;
    }
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* inst = CInstance::FindByID(target);
        return inst != nullptr && !inst->GetMarked() ? inst : nullptr;
    }
    if (target < 0) return nullptr;
    if (CObject* object = Object_FindByIndex(target)) {
        SLinkedListIterator<CInstance> walk = CObject_GetRecursiveInstanceIterator(object);
        for (CInstance* inst = walk.Current(); inst != nullptr; inst = walk.Next()) {
            if (inst->IsLive()) return inst;
        }
    }
    // The pending lists are searched only when the object's walk met no live instance, the changed
    // ones before those awaiting activation.
    if (CInstance* inst = FirstPendingOfObject(Run_ChangedObjectList, target)) return inst;
    return FirstPendingOfObject(Run_ActivationList, target);
}

bool Variable_GetValueByTarget(int target, int id, int arrayIndex, Value* out)
{
    // Reset on each call, so that after a false result the caller can tell a missing instance
    // (flag set, out untouched) from a variable that could not be read.
    Variable_NotFound = false;
    CInstance* inst = Variable_FindReadTarget(target);
    if (inst == nullptr) {
        Variable_NotFound = true;
        return false;
    }
    return Variable_GetValue(inst, id, arrayIndex, out);
}

bool Variable_SetValueByTarget(int target, int id, int arrayIndex, const Value* in)
{
    // The other negative targets fail quietly here, without the error raised below for a target
    // that matches no instance.
    if (target < 0 && target != -3) return false;
    bool result = false;
    // Each instance overwrites result, so with several of them the answer is that of the last one
    // written.
    int found = ForEachWriteTarget(target, [&](CInstance* inst) { result = Variable_SetValue(inst, id, arrayIndex, in); });
    if (found == 0) {
        RuntimeError("Unable to find any instance for object index '%d'", target);
        return false;
    }
    return result;
}

bool Variable_GetSlotByTarget(int target, int slot, int arrayIndex, Value* out)
{
    CInstance* inst = Variable_FindReadTarget(target);
    if (inst == nullptr) return false;
    Value* value = InstanceSlot(inst, slot);
    // An instance without this slot reads as 0 and still counts as success; false is kept for a
    // target without an instance, and out is then not written.
    if (value == nullptr) {
        *out = Value_MakeReal(0.0);
        return true;
    }
    Value_GetArrayElement(out, value, arrayIndex);
    return true;
}

bool Variable_SetSlotByTarget(int target, int slot, int arrayIndex, const Value* in)
{
    if (target < 0 && target != -3) return false;
    // The count of instances is ignored: a target that matches nothing is no error here, unlike in
    // Variable_SetValueByTarget.
    ForEachWriteTarget(target, [&](CInstance* inst) {
        if (Value* value = InstanceSlot(inst, slot)) Value_SetArrayElement(value, in, arrayIndex);
    });
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------------------------------

void Variable_Init()
{
    delete s_Globals;
    s_Globals = new CVariableList();
    // Going through length 0 makes SetGlobalFlagLength see an old length of 0, so all
    // GLOBAL_FLAGS_START entries are cleared and no earlier declaration survives.
    s_GlobalFlags.SetLength(0);
    SetGlobalFlagLength(GLOBAL_FLAGS_START);
}

CVariableList* Variable_GetGlobalList()
{
    if (s_Globals == nullptr) s_Globals = new CVariableList();
    return s_Globals;
}

void Variable_DeclareGlobal(int id)
{
    if (id < VARIABLE_ID_USER) return;
    int index = id - VARIABLE_ID_USER;
    int length = s_GlobalFlags.GetLength();
    if (index >= length) {
        // Grows by a fixed step, or straight to the index when that is further. From 10000
        // entries, index 10000 gives 11000, while index 15000 gives 15001.
        length += GLOBAL_FLAGS_GROWTH;
        if (index >= length) length = index + 1;
        SetGlobalFlagLength(length);
    }
    s_GlobalFlags.Set(index, true);
    ++Variable_SlotEpoch;
    // A global of the compiled game lives in its slot: an entry in the list would be a second copy that
    // nothing updates, saved beside the slot's value.
    if (Variable_GlobalSlotOf(id) == nullptr) Variable_GetGlobalList()->Ensure(id);
}

bool Variable_IsGlobal(int id)
{
    if (id < VARIABLE_ID_USER) return false;
    int index = id - VARIABLE_ID_USER;
    // The length is tested first, so an id beyond the array reads as undeclared and the array is
    // not grown by a query.
    return index < s_GlobalFlags.GetLength() && s_GlobalFlags.Get(index);
}

int Variable_GetGlobalFlagCount()
{
    return s_GlobalFlags.GetLength();
}

// A global of the compiled game lives in its slot; code compiled at run time and the variable-by-name
// builtins reach it there.
Value* Variable_GlobalSlotOf(int id)
{
    Value* slots = GameLink_GlobalSlots();
    int slot = slots != nullptr ? GameLink_GlobalSlotOfId(id) : -1;
    return slot >= 0 ? &slots[slot] : nullptr;
}

// Stores the value without marking the id as declared; the flag is the business of
// Variable_DeclareGlobal and of a load.
void Variable_SetGlobal(int id, int arrayIndex, const Value* in)
{
    if (Value* slot = Variable_GlobalSlotOf(id)) {
        Value_SetArrayElement(slot, in, arrayIndex);
        return;
    }
    Variable_GetGlobalList()->SetValue(id, arrayIndex, in);
}

bool Variable_GetGlobal(int id, int arrayIndex, Value* out)
{
    if (Value* slot = Variable_GlobalSlotOf(id)) return Value_GetArrayElement(out, slot, arrayIndex);
    return Variable_GetGlobalList()->GetValue(id, arrayIndex, out);
}

// The compiled game keeps its globals in slots of its own; they join the global scope's record under
// their names, so that the record holds every global the game has.
void Variable_SaveGlobals(IBuffer* buffer)
{
    const CVariableList* list = Variable_GetGlobalList();
    Value* slots = GameLink_GlobalSlots();
    int slotCount = slots != nullptr ? Code_GameLink->globalCount : 0;
    int count = list->SavedCount();
    for (int k = 0; k < slotCount; ++k) {
        int id = GameLink_GlobalVariableId(k);
        // The count is written ahead of the entries and must equal their number, so secret ids are
        // left out. The loop below hands secret slots to Variable_SaveEntry too and relies on it
        // to write nothing for them.
        count += id >= 0 && !Variable_IsSecret(id) ? 1 : 0;
    }
    buffer->WriteS32(count);
    list->SaveEntries(buffer);
    for (int k = 0; k < slotCount; ++k) {
        int id = GameLink_GlobalVariableId(k);
        if (id >= 0) Variable_SaveEntry(buffer, id, &slots[k]);
    }
    int flags = s_GlobalFlags.GetLength();
    buffer->WriteS32(flags);
    for (int i = 0; i < flags; ++i) buffer->WriteBool(s_GlobalFlags.Get(i));
}

bool Variable_ReadGlobals(IBuffer* buffer, SLoadedGlobals* out)
{
    *out = SLoadedGlobals{};
    out->list = new CVariableList();
    if (!out->list->Load(buffer) || buffer->GetReadShort()) return false;
    int32_t count = buffer->ReadS32();
    // A negative length cannot size the flags; a count beyond the flag words left is damage, not a size.
    if (buffer->GetReadShort() || count < 0 || count > (buffer->GetSize() - buffer->GetPosition()) / 4)
        return false;
    out->flagCount = count;
    if (count > 0) {
        out->flags = static_cast<bool*>(MemoryManager::Alloc(uint32_t(count), __FILE__, __LINE__, true));
        for (int32_t i = 0; i < count; ++i) out->flags[i] = buffer->ReadBool();
    }
    // A record that ran out among the flags is caught here, since the loop does not test after
    // each read.
    return !buffer->GetReadShort();
}

// Each loaded value moves to where it belongs, an array's block owned there as by the value it was read
// into. The entries go in from the end of each bucket's chain, so that the global list's chains come out
// as reading the record into the list gives them (the last read first).
void Variable_ApplyGlobals(SLoadedGlobals* loaded)
{
    CVariableList* list = Variable_GetGlobalList();
    list->Clear();
    Value* slots = GameLink_GlobalSlots();
    int count = loaded->list->GetCount();
    SVariableSlot** entries = nullptr;
    if (count > 0) {
        entries = static_cast<SVariableSlot**>(
            MemoryManager::Alloc(uint32_t(count) * uint32_t(sizeof *entries), __FILE__, __LINE__, false));
    }
    int read = 0;
    // Only the addresses are gathered; the entries still belong to the loaded list. They are
    // collected first because the loop below needs them in reverse.
    loaded->list->ForEach([entries, &read](SVariableSlot* entry) { entries[read++] = entry; });
    for (int i = read - 1; i >= 0; --i) {
        SVariableSlot* entry = entries[i];
        int slot = slots != nullptr ? GameLink_GlobalSlotOfId(entry->id) : -1;
        Value* into;
        if (slot >= 0) {
            into = &slots[slot];
        } else {
            list->Ensure(entry->id);
            // Ensure creates the entry, so Find has one to return.
            into = &list->Find(entry->id)->value;
        }
        // The slot or entry may still own a string or an array, which has to be released before it
        // is overwritten.
        Value_Free(into);
        *into = entry->value;
        // The value has been moved, so the source is emptied; otherwise deleting the loaded list
        // at the end would release what the global scope now owns.
        entry->value = Value();
        // An array block records which value owns it. When that was the loaded entry, the owner
        // becomes the new place; an array owned by some other value keeps its owner.
        if (Value_IsArray(into) && into->arr != nullptr && into->arr->owner == &entry->value) into->arr->owner = into;
    }
    MemoryManager::Free(entries);
    // As in Variable_Init, passing through length 0 clears the flags of the game that was running.
    s_GlobalFlags.SetLength(0);
    SetGlobalFlagLength(loaded->flagCount);
    for (int i = 0; i < loaded->flagCount; ++i) s_GlobalFlags.Set(i, loaded->flags[i]);
    ++Variable_SlotEpoch;
    Variable_FreeLoadedGlobals(loaded);
}

void Variable_FreeLoadedGlobals(SLoadedGlobals* loaded)
{
    // Also used after a read that failed early, when flags and flagCount still have their
    // defaults.
    delete loaded->list;
    MemoryManager::Free(loaded->flags);
    *loaded = SLoadedGlobals{};
}

bool Variable_LoadGlobals(IBuffer* buffer)
{
    SLoadedGlobals loaded;
    if (!Variable_ReadGlobals(buffer, &loaded)) {
        Variable_FreeLoadedGlobals(&loaded);
        return false;
    }
    Variable_ApplyGlobals(&loaded);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Working directory
// ---------------------------------------------------------------------------------------------------

static char* s_WorkingDirectory = nullptr;

const char* Variable_GetWorkingDirectory()
{
    return s_WorkingDirectory;
}

void SetDefaultWorkingDirectory()
{
    // A prefix already set is kept. To return to the default, Variable_FreeWorkingDirectory has to
    // run first.
    if (s_WorkingDirectory != nullptr) return;
    static const char DEFAULT_FOLDER[] = "assets/";
    // sizeof counts the terminating zero, so 8 bytes are allocated and copied for the 7
    // characters.
    s_WorkingDirectory = static_cast<char*>(MemoryManager::Alloc(sizeof(DEFAULT_FOLDER), __FILE__, __LINE__, true));
    memcpy(s_WorkingDirectory, DEFAULT_FOLDER, sizeof(DEFAULT_FOLDER));
}

void Variable_FreeWorkingDirectory()
{
    MemoryManager::Free(s_WorkingDirectory);
    // Null marks the prefix as unset, which SetDefaultWorkingDirectory tests, and keeps the getter
    // from returning freed memory.
    s_WorkingDirectory = nullptr;
}
