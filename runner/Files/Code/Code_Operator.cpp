// Code_Operator: the tree operators of the run-time compiler. Only reals and strings take part.
#include "Files/Code/Code_Operator.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Value_Operators.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

namespace {

// Rounded to the nearest integer, halves to even, as a signed 32-bit integer.
int32_t Round(double d)
{
    // Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
    // 4.
    return Real_ToInt32(std::nearbyint(d));
}

// A real counts as true from 0.5 up, so 0.4, negative numbers and NaN are false.
bool Truth(double d) { return d >= 0.5; }

// Returns false so that an operator can record its error and leave in one statement.
bool Fail(CCode* code, int position, const char* message)
{
    Code_SetCompileError(code, position, message);
    return false;
}

// Returns a newly allocated text that the caller must take over; a null text counts as empty.
char* Repeat(const char* text, int32_t count)
{
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (count <= 0 || length == 0) count = 0;
    // A repetition longer than any text block can hold gives the empty text.
    if (double(length) * count > double(STRING_RESULT_LIMIT)) count = 0;
    // The extra byte holds the terminating zero, so a count of 0 still gives a valid empty text.
    char* out = static_cast<char*>(MemoryManager::Alloc(uint32_t(length * size_t(count) + 1), __FILE__, __LINE__, false));
    for (int32_t k = 0; k < count; ++k) std::memcpy(out + k * length, text, length);
    out[length * size_t(count)] = 0;
    return out;
}

}  // namespace

// The result replaces the operand in place; on failure the operand is left as it was.
bool Code_Operator_Unary(CCode* code, int position, int op, Value* operand)
{
    if (!Value_IsReal(operand)) return Fail(code, position, "Wrong type of arguments to unary operator.");
    double d = operand->real;
    switch (op) {
    case 203: operand->real = Truth(d) ? 0.0 : 1.0; return true;
    case 210: return true;
    case 211: operand->real = -d; return true;
    // The operand is rounded before its bits are inverted: 2.5 becomes 2, then -3.
    case 220: operand->real = double(~Round(d)); return true;
    default: return Fail(code, position, "Internal error: unknown unary operator.");
    }
}

// The result replaces the left operand and the right one is only read. Each failure returns before
// left is changed.
bool Code_Operator_Binary(CCode* code, int position, int op, Value* left, const Value* right)
{
    bool reals = Value_IsReal(left) && Value_IsReal(right);
    double a = left->real, b = right->real;
    switch (op) {
    case 201:
    case 202:
    case 216: {
        if (!reals) {
            return Fail(code, position, op == 201 ? "Wrong type of arguments for &&." : op == 202 ? "Wrong type of arguments for ||."
                                                                                               : "Wrong type of arguments for ^^.");
        }
        // Both operands have been evaluated by now, so nothing is skipped here; cutting evaluation
        // short would have to happen in the caller.
        bool result = op == 201 ? (Truth(a) && Truth(b)) : op == 202 ? (Truth(a) || Truth(b)) : (Truth(a) != Truth(b));
        left->real = result ? 1.0 : 0.0;
        return true;
    }
    case 210:
        if (reals) {
            left->real = a + b;
            return true;
        }
        if (Value_IsString(left) && Value_IsString(right)) {
            // The joined text is complete before the call replaces left's value, so left's old
            // text can still be read while joining.
            Value_SetStringOwned(left, String_Add(left->str != nullptr ? left->str : "", right->str != nullptr ? right->str : ""));
            return true;
        }
        return Fail(code, position, "Wrong type of arguments to +.");
    case 211:
        if (!reals) return Fail(code, position, "Wrong type of arguments to -.");
        left->real = a - b;
        return true;
    case 212:
        if (reals) {
            left->real = a * b;
            return true;
        }
        // Only a real on the left repeats a string: 3 * "ab" gives "ababab", while "ab" * 3 is an
        // error.
        if (Value_IsReal(left) && Value_IsString(right)) {
            Value_SetStringOwned(left, Repeat(right->str, Round(a)));
            return true;
        }
        return Fail(code, position, "Wrong type of arguments to *.");
    case 213:
        if (!reals) return Fail(code, position, "Wrong type of arguments to /.");
        if (b == 0) return Fail(code, position, "Division by 0.");
        left->real = a / b;
        return true;
    case 214: {
        if (!reals) return Fail(code, position, "Wrong type of arguments to div.");
        if (b == 0) return Fail(code, position, "Division by 0.");
        // Both operands lose their fractions before dividing: 7.9 div 2.9 is 7 / 2 = 3. A divisor
        // such as 0.5 passes the zero test above yet becomes 0 here, so it is caught again below,
        // as integer division by 0 is undefined.
        int32_t x = Real_ToInt32(a), y = Real_ToInt32(b);
        // A divisor that truncates to 0, and the one overflowing quotient, give 0 and the smallest integer.
        left->real = y == 0 ? 0.0 : (x == INT32_MIN && y == -1) ? double(INT32_MIN) : double(x / y);
        return true;
    }
    case 215: {
        if (!reals) return Fail(code, position, "Wrong type of arguments to mod.");
        if (b == 0) return Fail(code, position, "Modulo by 0.");
        // A quotient past the 32-bit range would truncate to the smallest integer, and left - q x right
        // would be no remainder at all: there the remainder is taken whole (same sign as the left operand).
        double quotient = a / b;
        // The bounds are those within which truncation still fits 32 bits. They are written as a
        // negated range so that a NaN quotient also goes to fmod.
        if (std::isfinite(a) && !(quotient > -2147483649.0 && quotient < 2147483648.0)) {
            left->real = std::fmod(a, b);
            return true;
        }
        int32_t q = Real_ToInt32(quotient);
        // The quotient is truncated toward zero, so the remainder takes the left operand's sign:
        // -7 mod 3 has q = -2 and gives -1. Fractions survive: 7.5 mod 2 is 1.5.
        left->real = a - q * b;
        return true;
    }
    case 217:
    case 218:
    case 219: {
        if (!reals) {
            return Fail(code, position, op == 217 ? "Wrong type of arguments for |." : op == 218 ? "Wrong type of arguments for &."
                                                                                             : "Wrong type of arguments for ^.");
        }
        // Bitwise operators round their operands, where div truncates them: 2.5 | 1 is 2 | 1 = 3.
        int32_t x = Round(a), y = Round(b);
        left->real = op == 217 ? (x | y) : op == 218 ? (x & y) : (x ^ y);
        return true;
    }
    case 221:
    case 222: {
        if (!reals) return Fail(code, position, op == 221 ? "Wrong type of arguments for <<." : "Wrong type of arguments for >>.");
        int32_t x = Round(a);
        // Only the low five bits count, as shifting a 32-bit integer by 32 or more is undefined:
        // 33 shifts by 1 and -1 by 31.
        unsigned count = unsigned(Round(b)) & 31;
        // The left shift is done unsigned to avoid signed overflow, then read back as signed: 1 <<
        // 31 gives -2147483648. The right shift keeps the sign: -8 >> 1 is -4.
        left->real = op == 221 ? double(int32_t(uint32_t(x) << count)) : double(x >> count);
        return true;
    }
    case 204: case 205: case 206: case 207: case 208: case 209: case 101: {
        if (Value_GetKind(left) != Value_GetKind(right)) return Fail(code, position, "Cannot compare arguments.");
        double d;
        if (Value_IsString(left)) {
            // Only the sign of the result matters. Strings compare byte by byte, so "Z" comes
            // before "a".
            d = std::strcmp(left->str != nullptr ? left->str : "", right->str != nullptr ? right->str : "");
        } else {
            d = a - b;
        }
        bool result;
        switch (op) {
        case 204: result = d < 0; break;
        case 205: result = d <= 0; break;
        // Written as the negation of equality, so a NaN difference counts as unequal while the
        // other comparisons give false.
        case 207: result = !(d == 0); break;
        case 208: result = d >= 0; break;
        case 209: result = d > 0; break;
        // Operators 206 and 101 both land here and test equality.
        default: result = d == 0; break;
        }
        // Left may hold a string, so its value is released before the real overwrites it; the
        // comparison no longer needs the text.
        Value_Free(left);
        *left = Value_MakeReal(result ? 1.0 : 0.0);
        return true;
    }
    default: return Fail(code, position, "Internal error: unknown binary operator.");
    }
}
