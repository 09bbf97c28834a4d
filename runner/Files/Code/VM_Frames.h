// VM_Frames: opening and closing a script's frame. Both the dispatch loop and the threaded form use them;
// they are inline so that the threaded form's call and return steps run them without a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/Value.h"
#include "Files/Debug/Profiler.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"

// Closes the with-blocks opened in the innermost frame without restoring self and other.
void VM_DropFrameWithBlocks(VMExec* context);

// The pool of locals lists, one per open frame (VM_AllocLocals, VM_FreeLocals): the lists below the count
// are in use, the others wait empty or not yet made.
extern CVariableList** VM_LocalsPool;
extern int VM_LocalsCapacity;
extern int VM_LocalsCount;

// The locals of a frame whose code names no local variable: one list for all of them, which stays empty
// unless the debugger's watch writes into it. Such a frame takes no list of the pool; one entered while
// this list holds something takes a pooled list, so that no frame sees another's variables.
extern CVariableList VM_NoLocals;

// VM_AllocLocals where the next list of the pool is empty. The lists below the capacity are all made
// (VM_AllocLocals makes each as it grows the pool).
inline CVariableList* VMFrame_AllocLocals()
{
    int count = VM_LocalsCount;
    if (count < VM_LocalsCapacity) {
        CVariableList* list = VM_LocalsPool[count];
        if (list->GetCount() == 0) {
            VM_LocalsCount = count + 1;
            return list;
        }
    }
    return VM_AllocLocals();
}

// VM_FreeLocals where the list is empty.
inline void VMFrame_FreeLocals(CVariableList* list)
{
    // The shared list of a frame without locals, left empty: nothing to give back (tested first, as most
    // called scripts name no local).
    if (list == &VM_NoLocals && list->GetCount() == 0) return;
    if (list == nullptr || list->GetCount() != 0) {
        VM_FreeLocals(list);
        return;
    }
    if (list != &VM_NoLocals && VM_LocalsCount > 0) VM_LocalsCount--;
}

// Releases a value item that is about to be dropped or overwritten; a real holds nothing to release.
inline void VMFrame_FreeItem(Value* v)
{
    if (Value_GetKind(v) != VALUE_REAL) Value_Free(v);
}

// Moves and clears of a few values at a time, as plain 8-byte moves: the counts are small, and a library
// call for each costs more than the copy. Up to four values go straight through without a loop (a call
// rarely has more arguments); the empty statements keep the compiler from making the loop a library call
// again. The regions never overlap.
__attribute__((always_inline)) inline void VMFrame_MoveValue(uint64_t* d, const uint64_t* s)
{
    uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + 1, 8);
    __asm__("" : "+r"(a), "+r"(b));
    std::memcpy(d, &a, 8);
    std::memcpy(d + 1, &b, 8);
}

__attribute__((always_inline)) inline void VMFrame_CopyValues(void* to, const void* from, int count)
{
    auto* d = static_cast<uint64_t*>(to);
    const auto* s = static_cast<const uint64_t*>(from);
    switch (count) {
    case 4: VMFrame_MoveValue(d + 6, s + 6); [[fallthrough]];
    case 3: VMFrame_MoveValue(d + 4, s + 4); [[fallthrough]];
    case 2: VMFrame_MoveValue(d + 2, s + 2); [[fallthrough]];
    case 1: VMFrame_MoveValue(d, s); [[fallthrough]];
    case 0: return;
    default:
        for (int i = 0; i < 2 * count; i += 2) VMFrame_MoveValue(d + i, s + i);
    }
}

// A value's 16 bytes as one store; a later narrower read of either half is served from it.
typedef uint64_t VMFrame_Pair __attribute__((vector_size(16), aligned(8), may_alias));

__attribute__((always_inline)) inline void VMFrame_ClearValues(void* to, int count)
{
    auto* d = static_cast<VMFrame_Pair*>(to);
    switch (count) {
    case 4: d[3] = VMFrame_Pair{0, 0}; [[fallthrough]];
    case 3: d[2] = VMFrame_Pair{0, 0}; [[fallthrough]];
    case 2: d[1] = VMFrame_Pair{0, 0}; [[fallthrough]];
    case 1: d[0] = VMFrame_Pair{0, 0}; [[fallthrough]];
    case 0: return;
    default:
        for (int i = 0; i < count; ++i) {
            *d = VMFrame_Pair{0, 0};
            ++d;
            __asm__("" : "+r"(d));
        }
    }
}

// The kinds of count values or'ed together: reals (kind 0) hold nothing to release, so one test of all of
// them tells whether any needs it. Up to four without a loop (a call rarely has more).
__attribute__((always_inline)) inline uint32_t VMFrame_KindsOf(const Value* a, int count)
{
    switch (count) {
    case 0: return 0;
    case 1: return a[0].kind;
    case 2: return a[0].kind | a[1].kind;
    case 3: return a[0].kind | a[1].kind | a[2].kind;
    case 4: return a[0].kind | a[1].kind | a[2].kind | a[3].kind;
    default: {
        uint32_t kinds = 0;
        for (int i = 0; i < count; ++i) kinds |= a[i].kind;
        return kinds;
    }
    }
}

// The argument slots that may hold something (the others are zero bytes), before the bound of the slots is
// applied: the one-slot cases test it unbounded, as it is 1 exactly when the bounded count is.
inline int VMFrame_ArgumentsHeld()
{
    return Variable_ArgumentsUsed > Variable_ArgumentCount ? Variable_ArgumentsUsed : Variable_ArgumentCount;
}

// Gives the caller of a closing frame its argument slots back: the frame's slots are released, the saved
// ones come back and the rest are cleared to zero bytes.
__attribute__((always_inline)) inline void VMFrame_RestoreArguments(const SVMCallRecord* record)
{
    int held = VMFrame_ArgumentsHeld();
    int saved = record->argumentsSaved;
    if (held == 1 && saved == 1) {
        // One slot each way, the most common case (a script of one argument called from one): its steps
        // with the count known.
        VMFrame_FreeItem(&Variable_Arguments[0]);
        VMFrame_CopyValues(Variable_Arguments, record->savedArguments, 1);
        Variable_ArgumentCount = record->argumentCount;
        Variable_ArgumentsUsed = 1;
        return;
    }
    int used = held < SCRIPT_ARGUMENT_SLOTS ? held : SCRIPT_ARGUMENT_SLOTS;
    if (saved == 0 && used <= 4) {
        // The caller held no arguments (event code, or a script called with none) and the frame used a few
        // slots: the first four are released and cleared whatever the count, as the slots past it hold zero
        // bytes (a real, nothing to release) already. No test or jump on the count.
        if ((VMFrame_KindsOf(Variable_Arguments, 4) & VALUE_KIND_MASK) != VALUE_REAL) {
            for (int i = 0; i < 4; ++i) VMFrame_FreeItem(&Variable_Arguments[i]);
        }
        VMFrame_ClearValues(Variable_Arguments, 4);
    } else if (saved == 0) {
        // The same with more slots used: the frame's slots are released and cleared, nothing comes back.
        if ((VMFrame_KindsOf(Variable_Arguments, used) & VALUE_KIND_MASK) != VALUE_REAL) {
            for (int i = 0; i < used; ++i) VMFrame_FreeItem(&Variable_Arguments[i]);
        }
        VMFrame_ClearValues(Variable_Arguments, used);
    } else {
        if ((VMFrame_KindsOf(Variable_Arguments, used) & VALUE_KIND_MASK) != VALUE_REAL) {
            for (int i = 0; i < used; ++i) VMFrame_FreeItem(&Variable_Arguments[i]);
        }
        VMFrame_CopyValues(Variable_Arguments, record->savedArguments, saved);
        if (used > saved) VMFrame_ClearValues(&Variable_Arguments[saved], used - saved);
    }
    Variable_ArgumentCount = record->argumentCount;
    Variable_ArgumentsUsed = saved;
}

// Closes the innermost script frame: the caller's state comes back from its record and the value (real 0
// when null) takes the record's last 16 bytes, which become the top of the stack.
__attribute__((always_inline)) inline uint8_t* VMFrame_Leave(VMExec* context, const Value* value)
{
    // The value is read and written back as two 8-byte words: it was most often just written that way, and
    // a 16-byte read of two narrower stores still on their way to memory would stall.
    uint64_t returned[2] = {0, 0};
    if (value != nullptr) {
        std::memcpy(&returned[0], value, 8);
        std::memcpy(&returned[1], reinterpret_cast<const uint8_t*>(value) + 8, 8);
        __asm__("" : "+r"(returned[0]), "+r"(returned[1]));
    }
    if (Profiler_Active) g_Profiler.EndMarker();
    if (context->withCount > 0) VM_DropFrameWithBlocks(context);
    auto* record = reinterpret_cast<SVMCallRecord*>(context->framePointer);
    context->callDepth--;
    context->self = record->self;
    context->other = record->other;
    context->pc = record->returnPc;
    VMBuffer* code = record->code;
    context->code = code;
    context->info = record->info;
    context->framePointer = context->stackBase + context->stackSize - record->link;
    VMFrame_FreeLocals(context->locals);
    context->locals = record->locals;
    context->codeData = code->GetData();
    context->codeEnd = code->GetSize();
    VMFrame_RestoreArguments(record);
    uint8_t* slot = reinterpret_cast<uint8_t*>(record) + sizeof(SVMCallRecord) - sizeof(Value);
    std::memcpy(slot, &returned[0], 8);
    std::memcpy(slot + 8, &returned[1], 8);
    return slot;
}

// Opens the frame of a script call whose count arguments lie at sp; usesLocals false when its code names no
// local variable. The record's fields of the threaded form (slotMark, resumeOp, resumeForm) are left for the
// caller to set. Known, when not negative, is the count known where the call is made, so that the moves of
// the arguments are made without a loop or a test of the count. Profiled false where the caller has just
// found the profiler off (nothing runs between), so that it is not tested again.
template <int Known = -1, bool Profiled = true>
__attribute__((always_inline)) inline uint8_t* VMFrame_Enter(VMExec* context, uint8_t* sp, CCode* code, VMBuffer* bytecode, int count,
                                                            bool usesLocals)
{
    if (Known >= 0) count = Known;
    // The record takes the place of the arguments, which lie in its last saved-argument places. The
    // caller's slots in use go into its first places and the arguments into the slots, bit for bit; only
    // when the two overlap are the arguments set aside first. Raw bytes: a Value array would be cleared.
    static_assert(offsetof(SVMCallRecord, savedArguments) + sizeof(SVMCallRecord::savedArguments) == sizeof(SVMCallRecord),
                  "the saved arguments end the record");
    int held = VMFrame_ArgumentsHeld();
    uint8_t* arguments = sp;
    sp += size_t(count) * sizeof(Value);
    sp -= sizeof(SVMCallRecord);
    auto* record = reinterpret_cast<SVMCallRecord*>(sp);
    int used = held < SCRIPT_ARGUMENT_SLOTS ? held : SCRIPT_ARGUMENT_SLOTS;
    if (held == 1 && count == 1) {
        // One slot each way, as in VMFrame_RestoreArguments.
        record->argumentsSaved = 1;
        VMFrame_CopyValues(record->savedArguments, Variable_Arguments, 1);
        VMFrame_CopyValues(Variable_Arguments, arguments, 1);
    } else if (used == 0) {
        // The caller holds no arguments: they go straight into the slots, with nothing to save or clear.
        record->argumentsSaved = 0;
        VMFrame_CopyValues(Variable_Arguments, arguments, count);
    } else {
        record->argumentsSaved = used;
        alignas(Value) uint8_t moved[SCRIPT_ARGUMENT_SLOTS * sizeof(Value)];
        if (used + count > SCRIPT_ARGUMENT_SLOTS) {
            VMFrame_CopyValues(moved, arguments, count);
            arguments = moved;
        }
        VMFrame_CopyValues(record->savedArguments, Variable_Arguments, used);
        VMFrame_CopyValues(Variable_Arguments, arguments, count);
        if (used > count) VMFrame_ClearValues(&Variable_Arguments[count], used - count);
    }
    record->returnPc = context->pc;
    record->argumentCount = Variable_ArgumentCount;
    record->link = int32_t(context->stackBase + context->stackSize - context->framePointer);
    record->self = context->self;
    record->other = context->other;
    record->code = context->code;
    record->info = context->info;
    record->locals = context->locals;
    Variable_ArgumentsUsed = count;

    context->pc = 0;
    context->code = bytecode;
    context->codeData = bytecode->GetData();
    context->codeEnd = bytecode->GetSize();
    context->info = code->GetInfo();
    context->framePointer = sp;
    Variable_ArgumentCount = count;
    context->locals = usesLocals || VM_NoLocals.GetCount() != 0 ? VMFrame_AllocLocals() : &VM_NoLocals;
    context->callDepth++;
    // Closed when the script's frame is left.
    if (Profiled && Profiler_Active) g_Profiler.BeginMarker(PROFILE_KIND_CODE, code->GetIndex());
    return sp;
}
