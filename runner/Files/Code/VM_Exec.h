// VM_Exec: the bytecode machine and its execution context.
#pragma once

#include <cstdint>

#include "Files/Code/Value.h"

class CInstance;
class CVariableList;
class VMBuffer;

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
    const char* name = nullptr;          // name of the running code
    VMBuffer* debugInfo = nullptr;       // {code offset, source offset} pairs, may be null
    const char* sourceText = nullptr;    // may be null
    int32_t currentPc = 0;               // byte offset of the instruction being executed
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
    VMBuffer* debugInfo;
    const char* sourceText;
    const char* name;
    CVariableList* locals;
    Value savedArguments[16];
};

// The context that runs now; null between runs and while compiled game code runs.
extern VMExec* VM_CurrentContext;

// When set, the machine prints a code object's listing (Code_PrintListing) on the console before running
// it. No option turns it on.
extern bool VM_ListingTrace;

// Runs bytecode on a fresh stack; false when it could not run.
bool VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* code, Value* result,
                VMBuffer* debugInfo, const char* sourceText);
