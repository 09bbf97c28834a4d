// VM_Operators: the operator handlers of the bytecode machine: arithmetic, bitwise, shifts, comparisons,
// negation, complement and conversion between the stack's item types.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/VM_Handlers.h"
#include "Platform/MemoryManager.h"

namespace {

// Operand types after a variable is resolved; 15 is an undefined operand, -1 one that failed to read.
constexpr int BAD = -1;
constexpr int UNDEFINED = 15;
// Compute treats a real divisor for VMO_DIV and VMO_MOD as zero when its magnitude is below this:
// 1e-11 is reported as a divide by zero, 1e-9 divides normally.
constexpr double DIVIDE_EPSILON = 1e-10;

// The field to read follows from type: VMT_INT and VMT_BOOL share i, and an undefined variable
// also leaves its payload there. While type is VMT_STRING the operand owns s, so the text must be
// passed on and s cleared, or FreeOperand called.
struct Operand {
    int type = BAD;
    double d = 0;
    float f = 0;
    int32_t i = 0;
    int64_t l = 0;
    char* s = nullptr;
};

// How a handler takes a variable of each kind: as an operand of the matching type, or with a message.
struct VariableRules {
    const char* stringMessage;     // null: a string is an operand
    const char* undefinedMessage;  // null: undefined is taken as undefinedType
    int undefinedType;             // UNDEFINED (comparisons) or VMT_BOOL (conversion)
    const char* pointerMessage;    // null: a pointer is its low 32 bits
    // Reported for a kind that has no case in ReadOperand.
    const char* malformedMessage;
};

// A block for a text of length bytes that the caller writes at once; its terminator is in place.
char* NewText(size_t length)
{
    char* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), __FILE__, __LINE__, false));
    text[length] = 0;
    return text;
}

// The text must not be null, since its length is taken at once. The terminator comes from NewText,
// so the copy covers the characters alone.
char* CopyText(const char* text)
{
    size_t length = std::strlen(text);
    char* copy = NewText(length);
    std::memcpy(copy, text, length);
    return copy;
}

// Reads the item of the declared type at p; returns its room on the stack. A variable's own payload is
// released unless it is a string, whose text passes to the operand.
int ReadOperand(uint8_t* p, int declared, Operand* out, VMExec* context, const VariableRules& rules)
{
    // BAD is set first so that a path which reports, or meets an unknown type, leaves an operand
    // that ResultType refuses.
    out->type = BAD;
    switch (declared) {
    case VMT_DOUBLE: out->type = VMT_DOUBLE; out->d = VM_Load<double>(p); return VM_SLOT;
    case VMT_FLOAT: out->type = VMT_FLOAT; out->f = VM_Load<float>(p); return VM_SLOT;
    case VMT_INT: out->type = VMT_INT; out->i = VM_Load<int32_t>(p); return VM_SLOT;
    case VMT_LONG: out->type = VMT_LONG; out->l = VM_Load<int64_t>(p); return VM_SLOT;
    case VMT_BOOL: out->type = VMT_BOOL; out->i = VM_Load<int32_t>(p); return VM_SLOT;
    case VMT_STRING:
        out->s = VM_Load<char*>(p);
        if (rules.stringMessage != nullptr) {
            // A refused text is released here because a BAD operand owns nothing and FreeOperand
            // would pass it by. The slot still counts as read, which keeps the caller's pointer in
            // step with the stack.
            VMError(context, "%s", rules.stringMessage);
            MemoryManager::Free(out->s);
            out->s = nullptr;
        } else {
            out->type = VMT_STRING;
        }
        return VM_SLOT;
    case VMT_VARIABLE: break;
    // An item declared undefined takes no room on the stack, so the next operand is read from the
    // same address.
    case UNDEFINED: out->type = UNDEFINED; return 0;
    default: return 0;
    }
    Value* v = VM_ValueAt(p);
    switch (v->kind) {
    case VALUE_REAL: out->type = VMT_DOUBLE; out->d = v->real; break;
    case VALUE_INT32: out->type = VMT_INT; out->i = v->i32; break;
    case VALUE_INT64: out->type = VMT_LONG; out->l = v->i64; break;
    case VALUE_STRING:
        if (rules.stringMessage != nullptr) {
            VMError(context, "%s", rules.stringMessage);
            Value_Free(v);
        } else {
            out->type = VMT_STRING;
            // The pointer moves to the operand while the Value on the stack keeps its old bits.
            // The callers step past or overwrite that Value and must not free it, or the text
            // would be released twice.
            out->s = v->str;
        }
        break;
    case VALUE_ARRAY:
        VMError(context, "illegal array use");
        Value_Free(v);
        break;
    case VALUE_UNDEFINED:
        if (rules.undefinedMessage != nullptr) {
            VMError(context, "%s", rules.undefinedMessage);
        } else {
            out->type = rules.undefinedType;
            // The payload goes along because VM_DoSet compares two undefined values by it, and
            // VM_DoConv takes it as a bool, nonzero being true.
            out->i = v->i32;
        }
        break;
    case VALUE_PTR:
        if (rules.pointerMessage != nullptr) {
            VMError(context, "%s", rules.pointerMessage);
        } else {
            out->type = VMT_INT;
            out->i = v->i32;
        }
        break;
    default: VMError(context, "%s", rules.malformedMessage); break;
    }
    // The full room is returned after a failure too, so the result lands in the right place
    // whatever the variable held.
    return int(sizeof(Value));
}

// A caller that has moved the text elsewhere must set s to null before this call, as Binary does
// with the left text that became its result.
void FreeOperand(Operand* o)
{
    if (o->type == VMT_STRING) MemoryManager::Free(o->s);
    o->s = nullptr;
}

// VMT_BOOL and VMT_FLOAT are left out, so arithmetic on a bare bool or float ends in the
// operator's pairMessage. Bools are accepted elsewhere by a separate test, as for VMO_AND.
bool IsNumber(int type) { return type == VMT_DOUBLE || type == VMT_INT || type == VMT_LONG; }

// A 64-bit integer beyond 2^53 may be rounded here, which is why integer pairs are kept away from
// this function where exactness matters.
double AsDouble(const Operand& o)
{
    switch (o.type) {
    case VMT_DOUBLE: return o.d;
    case VMT_INT: return o.i;
    case VMT_LONG: return double(o.l);
    default: return 0;
    }
}

int64_t AsInt64(const Operand& o)
{
    switch (o.type) {
    case VMT_DOUBLE: return Real_ToInt64(o.d);
    case VMT_INT: return o.i;
    case VMT_LONG: return o.l;
    default: return 0;
    }
}

// The wider type wins: a double with anything numeric gives a double, a 64-bit with a 32-bit
// integer gives 64 bits, and two 32-bit integers stay 32-bit.
int ArithmeticType(int left, int right)
{
    if (!IsNumber(left) || !IsNumber(right)) return BAD;
    if (left == VMT_DOUBLE || right == VMT_DOUBLE) return VMT_DOUBLE;
    if (left == VMT_LONG || right == VMT_LONG) return VMT_LONG;
    return VMT_INT;
}

// The type an operator gives for resolved operand types, BAD for a pair it does not accept.
int ResultType(uint8_t opcode, int left, int right)
{
    // Binary uses this twice: with the resolved types, to choose the arithmetic, and through
    // VM_BinaryResultType with the declared types, to choose the layout of the result.
    switch (opcode) {
    case VMO_ADD:
        // Two texts join; a text with a number falls through to ArithmeticType, which refuses it.
        if (left == VMT_STRING && right == VMT_STRING) return VMT_STRING;
        return ArithmeticType(left, right);
    case VMO_MUL:
        // Repetition needs the count on the left and the text on the right. The reverse order and
        // a 64-bit count are refused.
        if (right == VMT_STRING && (left == VMT_DOUBLE || left == VMT_INT)) return VMT_STRING;
        return ArithmeticType(left, right);
    case VMO_AND:
    case VMO_OR:
    case VMO_XOR:
        if (left == VMT_BOOL && right == VMT_BOOL) return VMT_BOOL;
        return ArithmeticType(left, right);
    case VMO_SHL:
    case VMO_SHR:
        if (!IsNumber(left) || !IsNumber(right)) return BAD;
        if (left == VMT_DOUBLE || right == VMT_DOUBLE) return VMT_DOUBLE;
        if (left == VMT_INT && right == VMT_INT) return VMT_INT;
        return VMT_LONG;
    default: return ArithmeticType(left, right);
    }
}

// Writes a result of the resolved type as a bare item (declared is the item's type) or as a Value.
uint8_t* PlaceResult(uint8_t* p, bool asValue, int declared, const Operand& out)
{
    // The stack grows downward: p points just past the consumed operands and the result is placed
    // directly below it. The returned address is the new top of the stack.
    if (asValue) {
        p -= sizeof(Value);
        Value* v = new (p) Value();
        switch (out.type) {
        // The kind is not set here, nor for VMT_BOOL: both rely on a newly constructed Value being
        // a real. A BAD result keeps that fresh Value unchanged.
        case VMT_DOUBLE: v->real = out.d; break;
        // The 64-bit field is zeroed first so that no stale upper bits stay beside the 32-bit
        // number.
        case VMT_INT: v->i64 = 0; v->i32 = out.i; v->kind = VALUE_INT32; break;
        case VMT_LONG: v->i64 = out.l; v->kind = VALUE_INT64; break;
        case VMT_STRING: v->str = out.s; v->kind = VALUE_STRING; break;
        // A bool is stored in a variable as a real: true becomes 1.0 and false 0.0.
        case VMT_BOOL: v->real = out.i != 0 ? 1.0 : 0.0; break;
        default: break;
        }
        return p;
    }
    p -= VM_SLOT;
    // The whole slot is cleared because a 32-bit result fills just part of it.
    std::memset(p, 0, VM_SLOT);
    // The types differ after an error, when out is BAD. The zeroed slot then stands as the result,
    // so the following code still finds an item of the declared size, reading as 0 or as a null
    // text.
    if (out.type != declared) return p;
    switch (declared) {
    case VMT_DOUBLE: VM_Store<double>(p, out.d); break;
    case VMT_FLOAT: VM_Store<float>(p, out.f); break;
    case VMT_INT:
    case VMT_BOOL: VM_Store<int32_t>(p, out.i); break;
    case VMT_LONG: VM_Store<int64_t>(p, out.l); break;
    case VMT_STRING: VM_Store<char*>(p, out.s); break;
    default: break;
    }
    return p;
}

// ---------------------------------------------------------------------------------------------------
// Two-operand operators
// ---------------------------------------------------------------------------------------------------

struct OperatorRules {
    VariableRules variables;  // how each operand variable is taken
    // Reported when ResultType refuses the operand types, and also when a repeated text would be
    // too long.
    const char* pairMessage;
    const char* divideMessage;  // null for operators that do not divide
};

// The value fields start at zero or null from Operand's defaults, so a result that is never filled
// in reads as zero.
Operand MakeResult(int type)
{
    Operand o;
    o.type = type;
    return o;
}

// The arithmetic of one operator on accepted operands; BAD after a divide-by-zero report.
Operand Compute(uint8_t opcode, const Operand& l, const Operand& r, int type, VMExec* context, const OperatorRules& rules)
{
    Operand out = MakeResult(type);
    if (type == VMT_STRING) {
        // Binary appends in place when the left text is a managed block, so this join serves a
        // left text that is null or not managed. Both sources stay with the caller, which frees
        // them afterwards.
        if (opcode == VMO_ADD) {
            const char* a = l.s != nullptr ? l.s : "";
            const char* b = r.s != nullptr ? r.s : "";
            size_t la = std::strlen(a), lb = std::strlen(b);
            out.s = NewText(la + lb);
            std::memcpy(out.s, a, la);
            std::memcpy(out.s + la, b, lb);
            return out;
        }
        int32_t count = l.type == VMT_INT ? l.i : Real_ToInt32(l.d);
        const char* text = r.s != nullptr ? r.s : "";
        // The length is held in 64 bits so that its product with the 32-bit count is formed in 64
        // bits before it is compared with the limit.
        int64_t length = int64_t(std::strlen(text));
        // A zero or negative count, or an empty text, gives an allocated empty text and not a null
        // pointer.
        if (count <= 0 || length == 0) {
            out.s = NewText(0);
            return out;
        }
        // Past the longest text a block holds the repetition is refused.
        if (length * count > int64_t(STRING_RESULT_LIMIT)) {
            VMError(context, "%s", rules.pairMessage);
            out.s = NewText(0);
            return out;
        }
        out.s = NewText(size_t(length * count));
        // For 3 * "ab" the length is 2, the block holds 6 characters, and the copies go to offsets
        // 0, 2 and 4, giving "ababab".
        for (int32_t k = 0; k < count; ++k) std::memcpy(out.s + k * length, text, size_t(length));
        return out;
    }
    if (type == VMT_BOOL) {
        switch (opcode) {
        // And and or test for exactly 1, while xor tests for nonzero; the two agree as long as a
        // bool holds 0 or 1.
        case VMO_AND: out.i = (l.i == 1 && r.i == 1) ? 1 : 0; break;
        case VMO_OR: out.i = (l.i == 1 || r.i == 1) ? 1 : 0; break;
        default: out.i = ((l.i != 0) != (r.i != 0)) ? 1 : 0; break;
        }
        return out;
    }
    if (opcode == VMO_SHL || opcode == VMO_SHR) {
        bool left = opcode == VMO_SHL;
        // A 32-bit value shifts in 32 bits when the count is 32-bit or a double.
        if (l.type == VMT_INT && r.type != VMT_LONG) {
            // Masking keeps the C++ shift defined for large and negative counts: 33 shifts by 1,
            // and -1 shifts by 31.
            unsigned count = unsigned(AsInt64(r)) & 31;
            // The left shift goes through unsigned so that bits may run into the sign without
            // signed overflow. The right shift keeps the sign: -8 shifted right by 1 is -4.
            int32_t shifted = left ? int32_t(uint32_t(l.i) << count) : (l.i >> count);
            // A double count makes the result a double, though the shift itself was done in 32
            // bits: 1 shifted left by 33.0 gives 2.0.
            if (type == VMT_DOUBLE) out.d = shifted;
            else out.i = shifted;
            return out;
        }
        int64_t value = AsInt64(l);
        // A 64-bit integer or a real on the left, or a 64-bit count, brings the shift here with
        // counts from 0 to 63: the integer 1 shifted left by a 64-bit 40 gives 2^40, not a 32-bit
        // result.
        unsigned count = unsigned(AsInt64(r)) & 63;
        int64_t shifted = left ? int64_t(uint64_t(value) << count) : (value >> count);
        if (type == VMT_DOUBLE) out.d = double(shifted);
        else out.l = shifted;
        return out;
    }
    if (opcode == VMO_AND || opcode == VMO_OR || opcode == VMO_XOR) {
        // One 64-bit form serves the three types. Sign extension does not alter the low 32 bits,
        // so cutting the result back to 32 bits is exact. Reals are turned into integers first:
        // 6.0 and 3.0 combined with and give 2.0.
        auto combine = [opcode](int64_t a, int64_t b) {
            return opcode == VMO_AND ? (a & b) : opcode == VMO_OR ? (a | b) : (a ^ b);
        };
        if (type == VMT_INT) out.i = int32_t(combine(l.i, r.i));
        else if (type == VMT_LONG) out.l = combine(AsInt64(l), AsInt64(r));
        else out.d = double(combine(AsInt64(l), AsInt64(r)));
        return out;
    }
    // The divisor is checked before anything is divided.
    if (opcode == VMO_DIV || opcode == VMO_MOD || opcode == VMO_REM) {
        bool zero;
        if (type == VMT_DOUBLE) {
            // Real VMO_REM divides the operands as 64-bit integers further down, so its divisor is
            // tested after that conversion. A small fraction that converts to 0 would otherwise
            // reach an integer division by zero.
            zero = opcode == VMO_REM ? AsInt64(r) == 0 : std::fabs(AsDouble(r)) < DIVIDE_EPSILON;
        } else {
            zero = AsInt64(r) == 0;
        }
        if (zero) {
            VMError(context, "%s", rules.divideMessage);
            // A BAD result makes PlaceResult leave a zeroed slot or a fresh Value, so execution
            // can go on with the stack in order.
            return MakeResult(BAD);
        }
    }
    switch (type) {
    case VMT_DOUBLE: {
        double a = AsDouble(l), b = AsDouble(r);
        switch (opcode) {
        case VMO_ADD: out.d = a + b; break;
        case VMO_SUB: out.d = a - b; break;
        case VMO_MUL: out.d = a * b; break;
        case VMO_DIV: out.d = a / b; break;
        // The result takes the sign of the dividend: -7.0 mod 3.0 is -1.0, matching what % gives
        // for integers.
        case VMO_MOD: out.d = std::fmod(a, b); break;
        // VMO_REM arrives here and gives the whole quotient, not the remainder: 7.0 and 2.0 give
        // 3.0.
        default: {
            int64_t x = AsInt64(l), y = AsInt64(r);
            // The quotient of INT64_MIN and -1 does not fit in 64 bits and its division is
            // undefined in C++, so the minimum is returned unchanged.
            out.d = double(x == INT64_MIN && y == -1 ? INT64_MIN : x / y);
            break;
        }
        }
        return out;
    }
    case VMT_INT: {
        int32_t a = l.i, b = r.i;
        switch (opcode) {
        // Sums, differences and products wrap around through unsigned arithmetic, since signed
        // overflow is undefined: INT32_MAX + 1 gives INT32_MIN.
        case VMO_ADD: out.i = int32_t(uint32_t(a) + uint32_t(b)); break;
        case VMO_SUB: out.i = int32_t(uint32_t(a) - uint32_t(b)); break;
        case VMO_MUL: out.i = int32_t(uint32_t(a) * uint32_t(b)); break;
        // Dividing by -1 leaves no remainder, and answering 0 directly avoids INT32_MIN % -1,
        // which is undefined.
        case VMO_MOD: out.i = b == -1 ? 0 : a % b; break;
        // VMO_DIV and VMO_REM share this branch for integers, so 7 divided by 2 is 3 for both;
        // VMO_DIV yields 3.5 when one of the operands is a double.
        default: out.i = (a == INT32_MIN && b == -1) ? INT32_MIN : a / b; break;
        }
        return out;
    }
    default: {
        // A 32-bit operand paired with a 64-bit one is widened here, and the same wrapping and -1
        // rules then hold in 64 bits.
        int64_t a = AsInt64(l), b = AsInt64(r);
        switch (opcode) {
        case VMO_ADD: out.l = int64_t(uint64_t(a) + uint64_t(b)); break;
        case VMO_SUB: out.l = int64_t(uint64_t(a) - uint64_t(b)); break;
        case VMO_MUL: out.l = int64_t(uint64_t(a) * uint64_t(b)); break;
        case VMO_MOD: out.l = b == -1 ? 0 : a % b; break;
        default: out.l = (a == INT64_MIN && b == -1) ? INT64_MIN : a / b; break;
        }
        return out;
    }
    }
}

// Reads a bare double or 32-bit integer, or a variable that holds a real, as a double; false for any other
// item, which takes the general path.
inline bool QuickReal(const uint8_t* p, int declared, double* d, int* size)
{
    // Nothing on the stack is changed or released, so a caller may read one operand, fail on the
    // other, and start again on the general path. The outputs are set when the result is true.
    switch (declared) {
    case VMT_DOUBLE: *d = VM_Load<double>(p); *size = VM_SLOT; return true;
    case VMT_INT: *d = VM_Load<int32_t>(p); *size = VM_SLOT; return true;
    case VMT_VARIABLE: {
        const Value* v = VM_ValueAt(const_cast<uint8_t*>(p));
        if (v->kind != VALUE_REAL) return false;
        *d = v->real;
        *size = int(sizeof(Value));
        return true;
    }
    default: return false;
    }
}

// The right operand lies on top at sp and the left one above it in memory. Two shortcuts are tried
// first and leave the stack untouched when they do not apply; the rest goes through ReadOperand,
// ResultType and Compute. The return value is the stack top after both operands are replaced by
// one result.
uint8_t* Binary(uint32_t word, uint8_t* sp, VMExec* context, const OperatorRules& rules)
{
    uint8_t opcode = VMWord_Opcode(word);
    int rightType = VMWord_Type1(word), leftType = VMWord_Type2(word);
    // Most arithmetic in scripts is on reals: + - * / div mod of two reals (or a real and a 32-bit integer)
    // skip the operand records. Two integers keep integer arithmetic, so they take the general path.
    if (!(rightType == VMT_INT && leftType == VMT_INT)) {
        double a, b;
        int rightSize, leftSize;
        // The right item must be read first, as its size gives the address of the left. When
        // VM_RealArithmetic declines, the general path below reads both again and makes its own
        // checks, including the one for a zero divisor.
        if (QuickReal(sp, rightType, &b, &rightSize) && QuickReal(sp + rightSize, leftType, &a, &leftSize) &&
            VM_RealArithmetic(opcode, a, b, &a)) {
            Operand out = MakeResult(VMT_DOUBLE);
            out.d = a;
            // One variable among the operands is enough to make the result a whole Value instead
            // of a bare slot.
            bool asValue = rightType == VMT_VARIABLE || leftType == VMT_VARIABLE;
            return PlaceResult(sp + rightSize + leftSize, asValue, VM_BinaryResultType(opcode, leftType, rightType), out);
        }
    }
    // A text in a variable joined to a text in a variable, the commonest way scripts build texts: the steps
    // below without their operand records. The left text grows where it lies and becomes the result; the
    // right one is released.
    if (opcode == VMO_ADD && rightType == VMT_VARIABLE && leftType == VMT_VARIABLE &&
        rules.variables.stringMessage == nullptr) {
        Value* right = VM_ValueAt(sp);
        Value* left = VM_ValueAt(sp + sizeof(Value));
        // The left text must be a managed block because it is about to be resized. A null right
        // text is allowed and joins as an empty one.
        if (right->kind == VALUE_STRING && left->kind == VALUE_STRING && left->str != nullptr &&
            MemoryManager::IsManaged(left->str)) {
            char* joined = left->str;
            char* other = right->str;
            const char* b = other != nullptr ? other : "";
            // Both lengths are taken before the resize, which may move the left block. For "ab"
            // and "cd" the block becomes 5 bytes, and 3 bytes, the terminator included, are copied
            // to offset 2.
            size_t la = std::strlen(joined), lb = std::strlen(b);
            MemoryManager::ReAllocTyped(&joined, uint32_t(la + lb + 1), __FILE__, __LINE__);
            std::memcpy(joined + la, b, lb + 1);
            // The right text is released after its characters are copied, since b points into it.
            MemoryManager::Free(other);
            // The result is built over the left Value, whose text has been taken over, so nothing
            // is freed there. Returning that address drops the right Value from the stack.
            Value* result = new (sp + sizeof(Value)) Value();
            result->str = joined;
            result->kind = VALUE_STRING;
            return sp + sizeof(Value);
        }
    }
    Operand r, l;
    uint8_t* p = sp;
    // The right operand is read first because it is on top. After both reads p stands past the two
    // items, where PlaceResult expects it.
    p += ReadOperand(p, rightType, &r, context, rules.variables);
    p += ReadOperand(p, leftType, &l, context, rules.variables);
    int type = ResultType(opcode, l.type, r.type);
    Operand out;
    if (type == BAD) {
        // Here out stays BAD, so a zero result is placed. Texts held by the operands are still
        // released below.
        VMError(context, "%s", rules.pairMessage);
    } else if (type == VMT_STRING && opcode == VMO_ADD && l.type == VMT_STRING && l.s != nullptr &&
               MemoryManager::IsManaged(l.s)) {
        // The left text is the operand's own: the right one is appended to it where it lies (the block
        // grows in place when the memory after it is free), and it becomes the result.
        const char* b = r.s != nullptr ? r.s : "";
        size_t la = std::strlen(l.s), lb = std::strlen(b);
        // The pointer is passed by address because the block may move; the lengths above had to be
        // measured first.
        MemoryManager::ReAllocTyped(&l.s, uint32_t(la + lb + 1), __FILE__, __LINE__);
        std::memcpy(l.s + la, b, lb + 1);
        out = MakeResult(VMT_STRING);
        out.s = l.s;
        // The result owns the text now. Without this, FreeOperand below would release the block
        // that is about to be pushed.
        l.s = nullptr;
    } else {
        out = Compute(opcode, l, r, type, context, rules);
    }
    FreeOperand(&l);
    FreeOperand(&r);
    bool asValue = rightType == VMT_VARIABLE || leftType == VMT_VARIABLE;
    return PlaceResult(p, asValue, VM_BinaryResultType(opcode, leftType, rightType), out);
}

constexpr const char* ARRAY = "illegal array use";
constexpr const char* UNDEFINED_VALUE = "undefined value";
constexpr const char* POINTER = "illegal pointer use";
constexpr const char* MALFORMED = "Malformed variable";

// A null stringMessage lets texts through as operands; undefined values, pointers and arrays are
// still reported. The BAD in the third place has no effect, because undefinedMessage is set.
constexpr VariableRules Refusing(const char* stringMessage)
{
    return VariableRules{stringMessage, UNDEFINED_VALUE, BAD, POINTER, MALFORMED};
}

const OperatorRules ADD{Refusing(nullptr), "DoAdd :: Execution Error", nullptr};
// Texts are let through for repetition. The rules are written out because the message for a
// malformed variable differs from the one Refusing gives.
const OperatorRules MUL{{nullptr, UNDEFINED_VALUE, BAD, POINTER, "Variable is malformed"}, "DoMul :: Execution Error", nullptr};
const OperatorRules SUB{Refusing("DoSub :: Execution Engine - Cannot operate on string type"), "DoSub:: Execution Error", nullptr};
const OperatorRules DIV{Refusing("DoDiv :: Execution Engine - Cannot operate on string type"), "DoDiv :: Execution Error",
                      "DoDiv :: Divide by zero"};
const OperatorRules REM{Refusing("DoRem :: Execution Engine - Cannot operate on string type"), "DoRem :: Execution Error",
                      "DoRem :: Divide by zero"};
const OperatorRules MOD{Refusing("DoMod :: Execution Engine - Cannot operate on string type"), "DoMod :: Execution Error",
                      "DoMod :: Divide by zero"};
const OperatorRules AND{Refusing("DoAnd :: Execution Engine - Cannot operate on string type"), "DoAnd :: Execution Error", nullptr};
const OperatorRules OR{Refusing("DoOr :: Execution Engine - Cannot operate on string type"), "DoOr :: Execution Error", nullptr};
const OperatorRules XOR{Refusing("DoXor :: Execution Engine - Cannot operate on string type"), "DoXor :: Execution Error", nullptr};
const OperatorRules SHL{Refusing("DoShl :: Execution Engine - Cannot operate on string type"), "DoShl :: Execution Error", nullptr};
const OperatorRules SHR{Refusing("DoShr :: Execution Engine - Cannot operate on string type"), "DoShr :: Execution Error", nullptr};

// ---------------------------------------------------------------------------------------------------
// Comparisons
// ---------------------------------------------------------------------------------------------------

const VariableRules SET_RULES{nullptr, nullptr, UNDEFINED, nullptr, MALFORMED};

// The comparison value of two texts; a null text counts as empty, but against a non-empty text it gives 1
// from either side.
int CompareTexts(const char* a, const char* b)
{
    if (a != nullptr && b != nullptr) {
        int c = std::strcmp(a, b);
        // strcmp promises no more than a sign, so the result is reduced to -1, 0 or 1.
        return (c > 0) - (c < 0);
    }
    const char* other = a != nullptr ? a : b;
    return other == nullptr || other[0] == 0 ? 0 : 1;
}

bool Test(uint8_t opcode, double d, double e) { return VM_CompareTest(opcode, d, e); }

// Texts are tested on the sign from CompareTexts, with no epsilon. An opcode outside the six cases
// is treated like VMO_SNE.
bool TestText(uint8_t opcode, int c)
{
    switch (opcode) {
    case VMO_SLT: return c < 0;
    case VMO_SLE: return c <= 0;
    case VMO_SEQ: return c == 0;
    case VMO_SNE: return c != 0;
    case VMO_SGE: return c >= 0;
    case VMO_SGT: return c > 0;
    default: return c != 0;
    }
}

// The subtraction is done in 128 bits before the conversion to double. The difference of INT64_MAX
// and -1 cannot overflow, and 2^53 + 1 against 2^53 gives 1.0, whereas converting them first would
// make them equal.
double ExactDifference(int64_t a, int64_t b)
{
    return double(static_cast<__int128>(a) - static_cast<__int128>(b));
}

// Both types keep their value in the operand's i, so VM_DoSet can compare them without conversion.
bool IsIntegerWord(int type) { return type == VMT_INT || type == VMT_BOOL; }

}  // namespace

// A variable on either side makes the result a variable. For two bare items the declared types are
// the resolved ones, so this agrees with the type Binary computes. A refused pair is given
// VMT_INT, which PlaceResult turns into a zeroed slot.
int VM_BinaryResultType(uint8_t opcode, int left, int right)
{
    if (left == VMT_VARIABLE || right == VMT_VARIABLE) return VMT_VARIABLE;
    int type = ResultType(opcode, left, right);
    return type == BAD ? VMT_INT : type;
}

// The handler chooses the rules and messages while the opcode in the word chooses the arithmetic,
// so the two must match: a dividing opcode needs a rule set with a divideMessage.
uint8_t* VM_DoAdd(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context) { return Binary(word, sp, context, ADD); }
uint8_t* VM_DoSub(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context) { return Binary(word, sp, context, SUB); }
uint8_t* VM_DoMul(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context) { return Binary(word, sp, context, MUL); }
uint8_t* VM_DoDiv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context) { return Binary(word, sp, context, DIV); }
uint8_t* VM_DoRem(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context) { return Binary(word, sp, context, REM); }
uint8_t* VM_DoMod(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context) { return Binary(word, sp, context, MOD); }
uint8_t* VM_DoAnd(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context) { return Binary(word, sp, context, AND); }
uint8_t* VM_DoOr(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context) { return Binary(word, sp, context, OR); }
uint8_t* VM_DoXor(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context) { return Binary(word, sp, context, XOR); }
uint8_t* VM_DoShl(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context) { return Binary(word, sp, context, SHL); }
uint8_t* VM_DoShr(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context) { return Binary(word, sp, context, SHR); }

// Whatever the operands are, the result is one bare slot holding a 32-bit 0 or 1. Most pairs are
// reduced to a difference that is tested against g_MathEpsilon.
uint8_t* VM_DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context)
{
    uint8_t opcode = VMWord_Opcode(word);
    // Comparisons of reals and 32-bit integers (bare or in variables) skip the operand records.
    {
        double b, a;
        int rightSize, leftSize;
        int rightType = VMWord_Type1(word), leftType = VMWord_Type2(word);
        if (QuickReal(sp, rightType, &b, &rightSize) && QuickReal(sp + rightSize, leftType, &a, &leftSize)) {
            double difference = rightType == VMT_INT && leftType == VMT_INT
                                    ? ExactDifference(int64_t(a), int64_t(b))
                                    : a - b;
            // The result slot ends where the left operand ended. With two bare operands that is
            // the left operand's own slot.
            uint8_t* p = sp + rightSize + leftSize - VM_SLOT;
            std::memset(p, 0, VM_SLOT);
            VM_Store<int32_t>(p, Test(opcode, difference, g_MathEpsilon) ? 1 : 0);
            return p;
        }
    }
    Operand r, l;
    uint8_t* p = sp;
    p += ReadOperand(p, VMWord_Type1(word), &r, context, SET_RULES);
    p += ReadOperand(p, VMWord_Type2(word), &l, context, SET_RULES);
    p -= VM_SLOT;
    // This overwrites the end of the left item, so it has to follow both reads.
    std::memset(p, 0, VM_SLOT);
    double e = g_MathEpsilon;
    bool result = false;
    bool compared = true;
    int lt = l.type, rt = r.type;
    // A BAD operand gives 0 without the invalid comparison message; a refused variable has already
    // been reported by ReadOperand.
    if (lt == BAD || rt == BAD) {
        compared = false;
    } else if (lt == UNDEFINED && rt == UNDEFINED) {
        // Two undefined values are compared by their payloads, so equal payloads make them equal.
        result = Test(opcode, double(int64_t(l.i) - int64_t(r.i)), e);
    } else if (lt == UNDEFINED || rt == UNDEFINED) {
        // Undefined against a defined value is unequal and has no order: VMO_SNE is true and the
        // other tests are false.
        result = opcode == VMO_SNE;
    } else if (IsNumber(lt) && IsNumber(rt)) {
        if (lt == VMT_DOUBLE || rt == VMT_DOUBLE) {
            result = Test(opcode, AsDouble(l) - AsDouble(r), e);
        } else {
            result = Test(opcode, ExactDifference(AsInt64(l), AsInt64(r)), e);
        }
    } else if ((lt == VMT_BOOL && IsIntegerWord(rt)) || (rt == VMT_BOOL && IsIntegerWord(lt))) {
        // The stored numbers are compared as they are, so true, held as 1, is not equal to the
        // integer 2. The 64-bit subtraction cannot overflow.
        result = Test(opcode, double(int64_t(l.i) - int64_t(r.i)), e);
    } else if ((lt == VMT_BOOL && rt == VMT_DOUBLE) || (lt == VMT_DOUBLE && rt == VMT_BOOL)) {
        double left = lt == VMT_BOOL ? double(l.i) : l.d;
        double right = rt == VMT_BOOL ? double(r.i) : r.d;
        // The difference is made a 32-bit integer before the test, so a fraction lost in that
        // conversion does not count as a difference.
        result = Test(opcode, double(Real_ToInt32(left - right)), e);
    } else if ((lt == VMT_BOOL && rt == VMT_STRING) || (lt == VMT_STRING && rt == VMT_BOOL)) {
        // A text counts as 1 when its pointer is not null, whatever it says, so even the text
        // "false" equals true here.
        int64_t left = lt == VMT_BOOL ? l.i : (l.s != nullptr ? 1 : 0);
        int64_t right = rt == VMT_BOOL ? r.i : (r.s != nullptr ? 1 : 0);
        result = Test(opcode, double(left - right), e);
    } else if (lt == VMT_STRING && rt == VMT_STRING) {
        result = TestText(opcode, CompareTexts(l.s, r.s));
    } else {
        compared = false;
    }
    if (!compared && lt != BAD && rt != BAD) VMError(context, "DoSet :: Invalid comparison type");
    // When both operands hold the same block it must be released once, so the right one gives it
    // up.
    if (l.type == VMT_STRING && r.type == VMT_STRING && l.s == r.s) r.s = nullptr;
    FreeOperand(&l);
    FreeOperand(&r);
    VM_Store<int32_t>(p, result ? 1 : 0);
    return p;
}

// ---------------------------------------------------------------------------------------------------
// Negation and complement, in place
// ---------------------------------------------------------------------------------------------------

uint8_t* VM_DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context)
{
    // The item keeps its type and its place, so sp is returned unchanged. After a message the item
    // stays as it was, and a text is not released.
    switch (VMWord_Type1(word)) {
    case VMT_DOUBLE: VM_Store<double>(sp, -VM_Load<double>(sp)); break;
    case VMT_FLOAT: VM_Store<float>(sp, -VM_Load<float>(sp)); break;
    case VMT_INT:
    // Subtracting from an unsigned zero wraps instead of overflowing, so INT32_MIN stays
    // INT32_MIN. A bool is negated as a number: 1 becomes -1.
    case VMT_BOOL: VM_Store<int32_t>(sp, int32_t(0u - VM_Load<uint32_t>(sp))); break;
    case VMT_LONG: VM_Store<int64_t>(sp, int64_t(0ull - VM_Load<uint64_t>(sp))); break;
    case VMT_STRING: VMError(context, "DoNeg :: Execution Engine - Cannot operate on string type"); break;
    case VMT_VARIABLE: {
        Value* v = VM_ValueAt(sp);
        switch (v->kind) {
        case VALUE_REAL: v->real = -v->real; break;
        case VALUE_INT32: v->i32 = int32_t(0u - uint32_t(v->i32)); break;
        case VALUE_INT64: v->i64 = int64_t(0ull - uint64_t(v->i64)); break;
        case VALUE_STRING: VMError(context, "DoNeg :: Execution Engine - Cannot operate on string type"); break;
        case VALUE_ARRAY: VMError(context, "%s", ARRAY); break;
        case VALUE_UNDEFINED: VMError(context, "%s", UNDEFINED_VALUE); break;
        case VALUE_PTR: VMError(context, "%s", POINTER); break;
        default: VMError(context, "%s", MALFORMED); break;
        }
        break;
    }
    default: break;
    }
    return sp;
}

uint8_t* VM_DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context)
{
    switch (VMWord_Type1(word)) {
    // A real is complemented as a 64-bit integer and turned back: 5.0 gives -6.0. A float takes
    // the same route through 32 bits.
    case VMT_DOUBLE: VM_Store<double>(sp, double(~Real_ToInt64(VM_Load<double>(sp)))); break;
    case VMT_FLOAT: VM_Store<float>(sp, float(~Real_ToInt32(double(VM_Load<float>(sp))))); break;
    case VMT_INT: VM_Store<int32_t>(sp, ~VM_Load<int32_t>(sp)); break;
    case VMT_LONG: VM_Store<int64_t>(sp, ~VM_Load<int64_t>(sp)); break;
    // For a bool this is a logical not, since ~1 would be -2 and still count as true.
    case VMT_BOOL: VM_Store<int32_t>(sp, VM_Load<int32_t>(sp) == 0 ? 1 : 0); break;
    case VMT_STRING: VMError(context, "DoNot :: Execution Engine - Cannot operate on string type"); break;
    case VMT_VARIABLE: {
        Value* v = VM_ValueAt(sp);
        switch (v->kind) {
        case VALUE_REAL: v->real = double(~Real_ToInt64(v->real)); break;
        case VALUE_INT32: v->i32 = ~v->i32; break;
        case VALUE_INT64: v->i64 = ~v->i64; break;
        case VALUE_STRING: VMError(context, "DoNot :: Execution Engine - Cannot operate on string type"); break;
        case VALUE_ARRAY: VMError(context, "%s", ARRAY); break;
        // Undefined values and pointers have no case of their own here and get this message too.
        default: VMError(context, "%s", MALFORMED); break;
        }
        break;
    }
    default: break;
    }
    return sp;
}

// ---------------------------------------------------------------------------------------------------
// Conversion
// ---------------------------------------------------------------------------------------------------

namespace {

// An undefined variable converts as a bool made from its payload, so a payload of 0 gives 0 as a
// number and "false" as a text.
const VariableRules CONV_RULES{nullptr, nullptr, VMT_BOOL, POINTER, MALFORMED};

// A number's text in a new block of exactly its length.
char* FormatNumber(const Operand& o)
{
    // The longest integer text, that of INT64_MIN, has 20 characters, so the buffer leaves ample
    // room.
    char buffer[64];
    switch (o.type) {
    // %g keeps six significant digits and drops trailing zeros: 2.0 gives "2", 1234567.0 gives
    // "1.23457e+06".
    case VMT_DOUBLE: std::snprintf(buffer, sizeof buffer, "%g", o.d); break;
    case VMT_FLOAT: std::snprintf(buffer, sizeof buffer, "%g", double(o.f)); break;
    case VMT_INT: std::snprintf(buffer, sizeof buffer, "%d", o.i); break;
    case VMT_LONG: std::snprintf(buffer, sizeof buffer, "%" PRId64, o.l); break;
    case VMT_BOOL: std::snprintf(buffer, sizeof buffer, "%s", o.i != 0 ? "true" : "false"); break;
    default: buffer[0] = 0; break;
    }
    return CopyText(buffer);
}

// Leading spaces are skipped and reading stops at the first character that is not a digit: "12ab"
// gives 12 and "abc" gives 0. Values out of range are clamped, so "3000000000" gives 2147483647.
int32_t TextToInt32(const char* text)
{
    long long n = std::strtoll(text, nullptr, 10);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return int32_t(n);
}

// The source as the target type; a string source stays owned by the caller.
Operand Convert(const Operand& s, int target)
{
    Operand out = MakeResult(target);
    // The default branches of the inner switches handle a text source. A null text is read as an
    // empty one, which gives 0 or false.
    const char* text = s.type == VMT_STRING && s.s != nullptr ? s.s : "";
    switch (target) {
    case VMT_DOUBLE:
        switch (s.type) {
        case VMT_DOUBLE: out.d = s.d; break;
        case VMT_FLOAT: out.d = s.f; break;
        case VMT_INT: out.d = s.i; break;
        case VMT_LONG: out.d = double(s.l); break;
        case VMT_BOOL: out.d = s.i != 0 ? 1.0 : 0.0; break;
        default: out.d = std::atof(text); break;
        }
        break;
    case VMT_FLOAT:
        switch (s.type) {
        case VMT_DOUBLE: out.f = float(s.d); break;
        case VMT_FLOAT: out.f = s.f; break;
        case VMT_INT: out.f = float(s.i); break;
        case VMT_LONG: out.f = float(s.l); break;
        case VMT_BOOL: out.f = s.i != 0 ? 1.0f : 0.0f; break;
        default: out.f = float(std::atof(text)); break;
        }
        break;
    case VMT_INT:
        switch (s.type) {
        case VMT_DOUBLE: out.i = Real_ToInt32(s.d); break;
        case VMT_FLOAT: out.i = Real_ToInt32(double(s.f)); break;
        case VMT_INT: out.i = s.i; break;
        // The low 32 bits are kept, without clamping: 4294967297 becomes 1.
        case VMT_LONG: out.i = int32_t(uint32_t(uint64_t(s.l))); break;
        case VMT_BOOL: out.i = s.i != 0 ? 1 : 0; break;
        default: out.i = TextToInt32(text); break;
        }
        break;
    case VMT_LONG:
        switch (s.type) {
        case VMT_DOUBLE: out.l = Real_ToInt64(s.d); break;
        case VMT_FLOAT: out.l = Real_ToInt64(double(s.f)); break;
        case VMT_INT: out.l = s.i; break;
        case VMT_LONG: out.l = s.l; break;
        case VMT_BOOL: out.l = s.i != 0 ? 1 : 0; break;
        default: out.l = TextToInt32(text); break;
        }
        break;
    case VMT_BOOL:
        switch (s.type) {
        // A real is true above 0.5, so 0.5 itself and negative numbers are false. Integers follow
        // the same idea below: they are true when greater than 0.
        case VMT_DOUBLE: out.i = s.d > 0.5 ? 1 : 0; break;
        case VMT_FLOAT: out.i = s.f > 0.5f ? 1 : 0; break;
        case VMT_INT: out.i = s.i > 0 ? 1 : 0; break;
        case VMT_LONG: out.i = s.l > 0 ? 1 : 0; break;
        case VMT_BOOL: out.i = s.i != 0 ? 1 : 0; break;
        // The match is exact and case-sensitive: "true" is true, while "True" and "1" are false.
        default: out.i = std::strcmp(text, "true") == 0 ? 1 : 0; break;
        }
        break;
    // VM_DoConv handles a text source with a text target itself, so the source here is a number or
    // a bool.
    case VMT_STRING: out.s = FormatNumber(s); break;
    default: out.type = BAD; break;
    }
    return out;
}

}  // namespace

uint8_t* VM_DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* context)
{
    int source = VMWord_Type1(word), target = VMWord_Type2(word);
    if (source > VMT_STRING || target > VMT_STRING) {
        VMError(context, "DoConv :: Execution Error");
        // Nothing is converted, but the stack pointer moves by the difference in item sizes, so
        // the stack depth is what it would be after a conversion.
        return sp + VM_ItemSize(source) - VM_ItemSize(target);
    }
    // The common conversion: a real (bare or in a variable) to a 32-bit integer, as for an array index.
    if (target == VMT_INT && (source == VMT_DOUBLE || source == VMT_VARIABLE)) {
        double d;
        int size;
        // A variable that does not hold a real fails here with the stack untouched and goes on to
        // the general path.
        if (QuickReal(sp, source, &d, &size)) {
            // The slot ends where the source item ended, so converting a variable also gives back
            // the rest of its room.
            uint8_t* p = sp + size - VM_SLOT;
            std::memset(p, 0, VM_SLOT);
            VM_Store<int32_t>(p, Real_ToInt32(d));
            return p;
        }
    }
    Operand s;
    uint8_t* p = sp + ReadOperand(sp, source, &s, context, CONV_RULES);
    Operand out;
    bool asValue = target == VMT_VARIABLE;
    if (s.type == BAD) {
        out = MakeResult(BAD);
    } else if (s.type == VMT_STRING && (target == VMT_STRING || target == VMT_VARIABLE)) {
        // A string item passes as it is; a string variable's text moves; to a variable the text is copied.
        out = MakeResult(VMT_STRING);
        out.s = target == VMT_VARIABLE ? (s.s != nullptr ? String_Duplicate(s.s) : nullptr) : s.s;
        if (target == VMT_VARIABLE) FreeOperand(&s);
        // The text has been handed over or already released, so the source operand is made empty
        // and can no longer lead to a second release.
        s.s = nullptr;
        s.type = BAD;
    } else {
        // Numbers and bools become a real when the target is a variable, so a 64-bit integer
        // beyond 2^53 may be rounded. A text source reaches this branch for a number or bool
        // target and is released after it has been parsed.
        out = Convert(s, asValue ? VMT_DOUBLE : target);
        FreeOperand(&s);
    }
    if (asValue && out.type == VMT_STRING && out.s == nullptr) {
        p -= sizeof(Value);
        Value* v = new (p) Value();
        v->kind = VALUE_STRING;
        return p;
    }
    return PlaceResult(p, asValue, target, out);
}
