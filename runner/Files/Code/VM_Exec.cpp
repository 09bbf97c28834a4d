// VM_Exec: the bytecode machine: its entry, the dispatch loop and its stack, the stack instructions, calls,
// returns, branches and with-blocks, the breakpoint table and the frame pool.
#include "Files/Code/VM_Exec.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Listing.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Frames.h"
#include "Files/Code/VM_Handlers.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

// The run whose instruction is executing. The dispatch loop sets it again before and after each
// handler, because a builtin may start a nested run, and a nested run leaves it null when it ends.
VMExec* VM_CurrentContext = nullptr;
// While set, VM_Execute prints the listing of each buffer it is given, before the check decides
// whether that buffer runs.
bool VM_ListingTrace = false;
// A negative mode means that no step is pending; StepCheck sets it to -1 when it uses the request
// up.
SVMStepRequest VM_StepRequest;
// The strings that a push of type 7 indexes. With no table, or an index at or past the count, such
// a push gives a null string.
const char* const* VM_EvalStrings = nullptr;
int32_t VM_EvalStringCount = 0;

// An open with-block: the iterator over its instances and the call depth it was opened at.
struct SVMWithBlock {
    SWithIterator iterator;
    // Compared with callDepth, so that a script neither advances nor closes a block that its
    // caller opened.
    int32_t depth;
};

namespace {

// Both the size of the first stack, which lives in the native frame of the run, and the step by
// which the stack grows. It must stay a power of two, because GrowStack uses it as a rounding
// mask.
constexpr int STACK_CHUNK = 16384;
// The loop grows the stack when fewer than this many bytes are left below sp. The test is made
// once before an instruction, not by the handlers themselves, so a handler's pushes have to fit in
// this room.
constexpr int HEADROOM = 1024;
// Bytes left unused above the outermost frame. GrowStack applies the same reserve when it places
// stackTop in a new block, so the two must agree.
constexpr int TOP_RESERVE = 16;
// Operand bytes after the instruction word, indexed by the word's first type. An entry of 8 makes
// a 12-byte instruction and an entry of 0 a 4-byte one.
constexpr int OPERAND_SIZE[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
// Written over an instruction word in the code itself. Its low 16 bits are 0, which DoBreak takes
// as a stop rather than an array index check.
constexpr uint32_t PLANTED_BREAK = 0xFFFF0000u;
// Stands in for a fetched word only and is never written into the code, so it needs no breakpoint
// entry to undo it.
constexpr uint32_t STEP_BREAK = 0xFF0F0000u;
// Exclusive: the highest index that passes the check in DoBreak is 31999.
constexpr int ARRAY_LIMIT = 32000;

// ---------------------------------------------------------------------------------------------------
// Frame pool and with-blocks
// ---------------------------------------------------------------------------------------------------


void PushWithBlock(VMExec* context, const SVMWithBlock& block)
{
    // Capacity goes 8, 16, 32 and so on. The array may move when it grows, so a pointer to an
    // entry must not be kept across a push.
    if (context->withCount == context->withCapacity) {
        int capacity = context->withCapacity == 0 ? 8 : context->withCapacity * 2;
        context->withBlocks = static_cast<SVMWithBlock*>(MemoryManager::ReAlloc(
            context->withBlocks, uint32_t(capacity * sizeof(SVMWithBlock)), __FILE__, __LINE__));
        context->withCapacity = capacity;
    }
    context->withBlocks[context->withCount++] = block;
}

// Closes the with-blocks opened in the innermost frame without restoring self and other (the frame's
// caller restores them).
void DropFrameWithBlocks(VMExec* context)
{
    // Blocks sit in order of depth with the deepest last, so the walk can stop at the first one
    // that belongs to a caller.
    while (context->withCount > 0 && context->withBlocks[context->withCount - 1].depth >= context->callDepth) {
        SVMWithBlock* block = &context->withBlocks[--context->withCount];
        MemoryManager::Free(block->iterator.array);
    }
}

// ---------------------------------------------------------------------------------------------------
// Breakpoints
// ---------------------------------------------------------------------------------------------------

struct SBreakpoint {
    // The instruction word the break replaces, needed to run the instruction and to measure its
    // length.
    uint32_t saved;
    uint8_t* address;
};

// An entry with a null address is free and may be reused, so the entries are not in the order they
// were set.
SBreakpoint s_Breakpoints[256];
int s_BreakpointCount = 0;  // entries that hold an address

void ClearEntry(SBreakpoint* entry)
{
    entry->saved = 0;
    entry->address = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Stack growth
// ---------------------------------------------------------------------------------------------------

// A larger buffer with the old contents at its top, every position keeping its distance from the top.
// The buffer is the top part of a heap block that doubles when the buffer outgrows it, so that a deep
// recursion copies its stack a few times rather than at every step. The size is an int: a stack that
// would pass its range is more memory than the machine can describe, an out-of-memory stop.
uint8_t* GrowStack(VMExec* context, uint8_t* sp);
// Returns sp translated into the new buffer; the caller must drop its old sp and any other pointer
// into the stack. The links in call records are distances from the top, so they stay right without
// being rewritten.
uint8_t* GrowStackImpl(VMExec* context, uint8_t* sp)
{
    // The largest multiple of the chunk that an int holds: 2147467264.
    constexpr int32_t LARGEST = INT32_MAX & ~(STACK_CHUNK - 1);
    if (context->stackSize > LARGEST - STACK_CHUNK) {
        MemoryManager::OutOfMemory(uint32_t(context->stackSize) + STACK_CHUNK, __FILE__, __LINE__);
    }
    int32_t newSize = context->stackSize + STACK_CHUNK;
    uint8_t* oldTop = context->stackBase + context->stackSize;
    // A copy is made only when the block is full. With a capacity of 32768, growing to 49152
    // allocates 65536; the next growth, to 65536, just lowers the base within that block.
    if (newSize > context->stackCapacity) {
        int32_t capacity = context->stackCapacity > LARGEST / 2 ? LARGEST : std::max(newSize, context->stackCapacity * 2);
        auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, false));
        uint8_t* top = block + capacity;
        // The stack grows downwards, so the old contents go to the high end and the new room
        // appears beneath them.
        std::memcpy(top - context->stackSize, context->stackBase, size_t(context->stackSize));
        sp = top - (oldTop - sp);
        context->framePointer = top - (oldTop - context->framePointer);
        context->stackTop = top - TOP_RESERVE;
        // The first stack is an array in the native frame and is never recorded as stackBlock, so
        // it is not handed to Free here.
        MemoryManager::Free(context->stackBlock);
        context->stackBlock = block;
        context->stackCapacity = capacity;
        // Lets the two lines below place the base in the same way whether or not the block was
        // replaced.
        oldTop = top;
    }
    context->stackBase = oldTop - newSize;
    context->stackSize = newSize;
    return sp;
}

uint8_t* GrowStack(VMExec* context, uint8_t* sp) { return GrowStackImpl(context, sp); }

// ---------------------------------------------------------------------------------------------------
// Stepping
// ---------------------------------------------------------------------------------------------------

uint32_t StepCheck(VMExec* context, uint32_t word)
{
    const SVMCodeInfo* info = context->info;
    // The lookup uses the offset just past the instruction word, not that of the word itself.
    const SDebugEntry* entry = Code_FindDebugEntry(info->debugInfo, context->currentPc + 4);
    if (info->sourceText == nullptr) return word;
    int line = Code_GetSourceLine(entry, info->sourceText, nullptr);
    // One source line usually makes several instructions, so the step goes on until the line or
    // the source text differs from where it began.
    if (info->sourceText == VM_StepRequest.sourceText && line == VM_StepRequest.line) return word;
    bool stop;
    // Mode 0 stops at the next new line at whatever depth, so it follows calls into scripts. Mode
    // 2 waits for another source text at the starting depth or a shallower one. Other modes stop
    // at a new line no deeper than the start: a step begun at depth 1 passes over lines run at
    // depth 2.
    if (VM_StepRequest.mode == 0) {
        stop = true;
    } else if (VM_StepRequest.mode == 2) {
        stop = context->callDepth <= VM_StepRequest.depth && info->sourceText != VM_StepRequest.sourceText;
    } else {
        stop = context->callDepth <= VM_StepRequest.depth;
    }
    if (!stop) return word;
    // A request serves for one stop; the debugger has to make a new one to step again.
    VM_StepRequest.mode = -1;
    return STEP_BREAK;
}

// ---------------------------------------------------------------------------------------------------
// Stack instructions
// ---------------------------------------------------------------------------------------------------

// Pops the array index (when the reference has one) and then the target of a variable reference.
uint8_t* PopReference(uint32_t word, uint32_t reference, uint8_t* sp, int32_t* target, int32_t* index)
{
    *index = ARRAY_INDEX_NONE;
    // The index was pushed after the target and so lies on top; popping in the other order would
    // swap the two.
    if (!(reference & VM_VAR_NO_INDEX)) {
        *index = VM_Load<int32_t>(sp);
        sp += VM_SLOT;
    }
    // The target is then the signed low half of the word: 0xFFFF means -1, the self instance, and
    // nothing is popped for it.
    if (reference & VM_VAR_TARGET_IMMEDIATE) {
        *target = int16_t(word & 0xFFFF);
    } else {
        *target = VM_Load<int32_t>(sp);
        sp += VM_SLOT;
    }
    // A target popped near the top of the int range goes no higher than its top, an instance id that no
    // instance has.
    if (reference & VM_VAR_INSTANCE_ID) *target = int32_t(std::min<int64_t>(int64_t(*target) + 100000, INT32_MAX));
    return sp;
}

// The id to name in an error text; -1 when there is no self.
int SelfId(VMExec* context)
{
    return context->self != nullptr ? context->self->GetID() : -1;
}

// Turns the target number into the place to look: self, other, the globals, the locals, or an
// object or instance id. On failure the lookup flags decide which report is made, so the caller
// must clear them first.
void ReadVariable(VMExec* context, int32_t target, int id, int32_t index, Value* item)
{
    bool ok;
    switch (target) {
    case -1: ok = Variable_GetValue(context->self, id, index, item); break;
    case -2: ok = Variable_GetValue(context->other, id, index, item); break;
    case -5: ok = Variable_GetGlobal(id, index, item); break;
    // Target -6 leaves the choice to the variable: a global one if the id names one, else self's.
    case -6:
        ok = Variable_IsGlobal(id) ? Variable_GetGlobal(id, index, item)
                                   : Variable_GetValue(context->self, id, index, item);
        break;
    case -7: ok = context->locals != nullptr && context->locals->GetValue(id, index, item); break;
    // Locals hide self's variables of the same id; self is asked only when the local read fails.
    case -8:
        ok = context->locals != nullptr && context->locals->GetValue(id, index, item);
        if (!ok && context->self != nullptr) ok = Variable_GetValue(context->self, id, index, item);
        break;
    case -4:
        ok = false;
        // Makes the report say that no instance was found instead of giving the general read
        // failure.
        Variable_NotFound = true;
        break;
    default: ok = Variable_GetValueByTarget(target, id, index, item); break;
    }
    if (ok) return;
    VM_ReportReadFailure(context, target, id, index);
}

}  // namespace

// An index error takes precedence over a missing instance. Both flags are globals left by the last
// lookup, so this must be called before another variable is read or written.
void VM_ReportReadFailure(VMExec* context, int32_t target, int id, int32_t index)
{
    if (Variable_IndexError) {
        VMError(context, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                g_IndexError.first, g_IndexError.second, g_IndexError.rowCount, g_IndexError.rowLength, target,
                Variable_IdToName(id), id, index);
    } else if (Variable_NotFound) {
        VMError(context, "Unable to find any instance for object index '%d' name '%s'", target, Object_GetName(target));
    } else {
        // For self the report shows the instance's real id, since -1 would not tell the reader
        // which instance failed.
        VMError(context, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", target == -1 ? SelfId(context) : target,
                Variable_IdToName(id), id, index);
    }
}

namespace {

// The list holding a script's own variable when the target is the locals (-7) or self (-1) and the id is
// not a builtin; null for every other target, which takes the general path.
inline CVariableList* QuickList(VMExec* context, int32_t target, int id)
{
    if (target == -7) return context->locals;
    // Builtin ids are kept off this path, so that they go through Variable_GetValue and
    // Variable_SetValue instead of the plain list.
    if (target == -1 && id >= VARIABLE_ID_BUILTIN_LIMIT && context->self != nullptr) return context->self->GetVariables();
    return nullptr;
}

// Reads a whole variable that holds a real straight from its slot; false when the general path must run.
inline bool QuickRead(VMExec* context, int32_t target, int id, int32_t index, Value* item)
{
    // An array element needs the bounds checks of the general path.
    if (index != ARRAY_INDEX_NONE) return false;
    CVariableList* list = QuickList(context, target, id);
    SVariableSlot* slot = list != nullptr ? list->Find(id) : nullptr;
    // A missing variable is also refused here, so the general path gets to report it. Strings are
    // refused because copying their slot would leave two owners of one text.
    if (slot == nullptr || Value_GetKind(&slot->value) != VALUE_REAL) return false;
    item->real = slot->value.real;
    item->kind = slot->value.kind;
    return true;
}

// Stores a real into a whole variable that holds a real; false when the general path must run.
inline bool QuickStore(VMExec* context, int32_t target, int id, int32_t index, const Value* value)
{
    if (index != ARRAY_INDEX_NONE || Value_GetKind(value) != VALUE_REAL) return false;
    CVariableList* list = QuickList(context, target, id);
    SVariableSlot* slot = list != nullptr ? list->Find(id) : nullptr;
    // The old value must be a real as well: writing over a string here would lose its text without
    // freeing it. A new variable has no slot yet and is left to the general path to create.
    if (slot == nullptr || Value_GetKind(&slot->value) != VALUE_REAL) return false;
    slot->value.real = value->real;
    slot->value.kind = value->kind;
    return true;
}

// The stack grows downwards, so a push lowers sp and then writes at it. Returns the new sp, as the
// handlers do.
uint8_t* Push(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context)
{
    switch (VMWord_Type1(word)) {
    case VMT_DOUBLE:
    case VMT_LONG:
        sp -= VM_SLOT;
        std::memcpy(sp, operand, 8);
        break;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL:
        sp -= VM_SLOT;
        // Only four bytes of the slot are written and the rest keep their old contents, so the
        // item must be read back by its own type and not as a wider one.
        std::memcpy(sp, operand, 4);
        break;
    case VMT_IMMEDIATE:
        sp -= VM_SLOT;
        // The value is part of the instruction word, so no operand follows.
        VM_Store<int32_t>(sp, VMWord_Immediate(word));
        break;
    case VMT_STRING: {
        uint32_t index = VM_Load<uint32_t>(operand);
        // A flagged index refers to the strings of the buffer that is running, any other to the
        // common table.
        const char* text = (index & VM_OWN_STRING) ? context->code->GetString(index) : Code_GetString(index);
        sp -= VM_SLOT;
        // The stack owns its strings: whoever pops this item must free it or take it over. Pushing
        // the table's own pointer would get the table's text freed.
        VM_Store<char*>(sp, text != nullptr ? String_Duplicate(text) : nullptr);
        break;
    }
    case 7: {
        uint32_t index = VM_Load<uint32_t>(operand);
        // The index is compared unsigned, so a negative one counts as a huge number and gives null
        // as well.
        const char* text = VM_EvalStrings != nullptr && index < uint32_t(VM_EvalStringCount) ? VM_EvalStrings[index] : nullptr;
        sp -= VM_SLOT;
        VM_Store<char*>(sp, text != nullptr ? String_Duplicate(text) : nullptr);
        break;
    }
    case VMT_VARIABLE: {
        uint32_t reference = VM_Load<uint32_t>(operand);
        int32_t target, index;
        // The index and target are popped before room is made for the result, which therefore
        // takes their place on the stack.
        sp = PopReference(word, reference, sp, &target, &index);
        sp -= sizeof(Value);
        // Constructed before the read, so that a failed read still leaves a well-formed item that
        // later instructions can pop and free.
        Value* item = new (sp) Value();
        // Both flags may be left over from an earlier access and would make a failure here give
        // the wrong report.
        Variable_NotFound = false;
        Variable_IndexError = false;
        int id = int(reference & VM_VAR_ID_MASK);
        if (!QuickRead(context, target, id, index, item)) ReadVariable(context, target, id, index, item);
        break;
    }
    default: break;
    }
    return sp;
}

// Returns false when the store was refused, which Pop reports. Stores to globals count as done,
// whatever happened in them.
bool StoreVariable(VMExec* context, int32_t target, int id, int32_t index, const Value* value)
{
    switch (target) {
    case -1: return Variable_SetValue(context->self, id, index, value);
    case -2: return Variable_SetValue(context->other, id, index, value);
    case -5: Variable_SetGlobal(id, index, value); return true;
    case -6:
        if (Variable_IsGlobal(id)) {
            Variable_SetGlobal(id, index, value);
            return true;
        }
        return Variable_SetValue(context->self, id, index, value);
    case -7:
        if (context->locals == nullptr) return false;
        context->locals->SetValue(id, index, value);
        return true;
    case -8:
        // Only a local that already exists is written; otherwise the store goes to self, so this
        // target never creates a local.
        if (context->locals != nullptr && context->locals->Exists(id)) {
            context->locals->SetValue(id, index, value);
            return true;
        }
        return context->self != nullptr && Variable_SetValue(context->self, id, index, value);
    default: return Variable_SetValueByTarget(target, id, index, value);
    }
}

// Takes the value of the type off the stack into a Value; false (with the report) for a type that cannot
// be stored.
bool TakeValue(VMExec* context, int type, uint8_t** sp, Value* value)
{
    *value = Value();
    // A numeric item becomes a real. A float item is not among the accepted types and ends in the
    // report.
    switch (type) {
    case VMT_DOUBLE: value->real = VM_Load<double>(*sp); break;
    case VMT_INT: value->real = VM_Load<int32_t>(*sp); break;
    // A real holds whole numbers exactly only up to 2 to the power 53; larger ones are rounded.
    case VMT_LONG: value->real = double(VM_Load<int64_t>(*sp)); break;
    // Whatever non-zero value the slot holds is stored as exactly 1.
    case VMT_BOOL: value->real = VM_Load<int32_t>(*sp) != 0 ? 1.0 : 0.0; break;
    case VMT_STRING:
        // The pointer moves from the stack into the value without a copy, so the value is now the
        // one to free.
        value->str = VM_Load<char*>(*sp);
        value->kind = VALUE_STRING;
        break;
    case VMT_VARIABLE:
        // A bytewise move: the stack item must not be freed afterwards, because the value owns its
        // contents now.
        std::memcpy(value, *sp, sizeof(Value));
        *sp += sizeof(Value);
        return true;
    // sp has not been moved at this point, so the item stays on the stack.
    default: VMError(context, "Pop :: Execution Engine"); return false;
    }
    *sp += VM_SLOT;
    return true;
}

uint8_t* Pop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);

// The stack shuffle: the top item moves beneath the d bytes under it.
uint8_t* Shuffle(uint32_t word, uint8_t* sp)
{
    // With an 8-byte item and a low byte of 2, d is 8: the item at sp and the one at sp + 8 change
    // places. The second byte gives e, the final move of sp, also in units of four bytes.
    int size = VM_ItemSize(VMWord_Type2(word));
    int d = int8_t(word & 0xFF) * 4;
    int e = int8_t((word >> 8) & 0xFF) * 4;
    // Sizes beyond the 16-byte buffer and distances outside 0 to 64 skip the exchange, but sp
    // still moves by e.
    if (size <= 0 || size > 16 || d < 0 || d > 64) return sp + e;
    uint8_t saved[16];
    std::memcpy(saved, sp, size_t(size));
    std::memmove(sp + d - size, sp + d, size_t(size));
    std::memcpy(sp + d, saved, size_t(size));
    return sp + e;
}

// Stores the popped value in a variable. The first type gives the stack order: for a variable type
// the reference lies above the value, for an int type the value lies above the reference. An
// immediate type is no store at all but the shuffle.
uint8_t* Pop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context)
{
    int first = VMWord_Type1(word);
    if (first == VMT_IMMEDIATE) return Shuffle(word, sp);
    if (first != VMT_VARIABLE && first != VMT_INT) {
        VMError(context, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    uint32_t reference = VM_Load<uint32_t>(operand);
    int id = int(reference & VM_VAR_ID_MASK);
    int32_t target = 0, index = ARRAY_INDEX_NONE;
    Value value;
    if (first == VMT_VARIABLE) {
        sp = PopReference(word, reference, sp, &target, &index);
        // The reference is already off the stack here, so the sp returned after a failure points
        // at the value that could not be taken.
        if (!TakeValue(context, VMWord_Type2(word), &sp, &value)) return sp;
    } else {
        if (!TakeValue(context, VMWord_Type2(word), &sp, &value)) return sp;
        sp = PopReference(word, reference, sp, &target, &index);
    }
    // Only this flag is tested below; a store that finds no instance comes back as not stored.
    Variable_IndexError = false;
    bool stored;
    // These targets name nothing that can be written. Marking the store as done keeps the
    // read-only report from following this one.
    if (target == -3 || target == -4 || target < -8) {
        VMError(context, "Pop :: Execution Error - Variable references invalid object (%d).%s", target, Variable_IdToName(id));
        stored = true;
    } else {
        stored = QuickStore(context, target, id, index, &value) || StoreVariable(context, target, id, index, &value);
    }
    // Tested before the result, so a bad index is reported as such even if the store also came
    // back as failed.
    if (Variable_IndexError) {
        VMError(context, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                g_IndexError.first, g_IndexError.second, g_IndexError.rowCount, g_IndexError.rowLength, target,
                Variable_IdToName(id), id, index);
    } else if (!stored) {
        VMError(context, "Pop :: Execution Error - Variable set failed %s - read only variable?", Variable_IdToName(id));
    }
    // The value belongs to this handler once it is off the stack, so it is released after a
    // refused store too.
    Value_Free(&value);
    return sp;
}

uint8_t* DoBreak(uint32_t word, uint8_t* sp, VMExec* context);

// Break and popz share the low five bits of their opcodes and so one table slot; the full opcode
// tells them apart here.
uint8_t* DoPopz(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context)
{
    if (VMWord_Opcode(word) == VMO_BREAK) return DoBreak(word, sp, context);
    switch (VMWord_Type1(word)) {
    case VMT_DOUBLE: case VMT_LONG: case VMT_FLOAT: case VMT_INT: case VMT_BOOL: return sp + VM_SLOT;
    // Only variable and string items own memory. Moving sp past them without freeing would leak
    // their text.
    case VMT_VARIABLE:
        Value_Free(VM_ValueAt(sp));
        return sp + sizeof(Value);
    case VMT_STRING:
        MemoryManager::Free(VM_Load<char*>(sp));
        return sp + VM_SLOT;
    default: return sp;
    }
}

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMExec*)
{
    // The low half holds the count less one, so 0 duplicates a single item.
    int count = int(word & 0xFFFF) + 1;
    switch ((word >> 16) & 0xFF) {
    case VMT_DOUBLE: case VMT_LONG: case VMT_FLOAT: case VMT_INT: case VMT_BOOL: {
        size_t block = size_t(count) * VM_SLOT;
        // Plain items are copied as one block, which keeps their order: with a count of 2, a and b
        // on top become a, b, a, b.
        std::memmove(sp - block, sp, block);
        return sp - block;
    }
    case VMT_VARIABLE:
        for (int i = 0; i < count; ++i) {
            Value* above = VM_ValueAt(sp);
            sp -= sizeof(Value);
            Value* copy = new (sp) Value();
            // A full copy rather than a bytewise one, since both items will be freed separately.
            Value_Copy(copy, above);
        }
        return sp;
    case VMT_STRING:
        for (int i = 0; i < count; ++i) {
            char* text = VM_Load<char*>(sp);
            sp -= VM_SLOT;
            VM_Store<char*>(sp, text != nullptr ? String_Duplicate(text) : nullptr);
        }
        return sp;
    default: return sp;
    }
}

// ---------------------------------------------------------------------------------------------------
// Calls and returns
// ---------------------------------------------------------------------------------------------------


// Releases the items that the check recorded beneath the exit or return at the current instruction,
// from the top down, starting at sp.
void ReleaseExitItems(VMExec* context, uint8_t* sp)
{
    const VMBuffer* code = context->code;
    if (code == nullptr || code->m_exitItems == nullptr) return;
    const uint8_t* at = code->m_exitItems;
    const uint8_t* end = at + code->m_exitItemsSize;
    // A record is the instruction's offset, a count, and one type byte per item, packed without
    // padding: with three items it takes 11 bytes. The fields may thus be unaligned, hence the
    // loads through VM_Load.
    while (at + 8 <= end) {
        int32_t offset = VM_Load<int32_t>(at), count = VM_Load<int32_t>(at + 4);
        const uint8_t* types = at + 8;
        at = types + count;
        // currentPc must still be that of the exit or return, so this has to run before the frame
        // is left.
        if (offset != context->currentPc) continue;
        // Types are recorded from the bottom up while sp starts at the top item, so they are read
        // backwards.
        for (int32_t k = count - 1; k >= 0; --k) {
            int type = types[k];
            if (type == VMT_VARIABLE) Value_Free(VM_ValueAt(sp));
            else if (type == VMT_STRING) MemoryManager::Free(VM_Load<char*>(sp));
            sp += VM_ItemSize(type);
        }
        return;
    }
}

// Releases the n argument items at sp and puts the result in their place.
uint8_t* ReplaceArguments(uint8_t* sp, int count, Value* result)
{
    for (int i = 0; i < count; ++i) VMFrame_FreeItem(VM_ValueAt(sp) + i);
    sp += size_t(count) * sizeof(Value);
    // The net move is count - 1 items upwards. With no arguments it is one item downwards, which
    // makes room for the result.
    sp -= sizeof(Value);
    // Ownership of the result passes to the stack; the caller must not free its own copy.
    std::memcpy(sp, result, sizeof(Value));
    return sp;
}


// Ranges of the id choose the callee: builtins from 0, then scripts, then extension functions.
// Builtins and extensions finish here and leave their result in place of the arguments. A script
// only gets a frame, and the dispatch loop then carries on inside it, so script recursion uses the
// machine's stack and not the native one.
uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context)
{
    if (VMWord_Type1(word) != VMT_INT) {
        VMError(context, "DoCall :: Execution Engine type error");
        return sp;
    }
    int32_t id = VM_Load<int32_t>(operand);
    int count = int(word & 0xFFFF);
    // The first argument is on top of the stack, so the items from sp upwards can be passed as an
    // array in argument order.
    Value* args = VM_ValueAt(sp);
    // Starts as real 0, which is what the calls below that run nothing give back.
    Value result;
    if (id >= 0 && id < FUNCTION_ID_SCRIPT) {
        SBuiltinFunction* function = Builtin_GetFunction(id);
        // An id of no builtin (only damaged bytecode has one) calls nothing and gives real 0, as a call of
        // an extension function that does not exist does.
        if (function == nullptr || function->routine == nullptr) return ReplaceArguments(sp, count, &result);
        Builtin_SetCurrent(function);
        if (!Builtin_ArgumentsSuffice(function, count)) return ReplaceArguments(sp, count, &result);
        if (g_CommandLine.trace) g_Console.Output("func call = %s\n", function->name);
        // Remembered because the routine may itself switch the profiler: a marker is ended only if
        // this call began one and profiling is still on.
        bool profiled = Profiler_Active;
        if (profiled) g_Profiler.BeginMarker(PROFILE_KIND_BUILTIN, id);
        function->routine(&result, context->self, context->other, count, args);
        if (profiled && Profiler_Active) g_Profiler.EndMarker();
        return ReplaceArguments(sp, count, &result);
    }
    if (id >= FUNCTION_ID_EXTENSION || id < 0) {
        // A negative id calls nothing, but its arguments are still replaced by a result, so the
        // stack keeps the shape the following code expects.
        if (id >= FUNCTION_ID_EXTENSION)
            Extension_Call(id - FUNCTION_ID_EXTENSION, context->self, context->other, count, args, &result);
        return ReplaceArguments(sp, count, &result);
    }
    int32_t scriptIndex = id - FUNCTION_ID_SCRIPT;
    // The script is chosen at run time by the first argument, and the rest become the script's own
    // arguments.
    if (id == FUNCTION_ID_SCRIPT_EXECUTE) {
        if (count == 0) return ReplaceArguments(sp, 0, &result);
        // The script the first argument names (its index, as an id less the script base).
        scriptIndex = Arg_GetInt32(args, 0);
        // The first argument is freed and taken off the stack, so that the second becomes the
        // script's first. Called with 5, a and b, script 5 sees two arguments.
        Value_Free(args);
        sp += sizeof(Value);
        args = VM_ValueAt(sp);
        count--;
    }
    CScript* script = Script_Get(scriptIndex);
    if (script == nullptr) {
        VMError(context, "call to non-existent script\n");
        return ReplaceArguments(sp, count, &result);
    }
    CCode* code = script->GetCode();
    VMBuffer* bytecode = code != nullptr ? code->GetVMBuffer() : nullptr;
    // A script without bytecode gives real 0 and reports nothing, unlike one that does not exist.
    if (bytecode == nullptr) return ReplaceArguments(sp, count, &result);
    // The compiler passes a script at most 16 arguments; more would not fit the argument slots.
    if (count > SCRIPT_ARGUMENT_SLOTS) return ReplaceArguments(sp, count, &result);
    // Bytecode that fails the check runs as a script without bytecode does: not at all.
    if (!VM_Verify(bytecode, nullptr, 0)) return ReplaceArguments(sp, count, &result);
    if (g_CommandLine.trace) g_Console.Output("script call = %s\n", script->GetName());
    return VM_EnterScript(context, sp, code, bytecode, count);
}

}  // namespace

// The new call record lies at the sp that VMFrame_Enter returns. Its last three fields are set
// here, as stack memory still holds whatever was there before.
uint8_t* VM_EnterScript(VMExec* context, uint8_t* sp, CCode* code, VMBuffer* bytecode, int count)
{
    sp = VMFrame_Enter(context, sp, code, bytecode, count, true);
    auto* record = reinterpret_cast<SVMCallRecord*>(sp);
    record->slotMark = 0;
    record->resumeOp = nullptr;
    record->resumeForm = nullptr;
    return sp;
}

uint8_t* VM_LeaveScript(VMExec* context, const Value* value) { return VMFrame_Leave(context, value); }

void VM_DropFrameWithBlocks(VMExec* context) { DropFrameWithBlocks(context); }

void VM_ReleaseExitItems(VMExec* context, uint8_t* sp) { ReleaseExitItems(context, sp); }

namespace {

// The returned value is on top and whatever the unfinished expression left lies beneath it, so the
// release starts one value further up.
uint8_t* DoRet(uint32_t, uint8_t* sp, const uint8_t*, VMExec* context)
{
    ReleaseExitItems(context, sp + sizeof(Value));
    if (context->callDepth == 0) {
        // In the outermost code there is no frame to leave. Moving pc to the end stops the loop,
        // and the value stays on the stack for VM_Run to hand over.
        context->pc = context->codeEnd;
        return sp;
    }
    return VMFrame_Leave(context, VM_ValueAt(sp));
}

uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMExec* context)
{
    ReleaseExitItems(context, sp);
    if (context->callDepth == 0) {
        context->pc = context->codeEnd;
        // Tells VM_Run that no value was returned, so it does not take a stray item for the
        // result.
        context->exited = true;
        return sp;
    }
    // Null stands for leaving without a value.
    return VMFrame_Leave(context, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Branches and with-blocks
// ---------------------------------------------------------------------------------------------------

inline void Jump(VMExec* context, uint32_t word)
{
    // The offset counts 4-byte words from the branch itself, not from pc, which has already moved
    // past it. A branch at 100 with offset -3 goes to 88.
    context->pc = context->currentPc + 4 * VMWord_BranchOffset(word);
}

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context)
{
    Jump(context, word);
    return sp;
}

// The condition is popped whether or not the branch is taken, so both paths go on with the same
// stack.
uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context)
{
    if (VM_Load<int32_t>(sp) != 0) Jump(context, word);
    return sp + VM_SLOT;
}

uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context)
{
    if (VM_Load<int32_t>(sp) == 0) Jump(context, word);
    return sp + VM_SLOT;
}

// Opens a with-block: self and other are remembered, the iterator makes the first instance self,
// and the body runs until DoPopEnv finds no further instance. With no instance to run, control
// jumps past the body.
uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context)
{
    int32_t target = VM_Load<int32_t>(sp);
    sp += VM_SLOT;
    SVMWithBlock block{};
    block.depth = context->callDepth;
    block.iterator.savedSelf = context->self;
    block.iterator.savedOther = context->other;
    // Stays 0 for the two refused targets, so they skip the body just as an empty selection does.
    int count = 0;
    if (target == -5) {
        VMError(context, "Cannot use global in with statement");
    } else if (target == -7) {
        VMError(context, "Cannot use local in with statement");
    } else {
        count = WithIterator_Begin(&block.iterator, &context->self, &context->other, target);
    }
    if (count == 2) {
        // Two instances run in their own order: the first, then the second.
        CInstance* first = block.iterator.array[1];
        block.iterator.array[1] = context->self;
        context->self = first;
    }
    // Pushed even when no instance was found, so that the instruction closing the block has an
    // entry to remove and a self and other to restore.
    PushWithBlock(context, block);
    if (count <= 0) Jump(context, word);
    return sp;
}

}  // namespace

// Makes the next instance of the innermost block self and returns true, or returns false when the
// block has to end. It leaves closing to the caller, as DoPopEnv does.
bool VM_WithNext(VMExec* context, uint32_t word)
{
    if (context->withCount == 0) return false;
    SVMWithBlock* block = &context->withBlocks[context->withCount - 1];
    // A type byte of 0xF0 marks the form that ends the block at once, with instances still to
    // come.
    if (block->depth != context->callDepth || ((word >> 16) & 0xFF) == 0xF0) return false;
    return WithIterator_Next(&block->iterator, &context->self);
}

namespace {

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context)
{
    // Checked code never gets here outside a with-block of its own script (the check refuses it).
    if (context->withCount == 0 || context->withBlocks[context->withCount - 1].depth != context->callDepth) return sp;
    // Back to the start of the body with the new self; the block stays open.
    if (VM_WithNext(context, word)) {
        Jump(context, word);
        return sp;
    }
    SVMWithBlock* block = &context->withBlocks[context->withCount - 1];
    // Self and other go back to what they were before the block was opened, then the entry is
    // dropped.
    WithIterator_End(&block->iterator, &context->self, &context->other);
    context->withCount--;
    return sp;
}

// ---------------------------------------------------------------------------------------------------
// Break
// ---------------------------------------------------------------------------------------------------

const TVMHandler* HandlerTable();

// Closes the script frames that an abandoned run left open, innermost first, as their returns would have:
// each frame's locals go back to the pool and the caller's argument slots come back from its record.
void UnwindAbandoned(VMExec* context)
{
    // Each record leads to its caller's frame, until the frame pointer is back where the run
    // started.
    while (context->framePointer != context->stackTop) {
        auto* record = reinterpret_cast<SVMCallRecord*>(context->framePointer);
        if (Profiler_Active) g_Profiler.EndMarker();
        // The frame's own locals go back first; the next line overwrites the pointer to them with
        // the caller's.
        VM_FreeLocals(context->locals);
        context->locals = record->locals;
        VMFrame_RestoreArguments(record);
        // The link is a distance from the top of the stack, so it holds even if the stack was
        // moved after the call.
        context->framePointer = context->stackBase + context->stackSize - record->link;
    }
}

// Executes the instruction at pc as the dispatch loop does.
uint8_t* ExecuteOne(VMExec* context, uint8_t* sp)
{
    // Needs a whole word before the end of the code; otherwise nothing is run and sp is unchanged.
    if (context->pc + 4 > context->codeEnd) return sp;
    context->currentPc = context->pc;
    uint32_t word = VM_Load<uint32_t>(context->codeData + context->pc);
    context->pc += 4;
    const uint8_t* operand = context->codeData + context->pc;
    uint8_t opcode = VMWord_Opcode(word);
    // A break word that is part of the code itself is passed over rather than run again.
    if (opcode == VMO_BREAK) return sp;
    if (opcode & 0x40) context->pc += OPERAND_SIZE[VMWord_Type1(word)];
    VM_CurrentContext = context;
    // The instruction may be a call or a branch, so pc can be anywhere afterwards, even in another
    // script.
    sp = HandlerTable()[opcode & 0x1F](word, sp, operand, context);
    VM_CurrentContext = context;
    return sp;
}

// Two uses by the low half of the word: 0xFFFF checks the array index on top of the stack, and 0
// is a stop for the debugger. Other values do nothing.
uint8_t* DoBreak(uint32_t word, uint8_t* sp, VMExec* context)
{
    uint16_t immediate = uint16_t(word & 0xFFFF);
    if (immediate == 0xFFFF) {
        // The index is only looked at and stays on the stack for the access that follows.
        int32_t index = VM_Load<int32_t>(sp);
        if (index < 0) {
            VMError(context, "Array index must be +'ve");
        } else if (index >= ARRAY_LIMIT) {
            VMError(context, "Array index must be < %d", ARRAY_LIMIT);
        }
        return sp;
    }
    if (immediate != 0) return sp;
    g_Profiler.SetPaused(true);
    // Back to the word the break replaced, which has not run yet. A break word has no operand, so
    // four bytes is the whole way.
    context->pc -= 4;
    // The original words must be back before ExecuteOne fetches, or it would meet the break again
    // and skip the instruction.
    VM_DisarmBreakpoints();
    if (Debug_ServerExists()) Debug_BreakLoop();
    sp = ExecuteOne(context, sp);
    // Planted again only after the instruction has run, so the same place stops the next time
    // round. Breakpoints set during the break loop take effect here too.
    VM_ArmBreakpoints();
    return sp;
}

// Indexed by the low five bits of the opcode, so the order is part of the bytecode format. Slots
// 17 to 22 share VM_DoSet, which is passed the word and can tell its comparisons apart; slot 31
// serves popz and break.
const TVMHandler* HandlerTable()
{
    static const TVMHandler table[32] = {
        Push,         Pop,          DoDup,        VM_DoConv,    VM_DoMul,      VM_DoDiv,       VM_DoRem,
        VM_DoMod,     VM_DoAdd,     VM_DoSub,     VM_DoAnd,     VM_DoOr,       VM_DoXor,       VM_DoNeg,
        VM_DoNot,     VM_DoShl,     VM_DoShr,     VM_DoSet,     VM_DoSet,      VM_DoSet,       VM_DoSet,
        VM_DoSet,     VM_DoSet,     DoBranch,     DoBranchTrue, DoBranchFalse, DoCall,         DoPushEnv,
        DoPopEnv,     DoRet,        DoExit,       DoPopz,
    };
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Item sizes
// ---------------------------------------------------------------------------------------------------

int VM_ItemSize(int type)
{
    // A type that no stack item has gives 0, which Shuffle takes as a sign to move nothing.
    switch (type) {
    case VMT_DOUBLE: case VMT_FLOAT: case VMT_INT: case VMT_LONG: case VMT_BOOL: case VMT_STRING: return VM_SLOT;
    case VMT_VARIABLE: return int(sizeof(Value));
    default: return 0;
    }
}

// Needs the original word: a planted break would hide the operand, and a walk over the code would
// lose its place. Use VM_OriginalWord where breakpoints may be armed.
int VM_InstructionSize(uint32_t word)
{
    uint8_t opcode = VMWord_Opcode(word);
    return 4 + ((opcode & 0x40) ? OPERAND_SIZE[VMWord_Type1(word)] : 0);
}

// ---------------------------------------------------------------------------------------------------
// The frame pool
// ---------------------------------------------------------------------------------------------------

CVariableList** VM_LocalsPool = nullptr;
int VM_LocalsCapacity = 0;
// The pool works as a stack: the lists below this position are in use, those above it are idle and
// kept for reuse.
int VM_LocalsCount = 0;

// Hands out the next list, creating it the first time the pool gets this deep. Lists must be given
// back in the reverse order of taking, as frames are.
CVariableList* VM_AllocLocals()
{
    // Grows by one entry at a time. Only the array of pointers may move; the lists themselves stay
    // put, so a frame's pointer to its locals remains valid.
    if (VM_LocalsCount == VM_LocalsCapacity) {
        int capacity = VM_LocalsCount + 1;
        VM_LocalsPool = static_cast<CVariableList**>(
            MemoryManager::ReAlloc(VM_LocalsPool, uint32_t(capacity * sizeof(CVariableList*)), __FILE__, __LINE__));
        // ReAlloc does not construct anything; null marks a position whose list is still to be
        // made.
        VM_LocalsPool[VM_LocalsCount] = nullptr;
        VM_LocalsCapacity = capacity;
    }
    CVariableList*& list = VM_LocalsPool[VM_LocalsCount];
    if (list == nullptr) {
        list = new CVariableList();
    } else if (list->GetCount() > 0) {
        list->Clear();
    }
    VM_LocalsCount++;
    return list;
}

// A shared list that is not part of the pool; VM_FreeLocals clears it but gives back no position
// for it.
CVariableList VM_NoLocals;

void VM_FreeLocals(CVariableList* list)
{
    if (list != nullptr) list->Clear();
    // Only the position is given back. The list object stays in the pool, emptied, for the next
    // call at this depth.
    if (list != &VM_NoLocals && VM_LocalsCount > 0) VM_LocalsCount--;
}

// ---------------------------------------------------------------------------------------------------
// Entry and dispatch loop
// ---------------------------------------------------------------------------------------------------

void VM_Run(VMExec* context, Value* result)
{
    const TVMHandler* handlers = HandlerTable();
    // The run begins with an empty stack: sp, the frame pointer and stackTop coincide, and an sp
    // below stackTop at the end means that a value was left.
    uint8_t* sp = context->framePointer;
    context->stackTop = sp;
    context->exited = false;
    // Restored at the end, so that code that started this run finds its own argument count again.
    int savedCount = Variable_ArgumentCount;
    for (;;) {
        while (context->pc < context->codeEnd) {
            // The hook point of the debugger: while it can stop the machine, every instruction is fetched
            // here, where break words and the step request are seen; otherwise the threaded form runs.
            if (!VM_DebugHooksActive()) {
                sp = VM_RunThreaded(context, sp);
                // The threaded form also comes back with code still to run, in which case this
                // loop takes over at the current pc.
                if (context->pc >= context->codeEnd) break;
            }
            bool stepping = Debug_IsConnected();
            // Done before the fetch, while pc still points at the instruction, so starting the
            // round again loses nothing.
            if (sp < context->stackBase + HEADROOM) {
                sp = GrowStack(context, sp);
                continue;
            }
            context->currentPc = context->pc;
            uint32_t word = VM_Load<uint32_t>(context->codeData + context->pc);
            // pc moves past the word and its operand before the handler runs, so a branch, call or
            // return can simply overwrite it.
            context->pc += 4;
            const uint8_t* operand = context->codeData + context->pc;
            // May replace the word by a break. The code is unchanged, so DoBreak then runs the
            // real instruction from there.
            if (stepping && VM_StepRequest.mode >= 0) word = StepCheck(context, word);
            VM_CurrentContext = context;
            uint8_t opcode = VMWord_Opcode(word);
            if (opcode & 0x40) context->pc += OPERAND_SIZE[VMWord_Type1(word)];
            sp = handlers[opcode & 0x1F](word, sp, operand, context);
            VM_CurrentContext = context;
        }
        // Reaching the end of the outermost code ends the run; in a script it is a return without
        // a value, and the caller goes on.
        if (context->callDepth <= 0) break;
        if (context->abandoned) break;
        // A script that runs off its end may leave its final value, which nobody takes.
        if (sp < context->framePointer) Value_Free(VM_ValueAt(sp));
        sp = VMFrame_Leave(context, nullptr);
    }
    if (context->abandoned) UnwindAbandoned(context);
    Variable_ArgumentCount = savedCount;
    while (context->withCount > 0) MemoryManager::Free(context->withBlocks[--context->withCount].iterator.array);
    // An abandoned run may stop with any item, or none, on top: nothing of the stack is taken.
    if (!context->exited && !context->abandoned && sp < context->stackTop) {
        if (result != nullptr) {
            // The old result is freed first, then the value moves over bytewise and the stack's
            // copy is forgotten.
            Value_Free(result);
            std::memcpy(result, sp, sizeof(Value));
        } else {
            // The caller wants no result, but a string in the value must still be released.
            Value_Free(VM_ValueAt(sp));
        }
    }
}

// Runs a buffer from its start in a fresh context, with its own stack and locals. It returns true
// even when nothing ran, so the result says nothing of success; a caller's result is then left
// untouched.
bool VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* code, Value* result,
                VMBuffer* debugInfo, const char* sourceText)
{
    if (g_CommandLine.trace) g_Console.Output("script = %s\n", name != nullptr ? name : "");
    if (VM_ListingTrace) Code_PrintListing(code, &g_Console);
    // Bytecode that fails the check runs nothing, as an empty buffer does.
    if (code == nullptr || code->GetSize() <= 0 || !VM_Verify(code, nullptr, 0)) return true;

    // Lives in the native frame, so a short run needs no heap for its stack; each nested run takes
    // another 16384 bytes of native stack.
    alignas(16) uint8_t firstStack[STACK_CHUNK];
    VMExec context{0, code->GetSize(), 0};
    context.stackBase = firstStack;
    context.stackSize = STACK_CHUNK;
    context.framePointer = firstStack + STACK_CHUNK - TOP_RESERVE;
    context.self = self;
    context.other = other;
    context.code = code;
    context.codeData = code->GetData();
    context.entry = SVMCodeInfo{name, debugInfo, sourceText};

    // After the run no context is running: an outer run publishes its own again after each handler.
    VM_CurrentContext = &context;
    context.locals = VM_AllocLocals();
    VM_Run(&context, result);
    // The frames of called scripts are closed by now, so context.locals is again the list taken
    // above.
    VM_FreeLocals(context.locals);
    MemoryManager::Free(context.stackBlock);
    MemoryManager::Free(context.withBlocks);
    VM_CurrentContext = nullptr;
    return true;
}

// Evaluates an expression, on the given locals if there are any, so that it can read and change a
// stopped script's variables. False means that the code was null or failed the check; empty code
// counts as success and sets no result.
bool VM_RunWatch(VMBuffer* code, CInstance* self, CInstance* other, CVariableList* sharedLocals, Value* result)
{
    if (code == nullptr || !VM_Verify(code, nullptr, 0)) return false;
    if (code->GetSize() <= 0) return true;
    alignas(16) uint8_t firstStack[STACK_CHUNK];
    VMExec context{0, code->GetSize(), 0};
    context.stackBase = firstStack;
    context.stackSize = STACK_CHUNK;
    context.framePointer = firstStack + STACK_CHUNK - TOP_RESERVE;
    context.self = self;
    context.other = other;
    context.code = code;
    context.codeData = code->GetData();
    context.entry.name = "watch";
    context.locals = sharedLocals != nullptr ? sharedLocals : VM_AllocLocals();
    VM_CurrentContext = &context;
    VM_Run(&context, result);
    // Shared locals belong to the caller. Freeing them here would clear them and give back a pool
    // position this run never took.
    if (sharedLocals == nullptr) VM_FreeLocals(context.locals);
    MemoryManager::Free(context.stackBlock);
    MemoryManager::Free(context.withBlocks);
    VM_CurrentContext = nullptr;
    return true;
}

// Instructions differ in length, so the only way to know is to walk from the start. After a
// 12-byte instruction at 0, offset 12 is a start while 4 and 8 lie inside its operand.
bool VM_IsInstructionStart(const VMBuffer* code, int32_t offset)
{
    // Rejects offsets that are not on a word boundary or leave no room for a whole word, which
    // keeps the walk's loads inside the buffer.
    if (code == nullptr || offset < 0 || (offset & 3) != 0 || offset > code->GetSize() - 4) return false;
    const uint8_t* data = code->GetData();
    int32_t at = 0;
    while (at < offset) at += VM_InstructionSize(VM_OriginalWord(data + at));
    return at == offset;
}

// ---------------------------------------------------------------------------------------------------
// Breakpoints
// ---------------------------------------------------------------------------------------------------

const TVMHandler* VM_HandlerTable() { return HandlerTable(); }

uint8_t* VM_GrowStack(VMExec* context, uint8_t* sp) { return GrowStack(context, sp); }

bool g_VMDebugHooks = false;

// Has to be called after each change to the breakpoint count or the debugger connection, since the
// loop relies on this result to choose between its two forms.
void VM_UpdateDebugHooks() { g_VMDebugHooks = s_BreakpointCount > 0 || Debug_IsConnected(); }

// Records the address and its present word; the break itself is planted by VM_ArmBreakpoints. A
// second request for the same address is ignored, and so is one that finds no free entry.
void VM_SetBreakpoint(uint8_t* address)
{
    if (address == nullptr) return;
    for (int i = 0; i < 255; ++i) {
        if (s_Breakpoints[i].address == address) return;
    }
    for (int i = 0; i < 255; ++i) {
        if (s_Breakpoints[i].address == nullptr) {
            s_Breakpoints[i].address = address;
            s_Breakpoints[i].saved = VM_Load<uint32_t>(address);
            s_BreakpointCount++;
            VM_UpdateDebugHooks();
            return;
        }
    }
}

// Forgets the saved word without writing it back, so the code must be disarmed before this is
// called. An unknown address changes nothing.
void VM_ClearBreakpoint(uint8_t* address)
{
    if (address == nullptr) return;
    for (int i = 0; i < 255; ++i) {
        if (s_Breakpoints[i].address == address) {
            ClearEntry(&s_Breakpoints[i]);
            s_BreakpointCount--;
            VM_UpdateDebugHooks();
            return;
        }
    }
}

// Like VM_ClearBreakpoint it leaves the code as it is, so armed words must be put back first.
void VM_ClearAllBreakpoints()
{
    for (SBreakpoint& entry : s_Breakpoints) ClearEntry(&entry);
    s_BreakpointCount = 0;
    VM_UpdateDebugHooks();
}

// The saved words are not read again here, so arming twice does no harm.
void VM_ArmBreakpoints()
{
    for (SBreakpoint& entry : s_Breakpoints) {
        if (entry.address != nullptr) VM_Store<uint32_t>(entry.address, PLANTED_BREAK);
    }
}

// Puts the original words back but keeps the entries, ready to be armed again.
void VM_DisarmBreakpoints()
{
    for (int i = 255; i >= 0; --i) {
        if (s_Breakpoints[i].address != nullptr) VM_Store<uint32_t>(s_Breakpoints[i].address, s_Breakpoints[i].saved);
    }
}

uint32_t VM_OriginalWord(const uint8_t* address)
{
    uint32_t word = VM_Load<uint32_t>(address);
    // Any other word is returned without a search, which keeps walks over the code quick. A break
    // word that belongs to the code has no entry and is returned as it is.
    if (word != PLANTED_BREAK) return word;
    for (const SBreakpoint& entry : s_Breakpoints) {
        if (entry.address == address) return entry.saved;
    }
    return word;
}

// ---------------------------------------------------------------------------------------------------
// Extension calls from compiled code
// ---------------------------------------------------------------------------------------------------

Value* Extension_CallByIndex(CInstance*, CInstance*, Value* result, int argc, int id, Value** args)
{
    if (argc < 0) argc = 0;
    // Room for at least one value, so that a call without arguments does not ask for zero bytes.
    Value* copies = static_cast<Value*>(
        MemoryManager::Alloc(uint32_t((argc > 0 ? argc : 1) * sizeof(Value)), __FILE__, __LINE__, true));
    // The caller passes separate pointers while the native call takes one row of values. The
    // copies are released below, and the caller's arguments stay its own.
    for (int i = 0; i < argc; ++i) Value_Copy(&copies[i], args[i]);
    // Only native functions run here; a script function of a package is not run.
    Extension_CallNative(id - FUNCTION_ID_EXTENSION, argc, copies, result);
    for (int i = 0; i < argc; ++i) Value_Free(&copies[i]);
    MemoryManager::Free(copies);
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Start-up and shut-down
// ---------------------------------------------------------------------------------------------------

void VM_Init()
{
    VM_ClearAllBreakpoints();
    WithSet_Create();
}

void VM_Shutdown()
{
    WithSet_Free();
    // Runs to the capacity and not the count, as idle positions still hold lists. Positions never
    // used are null, which delete accepts.
    for (int i = 0; i < VM_LocalsCapacity; ++i) delete VM_LocalsPool[i];
    MemoryManager::Free(VM_LocalsPool);
    // With pointer and counts reset, VM_AllocLocals can build a new pool if the machine is started
    // again.
    VM_LocalsPool = nullptr;
    VM_LocalsCapacity = 0;
    VM_LocalsCount = 0;
}
