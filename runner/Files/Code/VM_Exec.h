// VM_Exec: the bytecode machine and its execution context.
#pragma once

#include <cstdint>

class CInstance;
class VMBuffer;
struct Value;

// The context of one bytecode run; the fields the error entries touch.
struct VMExec {
    int32_t pc;         // byte offset of the instruction being executed
    int32_t codeEnd;    // end of the code
    int32_t callDepth;  // nested script calls; the loop stops at the end with depth 0
};

// Runs bytecode on a fresh stack; false when it could not run.
bool VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* code, Value* result,
                VMBuffer* debugInfo, const char* sourceText);
