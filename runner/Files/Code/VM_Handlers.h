// VM_Handlers: the instruction handlers of the bytecode machine and the stack access they share.
#pragma once

#include <cstdint>
#include <climits>
#include <cmath>
#include <cstring>

#include "Files/Code/Code_VMBuffer.h"

#include "Files/Code/VM_Exec.h"

class CCode;

// Every handler takes the instruction word, the stack pointer, the instruction's operand bytes and the
// context, and returns the new stack pointer.
typedef uint8_t* (*TVMHandler)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);

// Every stack item starts on an 8-byte boundary, so a variable item is a properly aligned Value.
constexpr int VM_SLOT = 8;

template <typename T>
inline T VM_Load(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
inline void VM_Store(uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

inline Value* VM_ValueAt(uint8_t* at) { return reinterpret_cast<Value*>(at); }

// The operators (VM_Operators.cpp).
uint8_t* VM_DoConv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoMul(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoDiv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoRem(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoMod(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoAdd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoSub(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoAnd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoOr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoXor(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoNeg(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoNot(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoShl(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoShr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);
uint8_t* VM_DoSet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* context);

// ---------------------------------------------------------------------------------------------------
// The threaded form (VM_Threaded.cpp)
// ---------------------------------------------------------------------------------------------------

// The handler table of the dispatch loop, slot = opcode AND 0x1F.
const TVMHandler* VM_HandlerTable();
// Grows the context's stack; the stack pointer keeps its distance from the top.
uint8_t* VM_GrowStack(VMExec* context, uint8_t* sp);
// True while the debugger can stop the machine: a link exists or a breakpoint is set. Then every
// instruction goes through the dispatch loop, which checks the break words and the step request. The
// flag is kept up to date where breakpoints are set or cleared and where the debugger connects or
// disconnects (VM_UpdateDebugHooks), so that the check after every builtin call and step is one load.
extern bool g_VMDebugHooks;
inline bool VM_DebugHooksActive() { return g_VMDebugHooks; }
// Runs the context's code in its threaded form from pc until the running frame's code ends or the
// debugger's hooks become active; every instruction it leaves to the handlers runs as the dispatch loop
// runs it. Returns the stack pointer, with the context's pc at the next instruction.
uint8_t* VM_RunThreaded(VMExec* context, uint8_t* sp);
void VM_FreePrepared(struct SVMPrepared* prepared);
// Opens a script frame for a checked script whose count arguments are the items at sp (the part of a
// call after its checks): the arguments go to the argument slots, the caller's state to a call record
// that takes their place, and the context moves to the script's start. Returns the new stack pointer.
uint8_t* VM_EnterScript(VMExec* context, uint8_t* sp, CCode* code, VMBuffer* bytecode, int count);
// Closes the innermost script frame as a return of value (real 0 when null) does; returns the stack
// pointer, the value on top.
uint8_t* VM_LeaveScript(VMExec* context, const Value* value);
// Releases the items that the check recorded beneath the exit or return at the context's current pc.
void VM_ReleaseExitItems(VMExec* context, uint8_t* sp);
// The step of a popenv (instruction word) that goes on with the next instance: self moves to it and the
// result is true; false, with nothing changed, when the innermost with-block is not the running frame's,
// the word drops the block or its instances are done (its iterator then stays at its end).
bool VM_WithNext(VMExec* context, uint32_t word);
// Reports a push of a variable whose read failed, with the message the flags of the read call for.
void VM_ReportReadFailure(VMExec* context, int32_t target, int id, int32_t index);

// ---------------------------------------------------------------------------------------------------
// Arithmetic and comparison on reals, shared by the operator handlers and the threaded form
// ---------------------------------------------------------------------------------------------------


// Real_ToInt32 and Real_ToInt64 (Value.h) in line, for the machine's hot paths: the same conversions.
inline int32_t VM_RealToInt32(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

inline int64_t VM_RealToInt64(double d)
{
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

// + - * of two reals, each tested one by one; false for any other operator.
[[gnu::always_inline]] inline bool VM_CommonArithmetic(uint8_t opcode, double a, double b, double* out)
{
    if (opcode == VMO_ADD) {
        *out = a + b;
        return true;
    }
    if (opcode == VMO_SUB) {
        *out = a - b;
        return true;
    }
    if (opcode == VMO_MUL) {
        *out = a * b;
        return true;
    }
    return false;
}

// The real arithmetic of + - * / div mod on two reals, as the general path computes it; false when the
// divisor is zero (the general path reports it) or for any other operator.
inline bool VM_RealArithmetic(uint8_t opcode, double a, double b, double* out)
{
    // The three common operators are tested one by one before the jump table of the rest.
    if (VM_CommonArithmetic(opcode, a, b, out)) return true;
    switch (opcode) {
    case VMO_ADD: *out = a + b; return true;
    case VMO_SUB: *out = a - b; return true;
    case VMO_MUL: *out = a * b; return true;
    case VMO_DIV:
        if (std::fabs(b) < 1e-10) return false;
        *out = a / b;
        return true;
    case VMO_MOD: {
        if (std::fabs(b) < 1e-10) return false;
        // Whole numbers in the exact integer range take the integer remainder, which equals fmod there;
        // in the 32-bit range the 32-bit division gives the same remainder in far fewer cycles (a divisor
        // of -1 is left to the wide one, as its quotient can overflow).
        if (a >= -2147483648.0 && a <= 2147483647.0 && b >= -2147483648.0 && b <= 2147483647.0) {
            int32_t x = int32_t(a), y = int32_t(b);
            if (double(x) == a && double(y) == b && y != -1) {
                *out = double(x % y);
                if (*out == 0 && std::signbit(a)) *out = -0.0;
                return true;
            }
        }
        constexpr double EXACT = 9007199254740992.0;
        if (std::fabs(a) < EXACT && std::fabs(b) < EXACT && a == double(int64_t(a)) && b == double(int64_t(b))) {
            *out = double(int64_t(a) % int64_t(b));
            if (*out == 0 && std::signbit(a)) *out = -0.0;
            return true;
        }
        *out = std::fmod(a, b);
        return true;
    }
    case VMO_REM: {
        int64_t x = VM_RealToInt64(a), y = VM_RealToInt64(b);
        if (y == 0) return false;
        if (x == int32_t(x) && y == int32_t(y) && y != -1) {
            *out = double(int32_t(x) / int32_t(y));
            return true;
        }
        *out = double(x == INT64_MIN && y == -1 ? INT64_MIN : x / y);
        return true;
    }
    default: return false;
    }
}

// The outcome of a comparison from the difference of its operands and the epsilon.
inline bool VM_CompareTest(uint8_t opcode, double d, double e)
{
    if (opcode == VMO_SLT) return d < -e;
    switch (opcode) {
    case VMO_SLT: return d < -e;
    case VMO_SLE: return d <= e;
    case VMO_SEQ: return d >= -e && d <= e;
    case VMO_SNE: return d < -e || d > e;
    case VMO_SGE: return d >= -e;
    case VMO_SGT: return d > e;
    default: return d != 0;
    }
}
