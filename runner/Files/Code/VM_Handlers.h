// VM_Handlers: the instruction handlers of the bytecode machine and the stack access they share.
#pragma once

#include <cstdint>
#include <cstring>

#include "Files/Code/VM_Exec.h"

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
