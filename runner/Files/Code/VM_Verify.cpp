// VM_Verify: the check that bytecode passes once before it first runs.
//
// The machine's stack is untyped memory: each instruction trusts the types its word declares. The check
// walks every path through the code with the types the stack holds at each instruction, so that no
// instruction can take a number for a string pointer, pop below the frame, jump outside the code or meet
// a different stack where two paths join; on the way it notes the items under each exit and return.
// Bytecode comes from the run-time compiler, whose output always passes (the compiler's fuzz target holds
// it to that), or from the data file's code entries, which the loader checks before the game starts and
// refuses as damage; code that fails runs nothing. The reason for a refusal is handed back to the caller
// that asks for it.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/VM_Exec.h"
#include "Platform/MemoryManager.h"

namespace {

// The marker of an open with-block in the checked stack (with-blocks live beside the stack at run time).
constexpr uint8_t WITH_MARKER = 9;
// Items the stack may hold at one instruction, and the room one instruction may add at once.
constexpr size_t MAX_ITEMS = 1024;
constexpr int MAX_GROWTH = 1024;
// The stacks kept at jump targets, in items over the whole code.
constexpr size_t MAX_STORED_ITEMS = 4u << 20;

bool IsValueType(int type) { return type >= 0 && type <= 6; }

struct Checker {
    const uint8_t* data;
    int32_t size;
    std::vector<uint8_t> isStart;   // per word: an instruction begins here
    std::vector<uint8_t> isTarget;  // per word: a jump lands here
    std::unordered_map<int32_t, std::string> stacks;
    std::vector<int32_t> work;
    size_t stored = 0;
    std::string exitItems;  // the records kept with the buffer

    // Notes the items under an exit or a return when any of them owns memory.
    void NoteExit(int32_t at, const std::string& stack)
    {
        bool owning = false;
        for (char type : stack) owning = owning || type == VMT_VARIABLE || type == VMT_STRING;
        if (!owning) return;
        int32_t count = int32_t(stack.size());
        exitItems.append(reinterpret_cast<const char*>(&at), 4);
        exitItems.append(reinterpret_cast<const char*>(&count), 4);
        exitItems.append(stack);
    }
    char* message;
    int messageSize;

    bool Fail(int32_t offset, const char* what)
    {
        std::snprintf(message, size_t(messageSize), "Bytecode is malformed at byte %d: %s", offset, what);
        return false;
    }

    uint32_t WordAt(int32_t offset) const
    {
        uint32_t word;
        std::memcpy(&word, data + offset, 4);
        return VM_OriginalWord(data + offset) == word ? word : VM_OriginalWord(data + offset);
    }

    static int32_t Target(int32_t offset, uint32_t word) { return offset + 4 * VMWord_BranchOffset(word); }

    static bool IsBranch(uint8_t op) { return op == VMO_B || op == VMO_BT || op == VMO_BF || op == VMO_PUSHENV ||
                                              (op == VMO_POPENV); }

    // First pass: instruction boundaries, known opcodes, jump targets inside the code.
    bool Scan()
    {
        if (size % 4 != 0) return Fail(size, "the code is not a whole number of words");
        isStart.assign(size_t(size) / 4 + 1, 0);
        isTarget.assign(size_t(size) / 4 + 1, 0);
        std::vector<int32_t> targets;
        int32_t at = 0;
        while (at < size) {
            isStart[size_t(at) / 4] = 1;
            uint32_t word = WordAt(at);
            uint8_t op = VMWord_Opcode(word);
            switch (op) {
            case VMO_CONV: case VMO_MUL: case VMO_DIV: case VMO_REM: case VMO_MOD: case VMO_ADD: case VMO_SUB:
            case VMO_AND: case VMO_OR: case VMO_XOR: case VMO_NEG: case VMO_NOT: case VMO_SHL: case VMO_SHR:
            case VMO_SLT: case VMO_SLE: case VMO_SEQ: case VMO_SNE: case VMO_SGE: case VMO_SGT: case VMO_POP:
            case VMO_DUP: case VMO_RET: case VMO_EXIT: case VMO_POPZ: case VMO_B: case VMO_BT: case VMO_BF:
            case VMO_PUSHENV: case VMO_POPENV: case VMO_PUSH: case VMO_CALL: case VMO_BREAK: break;
            default: return Fail(at, "unknown instruction");
            }
            int length = VM_InstructionSize(word);
            if (at + length > size) return Fail(at, "the instruction runs past the end of the code");
            if (IsBranch(op) && !(op == VMO_POPENV && ((word >> 16) & 0xFF) == 0xF0)) {
                int32_t target = Target(at, word);
                if (target < 0 || target > size) return Fail(at, "a jump leaves the code");
                targets.push_back(target);
            }
            at += length;
        }
        for (int32_t target : targets) {
            if (target < size && !isStart[size_t(target) / 4]) return Fail(target, "a jump lands inside an instruction");
            isTarget[size_t(target) / 4] = 1;
        }
        return true;
    }

    bool Join(int32_t from, int32_t target, const std::string& stack)
    {
        if (target == size) return CheckEnd(from, stack);
        auto found = stacks.find(target);
        if (found != stacks.end()) {
            if (found->second != stack) return Fail(from, "the stack differs where two paths join");
            return true;
        }
        stored += stack.size() + 1;
        if (stored > MAX_STORED_ITEMS) return Fail(from, "the code is too large to check");
        stacks.emplace(target, stack);
        work.push_back(target);
        return true;
    }

    // At the end at most one item may be left, a value: it is taken whole as the run's result (or released
    // with the frame of a called script). Items beneath it would be dropped unreleased, and after an error
    // that let a run go on the stack no longer holds what the check proved, so nothing more is released.
    bool CheckEnd(int32_t from, const std::string& stack)
    {
        if (stack.empty() || (stack.size() == 1 && stack[0] == VMT_VARIABLE)) return true;
        return Fail(from, "the code ends with items left on the stack");
    }

    // Second pass: one walk per block, from its first instruction to a jump, an end or another block.
    bool Walk(int32_t start)
    {
        std::string stack = stacks[start];
        int32_t at = start;
        for (;;) {
            if (at == size) return CheckEnd(at, stack);
            if (at != start && isTarget[size_t(at) / 4]) return Join(at, at, stack);
            uint32_t word = WordAt(at);
            uint8_t op = VMWord_Opcode(word);
            int length = VM_InstructionSize(word);
            int t1 = VMWord_Type1(word), t2 = VMWord_Type2(word);
            size_t before = stack.size();
            bool next = true;  // the instruction can be followed by the next one
            auto pop = [&](int type) {
                if (stack.empty() || uint8_t(stack.back()) != type) return false;
                stack.pop_back();
                return true;
            };
            auto popInt = [&]() {
                if (stack.empty() || (stack.back() != VMT_INT && stack.back() != VMT_BOOL)) return false;
                stack.pop_back();
                return true;
            };
            auto popReference = [&](uint32_t reference) {
                if (!(reference & VM_VAR_NO_INDEX) && !popInt()) return false;
                if (!(reference & VM_VAR_TARGET_IMMEDIATE) && !popInt()) return false;
                return true;
            };
            switch (op) {
            case VMO_CONV:
                if (!IsValueType(t1) || !IsValueType(t2)) return Fail(at, "a conversion between unknown types");
                if (!pop(t1)) return Fail(at, "conv does not find its operand");
                stack.push_back(char(t2));
                break;
            case VMO_NEG: case VMO_NOT:
                if (IsValueType(t1) && (stack.empty() || stack.back() != t1)) {
                    return Fail(at, "an operator does not find its operand");
                }
                break;
            case VMO_SLT: case VMO_SLE: case VMO_SEQ: case VMO_SNE: case VMO_SGE: case VMO_SGT:
                if ((!IsValueType(t1) && t1 != VMT_IMMEDIATE) || (!IsValueType(t2) && t2 != VMT_IMMEDIATE)) {
                    return Fail(at, "a comparison of unknown types");
                }
                if ((t1 != VMT_IMMEDIATE && !pop(t1)) || (t2 != VMT_IMMEDIATE && !pop(t2))) {
                    return Fail(at, "a comparison does not find its operands");
                }
                stack.push_back(char(VMT_BOOL));
                break;
            case VMO_MUL: case VMO_DIV: case VMO_REM: case VMO_MOD: case VMO_ADD: case VMO_SUB: case VMO_AND:
            case VMO_OR: case VMO_XOR: case VMO_SHL: case VMO_SHR:
                if (!IsValueType(t1) || !IsValueType(t2)) return Fail(at, "an operator of unknown types");
                if (!pop(t1) || !pop(t2)) return Fail(at, "an operator does not find its operands");
                stack.push_back(char(VM_BinaryResultType(op, t2, t1)));
                break;
            case VMO_POP: {
                uint32_t reference;
                std::memcpy(&reference, data + at + 4, 4);
                if (t1 == VMT_VARIABLE) {
                    if (!popReference(reference)) return Fail(at, "pop does not find its variable reference");
                    if (t2 == VMT_FLOAT || !IsValueType(t2) || !pop(t2)) return Fail(at, "pop does not find its value");
                } else if (t1 == VMT_INT) {
                    if (t2 == VMT_FLOAT || !IsValueType(t2) || !pop(t2)) return Fail(at, "pop does not find its value");
                    if (!popReference(reference)) return Fail(at, "pop does not find its variable reference");
                } else if (t1 == VMT_IMMEDIATE) {
                    int32_t d = int8_t(word & 0xFF) * 4, e = int8_t((word >> 8) & 0xFF) * 4;
                    if (!IsValueType(t2) || stack.size() < 2 || uint8_t(stack.back()) != t2 ||
                        d != VM_ItemSize(t2) || VM_ItemSize(uint8_t(stack[stack.size() - 2])) != d || e != 0) {
                        return Fail(at, "a stack swap of unequal items");
                    }
                    std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
                } else {
                    return Fail(at, "pop of an unknown form");
                }
                break;
            }
            case VMO_DUP: {
                int type = int((word >> 16) & 0xFF);
                size_t count = size_t(word & 0xFFFF) + 1;
                if (!IsValueType(type)) break;
                if (stack.empty()) return Fail(at, "dup on an empty stack");
                if (type == VMT_VARIABLE || type == VMT_STRING) {
                    if (uint8_t(stack.back()) != type) return Fail(at, "dup does not find its item");
                    if (count * size_t(VM_ItemSize(type)) > size_t(MAX_GROWTH)) return Fail(at, "dup of too many items");
                    stack.append(count, char(type));
                } else {
                    if (count > stack.size()) return Fail(at, "dup of more items than the stack holds");
                    bool wide = type == VMT_DOUBLE || type == VMT_LONG;
                    for (size_t i = stack.size() - count; i < stack.size(); ++i) {
                        int held = stack[i];
                        bool ok = wide ? (held == VMT_DOUBLE || held == VMT_LONG)
                                       : (held == VMT_FLOAT || held == VMT_INT || held == VMT_BOOL);
                        if (!ok) return Fail(at, "dup of items of another size");
                    }
                    if (count * size_t(VM_ItemSize(type)) > size_t(MAX_GROWTH)) return Fail(at, "dup of too many items");
                    stack.append(stack, stack.size() - count, count);
                }
                break;
            }
            case VMO_RET:
                if (t1 != VMT_VARIABLE || !pop(VMT_VARIABLE)) return Fail(at, "ret does not find its value");
                NoteExit(at, stack);
                next = false;
                break;
            case VMO_EXIT:
                NoteExit(at, stack);
                next = false;
                break;
            case VMO_POPZ:
                if (IsValueType(t1) && !pop(t1)) return Fail(at, "popz does not find its item");
                break;
            case VMO_B:
                if (!Join(at, Target(at, word), stack)) return false;
                next = false;
                break;
            case VMO_BT: case VMO_BF:
                if (stack.empty() || (stack.back() != VMT_INT && stack.back() != VMT_BOOL && stack.back() != VMT_FLOAT)) {
                    return Fail(at, "a conditional jump does not find its condition");
                }
                stack.pop_back();
                if (!Join(at, Target(at, word), stack)) return false;
                break;
            case VMO_PUSHENV:
                if (!popInt()) return Fail(at, "pushenv does not find its target");
                stack.push_back(char(WITH_MARKER));
                if (!Join(at, Target(at, word), stack)) return false;
                break;
            case VMO_POPENV:
                if (stack.empty() || stack.back() != WITH_MARKER) return Fail(at, "popenv outside a with-block");
                if (((word >> 16) & 0xFF) != 0xF0 && !Join(at, Target(at, word), stack)) return false;
                stack.pop_back();
                break;
            case VMO_PUSH:
                if (t1 == VMT_VARIABLE) {
                    uint32_t reference;
                    std::memcpy(&reference, data + at + 4, 4);
                    if (!popReference(reference)) return Fail(at, "push does not find its variable reference");
                    stack.push_back(char(VMT_VARIABLE));
                } else if (IsValueType(t1)) {
                    stack.push_back(char(t1));
                } else if (t1 == 7) {
                    stack.push_back(char(VMT_STRING));
                } else if (t1 == VMT_IMMEDIATE) {
                    stack.push_back(char(VMT_INT));
                }
                break;
            case VMO_CALL: {
                if (t1 != VMT_INT) return Fail(at, "call of an unknown form");
                size_t count = word & 0xFFFF;
                if (count > stack.size()) return Fail(at, "a call with more arguments than the stack holds");
                for (size_t i = 0; i < count; ++i) {
                    if (!pop(VMT_VARIABLE)) return Fail(at, "a call argument is not a value");
                }
                stack.push_back(char(VMT_VARIABLE));
                break;
            }
            case VMO_BREAK:
                // The machine backs up over a break word alone, so it may carry no operand.
                if (t1 != VMT_IMMEDIATE) return Fail(at, "a break of an unknown form");
                if ((word & 0xFFFF) == 0xFFFF && (stack.empty() || stack.back() != VMT_INT)) {
                    return Fail(at, "an index check without an index");
                }
                break;
            default: return Fail(at, "unknown instruction");
            }
            if (stack.size() > MAX_ITEMS) return Fail(at, "the stack grows too deep");
            (void)before;
            if (!next) return true;
            at += length;
        }
    }
};

}  // namespace

bool VM_Verify(VMBuffer* code, char* message, int messageSize)
{
    if (message != nullptr && messageSize > 0) message[0] = 0;
    char scratch[160];
    if (message == nullptr || messageSize <= 0) {
        message = scratch;
        messageSize = sizeof scratch;
    }
    if (code == nullptr) return false;
    if (code->m_verdict != 0) {
        if (code->m_verdict < 0) std::snprintf(message, size_t(messageSize), "Bytecode is malformed");
        return code->m_verdict > 0;
    }
    Checker checker{};
    checker.data = code->GetData();
    checker.size = code->GetSize();
    checker.message = message;
    checker.messageSize = messageSize;
    bool ok = checker.data != nullptr || checker.size == 0;
    if (ok && checker.size < 0) ok = checker.Fail(0, "the code has a negative size");
    if (ok) ok = checker.Scan();
    if (ok && checker.size > 0) {
        checker.stacks.emplace(0, std::string());
        checker.work.push_back(0);
        while (ok && !checker.work.empty()) {
            int32_t start = checker.work.back();
            checker.work.pop_back();
            ok = checker.Walk(start);
        }
    }
    code->m_verdict = ok ? 1 : -1;
    if (ok && !checker.exitItems.empty()) {
        code->m_exitItemsSize = int32_t(checker.exitItems.size());
        code->m_exitItems = static_cast<uint8_t*>(
            MemoryManager::Alloc(uint32_t(checker.exitItems.size()), __FILE__, __LINE__, false));
        std::memcpy(code->m_exitItems, checker.exitItems.data(), checker.exitItems.size());
    }
    return ok;
}
