// The run-time compiler: tokens, symbols, the parser's errors, the checks' folding, and whole programs run
// through the bytecode machine.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Operator.h"
#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_Phase2.h"
#include "Files/Code/Code_Print.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Option/Option_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "ObjectWorld.h"
#include "TextConsole.h"

namespace {

// Takes the run-time compiler from single tokens to finished programs, in a small world with one
// object and its instance m_self. A text becomes a CCode, Compile either readies it or leaves an
// error message, and Code_Execute or Code_Run runs it; RunForR brings a result back through the
// variable r. The fixture sets up the variable tables, the bytecode machine and the constants on
// top of the world and takes them down in reverse order. Code_BytecodeFlag, which picks the
// machine or the tree interpreter, and g_GameOptions are global, so the tests that change them put
// them back.
class Compiler : public ObjectWorld {
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        InitBuiltinVariables();
        Variable_Init();
        VM_Init();
        Code_Constant_Init();
        m_object = AddObject();
        m_self = AddInstance(m_object);
    }

    void TearDown() override
    {
        Code_Constant_FreeAll();
        VM_Shutdown();
        Variable_Shutdown();
        ObjectWorld::TearDown();
    }

    // The kinds of the tokens of a text, the end token left out.
    static std::vector<int> Kinds(const char* text)
    {
        CCode* code = CCode::CCodeFromText(text, false);
        SCodeTokenList tokens;
        std::vector<int> kinds;
        // The mark -99 goes in ahead of the tokens that a failed scan leaves behind, so such a
        // scan cannot pass for a good one.
        if (!Code_Phase1_Tokenize(code, &tokens)) kinds.push_back(-99);
        for (int i = 0; i < tokens.count; ++i) {
            if (tokens.tokens[i].kind != TOKEN_END) kinds.push_back(tokens.tokens[i].kind);
        }
        Code_Phase1_FreeTokens(&tokens);
        delete code;
        return kinds;
    }

    // The compile error of a program text, "" when it compiles.
    static std::string ErrorOf(const char* text)
    {
        CCode* code = CCode::CCodeFromText(text, false);
        std::string error;
        // The question mark stands for a failure without a message, which would otherwise look
        // like success.
        if (!code->Compile("test")) error = code->GetCompileError() != nullptr ? code->GetCompileError() : "?";
        delete code;
        return error;
    }

    // Compiles and runs a program with m_self; the real value of its variable r afterwards.
    double RunForR(const char* text)
    {
        CCode* code = CCode::CCodeFromText(text, false);
        bool compiled = code->Compile("test");
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns a double. The run is therefore guarded by hand, and the code is
        // still deleted after a failure.
        EXPECT_TRUE(compiled) << text << ": " << (code->GetCompileError() != nullptr ? code->GetCompileError() : "");
        Value result;
        if (compiled) {
            EXPECT_TRUE(Code_Execute(m_self, m_self, code, &result)) << text;
        }
        Value_Free(&result);
        delete code;
        Value x;
        Variable_GetValue(m_self, Code_Variable_FindOrAdd("r"), ARRAY_INDEX_NONE, &x);
        double value = Value_NumberOrZero(&x);
        Value_Free(&x);
        // Puts r back to 0, so that a program that never sets r cannot pass with the result of the
        // one before. Other variables stay on m_self, so a program has to set those it reads.
        Value zero = Value_MakeReal(0);
        Variable_SetValue(m_self, Code_Variable_FindOrAdd("r"), ARRAY_INDEX_NONE, &zero);
        return value;
    }

    int m_object = -1;
    CInstance* m_self = nullptr;
};

TEST_F(Compiler, Tokens)
{
    // Numbers have no exponent and one point at most: 1e5 is the number 1 and the name e5, and
    // 1.2.3 splits into 1.2 and .3. Hexadecimal digits stop at the first other letter, so $fg is
    // $f and g. There is no token for <<=, which reads as << and =.
    struct Case {
        const char* text;
        std::vector<int> kinds;
    } cases[] = {
        {"", {}},
        {"  // only a comment", {}},
        {"a<>b", {0, 207, 0}},
        {"x<<=1", {0, 221, 101, 1}},
        {"a==b a=b", {0, 206, 0, 0, 101, 0}},
        {"1.2.3", {1, 1}},
        {"1e5", {1, 0}},
        {"arr.5", {0, 1}},
        {"$fg", {1, 0}},
        {"/*/x", {0}},
        {"BEGIN begin Then then", {0, 11, 0, 14}},
        {"n\xC3\xA4me", {0, 0}},
        {"'say \"hi\"' \"it's\"", {2, 2}},
        {"a # b", {0, -99}},
    };
    for (const Case& c : cases) {
        std::vector<int> kinds = Kinds(c.text);
        // Moves the mark from the front to the back, so {-99, 0, -1} becomes {0, -1, -99}, the
        // order of the expected list.
        if (!kinds.empty() && kinds.front() == -99) kinds.erase(kinds.begin()), kinds.push_back(-99);
        std::vector<int> expected = c.kinds;
        if (!expected.empty() && expected.back() == -99) {
            // The failed scan keeps the tokens made before the bad character and the bad token itself.
            expected = {0, -1, -99};
        }
        EXPECT_EQ(kinds, expected) << c.text;
    }
}

TEST_F(Compiler, NumberValues)
{
    // The exact comparison is meant: the result is what 3 * 0.1 gives in doubles, one step above
    // the double nearest to 0.3. Reading the digits with a correctly rounding library call would
    // change it and fail here.
    EXPECT_EQ(Code_Phase2_NumberValue("0.3"), 0.30000000000000004);
    EXPECT_EQ(Code_Phase2_NumberValue("$1F"), 31);
    // A dollar sign without digits is 0, not an error.
    EXPECT_EQ(Code_Phase2_NumberValue("$"), 0);
    EXPECT_EQ(Code_Phase2_NumberValue("1."), 1);
}

TEST_F(Compiler, CompileErrors)
{
    Builtin_FreeAll();
    // Two stubs stand in for the game functions so that argument counts can be checked: pair takes
    // exactly two, and -1 lets any take as many as it is given.
    Builtin_Add("pair", [](Value* result, CInstance*, CInstance*, int, Value*) { *result = Value_MakeReal(0); }, 2);
    Builtin_Add("any", [](Value* result, CInstance*, CInstance*, int, Value*) { *result = Value_MakeReal(0); }, -1);
    struct Case {
        const char* text;
        // Constant arithmetic is done while compiling, so 1 / 0 and 5 mod 0 fail without being
        // run. A comma before the closing parenthesis adds no argument: pair(1,) has one and is
        // refused, pair(1, 2,) has two and compiles. The word var takes names only, without a
        // value, and x is refused because it is a builtin variable, while q is free.
        const char* message;
    } cases[] = {
        {"a # b", "Unexpected symbol."},
        {"foo(1)", "Unknown function or script: foo"},
        {"x = (1, 2)", "Symbol ) expected."},
        {"a[1,2,3] = 0", "Only 1- and 2-dimensional arrays are supported."},
        {"self = 1", "Variable name expected."},
        {"var a = 1;", "Unexpected symbol in expression."},
        {"{x = 1};", "Program ends before end of the code."},
        {"return;", "Unexpected symbol in expression."},
        {"x = 1 / 0", "Division by 0."},
        {"x = 5 mod 0", "Modulo by 0."},
        {"'abc'.x = 1", "Left hand side must be a real value."},
        {"switch (x) case", "Symbol {  expected."},
        {"do x = 1 x = 2", "Keyword until expected."},
        {"for x = 1", "Symbol ( expected."},
        {"{ x = 1", "Symbol  } expected."},
        {"x = -'a'", "Wrong type of arguments to unary operator."},
        {"var x", "Cannot redeclare a builtin variable."},
        {"var q", ""},
        {"x = 1;;;", ""},
        // A call's argument list: the end of the text anywhere in it misses the closing parenthesis, and a
        // comma may stand before the parenthesis, as in an index list.
        {"x = any(", "Symbol ) expected."},
        {"x = pair(1,", "Symbol ) expected."},
        {"x = pair(1", "Symbol ) expected."},
        {"x = pair(1 2)", "Symbol , or ) expected."},
        {"x = pair(1,)", "Wrong number of arguments to function or script."},
        {"x = pair(1, 2,)", ""},
        {"x = any()", ""},
    };
    for (const Case& c : cases) {
        std::string error = ErrorOf(c.text);
        // An empty message means that the program must compile. Otherwise the message is only
        // searched for, since the error carries other text around it.
        if (c.message[0] == 0) {
            EXPECT_EQ(error, "") << c.text;
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
        }
    }
    // Nesting beyond the parser's depth is refused, not a crash.
    std::string deep = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_NE(ErrorOf(deep.c_str()), "");
    // The message names the function whole, however long its name.
    std::string longName = "f" + std::string(700, 'x');
    std::string error = ErrorOf((longName + "()").c_str());
    size_t at = error.find("Unknown");
    ASSERT_NE(at, std::string::npos) << error;
    // Compares everything from the word Unknown to the end, so a name cut short by a fixed buffer
    // would fail.
    EXPECT_EQ(error.substr(at), "Unknown function or script: " + longName);
    // The function table is global, so the stubs are removed before another test can meet them.
    Builtin_FreeAll();
}

// The built-in constants and the platform's; a game that switches external calls off has no
// calling-convention constants, and the others stay.
TEST_F(Compiler, TheCallingConventionConstantsExistOnlyWithExternalCalls)
{
    EXPECT_EQ(Code_Constant_Count(), 414 + 82);
    ASSERT_NE(Code_Constant_Find("dll_stdcall"), nullptr);
    EXPECT_EQ(Code_Constant_Find("dll_stdcall")->real, 1.0);
    Code_Constant_DropCallingConventions();
    // Exactly two go, dll_cdecl and dll_stdcall: 496 constants become 494. The next test's SetUp
    // registers them again.
    EXPECT_EQ(Code_Constant_Count(), 412 + 82);
    EXPECT_EQ(Code_Constant_Find("dll_cdecl"), nullptr);
    EXPECT_EQ(Code_Constant_Find("dll_stdcall"), nullptr);
    EXPECT_NE(Code_Constant_Find("ty_string"), nullptr);
    EXPECT_NE(Code_Constant_Find("fa_readonly"), nullptr);
}

TEST_F(Compiler, ConstantExpressionsBecomeConstantCode)
{
    CCode* code = CCode::CCodeFromText("-(1 + 2) * 3", true);
    ASSERT_TRUE(code->Compile("expression"));
    // The checks fold -(1 + 2) * 3 into -9, so the code holds a finished value instead of a tree.
    // The true given to CCodeFromText makes the text an expression; programs pass false.
    EXPECT_EQ(code->GetKind(), CODE_KIND_CONSTANT);
    EXPECT_EQ(code->GetConstant()->real, -9.0);
    delete code;
    Value value;
    ASSERT_TRUE(Code_Constant_Evaluate("c_red + 1", &value));
    // Red is 255, as it fills the low byte of a colour, and one more makes 256.
    EXPECT_EQ(value.real, 256.0);
}

// A game constant is registered under its trimmed name; a value text that is no constant expression
// leaves 0 without a word on the console.
TEST_F(Compiler, GameConstantsTakeConstantValuesQuietly)
{
    // The text x + 1 reads a variable and 1 + breaks off, yet both names are registered and the
    // call returns true. False is kept for a bad name, as the next test shows.
    struct Case {
        const char* name;
        const char* value;
        const char* key;
        double expected;
    } cases[] = {{"  two_c  ", "1 + 1", "two_c", 2.0}, {"moving_c", "x + 1", "moving_c", 0.0},
                 {"broken_c", "1 +", "broken_c", 0.0}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Code_Constant_Define(c.name, c.value)) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        Value* found = Code_Constant_Find(c.key);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->real, c.expected) << c.name;
    }
}

// A name that is no identifier is refused with a message that names it whole.
TEST_F(Compiler, AnInvalidConstantNameIsShownWhole)
{
    // The leading digit makes the name invalid. The blanks put before it below are trimmed off, so
    // the message shows just these 701 characters.
    std::string name = "9" + std::string(700, 'x');
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Code_Constant_Define(("  " + name).c_str(), "1"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ShowMessage: Constant name " + name + "  is not valid.\n");
}

// A program text and, in x, the number that its variable r must hold after the run.
struct ProgramCase {
    const char* text;
    double x;
};

// The less obvious results: a continue inside a switch belongs to the loop around it, so i = 2 is
// skipped and 0 + 1 + 3 = 4. Without a break, case 3 runs on into case 4, 30 + 1 = 31. A break
// inside with leaves only the with, so the while still counts to 3. The remainder takes the sign
// of the left side, so -7 mod 3 is -1. Comparisons give 1 or 0: (2 < 3) + (2 >= 2.5) * 10 + (2 ==
// 2) * 100 = 101.
const ProgramCase PROGRAMS[] = {
        {"r = 0; for (i = 0; i < 10; i += 1) r += i", 45},
        {"r = 0; i = 0; while (i < 5) { i += 1; if (i == 3) continue; r += i }", 12},
        {"r = 0; repeat (4) r += 2", 8},
        {"r = 0; repeat (3) { r += 1; continue; r += 100 }", 3},
        {"r = 0; do { r += 1 } until (r >= 7)", 7},
        {"s = 'ab' + 'cd'; r = s == 'abcd'", 1},
        {"switch (3) { case 1: r = 10; break; case 3: r = 30; case 4: r += 1; break; default: r = 99 }", 31},
        {"switch (9) { case 1: r = 10; break; default: r = 99 }", 99},
        {"s = ''; switch (s) { case 'a': r = 5; break; case '': r = 7; break; default: r = 99 }", 7},
        {"r = 0; for (i = 0; i < 4; i += 1) { switch (i) { case 2: continue; } r += i }", 4},
        {"var a; a = 5; r = a * 2", 10},
        {"globalvar g; g = 4; r = g + global.g", 8},
        {"a[2] = 5; a[1, 3] = 7; r = a[2] + a[1, 3]", 12},
        {"r = 7 div 2 + 7 mod 3", 4},
        {"r = 1 << 4 | 1", 17},
        {"y = 0; r = !y + (3 > 2) * 10", 11},
        {"r = -(2 + 3) * 2", -10},
        {"y = 2.5; r = y * 4", 10},
        {"n = 0; while (n < 3) { n += 1; with (all) { break } } r = n", 3},
        {"r = 1; if (r > 5) r = 2 else r = 3", 3},
        {"r = 3; r &= 1; r |= 4", 5},
        // Reals in variables against reals and integers: the machine's quick paths give the general results.
        {"a = -7; r = a mod 3", -1},
        {"a = 7.5; r = a mod 2", 1.5},
        {"a = 7; r = a div 2 + a / 2", 6.5},
        {"a = 2; r = (a < 3) + (a >= 2.5) * 10 + (a == 2) * 100", 101},
        // Arrays grown one element at a time, with the gaps real 0.
        {"for (i = 0; i < 30000; i += 1) c[i] = i; r = c[29999] + c[20000]", 49999},
        {"d[40] = 1; d[2] = 7; r = d[2] + d[39] + d[40]", 8},
};

// The same programs give the same results through the bytecode machine and the tree interpreter.
TEST_F(Compiler, ProgramsRunThroughTheMachineAndTheInterpreter)
{
    for (bool bytecode : {true, false}) {
        // Set before RunForR is called, so the flag holds while the program is compiled as well as
        // while it runs.
        Code_BytecodeFlag = bytecode;
        for (const ProgramCase& c : PROGRAMS) EXPECT_EQ(RunForR(c.text), c.x) << c.text << (bytecode ? "" : " (tree)");
    }
    Code_BytecodeFlag = true;
}

// A number times a text repeats the text up to the longest text a block holds: 257 copies of a text of
// 1 MiB, past a quarter of a gigabyte.
TEST_F(Compiler, LongRepetitionsAreBuilt)
{
    std::string mebibyte(size_t(1) << 20, 'x');
    Value count = Value_MakeReal(257.0), text = Value_MakeString(mebibyte.c_str());
    CCode* code = CCode::CCodeFromText("", false);
    ASSERT_TRUE(Code_Operator_Binary(code, 0, 212, &count, &text));
    // A missing text counts as length 0, so a failed repetition fails the comparison below instead
    // of crashing strlen.
    size_t length = Value_IsString(&count) && count.str != nullptr ? std::strlen(count.str) : 0;
    // The result has replaced the left operand: count, a number before the call, now owns a text
    // of 257 * 1,048,576 = 269,484,416 characters.
    EXPECT_EQ(length, size_t(257) << 20);
    Value_Free(&count);
    Value_Free(&text);
    delete code;
}

TEST_F(Compiler, InterpreterErrors)
{
    Code_BytecodeFlag = false;
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"a[-1] = 1", "Negative array index"},
        {"a[32000] = 1", "Array index >= 32000"},
        {"a['s'] = 1", "Wrong type of array index"},
        {"r = 1; r += 'a'", "Wrong type of arguments to +."},
        {"repeat ('a') r = 1", "Repeat count must be a number"},
        {"with (global) r = 1", "Cannot use global in with statement."},
        {"if ('a') r = 1", "Expression expected"},
    };
    for (const Case& c : cases) {
        CCode* code = CCode::CCodeFromText(c.text, false);
        ASSERT_TRUE(code->Compile("test")) << c.text;
        Value result;
        // Swallows whatever the failing run prints; the message is taken from the code, where run
        // errors are stored as well as compile errors.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Code_Run(m_self, m_self, code, &result)) << c.text;
        testing::internal::GetCapturedStdout();
        const char* error = code->GetCompileError();
        EXPECT_NE(std::string(error != nullptr ? error : "").find(c.message), std::string::npos) << c.text;
        Value_Free(&result);
        delete code;
    }
    Code_BytecodeFlag = true;
}

// A failed read is an error unless the game's uninitialised-variables option is set; then it reads as 0,
// and a compound assignment goes on from 0.
TEST_F(Compiler, InterpreterFailedReadsFollowTheUninitialisedVariablesOption)
{
    Code_BytecodeFlag = false;
    // Three ways to fail: noone stands for no instance that could hold zq, the local lq is
    // declared but never set, and += has to read its variable before it can write it.
    const char* failing[][2] = {
        {"r = noone.zq", "Unknown variable zq"},
        {"var lq; r = lq", "Unknown variable lq"},
        {"noone.zq += 1", "Unknown variable zq"},
    };
    // Mind the sense of this field: false makes a failed read an error, and true lets it read as
    // 0.
    g_GameOptions.variableErrors = false;
    for (const auto& c : failing) {
        CCode* code = CCode::CCodeFromText(c[0], false);
        ASSERT_TRUE(code->Compile("test")) << c[0];
        Value result;
        EXPECT_FALSE(Code_Run(m_self, m_self, code, &result)) << c[0];
        const char* error = code->GetCompileError();
        EXPECT_NE(std::string(error != nullptr ? error : "").find(c[1]), std::string::npos) << c[0];
        Value_Free(&result);
        delete code;
    }
    g_GameOptions.variableErrors = true;
    EXPECT_EQ(RunForR("r = noone.zq + 2"), 2) << "noone";
    EXPECT_EQ(RunForR("var lq; r = lq + 3"), 3) << "local";
    // Here += starts from 0 and also creates the variable, so reading nq afterwards gives 4.
    EXPECT_EQ(RunForR("nq += 4; r = nq"), 4) << "never set";
    g_GameOptions.variableErrors = false;
    Code_BytecodeFlag = true;
}

}  // namespace

namespace {


TEST_F(Compiler, TreePrinter)
{
    // The printer shows a variable's number, not its name. The number depends on what was
    // registered before, so it is looked up and built into the expected texts.
    int x = Code_Variable_FindOrAdd("px");
    // In the printed tree div appears as // and the comparison = as :=, and a variable written
    // without an owner is not_specified. A constant ends its own line, which explains the breaks
    // in the middle of an expression. An if without an else still prints an empty else block, and
    // 'a' + 'b' was folded, so it prints as the constant ab.
    struct Case {
        const char* text;
        bool expression;
        std::string printed;
    } cases[] = {
        {"self.px = 1", false, "Program - self.px = 1\nself." + std::to_string(x) + " = expr_constant = double - 1\n;\n"},
        {"px = 1", false, "Program - px = 1\nnot_specified." + std::to_string(x) + " = expr_constant = double - 1\n;\n"},
        {"if (px) px = 2", false, "Program - if (px) px = 2\nif( not_specified." + std::to_string(x) + ") {\nnot_specified." +
                                      std::to_string(x) + " = expr_constant = double - 2\n;\n} else {\n}\n"},
        {"px div 2 = 3", true, "Expression - px div 2 = 3\n((not_specified." + std::to_string(x) +
                                   " // expr_constant = double - 2\n) := expr_constant = double - 3\n)"},
        {"switch (px) { case 1: px = 2; default: px = 3 }", false,
         "Program - switch (px) { case 1: px = 2; default: px = 3 }\nswitch ( not_specified." + std::to_string(x) +
             ") {\ndefault:\nbreak;\n}\n"},  // the checks made "case 1" a constant case, which prints nothing
        {"'a' + 'b'", true, "Constant - 'a' + 'b'\nstring - ab\n"},
    };
    for (const Case& c : cases) {
        CCode* code = CCode::CCodeFromText(c.text, c.expression);
        ASSERT_TRUE(code->Compile("print")) << c.text;
        // A new console for each case, so that its text starts empty and can be compared whole.
        TextConsole console;
        Code_Print(code, &console);
        EXPECT_EQ(console.text, c.printed) << c.text;
        delete code;
    }
}

}  // namespace
