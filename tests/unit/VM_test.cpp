// The bytecode machine: operators and their error texts, variable access by target, builtin calls,
// branches, with-blocks, stack growth, breakpoints, and the check that refuses malformed bytecode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Handlers.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "ObjectWorld.h"
#include "ReportCapture.h"
#include "VMAssembler.h"

namespace {

const char* const STRINGS[] = {"ab", "cd", "", "12.5abc", "true", "abd", "b", "abc"};

class VM : public ObjectWorld {
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        InitBuiltinVariables();
        Variable_Init();
        VM_Init();
        VM_EvalStrings = STRINGS;
        VM_EvalStringCount = int32_t(std::size(STRINGS));
        m_object = AddObject();
        m_self = AddInstance(m_object);
        g_MathEpsilon = 1e-10;
    }

    void TearDown() override
    {
        VM_EvalStrings = nullptr;
        VM_EvalStringCount = 0;
        Run_ChainedGame = false;
        g_MathEpsilon = 1e-10;
        VM_Shutdown();
        Variable_Shutdown();
        ObjectWorld::TearDown();
    }

    // Runs the program with m_self as self and other; the result starts as real -1.
    Value Run(VMAssembler& program, bool* ran = nullptr)
    {
        Value result = Value_MakeReal(-1.0);
        bool ok = VM_Execute("test", m_self, m_self, program.Finish(), &result, nullptr, nullptr);
        if (ran != nullptr) *ran = ok;
        return result;
    }

    // The result of the program in the form of Show.
    std::string RunShow(VMAssembler& program);

    // The report text of a program whose run reports an error (the fatal error returns while a chained
    // game is pending).
    std::string ErrorOf(VMAssembler& program)
    {
        Run_ChainedGame = true;
        std::string text = ReportOf([&] {
            Value result = Run(program);
            Value_Free(&result);
        });
        Run_ChainedGame = false;
        return text;
    }

    int m_object = -1;
    CInstance* m_self = nullptr;
};

// A raw operand: its type and the instruction that pushes it.
struct Operand {
    int type;
    double d;
    int64_t n;
};

void PushOperand(VMAssembler& a, const Operand& o)
{
    switch (o.type) {
    case VMT_DOUBLE: a.PushD(o.d); break;
    case VMT_FLOAT: a.PushF(float(o.d)); break;
    case VMT_INT: a.PushI(int32_t(o.n)); break;
    case VMT_LONG: a.PushL(o.n); break;
    case VMT_BOOL: a.PushB(int32_t(o.n)); break;
    case VMT_STRING: a.PushS(uint32_t(o.n)); break;
    default: break;
    }
}

Operand D(double d) { return {VMT_DOUBLE, d, 0}; }
Operand I(int32_t n) { return {VMT_INT, 0, n}; }
Operand L(int64_t n) { return {VMT_LONG, 0, n}; }
Operand B(int32_t n) { return {VMT_BOOL, 0, n}; }
Operand S(int index) { return {VMT_STRING, 0, index}; }

// The text of a result value for comparisons in tables.
std::string Show(const Value& v)
{
    char buffer[96];
    switch (v.kind) {
    case VALUE_REAL: std::snprintf(buffer, sizeof buffer, "real %.17g", v.real); break;
    case VALUE_INT32: std::snprintf(buffer, sizeof buffer, "int %d", v.i32); break;
    case VALUE_INT64: std::snprintf(buffer, sizeof buffer, "long %lld", static_cast<long long>(v.i64)); break;
    case VALUE_STRING: return std::string("string ") + (v.str != nullptr ? v.str : "<null>");
    default: std::snprintf(buffer, sizeof buffer, "kind %u", v.kind); break;
    }
    return buffer;
}

std::string VM::RunShow(VMAssembler& program)
{
    Value result = Run(program);
    std::string text = Show(result);
    Value_Free(&result);
    return text;
}

// left op right, the result converted to a variable.
TEST_F(VM, OperatorsOnRawItems)
{
    struct Case {
        uint8_t op;
        Operand left, right;
        std::string expected;
    } cases[] = {
        {VMO_ADD, S(0), S(1), "string abcd"},
        {VMO_ADD, S(0), S(2), "string ab"},
        {VMO_MUL, I(3), S(0), "string ababab"},
        {VMO_MUL, D(2.9), S(0), "string abab"},
        {VMO_MUL, I(0), S(0), "string "},
        {VMO_MUL, I(-1), S(0), "string "},
        {VMO_ADD, I(2147483647), I(1), "real -2147483648"},
        {VMO_DIV, L(7), L(2), "real 3"},
        {VMO_DIV, L(-7), L(2), "real -3"},
        {VMO_DIV, D(7), D(2), "real 3.5"},
        {VMO_DIV, D(7), D(0.0000000001), "real 70000000000"},
        {VMO_REM, I(7), I(2), "real 3"},
        {VMO_REM, I(-7), I(2), "real -3"},
        {VMO_REM, D(7.5), D(2.0), "real 3"},
        {VMO_MOD, I(-7), I(2), "real -1"},
        {VMO_MOD, I(7), I(-2), "real 1"},
        {VMO_MOD, D(7.5), I(2), "real 1.5"},
        {VMO_AND, D(7.9), D(2.0), "real 2"},
        {VMO_AND, D(-7.9), D(2.0), "real 0"},
        {VMO_XOR, D(-1.0), D(255.0), "real -256"},
        {VMO_OR, D(7.9), D(2.0), "real 7"},
        {VMO_AND, B(2), B(1), "real 0"},
        {VMO_OR, B(5), B(3), "real 0"},
        {VMO_XOR, B(-1), B(0), "real 1"},
        {VMO_SHL, I(1), I(32), "real 1"},
        {VMO_SHL, I(1), I(31), "real -2147483648"},
        {VMO_SHL, L(1), L(40), "real 1099511627776"},
        {VMO_SHL, I(1), D(40.0), "real 256"},
        {VMO_SHL, D(1.0), D(64.0), "real 1"},
        {VMO_SHR, I(-8), I(1), "real -4"},
        {VMO_SUB, L(5), I(7), "real -2"},
        {VMO_MUL, I(65536), I(65536), "real 0"},
    };
    for (const Case& c : cases) {
        VMAssembler a;
        PushOperand(a, c.left);
        PushOperand(a, c.right);
        a.Op(c.op, c.right.type, c.left.type);
        a.Op(VMO_CONV, VM_BinaryResultType(c.op, c.left.type, c.right.type), VMT_VARIABLE);
        Value result = Run(a);
        EXPECT_EQ(Show(result), c.expected) << "opcode " << int(c.op);
        Value_Free(&result);
    }
}

// Variables keep their kind: 32-bit with real gives real, 32-bit with a 64-bit item gives 64-bit.
TEST_F(VM, OperatorsOnVariablesGiveValuesOfTheResultKind)
{
    int a = Code_Variable_FindOrAdd("vm_a"), b = Code_Variable_FindOrAdd("vm_b");
    Value seven = Value_MakeInt32(7), half = Value_MakeReal(2.5);
    Variable_SetValue(m_self, a, ARRAY_INDEX_NONE, &seven);
    Variable_SetValue(m_self, b, ARRAY_INDEX_NONE, &half);
    {
        VMAssembler p;
        p.PushV(-1, b).PushV(-1, a).Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
        EXPECT_EQ(RunShow(p), "real 9.5");
    }
    {
        VMAssembler p;
        p.PushV(-1, a).PushL(2).Op(VMO_ADD, VMT_LONG, VMT_VARIABLE);
        EXPECT_EQ(RunShow(p), "long 9");
    }
    {
        VMAssembler p;  // conv of a 32-bit variable to a variable makes it real
        p.PushV(-1, a).Op(VMO_CONV, VMT_VARIABLE, VMT_VARIABLE);
        EXPECT_EQ(RunShow(p), "real 7");
    }
}

TEST_F(VM, ComparisonsWithTheEpsilon)
{
    struct Case {
        uint8_t op;
        Operand left, right;
        int expected;
        double epsilon;
    } cases[] = {
        {VMO_SEQ, D(2.0), D(2.00000000005), 1, 1e-10},
        {VMO_SLT, D(2.0), D(2.0000000002), 1, 1e-10},
        {VMO_SLT, D(2.0), D(2.00000000005), 0, 1e-10},
        {VMO_SLE, D(2.00000000005), D(2.0), 1, 1e-10},
        {VMO_SEQ, I(3), I(2), 1, 2},
        {VMO_SGT, I(3), I(2), 0, 2},
        {VMO_SGT, I(2147483647), I(-1), 1, 1e-10},
        {VMO_SGT, L(int64_t(1) << 40), I(0), 1, 1e-10},
        {VMO_SEQ, B(1), D(0.4), 1, 1e-10},
        {VMO_SEQ, B(1), D(2.0), 0, 1e-10},
        {VMO_SEQ, B(1), S(2), 1, 1e-10},
        {VMO_SEQ, B(0), S(0), 0, 1e-10},
        {VMO_SLT, S(0), S(5), 1, 1e-10},
        {VMO_SGT, S(6), S(7), 1, 1e-10},
    };
    for (const Case& c : cases) {
        g_MathEpsilon = c.epsilon;
        VMAssembler a;
        PushOperand(a, c.left);
        PushOperand(a, c.right);
        a.Op(c.op, c.right.type, c.left.type).Op(VMO_CONV, VMT_BOOL, VMT_VARIABLE);
        EXPECT_EQ(RunShow(a), c.expected ? "real 1" : "real 0") << "opcode " << int(c.op) << " " << c.left.d;
    }
}

TEST_F(VM, UndefinedComparesUnequalToEverything)
{
    int u = Code_Variable_FindOrAdd("vm_undefined");
    Value undefined = Value_MakeUndefined();
    Variable_SetValue(m_self, u, ARRAY_INDEX_NONE, &undefined);
    for (uint8_t op : {VMO_SEQ, VMO_SNE}) {
        VMAssembler a;
        a.PushV(-1, u).PushD(0).Op(op, VMT_DOUBLE, VMT_VARIABLE).Op(VMO_CONV, VMT_BOOL, VMT_VARIABLE);
        EXPECT_EQ(RunShow(a), op == VMO_SNE ? "real 1" : "real 0");
    }
    VMAssembler both;
    both.PushV(-1, u).PushV(-1, u).Op(VMO_SEQ, VMT_VARIABLE, VMT_VARIABLE).Op(VMO_CONV, VMT_BOOL, VMT_VARIABLE);
    EXPECT_EQ(RunShow(both), "real 1");
}

TEST_F(VM, NegationComplementAndConversions)
{
    struct Case {
        Operand source;
        std::vector<uint32_t> code;  // instruction words after the push
        std::string expected;
    } cases[] = {
        {D(0), {0x0D000000u}, "real -0"},
        {B(1), {0x0D040000u, 0x03540000u}, "real 1"},  // neg.b gives -1, which is true
        {D(2.5), {0x0E000000u}, "real -3"},
        {D(-7.9), {0x0E000000u}, "real 6"},
        {I(-1), {0x0E020000u, 0x03020000u}, "real 0"},
        {D(0.5), {0x03400000u, 0x03040000u}, "real 0"},
        {D(0.6), {0x03400000u, 0x03040000u}, "real 1"},
        {I(-1), {0x03420000u, 0x03040000u}, "real 0"},
        {D(2.5), {0x03200000u, 0x03020000u}, "real 2"},
        {D(-7.9), {0x03200000u, 0x03020000u}, "real -7"},
        {D(3e9), {0x03200000u, 0x03020000u}, "real -2147483648"},
        {D(3e9), {0x03300000u, 0x03030000u}, "real 3000000000"},
        {L(int64_t(1) << 40), {0x03230000u, 0x03020000u}, "real 0"},
        {D(3e9), {0x03600000u, 0x03560000u}, "string 3e+09"},
        {D(2.5), {0x03600000u, 0x03560000u}, "string 2.5"},
        {L(-5), {0x03630000u, 0x03560000u}, "string -5"},
        {B(2), {0x03640000u, 0x03560000u}, "string true"},
        {S(3), {0x03060000u, 0x03000000u | 0x00500000u}, "real 12.5"},
        {S(3), {0x03260000u, 0x03520000u}, "real 12"},
        {S(4), {0x03460000u, 0x03540000u}, "real 1"},
        {S(0), {0x03460000u, 0x03540000u}, "real 0"},
    };
    for (const Case& c : cases) {
        VMAssembler a;
        PushOperand(a, c.source);
        for (uint32_t word : c.code) a.Word(word);
        // Leave a variable: the last conversion targets one unless the sequence already did.
        uint32_t last = c.code.back();
        if (((last >> 20) & 0xF) != VMT_VARIABLE || (last >> 24) != VMO_CONV) {
            int type = (last >> 24) == VMO_CONV ? int((last >> 20) & 0xF) : int((last >> 16) & 0xF);
            a.Op(VMO_CONV, type, VMT_VARIABLE);
        }
        Value result = Run(a);
        EXPECT_EQ(Show(result), c.expected) << std::hex << c.code[0];
        Value_Free(&result);
    }
}

// Each program reports one error; the text is the machine's own.
TEST_F(VM, ErrorTexts)
{
    int array = Code_Variable_FindOrAdd("vm_array");
    Value element = Value_MakeReal(1.0);
    Variable_SetValue(m_self, array, 3, &element);
    struct Case {
        std::string message;
        void (*build)(VMAssembler& a, int array);
    } cases[] = {
        {"DoAdd :: Execution Error", [](VMAssembler& a, int) { a.PushS(0).PushI(1).Op(VMO_ADD, VMT_INT, VMT_STRING).Op(VMO_POPZ, VMT_INT); }},
        {"DoSub :: Execution Engine - Cannot operate on string type",
         [](VMAssembler& a, int) { a.PushS(0).PushS(1).Op(VMO_SUB, VMT_STRING, VMT_STRING).Op(VMO_POPZ, VMT_INT); }},
        {"DoMul :: Execution Error", [](VMAssembler& a, int) { a.PushS(0).PushI(3).Op(VMO_MUL, VMT_INT, VMT_STRING).Op(VMO_POPZ, VMT_INT); }},
        {"DoDiv :: Divide by zero", [](VMAssembler& a, int) { a.PushD(7).PushD(0.00000000005).Op(VMO_DIV, 0, 0).Op(VMO_POPZ, 0); }},
        {"DoRem :: Divide by zero", [](VMAssembler& a, int) { a.PushD(7).PushD(0.5).Op(VMO_REM, 0, 0).Op(VMO_POPZ, 0); }},
        {"DoMod :: Divide by zero", [](VMAssembler& a, int) { a.PushI(7).PushI(0).Op(VMO_MOD, VMT_INT, VMT_INT).Op(VMO_POPZ, VMT_INT); }},
        {"illegal array use",
         [](VMAssembler& a, int array) { a.PushV(-1, array).PushD(1).Op(VMO_ADD, VMT_DOUBLE, VMT_VARIABLE); }},
        {"DoSet :: Invalid comparison type", [](VMAssembler& a, int) { a.PushS(0).PushD(1).Op(VMO_SEQ, 0, VMT_STRING).Op(VMO_POPZ, VMT_BOOL); }},
        {"DoSet :: Invalid comparison type", [](VMAssembler& a, int) { a.PushL(1).PushB(1).Op(VMO_SEQ, VMT_BOOL, VMT_LONG).Op(VMO_POPZ, VMT_BOOL); }},
        {"DoNeg :: Execution Engine - Cannot operate on string type",
         [](VMAssembler& a, int) { a.PushS(0).Op(VMO_NEG, VMT_STRING).Op(VMO_POPZ, VMT_STRING); }},
        {"Array index must be +'ve", [](VMAssembler& a, int) { a.PushI(-1).Word(0xFF0FFFFFu).Op(VMO_POPZ, VMT_INT); }},
        {"Array index must be < 32000", [](VMAssembler& a, int) { a.PushI(32000).Word(0xFF0FFFFFu).Op(VMO_POPZ, VMT_INT); }},
        {"Unable to find any instance for object index '-4'", [](VMAssembler& a, int) { a.PushV(-4, 100000); }},
        {"Pop :: Execution Error - Variable references invalid object (-3).vm_array",
         [](VMAssembler& a, int array) { a.PushD(1).PopV(-3, array, VMT_DOUBLE); }},
        {"Pop :: Execution Error - Variable set failed id - read only variable?",
         [](VMAssembler& a, int) { a.PushD(1).PopV(-1, Variable_FindBuiltin("id"), VMT_DOUBLE); }},
        {"Cannot use global in with statement",
         [](VMAssembler& a, int) { a.PushE(-5).Branch(VMO_PUSHENV, 1).Place(0).Place(1).Branch(VMO_POPENV, 0); }},
        {"Push :: Execution Error - Variable Index [0,5] out of range [1,4]",
         [](VMAssembler& a, int array) { a.PushE(-1).PushI(5).Word(0xC0050000u).Word(uint32_t(array)); }},
    };
    for (const Case& c : cases) {
        VMAssembler a;
        c.build(a, array);
        EXPECT_NE(ErrorOf(a).find(c.message), std::string::npos) << c.message;
    }
}

// A number times a text builds the repetition up to the longest text a block holds: 257 copies of a text of
// 1 MiB, past a quarter of a gigabyte, without a report.
TEST_F(VM, LongRepetitionsAreBuilt)
{
    std::string mebibyte(size_t(1) << 20, 'x');
    const char* const strings[] = {mebibyte.c_str()};
    VM_EvalStrings = strings;
    VM_EvalStringCount = 1;
    VMAssembler a;
    a.PushI(257).Op(VMO_CONV, VMT_INT, VMT_VARIABLE).PushS(0).Op(VMO_MUL, VMT_STRING, VMT_VARIABLE);
    Value result = Value_MakeReal(-1.0);
    std::string report = ReportOf([&] {
        Run_ChainedGame = true;
        result = Run(a);
        Run_ChainedGame = false;
    });
    EXPECT_EQ(report, "");
    size_t length = Value_IsString(&result) && result.str != nullptr ? std::strlen(result.str) : 0;
    EXPECT_EQ(length, size_t(257) << 20);
    Value_Free(&result);
    VM_EvalStrings = STRINGS;
    VM_EvalStringCount = int32_t(std::size(STRINGS));
}

TEST_F(VM, VariablesByTarget)
{
    int v = Code_Variable_FindOrAdd("vm_value");
    CInstance* second = AddInstance(m_object);
    // self, other, global, local, instance id (immediate 2 plus bit 30), object index.
    VMAssembler a;
    a.PushD(1).PopV(-1, v, VMT_DOUBLE);
    a.PushD(5).PopV(-5, v, VMT_DOUBLE);
    a.PushD(9).PopV(-7, v, VMT_DOUBLE);
    a.PushD(7).PopV(int16_t(second->GetID() - 100000), v, VMT_DOUBLE, VM_VAR_NO_INDEX | VM_VAR_INSTANCE_ID);
    // self + global * 10 + local * 100 + second * 1000
    a.PushV(-1, v).PushV(-5, v).PushD(10).Op(VMO_MUL, VMT_DOUBLE, VMT_VARIABLE).Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
    a.PushV(-7, v).PushD(100).Op(VMO_MUL, VMT_DOUBLE, VMT_VARIABLE).Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
    a.PushV(int16_t(second->GetID() - 100000), v, VM_VAR_NO_INDEX | VM_VAR_INSTANCE_ID);
    a.PushD(1000).Op(VMO_MUL, VMT_DOUBLE, VMT_VARIABLE).Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
    EXPECT_EQ(RunShow(a), "real 7951");
    Value global;
    Variable_GetGlobal(v, ARRAY_INDEX_NONE, &global);
    EXPECT_EQ(global.real, 5.0);

    // A string stored into a variable is the variable's own; the stack's text is released.
    VMAssembler s;
    s.PushS(0).PopV(-1, v, VMT_STRING).PushV(-1, v);
    EXPECT_EQ(RunShow(s), "string ab");
}

// A target taken from the stack with the instance-id bit: 100000 is added, and one near the top of the int
// range stops at its top, an id that no instance has, so the read is reported.
TEST_F(VM, AnInstanceIdTargetFromTheStackStopsAtTheTopOfTheIntRange)
{
    int v = Code_Variable_FindOrAdd("vm_value");
    CInstance* second = AddInstance(m_object);
    for (int32_t popped : {second->GetID() - 100000, INT32_MAX - 99999, INT32_MAX - 1, INT32_MAX}) {
        SCOPED_TRACE(popped);
        VMAssembler a;
        a.PushD(4).PopV(int16_t(second->GetID() - 100000), v, VMT_DOUBLE, VM_VAR_NO_INDEX | VM_VAR_INSTANCE_ID);
        a.PushI(popped);
        a.Word(uint32_t(VMO_PUSH) << 24 | uint32_t(VMT_VARIABLE) << 16);
        a.Word(uint32_t(v) | VM_VAR_NO_INDEX | VM_VAR_INSTANCE_ID);
        if (popped == second->GetID() - 100000) {
            EXPECT_EQ(RunShow(a), "real 4");
        } else {
            EXPECT_NE(ErrorOf(a).find("Unable to find any instance for object index '2147483647'"), std::string::npos);
        }
    }
}

// script_execute with a first argument that names no script, at either end of the int range among them,
// reports the call.
TEST_F(VM, ScriptExecuteOfNoScriptIsReported)
{
    for (double named : {-1.0, 2147483647.0, -2147483648.0, 99999.0}) {
        SCOPED_TRACE(named);
        VMAssembler a;
        a.PushD(named).Op(VMO_CONV, VMT_DOUBLE, VMT_VARIABLE).Call(FUNCTION_ID_SCRIPT_EXECUTE, 1);
        EXPECT_NE(ErrorOf(a).find("call to non-existent script"), std::string::npos);
    }
}

TEST_F(VM, StackShuffleAndDuplicates)
{
    // dup.i 1 turns [3, 4] into [3, 4, 3, 4]; three subtractions from the top give 3 - (4 - (3 - 4)).
    VMAssembler a;
    a.PushI(3).PushI(4).Word(uint32_t(VMO_DUP) << 24 | uint32_t(VMT_INT) << 16 | 1);
    a.Op(VMO_SUB, VMT_INT, VMT_INT).Op(VMO_SUB, VMT_INT, VMT_INT).Op(VMO_SUB, VMT_INT, VMT_INT);
    a.Op(VMO_CONV, VMT_INT, VMT_VARIABLE);
    EXPECT_EQ(RunShow(a), "real -2");  // 3 - (4 - (3 - 4))
    // The shuffle with d = s swaps two variables: 10 then 2 become 2 then 10, and 2 - 10 = -8.
    VMAssembler b;
    b.PushD(10).Op(VMO_CONV, 0, VMT_VARIABLE).PushD(2).Op(VMO_CONV, 0, VMT_VARIABLE);
    b.Word(uint32_t(VMO_POP) << 24 | uint32_t(VMT_VARIABLE) << 20 | uint32_t(VMT_IMMEDIATE) << 16 | 4);
    b.Op(VMO_SUB, VMT_VARIABLE, VMT_VARIABLE);
    EXPECT_EQ(RunShow(b), "real -8");
}

void Sum3(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    double total = 0;
    for (int i = 0; i < argc; ++i) total = total * 10 + args[i].real;
    Value_SetReal(result, total + argc * 1000);
}

TEST_F(VM, BuiltinCallsReplaceTheirArgumentsByTheResult)
{
    Builtin_Add("vm_sum", Sum3, -1);
    int id = -1;
    ASSERT_TRUE(Function_FindId("vm_sum", &id));
    // The last argument is pushed first: argument 0 is on top. A value under the call stays.
    VMAssembler a;
    a.PushD(100).Op(VMO_CONV, 0, VMT_VARIABLE);
    a.PushD(3).Op(VMO_CONV, 0, VMT_VARIABLE).PushD(2).Op(VMO_CONV, 0, VMT_VARIABLE).PushD(1).Op(VMO_CONV, 0, VMT_VARIABLE);
    a.Call(id, 3).Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
    EXPECT_EQ(RunShow(a), "real 3223");
}

// Bytecode that calls a builtin with fewer arguments than its registered count (the compiler refuses such
// calls, a damaged data file need not): the routine never runs, the call gives real 0 without a word, and
// the program goes on; with the registered count the same builtin runs.
TEST_F(VM, BuiltinCallsWithTooFewArgumentsAreRefused)
{
    Builtin_Add("vm_pair", Sum3, 2);
    int id = -1;
    ASSERT_TRUE(Function_FindId("vm_pair", &id));
    const char* const shownFor[] = {"real 0", "real 0", "real 2012"};
    for (int count : {0, 1, 2}) {
        VMAssembler a;
        for (int i = count; i >= 1; --i) a.PushD(i).Op(VMO_CONV, 0, VMT_VARIABLE);
        a.Call(id, count);
        std::string shown;
        std::string report = ReportOf([&] { shown = RunShow(a); });
        EXPECT_EQ(shown, shownFor[count]) << count;
        EXPECT_EQ(report, "") << count;
    }
}

// A call of a builtin id that names no builtin (only damaged bytecode has one) runs nothing, reports nothing
// and gives real 0 in place of its arguments.
TEST_F(VM, ACallOfAnIdThatNamesNoBuiltinGivesZero)
{
    VMAssembler a;
    a.PushD(100).Op(VMO_CONV, 0, VMT_VARIABLE);
    a.PushD(7).Op(VMO_CONV, 0, VMT_VARIABLE).Call(FUNCTION_ID_SCRIPT - 1, 1).Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
    Run_ChainedGame = true;
    std::string shown;
    std::string report = ReportOf([&] { shown = RunShow(a); });
    Run_ChainedGame = false;
    EXPECT_EQ(shown, "real 100");
    EXPECT_EQ(report, "");
}

TEST_F(VM, BranchesLoopAndPopTheirCondition)
{
    // i = 0; total = 0; while (i < 100) { total += i; i += 1 } -> 4950, with the stack left empty.
    int i = Code_Variable_FindOrAdd("vm_i"), total = Code_Variable_FindOrAdd("vm_total");
    VMAssembler a;
    a.PushD(0).PopV(-7, i, VMT_DOUBLE).PushD(0).PopV(-7, total, VMT_DOUBLE);
    a.Place(0).PushV(-7, i).PushD(100).Op(VMO_SLT, VMT_DOUBLE, VMT_VARIABLE).Branch(VMO_BF, 1);
    a.PushV(-7, total).PushV(-7, i).Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE).PopV(-7, total, VMT_VARIABLE);
    a.PushV(-7, i).PushD(1).Op(VMO_ADD, VMT_DOUBLE, VMT_VARIABLE).PopV(-7, i, VMT_VARIABLE);
    a.Branch(VMO_B, 0).Place(1).PushV(-7, total);
    EXPECT_EQ(RunShow(a), "real 4950");
}

TEST_F(VM, ExitLeavesTheResultAlone)
{
    VMAssembler a;
    a.PushD(5).Op(VMO_CONV, 0, VMT_VARIABLE).Op(VMO_POPZ, VMT_VARIABLE).Op(VMO_EXIT);
    EXPECT_EQ(RunShow(a), "real -1");
    VMAssembler empty;
    EXPECT_EQ(RunShow(empty), "real -1");
    VMAssembler ret;
    ret.PushD(6).Op(VMO_CONV, 0, VMT_VARIABLE).Op(VMO_RET, VMT_VARIABLE).PushD(7);
    EXPECT_EQ(RunShow(ret), "real 6");
}

// with (target) { order = order * 10 + self.n } over instances numbered 1 to n.
class VMWith : public VM {
protected:
    std::string Visit(int16_t target, bool breakAtTwo = false)
    {
        int n = Code_Variable_FindOrAdd("vm_n"), order = Code_Variable_FindOrAdd("vm_order");
        Value zero = Value_MakeReal(0);
        Variable_SetGlobal(order, ARRAY_INDEX_NONE, &zero);
        VMAssembler a;
        a.PushE(target).Branch(VMO_PUSHENV, 1).Place(0);
        a.PushV(-5, order).PushD(10).Op(VMO_MUL, VMT_DOUBLE, VMT_VARIABLE).PushV(-1, n);
        a.Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE).PopV(-5, order, VMT_VARIABLE);
        if (breakAtTwo) {
            a.PushV(-1, n).PushD(2).Op(VMO_SEQ, VMT_DOUBLE, VMT_VARIABLE).Branch(VMO_BT, 2);
        }
        a.Place(1).Branch(VMO_POPENV, 0);
        if (breakAtTwo) a.Branch(VMO_B, 3).Place(2).PopEnvDrop().Place(3);
        // The block restores self: its own n follows the visit order.
        a.PushV(-5, order).PushD(10).Op(VMO_MUL, VMT_DOUBLE, VMT_VARIABLE).PushV(-1, n).Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
        return RunShow(a);
    }

    void Number(const std::vector<CInstance*>& instances)
    {
        int n = Code_Variable_FindOrAdd("vm_n");
        for (size_t k = 0; k < instances.size(); ++k) {
            Value number = Value_MakeReal(double(k + 1));
            Variable_SetValue(instances[k], n, ARRAY_INDEX_NONE, &number);
        }
        Value nine = Value_MakeReal(9);
        Variable_SetValue(m_self, n, ARRAY_INDEX_NONE, &nine);
    }
};

TEST_F(VMWith, VisitOrderAndRestoredSelf)
{
    int two = AddObject(), five = AddObject(), none = AddObject();
    std::vector<CInstance*> pair = {AddInstance(two), AddInstance(two)};
    Number(pair);
    EXPECT_EQ(Visit(int16_t(two)), "real 129");
    std::vector<CInstance*> many;
    for (int k = 0; k < 5; ++k) many.push_back(AddInstance(five));
    Number(many);
    EXPECT_EQ(Visit(int16_t(five)), "real 543219");
    EXPECT_EQ(Visit(int16_t(five), true), "real 54329");
    EXPECT_EQ(Visit(int16_t(none)), "real 9");
    EXPECT_EQ(Visit(-4), "real 9");
}

TEST_F(VM, DeepStacksGrowAndKeepTheirItems)
{
    // 1000 variables (16,000 bytes) pushed, then summed: the stack outgrows its first 16,384 bytes.
    VMAssembler a;
    for (int k = 1; k <= 1000; ++k) a.PushD(k).Op(VMO_CONV, 0, VMT_VARIABLE);
    for (int k = 1; k < 1000; ++k) a.Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
    EXPECT_EQ(RunShow(a), "real 500500");
}

TEST_F(VM, BreakpointsAreSetOnceAndAtMost255)
{
    std::vector<uint32_t> code(300, 0x9E000000u);  // exit
    auto* bytes = reinterpret_cast<uint8_t*>(code.data());
    VM_SetBreakpoint(bytes);
    VM_SetBreakpoint(bytes);
    for (int k = 1; k < 300; ++k) VM_SetBreakpoint(bytes + 4 * k);
    VM_ArmBreakpoints();
    EXPECT_EQ(code[0], 0xFFFF0000u);
    EXPECT_EQ(code[254], 0xFFFF0000u);
    EXPECT_EQ(code[255], 0x9E000000u);
    EXPECT_EQ(VM_OriginalWord(bytes), 0x9E000000u);
    VM_DisarmBreakpoints();
    EXPECT_EQ(code[0], 0x9E000000u);
    VM_ClearBreakpoint(bytes);
    VM_SetBreakpoint(bytes + 4 * 260);
    VM_ArmBreakpoints();
    EXPECT_EQ(code[260], 0xFFFF0000u);
    EXPECT_EQ(code[0], 0x9E000000u);
    VM_DisarmBreakpoints();
    VM_ClearAllBreakpoints();
}

// The machine leaves its fast path while a breakpoint is set or a debugger is connected: the flag it checks
// follows every change of either.
TEST_F(VM, DebugHooksFollowBreakpointsAndTheDebuggerLink)
{
    uint32_t code[2] = {0x9E000000u, 0x9E000000u};
    auto* bytes = reinterpret_cast<uint8_t*>(code);
    ASSERT_FALSE(VM_DebugHooksActive());
    VM_SetBreakpoint(bytes);
    VM_SetBreakpoint(bytes + 4);
    EXPECT_TRUE(VM_DebugHooksActive());
    VM_ClearBreakpoint(bytes);
    EXPECT_TRUE(VM_DebugHooksActive());
    VM_ClearBreakpoint(bytes + 4);
    EXPECT_FALSE(VM_DebugHooksActive());
    VM_SetBreakpoint(bytes);
    VM_ClearAllBreakpoints();
    EXPECT_FALSE(VM_DebugHooksActive());

    Debug_SetConnected(true);
    EXPECT_TRUE(VM_DebugHooksActive());
    VM_SetBreakpoint(bytes);
    VM_ClearBreakpoint(bytes);
    EXPECT_TRUE(VM_DebugHooksActive());  // still connected
    Debug_SetConnected(false);
    EXPECT_FALSE(VM_DebugHooksActive());
}

// Bytecode is checked before it runs; code that fails the check runs nothing, with no message and no crash.
TEST_F(VM, MalformedBytecodeIsRefused)
{
    struct Case {
        std::string message;
        std::vector<uint32_t> words;
    } cases[] = {
        {"unknown instruction", {0x01000000u}},
        {"a jump leaves the code", {0xB7000010u}},
        {"a jump lands inside an instruction", {0xB7000002u, 0xC0000000u, 0, 0}},
        {"the instruction runs past the end", {0xC0000000u, 0}},
        {"popz does not find its item", {0x9F060000u}},
        {"an operator does not find its operands", {0xC0020000u, 1, 0x08220000u}},
        {"a call argument is not a value", {0xC0020000u, 1, 0xDA020001u, 0}},
        {"the code ends with items left on the stack", {0xC0020000u, 1}},
        {"popenv outside a with-block", {0xBC000000u}},
        {"the stack differs where two paths join", {0xC0040000u, 1, 0xB8000003u, 0xC0020000u, 5, 0xC0020000u, 6, 0x9F020000u}},
        {"pop does not find its value", {0xC00F0001u, 0x41150000u, 0xA0000000u}},
    };
    for (const Case& c : cases) {
        VMWriteBuffer buffer(64);
        for (uint32_t word : c.words) buffer.Write(1, word);
        buffer.Finish();
        char message[160];
        EXPECT_FALSE(VM_Verify(&buffer, message, sizeof message)) << c.message;
        EXPECT_NE(std::string(message).find(c.message), std::string::npos) << message;
    }
    // A run of refused code runs nothing and reports nothing: the result stays as it was.
    VMAssembler bad;
    bad.PushI(7);
    bad.Word(0x01000000u);
    EXPECT_EQ(ErrorOf(bad), "");
    bool ran = false;
    Value result = Run(bad, &ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(result.real, -1.0);
}

// The number fast path's mod and div against their wide forms: fmod of whole numbers (a zero remainder of a
// negative dividend is -0), and the truncated 64-bit quotient; the 32-bit forms must give the same at
// the edges of their range, for a divisor of -1 and past the range.
TEST(VMRealArithmetic, ModAndDivMatchTheirWideForms)
{
    const double values[][2] = {{7, 3},          {-7, 3},          {7, -3},      {-7, -3},        {-6, 3},
                                {6, -3},         {0, 5},           {2147483647, -1}, {-2147483648.0, -1}, {-2147483648.0, 7},
                                {2147483647, 2147483647}, {3e9, 7}, {-3e9, 2147483647}, {5.5, 2}, {1e15, 3},
                                {-2147483649.0, 2}, {7, 2147483648.0}, {-7.5, 2.5}, {-0.0, 5}, {-0.0, -5}};
    for (const auto& v : values) {
        double a = v[0], b = v[1], out = 0;
        ASSERT_TRUE(VM_RealArithmetic(VMO_MOD, a, b, &out)) << a << " mod " << b;
        double expected = std::fmod(a, b);
        EXPECT_EQ(out, expected) << a << " mod " << b;
        EXPECT_EQ(std::signbit(out), std::signbit(expected)) << a << " mod " << b;
        ASSERT_TRUE(VM_RealArithmetic(VMO_REM, a, b, &out)) << a << " div " << b;
        int64_t x = int64_t(a), y = int64_t(b);
        EXPECT_EQ(out, double(x / y)) << a << " div " << b;
    }
    double out = 0;
    EXPECT_FALSE(VM_RealArithmetic(VMO_MOD, 5, 0, &out));
    EXPECT_FALSE(VM_RealArithmetic(VMO_REM, 5, 0.5, &out));
}

}  // namespace
