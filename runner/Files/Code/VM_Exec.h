// VM_Exec: the bytecode machine and its execution context.
#pragma once

#include <cstdint>

#include "Files/Code/Value.h"

class CInstance;
class CVariableList;
class VMBuffer;
struct SVMWithBlock;

// What error reports and the debugger show of the code that a frame runs. A script's code object holds its
// own, so that a frame keeps one pointer to it rather than each field.
struct SVMCodeInfo {
    const char* name = nullptr;
    VMBuffer* debugInfo = nullptr;    // {code offset, source offset} pairs, may be null
    const char* sourceText = nullptr; // may be null
};

// The context of one bytecode run.
struct VMExec {
    int32_t pc;         // byte offset of the next instruction word
    int32_t codeEnd;    // end of the code
    int32_t callDepth;  // open script calls; the loop stops at the end with depth 0
    uint8_t* stackBase = nullptr;     // lowest byte of the stack buffer
    int32_t stackSize = 0;            // bytes in the stack buffer
    uint8_t* framePointer = nullptr;  // the innermost call record (at the outermost level the entry position)
    CVariableList* locals = nullptr;  // local variables of the running frame
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    VMBuffer* code = nullptr;
    SVMCodeInfo entry;                   // the run's own code, the outermost frame's
    const SVMCodeInfo* info = &entry;    // the running code's
    int32_t currentPc = 0;               // byte offset of the instruction being executed
    uint8_t* codeData = nullptr;         // first byte of the running bytecode
    uint8_t* stackTop = nullptr;         // the position of the first item of the run (end of the empty stack)
    bool exited = false;                 // the run ended through exit at depth 0
    // The heap block that holds the stack once it has grown (null while it is the first buffer), and its
    // size: the stack buffer is the top stackSize bytes of the block, so that growing within the block
    // moves nothing.
    uint8_t* stackBlock = nullptr;
    int32_t stackCapacity = 0;
    bool abandoned = false;              // a watch evaluation was stopped by a runtime error
    // Open with-blocks, innermost last. They are kept beside the stack rather than in it, so that code
    // cannot take a stack item for an instance pointer, and so that leaving a script frees its blocks.
    SVMWithBlock* withBlocks = nullptr;
    int32_t withCount = 0;
    int32_t withCapacity = 0;
};

// A script call's record on the bytecode stack: the caller's state. Records link to their caller's frame
// by distance from the top of the stack buffer, so they stay valid when the stack grows.
struct SVMCallRecord {
    int32_t returnPc;
    int32_t argumentCount;
    int32_t link;  // stack base + stack size - the caller's frame pointer
    CInstance* self;
    CInstance* other;
    VMBuffer* code;  // null in the outermost record
    const SVMCodeInfo* info;
    CVariableList* locals;
    // The caller's argument slots below argumentsSaved are kept here; the slots past it held zero bytes.
    int32_t argumentsSaved;
    // The threaded form's mark for the caller's cache of local slots (0: none), and where it goes on in the
    // caller: the op after the call in the prepared form it ran (both null when another path made the
    // call); see VM_Threaded.cpp.
    uint64_t slotMark;
    const void* resumeOp;
    const struct SVMPrepared* resumeForm;
    Value savedArguments[16];
};

// The context that runs now; null between runs and while compiled game code runs.
extern VMExec* VM_CurrentContext;

// When set, the machine prints a code object's listing (Code_PrintListing) on the console before running
// it. No option turns it on.
extern bool VM_ListingTrace;

// Runs bytecode on a fresh stack; false when it could not run (the code failed its check).
bool VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* code, Value* result,
                VMBuffer* debugInfo, const char* sourceText);

// The dispatch loop over a prepared context (its stack, code and frame pointer set).
void VM_Run(VMExec* context, Value* result);

// Runs a debugger watch: the code is checked first (false when it fails the check), then run on a fresh
// stack named "watch" with the given self and other and either the stopped code's locals (shared) or a
// pooled list. A run stopped by a runtime error closes the script frames it opened and leaves the result
// alone. The running context is null afterwards.
bool VM_RunWatch(VMBuffer* code, CInstance* self, CInstance* other, CVariableList* sharedLocals, Value* result);
// True when the byte offset is the start of an instruction of the code (breakpoints go only there).
bool VM_IsInstructionStart(const VMBuffer* code, int32_t offset);

// The next pooled local-variable list, empty. The caller that closes the frame clears it and calls
// VM_FreeLocals.
CVariableList* VM_AllocLocals();
void VM_FreeLocals(CVariableList* list);

// The breakpoint table: addresses of instruction words inside loaded bytecode.
void VM_SetBreakpoint(uint8_t* address);
void VM_ClearBreakpoint(uint8_t* address);
void VM_ClearAllBreakpoints();
// Re-reads whether the debugger can stop the machine (a breakpoint is set or a debugger is connected);
// called wherever either changes.
void VM_UpdateDebugHooks();
void VM_ArmBreakpoints();
void VM_DisarmBreakpoints();
// The word a breakpoint replaced at that address, or the word there when none is set.
uint32_t VM_OriginalWord(const uint8_t* address);

// The debugger's step request: mode -1 none, 0 step into, 1 step over, 2 step out.
struct SVMStepRequest {
    int32_t mode = -1;
    const char* sourceText = nullptr;
    int32_t line = -1;
    int32_t depth = 0;
};
extern SVMStepRequest VM_StepRequest;

// The debugger's evaluation string table (push type 7); null outside an evaluation.
extern const char* const* VM_EvalStrings;
extern int32_t VM_EvalStringCount;

// Start-up step "VM Init" and the shut-down entry.
void VM_Init();
void VM_Shutdown();

// ---------------------------------------------------------------------------------------------------
// Stack items: the size an item of each type takes on the stack. Strings are a host pointer.
// ---------------------------------------------------------------------------------------------------

int VM_ItemSize(int type);
// The byte size of the instruction word at code as the machine steps over it: the word, and for opcodes
// with bit 0x40 the operand bytes of its first type (type 7, a string operand, has four here, unlike the
// data-file walk of Code_OperandSize). Whatever checks code that the machine will run steps with this.
int VM_InstructionSize(uint32_t word);

// The type of the item an operator leaves for the operand types (left beneath, right on top); shared by
// the machine and the code check, so both agree on what the stack holds.
int VM_BinaryResultType(uint8_t opcode, int left, int right);

// Checks bytecode before it first runs: every instruction known and complete, every jump landing on an
// instruction inside the code, the stack's items the types each instruction takes, at every join the same
// stack, no instruction taking more than the stack holds, and the code ending with nothing or one value
// left. The verdict is kept with the buffer. False with a message naming the byte offset.
bool VM_Verify(VMBuffer* code, char* message, int messageSize);
