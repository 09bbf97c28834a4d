// Code_Generate: the translating half of the bytecode generator: a checked syntax tree to bytecode, with
// the conversions that give every instruction the item types it expects.
#include <cmath>
#include <cstdint>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Phase3.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

// The instruction of an expression operator token, 0 for none.
uint8_t BinaryOpcode(int token)
{
    switch (token) {
    // Logical and bitwise tokens share one instruction here. What tells them apart is the item
    // type GenBinary converts the operands to first: bool for 201, 202 and 216, int for 217, 218
    // and 219.
    case 201: case 218: return VMO_AND;
    case 202: case 217: return VMO_OR;
    case 216: case 219: return VMO_XOR;
    case 221: return VMO_SHL;
    case 222: return VMO_SHR;
    case 210: return VMO_ADD;
    case 211: return VMO_SUB;
    case 212: return VMO_MUL;
    case 213: return VMO_DIV;
    case 214: return VMO_REM;
    case 215: return VMO_MOD;
    case 204: return VMO_SLT;
    case 205: return VMO_SLE;
    // Inside an expression the token 101 compares for equality, just as 206 does. As a statement,
    // 101 is the plain store in GenAssignment.
    case 101: case 206: return VMO_SEQ;
    case 207: return VMO_SNE;
    case 208: return VMO_SGE;
    case 209: return VMO_SGT;
    default: return 0;
    }
}

// Relies on the six comparison opcodes being numbered without a gap from VMO_SLT to VMO_SGT.
bool IsComparison(uint8_t opcode) { return opcode >= VMO_SLT && opcode <= VMO_SGT; }

// The labels that break and continue jump to inside a construct, put back when it ends.
struct SavedTargets {
    VMLabel* continueLabel;
    VMLabel* breakLabel;
    // Switch values open since the innermost loop began, which a continue has to drop.
    int switchCount;
};

}  // namespace

// Records the type of the item that the code emitted so far leaves on top of the machine's stack.
// It emits nothing itself, so each caller must pair it with the instruction that really pushes the
// item.
void VMGenerator::PushType(int type)
{
    if (m_typeCount < 1024) m_types[m_typeCount++] = type;
}

int VMGenerator::PopType()
{
    // An empty type stack answers VMT_IMMEDIATE instead of reading below the array.
    return m_typeCount > 0 ? m_types[--m_typeCount] : VMT_IMMEDIATE;
}

int VMGenerator::PeekType() const
{
    return m_typeCount > 0 ? m_types[m_typeCount - 1] : VMT_IMMEDIATE;
}

// Converts the top item and keeps it tracked under its new type, for an operand that a later
// instruction will use. With an int on top, ConvertTo(VMT_BOOL) emits one CONV and the tracked top
// becomes bool; a top that already fits costs no instruction.
void VMGenerator::ConvertTo(int type)
{
    int top = PeekType();
    if (top == type) return;
    PopType();
    EmitOp2(VMO_CONV, uint8_t(top), uint8_t(type));
    PushType(type);
}

// Like ConvertTo, but the item is no longer tracked afterwards: the caller's next instruction
// takes it, or it is handed over as an argument or a result.
void VMGenerator::Consume(int type)
{
    int top = PopType();
    if (top != type) EmitOp2(VMO_CONV, uint8_t(top), uint8_t(type));
}

// Picks the smallest push that holds the constant exactly. A constant that is neither string nor
// real emits nothing and tracks no type.
void VMGenerator::GenConstant(const SCodeNode* node)
{
    const Value* value = &node->value;
    if (Value_IsString(value)) {
        EmitOp1Operand(VMO_PUSH, VMT_STRING, int64_t(m_code->AddString(value->str)));
        PushType(VMT_STRING);
        return;
    }
    if (!Value_IsReal(value)) return;
    double v = value->real;
    int64_t n = Real_ToInt64(v);
    // Only a whole number survives the trip through int64: 3.0 gives 3 and compares equal, while
    // 2.5 cannot equal any integer and is pushed as a double. The finite test keeps infinities and
    // NaN on the double path too.
    if (std::isfinite(v) && double(n) == v) {
        if (n >= -32768 && n <= 32767) {
            // The value sits in the low 16 bits of the instruction word, so no operand follows.
            // The cast through int16_t and uint16_t keeps a negative number out of the type and
            // opcode bits: -1 becomes 0xFFFF.
            m_code->Write(1, uint32_t(VMO_PUSH) << 24 | uint32_t(VMT_IMMEDIATE) << 16 | uint16_t(int16_t(n)));
            // Tracked as int although the instruction says immediate, since the instructions that
            // follow treat the item as an int.
            PushType(VMT_INT);
        } else if (n >= INT32_MIN && n <= INT32_MAX) {
            EmitOp1Operand(VMO_PUSH, VMT_INT, n);
            PushType(VMT_INT);
        } else {
            // Reached by whole numbers outside 32 bits, such as 3000000000; 40000 still fits the
            // int form above.
            EmitOp1Operand(VMO_PUSH, VMT_LONG, n);
            PushType(VMT_LONG);
        }
        return;
    }
    EmitOp1Operand(VMO_PUSH, VMT_DOUBLE, v);
    PushType(VMT_DOUBLE);
}

// Emits code that leaves one item on the stack and its type on the type stack. Node kinds not
// listed emit nothing.
void VMGenerator::GenExpression(SCodeNode* node)
{
    switch (node->kind) {
    case NODE_CONSTANT: GenConstant(node); break;
    case NODE_CALL: GenCall(node); break;
    case NODE_VARIABLE:
    case NODE_SIMPLE_VARIABLE: GenPushVariable(node); break;
    case NODE_UNARY: GenUnary(node); break;
    case NODE_BINARY: GenBinary(node); break;
    default: break;
    }
}

// Works on the operand in place: the machine item is replaced, so the tracked type changes only
// where a conversion is emitted.
void VMGenerator::GenUnary(SCodeNode* node)
{
    GenExpression(&node->children[0]);
    int t = PeekType();
    switch (node->id) {
    case 203:
        // Token 203 is the logical not. VMO_NOT acts by item type, so numbers and variables must
        // become bool first, or the bits would be inverted instead.
        if (t == VMT_DOUBLE || t == VMT_FLOAT || t == VMT_INT || t == VMT_LONG || t == VMT_VARIABLE) ConvertTo(VMT_BOOL);
        EmitOp1(VMO_NOT, uint8_t(PeekType()));
        break;
    case 220:
        // Token 220 is the bitwise not. An int or long already has bits to invert and is left
        // alone, so a long keeps its 64 bits.
        if (t == VMT_DOUBLE || t == VMT_FLOAT || t == VMT_VARIABLE) ConvertTo(VMT_INT);
        EmitOp1(VMO_NOT, uint8_t(PeekType()));
        break;
    case 211: EmitOp1(VMO_NEG, uint8_t(t)); break;
    default: break;
    }
}

// Generates left, then right, converting each operand straight after its own code, while it is
// still the top item. Both operands are evaluated whatever the first one gives; no branch skips
// the second.
void VMGenerator::GenBinary(SCodeNode* node)
{
    uint8_t opcode = BinaryOpcode(node->id);
    auto operand = [&](SCodeNode* child) {
        GenExpression(child);
        switch (node->id) {
        case 201: case 202: case 216:
            ConvertTo(VMT_BOOL);
            break;
        case 217: case 218: case 219: case 221: case 222:
            ConvertTo(VMT_INT);
            break;
        case 210: case 211: case 212: case 213: case 214: case 215:
            // Arithmetic takes a comparison's result as a number: in a + (b < c) the bool from b <
            // c becomes an int before the ADD.
            if (PeekType() == VMT_BOOL) ConvertTo(VMT_INT);
            break;
        default: break;
        }
    };
    operand(&node->children[0]);
    operand(&node->children[1]);
    if (opcode == 0) return;
    // The right operand was pushed last, so it comes off first. For 5 - x, right is variable and
    // left is int, and the instruction names them in that order, top item first.
    int right = PopType(), left = PopType();
    EmitOp2(opcode, uint8_t(right), uint8_t(left));
    // The item the machine leaves for the operand types: one rule for the generator and the machine.
    PushType(IsComparison(opcode) ? VMT_BOOL : VM_BinaryResultType(opcode, left, right));
}

// Arguments are generated from last to first, so the first one ends up on top of the stack. Each
// is converted to a variable item, the one form a call takes here, and the result is tracked as a
// variable as well.
void VMGenerator::GenCall(SCodeNode* node)
{
    for (int k = node->childCount - 1; k >= 0; --k) {
        GenExpression(&node->children[k]);
        Consume(VMT_VARIABLE);
    }
    // The argument count goes into the low 16 bits of the instruction and the function id into the
    // word after it.
    m_code->Write(2, uint32_t(VMO_CALL) << 24 | uint32_t(VMT_INT) << 16 | uint16_t(node->childCount), uint32_t(node->id));
    PushType(VMT_VARIABLE);
}

// Emits whatever target and index items the access needs, and fills in the low half of the
// instruction word and the whole reference word. The caller must write its push or pop directly
// afterwards, because that instruction uses up those items; their types are therefore already off
// the type stack on return. False means the node is not a variable and nothing was emitted.
bool VMGenerator::GenVariableReference(SCodeNode* node, uint32_t* word, uint32_t* reference)
{
    uint32_t id = uint32_t(node->id) & VM_VAR_ID_MASK;
    if (node->kind == NODE_SIMPLE_VARIABLE) {
        int32_t target = node->instance;
        uint32_t bits = VM_VAR_TARGET_IMMEDIATE | VM_VAR_NO_INDEX;
        // Instance ids start at 100000, too large for the 16-bit immediate, so the offset is taken
        // off and a flag records it: 100005 is stored as 5 with VM_VAR_INSTANCE_ID. An id such as
        // 140000 still leaves 40000, fails the range test below and is pushed whole.
        if (target >= 100000) {
            target -= 100000;
            bits |= VM_VAR_INSTANCE_ID;
        }
        if (target >= -32768 && target <= 32767) {
            *word = uint16_t(int16_t(target));
            *reference = id | bits;
            return true;
        }
        // A constant target beyond the immediate's range is pushed as a number instead.
        EmitOp1Operand(VMO_PUSH, VMT_INT, int64_t(node->instance));
        *word = 0;
        *reference = id | VM_VAR_NO_INDEX;
        return true;
    }
    if (node->kind != NODE_VARIABLE) return false;
    GenExpression(&node->children[0]);
    ConvertTo(VMT_INT);
    if (node->childCount > 1) {
        GenExpression(&node->children[1]);
        ConvertTo(VMT_INT);
        // Two indexes are folded into one number, first * 32000 + second, so a[2, 3] addresses
        // element 64003. VariableRef in the interpreter uses the same formula, and the two must
        // agree.
        if (node->childCount > 2) {
            EmitOp1Operand(VMO_PUSH, VMT_INT, int64_t(32000));
            EmitOp2(VMO_MUL, VMT_INT, VMT_INT);
            GenExpression(&node->children[2]);
            ConvertTo(VMT_INT);
            EmitOp2(VMO_ADD, VMT_INT, VMT_INT);
            // MUL and ADD on ints leave an int, so only the second index's type has to go; the one
            // left stands for the combined index.
            PopType();
        }
        PopType();
        *reference = id;
    } else {
        *reference = id | VM_VAR_NO_INDEX;
    }
    // Drops the type of the target item, which lies under the index.
    PopType();
    *word = 0;
    return true;
}

void VMGenerator::GenPushVariable(SCodeNode* node)
{
    uint32_t word, reference;
    if (!GenVariableReference(node, &word, &reference)) return;
    m_code->Write(2, uint32_t(VMO_PUSH) << 24 | uint32_t(VMT_VARIABLE) << 16 | word, reference);
    PushType(VMT_VARIABLE);
}

// Stores the item that lies below the target and index, so the value's code must have been emitted
// before this is called.
void VMGenerator::GenPopVariable(SCodeNode* node, int valueType)
{
    uint32_t word, reference;
    if (!GenVariableReference(node, &word, &reference)) return;
    // The type byte carries two types: the variable destination in the low four bits and the type
    // of the stored item in the high four.
    m_code->Write(2, uint32_t(VMO_POP) << 24 | uint32_t(VMT_VARIABLE | valueType << 4) << 16 | word, reference);
}

// A plain store generates the value and then the target's reference. A compound one reads the
// target, applies the operator and stores the result back as a variable.
void VMGenerator::GenAssignment(SCodeNode* node)
{
    SCodeNode* target = &node->children[0];
    SCodeNode* value = &node->children[1];
    if (node->id == 101) {
        GenExpression(value);
        int t = PopType();
        // A float or an unknown item cannot be stored: it goes through a variable.
        if (t == VMT_FLOAT || t > VMT_STRING) {
            EmitOp2(VMO_CONV, uint8_t(t), VMT_VARIABLE);
            t = VMT_VARIABLE;
        }
        GenPopVariable(target, t);
        return;
    }
    uint8_t opcode;
    bool bitwise = false;
    switch (node->id) {
    case 102: opcode = VMO_ADD; break;
    case 103: opcode = VMO_SUB; break;
    case 104: opcode = VMO_MUL; break;
    case 105: opcode = VMO_DIV; break;
    case 114: opcode = VMO_OR; bitwise = true; break;
    case 115: opcode = VMO_AND; bitwise = true; break;
    case 116: opcode = VMO_XOR; bitwise = true; break;
    default: return;
    }
    // The read uses up the target and index items, so GenPopVariable generates the reference again
    // for the store.
    GenPushVariable(target);
    // The left type is fixed as variable in the instruction below, so it need not stay tracked.
    PopType();
    GenExpression(value);
    if (bitwise) {
        // A long is kept as it is, so that a 64-bit mask is not cut to 32 bits.
        if (PeekType() != VMT_INT && PeekType() != VMT_LONG) ConvertTo(VMT_INT);
    } else if (PeekType() == VMT_BOOL) {
        ConvertTo(VMT_INT);
    }
    int t = PopType();
    EmitOp2(opcode, uint8_t(t), VMT_VARIABLE);
    GenPopVariable(target, VMT_VARIABLE);
}

void VMGenerator::GenBreakOrContinue(bool isBreak)
{
    VMLabel* label = isBreak ? m_break : m_continue;
    // Outside a loop or switch there is nowhere to jump, and the statement emits nothing.
    if (label == nullptr) return;
    if (isBreak) {
        // GenStatement reads this count after a with body to decide whether the separate exit for
        // break is needed.
        label->breakCount++;
    } else {
        // Switch values opened since the loop began are dropped before the loop's own items are met.
        for (int k = m_switchCount - 1; k >= 0; --k) EmitOp1(VMO_POPZ, uint8_t(m_switchTypes[k]));
    }
    EmitBranch(VMO_B, label);
}

// Emits all the tests first and the bodies after them. The switch value stays on the machine's
// stack throughout; each test compares a duplicate, and the single POPZ at the end drops the
// original.
void VMGenerator::GenSwitch(SCodeNode* node)
{
    VMLabel* end = NewLabel("Switch End");
    GenExpression(&node->children[0]);
    int t = PopType();
    // A float or unknown switch value is compared as a variable.
    if (t == VMT_FLOAT || t > VMT_STRING) {
        EmitOp2(VMO_CONV, uint8_t(t), VMT_VARIABLE);
        t = VMT_VARIABLE;
    }
    VMLabel* outerBreak = m_break;
    m_break = end;
    // Kept by type so that a continue inside the body can drop this value before it leaves for the
    // loop.
    if (m_switchCount < 1024) m_switchTypes[m_switchCount] = t;
    m_switchCount++;

    int clauses = node->childCount - 1;
    // The trailing parentheses set each entry to null, which marks the children that are
    // statements and have no label.
    VMLabel** labels = new VMLabel*[clauses > 0 ? clauses : 1]();
    // Tests are emitted in source order and a default is an unconditional jump, so a default
    // standing before a case is taken before that case is tried. Switch in the interpreter chooses
    // the same way.
    for (int k = 1; k < node->childCount; ++k) {
        SCodeNode* clause = &node->children[k];
        if (clause->kind == 27 || clause->kind == NODE_CONSTANT_CASE) {
            EmitOp1(VMO_DUP, uint8_t(t));
            PushType(t);
            GenExpression(&clause->children[0]);
            int c = PopType();
            PopType();
            EmitOp2(VMO_SEQ, uint8_t(c), uint8_t(t));
            labels[k - 1] = NewLabel("Switch Clause");
            EmitBranch(VMO_BT, labels[k - 1]);
        } else if (clause->kind == 28) {
            labels[k - 1] = NewLabel("Switch Default");
            EmitBranch(VMO_B, labels[k - 1]);
        }
    }
    // Reached when no case matched and there is no default.
    EmitBranch(VMO_B, end);
    for (int k = 1; k < node->childCount; ++k) {
        SCodeNode* clause = &node->children[k];
        if (clause->kind == 27 || clause->kind == NODE_CONSTANT_CASE || clause->kind == 28) continue;
        // Places the labels that precede this statement and are still open. With case 1, case 2
        // and then a statement, both labels land here and share the body. No jump is emitted
        // between bodies, so one falls through into the next.
        for (int j = 0; j < k - 1; ++j) {
            if (labels[j] != nullptr && !labels[j]->placed) PlaceLabel(labels[j]);
        }
        GenStatement(clause);
    }
    // Labels with no statement after them still need a place, since branches to them have been
    // emitted.
    for (int j = 0; j < clauses; ++j) {
        if (labels[j] != nullptr && !labels[j]->placed) PlaceLabel(labels[j]);
    }
    // Must come before the POPZ, so that a break, a failed match and a normal finish all drop the
    // switch value exactly once.
    PlaceLabel(end);
    EmitOp1(VMO_POPZ, uint8_t(t));
    for (int j = 0; j < clauses; ++j) FreeLabel(labels[j]);
    delete[] labels;
    FreeLabel(end);
    m_switchCount--;
    m_break = outerBreak;
}

// Generates one statement. Loops put their own jump targets in place with enterLoop and restore
// the outer ones with leaveLoop; everything else leaves them as they were.
void VMGenerator::GenStatement(SCodeNode* node)
{
    SavedTargets saved{m_continue, m_break, m_switchCount};
    auto enterLoop = [&](VMLabel* continueLabel, VMLabel* breakLabel) {
        m_continue = continueLabel;
        m_break = breakLabel;
        // Switches outside this loop must keep their values when the loop is continued, so the
        // count starts again from zero.
        m_switchCount = 0;
    };
    auto leaveLoop = [&]() {
        m_continue = saved.continueLabel;
        m_break = saved.breakLabel;
        m_switchCount = saved.switchCount;
    };
    // Ties the code offset reached so far to the source position. A block is left out because its
    // statements record their own.
    if (m_debug != nullptr && node->kind != NODE_BLOCK) m_debug->Write(2, m_code->GetUsed(), node->position);
    switch (node->kind) {
    case NODE_BLOCK:
        for (int k = 0; k < node->childCount; ++k) GenStatement(&node->children[k]);
        break;
    case NODE_CALL:
        GenCall(node);
        EmitOp1(VMO_POPZ, uint8_t(PopType()));
        break;
    case 13: {
        VMLabel* end = NewLabel("If End");
        VMLabel* otherwise = NewLabel("If Else");
        GenExpression(&node->children[0]);
        Consume(VMT_BOOL);
        EmitBranch(VMO_BF, otherwise);
        GenStatement(&node->children[1]);
        // The jump over the else part is needed only if there is one; without it both labels fall
        // on the same spot.
        if (node->childCount > 2) EmitBranch(VMO_B, end);
        PlaceLabel(otherwise);
        if (node->childCount > 2) GenStatement(&node->children[2]);
        PlaceLabel(end);
        FreeLabel(end);
        FreeLabel(otherwise);
        break;
    }
    case 16: {
        VMLabel* end = NewLabel("While End");
        VMLabel* repeat = NewLabel("While Repeat");
        enterLoop(repeat, end);
        PlaceLabel(repeat);
        GenExpression(&node->children[0]);
        Consume(VMT_BOOL);
        EmitBranch(VMO_BF, end);
        GenStatement(&node->children[1]);
        EmitBranch(VMO_B, repeat);
        PlaceLabel(end);
        leaveLoop();
        FreeLabel(end);
        FreeLabel(repeat);
        break;
    }
    case 17: {
        VMLabel* end = NewLabel("Do End");
        VMLabel* repeat = NewLabel("Do Repeat");
        // A continue has to reach the condition, not the top of the body, hence a third label. The
        // loop goes back while the condition is false.
        VMLabel* next = NewLabel("Do Continue");
        enterLoop(next, end);
        PlaceLabel(repeat);
        GenStatement(&node->children[0]);
        PlaceLabel(next);
        GenExpression(&node->children[1]);
        Consume(VMT_BOOL);
        EmitBranch(VMO_BF, repeat);
        PlaceLabel(end);
        leaveLoop();
        FreeLabel(end);
        FreeLabel(repeat);
        FreeLabel(next);
        break;
    }
    case 18: {
        VMLabel* end = NewLabel("For End");
        VMLabel* repeat = NewLabel("For Repeat");
        VMLabel* start = NewLabel("For Start");
        // Generated before enterLoop, so a break or continue in the first statement belongs to the
        // construct around the loop.
        GenStatement(&node->children[0]);
        enterLoop(repeat, end);
        PlaceLabel(start);
        GenExpression(&node->children[1]);
        Consume(VMT_BOOL);
        EmitBranch(VMO_BF, end);
        GenStatement(&node->children[3]);
        // A continue lands on the step statement, child 2, which is emitted after the body, child
        // 3; jumping straight to the test would skip the step.
        PlaceLabel(repeat);
        GenStatement(&node->children[2]);
        EmitBranch(VMO_B, start);
        PlaceLabel(end);
        leaveLoop();
        FreeLabel(end);
        FreeLabel(repeat);
        FreeLabel(start);
        break;
    }
    case 20: {
        VMLabel* end = NewLabel("Repeat End");
        VMLabel* repeat = NewLabel("Repeat Repeat");
        VMLabel* next = NewLabel("Repeat Continue");
        GenExpression(&node->children[0]);
        Consume(VMT_INT);
        // The remaining count lives on the machine's stack for the whole loop, and each test works
        // on a duplicate. For a count of 2: 2 <= 0 fails, the body runs, 1 is left and loops, the
        // body runs, 0 is left and falls out. Zero or less skips the body.
        EmitOp1(VMO_DUP, VMT_INT);
        EmitOp1Operand(VMO_PUSH, VMT_INT, int64_t(0));
        EmitOp2(VMO_SLE, VMT_INT, VMT_INT);
        EmitBranch(VMO_BT, end);
        enterLoop(next, end);
        PlaceLabel(repeat);
        GenStatement(&node->children[1]);
        PlaceLabel(next);
        EmitOp1Operand(VMO_PUSH, VMT_INT, int64_t(1));
        EmitOp2(VMO_SUB, VMT_INT, VMT_INT);
        EmitOp1(VMO_DUP, VMT_INT);
        EmitOp2(VMO_CONV, VMT_INT, VMT_BOOL);
        EmitBranch(VMO_BT, repeat);
        // The early skip, a break and the normal finish all arrive with the count still on the
        // stack, so one POPZ serves them all.
        PlaceLabel(end);
        EmitOp1(VMO_POPZ, VMT_INT);
        leaveLoop();
        FreeLabel(end);
        FreeLabel(repeat);
        FreeLabel(next);
        break;
    }
    case 24: {
        VMLabel* end = NewLabel("With End");
        VMLabel* popEnv = NewLabel("With PopEnv");
        VMLabel* start = NewLabel("With Start");
        GenExpression(&node->children[0]);
        Consume(VMT_INT);
        enterLoop(popEnv, end);
        // Jumps to the POPENV below when there is nothing to run for; that POPENV goes back to the
        // start for each further instance, which also makes it the target of continue.
        EmitBranch(VMO_PUSHENV, popEnv);
        PlaceLabel(start);
        GenStatement(&node->children[1]);
        PlaceLabel(popEnv);
        EmitBranch(VMO_POPENV, start);
        // Known only once the body has been generated. A break arrives with the with environment
        // still open, so it gets a POPENV of its own that does not loop; the normal path has
        // already closed it and must jump past.
        if (end->breakCount > 0) {
            VMLabel* cleanUpEnd = NewLabel("With CleanUpEnd");
            EmitBranch(VMO_B, cleanUpEnd);
            PlaceLabel(end);
            EmitOp2(VMO_POPENV, 0, 15);
            PlaceLabel(cleanUpEnd);
            FreeLabel(cleanUpEnd);
        } else {
            PlaceLabel(end);
        }
        leaveLoop();
        FreeLabel(end);
        FreeLabel(popEnv);
        FreeLabel(start);
        break;
    }
    case 26: GenSwitch(node); break;
    case 22: GenBreakOrContinue(true); break;
    case 23: GenBreakOrContinue(false); break;
    case 21: EmitOp1(VMO_EXIT, VMT_INT); break;
    case 25:
        GenExpression(&node->children[0]);
        Consume(VMT_VARIABLE);
        EmitOp1(VMO_RET, VMT_VARIABLE);
        break;
    case 30:
        // Takes effect while the code is being generated; no instruction is emitted.
        for (int k = 0; k < node->childCount; ++k) Variable_DeclareGlobal(node->children[k].id);
        break;
    case NODE_ASSIGN: GenAssignment(node); break;
    default: break;
    }
    // No tracked type outlives a statement. Values that stay on the machine's stack for longer, a
    // repeat count or a switch value, are handled by the code that emitted them, not through this
    // stack.
    m_typeCount = 0;
}

void VMGenerator::GenProgram(SCodeNode* root)
{
    m_typeCount = 0;
    if (root->kind == NODE_BLOCK) GenStatement(root);
}

// Generates a lone expression and leaves its value on the machine's stack as a variable item.
void VMGenerator::GenValue(SCodeNode* root)
{
    m_typeCount = 0;
    if (m_debug != nullptr) m_debug->Write(2, 0, root->position);
    GenExpression(root);
    Consume(VMT_VARIABLE);
}
