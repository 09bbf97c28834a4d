// VM_Threaded: the bytecode machine's fast path. Checked bytecode is translated once into an array of
// decoded instructions, each carrying the address of the code that runs it (direct threading through
// computed goto), its decoded operand, its jump target and the byte offsets it stands for. The program
// counter lives in a local; local variables are resolved to numbered slots when the code is prepared and
// found once per frame; numbers in variables and on the stack are read and written without copies,
// reference counts or the generic operator routine. Script calls and returns open and close their frames
// here and go on in the callee or the caller, and builtin calls run here, each through the same steps as
// the general call. Everything else (strings, arrays, with-blocks, errors) runs through the same handlers
// as the dispatch loop, with the context brought up to date before and read back after, so the stack, the
// values and every message stay what the handlers make.
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Frames.h"
#include "Files/Code/VM_Handlers.h"
#include "Files/Debug/Profiler.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int HEADROOM = 1024;
// Locals of one code object that are found once per frame; others are looked up at each access.
constexpr int CACHED_LOCALS = 64;

enum EKind : uint8_t {
    K_SLOW,        // through the handler table
    K_PUSH8,       // an 8-byte constant
    K_PUSH4,       // a 4-byte constant or the immediate
    K_PUSHLOCAL,   // push.v of a local (target -7 in the immediate, no index)
    K_PUSHSELF,    // push.v of one of self's own variables (target -1, or -6 when not global; no index) or of
                   // other's (target -2)
    K_POPLOCAL,    // pop.v.X into a local, X double, int or variable
    K_POPSELF,     // pop.v.X into one of self's own variables
    K_ARITH,       // + - * / div mod of numbers
    K_IARITH,      // + - * of two 32-bit integers
    K_COMPARE,     // a comparison of numbers
    K_COMPAREJUMP, // a comparison of numbers and the conditional jump after it
    K_B,
    K_BT,
    K_BF,
    K_CONVTOINT,   // conv of a double or a variable to a 32-bit integer
    K_CONVTOVAR,   // conv of a double or an integer to a variable
    K_POPZ,
    K_END,
    K_DUPV,        // dup.v of one real value
    K_PUSHELEM,    // push.v of an element of an array in a local or one of self's own variables
    K_POPELEM,     // pop.v.X of a number into such an element
    K_PUSHARG,     // push.v of argument0..argument15 of self
    // Fused sequences: the first op of the sequence carries the fused kind, the ops after it keep their
    // own, so that a jump into the middle of a sequence or a fall back to the first op's own kind (its
    // base kind) runs them one at a time.
    K_LCARITH,      // push.v local, push an integer constant, + - * / div mod
    K_LCARITHSTORE, // the same and pop.v.v into a local
    K_LCCJUMP,      // push.v local, push an integer constant, a comparison and its conditional jump
    K_DUPCJUMP,     // dup.v, push an integer constant, a comparison and its conditional jump
    K_CARITH,       // push an integer constant, + - * / div mod of the value beneath and it
    K_ARITHVV,      // + - * / div mod of two values
    K_ARITHVVSTORE, // the same and pop.v.v into a local
    K_CALLSCRIPT,   // a call of a script by its id: the frame opens here and the callee runs on in this loop
    K_CALLEXECUTE,  // a call of script_execute: the same for the script its first argument names
    K_RET,          // ret: the frame closes here and the caller runs on in this loop
    K_RETARG,       // push.v of an argument and the ret after it
    K_CALLBUILTIN,  // a call of a builtin by its id
    K_PUSHCONSTVAR, // push an integer constant and its conversion to a variable
    K_PUSHLOCALINT, // push.v local and its conversion to a 32-bit integer (an array index)
    K_CIARITH,      // push an integer constant, + - * of the 32-bit integer beneath and it
    K_ELEMLOCAL,    // push an immediate target, push.v local and its conversion, then push.v or pop.v of the
                    // element of the target's array at that index
    K_PUSHSTR,      // push of a string constant
    K_ARGCARITH,    // push.v of an argument, push an integer constant, + - * / div mod
    K_ARGCCJUMP,    // push.v of an argument, push an integer constant, a comparison and its conditional jump
    K_ELEM2D,       // the two indices of an element from two locals (push.v local and its conversion, times
                    // the row stride, push.v local and its conversion, +) and the push.v or pop.v of it
    K_LLARITH,      // push.v local, push.v local, + - * / div mod of the two (and the pop.v.v into a local
                    // when the arithmetic op was fused with it)
    K_LARITH,       // push.v local, + - * / div mod of the value beneath and it (and the same pop)
    K_ELEM2DT,      // push of an immediate target and the two-index element of K_ELEM2D on it
    K_PUSHSTRVAR,   // push of a string constant and its conversion to a variable
    K_PUSHLOCALCALL, // push.v local as an argument of the builtin call after it (with at most one constant
                     // argument pushed between): a string is lent to the call rather than copied
    // Specialised forms of the fused ops above, one per operator (and per sense of the jump). They set only
    // an op's label: its kind stays the general fused kind, whose code they go to whenever their own
    // conditions fail.
    K_LCADD, K_LCSUB, K_LCMUL, K_LCDIV, K_LCMOD, K_LCREM,  // K_LCARITH
    K_LCSADD, K_LCSSUB, K_LCSMUL,                          // K_LCARITHSTORE
    K_LCSADDSELF, K_LCSSUBSELF,                            // the same into the local it read
    K_CADD, K_CSUB, K_CMUL, K_CDIV, K_CMOD, K_CREM,        // K_CARITH
    K_VVADD, K_VVSUB, K_VVMUL,                             // K_ARITHVV
    K_VVSADD, K_VVSSUB, K_VVSMUL,                          // K_ARITHVVSTORE
    K_LCJLT, K_LCJLE, K_LCJEQ, K_LCJNE, K_LCJGE, K_LCJGT,  // K_LCCJUMP, jumping when the test holds
    K_LCJLTF, K_LCJLEF, K_LCJEQF, K_LCJNEF, K_LCJGEF, K_LCJGTF, // the same, jumping when it fails
    K_DUPJEQ, K_DUPJNE, K_DUPJEQF, K_DUPJNEF,              // K_DUPCJUMP, the same two ways
    K_SWITCH,       // K_DUPCJUMP heading a chain of equality tests against consecutive integer constants
    K_LLADD, K_LLSUB, K_LLMUL, K_LLSADD, K_LLSSUB, K_LLSMUL, // K_LLARITH, pushing or storing the result
    K_LADD, K_LSUB, K_LMUL, K_LSADD, K_LSSUB, K_LSMUL,       // K_LARITH, the same
    K_STEPLT,       // K_LCSADDSELF whose jump leads to its local's test against a constant: i < c, out when false
    // Statements on array elements, each one op: the element is found and read or written in place, with
    // no item on the stack between the steps.
    K_ELEMACC,       // push.v local, the element push of K_ELEMLOCAL, + - * / div mod and the pop.v.v into a
                     // local (s += a[i])
    K_ELEM2DACC,     // the same with the element push of K_ELEM2DT (s += g[i, j])
    K_LLARITHELEM,   // K_LLARITH whose result the element pop of K_ELEMLOCAL stores (a[i] = x + y)
    K_LARITHELEM,    // K_LARITH whose result the element pop of K_ELEMLOCAL stores
    K_LLARITHELEM2D, // K_LLARITH whose result the element pop of K_ELEM2DT stores (g[i, j] = x + y)
    K_LARITHELEM2D,  // K_LARITH whose result the element pop of K_ELEM2DT stores
    K_LLLARITHELEM,  // K_LLARITH and the K_LARITHELEM after it (a[i] = x * y + z)
    K_LLLARITHELEM2D, // K_LLARITH and the K_LARITHELEM2D after it (g[i, j] = x * y + z)
    K_ARGARGARITH,   // push.v of two arguments and + - * / div mod of the two (and of the value beneath and
                     // the result when a second such op follows)
    K_PUSHBUILTIN,   // push.v of a builtin variable of self (target -1 or -6, no index) or of other (-2)
    K_POPENV,        // popenv through its handler; the jump back to the block's body goes to a known op
    K_LOGIC,         // and, or, xor of two bools
    // A condition of tests of locals against integer constants joined by || or by && and ending in a
    // conditional jump (see Chains): its first op carries K_CHAIN's label and goes to its first test. The
    // tests run as side ops past the end op, each jumping where its outcome decides the condition and going
    // on to the next test otherwise.
    K_CHAIN,
    K_TLT, K_TLE, K_TEQ, K_TNE, K_TGE, K_TGT,        // local against a constant, jumping when the test holds
    K_TLTF, K_TLEF, K_TEQF, K_TNEF, K_TGEF, K_TGTF,  // the same, jumping when it fails
    K_TMODEQ, K_TMODNE, K_TMODEQF, K_TMODNEF,        // local mod a constant against a constant, the same two ways
    K_TARITH, K_TARITHF,                             // local, an operator and a constant against a constant
    K_CSMOD, K_CSREM,  // K_CARITH of mod or div whose result the pop.v.v into a local after it stores
    // Arithmetic with a real constant (x * 0.5, x + 1.5), + - * only: the first op carries the fused kind
    // and, after Specialise, its operator's label; any other value runs the ops one at a time.
    K_LRARITH,      // push.v local, push a real constant, + - * (and the pop.v.v into a local after it)
    K_RARITH,       // push a real constant, + - * of the value beneath and it (and the same pop)
    K_LRADD, K_LRSUB, K_LRMUL, K_LRSADD, K_LRSSUB, K_LRSMUL, // K_LRARITH, pushing or storing the result
    K_RADD, K_RSUB, K_RMUL, K_RSADD, K_RSSUB, K_RSMUL,       // K_RARITH, the same
    // Whole statements of two operators on locals and constants, each one op that keeps its partial result
    // out of memory; the first op keeps its base kind (a push of a local), so that any value that is not a
    // real runs the steps one at a time. The operator of a constant is + - * (an integer or a real constant)
    // or / div mod (an integer other than 0 and -1); the operator of a local is + - *.
    // Each has a label per operator of the local: + - *.
    K_LCLADD, K_LCLSUB, K_LCLMUL,           // (a op c) op b: a local, a constant and its operator, a local and
                                            // its operator, pushed
    K_LCLSADD, K_LCLSSUB, K_LCLSMUL,        // the same stored into a local
    K_LCLMODADD, K_LCLMODSUB, K_LCLMODMUL,  // the same taken mod an integer constant and stored
                                            // (h = (h * 31 + i) mod 1000003)
    K_LCLDIVADD, K_LCLDIVSUB, K_LCLDIVMUL,  // the same taken div an integer constant and stored
    K_LLCADD, K_LLCSUB, K_LLCMUL,           // a op (b op c), pushed
    K_LLCSADD, K_LLCSSUB, K_LLCSMUL,        // the same stored into a local (q += h div 1000)
    K_LCC, K_LCCS,                          // (a op c) op d: a local and two constants, each with its operator,
                                            // pushed or stored into a local; d an integer
    K_LCR, K_LCRS,                          // the same, d a real (v = v * 1.0000001 + 0.25)
    K_VVDIV,                                // K_ARITHVV of /
    // Tests, steps and divisions whose other operand is a local in place of a constant: the local is read as
    // the op runs and must hold a real (and, as a divisor, one the constant forms would take), else the
    // general form runs.
    K_LLCJUMP,      // push.v local, push.v local, a comparison and its conditional jump (i < n)
    K_LLJLT, K_LLJLE, K_LLJEQ, K_LLJNE, K_LLJGE, K_LLJGT,        // K_LLCJUMP, jumping when the test holds
    K_LLJLTF, K_LLJLEF, K_LLJEQF, K_LLJNEF, K_LLJGEF, K_LLJGTF,  // the same, jumping when it fails
    K_STEPLTL,      // K_LCSADDSELF whose jump leads to its local's test against another local: i < n, out when false
    K_LLDIVIDE, K_LLSDIVIDE, // K_LLARITH of / div mod, the result pushed or stored into a local
    K_LDIVIDE, K_LSDIVIDE,   // K_LARITH of / div mod, the same
    K_TLOCAL, K_TLOCALF,     // a chain's test with a local in place of a constant (i < n, i mod a == 0), the same two
                             // ways, read from the test's own steps
    K_TLLLT, K_TLLLE, K_TLLEQ, K_TLLNE, K_TLLGE, K_TLLGT,        // a chain's test of a local against a local
    K_TLLLTF, K_TLLLEF, K_TLLEQF, K_TLLNEF, K_TLLGEF, K_TLLGTF,  // the same, jumping when it fails
    K_TLMODEQ, K_TLMODNE, K_TLMODEQF, K_TLMODNEF,  // a local mod a local against a constant, the same two ways
    // Whole statements of locals alone under two operators, as K_LCLADD and K_LLCADD are with a constant: the
    // first operator any (/ div mod by a divisor the constant forms take), the second + - *, with a label per
    // second operator.
    K_LLLADD, K_LLLSUB, K_LLLMUL,           // (a op b) op c, pushed
    K_LLLSADD, K_LLLSSUB, K_LLLSMUL,        // the same stored into a local
    K_LLLMODADD, K_LLLMODSUB, K_LLLMODMUL,  // the same taken mod a local and stored (h = (h * m + i) mod p)
    K_LLLDIVADD, K_LLLDIVSUB, K_LLLDIVMUL,  // the same taken div a local and stored
    K_LLLRADD, K_LLLRSUB, K_LLLRMUL,        // a op (b op c), pushed
    K_LLLRSADD, K_LLLRSSUB, K_LLLRSMUL,     // the same stored into a local (q += h div d)
    // Specialised forms of K_ARGCCJUMP and K_ARGCARITH (a script's test and step of its argument: n < 2,
    // n - 1), as those of K_LCCJUMP and K_LCARITH are.
    K_ARGJLT, K_ARGJLE, K_ARGJEQ, K_ARGJNE, K_ARGJGE, K_ARGJGT,        // jumping when the test holds
    K_ARGJLTF, K_ARGJLEF, K_ARGJEQF, K_ARGJNEF, K_ARGJGEF, K_ARGJGTF,  // the same, jumping when it fails
    K_ARGCADD, K_ARGCSUB, K_ARGCMUL,
    // A call of a builtin of one number that has a real form (sqrt, floor, sin, ...), as a label of
    // K_CALLBUILTIN, and the push of a local right before it as a label of K_PUSHLOCALCALL: with a real
    // argument the answer replaces it on the stack without a call of the routine.
    K_CALLREAL, K_LOCALREAL,
    K_CALLSCRIPT1, K_CALLSCRIPT3,  // K_CALLSCRIPT of one and of three arguments
    // A call of a builtin that has a form for real arguments (ds_list_add, ds_map_find_value, ...), as a label
    // of K_CALLBUILTIN: with every argument a real the form answers without a call of the routine. The second
    // is the same call whose answer the popz after it drops.
    K_CALLREALS, K_CALLREALSDROP,
    // The pushes of locals right before such a call, as a label of the first: the push of its first argument
    // (a K_PUSHLOCALCALL), or the pushes of its first two (a K_PUSHLOCAL and that K_PUSHLOCALCALL). With the
    // locals reals the call follows in the same op.
    K_LOCALREALS1, K_LOCALREALS2,
    K_COUNT
};
static_assert(K_ARGJLTF - K_ARGJLT == K_LCJLTF - K_LCJLT, "the compare-and-jump groups have one layout");

}  // namespace

struct SSlotCache;

namespace {

struct SVMOp {
    const void* label;
    uint32_t word;
    uint8_t kind;
    uint8_t baseKind;   // the kind the op runs as when its fused form must fall back
    uint8_t opcode;
    uint8_t rightType;  // first type
    uint8_t leftType;   // second type
    int32_t pc;         // byte offset of the instruction
    int32_t next;       // byte offset of the instruction after it
    int32_t target;     // op index of a jump target; a local's slot number; the value type of a pop
    int32_t id;         // variable id
    union {
        double d;
        int64_t l;
        int32_t i;
        uint8_t bytes[8];
        CCode* callee;  // a script call's: the code it found last, under the scripts' generation in target
    } k;
    const uint8_t* operand;
    union {
        // Where a specialised op goes on: a compare-and-jump's jump target (else it goes on after its jump),
        // the op after a store (or the target of the jump there), the op after a switch chain.
        SVMOp* jump;
        // A script call's: the prepared form of the code it found last (null until its first call), good while
        // it is still that code's form.
        SVMPrepared* calleeForm;
        // An element push or pop's: its own entry among the caches, for the element statements.
        SSlotCache* cache;
    };
};

}  // namespace

// The slot that an op last found for its variable in one list; good while the variable services' slot
// epoch is the one it was found under.
struct SSlotCache {
    CVariableList* list;
    SVariableSlot* slot;
    uint64_t epoch;
};

struct SVMPrepared {
    const uint8_t* data;  // the code it was made from
    int32_t size;
    int32_t count;
    SVMOp* ops;           // count + 1, the last one the end
    SSlotCache* caches;   // one per op: the slot of the variable of a self, other or element access
    int32_t* index;       // per code word: the op that starts there, or -1
    int32_t localCount;
    // Some instruction may read or write a local variable (target -7 or -8, or a target from the stack);
    // a frame of code that cannot runs with the shared empty list (VM_NoLocals).
    bool usesLocals;
};

void VM_FreePrepared(SVMPrepared* prepared)
{
    if (prepared == nullptr) return;
    MemoryManager::Free(prepared->ops);
    MemoryManager::Free(prepared->caches);
    MemoryManager::Free(prepared->index);
    MemoryManager::Free(prepared);
}

namespace {

// The cache of local slots (one array per run of the threaded form) holds the running frame's slots.
// A call that opens a frame with cached locals, and every other change of the locals it caches for,
// takes a new mark; a call record keeps the mark of its call, and when the frame closes with the mark
// unchanged nothing has written the cache since, so the caller's entries are still its own.
uint64_t s_SlotMark = 1;

bool IsNumberItem(int type) { return type == VMT_DOUBLE || type == VMT_INT || type == VMT_VARIABLE; }

// An indexed reference to a script's own variable that may be one of the locals or self's: its target
// comes from the stack, or is the locals or self in the immediate.
bool IsElementReference(uint32_t reference, int32_t immediateTarget)
{
    if ((reference & VM_VAR_NO_INDEX) || (reference & VM_VAR_INSTANCE_ID)) return false;
    if ((reference & VM_VAR_ID_MASK) < uint32_t(VARIABLE_ID_BUILTIN_LIMIT)) return false;
    if (!(reference & VM_VAR_TARGET_IMMEDIATE)) return true;
    return immediateTarget == -7 || immediateTarget == -1 || immediateTarget == -6;
}

// The argument slot that the builtin variable reads (argument0 to argument15), or -1.
int32_t ArgumentSlot(int32_t id)
{
    if (id < 0 || id >= VARIABLE_ID_BUILTIN_LIMIT) return -1;
    const char* name = Variable_GetBuiltinName(id);
    if (std::strncmp(name, "argument", 8) != 0) return -1;
    const char* digits = name + 8;
    if (digits[0] < '0' || digits[0] > '9') return -1;
    int32_t slot = digits[0] - '0';
    if (digits[1] != '\0') {
        if (digits[0] == '0' || digits[1] < '0' || digits[1] > '9' || digits[2] != '\0') return -1;
        slot = slot * 10 + (digits[1] - '0');
    }
    return slot < SCRIPT_ARGUMENT_SLOTS ? slot : -1;
}

// VM_RealToInt32 as one instruction where the processor's truncating conversion gives the same: it
// truncates toward zero, and NaN and reals outside the range give the smallest integer.
inline int32_t IndexOfReal(double d)
{
#if defined(__SSE2__)
    return _mm_cvttsd_si32(_mm_set_sd(d));
#else
    return VM_RealToInt32(d);
#endif
}

// The remainder (mod) of a real by an integer constant that is neither 0 nor -1, for a whole number in the
// 32-bit range, as VM_RealArithmetic computes it there; false for any other real. The truncating conversion
// gives the smallest integer for NaN and reals past the range, which then differ from the integer's real.
[[gnu::always_inline]] inline bool ModByConstant(double a, int32_t c, double* out)
{
    int32_t x = IndexOfReal(a);
    if (double(x) != a) return false;
    int32_t r = x % c;
    *out = r == 0 && x < 0 ? -0.0 : double(r);
    return true;
}

// The integer quotient (div) of a real by an integer constant that is neither 0 nor -1, for a real whose
// whole part is in the 32-bit range, as VM_RealArithmetic computes it there; false for any other real. The
// smallest integer is also what the conversion gives past the range: only then is the real looked at.
[[gnu::always_inline]] inline bool QuotientByConstant(double a, int32_t c, double* out)
{
    int32_t x = IndexOfReal(a);
    if (x == INT32_MIN && !(a > -2147483649.0 && a < -2147483647.0)) return false;
    *out = double(x / c);
    return true;
}

// / div mod of a real by a local's real as the general form computes them, where the divisor is one that
// the constant forms take (for div and mod a whole number in the 32-bit range other than 0 and -1); false
// for any other divisor, which the general form takes.
[[gnu::always_inline]] inline bool DivideByLocal(uint8_t opcode, double a, double b, double* out)
{
    if (opcode == VMO_DIV) {
        if (std::fabs(b) < 1e-10) return false;
        *out = a / b;
        return true;
    }
    int32_t c = IndexOfReal(b);
    if (double(c) != b || c == 0 || c == -1) return false;
    return opcode == VMO_MOD ? ModByConstant(a, c, out) : QuotientByConstant(a, c, out);
}

// The step of any operator on two locals' reals as the general form computes it, where a divisor is one the
// constant forms take; false for any other divisor.
[[gnu::always_inline]] inline bool LocalOperator(uint8_t opcode, double a, double b, double* out)
{
    switch (opcode) {
    case VMO_ADD: *out = a + b; return true;
    case VMO_SUB: *out = a - b; return true;
    case VMO_MUL: *out = a * b; return true;
    default: return DivideByLocal(opcode, a, b, out);
    }
}

// The step of an operator with a constant (c as a real, ci as an integer) as its specialised form computes it;
// false where that form would leave it to the general one (mod and div past the 32-bit range).
[[gnu::always_inline]] inline bool ConstantOperator(uint8_t opcode, double a, double c, int32_t ci, double* out)
{
    if (opcode == VMO_MUL) {
        *out = a * c;
        return true;
    }
    if (opcode == VMO_ADD) {
        *out = a + c;
        return true;
    }
    switch (opcode) {
    case VMO_SUB: *out = a - c; return true;
    case VMO_DIV: *out = a / c; return true;
    case VMO_MOD: return ModByConstant(a, ci, out);
    default: return QuotientByConstant(a, ci, out);
    }
}

// Gives the fused arithmetic and compare-and-jump ops the label of their form for their operator (and the
// sense of their jump), with the constant as a real and where the op goes on in the first op. Operators
// and constants that the specialised forms do not take (a divisor of 0 or -1, a comparison other than
// equality after dup) keep the general label.
void Specialise(SVMOp* ops, int32_t count, const void* const* labels)
{
    auto arith = [](uint8_t opcode) {
        switch (opcode) {
        case VMO_ADD: return 0;
        case VMO_SUB: return 1;
        case VMO_MUL: return 2;
        case VMO_DIV: return 3;
        case VMO_MOD: return 4;
        case VMO_REM: return 5;
        default: return -1;
        }
    };
    auto compare = [](uint8_t opcode) {
        switch (opcode) {
        case VMO_SLT: return 0;
        case VMO_SLE: return 1;
        case VMO_SEQ: return 2;
        case VMO_SNE: return 3;
        case VMO_SGE: return 4;
        case VMO_SGT: return 5;
        default: return -1;
        }
    };
    // Dividing operators take a constant other than 0 (which the general form reports) and -1.
    auto constantFits = [](int op, int32_t c) { return op < 3 || (c != 0 && c != -1); };
    // The label of a compare-and-jump's form: the one that jumps when the test holds, or its twin that
    // jumps when it fails (the same distance on in the kinds).
    auto jumpForm = [&](SVMOp& op, int32_t jumpIndex, int kind, int falseKind) {
        const SVMOp& jump = ops[jumpIndex];
        op.jump = ops + jump.target;
        op.label = labels[jump.kind == K_BT ? kind : falseKind];
    };
    for (int32_t i = 0; i < count; ++i) {
        SVMOp& op = ops[i];
        switch (op.kind) {
        case K_LCARITH:
        case K_LCARITHSTORE: {
            int a = arith(ops[i + 2].opcode);
            int32_t c = ops[i + 1].k.i;
            if (a < 0 || !constantFits(a, c)) break;
            op.k.d = double(c);
            if (op.kind == K_LCARITH) {
                op.label = labels[K_LCADD + a];
            } else if (a < 3) {
                // The step after the store, or the target of the jump there.
                int32_t next = i + 4;
                op.jump = ops + (ops[next].kind == K_B ? ops[next].target : next);
                bool self = ops[i + 3].target == op.target;
                op.label = labels[self && a < 2 ? K_LCSADDSELF + a : K_LCSADD + a];
            }
            break;
        }
        case K_CARITH: {
            int a = arith(ops[i + 1].opcode);
            if (a < 0 || !constantFits(a, op.k.i)) break;
            op.label = labels[K_CADD + a];
            // mod and div of a value and a constant, stored: h = (h * 31 + i) mod 1000003.
            bool store = i + 2 < count && ops[i + 2].kind == K_POPLOCAL && ops[i + 2].leftType == VMT_VARIABLE;
            if (store && a >= 4) op.label = labels[K_CSMOD + (a - 4)];
            break;
        }
        case K_LRARITH: {
            // The constant moves into the first op; a store goes on as K_LCSADD's does.
            int a = arith(ops[i + 2].opcode);
            op.k.d = ops[i + 1].k.d;
            bool store = i + 3 < count && ops[i + 3].kind == K_POPLOCAL && ops[i + 3].leftType == VMT_VARIABLE;
            if (store) {
                int32_t next = i + 4;
                op.jump = ops + (ops[next].kind == K_B ? ops[next].target : next);
            }
            op.label = labels[(store ? K_LRSADD : K_LRADD) + a];
            break;
        }
        case K_RARITH: {
            int a = arith(ops[i + 1].opcode);
            bool store = i + 2 < count && ops[i + 2].kind == K_POPLOCAL && ops[i + 2].leftType == VMT_VARIABLE;
            op.label = labels[(store ? K_RSADD : K_RADD) + a];
            break;
        }
        case K_CALLBUILTIN: {
            // A result that the popz after the call drops stays with the general call, which skips it.
            const SBuiltinFunction* function = Builtin_GetFunction(op.id);
            if (function != nullptr && function->reals != nullptr) {
                bool dropped = ops[i + 1].kind == K_POPZ && ops[i + 1].rightType == VMT_VARIABLE;
                op.label = labels[dropped ? K_CALLREALSDROP : K_CALLREALS];
                if (i < 1 || ops[i - 1].kind != K_PUSHLOCALCALL || ops[i - 1].k.i != 1) break;
                bool two = i >= 2 && ops[i - 2].kind == K_PUSHLOCAL && int32_t(op.word & 0xFFFF) >= 2;
                if (two) {
                    ops[i - 2].label = labels[K_LOCALREALS2];
                } else {
                    ops[i - 1].label = labels[K_LOCALREALS1];
                }
                break;
            }
            bool real = int32_t(op.word & 0xFFFF) == 1 && function != nullptr && function->real != nullptr &&
                        ops[i + 1].kind != K_POPZ;
            if (!real) break;
            op.label = labels[K_CALLREAL];
            if (i > 0 && ops[i - 1].kind == K_PUSHLOCALCALL && ops[i - 1].k.i == 1) ops[i - 1].label = labels[K_LOCALREAL];
            break;
        }
        case K_ARITHVV:
        case K_ARITHVVSTORE: {
            int a = arith(op.opcode);
            if (a >= 0 && a < 3) op.label = labels[(op.kind == K_ARITHVV ? K_VVADD : K_VVSADD) + a];
            if (a == 3 && op.kind == K_ARITHVV) op.label = labels[K_VVDIV];
            break;
        }
        case K_LLARITH:
        case K_LARITH: {
            // The arithmetic op follows the local pushes; fused with a store into a local, the form stores.
            const SVMOp& arithmetic = ops[i + (op.kind == K_LLARITH ? 2 : 1)];
            int a = arith(arithmetic.opcode);
            bool store = arithmetic.kind == K_ARITHVVSTORE;
            if (a >= 3 && a <= 5) {
                int first = op.kind == K_LLARITH ? K_LLDIVIDE : K_LDIVIDE;
                op.label = labels[first + (store ? 1 : 0)];
            }
            if (a < 0 || a >= 3) break;
            int first = op.kind == K_LLARITH ? K_LLADD : K_LADD;
            op.label = labels[first + (store ? 3 : 0) + a];
            break;
        }
        case K_LLCJUMP: {
            int t = compare(ops[i + 2].opcode);
            if (t < 0) break;
            jumpForm(op, i + 3, K_LLJLT + t, K_LLJLTF + t);
            break;
        }
        case K_LCCJUMP:
        case K_ARGCCJUMP: {
            int t = compare(ops[i + 2].opcode);
            if (t < 0) break;
            op.k.d = double(ops[i + 1].k.i);
            int first = op.kind == K_LCCJUMP ? K_LCJLT : K_ARGJLT;
            jumpForm(op, i + 3, first + t, first + (K_LCJLTF - K_LCJLT) + t);
            break;
        }
        case K_CALLSCRIPT: {
            int32_t arguments = int32_t(op.word & 0xFFFF);
            if (arguments == 1) op.label = labels[K_CALLSCRIPT1];
            if (arguments == 3) op.label = labels[K_CALLSCRIPT3];
            break;
        }
        case K_ARGCARITH: {
            int a = arith(ops[i + 2].opcode);
            if (a < 0 || a > 2) break;
            op.k.d = double(ops[i + 1].k.i);
            op.label = labels[K_ARGCADD + a];
            break;
        }
        case K_DUPCJUMP: {
            int t = compare(ops[i + 2].opcode);
            if (t != 2 && t != 3) break;
            op.k.d = double(ops[i + 1].k.i);
            jumpForm(op, i + 3, K_DUPJEQ + (t - 2), K_DUPJEQF + (t - 2));
            break;
        }
        default: break;
        }
    }
    // A chain of dup, push of a constant, equality test and jump when it holds, on constants that go up by
    // one (a switch): the first op finds its case at once. It holds the number of tests and, in jump, the
    // op after the chain (or the target of the jump there); each test after it holds its jump's target.
    auto chainLink = [&](int32_t at) {
        return at + 3 < count && ops[at].kind == K_DUPCJUMP && ops[at + 2].opcode == VMO_SEQ && ops[at + 3].kind == K_BT;
    };
    for (int32_t i = 0; i < count; ++i) {
        if (!chainLink(i)) continue;
        int32_t n = 1;
        while (chainLink(i + 4 * n) && int64_t(ops[i + 4 * n + 1].k.i) == int64_t(ops[i + 1].k.i) + n) ++n;
        if (n < 3) continue;
        for (int32_t k = 1; k < n; ++k) ops[i + 4 * k].jump = ops + ops[i + 4 * k + 3].target;
        SVMOp& op = ops[i];
        int32_t after = i + 4 * n;
        op.target = n;
        op.jump = ops + (ops[after].kind == K_B ? ops[after].target : after);
        op.label = labels[K_SWITCH];
        i = after - 1;
    }
    // A counter's step whose jump leads to the loop's test of the same local: the step runs the test.
    for (int32_t i = 0; i < count; ++i) {
        SVMOp& op = ops[i];
        if (op.label == labels[K_LCSADDSELF] && op.jump->label == labels[K_LCJLTF] && op.jump->target == op.target) {
            op.label = labels[K_STEPLT];
        }
        if (op.label == labels[K_LCSADDSELF] && op.jump->label == labels[K_LLJLTF] && op.jump->target == op.target) {
            op.label = labels[K_STEPLTL];
        }
    }
}

// The length of the test of a condition chain at op p (push.v local, push an integer constant, and a
// comparison, or an operator and another constant before the comparison), 0 for anything else; jumps
// says whether its comparison is the one fused with the conditional jump after it.
int32_t ChainTest(const SVMOp* ops, int32_t count, int32_t p, bool jumps)
{
    auto intConstant = [&](int32_t i) {
        return i < count && ops[i].baseKind == K_PUSH4 && (ops[i].rightType == VMT_INT || ops[i].rightType == VMT_IMMEDIATE);
    };
    // An operand: an integer constant or a local (whose real the test reads as it runs).
    auto operand = [&](int32_t i) { return intConstant(i) || (i < count && ops[i].baseKind == K_PUSHLOCAL); };
    auto operandType = [&](int32_t i) { return ops[i].baseKind == K_PUSHLOCAL ? VMT_VARIABLE : VMT_INT; };
    auto compare = [&](int32_t i, int32_t right) {
        return i < count && ops[i].baseKind == (jumps ? K_COMPAREJUMP : K_COMPARE) && ops[i].leftType == VMT_VARIABLE &&
               ops[i].rightType == operandType(right);
    };
    if (p >= count || ops[p].baseKind != K_PUSHLOCAL || !operand(p + 1)) return 0;
    if (compare(p + 2, p + 1)) return 3;
    const SVMOp& arithmetic = ops[p + 2];
    if (p + 2 >= count || arithmetic.baseKind != K_ARITH || arithmetic.leftType != VMT_VARIABLE ||
        arithmetic.rightType != operandType(p + 1) || !operand(p + 3) || !compare(p + 4, p + 3)) {
        return 0;
    }
    // A local divisor is looked at as the test runs.
    if (ops[p + 1].baseKind == K_PUSHLOCAL) {
        return arithmetic.opcode >= VMO_MUL && arithmetic.opcode <= VMO_SUB ? 5 : 0;
    }
    // Dividing operators by 0 or -1 are left to the general steps.
    int32_t c = ops[p + 1].k.i;
    switch (arithmetic.opcode) {
    case VMO_ADD: case VMO_SUB: case VMO_MUL: return 5;
    case VMO_DIV: case VMO_MOD: case VMO_REM: return c != 0 && c != -1 ? 5 : 0;
    default: return 0;
    }
}

// Conditions made of tests of locals against integer constants joined by || (or by &&), left to right,
// and ending in a conditional jump, or one test with an operator ending in one: their tests read locals
// and compute without a side effect or an error, so the first test that decides the condition jumps to
// where the condition leads, and the rest are not run. Each test becomes a side op past the end op (its
// local's slot in target, the constant compared with in k.d, a mod's divisor in word, its own first op in
// next, the condition's first op in id), which jumps where its outcome decides the condition or goes on
// to the next side op; after the last test a jump goes where the undecided outcome leads. A local that
// holds no real sends the condition back to its first op, which runs it one step at a time as before.
// Without labels, counts the side ops needed; with them, writes them after the end op.
int32_t Chains(SVMOp* ops, int32_t count, const void* const* labels)
{
    auto compareIndex = [](uint8_t opcode) { return opcode >= VMO_SLT && opcode <= VMO_SGT ? opcode - VMO_SLT : -1; };
    int32_t sides = 0;
    SVMOp* side = ops + count + 1;
    for (int32_t i = 0; i < count; ++i) {
        int32_t tests[64];
        int32_t n = 0;
        uint8_t connective = 0;
        int32_t p = i;
        int32_t jump = -1;
        int32_t length = ChainTest(ops, count, p, true);
        if (length == 5) {
            // One test with an operator and its jump.
            tests[n++] = p;
            jump = ops[p + 4].target;
        } else {
            while (n < 64) {
                length = ChainTest(ops, count, p, false);
                if (length == 0) break;
                int32_t after = p + length;
                if (n > 0) {
                    // The tests after the first are each followed by their connective.
                    if (after >= count || ops[after].kind != K_LOGIC || ops[after].opcode == VMO_XOR ||
                        (connective != 0 && ops[after].opcode != connective)) {
                        break;
                    }
                    connective = ops[after].opcode;
                    ++after;
                }
                tests[n++] = p;
                p = after;
            }
            if (n < 2 || connective == 0 || p >= count || (ops[p].kind != K_BT && ops[p].kind != K_BF)) continue;
            jump = p;
        }
        // Where the condition leads when it holds and when it fails (a jump there is followed).
        auto resolve = [&](int32_t at) { return ops[at].kind == K_B ? ops[at].target : at; };
        bool onTrue = ops[jump].kind == K_BT;
        int32_t holds = resolve(onTrue ? ops[jump].target : jump + 1);
        int32_t fails = resolve(onTrue ? jump + 1 : ops[jump].target);
        // || is decided by a test that holds, && by one that fails; one test decides both ways.
        bool decidesOnTrue = connective != VMO_AND;
        if (labels != nullptr) {
            SVMOp& head = ops[i];
            head.label = labels[K_CHAIN];
            head.jump = side;
            for (int32_t k = 0; k < n; ++k) {
                int32_t at = tests[k];
                bool operated = ChainTest(ops, count, at, k == 0 && n == 1) == 5;
                const SVMOp& comparison = ops[at + (operated ? 4 : 2)];
                int32_t test = compareIndex(comparison.opcode);
                SVMOp& s = side[k];
                s.target = ops[at].target;
                s.id = i;
                s.next = at;
                s.pc = head.pc;
                s.k.d = double(ops[at + (operated ? 3 : 1)].k.i);
                s.jump = ops + (decidesOnTrue ? holds : fails);
                bool local = ops[at + 1].baseKind == K_PUSHLOCAL || (operated && ops[at + 3].baseKind == K_PUSHLOCAL);
                int kind;
                bool localDivisor = operated && ops[at + 1].baseKind == K_PUSHLOCAL && ops[at + 3].baseKind != K_PUSHLOCAL &&
                                    ops[at + 2].opcode == VMO_MOD && (test == 2 || test == 3);
                if (local && !operated) {
                    // The other local's slot in word.
                    s.word = uint32_t(ops[at + 1].target);
                    kind = (decidesOnTrue ? K_TLLLT : K_TLLLTF) + test;
                } else if (localDivisor) {
                    s.word = uint32_t(ops[at + 1].target);
                    kind = (decidesOnTrue ? K_TLMODEQ : K_TLMODEQF) + (test - 2);
                } else if (local) {
                    s.word = operated ? 1 : 0;
                    kind = decidesOnTrue ? K_TLOCAL : K_TLOCALF;
                } else if (!operated) {
                    kind = (decidesOnTrue ? K_TLT : K_TLTF) + test;
                } else if (ops[at + 2].opcode == VMO_MOD && (test == 2 || test == 3)) {
                    s.word = uint32_t(ops[at + 1].k.i);
                    kind = (decidesOnTrue ? K_TMODEQ : K_TMODEQF) + (test - 2);
                } else {
                    kind = decidesOnTrue ? K_TARITH : K_TARITHF;
                }
                s.kind = uint8_t(kind);
                s.baseKind = uint8_t(kind);
                s.label = labels[kind];
            }
            SVMOp& last = side[n];
            last.kind = K_B;
            last.baseKind = K_B;
            last.pc = head.pc;
            last.target = decidesOnTrue ? fails : holds;
            last.label = labels[K_B];
        }
        side += n + 1;
        sides += n + 1;
        i = jump;
    }
    return sides;
}

// Whole statements of two operators (K_LCLADD to K_LLCSMUL), matched on the fused kinds chosen before: the
// first op takes the statement's kind, the constant of its first operator as a real in k.d and, in jump,
// the op after the statement (or the target of the jump there when it stores).
void Statements(SVMOp* ops, int32_t count)
{
    auto localOperator = [](uint8_t opcode) { return opcode == VMO_ADD || opcode == VMO_SUB || opcode == VMO_MUL; };
    // The offset of a local's operator among the labels of a statement.
    auto offset = [](uint8_t opcode) { return opcode == VMO_ADD ? 0 : opcode == VMO_SUB ? 1 : 2; };
    // A push of a local, of a constant and the operator after them, fused as K_LCARITH or K_LRARITH and not
    // stored.
    auto constantStep = [&](int32_t i) {
        if (i + 3 >= count || (ops[i].kind != K_LCARITH && ops[i].kind != K_LRARITH)) return false;
        if (ops[i + 3].kind == K_POPLOCAL) return false;
        if (ops[i].kind == K_LRARITH) return localOperator(ops[i + 2].opcode);
        int32_t c = ops[i + 1].k.i;
        return localOperator(ops[i + 2].opcode) ||
               ((ops[i + 2].opcode == VMO_DIV || ops[i + 2].opcode == VMO_MOD || ops[i + 2].opcode == VMO_REM) &&
                c != 0 && c != -1);
    };
    auto constantOf = [&](const SVMOp& push) { return push.rightType == VMT_DOUBLE ? push.k.d : double(push.k.i); };
    auto after = [&](int32_t next) { return next < count && ops[next].kind == K_B ? ops[next].target : next; };
    for (int32_t i = 0; i + 5 < count; ++i) {
        SVMOp& op = ops[i];
        if (constantStep(i) && ops[i + 3].kind == K_LARITH && localOperator(ops[i + 4].opcode)) {
            op.k.d = constantOf(ops[i + 1]);
            if (ops[i + 4].kind == K_ARITHVVSTORE) {
                op.kind = uint8_t(K_LCLSADD + offset(ops[i + 4].opcode));
                op.jump = ops + after(i + 6);
            } else if (i + 7 < count && ops[i + 5].kind == K_CARITH && ops[i + 7].kind == K_POPLOCAL &&
                       ops[i + 7].leftType == VMT_VARIABLE && (ops[i + 6].opcode == VMO_MOD || ops[i + 6].opcode == VMO_REM) &&
                       ops[i + 5].k.i != 0 && ops[i + 5].k.i != -1) {
                op.kind = uint8_t((ops[i + 6].opcode == VMO_MOD ? K_LCLMODADD : K_LCLDIVADD) + offset(ops[i + 4].opcode));
                op.jump = ops + after(i + 8);
            } else {
                op.kind = uint8_t(K_LCLADD + offset(ops[i + 4].opcode));
                op.jump = ops + i + 5;
            }
        } else if (constantStep(i) && (ops[i + 3].kind == K_CARITH || ops[i + 3].kind == K_RARITH)) {
            // The second constant's operator: any (an integer other than 0 and -1 under / div mod) or + - *.
            const SVMOp& second = ops[i + 3];
            bool dividing = ops[i + 4].opcode == VMO_DIV || ops[i + 4].opcode == VMO_MOD || ops[i + 4].opcode == VMO_REM;
            if (dividing && (second.kind == K_RARITH || second.k.i == 0 || second.k.i == -1)) continue;
            if (!dividing && !localOperator(ops[i + 4].opcode)) continue;
            op.k.d = constantOf(ops[i + 1]);
            bool store = ops[i + 5].kind == K_POPLOCAL && ops[i + 5].leftType == VMT_VARIABLE;
            op.kind = second.kind == K_RARITH ? (store ? K_LCRS : K_LCR) : (store ? K_LCCS : K_LCC);
            op.jump = ops + (store ? after(i + 6) : i + 5);
        } else if (op.kind == K_LLARITH && ops[i + 2].kind == K_ARITHVV && ops[i + 3].kind == K_LARITH &&
                   localOperator(ops[i + 4].opcode)) {
            // (a op b) op c of locals alone, pushed, stored, or taken mod or div a local and stored.
            bool dividedStore = i + 7 < count && ops[i + 4].kind == K_ARITHVV && ops[i + 5].kind == K_LARITH &&
                                ops[i + 6].kind == K_ARITHVVSTORE && (ops[i + 6].opcode == VMO_MOD || ops[i + 6].opcode == VMO_REM);
            if (ops[i + 4].kind == K_ARITHVVSTORE) {
                op.kind = uint8_t(K_LLLSADD + offset(ops[i + 4].opcode));
                op.jump = ops + after(i + 6);
            } else if (dividedStore) {
                op.kind = uint8_t((ops[i + 6].opcode == VMO_MOD ? K_LLLMODADD : K_LLLDIVADD) + offset(ops[i + 4].opcode));
                op.jump = ops + after(i + 8);
            } else {
                op.kind = uint8_t(K_LLLADD + offset(ops[i + 4].opcode));
                op.jump = ops + i + 5;
            }
        } else if (op.kind == K_PUSHLOCAL && ops[i + 1].kind == K_LLARITH && ops[i + 3].kind == K_ARITHVV &&
                   (ops[i + 4].kind == K_ARITHVV || ops[i + 4].kind == K_ARITHVVSTORE) && localOperator(ops[i + 4].opcode)) {
            // a op (b op c) of locals alone, pushed or stored.
            bool store = ops[i + 4].kind == K_ARITHVVSTORE;
            op.kind = uint8_t((store ? K_LLLRSADD : K_LLLRADD) + offset(ops[i + 4].opcode));
            op.jump = ops + (store ? after(i + 6) : i + 5);
        } else if (op.kind == K_PUSHLOCAL && constantStep(i + 1) &&
                   (ops[i + 4].kind == K_ARITHVV || ops[i + 4].kind == K_ARITHVVSTORE) && localOperator(ops[i + 4].opcode)) {
            op.k.d = constantOf(ops[i + 2]);
            bool store = ops[i + 4].kind == K_ARITHVVSTORE;
            op.kind = uint8_t((store ? K_LLCSADD : K_LLCADD) + offset(ops[i + 4].opcode));
            op.jump = ops + (store ? after(i + 6) : i + 5);
        }
    }
}

// Translates checked code; labels gives the code address of each kind.
SVMPrepared* Prepare(VMBuffer* code, const void* const* labels)
{
    const uint8_t* data = code->GetData();
    int32_t size = code->GetSize();
    int32_t words = size / 4 + 1;
    auto* prepared = static_cast<SVMPrepared*>(MemoryManager::Alloc(sizeof(SVMPrepared), __FILE__, __LINE__, true));
    prepared->data = data;
    prepared->size = size;
    prepared->index = static_cast<int32_t*>(MemoryManager::Alloc(uint32_t(words) * 4, __FILE__, __LINE__, false));
    for (int32_t w = 0; w < words; ++w) prepared->index[w] = -1;
    int32_t count = 0;
    for (int32_t at = 0; at + 4 <= size;) {
        prepared->index[at / 4] = count++;
        at += VM_InstructionSize(VM_OriginalWord(data + at));
    }
    prepared->index[size / 4] = count;
    prepared->count = count;
    prepared->ops = static_cast<SVMOp*>(MemoryManager::Alloc(uint32_t(count + 1) * sizeof(SVMOp), __FILE__, __LINE__, true));
    prepared->caches =
        static_cast<SSlotCache*>(MemoryManager::Alloc(uint32_t(count + 1) * sizeof(SSlotCache), __FILE__, __LINE__, true));
    int32_t localIds[CACHED_LOCALS];
    int32_t localCount = 0;
    auto localSlot = [&](int32_t id) {
        for (int32_t i = 0; i < localCount; ++i) {
            if (localIds[i] == id) return i;
        }
        if (localCount == CACHED_LOCALS) return -1;
        localIds[localCount] = id;
        return localCount++;
    };
    int32_t n = 0;
    for (int32_t at = 0; at + 4 <= size; ++n) {
        SVMOp& op = prepared->ops[n];
        uint32_t word = VM_OriginalWord(data + at);
        op.word = word;
        op.opcode = VMWord_Opcode(word);
        op.rightType = VMWord_Type1(word);
        op.leftType = VMWord_Type2(word);
        op.pc = at;
        op.next = at + VM_InstructionSize(word);
        op.operand = data + at + 4;
        op.kind = K_SLOW;
        uint32_t reference = 0;
        if (op.opcode & 0x40) std::memcpy(&reference, op.operand, 4);
        bool variable = (op.opcode == VMO_PUSH && op.rightType == VMT_VARIABLE) ||
                        (op.opcode == VMO_POP && (op.rightType == VMT_VARIABLE || op.rightType == VMT_INT));
        if (variable && (!(reference & VM_VAR_TARGET_IMMEDIATE) || VMWord_Immediate(word) == -7 || VMWord_Immediate(word) == -8)) {
            prepared->usesLocals = true;
        }
        bool simpleReference = (reference & VM_VAR_TARGET_IMMEDIATE) && (reference & VM_VAR_NO_INDEX) &&
                               !(reference & VM_VAR_INSTANCE_ID);
        int32_t immediateTarget = VMWord_Immediate(word);
        int32_t id = int32_t(reference & VM_VAR_ID_MASK);
        switch (op.opcode) {
        case VMO_PUSH:
            switch (op.rightType) {
            case VMT_DOUBLE: case VMT_LONG: op.kind = K_PUSH8; std::memcpy(op.k.bytes, op.operand, 8); break;
            case VMT_FLOAT: case VMT_INT: case VMT_BOOL:
                op.kind = K_PUSH4;
                op.k.l = 0;
                std::memcpy(op.k.bytes, op.operand, 4);
                break;
            case VMT_IMMEDIATE: op.kind = K_PUSH4; op.k.l = 0; op.k.i = VMWord_Immediate(word); break;
            case VMT_STRING: op.kind = K_PUSHSTR; break;
            case VMT_VARIABLE:
                if (IsElementReference(reference, immediateTarget)) {
                    op.kind = K_PUSHELEM;
                    op.id = id;
                    op.k.i = (reference & VM_VAR_TARGET_IMMEDIATE) != 0;
                    op.target = immediateTarget;
                    break;
                }
                if (!simpleReference) break;
                op.id = id;
                if ((immediateTarget == -1 || immediateTarget == -6) && ArgumentSlot(id) >= 0) {
                    op.kind = K_PUSHARG;
                    // Only user variables can be declared global, and the argument variables are builtins:
                    // the argument ops read the slot without asking whether the name is global.
                    static_assert(VARIABLE_ID_BUILTIN_LIMIT <= VARIABLE_ID_USER, "builtin ids lie below user ids");
                    op.k.i = 0;
                    op.target = ArgumentSlot(id);
                    break;
                }
                if (immediateTarget == -7) {
                    op.target = localSlot(id);
                    if (op.target >= 0) op.kind = K_PUSHLOCAL;
                } else if ((immediateTarget == -1 || immediateTarget == -6 || immediateTarget == -2) && id >= VARIABLE_ID_BUILTIN_LIMIT) {
                    op.kind = K_PUSHSELF;
                    op.k.i = immediateTarget == -6 ? 1 : immediateTarget == -2 ? 2 : 0;
                }
                break;
            default: break;
            }
            break;
        case VMO_POP:
            if (op.rightType != VMT_VARIABLE) break;
            if (op.leftType != VMT_DOUBLE && op.leftType != VMT_INT && op.leftType != VMT_VARIABLE) break;
            op.id = id;
            if (IsElementReference(reference, immediateTarget)) {
                op.kind = K_POPELEM;
                op.k.i = (reference & VM_VAR_TARGET_IMMEDIATE) != 0;
                op.target = immediateTarget;
                break;
            }
            if (!simpleReference) break;
            if (immediateTarget == -7) {
                int32_t slot = localSlot(id);
                if (slot < 0) break;
                op.kind = K_POPLOCAL;
                op.target = slot;
            } else if ((immediateTarget == -1 || immediateTarget == -6 || immediateTarget == -2) && id >= VARIABLE_ID_BUILTIN_LIMIT) {
                op.kind = K_POPSELF;
                op.k.i = immediateTarget == -6 ? 1 : immediateTarget == -2 ? 2 : 0;
            }
            break;
        case VMO_ADD: case VMO_SUB: case VMO_MUL: case VMO_DIV: case VMO_MOD: case VMO_REM:
            if (op.rightType == VMT_INT && op.leftType == VMT_INT) {
                if (op.opcode == VMO_ADD || op.opcode == VMO_SUB || op.opcode == VMO_MUL) op.kind = K_IARITH;
            } else if (IsNumberItem(op.rightType) && IsNumberItem(op.leftType)) {
                op.kind = K_ARITH;
            }
            break;
        case VMO_SLT: case VMO_SLE: case VMO_SEQ: case VMO_SNE: case VMO_SGE: case VMO_SGT:
            if (IsNumberItem(op.rightType) && IsNumberItem(op.leftType)) op.kind = K_COMPARE;
            break;
        case VMO_B: op.kind = K_B; break;
        case VMO_AND: case VMO_OR: case VMO_XOR:
            if (op.rightType == VMT_BOOL && op.leftType == VMT_BOOL) op.kind = K_LOGIC;
            break;
        case VMO_CALL: {
            if (op.rightType != VMT_INT) break;
            int32_t function;
            std::memcpy(&function, op.operand, 4);
            if (function >= FUNCTION_ID_SCRIPT && function < FUNCTION_ID_SCRIPT_EXECUTE &&
                int32_t(word & 0xFFFF) <= SCRIPT_ARGUMENT_SLOTS) {
                op.kind = K_CALLSCRIPT;
                op.id = function - FUNCTION_ID_SCRIPT;
                op.target = 0;  // no script found yet: the scripts' generation is never 0
                op.calleeForm = nullptr;
            } else if (function == FUNCTION_ID_SCRIPT_EXECUTE && int32_t(word & 0xFFFF) >= 1 &&
                       int32_t(word & 0xFFFF) <= SCRIPT_ARGUMENT_SLOTS + 1) {
                op.kind = K_CALLEXECUTE;
                op.target = 0;
                op.calleeForm = nullptr;
            } else if (function >= 0 && function < FUNCTION_ID_SCRIPT && Builtin_GetFunction(function) != nullptr &&
                       Builtin_ArgumentsSuffice(Builtin_GetFunction(function), int32_t(word & 0xFFFF))) {
                // A call with too few arguments stays with the general call, which leaves the routine out.
                op.kind = K_CALLBUILTIN;
                op.id = function;
            }
            break;
        }
        case VMO_RET: op.kind = K_RET; break;
        case VMO_BT: op.kind = K_BT; break;
        case VMO_BF: op.kind = K_BF; break;
        case VMO_CONV:
            if (op.leftType == VMT_INT && (op.rightType == VMT_DOUBLE || op.rightType == VMT_VARIABLE)) op.kind = K_CONVTOINT;
            if (op.leftType == VMT_VARIABLE && (op.rightType == VMT_DOUBLE || op.rightType == VMT_INT)) op.kind = K_CONVTOVAR;
            break;
        case VMO_DUP:
            if (((word >> 16) & 0xFF) == VMT_VARIABLE && (word & 0xFFFF) == 0) op.kind = K_DUPV;
            break;
        case VMO_POPZ:
            if (op.rightType <= VMT_BOOL || op.rightType == VMT_VARIABLE) op.kind = K_POPZ;
            break;
        default: break;
        }
        at = op.next;
    }
    // Jump targets as op indices; a comparison followed by a conditional jump jumps itself. The jump op
    // stays, for the paths that reach it from elsewhere.
    for (int32_t i = 0; i < count; ++i) {
        SVMOp& op = prepared->ops[i];
        if (op.kind == K_B || op.kind == K_BT || op.kind == K_BF) {
            int32_t target = op.pc + 4 * VMWord_BranchOffset(op.word);
            op.target = target >= 0 && target <= size && target % 4 == 0 ? prepared->index[target / 4] : -1;
            if (op.target < 0) op.kind = K_SLOW;
        }
    }
    for (int32_t i = 0; i + 1 < count; ++i) {
        SVMOp& op = prepared->ops[i];
        const SVMOp& jump = prepared->ops[i + 1];
        if (op.kind == K_COMPARE && (jump.kind == K_BT || jump.kind == K_BF)) {
            op.kind = K_COMPAREJUMP;
            op.target = i + 1;
        }
    }
    for (int32_t i = 0; i < count; ++i) prepared->ops[i].baseKind = prepared->ops[i].kind;
    // Fused sequences, matched on the kinds chosen above.
    SVMOp* ops = prepared->ops;
    auto intConstant = [&](int32_t i) {
        return i < count && ops[i].kind == K_PUSH4 && (ops[i].rightType == VMT_INT || ops[i].rightType == VMT_IMMEDIATE);
    };
    auto variableAndInt = [&](int32_t i, uint8_t kind) {
        return i < count && ops[i].kind == kind && ops[i].leftType == VMT_VARIABLE && ops[i].rightType == VMT_INT;
    };
    // + - * of a variable beneath and a real constant on top.
    auto realArith = [&](int32_t i) {
        return i < count && ops[i].kind == K_ARITH && ops[i].leftType == VMT_VARIABLE && ops[i].rightType == VMT_DOUBLE &&
               (ops[i].opcode == VMO_ADD || ops[i].opcode == VMO_SUB || ops[i].opcode == VMO_MUL);
    };
    auto realConstant = [&](int32_t i) { return i < count && ops[i].kind == K_PUSH8 && ops[i].rightType == VMT_DOUBLE; };
    auto variableArith = [&](int32_t i) {
        return i < count && ops[i].kind == K_ARITH && ops[i].leftType == VMT_VARIABLE && ops[i].rightType == VMT_VARIABLE;
    };
    auto variableCompareJump = [&](int32_t i) {
        return i < count && ops[i].kind == K_COMPAREJUMP && ops[i].leftType == VMT_VARIABLE &&
               ops[i].rightType == VMT_VARIABLE;
    };
    for (int32_t i = 0; i < count; ++i) {
        SVMOp& op = ops[i];
        if (op.kind == K_PUSHLOCAL && i + 1 < count && ops[i + 1].kind == K_PUSHLOCAL && variableArith(i + 2)) {
            op.kind = K_LLARITH;
        } else if (op.kind == K_PUSHLOCAL && i + 1 < count && ops[i + 1].kind == K_PUSHLOCAL && variableCompareJump(i + 2)) {
            op.kind = K_LLCJUMP;
        } else if (op.kind == K_PUSHLOCAL && variableArith(i + 1)) {
            op.kind = K_LARITH;
        } else if (op.kind == K_PUSHLOCAL && intConstant(i + 1)) {
            if (variableAndInt(i + 2, K_ARITH)) {
                bool store = i + 3 < count && ops[i + 3].kind == K_POPLOCAL && ops[i + 3].leftType == VMT_VARIABLE;
                op.kind = store ? K_LCARITHSTORE : K_LCARITH;
            } else if (variableAndInt(i + 2, K_COMPAREJUMP)) {
                op.kind = K_LCCJUMP;
            }
        } else if (op.kind == K_PUSHLOCAL && realConstant(i + 1) && realArith(i + 2)) {
            op.kind = K_LRARITH;
        } else if (realConstant(i) && realArith(i + 1)) {
            op.kind = K_RARITH;
        } else if (op.kind == K_PUSHARG && intConstant(i + 1) && variableAndInt(i + 2, K_ARITH)) {
            op.kind = K_ARGCARITH;
        } else if (op.kind == K_PUSHARG && intConstant(i + 1) && variableAndInt(i + 2, K_COMPAREJUMP)) {
            op.kind = K_ARGCCJUMP;
        } else if (op.kind == K_PUSHLOCAL && i + 1 < count && ops[i + 1].kind == K_CONVTOINT &&
                   ops[i + 1].rightType == VMT_VARIABLE) {
            op.kind = K_PUSHLOCALINT;
        } else if (op.kind == K_DUPV && intConstant(i + 1) && variableAndInt(i + 2, K_COMPAREJUMP)) {
            op.kind = K_DUPCJUMP;
        } else if (intConstant(i) && variableAndInt(i + 1, K_ARITH)) {
            op.kind = K_CARITH;
        } else if (intConstant(i) && i + 1 < count && ops[i + 1].kind == K_IARITH) {
            op.kind = K_CIARITH;
        } else if (intConstant(i) && i + 1 < count && ops[i + 1].kind == K_CONVTOVAR && ops[i + 1].rightType == VMT_INT) {
            op.kind = K_PUSHCONSTVAR;
        } else if (op.kind == K_PUSHSTR && i + 1 < count && ops[i + 1].opcode == VMO_CONV &&
                   ops[i + 1].rightType == VMT_STRING && ops[i + 1].leftType == VMT_VARIABLE) {
            op.kind = K_PUSHSTRVAR;
        } else if (op.kind == K_ARITH && op.leftType == VMT_VARIABLE && op.rightType == VMT_VARIABLE) {
            bool store = i + 1 < count && ops[i + 1].kind == K_POPLOCAL && ops[i + 1].leftType == VMT_VARIABLE;
            op.kind = store ? K_ARITHVVSTORE : K_ARITHVV;
        }
    }
    // A local pushed as an argument of a builtin call: right before the call, or before one constant argument.
    for (int32_t i = 0; i + 1 < count; ++i) {
        SVMOp& op = ops[i];
        if (op.kind != K_PUSHLOCAL) continue;
        int32_t call = i + 1;
        if (ops[call].kind == K_PUSHSTRVAR || ops[call].kind == K_PUSHCONSTVAR) call += 2;
        // The local must be one of the call's arguments: the first, or the second after the constant.
        int32_t needed = call == i + 1 ? 1 : 2;
        if (call < count && ops[call].kind == K_CALLBUILTIN && int32_t(ops[call].word & 0xFFFF) >= needed) {
            op.kind = K_PUSHLOCALCALL;
            op.k.i = call - i;
        }
    }
    // A builtin variable of self or other: its getter runs here rather than through the general read. The
    // arguments are K_PUSHARG already; builtins have ids below the user ids, so none is declared global.
    for (int32_t i = 0; i < count; ++i) {
        SVMOp& op = ops[i];
        if (op.kind != K_SLOW || op.opcode != VMO_PUSH || op.rightType != VMT_VARIABLE) continue;
        uint32_t reference;
        std::memcpy(&reference, op.operand, 4);
        int32_t id = int32_t(reference & VM_VAR_ID_MASK);
        int32_t target = VMWord_Immediate(op.word);
        if ((reference & VM_VAR_TARGET_IMMEDIATE) && (reference & VM_VAR_NO_INDEX) && !(reference & VM_VAR_INSTANCE_ID) &&
            id < VARIABLE_ID_BUILTIN_LIMIT && (target == -1 || target == -6 || target == -2)) {
            op.kind = K_PUSHBUILTIN;
            op.baseKind = K_SLOW;
            op.id = id;
            op.target = target;
        }
    }
    // The end of a with-block's body and its jump back to the body's start.
    for (int32_t i = 0; i < count; ++i) {
        SVMOp& op = ops[i];
        if (op.kind != K_SLOW || op.opcode != VMO_POPENV) continue;
        int32_t target = op.pc + 4 * VMWord_BranchOffset(op.word);
        if (target >= 0 && target < size && target % 4 == 0 && prepared->index[target / 4] >= 0) {
            op.kind = K_POPENV;
            op.target = prepared->index[target / 4];
        }
    }
    // An argument pushed and returned.
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (ops[i].kind == K_PUSHARG && ops[i + 1].kind == K_RET) ops[i].kind = K_RETARG;
    }
    // Two arguments and the arithmetic on them.
    for (int32_t i = 0; i + 2 < count; ++i) {
        if (ops[i].kind == K_PUSHARG && ops[i + 1].kind == K_PUSHARG &&
            (ops[i + 2].kind == K_ARITHVV || ops[i + 2].kind == K_ARITHVVSTORE)) {
            ops[i].kind = K_ARGARGARITH;
        }
    }
    // An element at a local's index of an array named by an immediate target (the push of the target, then
    // the local and its conversion, fused above).
    for (int32_t i = 0; i + 3 < count; ++i) {
        SVMOp& op = ops[i];
        if (op.kind == K_PUSH4 && op.rightType == VMT_IMMEDIATE && ops[i + 1].kind == K_PUSHLOCALINT &&
            (ops[i + 3].kind == K_PUSHELEM || ops[i + 3].kind == K_POPELEM) && ops[i + 3].k.i == 0) {
            op.kind = K_ELEMLOCAL;
        }
    }
    // An element at two locals' indices: row * stride + column, then the element's push or pop.
    for (int32_t i = 0; i + 7 < count; ++i) {
        SVMOp* o = ops + i;
        if (o[0].kind == K_PUSHLOCALINT && o[2].kind == K_CIARITH && o[2].k.i == ARRAY_ROW_STRIDE &&
            o[3].opcode == VMO_MUL && o[4].kind == K_PUSHLOCALINT && o[6].kind == K_IARITH &&
            o[6].opcode == VMO_ADD && (o[7].kind == K_PUSHELEM || o[7].kind == K_POPELEM)) {
            o[0].kind = K_ELEM2D;
        }
    }
    for (int32_t i = 0; i + 8 < count; ++i) {
        SVMOp& op = ops[i];
        if (op.kind == K_PUSH4 && op.rightType == VMT_IMMEDIATE && ops[i + 1].kind == K_ELEM2D && ops[i + 8].k.i == 0) {
            op.kind = K_ELEM2DT;
        }
    }
    // Statements on elements: an element read added into a local, an arithmetic result stored into an
    // element. Matched on the element kinds chosen above; the first op keeps its base kind.
    auto element1 = [&](int32_t e, uint8_t access) {
        return e + 3 < count && ops[e].kind == K_ELEMLOCAL && ops[e + 3].kind == access &&
               (access == K_PUSHELEM || ops[e + 3].leftType == VMT_VARIABLE);
    };
    auto element2 = [&](int32_t e, uint8_t access) {
        return e + 8 < count && ops[e].kind == K_ELEM2DT && ops[e + 8].kind == access &&
               (access == K_PUSHELEM || ops[e + 8].leftType == VMT_VARIABLE);
    };
    for (int32_t i = 0; i < count; ++i) {
        SVMOp& op = ops[i];
        // k: the local added into is the one read (s += a[i]).
        if (op.kind == K_PUSHLOCAL && element1(i + 1, K_PUSHELEM) && i + 6 < count && ops[i + 5].kind == K_ARITHVVSTORE) {
            op.kind = K_ELEMACC;
            op.k.l = ops[i + 6].target == op.target;
        } else if (op.kind == K_PUSHLOCAL && element2(i + 1, K_PUSHELEM) && i + 11 < count &&
                   ops[i + 10].kind == K_ARITHVVSTORE) {
            op.kind = K_ELEM2DACC;
            op.k.l = ops[i + 11].target == op.target;
        } else if (op.kind == K_LLARITH && ops[i + 2].kind == K_ARITHVV && element1(i + 3, K_POPELEM)) {
            op.kind = K_LLARITHELEM;
        } else if (op.kind == K_LLARITH && ops[i + 2].kind == K_ARITHVV && element2(i + 3, K_POPELEM)) {
            op.kind = K_LLARITHELEM2D;
        } else if (op.kind == K_LARITH && ops[i + 1].kind == K_ARITHVV && element1(i + 2, K_POPELEM)) {
            op.kind = K_LARITHELEM;
        } else if (op.kind == K_LARITH && ops[i + 1].kind == K_ARITHVV && element2(i + 2, K_POPELEM)) {
            op.kind = K_LARITHELEM2D;
        }
    }
    // Two arithmetic steps of locals before the element store: the first result stays off the stack.
    for (int32_t i = 0; i + 3 < count; ++i) {
        SVMOp& op = ops[i];
        if (op.kind != K_LLARITH || ops[i + 2].kind != K_ARITHVV) continue;
        if (ops[i + 3].kind == K_LARITHELEM) op.kind = K_LLLARITHELEM;
        if (ops[i + 3].kind == K_LARITHELEM2D) op.kind = K_LLLARITHELEM2D;
    }
    int32_t sideOps = Chains(ops, count, nullptr);
    if (sideOps > 0) {
        uint32_t bytes = uint32_t(count + 1 + sideOps) * sizeof(SVMOp);
        prepared->ops = static_cast<SVMOp*>(MemoryManager::ReAlloc(prepared->ops, bytes, __FILE__, __LINE__));
        ops = prepared->ops;
        std::memset(static_cast<void*>(ops + count + 1), 0, size_t(sideOps) * sizeof(SVMOp));
    }
    // After the ops have moved: the statements point at ops.
    Statements(ops, count);
    SVMOp& end = prepared->ops[count];
    end.kind = K_END;
    end.baseKind = K_END;
    end.pc = size;
    end.next = size;
    for (int32_t i = 0; i <= count; ++i) prepared->ops[i].label = labels[prepared->ops[i].kind];
    Specialise(ops, count, labels);
    Chains(ops, count, labels);
    for (int32_t i = 0; i < count; ++i) {
        if (ops[i].kind == K_PUSHELEM || ops[i].kind == K_POPELEM) ops[i].cache = prepared->caches + i;
    }
    prepared->localCount = localCount;
    return prepared;
}

// The code object of the script of that index when the machine can call it here: it has bytecode that passed
// its check. Null otherwise (the general call reports or runs what is left).
CCode* FindCallee(int32_t index)
{
    CScript* script = Script_Get(index);
    CCode* callee = script != nullptr ? script->GetCode() : nullptr;
    VMBuffer* bytecode = callee != nullptr ? callee->GetVMBuffer() : nullptr;
    return bytecode != nullptr && bytecode->m_verdict > 0 ? callee : nullptr;
}

// The code's prepared form, made anew when the code changed; out of line, as the calls and returns of
// scripts only reach it once per code.
[[gnu::noinline]] SVMPrepared* PrepareAgain(VMBuffer* code, const void* const* labels)
{
    VM_FreePrepared(code->m_prepared);
    code->m_prepared = Prepare(code, labels);
    return code->m_prepared;
}

[[gnu::always_inline]] inline SVMPrepared* PreparedFor(VMBuffer* code, const void* const* labels)
{
    SVMPrepared* prepared = code->m_prepared;
    if (prepared != nullptr && prepared->data == code->GetData() && prepared->size == code->GetSize()) return prepared;
    return PrepareAgain(code, labels);
}

// A number item of the declared type as a double; false for any item that is not a number that the
// generic routine would treat as a plain real (strings, arrays, undefined, 64-bit values).
inline bool ReadReal(const uint8_t* p, int type, double* d, int* size)
{
    switch (type) {
    case VMT_DOUBLE: *d = VM_Load<double>(p); *size = VM_SLOT; return true;
    case VMT_INT: *d = VM_Load<int32_t>(p); *size = VM_SLOT; return true;
    case VMT_VARIABLE: {
        const Value* v = reinterpret_cast<const Value*>(p);
        if (Value_GetKind(v) != VALUE_REAL) return false;
        *d = v->real;
        *size = int(sizeof(Value));
        return true;
    }
    default: return false;
    }
}

// Writes a number item: the payload, then flags (none) and kind as one 8-byte word, so that the item's
// later 16-byte or 8-byte reads are forwarded from the stores rather than stalled on two narrow ones.
inline void SetNumberItem(Value* v, double d, uint32_t kind)
{
    uint64_t tail = uint64_t(kind) << 32;
    auto* bytes = reinterpret_cast<uint8_t*>(v);
    std::memcpy(bytes, &d, sizeof d);
    std::memcpy(bytes + 8, &tail, sizeof tail);
}

// The slot of id in list through the op's cache; null when the list has no such variable.
inline SVariableSlot* CachedFind(SSlotCache* cache, CVariableList* list, int32_t id)
{
    if (cache->list == list && cache->epoch == Variable_SlotEpoch) return cache->slot;
    SVariableSlot* slot = list->Find(id);
    if (slot != nullptr) {
        cache->list = list;
        cache->slot = slot;
        cache->epoch = Variable_SlotEpoch;
    }
    return slot;
}

// The slot of one of self's own variables, or of other's when which is 2 (which 1: self's unless the
// variable is declared global, then null). A cached slot was found when the variable was not global, and
// a declaration moves the epoch on, so a hit needs no look at the global flags.
inline SVariableSlot* SelfSlot(VMExec* context, SSlotCache* cache, int id, int which)
{
    CInstance* inst = which == 2 ? context->other : context->self;
    if (inst == nullptr) return nullptr;
    CVariableList* list = inst->GetVariables();
    if (cache->list == list && cache->epoch == Variable_SlotEpoch) return cache->slot;
    // An entry of this epoch for another list (self changed, as in a with over many instances) was made
    // when the variable was not global, and nothing has declared it since: only without one is it asked.
    bool checked = cache->list != nullptr && cache->epoch == Variable_SlotEpoch;
    if (which == 1 && !checked && Variable_IsGlobal(id)) return nullptr;
    return CachedFind(cache, list, id);
}

// Stores the value item at sp (of the pop's value type) into a variable slot when both hold plain reals;
// false when the handler must store it.
inline bool StoreReal(SVariableSlot* slot, const uint8_t* sp, int type, int* size)
{
    if (slot == nullptr || Value_GetKind(&slot->value) != VALUE_REAL) return false;
    double d;
    if (!ReadReal(sp, type, &d, size)) return false;
    Variable_IndexError = false;
    slot->value.real = d;
    slot->value.kind = type == VMT_VARIABLE ? reinterpret_cast<const Value*>(sp)->kind : uint32_t(VALUE_REAL);
    return true;
}

// The element that an indexed push or pop names when it is a plain element of an array that the variable
// owns outright (so reading it or writing a number over a number changes no other holder); null when the
// handler must run. popped is the bytes of index and target above the value.
[[gnu::always_inline]] inline const ValueArray* OwnedBlock(VMExec* context, CVariableList* locals,
                                                           SSlotCache* cache, int32_t id, int32_t target)
{
    SVariableSlot* slot;
    if (target == -6 || target == -1) {
        slot = SelfSlot(context, cache, id, target == -6 ? 1 : 0);
    } else if (target == -7) {
        slot = locals != nullptr ? CachedFind(cache, locals, id) : nullptr;
    } else {
        return nullptr;
    }
    if (slot == nullptr || Value_GetKind(&slot->value) != VALUE_ARRAY || slot->value.arr == nullptr ||
        slot->value.arr->owner != &slot->value) {
        return nullptr;
    }
    return slot->value.arr;
}

inline Value* ElementIn(const ValueArray* block, int32_t row, int32_t column)
{
    // Counts and lengths are never negative: one unsigned test of each index covers both of its bounds.
    if (uint32_t(row) >= uint32_t(block->rowCount) || uint32_t(column) >= uint32_t(block->rows[row].length)) {
        return nullptr;
    }
    return &block->rows[row].values[column];
}

inline Value* ElementAt(VMExec* context, CVariableList* locals, SSlotCache* cache, int32_t id, int32_t target,
                        int32_t index)
{
    const ValueArray* block = OwnedBlock(context, locals, cache, id, target);
    if (block == nullptr) return nullptr;
    // An index below the row stride is column index of row 0.
    if (uint32_t(index) < uint32_t(ARRAY_ROW_STRIDE)) return ElementIn(block, 0, index);
    return ElementIn(block, index / ARRAY_ROW_STRIDE, index % ARRAY_ROW_STRIDE);
}

// The element one past the end of an existing row of an owned block, made as a store's growth makes it
// (a real 0, the row one longer) when the row's storage has room for it; null otherwise, for the store's
// general path, which grows the storage.
[[gnu::noinline]] Value* AppendedElement(const ValueArray* block, int32_t row, int32_t column)
{
    if (row < 0 || row >= block->rowCount) return nullptr;
    ValueArrayRow& r = block->rows[row];
    if (column != r.length || column < 0 || uint32_t(column) >= MemoryManager::GetSize(r.values) / sizeof(Value)) {
        return nullptr;
    }
    Value* element = &r.values[column];
    *element = Value();
    r.length = column + 1;
    return element;
}

// VM_RealArithmetic with its three common operators kept in line in the element statements.
[[gnu::always_inline]] inline bool ElementArithmetic(uint8_t opcode, double a, double b, double* out)
{
    return VM_CommonArithmetic(opcode, a, b, out) || VM_RealArithmetic(opcode, a, b, out);
}

// The real element that an element access at access names, its row and column (Single: one index) the
// reals of two locals, in a block that the variable owns outright; for a store (Store) that is not there,
// the next one of its row, made here when the row has room. Null otherwise.
template <bool Single, bool Store>
[[gnu::always_inline]] inline Value* RealElementOf(VMExec* context, CVariableList* locals, SSlotCache* cache,
                                                 int32_t id, int32_t target, double rowReal, double columnReal)
{
    // The indices first: kept in integer registers across the look-up of the array.
    int32_t row, column;
    if (Single) {
        int32_t index = IndexOfReal(rowReal);
        // An index below the row stride is column index of row 0.
        if (uint32_t(index) < uint32_t(ARRAY_ROW_STRIDE)) {
            row = 0;
            column = index;
        } else {
            row = index / ARRAY_ROW_STRIDE;
            column = index % ARRAY_ROW_STRIDE;
        }
    } else {
        row = IndexOfReal(rowReal);
        column = IndexOfReal(columnReal);
        if (!(uint32_t(row) < 65536u && uint32_t(column) < uint32_t(ARRAY_ROW_STRIDE))) [[unlikely]] {
            // The integer steps wrap as the machine's 32-bit integer arithmetic does; in range, row * stride
            // + column splits back into the same two.
            int32_t index = int32_t(uint32_t(row) * uint32_t(ARRAY_ROW_STRIDE) + uint32_t(column));
            row = index / ARRAY_ROW_STRIDE;
            column = index % ARRAY_ROW_STRIDE;
        }
    }
    const ValueArray* block = OwnedBlock(context, locals, cache, id, target);
    if (block == nullptr) return nullptr;
    // As ElementIn, each index's two bounds in one unsigned test.
    if (uint32_t(row) >= uint32_t(block->rowCount)) return nullptr;
    const ValueArrayRow& r = block->rows[row];
    if (uint32_t(column) >= uint32_t(r.length)) [[unlikely]] return Store ? AppendedElement(block, row, column) : nullptr;
    Value* element = &r.values[column];
    return Value_GetKind(element) == VALUE_REAL ? element : nullptr;
}

// Puts a builtin's result on the stack. It is read back in the widths the routine wrote it (payload, then
// kind), never as one 16-byte load, which could not be served from those narrower stores still on their way
// to memory and would stall; the flags word is not carried, as in any copy.
inline void StoreBuiltinResult(uint8_t* sp, const Value& result)
{
    int64_t payload = result.i64;
    uint64_t tail = uint64_t(result.kind) << 32;
    std::memcpy(sp, &payload, sizeof payload);
    std::memcpy(sp + 8, &tail, sizeof tail);
}

// Releases the arguments of a builtin call that hold something.
[[gnu::noinline]] void ReleaseArguments(Value* args, int count)
{
    for (int i = 0; i < count; ++i) {
        if (Value_GetKind(&args[i]) != VALUE_REAL) Value_Free(&args[i]);
    }
}

inline Value* FindElement(VMExec* context, CVariableList* locals, SSlotCache* cache, const SVMOp* ip, uint8_t* sp,
                          int32_t* popped)
{
    int32_t index = VM_Load<int32_t>(sp);
    int32_t target = ip->target;
    *popped = VM_SLOT;
    if (ip->k.i == 0) {
        target = VM_Load<int32_t>(sp + VM_SLOT);
        *popped = 2 * VM_SLOT;
    }
    return ElementAt(context, locals, cache, ip->id, target, index);
}

// The entry of a local that this frame has not found yet: its value is never a real (nor anything a form
// stores over), so a form's test of the local's kind fails on it as on a local holding something else, and
// the form's general path looks the local up. The fast forms then need no separate test for a local not
// found. Nothing writes into it: every store into a local's entry follows a test of the kind it holds. Its
// id is one that no variable has.
constexpr int32_t NOT_FOUND_ID = -1;
SVariableSlot s_NotFound = [] {
    SVariableSlot slot{};
    slot.value.kind = VALUE_UNDEFINED;
    slot.id = NOT_FOUND_ID;
    return slot;
}();

// Marks the first count locals as not found in this frame.
inline void ForgetLocals(SVariableSlot** slots, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) slots[i] = &s_NotFound;
}

// Looks a local up for its entry; out of line, as a frame does it once per local.
[[gnu::noinline]] SVariableSlot* FindLocal(SVariableSlot** entry, CVariableList* locals, int32_t id)
{
    SVariableSlot* slot = locals->Find(id);
    if (slot != nullptr) *entry = slot;
    return slot;
}

// The slot of a local through the frame's entry for it, found on first use; null when the locals have no
// such variable (the entry then stays not found).
inline SVariableSlot* FoundLocal(SVariableSlot*& entry, CVariableList* locals, int32_t id)
{
    // A real is the common case, which the caller tests for again: the one test serves both.
    SVariableSlot* slot = entry;
    if (Value_GetKind(&slot->value) == VALUE_REAL || slot->id != NOT_FOUND_ID) [[likely]] return slot;
    return FindLocal(&entry, locals, id);
}

}  // namespace

uint8_t* VM_RunThreaded(VMExec* context, uint8_t* sp)
{
    static const void* const labels[K_COUNT] = {
        &&op_slow, &&op_push8, &&op_push4, &&op_pushlocal, &&op_pushself, &&op_poplocal, &&op_popself,
        &&op_arith, &&op_iarith, &&op_compare, &&op_comparejump, &&op_b, &&op_bt, &&op_bf, &&op_convtoint,
        &&op_convtovar, &&op_popz, &&op_end, &&op_dupv, &&op_pushelem, &&op_popelem, &&op_pusharg,
        &&op_lcarith, &&op_lcarithstore, &&op_lccjump, &&op_dupcjump, &&op_carith, &&op_arithvv,
        &&op_arithvvstore, &&op_callscript, &&op_callexecute, &&op_ret, &&op_retarg, &&op_callbuiltin, &&op_pushconstvar, &&op_pushlocalint, &&op_ciarith, &&op_elemlocal,
        &&op_pushstr, &&op_argcarith, &&op_argccjump, &&op_elem2d, &&op_llarith, &&op_larith, &&op_elem2dt,
        &&op_pushstrvar, &&op_pushlocalcall,
        &&op_lcadd, &&op_lcsub, &&op_lcmul, &&op_lcdiv, &&op_lcmod, &&op_lcrem,
        &&op_lcsadd, &&op_lcssub, &&op_lcsmul,
        &&op_lcsaddself, &&op_lcssubself,
        &&op_cadd, &&op_csub, &&op_cmul, &&op_cdiv, &&op_cmod, &&op_crem,
        &&op_vvadd, &&op_vvsub, &&op_vvmul,
        &&op_vvsadd, &&op_vvssub, &&op_vvsmul,
        &&op_lcjlt, &&op_lcjle, &&op_lcjeq, &&op_lcjne, &&op_lcjge, &&op_lcjgt,
        &&op_lcjltf, &&op_lcjlef, &&op_lcjeqf, &&op_lcjnef, &&op_lcjgef, &&op_lcjgtf,
        &&op_dupjeq, &&op_dupjne, &&op_dupjeqf, &&op_dupjnef,
        &&op_switch,
        &&op_lladd, &&op_llsub, &&op_llmul, &&op_llsadd, &&op_llssub, &&op_llsmul,
        &&op_ladd, &&op_lsub, &&op_lmul, &&op_lsadd, &&op_lssub, &&op_lsmul,
        &&op_steplt,
        &&op_elemacc, &&op_elem2dacc, &&op_llarithelem, &&op_larithelem, &&op_llarithelem2d, &&op_larithelem2d,
        &&op_lllarithelem, &&op_lllarithelem2d,
        &&op_argargarith, &&op_pushbuiltin, &&op_popenv, &&op_logic,
        &&op_chain,
        &&op_tlt, &&op_tle, &&op_teq, &&op_tne, &&op_tge, &&op_tgt,
        &&op_tltf, &&op_tlef, &&op_teqf, &&op_tnef, &&op_tgef, &&op_tgtf,
        &&op_tmodeq, &&op_tmodne, &&op_tmodeqf, &&op_tmodnef,
        &&op_tarith, &&op_tarithf,
        &&op_csmod, &&op_csrem,
        &&op_realbase, &&op_realbase,
        &&op_lradd, &&op_lrsub, &&op_lrmul, &&op_lrsadd, &&op_lrssub, &&op_lrsmul,
        &&op_radd, &&op_rsub, &&op_rmul, &&op_rsadd, &&op_rssub, &&op_rsmul,
        &&op_lcladd, &&op_lclsub, &&op_lclmul, &&op_lclsadd, &&op_lclssub, &&op_lclsmul,
        &&op_lclmodadd, &&op_lclmodsub, &&op_lclmodmul, &&op_lcldivadd, &&op_lcldivsub, &&op_lcldivmul,
        &&op_llcadd, &&op_llcsub, &&op_llcmul, &&op_llcsadd, &&op_llcssub, &&op_llcsmul,
        &&op_lcc, &&op_lccs, &&op_lcr, &&op_lcrs, &&op_vvdiv,
        &&op_llcjump,
        &&op_lljlt, &&op_lljle, &&op_lljeq, &&op_lljne, &&op_lljge, &&op_lljgt,
        &&op_lljltf, &&op_lljlef, &&op_lljeqf, &&op_lljnef, &&op_lljgef, &&op_lljgtf,
        &&op_stepltl,
        &&op_lldivide, &&op_llsdivide, &&op_ldivide, &&op_lsdivide,
        &&op_tlocal, &&op_tlocalf,
        &&op_tlljlt, &&op_tlljle, &&op_tlljeq, &&op_tlljne, &&op_tlljge, &&op_tlljgt,
        &&op_tlljltf, &&op_tlljlef, &&op_tlljeqf, &&op_tlljnef, &&op_tlljgef, &&op_tlljgtf,
        &&op_tlmodeq, &&op_tlmodne, &&op_tlmodeqf, &&op_tlmodnef,
        &&op_llladd, &&op_lllsub, &&op_lllmul, &&op_lllsadd, &&op_lllssub, &&op_lllsmul,
        &&op_lllmodadd, &&op_lllmodsub, &&op_lllmodmul, &&op_llldivadd, &&op_llldivsub, &&op_llldivmul,
        &&op_lllradd, &&op_lllrsub, &&op_lllrmul, &&op_lllrsadd, &&op_lllrssub, &&op_lllrsmul,
        &&op_argjlt, &&op_argjle, &&op_argjeq, &&op_argjne, &&op_argjge, &&op_argjgt,
        &&op_argjltf, &&op_argjlef, &&op_argjeqf, &&op_argjnef, &&op_argjgef, &&op_argjgtf,
        &&op_argcadd, &&op_argcsub, &&op_argcmul,
        &&op_callreal, &&op_localreal,
        &&op_callscript1, &&op_callscript3,
        &&op_callreals, &&op_callrealsdrop,
        &&op_localreals1, &&op_localreals2,
    };
    static_assert(sizeof labels / sizeof labels[0] == K_COUNT, "one label per kind");
    const TVMHandler* handlers = VM_HandlerTable();
    VMBuffer* code = context->code;
    if (code == nullptr || context->locals == nullptr || context->codeData != code->GetData()) return sp;
    SVMPrepared* prepared = PreparedFor(code, labels);
    if (context->pc < 0 || context->pc > prepared->size || prepared->index[context->pc / 4] < 0) return sp;
    SVMOp* ops = prepared->ops;
    SSlotCache* caches = prepared->caches;
    SVMOp* ip = ops + prepared->index[context->pc / 4];
    CVariableList* locals = context->locals;
    SVariableSlot* slots[CACHED_LOCALS];
    ForgetLocals(slots, prepared->localCount);
    ++s_SlotMark;
    uint8_t* limit = context->stackBase + HEADROOM;
    VM_CurrentContext = context;
    // The slot of the local that an op names when it holds a real, found once per frame; null otherwise.
    auto RealLocal = [&slots, &locals](const SVMOp& op) -> SVariableSlot* {
        SVariableSlot* slot = slots[op.target];
        if (Value_GetKind(&slot->value) == VALUE_REAL) [[likely]] return slot;
        slot = FoundLocal(slots[op.target], locals, op.id);
        return slot != nullptr && Value_GetKind(&slot->value) == VALUE_REAL ? slot : nullptr;
    };
    // An operand of a chain's test: an integer constant, or a local's real when this frame has found it and
    // it holds one.
    auto ChainOperand = [&slots](const SVMOp& push, double* out) {
        if (push.baseKind != K_PUSHLOCAL) {
            *out = double(push.k.i);
            return true;
        }
        const SVariableSlot* slot = slots[push.target];
        if (Value_GetKind(&slot->value) != VALUE_REAL) return false;
        *out = slot->value.real;
        return true;
    };
    // The real element that the steps of K_ELEMLOCAL at e name (its index a local holding a real, its array
    // owned outright), or null.
    auto RealElement1 = [&](const SVMOp* e) -> Value* {
        SVariableSlot* index = RealLocal(e[1]);
        if (index == nullptr) return nullptr;
        const SVMOp* access = e + 3;
        return RealElementOf<true, false>(context, locals, access->cache, access->id, e->k.i,
                                          index->value.real, 0.0);
    };
    // The same for the steps of K_ELEM2DT at e.
    auto RealElement2 = [&](const SVMOp* e) -> Value* {
        SVariableSlot* rowSlot = RealLocal(e[1]);
        SVariableSlot* columnSlot = RealLocal(e[5]);
        if (rowSlot == nullptr || columnSlot == nullptr) return nullptr;
        const SVMOp* access = e + 8;
        return RealElementOf<false, false>(context, locals, access->cache, access->id, e->k.i,
                                           rowSlot->value.real, columnSlot->value.real);
    };
    // The value that a return gives back.
    const Value* returned = nullptr;
    // The script that a script call enters and its argument count.
    CCode* callee = nullptr;
    VMBuffer* bytecode = nullptr;
    int count = 0;
    // The two-index element steps, entered with or without the push of their target.
    SVMOp* elem2d = nullptr;
    int32_t elem2dTarget = 0;
    bool elem2dFixed = false;

#define VM_NEXT()                          \
    do {                                   \
        if (sp < limit) goto grow;         \
        goto* ip->label;                   \
    } while (0)
// After a handler ran in place of the threaded form: where it moved the machine (a jump, call, return or
// error) the machine resyncs; a debugger hook ends the run at the next instruction; else on.
#define VM_AFTER_HANDLER()                                                                       \
    do {                                                                                         \
        if (context->pc != ip->next || context->code != code || context->locals != locals)     \
            goto resync;                                                                         \
        ++ip;                                                                                    \
        if (VM_DebugHooksActive()) {                                                             \
            context->pc = ip->pc;                                                                \
            return sp;                                                                           \
        }                                                                                        \
        VM_NEXT();                                                                               \
    } while (0)

    VM_NEXT();

grow:
    context->pc = ip->pc;
    sp = VM_GrowStack(context, sp);
    if (context->pc != ip->pc) return sp;
    limit = context->stackBase + HEADROOM;
    goto* ip->label;

op_slow: {
    context->currentPc = ip->pc;
    context->pc = ip->next;
    sp = handlers[ip->opcode & 0x1F](ip->word, sp, ip->operand, context);
    VM_CurrentContext = context;
    VM_AFTER_HANDLER();
}

resync: {
    // A jump, call, return or error moved the machine: find where it went.
    if (VM_DebugHooksActive() || context->pc >= context->codeEnd || context->pc < 0) return sp;
    if (context->code != code) {
        code = context->code;
        if (code == nullptr || context->codeData != code->GetData() || context->locals == nullptr) return sp;
        prepared = PreparedFor(code, labels);
        ops = prepared->ops;
        caches = prepared->caches;
        locals = nullptr;
    }
    if (context->locals != locals) {
        locals = context->locals;
        if (locals == nullptr) return sp;
        ++s_SlotMark;
        ForgetLocals(slots, prepared->localCount);
    }
    if (context->pc > prepared->size || prepared->index[context->pc / 4] < 0) return sp;
    ip = ops + prepared->index[context->pc / 4];
    limit = context->stackBase + HEADROOM;
    VM_NEXT();
}

op_end:
    context->pc = ip->pc;
    return sp;

op_push8:
    sp -= VM_SLOT;
    VM_Store<int64_t>(sp, ip->k.l);
    ++ip;
    VM_NEXT();

op_push4:
    sp -= VM_SLOT;
    VM_Store<int64_t>(sp, ip->k.l);
    ++ip;
    VM_NEXT();

op_pushlocal: {
    SVariableSlot* slot = FoundLocal(slots[ip->target], locals, ip->id);
    if (slot == nullptr) goto op_slow;
    uint32_t held = Value_GetKind(&slot->value);
    if (held == VALUE_REAL) {
        Variable_NotFound = false;
        Variable_IndexError = false;
        sp -= sizeof(Value);
        SetNumberItem(VM_ValueAt(sp), slot->value.real, slot->value.kind);
        ++ip;
        VM_NEXT();
    }
    if (held != VALUE_STRING) goto op_slow;
    // The item owns a copy of the text, as the general read makes it.
    Variable_NotFound = false;
    Variable_IndexError = false;
    sp -= sizeof(Value);
    Value_Copy(new (sp) Value(), &slot->value);
    ++ip;
    VM_NEXT();
}

op_pushself: {
    SVariableSlot* slot = SelfSlot(context, caches + (ip - ops), ip->id, ip->k.i);
    if (slot == nullptr || Value_GetKind(&slot->value) != VALUE_REAL) goto op_slow;
    Variable_NotFound = false;
    Variable_IndexError = false;
    sp -= sizeof(Value);
    Value* item = VM_ValueAt(sp);
    SetNumberItem(item, slot->value.real, slot->value.kind);
    ++ip;
    VM_NEXT();
}

op_poplocal: {
    SVariableSlot* slot = FoundLocal(slots[ip->target], locals, ip->id);
    int size;
    if (StoreReal(slot, sp, ip->leftType, &size)) {
        sp += size;
        ++ip;
        VM_NEXT();
    }
    // A string item over a local that holds a real or a string: the item's own text moves into the local,
    // which is what a copy of it and the item's release come to.
    if (ip->leftType != VMT_VARIABLE || slot == nullptr) goto op_slow;
    Value* item = VM_ValueAt(sp);
    uint32_t held = Value_GetKind(&slot->value);
    if (Value_GetKind(item) != VALUE_STRING || (held != VALUE_REAL && held != VALUE_STRING)) goto op_slow;
    Variable_IndexError = false;
    Value_Free(&slot->value);
    slot->value.i64 = item->i64;
    slot->value.kind = item->kind;
    sp += sizeof(Value);
    ++ip;
    VM_NEXT();
}

op_popself: {
    int size;
    if (!StoreReal(SelfSlot(context, caches + (ip - ops), ip->id, ip->k.i), sp, ip->leftType, &size)) goto op_slow;
    sp += size;
    ++ip;
    VM_NEXT();
}

op_arith: {
    double a, b;
    int rightSize, leftSize;
    if (!ReadReal(sp, ip->rightType, &b, &rightSize) || !ReadReal(sp + rightSize, ip->leftType, &a, &leftSize) ||
        !VM_RealArithmetic(ip->opcode, a, b, &a)) {
        goto op_slow;
    }
    uint8_t* p = sp + rightSize + leftSize;
    if (ip->rightType == VMT_VARIABLE || ip->leftType == VMT_VARIABLE) {
        p -= sizeof(Value);
        Value* v = VM_ValueAt(p);
        SetNumberItem(v, a, VALUE_REAL);
    } else {
        // Two bare numbers, not both integers: a bare double.
        p -= VM_SLOT;
        VM_Store<double>(p, a);
    }
    sp = p;
    ++ip;
    VM_NEXT();
}

op_iarith: {
    uint32_t b = VM_Load<uint32_t>(sp), a = VM_Load<uint32_t>(sp + VM_SLOT);
    uint32_t r = ip->opcode == VMO_ADD ? a + b : ip->opcode == VMO_SUB ? a - b : a * b;
    sp += VM_SLOT;
    VM_Store<int64_t>(sp, int64_t(uint64_t(r)));
    ++ip;
    VM_NEXT();
}

op_compare:
op_comparejump: {
    double a, b;
    int rightSize, leftSize;
    if (!ReadReal(sp, ip->rightType, &b, &rightSize) || !ReadReal(sp + rightSize, ip->leftType, &a, &leftSize)) {
        goto op_slow;
    }
    double difference = ip->rightType == VMT_INT && ip->leftType == VMT_INT
                            ? double(static_cast<__int128>(int64_t(a)) - static_cast<__int128>(int64_t(b)))
                            : a - b;
    bool result = VM_CompareTest(ip->opcode, difference, g_MathEpsilon);
    sp += rightSize + leftSize;
    if (ip->kind == K_COMPAREJUMP) {
        const SVMOp* jump = ops + ip->target;
        ip = (jump->kind == K_BT) == result ? ops + jump->target : ops + ip->target + 1;
        VM_NEXT();
    }
    sp -= VM_SLOT;
    VM_Store<int64_t>(sp, result ? 1 : 0);
    ++ip;
    VM_NEXT();
}

op_b:
    ip = ops + ip->target;
    VM_NEXT();

op_bt: {
    bool taken = VM_Load<int32_t>(sp) != 0;
    sp += VM_SLOT;
    ip = taken ? ops + ip->target : ip + 1;
    VM_NEXT();
}

op_bf: {
    bool taken = VM_Load<int32_t>(sp) == 0;
    sp += VM_SLOT;
    ip = taken ? ops + ip->target : ip + 1;
    VM_NEXT();
}

op_convtoint: {
    double d;
    int size;
    if (!ReadReal(sp, ip->rightType, &d, &size)) goto op_slow;
    sp += size - VM_SLOT;
    VM_Store<int64_t>(sp, int64_t(uint64_t(uint32_t(VM_RealToInt32(d)))));
    ++ip;
    VM_NEXT();
}

op_convtovar: {
    double d = ip->rightType == VMT_DOUBLE ? VM_Load<double>(sp) : double(VM_Load<int32_t>(sp));
    sp += VM_SLOT;
    sp -= sizeof(Value);
    Value* v = VM_ValueAt(sp);
    SetNumberItem(v, d, VALUE_REAL);
    ++ip;
    VM_NEXT();
}

op_popz:
    if (ip->rightType == VMT_VARIABLE) {
        Value* v = VM_ValueAt(sp);
        if (Value_GetKind(v) != VALUE_REAL) Value_Free(v);
        sp += sizeof(Value);
    } else {
        sp += VM_SLOT;
    }
    ++ip;
    VM_NEXT();

op_dupv: {
    const Value* top = VM_ValueAt(sp);
    if (Value_GetKind(top) != VALUE_REAL) goto op_slow;
    sp -= sizeof(Value);
    Value* copy = VM_ValueAt(sp);
    SetNumberItem(copy, top->real, top->kind);
    ++ip;
    VM_NEXT();
}

op_pushelem: {
    int32_t popped;
    Value* element = FindElement(context, locals, caches + (ip - ops), ip, sp, &popped);
    if (element == nullptr || Value_GetKind(element) != VALUE_REAL) goto op_slow;
    Variable_NotFound = false;
    Variable_IndexError = false;
    sp += popped;
    sp -= sizeof(Value);
    Value* item = VM_ValueAt(sp);
    SetNumberItem(item, element->real, element->kind);
    ++ip;
    VM_NEXT();
}

op_popelem: {
    int32_t popped;
    Value* element = FindElement(context, locals, caches + (ip - ops), ip, sp, &popped);
    if (element == nullptr || Value_GetKind(element) != VALUE_REAL) goto op_slow;
    double d;
    int size;
    if (!ReadReal(sp + popped, ip->leftType, &d, &size)) goto op_slow;
    Variable_IndexError = false;
    element->real = d;
    element->kind = ip->leftType == VMT_VARIABLE ? reinterpret_cast<const Value*>(sp + popped)->kind : uint32_t(VALUE_REAL);
    sp += popped + size;
    ++ip;
    VM_NEXT();
}

op_pusharg: {
    const Value* argument = &Variable_Arguments[ip->target];
    if (Value_GetKind(argument) != VALUE_REAL) goto op_slow;
    Variable_NotFound = false;
    Variable_IndexError = false;
    sp -= sizeof(Value);
    Value* item = VM_ValueAt(sp);
    SetNumberItem(item, argument->real, argument->kind);
    ++ip;
    VM_NEXT();
}

op_lcarith:
op_lcarithstore: {
    SVariableSlot* slot = FoundLocal(slots[ip->target], locals, ip->id);
    double r;
    if (slot == nullptr || Value_GetKind(&slot->value) != VALUE_REAL ||
        !VM_RealArithmetic(ip[2].opcode, slot->value.real, double(ip[1].k.i), &r)) {
        goto* labels[ip->baseKind];
    }
    if (ip->kind == K_LCARITHSTORE) {
        SVariableSlot* destination = RealLocal(ip[3]);
        if (destination != nullptr) {
            Variable_NotFound = false;
            Variable_IndexError = false;
            destination->value.real = r;
            destination->value.kind = VALUE_REAL;
            ip += 4;
            // A loop's step is most often followed by the jump back to its test: taken here. (The test
            // itself stays a step of its own: run here, it took fewer instructions but more time, its
            // branch left without the history of its own dispatch.)
            if (ip->kind == K_B) ip = ops + ip->target;
            VM_NEXT();
        }
    }
    Variable_NotFound = false;
    Variable_IndexError = false;
    sp -= sizeof(Value);
    Value* item = VM_ValueAt(sp);
    SetNumberItem(item, r, VALUE_REAL);
    ip += 3;
    VM_NEXT();
}

op_lccjump: {
    SVariableSlot* slot = FoundLocal(slots[ip->target], locals, ip->id);
    if (slot == nullptr || Value_GetKind(&slot->value) != VALUE_REAL) goto* labels[ip->baseKind];
    Variable_NotFound = false;
    Variable_IndexError = false;
    bool result = VM_CompareTest(ip[2].opcode, slot->value.real - double(ip[1].k.i), g_MathEpsilon);
    const SVMOp* jump = ip + 3;
    ip = (jump->kind == K_BT) == result ? ops + jump->target : ip + 4;
    VM_NEXT();
}

op_llcjump: {
    SVariableSlot* left = RealLocal(ip[0]);
    SVariableSlot* right = RealLocal(ip[1]);
    if (left == nullptr || right == nullptr) goto* labels[ip->baseKind];
    Variable_NotFound = false;
    Variable_IndexError = false;
    bool result = VM_CompareTest(ip[2].opcode, left->value.real - right->value.real, g_MathEpsilon);
    const SVMOp* jump = ip + 3;
    ip = (jump->kind == K_BT) == result ? ops + jump->target : ip + 4;
    VM_NEXT();
}

op_dupcjump: {
    const Value* top = VM_ValueAt(sp);
    if (Value_GetKind(top) != VALUE_REAL) goto* labels[ip->baseKind];
    bool result = VM_CompareTest(ip[2].opcode, top->real - double(ip[1].k.i), g_MathEpsilon);
    const SVMOp* jump = ip + 3;
    ip = (jump->kind == K_BT) == result ? ops + jump->target : ip + 4;
    VM_NEXT();
}

op_carith: {
    Value* top = VM_ValueAt(sp);
    double r;
    if (Value_GetKind(top) != VALUE_REAL || !VM_RealArithmetic(ip[1].opcode, top->real, double(ip->k.i), &r)) {
        goto* labels[ip->baseKind];
    }
    SetNumberItem(top, r, VALUE_REAL);
    ip += 2;
    VM_NEXT();
}

op_arithvv:
op_arithvvstore: {
    const Value* right = VM_ValueAt(sp);
    Value* left = VM_ValueAt(sp + sizeof(Value));
    double r;
    if (Value_GetKind(right) != VALUE_REAL || Value_GetKind(left) != VALUE_REAL ||
        !VM_RealArithmetic(ip->opcode, left->real, right->real, &r)) {
        goto* labels[ip->baseKind];
    }
    if (ip->kind == K_ARITHVVSTORE) {
        SVariableSlot* destination = RealLocal(ip[1]);
        if (destination != nullptr) {
            Variable_IndexError = false;
            destination->value.real = r;
            destination->value.kind = VALUE_REAL;
            sp += 2 * sizeof(Value);
            ip += 2;
            VM_NEXT();
        }
    }
    SetNumberItem(left, r, VALUE_REAL);
    sp += sizeof(Value);
    ++ip;
    VM_NEXT();
}

op_callexecute: {
    // The script that a real first argument names, called as a call of it by its id (the argument, a real,
    // holds nothing to release); anything else goes through the general call.
    const Value* first = VM_ValueAt(sp);
    if (Profiler_Active || g_CommandLine.trace || Value_GetKind(first) != VALUE_REAL) goto op_slow;
    // The script last called here is kept with its index, as for a call by id.
    int32_t index = VM_RealToInt32(first->real);
    if (uint32_t(ip->target) == Script_Generation && index == ip->id) {
        callee = ip->k.callee;
    } else {
        callee = FindCallee(index);
        if (callee == nullptr) goto op_slow;
        ip->k.callee = callee;
        ip->id = index;
        ip->target = int32_t(Script_Generation);
        ip->calleeForm = nullptr;
    }
    bytecode = callee->GetVMBuffer();
    count = int(ip->word & 0xFFFF) - 1;
    sp += sizeof(Value);
    goto enter_script;
}

// The checks of the general call before a script call by id; anything it would report, trace or profile
// goes through it. The script's code is found once and kept in the op while the scripts stay as they were
// (a code object's bytecode, once checked, stays).
#define VM_CALLSCRIPT_CHECKS()                                                    \
    do {                                                                          \
        if (Profiler_Active || g_CommandLine.trace) goto op_slow;                 \
        if (uint32_t(ip->target) == Script_Generation) {                          \
            callee = ip->k.callee;                                                \
            bytecode = callee->GetVMBuffer();                                     \
        } else {                                                                  \
            callee = FindCallee(ip->id);                                          \
            if (callee == nullptr) goto op_slow;                                  \
            bytecode = callee->GetVMBuffer();                                     \
            ip->k.callee = callee;                                                \
            ip->target = int32_t(Script_Generation);                              \
            ip->calleeForm = nullptr;                                             \
        }                                                                         \
    } while (0)
// Opens the callee's frame through the given form of VMFrame_Enter and goes on at its first op.
#define VM_ENTER_SCRIPT(...)                                                      \
    do {                                                                          \
        context->currentPc = ip->pc;                                              \
        context->pc = ip->next;                                                   \
        /* A script that calls itself runs on in the prepared form it runs in;   \
           another's form is kept in the op while it is its code's form. */       \
        SVMPrepared* form = prepared;                                             \
        if (bytecode != code) {                                                   \
            form = ip->calleeForm;                                                \
            if (form == nullptr || bytecode->m_prepared != form) {                \
                form = PreparedFor(bytecode, labels);                             \
                ip->calleeForm = form;                                            \
            }                                                                     \
        }                                                                         \
        bool usesLocals = form->usesLocals;                                       \
        sp = __VA_ARGS__;                                                         \
        auto* record = reinterpret_cast<SVMCallRecord*>(context->framePointer);   \
        record->slotMark = s_SlotMark;                                            \
        record->resumeOp = ip + 1;                                                \
        record->resumeForm = prepared;                                            \
        if (form != prepared) {                                                   \
            code = bytecode;                                                      \
            prepared = form;                                                      \
            ops = prepared->ops;                                                  \
            caches = prepared->caches;                                            \
        }                                                                         \
        locals = context->locals;                                                 \
        if (prepared->localCount > 0) {                                           \
            ++s_SlotMark;                                                         \
            ForgetLocals(slots, prepared->localCount);                            \
        }                                                                         \
        ip = ops;                                                                 \
        VM_NEXT();                                                                \
    } while (0)

op_callscript:
    count = int(ip->word & 0xFFFF);
    VM_CALLSCRIPT_CHECKS();
enter_script:
    switch (count) {
    case 0: VM_ENTER_SCRIPT(VMFrame_Enter<0, false>(context, sp, callee, bytecode, 0, usesLocals));
    case 1: VM_ENTER_SCRIPT(VMFrame_Enter<1, false>(context, sp, callee, bytecode, 1, usesLocals));
    case 2: VM_ENTER_SCRIPT(VMFrame_Enter<2, false>(context, sp, callee, bytecode, 2, usesLocals));
    case 3: VM_ENTER_SCRIPT(VMFrame_Enter<3, false>(context, sp, callee, bytecode, 3, usesLocals));
    default: VM_ENTER_SCRIPT(VMFrame_Enter<-1, false>(context, sp, callee, bytecode, count, usesLocals));
    }

// Calls of one and of three arguments, the count known by the label.
op_callscript1:
    VM_CALLSCRIPT_CHECKS();
    VM_ENTER_SCRIPT(VMFrame_Enter<1, false>(context, sp, callee, bytecode, 1, usesLocals));

op_callscript3:
    VM_CALLSCRIPT_CHECKS();
    VM_ENTER_SCRIPT(VMFrame_Enter<3, false>(context, sp, callee, bytecode, 3, usesLocals));

op_callbuiltin: {
    // The general call's builtin path and the general step's checks after it, without the handler.
    if (Profiler_Active || g_CommandLine.trace) goto op_slow;
    SBuiltinFunction* function = Builtin_GetFunction(ip->id);
    if (function == nullptr || function->routine == nullptr) goto op_slow;
    int count = int(ip->word & 0xFFFF);
    context->currentPc = ip->pc;
    context->pc = ip->next;
    Builtin_SetCurrent(function);
    Value result;
    Value* args = VM_ValueAt(sp);
    function->routine(&result, context->self, context->other, count, args);
    VM_CurrentContext = context;
    // Reals hold nothing to release: one test of all the arguments' kinds together (a real's kind is 0), and
    // the release out of line when any is something else.
    if ((VMFrame_KindsOf(args, count) & VALUE_KIND_MASK) != VALUE_REAL) ReleaseArguments(args, count);
    sp += size_t(count) * sizeof(Value);
    if (ip[1].kind == K_POPZ && ip[1].rightType == VMT_VARIABLE && Value_GetKind(&result) == VALUE_REAL &&
        context->pc == ip->next && context->code == code && context->locals == locals && !VM_DebugHooksActive()) {
        // A number result that the popz after the call drops at once is neither pushed nor popped. With the
        // debugger's hooks active the popz stays a step of its own.
        ip += 2;
        VM_NEXT();
    }
    sp -= sizeof(Value);
    StoreBuiltinResult(sp, result);
    VM_AFTER_HANDLER();
}

op_callreal: {
    // The argument is a real: the builtin's real form answers in place of its routine, and the answer takes
    // the argument's place. The routine runs for any other argument, where the form declines (an error to
    // report), and under the profiler or the trace, which count and print calls.
    Value* argument = VM_ValueAt(sp);
    SBuiltinFunction* function = Builtin_GetFunction(ip->id);
    double answer;
    if (Value_GetKind(argument) != VALUE_REAL || function == nullptr || function->real == nullptr ||
        Profiler_Active || g_CommandLine.trace || !function->real(argument->real, &answer)) {
        goto op_callbuiltin;
    }
    Builtin_SetCurrent(function);
    SetNumberItem(argument, answer, VALUE_REAL);
    ++ip;
    VM_NEXT();
}

op_localreal: {
    // The same with the argument read from a local holding a real: its answer is pushed, and the call op
    // after the push is passed over.
    SVariableSlot* slot = FoundLocal(slots[ip->target], locals, ip->id);
    SBuiltinFunction* function = Builtin_GetFunction(ip[1].id);
    double answer;
    if (slot == nullptr || Value_GetKind(&slot->value) != VALUE_REAL || function == nullptr ||
        function->real == nullptr || Profiler_Active || g_CommandLine.trace ||
        !function->real(slot->value.real, &answer)) {
        goto op_pushlocalcall;
    }
    Variable_NotFound = false;
    Variable_IndexError = false;
    Builtin_SetCurrent(function);
    sp -= sizeof(Value);
    SetNumberItem(VM_ValueAt(sp), answer, VALUE_REAL);
    ip += 2;
    VM_NEXT();
}

// The arguments are reals and the builtin's form for them answers: the answer takes the arguments' place, or
// goes when the popz after the call drops it (it holds nothing to release). The routine runs where the form
// declines (another kind of argument, an error to report) and under the profiler or the trace, which count
// and print calls.
#define VM_CALLREALS_FORM(NAME, DROPPED)                                                                   \
    NAME: {                                                                                                \
        SBuiltinFunction* function = Builtin_GetFunction(ip->id);                                          \
        int count = int(ip->word & 0xFFFF);                                                                \
        Value answer;                                                                                      \
        if (function == nullptr || function->reals == nullptr || Profiler_Active || g_CommandLine.trace || \
            !function->reals(VM_ValueAt(sp), count, &answer)) {                                            \
            goto op_callbuiltin;                                                                           \
        }                                                                                                  \
        Builtin_SetCurrent(function);                                                                      \
        sp += size_t(count) * sizeof(Value);                                                               \
        if (DROPPED) {                                                                                     \
            ip += 2;                                                                                       \
            VM_NEXT();                                                                                     \
        }                                                                                                  \
        sp -= sizeof(Value);                                                                               \
        StoreBuiltinResult(sp, answer);                                                                    \
        ++ip;                                                                                              \
        VM_NEXT();                                                                                         \
    }

VM_CALLREALS_FORM(op_callreals, false)
VM_CALLREALS_FORM(op_callrealsdrop, true)
#undef VM_CALLREALS_FORM

// The same call with its first LOCALS arguments read from locals that hold reals: they are written where
// their pushes would put them, and the pushes and the call are one step. Anything else (a local that is not
// a real, a form that declines) runs the pushes one at a time from BASE.
#define VM_LOCALREALS_FORM(NAME, LOCALS, BASE)                                                             \
    NAME: {                                                                                                \
        const SVMOp* call = ip + LOCALS;                                                                   \
        /* A local not found yet is the shared entry that holds no real: the pushes find it. */             \
        SVariableSlot* last = slots[call[-1].target];                                                      \
        SVariableSlot* first = LOCALS == 2 ? slots[ip->target] : last;                                     \
        SBuiltinFunction* function = Builtin_GetFunction(call->id);                                        \
        if (((first->value.kind | last->value.kind) & VALUE_KIND_MASK) != VALUE_REAL || function == nullptr || \
            function->reals == nullptr || Profiler_Active || g_CommandLine.trace) {                        \
            goto BASE;                                                                                     \
        }                                                                                                  \
        int count = int(call->word & 0xFFFF);                                                              \
        uint8_t* base = sp - LOCALS * sizeof(Value);                                                       \
        Value* args = VM_ValueAt(base);                                                                    \
        SetNumberItem(&args[0], last->value.real, last->value.kind);                                       \
        if (LOCALS == 2) SetNumberItem(&args[1], first->value.real, first->value.kind);                    \
        Value answer;                                                                                      \
        if (!function->reals(args, count, &answer)) goto BASE;                                             \
        Variable_NotFound = false;                                                                         \
        Variable_IndexError = false;                                                                       \
        Builtin_SetCurrent(function);                                                                      \
        sp = base + size_t(count) * sizeof(Value);                                                         \
        ip = const_cast<SVMOp*>(call) + 1;                                                                 \
        if (call->label == labels[K_CALLREALSDROP]) {                                                      \
            ++ip;                                                                                          \
            VM_NEXT();                                                                                     \
        }                                                                                                  \
        sp -= sizeof(Value);                                                                               \
        StoreBuiltinResult(sp, answer);                                                                    \
        VM_NEXT();                                                                                         \
    }

VM_LOCALREALS_FORM(op_localreals1, 1, op_pushlocalcall)
VM_LOCALREALS_FORM(op_localreals2, 2, op_pushlocal)
#undef VM_LOCALREALS_FORM

op_retarg:
    // A real argument pushed and returned: the frame's result is read from the argument's slot, which the
    // frame's close then gives back to the caller. The items beneath lie at sp.
    returned = &Variable_Arguments[ip->target];
    if (Value_GetKind(returned) != VALUE_REAL || context->callDepth == 0) goto op_pusharg;
    Variable_NotFound = false;
    Variable_IndexError = false;
    ++ip;
    goto ret_body;

op_ret:
    if (context->callDepth == 0) goto op_slow;
    returned = VM_ValueAt(sp);
    sp += sizeof(Value);
ret_body: {
    context->currentPc = ip->pc;
    context->pc = ip->next;
    if (code->m_exitItems != nullptr) VM_ReleaseExitItems(context, sp);
    const auto* record = reinterpret_cast<const SVMCallRecord*>(context->framePointer);
    // Both ways here return a value (the close's test for none is left out).
    if (returned == nullptr) __builtin_unreachable();
    sp = VMFrame_Leave(context, returned);
    // The record's own fields are read after the close, which writes only the value at its end: fewer values
    // are held across it.
    bool slotsKept = record->slotMark == s_SlotMark;
    const SVMOp* resume = static_cast<const SVMOp*>(record->resumeOp);
    const SVMPrepared* resumeForm = record->resumeForm;
    code = context->code;
    // A call made here goes on at the op after it, in the caller's prepared form while that is still the
    // code's own; otherwise the op is found from the return offset.
    // (A script that called itself returns into the form it runs in, whose ops and caches are at hand.)
    if (resume != nullptr && resumeForm == prepared) {
        ip = const_cast<SVMOp*>(resume);
        locals = context->locals;
        if (!slotsKept) goto ret_slots;
        VM_NEXT();
    }
    if (resume != nullptr && code->m_prepared == resumeForm && resumeForm->data == context->codeData) {
        prepared = const_cast<SVMPrepared*>(resumeForm);
        ip = const_cast<SVMOp*>(resume);
    } else {
        if (code == nullptr || context->codeData != code->GetData()) return sp;
        prepared = PreparedFor(code, labels);
        if (context->locals == nullptr || context->pc < 0 || context->pc >= context->codeEnd ||
            prepared->index[context->pc / 4] < 0) {
            return sp;
        }
        ip = prepared->ops + prepared->index[context->pc / 4];
    }
    ops = prepared->ops;
    caches = prepared->caches;
    locals = context->locals;
    if (slotsKept) VM_NEXT();
ret_slots:
    ++s_SlotMark;
    ForgetLocals(slots, prepared->localCount);
    VM_NEXT();
}

op_pushconstvar:
    sp -= sizeof(Value);
    SetNumberItem(VM_ValueAt(sp), double(ip->k.i), VALUE_REAL);
    ip += 2;
    VM_NEXT();

op_pushlocalint: {
    SVariableSlot* slot = FoundLocal(slots[ip->target], locals, ip->id);
    if (slot == nullptr || Value_GetKind(&slot->value) != VALUE_REAL) goto* labels[ip->baseKind];
    Variable_NotFound = false;
    Variable_IndexError = false;
    sp -= VM_SLOT;
    VM_Store<int64_t>(sp, int64_t(uint64_t(uint32_t(VM_RealToInt32(slot->value.real)))));
    ip += 2;
    VM_NEXT();
}

op_ciarith: {
    uint32_t b = uint32_t(ip->k.i), a = VM_Load<uint32_t>(sp);
    uint8_t opcode = ip[1].opcode;
    uint32_t r = opcode == VMO_ADD ? a + b : opcode == VMO_SUB ? a - b : a * b;
    VM_Store<int64_t>(sp, int64_t(uint64_t(r)));
    ip += 2;
    VM_NEXT();
}

op_elemlocal: {
    SVariableSlot* slot = FoundLocal(slots[ip[1].target], locals, ip[1].id);
    if (slot == nullptr || Value_GetKind(&slot->value) != VALUE_REAL) goto* labels[ip->baseKind];
    const SVMOp* access = ip + 3;
    Value* element = ElementAt(context, locals, access->cache, access->id, ip->k.i, VM_RealToInt32(slot->value.real));
    if (element == nullptr || Value_GetKind(element) != VALUE_REAL) goto* labels[ip->baseKind];
    if (access->kind == K_PUSHELEM) {
        Variable_NotFound = false;
        Variable_IndexError = false;
        sp -= sizeof(Value);
        Value* item = VM_ValueAt(sp);
        SetNumberItem(item, element->real, element->kind);
    } else {
        double d;
        int size;
        if (!ReadReal(sp, access->leftType, &d, &size)) goto* labels[ip->baseKind];
        Variable_NotFound = false;
        Variable_IndexError = false;
        element->real = d;
        element->kind = access->leftType == VMT_VARIABLE ? reinterpret_cast<const Value*>(sp)->kind : uint32_t(VALUE_REAL);
        sp += size;
    }
    ip += 4;
    VM_NEXT();
}

op_pushstr: {
    uint32_t index = VM_Load<uint32_t>(ip->operand);
    const char* text = (index & VM_OWN_STRING) ? code->GetString(index) : Code_GetString(index);
    sp -= VM_SLOT;
    VM_Store<char*>(sp, text != nullptr ? String_Duplicate(text) : nullptr);
    ++ip;
    VM_NEXT();
}

op_pushstrvar: {
    // The conversion would copy the pushed copy and release it: the item gets one copy of the constant.
    uint32_t index = VM_Load<uint32_t>(ip->operand);
    const char* text = (index & VM_OWN_STRING) ? code->GetString(index) : Code_GetString(index);
    sp -= sizeof(Value);
    Value* item = new (sp) Value();
    item->str = text != nullptr ? String_Duplicate(text) : nullptr;
    item->kind = VALUE_STRING;
    ip += 2;
    VM_NEXT();
}

op_pushlocalcall: {
    // The general steps make the argument a copy of the local's text and release it after the call. Here
    // the argument shares the text for the length of the call and is not released: the builtin only reads
    // its arguments, and no code that it runs reaches this frame's locals.
    SVariableSlot* slot = FoundLocal(slots[ip->target], locals, ip->id);
    if (slot != nullptr && Value_GetKind(&slot->value) == VALUE_REAL) {
        // A number is pushed as the plain push pushes it.
        Variable_NotFound = false;
        Variable_IndexError = false;
        sp -= sizeof(Value);
        SetNumberItem(VM_ValueAt(sp), slot->value.real, slot->value.kind);
        ++ip;
        VM_NEXT();
    }
    if (slot == nullptr || Value_GetKind(&slot->value) != VALUE_STRING || Profiler_Active || g_CommandLine.trace) {
        goto* labels[ip->baseKind];
    }
    SVMOp* call = ip + ip->k.i;
    SBuiltinFunction* function = Builtin_GetFunction(call->id);
    if (function == nullptr || function->routine == nullptr) goto* labels[ip->baseKind];
    Variable_NotFound = false;
    Variable_IndexError = false;
    sp -= sizeof(Value);
    std::memcpy(sp, &slot->value, sizeof(Value));
    int lent = 0;
    if (ip->k.i == 3) {
        // The constant argument pushed between, as its own steps push it.
        sp -= sizeof(Value);
        Value* item = new (sp) Value();
        if (ip[1].kind == K_PUSHSTRVAR) {
            // A string constant is lent as the local is: it lives as long as the code that runs.
            uint32_t index = VM_Load<uint32_t>(ip[1].operand);
            const char* text = (index & VM_OWN_STRING) ? code->GetString(index) : Code_GetString(index);
            item->str = const_cast<char*>(text);
            item->kind = VALUE_STRING;
        } else {
            SetNumberItem(item, double(ip[1].k.i), VALUE_REAL);
        }
        lent = 1;
    }
    ip = call;
    int count = int(ip->word & 0xFFFF);
    context->currentPc = ip->pc;
    context->pc = ip->next;
    Builtin_SetCurrent(function);
    Value result;
    Value* args = VM_ValueAt(sp);
    function->routine(&result, context->self, context->other, count, args);
    VM_CurrentContext = context;
    // As after the plain call, for the arguments after the lent ones (the local, and the constant before it,
    // which is lent or a number): their kinds tested together, and the release out of line when any holds
    // something.
    int owned = lent + 1;
    if ((VMFrame_KindsOf(args + owned, count - owned) & VALUE_KIND_MASK) != VALUE_REAL)
        ReleaseArguments(args + owned, count - owned);
    sp += size_t(count) * sizeof(Value);
    sp -= sizeof(Value);
    StoreBuiltinResult(sp, result);
    VM_AFTER_HANDLER();
}

op_argcarith: {
    const Value* argument = &Variable_Arguments[ip->target];
    double r;
    if (Value_GetKind(argument) != VALUE_REAL || !VM_RealArithmetic(ip[2].opcode, argument->real, double(ip[1].k.i), &r)) {
        goto* labels[ip->baseKind];
    }
    Variable_NotFound = false;
    Variable_IndexError = false;
    sp -= sizeof(Value);
    SetNumberItem(VM_ValueAt(sp), r, VALUE_REAL);
    ip += 3;
    VM_NEXT();
}

op_argccjump: {
    const Value* argument = &Variable_Arguments[ip->target];
    if (Value_GetKind(argument) != VALUE_REAL) goto* labels[ip->baseKind];
    Variable_NotFound = false;
    Variable_IndexError = false;
    bool result = VM_CompareTest(ip[2].opcode, argument->real - double(ip[1].k.i), g_MathEpsilon);
    const SVMOp* jump = ip + 3;
    ip = (jump->kind == K_BT) == result ? ops + jump->target : ip + 4;
    VM_NEXT();
}

op_elem2dt:
    // The target is the pushed immediate; the element steps follow the push.
    elem2d = ip + 1;
    elem2dTarget = ip->k.i;
    elem2dFixed = true;
    goto elem2d_body;

op_elem2d:
    elem2d = ip;
    elem2dFixed = false;
elem2d_body: {
    SVariableSlot* rowSlot = FoundLocal(slots[elem2d->target], locals, elem2d->id);
    SVariableSlot* columnSlot = FoundLocal(slots[elem2d[4].target], locals, elem2d[4].id);
    if (rowSlot == nullptr || Value_GetKind(&rowSlot->value) != VALUE_REAL || columnSlot == nullptr ||
        Value_GetKind(&columnSlot->value) != VALUE_REAL) {
        goto* labels[ip->baseKind];
    }
    int32_t row = VM_RealToInt32(rowSlot->value.real);
    int32_t column = VM_RealToInt32(columnSlot->value.real);
    const SVMOp* access = elem2d + 7;
    int32_t target = access->target;
    int32_t popped = 0;
    if (elem2dFixed) {
        target = elem2dTarget;
    } else if (access->k.i == 0) {
        target = VM_Load<int32_t>(sp);
        popped = VM_SLOT;
    }
    const ValueArray* block = OwnedBlock(context, locals, access->cache, access->id, target);
    if (block == nullptr) goto* labels[ip->baseKind];
    Value* element;
    if (uint32_t(row) < 65536u && uint32_t(column) < uint32_t(ARRAY_ROW_STRIDE)) {
        // row * stride + column stays in range and splits back into the same two.
        element = ElementIn(block, row, column);
    } else {
        // The integer steps wrap as the machine's 32-bit integer arithmetic does.
        int32_t index = int32_t(uint32_t(row) * uint32_t(ARRAY_ROW_STRIDE) + uint32_t(column));
        element = ElementIn(block, index / ARRAY_ROW_STRIDE, index % ARRAY_ROW_STRIDE);
    }
    if (element == nullptr || Value_GetKind(element) != VALUE_REAL) goto* labels[ip->baseKind];
    if (access->kind == K_PUSHELEM) {
        Variable_NotFound = false;
        Variable_IndexError = false;
        sp += popped;
        sp -= sizeof(Value);
        SetNumberItem(VM_ValueAt(sp), element->real, element->kind);
    } else {
        double d;
        int size;
        if (!ReadReal(sp + popped, access->leftType, &d, &size)) goto* labels[ip->baseKind];
        Variable_NotFound = false;
        Variable_IndexError = false;
        element->real = d;
        element->kind = access->leftType == VMT_VARIABLE ? reinterpret_cast<const Value*>(sp + popped)->kind : uint32_t(VALUE_REAL);
        sp += popped + size;
    }
    ip = elem2d + 8;
    VM_NEXT();
}

op_llarith: {
    SVariableSlot* left = RealLocal(ip[0]);
    SVariableSlot* right = RealLocal(ip[1]);
    double r;
    if (left == nullptr || right == nullptr || !VM_RealArithmetic(ip[2].opcode, left->value.real, right->value.real, &r)) {
        goto* labels[ip->baseKind];
    }
    Variable_NotFound = false;
    Variable_IndexError = false;
    if (ip[2].kind == K_ARITHVVSTORE) {
        SVariableSlot* destination = RealLocal(ip[3]);
        if (destination != nullptr) {
            destination->value.real = r;
            destination->value.kind = VALUE_REAL;
            ip += 4;
            VM_NEXT();
        }
    }
    sp -= sizeof(Value);
    SetNumberItem(VM_ValueAt(sp), r, VALUE_REAL);
    ip += 3;
    VM_NEXT();
}

op_larith: {
    SVariableSlot* right = RealLocal(ip[0]);
    Value* left = VM_ValueAt(sp);
    double r;
    if (right == nullptr || Value_GetKind(left) != VALUE_REAL ||
        !VM_RealArithmetic(ip[1].opcode, left->real, right->value.real, &r)) {
        goto* labels[ip->baseKind];
    }
    Variable_NotFound = false;
    Variable_IndexError = false;
    if (ip[1].kind == K_ARITHVVSTORE) {
        SVariableSlot* destination = RealLocal(ip[2]);
        if (destination != nullptr) {
            destination->value.real = r;
            destination->value.kind = VALUE_REAL;
            sp += sizeof(Value);
            ip += 3;
            VM_NEXT();
        }
    }
    SetNumberItem(left, r, VALUE_REAL);
    ip += 2;
    VM_NEXT();
}

// The specialised forms. Each runs its fused sequence only while the general form would take its own fast
// path with the same result, and goes to the general form otherwise. Forms that leave the stack no deeper
// than they found it go on without the headroom check, which held when they were entered.
static_assert(VALUE_REAL == 0, "the specialised forms test two kinds at once");
// The slot of the local that op names when this frame has found it and it holds a real; else the general
// form runs (and finds it).
#define VM_REAL_LOCAL(slot, op, general)                                               \
    SVariableSlot* slot = slots[(op).target];                                          \
    if (Value_GetKind(&slot->value) != VALUE_REAL) goto general

// The end of every form that stores its result into a local holding a real, as the pop.v.v would store
// it: the items it read leave the stack and it goes on at next.
#define VM_STORE_REAL(destination, VALUE, POPPED, NEXT) \
    do {                                                \
        Variable_IndexError = false;                    \
        destination->value.real = (VALUE);              \
        destination->value.kind = VALUE_REAL;           \
        sp += (POPPED) * sizeof(Value);                 \
        ip = (NEXT);                                    \
        goto* ip->label;                                \
    } while (0)

// A local and a constant (k.d of the first op); the general form is GENERAL.
#define VM_LCARITH_FORM(name, RESULT, GENERAL)        \
    name: {                                           \
        VM_REAL_LOCAL(slot, *ip, GENERAL);            \
        double a = slot->value.real, r;               \
        if (!(RESULT)) goto GENERAL;                  \
        Variable_NotFound = false;                    \
        Variable_IndexError = false;                  \
        sp -= sizeof(Value);                          \
        SetNumberItem(VM_ValueAt(sp), r, VALUE_REAL); \
        ip += 3;                                      \
        VM_NEXT();                                    \
    }
    VM_LCARITH_FORM(op_lcadd, (r = a + ip->k.d, true), op_lcarith)
    VM_LCARITH_FORM(op_lcsub, (r = a - ip->k.d, true), op_lcarith)
    VM_LCARITH_FORM(op_lcmul, (r = a * ip->k.d, true), op_lcarith)
    VM_LCARITH_FORM(op_lcdiv, (r = a / ip->k.d, true), op_lcarith)
    VM_LCARITH_FORM(op_lcmod, ModByConstant(a, ip[1].k.i, &r), op_lcarith)
    VM_LCARITH_FORM(op_lcrem, QuotientByConstant(a, ip[1].k.i, &r), op_lcarith)
    VM_LCARITH_FORM(op_lradd, (r = a + ip->k.d, true), op_realbase)
    VM_LCARITH_FORM(op_lrsub, (r = a - ip->k.d, true), op_realbase)
    VM_LCARITH_FORM(op_lrmul, (r = a * ip->k.d, true), op_realbase)

// The store goes on at the step after it, or where the jump there goes.
#define VM_LCSTORE_FORM(name, OP, GENERAL)                        \
    name: {                                                       \
        VM_REAL_LOCAL(slot, *ip, GENERAL);                        \
        VM_REAL_LOCAL(destination, ip[3], GENERAL);               \
        Variable_NotFound = false;                                \
        VM_STORE_REAL(destination, slot->value.real OP ip->k.d, 0, ip->jump); \
    }
    VM_LCSTORE_FORM(op_lcsadd, +, op_lcarithstore)
    VM_LCSTORE_FORM(op_lcssub, -, op_lcarithstore)
    VM_LCSTORE_FORM(op_lcsmul, *, op_lcarithstore)
    VM_LCSTORE_FORM(op_lrsadd, +, op_realbase)
    VM_LCSTORE_FORM(op_lrssub, -, op_realbase)
    VM_LCSTORE_FORM(op_lrsmul, *, op_realbase)

// The same into the local that it read (a step of a counter).
#define VM_LCSTORESELF_FORM(name, OP)                             \
    name: {                                                       \
        VM_REAL_LOCAL(slot, *ip, op_lcarithstore);                \
        Variable_NotFound = false;                                \
        VM_STORE_REAL(slot, slot->value.real OP ip->k.d, 0, ip->jump); \
    }
    VM_LCSTORESELF_FORM(op_lcsaddself, +)
    VM_LCSTORESELF_FORM(op_lcssubself, -)

// The value beneath and a constant.
#define VM_CARITH_FORM(name, RESULT, GENERAL)         \
    name: {                                           \
        Value* top = VM_ValueAt(sp);                  \
        if (Value_GetKind(top) != VALUE_REAL) goto GENERAL; \
        double a = top->real, r;                      \
        if (!(RESULT)) goto GENERAL;                  \
        SetNumberItem(top, r, VALUE_REAL);            \
        ip += 2;                                      \
        goto* ip->label;                              \
    }
    VM_CARITH_FORM(op_cadd, (r = a + double(ip->k.i), true), op_carith)
    VM_CARITH_FORM(op_csub, (r = a - double(ip->k.i), true), op_carith)
    VM_CARITH_FORM(op_cmul, (r = a * double(ip->k.i), true), op_carith)
    VM_CARITH_FORM(op_cdiv, (r = a / double(ip->k.i), true), op_carith)
    VM_CARITH_FORM(op_cmod, ModByConstant(a, ip->k.i, &r), op_carith)
    VM_CARITH_FORM(op_crem, QuotientByConstant(a, ip->k.i, &r), op_carith)
    VM_CARITH_FORM(op_radd, (r = a + ip->k.d, true), op_realbase)
    VM_CARITH_FORM(op_rsub, (r = a - ip->k.d, true), op_realbase)
    VM_CARITH_FORM(op_rmul, (r = a * ip->k.d, true), op_realbase)

// The same stored into a local; the item leaves the stack.
#define VM_CSTORE_FORM(name, RESULT, GENERAL)                      \
    name: {                                                        \
        const Value* top = VM_ValueAt(sp);                         \
        if (Value_GetKind(top) != VALUE_REAL) goto GENERAL;        \
        VM_REAL_LOCAL(destination, ip[2], GENERAL);                \
        double a = top->real, r;                                   \
        if (!(RESULT)) goto GENERAL;                               \
        VM_STORE_REAL(destination, r, 1, ip + 3);                  \
    }
    VM_CSTORE_FORM(op_csmod, ModByConstant(a, ip->k.i, &r), op_carith)
    VM_CSTORE_FORM(op_csrem, QuotientByConstant(a, ip->k.i, &r), op_carith)
    VM_CSTORE_FORM(op_rsadd, (r = a + ip->k.d, true), op_realbase)
    VM_CSTORE_FORM(op_rssub, (r = a - ip->k.d, true), op_realbase)
    VM_CSTORE_FORM(op_rsmul, (r = a * ip->k.d, true), op_realbase)

// The real-constant forms' fall back: the ops one at a time from the first op's own kind.
op_realbase:
    goto* labels[ip->baseKind];

#define VM_ARITHVV_FORM(name, OP)                                                           \
    name: {                                                                                 \
        const Value* right = VM_ValueAt(sp);                                                \
        Value* left = VM_ValueAt(sp + sizeof(Value));                                       \
        if (((right->kind | left->kind) & VALUE_KIND_MASK) != VALUE_REAL) goto op_arithvv;  \
        SetNumberItem(left, left->real OP right->real, VALUE_REAL);                         \
        sp += sizeof(Value);                                                                \
        ++ip;                                                                               \
        goto* ip->label;                                                                    \
    }
    VM_ARITHVV_FORM(op_vvadd, +)
    VM_ARITHVV_FORM(op_vvsub, -)
    VM_ARITHVV_FORM(op_vvmul, *)

op_vvdiv: {
    // A divisor within 1e-10 of zero is reported by the general form.
    const Value* right = VM_ValueAt(sp);
    Value* left = VM_ValueAt(sp + sizeof(Value));
    if (((right->kind | left->kind) & VALUE_KIND_MASK) != VALUE_REAL || std::fabs(right->real) < 1e-10) goto op_arithvv;
    SetNumberItem(left, left->real / right->real, VALUE_REAL);
    sp += sizeof(Value);
    ++ip;
    goto* ip->label;
}

#define VM_ARITHVVSTORE_FORM(name, OP)                                                          \
    name: {                                                                                     \
        const Value* right = VM_ValueAt(sp);                                                    \
        const Value* left = VM_ValueAt(sp + sizeof(Value));                                     \
        if (((right->kind | left->kind) & VALUE_KIND_MASK) != VALUE_REAL) goto op_arithvvstore; \
        VM_REAL_LOCAL(destination, ip[1], op_arithvvstore);                                     \
        VM_STORE_REAL(destination, left->real OP right->real, 2, ip + 2);                       \
    }
    VM_ARITHVVSTORE_FORM(op_vvsadd, +)
    VM_ARITHVVSTORE_FORM(op_vvssub, -)
    VM_ARITHVVSTORE_FORM(op_vvsmul, *)

// Jumps when the test comes out as sense, else goes on after the sequence's jump op, by a conditional
// branch, never by a select: the next op's reads then wait on the prediction of the branch, not on the
// test's operands (the empty asm keeps the two ways apart).
#define VM_BRANCH(TEST, SENSE)                 \
    do {                                       \
        if (bool(TEST) == SENSE) {             \
            ip = ip->jump;                     \
            asm("" : "+r"(ip));                \
            goto* ip->label;                   \
        }                                      \
        ip += 4;                               \
        goto* ip->label;                       \
    } while (0)
// The tests of VM_CompareTest on the difference a - c of the operands and the epsilon e, in forms that
// need no negation of e: a - c < -e is c - a > e, as c - a is exactly -(a - c); a - c >= -e and a - c <= e
// is |a - c| <= e (false for NaN and for a negative e alike).
#define VM_TEST_LT (c - a > e)
#define VM_TEST_LE (a - c <= e)
#define VM_TEST_EQ (std::fabs(a - c) <= e)
#define VM_TEST_NE (std::fabs(a - c) > e)
#define VM_TEST_GE (c - a <= e)
#define VM_TEST_GT (a - c > e)
// The twelve forms of a compare-and-jump: each test, jumping when it holds or when it fails.
#define VM_JUMP_FORMS(FORM, PREFIX)                        \
    FORM(op_##PREFIX##jlt, VM_TEST_LT, true)               \
    FORM(op_##PREFIX##jle, VM_TEST_LE, true)               \
    FORM(op_##PREFIX##jeq, VM_TEST_EQ, true)               \
    FORM(op_##PREFIX##jne, VM_TEST_NE, true)               \
    FORM(op_##PREFIX##jge, VM_TEST_GE, true)               \
    FORM(op_##PREFIX##jgt, VM_TEST_GT, true)               \
    FORM(op_##PREFIX##jltf, VM_TEST_LT, false)             \
    FORM(op_##PREFIX##jlef, VM_TEST_LE, false)             \
    FORM(op_##PREFIX##jeqf, VM_TEST_EQ, false)             \
    FORM(op_##PREFIX##jnef, VM_TEST_NE, false)             \
    FORM(op_##PREFIX##jgef, VM_TEST_GE, false)             \
    FORM(op_##PREFIX##jgtf, VM_TEST_GT, false)
#define VM_LCCJUMP_FORM(name, TEST, SENSE)                                    \
    name: {                                                                   \
        VM_REAL_LOCAL(slot, *ip, op_lccjump);                                 \
        Variable_NotFound = false;                                            \
        Variable_IndexError = false;                                          \
        double a = slot->value.real, c = ip->k.d, e = g_MathEpsilon;          \
        VM_BRANCH(TEST, SENSE);                                               \
    }
    VM_JUMP_FORMS(VM_LCCJUMP_FORM, lc)

// Two locals: the test's right operand is the second local's real.
#define VM_LLCJUMP_FORM(name, TEST, SENSE)                                    \
    name: {                                                                   \
        VM_REAL_LOCAL(slot, ip[0], op_llcjump);                               \
        VM_REAL_LOCAL(bound, ip[1], op_llcjump);                              \
        Variable_NotFound = false;                                            \
        Variable_IndexError = false;                                          \
        double a = slot->value.real, c = bound->value.real, e = g_MathEpsilon; \
        VM_BRANCH(TEST, SENSE);                                               \
    }
    VM_JUMP_FORMS(VM_LLCJUMP_FORM, ll)

// A script's argument against a constant.
#define VM_ARGCJUMP_FORM(name, TEST, SENSE)                                   \
    name: {                                                                   \
        const Value* argument = &Variable_Arguments[ip->target];              \
        if (Value_GetKind(argument) != VALUE_REAL) goto op_argccjump;         \
        Variable_NotFound = false;                                            \
        Variable_IndexError = false;                                          \
        double a = argument->real, c = ip->k.d, e = g_MathEpsilon;            \
        VM_BRANCH(TEST, SENSE);                                               \
    }
    VM_JUMP_FORMS(VM_ARGCJUMP_FORM, arg)

// A script's argument and a constant under + - *, pushed.
#define VM_ARGCARITH_FORM(name, OP)                                           \
    name: {                                                                   \
        const Value* argument = &Variable_Arguments[ip->target];              \
        if (Value_GetKind(argument) != VALUE_REAL) goto op_argcarith;         \
        Variable_NotFound = false;                                            \
        Variable_IndexError = false;                                          \
        sp -= sizeof(Value);                                                  \
        SetNumberItem(VM_ValueAt(sp), argument->real OP ip->k.d, VALUE_REAL); \
        ip += 3;                                                              \
        VM_NEXT();                                                            \
    }
    VM_ARGCARITH_FORM(op_argcadd, +)
    VM_ARGCARITH_FORM(op_argcsub, -)
    VM_ARGCARITH_FORM(op_argcmul, *)

#define VM_DUPCJUMP_FORM(name, TEST, SENSE)                      \
    name: {                                                      \
        const Value* top = VM_ValueAt(sp);                       \
        if (Value_GetKind(top) != VALUE_REAL) goto op_dupcjump;  \
        double a = top->real, c = ip->k.d, e = g_MathEpsilon;    \
        VM_BRANCH(TEST, SENSE);                                  \
    }
    VM_DUPCJUMP_FORM(op_dupjeq, VM_TEST_EQ, true)
    VM_DUPCJUMP_FORM(op_dupjne, VM_TEST_NE, true)
    VM_DUPCJUMP_FORM(op_dupjeqf, VM_TEST_EQ, false)
    VM_DUPCJUMP_FORM(op_dupjnef, VM_TEST_NE, false)

// Two locals (or the value beneath and a local) and an operator, the result pushed or stored into a local.
#define VM_LLARITH_FORM(name, OP)                                 \
    name: {                                                       \
        VM_REAL_LOCAL(left, ip[0], op_llarith);                   \
        VM_REAL_LOCAL(right, ip[1], op_llarith);                  \
        Variable_NotFound = false;                                \
        Variable_IndexError = false;                              \
        sp -= sizeof(Value);                                      \
        SetNumberItem(VM_ValueAt(sp), left->value.real OP right->value.real, VALUE_REAL); \
        ip += 3;                                                  \
        VM_NEXT();                                                \
    }
    VM_LLARITH_FORM(op_lladd, +)
    VM_LLARITH_FORM(op_llsub, -)
    VM_LLARITH_FORM(op_llmul, *)

#define VM_LLARITHSTORE_FORM(name, OP)                            \
    name: {                                                       \
        VM_REAL_LOCAL(left, ip[0], op_llarith);                   \
        VM_REAL_LOCAL(right, ip[1], op_llarith);                  \
        VM_REAL_LOCAL(destination, ip[3], op_llarith);            \
        Variable_NotFound = false;                                \
        VM_STORE_REAL(destination, left->value.real OP right->value.real, 0, ip + 4); \
    }
    VM_LLARITHSTORE_FORM(op_llsadd, +)
    VM_LLARITHSTORE_FORM(op_llssub, -)
    VM_LLARITHSTORE_FORM(op_llsmul, *)

#define VM_LARITH_FORM(name, OP)                                  \
    name: {                                                       \
        VM_REAL_LOCAL(right, ip[0], op_larith);                   \
        Value* left = VM_ValueAt(sp);                             \
        if (Value_GetKind(left) != VALUE_REAL) goto op_larith;    \
        Variable_NotFound = false;                                \
        Variable_IndexError = false;                              \
        SetNumberItem(left, left->real OP right->value.real, VALUE_REAL); \
        ip += 2;                                                  \
        goto* ip->label;                                          \
    }
    VM_LARITH_FORM(op_ladd, +)
    VM_LARITH_FORM(op_lsub, -)
    VM_LARITH_FORM(op_lmul, *)

#define VM_LARITHSTORE_FORM(name, OP)                             \
    name: {                                                       \
        VM_REAL_LOCAL(right, ip[0], op_larith);                   \
        const Value* left = VM_ValueAt(sp);                       \
        if (Value_GetKind(left) != VALUE_REAL) goto op_larith;    \
        VM_REAL_LOCAL(destination, ip[2], op_larith);             \
        Variable_NotFound = false;                                \
        VM_STORE_REAL(destination, left->real OP right->value.real, 1, ip + 3); \
    }
    VM_LARITHSTORE_FORM(op_lsadd, +)
    VM_LARITHSTORE_FORM(op_lssub, -)
    VM_LARITHSTORE_FORM(op_lsmul, *)

// / div mod by a local: two locals, or the value beneath and a local, the result pushed or stored.
op_lldivide: {
    VM_REAL_LOCAL(left, ip[0], op_llarith);
    VM_REAL_LOCAL(right, ip[1], op_llarith);
    double r;
    if (!DivideByLocal(ip[2].opcode, left->value.real, right->value.real, &r)) goto op_llarith;
    Variable_NotFound = false;
    Variable_IndexError = false;
    sp -= sizeof(Value);
    SetNumberItem(VM_ValueAt(sp), r, VALUE_REAL);
    ip += 3;
    VM_NEXT();
}

op_llsdivide: {
    VM_REAL_LOCAL(left, ip[0], op_llarith);
    VM_REAL_LOCAL(right, ip[1], op_llarith);
    VM_REAL_LOCAL(destination, ip[3], op_llarith);
    double r;
    if (!DivideByLocal(ip[2].opcode, left->value.real, right->value.real, &r)) goto op_llarith;
    Variable_NotFound = false;
    VM_STORE_REAL(destination, r, 0, ip + 4);
}

op_ldivide: {
    VM_REAL_LOCAL(right, ip[0], op_larith);
    Value* left = VM_ValueAt(sp);
    double r;
    if (Value_GetKind(left) != VALUE_REAL || !DivideByLocal(ip[1].opcode, left->real, right->value.real, &r)) {
        goto op_larith;
    }
    Variable_NotFound = false;
    Variable_IndexError = false;
    SetNumberItem(left, r, VALUE_REAL);
    ip += 2;
    goto* ip->label;
}

op_lsdivide: {
    VM_REAL_LOCAL(right, ip[0], op_larith);
    const Value* left = VM_ValueAt(sp);
    if (Value_GetKind(left) != VALUE_REAL) goto op_larith;
    VM_REAL_LOCAL(destination, ip[2], op_larith);
    double r;
    if (!DivideByLocal(ip[1].opcode, left->real, right->value.real, &r)) goto op_larith;
    Variable_NotFound = false;
    VM_STORE_REAL(destination, r, 1, ip + 3);
}

// The whole statements: the locals read, both operators run and the result's place checked before anything
// is written; anything else runs the steps one at a time from the first op's own kind.
#define VM_STATEMENT_FALLBACK goto* labels[ip->baseKind]
// The end of a statement: the result stored into the local of the pop at ip[AT] when STORE, else pushed;
// either way it goes on at the op after the statement.
#define VM_STATEMENT_END(STORE, AT, VALUE)                                                 \
    do {                                                                                   \
        Variable_NotFound = false;                                                         \
        if (STORE) {                                                                       \
            VM_REAL_LOCAL(destination, ip[AT], op_statement_base);                         \
            VM_STORE_REAL(destination, VALUE, 0, ip->jump);                                \
        }                                                                                  \
        Variable_IndexError = false;                                                       \
        sp -= sizeof(Value);                                                               \
        SetNumberItem(VM_ValueAt(sp), VALUE, VALUE_REAL);                                  \
        ip = ip->jump;                                                                     \
        VM_NEXT();                                                                         \
    } while (0)
// The forms of one operand kind for + - *: pushed, stored, and (VM_SHAPE_FAMILY) taken mod and div and
// stored, labelled op_<kind>add, op_<kind>sadd, op_<kind>modadd, op_<kind>divadd and so on.
#define VM_STORE_FAMILY(FORM, kind)                                                       \
    FORM(op_##kind##add, +, false) FORM(op_##kind##sub, -, false) FORM(op_##kind##mul, *, false) \
    FORM(op_##kind##sadd, +, true) FORM(op_##kind##ssub, -, true) FORM(op_##kind##smul, *, true)
#define VM_SHAPE_FAMILY(FORM, kind)                                                       \
    FORM(op_##kind##add, +, 0) FORM(op_##kind##sub, -, 0) FORM(op_##kind##mul, *, 0)             \
    FORM(op_##kind##sadd, +, 1) FORM(op_##kind##ssub, -, 1) FORM(op_##kind##smul, *, 1)          \
    FORM(op_##kind##modadd, +, 2) FORM(op_##kind##modsub, -, 2) FORM(op_##kind##modmul, *, 2)    \
    FORM(op_##kind##divadd, +, 3) FORM(op_##kind##divsub, -, 3) FORM(op_##kind##divmul, *, 3)

// SHAPE: 0 pushed, 1 stored, 2 taken mod a constant and stored, 3 taken div a constant and stored.
#define VM_LCL_FORM(name, OP, SHAPE)                                                       \
    name: {                                                                                \
        VM_REAL_LOCAL(a, ip[0], op_statement_base);                                        \
        VM_REAL_LOCAL(b, ip[3], op_statement_base);                                        \
        double r;                                                                          \
        if (!ConstantOperator(ip[2].opcode, a->value.real, ip->k.d, ip[1].k.i, &r)) VM_STATEMENT_FALLBACK; \
        r = r OP b->value.real;                                                            \
        if (SHAPE >= 2 && !(SHAPE == 2 ? ModByConstant(r, ip[5].k.i, &r) : QuotientByConstant(r, ip[5].k.i, &r))) \
            VM_STATEMENT_FALLBACK;                                                         \
        VM_STATEMENT_END(SHAPE >= 1, SHAPE == 1 ? 5 : 7, r);                               \
    }
    VM_SHAPE_FAMILY(VM_LCL_FORM, lcl)

#define VM_LLC_FORM(name, OP, STORE)                                                       \
    name: {                                                                                \
        VM_REAL_LOCAL(a, ip[0], op_statement_base);                                        \
        VM_REAL_LOCAL(b, ip[1], op_statement_base);                                        \
        double r;                                                                          \
        if (!ConstantOperator(ip[3].opcode, b->value.real, ip->k.d, ip[2].k.i, &r)) VM_STATEMENT_FALLBACK; \
        r = a->value.real OP r;                                                            \
        VM_STATEMENT_END(STORE, 5, r);                                                     \
    }
    VM_STORE_FAMILY(VM_LLC_FORM, llc)

#define VM_LCC_FORM(name, CONSTANT, STORE)                                                 \
    name: {                                                                                \
        VM_REAL_LOCAL(a, ip[0], op_statement_base);                                        \
        double r;                                                                          \
        if (!ConstantOperator(ip[2].opcode, a->value.real, ip->k.d, ip[1].k.i, &r) ||      \
            !ConstantOperator(ip[4].opcode, r, CONSTANT, ip[3].k.i, &r)) {                 \
            VM_STATEMENT_FALLBACK;                                                         \
        }                                                                                  \
        VM_STATEMENT_END(STORE, 5, r);                                                     \
    }
    VM_LCC_FORM(op_lcc, double(ip[3].k.i), false)
    VM_LCC_FORM(op_lccs, double(ip[3].k.i), true)
    VM_LCC_FORM(op_lcr, ip[3].k.d, false)
    VM_LCC_FORM(op_lcrs, ip[3].k.d, true)

// The same of locals alone. SHAPE as for VM_LCL_FORM, the divisor of 2 and 3 the local at ip[5].
#define VM_LLL_FORM(name, OP, SHAPE)                                                       \
    name: {                                                                                \
        VM_REAL_LOCAL(a, ip[0], op_statement_base);                                        \
        VM_REAL_LOCAL(b, ip[1], op_statement_base);                                        \
        VM_REAL_LOCAL(c, ip[3], op_statement_base);                                        \
        double r;                                                                          \
        if (!LocalOperator(ip[2].opcode, a->value.real, b->value.real, &r)) VM_STATEMENT_FALLBACK; \
        r = r OP c->value.real;                                                            \
        if (SHAPE >= 2) {                                                                  \
            VM_REAL_LOCAL(d, ip[5], op_statement_base);                                    \
            if (!DivideByLocal(SHAPE == 2 ? VMO_MOD : VMO_REM, r, d->value.real, &r)) VM_STATEMENT_FALLBACK; \
        }                                                                                  \
        VM_STATEMENT_END(SHAPE >= 1, SHAPE == 1 ? 5 : 7, r);                               \
    }
    VM_SHAPE_FAMILY(VM_LLL_FORM, lll)

// a op (b op c) of locals alone.
#define VM_LLLR_FORM(name, OP, STORE)                                                      \
    name: {                                                                                \
        VM_REAL_LOCAL(a, ip[0], op_statement_base);                                        \
        VM_REAL_LOCAL(b, ip[1], op_statement_base);                                        \
        VM_REAL_LOCAL(c, ip[2], op_statement_base);                                        \
        double r;                                                                          \
        if (!LocalOperator(ip[3].opcode, b->value.real, c->value.real, &r)) VM_STATEMENT_FALLBACK; \
        r = a->value.real OP r;                                                            \
        VM_STATEMENT_END(STORE, 5, r);                                                     \
    }
    VM_STORE_FAMILY(VM_LLLR_FORM, lllr)
#undef VM_STORE_FAMILY
#undef VM_SHAPE_FAMILY
#undef VM_LLL_FORM
#undef VM_LLLR_FORM
#undef VM_LCL_FORM
#undef VM_LLC_FORM
#undef VM_LCC_FORM
#undef VM_STATEMENT_END

op_statement_base:
    VM_STATEMENT_FALLBACK;
#undef VM_STATEMENT_FALLBACK

// A counter's step into its own local, which holds a real (a is its new value), and on to the loop's test.
#define VM_COUNTER_STEP                                 \
    VM_REAL_LOCAL(slot, *ip, op_lcarithstore);          \
    Variable_NotFound = false;                          \
    Variable_IndexError = false;                        \
    double a = slot->value.real + ip->k.d;              \
    slot->value.real = a;                               \
    slot->value.kind = VALUE_REAL;                      \
    ip = ip->jump

op_steplt: {
    // The step, then the test's own steps: its local is this one.
    VM_COUNTER_STEP;
    double c = ip->k.d, e = g_MathEpsilon;
    VM_BRANCH(VM_TEST_LT, false);
}

op_stepltl: {
    // The step, then the test's own steps: its first local is this one; its second must hold a real too.
    VM_COUNTER_STEP;
    VM_REAL_LOCAL(bound, ip[1], op_llcjump);
    double c = bound->value.real, e = g_MathEpsilon;
    VM_BRANCH(VM_TEST_LT, false);
}
#undef VM_COUNTER_STEP

op_switch: {
    // A whole number against whole constants with an epsilon below one half: a test holds only for the
    // constant equal to the number, and the constants go up by one from the first. Anything else runs the
    // tests as their own steps.
    const Value* top = VM_ValueAt(sp);
    double d = top->real, e = g_MathEpsilon;
    if (Value_GetKind(top) != VALUE_REAL || !(e >= 0 && e < 0.5) || !(d >= -2147483648.0 && d <= 2147483647.0)) {
        goto op_dupcjump;
    }
    int32_t v = int32_t(d);
    if (double(v) != d) goto op_dupcjump;
    uint64_t test = uint64_t(int64_t(v) - int64_t(ip[1].k.i));
    if (test >= uint64_t(ip->target)) {
        ip = ip->jump;
        goto* ip->label;
    }
    // The first cases through a table of branches, each reading its op at a fixed place from this one, so
    // that the op after it waits on the prediction of one branch rather than on the number. The tests after
    // the first hold the target of their jump (their own specialised form).
#define VM_SWITCH_CASE(n)               \
    case n:                             \
        ip = ip[4 * n].jump;            \
        goto* ip->label;
    switch (test) {
    case 0:
        ip = ops + ip[3].target;
        goto* ip->label;
        VM_SWITCH_CASE(1)
        VM_SWITCH_CASE(2)
        VM_SWITCH_CASE(3)
        VM_SWITCH_CASE(4)
        VM_SWITCH_CASE(5)
        VM_SWITCH_CASE(6)
        VM_SWITCH_CASE(7)
    default: break;
    }
#undef VM_SWITCH_CASE
    ip = ip[4 * test].jump;
    goto* ip->label;
}

op_chain:
    // The tests read their locals as the general reads do; none can fail once they run.
    Variable_NotFound = false;
    Variable_IndexError = false;
    ip = ip->jump;
    goto* ip->label;

chain_fallback:
    // A local holds no real: the condition runs from its first op one step at a time.
    ip = ops + ip->id;
    goto* labels[ip->kind];

// Jumps where the test's outcome decides the condition when it comes out as SENSE, else goes on to the next
// test.
#define VM_CHAIN_BRANCH(TEST, SENSE) \
    do {                             \
        if (bool(TEST) == SENSE) {   \
            ip = ip->jump;           \
            asm("" : "+r"(ip));      \
            goto* ip->label;         \
        }                            \
        ++ip;                        \
        goto* ip->label;             \
    } while (0)
#define VM_CHAIN_LOCAL(a)                                                                         \
    SVariableSlot* slot = slots[ip->target];                                                      \
    if (Value_GetKind(&slot->value) != VALUE_REAL) goto chain_fallback;                           \
    double a = slot->value.real

#define VM_TEST_FORM(name, TEST, SENSE)                 \
    name: {                                             \
        VM_CHAIN_LOCAL(a);                              \
        double c = ip->k.d, e = g_MathEpsilon;          \
        VM_CHAIN_BRANCH(TEST, SENSE);                   \
    }
    VM_TEST_FORM(op_tlt, VM_TEST_LT, true)
    VM_TEST_FORM(op_tle, VM_TEST_LE, true)
    VM_TEST_FORM(op_teq, VM_TEST_EQ, true)
    VM_TEST_FORM(op_tne, VM_TEST_NE, true)
    VM_TEST_FORM(op_tge, VM_TEST_GE, true)
    VM_TEST_FORM(op_tgt, VM_TEST_GT, true)
    VM_TEST_FORM(op_tltf, VM_TEST_LT, false)
    VM_TEST_FORM(op_tlef, VM_TEST_LE, false)
    VM_TEST_FORM(op_teqf, VM_TEST_EQ, false)
    VM_TEST_FORM(op_tnef, VM_TEST_NE, false)
    VM_TEST_FORM(op_tgef, VM_TEST_GE, false)
    VM_TEST_FORM(op_tgtf, VM_TEST_GT, false)

// The remainder of a whole number in the 32-bit range; any other real runs the general steps.
#define VM_TEST_MOD_FORM(name, TEST, SENSE)                                  \
    name: {                                                                  \
        VM_CHAIN_LOCAL(x);                                                   \
        double a;                                                            \
        if (!ModByConstant(x, int32_t(ip->word), &a)) goto chain_fallback;   \
        double c = ip->k.d, e = g_MathEpsilon;                               \
        VM_CHAIN_BRANCH(TEST, SENSE);                                        \
    }
    VM_TEST_MOD_FORM(op_tmodeq, VM_TEST_EQ, true)
    VM_TEST_MOD_FORM(op_tmodne, VM_TEST_NE, true)
    VM_TEST_MOD_FORM(op_tmodeqf, VM_TEST_EQ, false)
    VM_TEST_MOD_FORM(op_tmodnef, VM_TEST_NE, false)

// Any other operator and comparison, read from the test's own steps.
#define VM_TEST_ARITH_FORM(name, SENSE)                                                   \
    name: {                                                                               \
        VM_CHAIN_LOCAL(x);                                                                \
        const SVMOp* steps = ops + ip->next;                                              \
        double a;                                                                         \
        if (!VM_RealArithmetic(steps[2].opcode, x, double(steps[1].k.i), &a)) goto chain_fallback; \
        VM_CHAIN_BRANCH(VM_CompareTest(steps[4].opcode, a - ip->k.d, g_MathEpsilon), SENSE); \
    }
    VM_TEST_ARITH_FORM(op_tarith, true)
    VM_TEST_ARITH_FORM(op_tarithf, false)

// A test with a local in place of a constant: the operand, the operator (when word says there is one) and the
// value compared with, read from the test's own steps; a local that holds no real runs the general steps.
#define VM_TEST_LOCAL_FORM(name, SENSE)                                                           \
    name: {                                                                                       \
        VM_CHAIN_LOCAL(x);                                                                        \
        const SVMOp* steps = ops + ip->next;                                                      \
        double a = x, b;                                                                          \
        if (!ChainOperand(steps[1], &b)) goto chain_fallback;                                     \
        const SVMOp* comparison = steps + 2;                                                      \
        if (ip->word != 0) {                                                                      \
            if (!VM_RealArithmetic(steps[2].opcode, x, b, &a) || !ChainOperand(steps[3], &b)) goto chain_fallback; \
            comparison = steps + 4;                                                               \
        }                                                                                         \
        VM_CHAIN_BRANCH(VM_CompareTest(comparison->opcode, a - b, g_MathEpsilon), SENSE);         \
    }
    VM_TEST_LOCAL_FORM(op_tlocal, true)
    VM_TEST_LOCAL_FORM(op_tlocalf, false)

// A local against another local (its slot in word), and a local mod another local against a constant: a
// divisor the constant forms would not take runs the general steps.
#define VM_CHAIN_OTHER(name)                                                                          \
    const SVariableSlot* name = slots[ip->word];                                                      \
    if (Value_GetKind(&name->value) != VALUE_REAL) goto chain_fallback
#define VM_TEST_LL_FORM(name, TEST, SENSE)                       \
    name: {                                                      \
        VM_CHAIN_LOCAL(a);                                       \
        VM_CHAIN_OTHER(other);                                   \
        double c = other->value.real, e = g_MathEpsilon;         \
        VM_CHAIN_BRANCH(TEST, SENSE);                            \
    }
    VM_JUMP_FORMS(VM_TEST_LL_FORM, tll)
#define VM_TEST_LMOD_FORM(name, TEST, SENSE)                                      \
    name: {                                                                       \
        VM_CHAIN_LOCAL(x);                                                        \
        VM_CHAIN_OTHER(divisor);                                                  \
        double a;                                                                 \
        if (!DivideByLocal(VMO_MOD, x, divisor->value.real, &a)) goto chain_fallback; \
        double c = ip->k.d, e = g_MathEpsilon;                                    \
        VM_CHAIN_BRANCH(TEST, SENSE);                                             \
    }
    VM_TEST_LMOD_FORM(op_tlmodeq, VM_TEST_EQ, true)
    VM_TEST_LMOD_FORM(op_tlmodne, VM_TEST_NE, true)
    VM_TEST_LMOD_FORM(op_tlmodeqf, VM_TEST_EQ, false)
    VM_TEST_LMOD_FORM(op_tlmodnef, VM_TEST_NE, false)

op_logic: {
    // As the general operator takes two bools.
    int32_t right = VM_Load<int32_t>(sp), left = VM_Load<int32_t>(sp + VM_SLOT);
    bool result = ip->opcode == VMO_AND ? left == 1 && right == 1
                  : ip->opcode == VMO_OR ? left == 1 || right == 1
                                         : (left != 0) != (right != 0);
    sp += VM_SLOT;
    VM_Store<int64_t>(sp, result ? 1 : 0);
    ++ip;
    VM_NEXT();
}

#undef VM_CHAIN_BRANCH
#undef VM_CHAIN_LOCAL
#undef VM_TEST_FORM
#undef VM_TEST_MOD_FORM
#undef VM_TEST_ARITH_FORM
#undef VM_TEST_LOCAL_FORM
#undef VM_CHAIN_OTHER
#undef VM_TEST_LL_FORM
#undef VM_TEST_LMOD_FORM
#undef VM_REAL_LOCAL
#undef VM_STORE_REAL
#undef VM_LLARITH_FORM
#undef VM_LLARITHSTORE_FORM
#undef VM_LARITH_FORM
#undef VM_LARITHSTORE_FORM
#undef VM_LCARITH_FORM
#undef VM_LCSTORE_FORM
#undef VM_LCSTORESELF_FORM
#undef VM_CARITH_FORM
#undef VM_ARITHVV_FORM
#undef VM_ARITHVVSTORE_FORM
#undef VM_LCCJUMP_FORM
#undef VM_TEST_LT
#undef VM_TEST_LE
#undef VM_TEST_EQ
#undef VM_TEST_NE
#undef VM_TEST_GE
#undef VM_TEST_GT
#undef VM_DUPCJUMP_FORM
#undef VM_BRANCH
#undef VM_JUMP_FORMS

// The element statements: everything is checked before anything is written, and any check that fails
// runs the op as it was before the statement was fused.
// s op= element: the local, the element found by its steps, the arithmetic op and the pop into a local
// at their places after the first op.
#define VM_ELEMENT_ACCUMULATE(ELEMENT, ARITH, STORE)                                                         \
    do {                                                                                                     \
        SVariableSlot* left = RealLocal(ip[0]);                                                              \
        Value* element = ELEMENT;                                                                            \
        double r;                                                                                            \
        if (left == nullptr || element == nullptr ||                                                         \
            !ElementArithmetic(ip[ARITH].opcode, left->value.real, element->real, &r)) {                     \
            goto* labels[ip->baseKind];                                                                      \
        }                                                                                                    \
        SVariableSlot* destination = ip->k.l != 0 ? left : RealLocal(ip[STORE]);                             \
        if (destination == nullptr) goto* labels[ip->baseKind];                                              \
        Variable_NotFound = false;                                                                           \
        Variable_IndexError = false;                                                                         \
        destination->value.real = r;                                                                         \
        destination->value.kind = VALUE_REAL;                                                                \
        ip += STORE + 1;                                                                                     \
        /* Nothing was pushed: the room on the stack checked before this op is there for the next. */        \
        goto* ip->label;                                                                                     \
    } while (0)

op_elemacc:
    VM_ELEMENT_ACCUMULATE(RealElement1(ip + 1), 5, 6);
op_elem2dacc:
    VM_ELEMENT_ACCUMULATE(RealElement2(ip + 1), 10, 11);
#undef VM_ELEMENT_ACCUMULATE

// Stores the real r into the element whose index steps start at ip[AT] (the push of the target, then the
// index locals: one, or two AT + 4 apart with the row stride between) and whose access is the op after
// them, popping POPPED bytes; any check that fails goes to FALLBACK's label, before anything is written.
#define VM_STORE_ELEMENT(SINGLE, AT, FALLBACK, POPPED)                                                         \
    do {                                                                                                       \
        SVariableSlot* rowSlot = RealLocal(ip[(AT) + 1]);                                                      \
        SVariableSlot* columnSlot = SINGLE ? rowSlot : RealLocal(ip[(AT) + 5]);                                \
        if (rowSlot == nullptr || columnSlot == nullptr) goto* labels[FALLBACK];                               \
        SVMOp* access = ip + (AT) + (SINGLE ? 3 : 8);                                                          \
        Value* element = RealElementOf<SINGLE, true>(context, locals, access->cache, access->id,     \
                                                     ip[AT].k.i, rowSlot->value.real, columnSlot->value.real); \
        if (element == nullptr) goto* labels[FALLBACK];                                                        \
        Variable_NotFound = false;                                                                             \
        Variable_IndexError = false;                                                                           \
        element->real = r;                                                                                     \
        element->kind = VALUE_REAL;                                                                            \
        sp += (POPPED);                                                                                        \
        ip = access + 1;                                                                                       \
        goto* ip->label;                                                                                       \
    } while (0)

#define VM_LLARITH_ELEMENT(SINGLE)                                                                             \
    do {                                                                                                       \
        SVariableSlot* left = RealLocal(ip[0]);                                                                \
        SVariableSlot* right = RealLocal(ip[1]);                                                               \
        double r;                                                                                              \
        if (left == nullptr || right == nullptr ||                                                             \
            !ElementArithmetic(ip[2].opcode, left->value.real, right->value.real, &r)) {                       \
            goto* labels[K_LLARITH];                                                                           \
        }                                                                                                      \
        VM_STORE_ELEMENT(SINGLE, 3, K_LLARITH, 0);                                                             \
    } while (0)

#define VM_LLLARITH_ELEMENT(SINGLE)                                                                            \
    do {                                                                                                       \
        SVariableSlot* first = RealLocal(ip[0]);                                                               \
        SVariableSlot* second = RealLocal(ip[1]);                                                              \
        SVariableSlot* third = RealLocal(ip[3]);                                                               \
        double r;                                                                                              \
        if (first == nullptr || second == nullptr || third == nullptr ||                                       \
            !ElementArithmetic(ip[2].opcode, first->value.real, second->value.real, &r) ||                     \
            !ElementArithmetic(ip[4].opcode, r, third->value.real, &r)) {                                      \
            goto* labels[K_LLARITH];                                                                           \
        }                                                                                                      \
        VM_STORE_ELEMENT(SINGLE, 5, K_LLARITH, 0);                                                             \
    } while (0)

#define VM_LARITH_ELEMENT(SINGLE)                                                                              \
    do {                                                                                                       \
        SVariableSlot* right = RealLocal(ip[0]);                                                               \
        const Value* left = VM_ValueAt(sp);                                                                    \
        double r;                                                                                              \
        if (right == nullptr || Value_GetKind(left) != VALUE_REAL ||                                           \
            !ElementArithmetic(ip[1].opcode, left->real, right->value.real, &r)) {                             \
            goto* labels[K_LARITH];                                                                            \
        }                                                                                                      \
        VM_STORE_ELEMENT(SINGLE, 2, K_LARITH, sizeof(Value));                                                  \
    } while (0)

// An arithmetic result stored into an element. Nothing was pushed: the room on the stack checked before
// the op is there for the next.
op_llarithelem:
    VM_LLARITH_ELEMENT(true);
op_llarithelem2d:
    VM_LLARITH_ELEMENT(false);
op_larithelem:
    VM_LARITH_ELEMENT(true);
op_larithelem2d:
    VM_LARITH_ELEMENT(false);
op_lllarithelem:
    VM_LLLARITH_ELEMENT(true);
op_lllarithelem2d:
    VM_LLLARITH_ELEMENT(false);

#undef VM_STORE_ELEMENT
#undef VM_LLARITH_ELEMENT
#undef VM_LARITH_ELEMENT
#undef VM_LLLARITH_ELEMENT
op_argargarith: {
    const Value* left = &Variable_Arguments[ip[0].target];
    const Value* right = &Variable_Arguments[ip[1].target];
    double r;
    if (Value_GetKind(left) != VALUE_REAL || Value_GetKind(right) != VALUE_REAL ||
        !VM_RealArithmetic(ip[2].opcode, left->real, right->real, &r)) {
        goto* labels[ip->baseKind];
    }
    Variable_NotFound = false;
    Variable_IndexError = false;
    if (ip[3].kind == K_ARITHVV) {
        // The next op takes the value beneath and the result: done in place of the value beneath.
        Value* beneath = VM_ValueAt(sp);
        double total;
        // + - * in line, as for the pair above; the rest through the general routine.
        if (Value_GetKind(beneath) == VALUE_REAL && (VM_CommonArithmetic(ip[3].opcode, beneath->real, r, &total) ||
                                                     VM_RealArithmetic(ip[3].opcode, beneath->real, r, &total))) {
            SetNumberItem(beneath, total, VALUE_REAL);
            ip += 4;
            VM_NEXT();
        }
    }
    sp -= sizeof(Value);
    SetNumberItem(VM_ValueAt(sp), r, VALUE_REAL);
    ip += 3;
    VM_NEXT();
}

op_popenv: {
    // The next instance goes on at the body's first op, known here; the end of the block and anything the
    // handler reports run through the handler, as for any op it runs.
    if (!VM_DebugHooksActive() && VM_WithNext(context, ip->word)) {
        ip = ops + ip->target;
        VM_NEXT();
    }
    context->currentPc = ip->pc;
    context->pc = ip->next;
    sp = handlers[ip->opcode & 0x1F](ip->word, sp, ip->operand, context);
    VM_CurrentContext = context;
    SVMOp* body = ops + ip->target;
    if (context->pc == body->pc && context->code == code && context->locals == locals && !VM_DebugHooksActive()) {
        ip = body;
        VM_NEXT();
    }
    VM_AFTER_HANDLER();
}

op_pushbuiltin: {
    // The general read's steps for a builtin: the getter fills the pushed item; a failure is reported as
    // the general read reports it, and anything the getter did to the machine is found as after a handler.
    CInstance* inst = ip->target == -2 ? context->other : context->self;
    const SBuiltinVariable* entry = Variable_GetBuiltin(ip->id);
    if (inst == nullptr || entry == nullptr || entry->getter == nullptr) goto op_slow;
    context->currentPc = ip->pc;
    context->pc = ip->next;
    sp -= sizeof(Value);
    Value* item = new (sp) Value();
    Variable_NotFound = false;
    Variable_IndexError = false;
    if (!entry->getter(inst, ARRAY_INDEX_NONE, item)) VM_ReportReadFailure(context, ip->target, ip->id, ARRAY_INDEX_NONE);
    VM_CurrentContext = context;
    VM_AFTER_HANDLER();
}

#undef VM_NEXT
#undef VM_AFTER_HANDLER
}
