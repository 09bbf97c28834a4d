// The bytecode machine against the tree interpreter: every program of bench/script/ that stands alone
// (no scripts or objects of its own), with its loop bounds scaled down, gives the same result through
// both.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Math.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "ObjectWorld.h"

namespace {

class VMDifferential : public ObjectWorld {
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        Builtin_FreeAll();
        InitMathFunctions();
        InitDsFunctions();
        InitBuiltinVariables();
        Variable_Init();
        VM_Init();
        Code_Constant_Init();
        m_self = AddInstance(AddObject());
    }

    void TearDown() override
    {
        Code_BytecodeFlag = true;
        Ds_FreeAll();
        Builtin_FreeAll();
        Code_Constant_FreeAll();
        VM_Shutdown();
        Variable_Shutdown();
        ObjectWorld::TearDown();
    }

    // The program's result as text through the machine or the interpreter; "error" when it fails.
    std::string Run(const std::string& text, bool bytecode)
    {
        Code_BytecodeFlag = bytecode;
        CCode* code = CCode::CCodeFromText(text.c_str(), false);
        std::string out = "error";
        if (code->Compile("differential")) {
            Value result;
            if (Code_Execute(m_self, m_self, code, &result)) {
                char number[64];
                std::snprintf(number, sizeof number, "%.17g", Value_NumberOrZero(&result));
                out = Value_IsString(&result) ? std::string("\"") + (result.str != nullptr ? result.str : "") + "\"" : number;
            }
            Value_Free(&result);
        }
        delete code;
        return out;
    }

    // A program's results and printed output through the machine and through the interpreter.
    struct SBothWays {
        std::string machine, machineOut, tree, treeOut;
    };
    SBothWays RunBothWays(const char* text)
    {
        SBothWays r;
        testing::internal::CaptureStdout();
        r.machine = Run(text, true);
        r.machineOut = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        r.tree = Run(text, false);
        r.treeOut = testing::internal::GetCapturedStdout();
        return r;
    }

    CInstance* m_self = nullptr;
};

// Loop bounds of a thousand and more shrink a thousandfold, those of a hundred and more tenfold.
std::string ScaleDown(const std::string& text)
{
    std::regex number("\\b([0-9]{3,})\\b");
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), number);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        long value = std::stol(it->str());
        out += text.substr(last, size_t(it->position()) - last);
        out += std::to_string(value >= 1000 ? std::max(3L, value / 1000) : value / 10);
        last = size_t(it->position() + it->length());
    }
    return out + text.substr(last);
}

TEST_F(VMDifferential, BenchProgramsGiveTheSameResultThroughBoth)
{
    int ran = 0;
    for (const auto& entry : std::filesystem::directory_iterator(RUNNER_BENCH_SCRIPTS)) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path());
        std::stringstream all;
        all << in.rdbuf();
        std::string text = all.str();
        // Programs with scripts or objects of their own need the benchmark's game around them.
        if (text.find("// script ") != std::string::npos || text.find("with (") != std::string::npos) continue;
        text = ScaleDown(text);
        std::string machine = Run(text, true);
        std::string tree = Run(text, false);
        EXPECT_NE(machine, "error") << entry.path();
        EXPECT_EQ(machine, tree) << entry.path() << "\n" << text;
        ++ran;
    }
    EXPECT_GE(ran, 7);
}

// Programs that leave the fast paths part way: strings and arrays in variables that held numbers, a
// comparison of a string, integer overflow, division by zero guarded by a test, locals read before
// they are set.
TEST_F(VMDifferential, MixedKindsGiveTheSameResultThroughBoth)
{
    const char* programs[] = {
        "var a, b, i; a = 0; for (i = 0; i < 20; i += 1) { if (i == 10) a = \"x\"; else if (is_string(a)) a += \"y\"; "
        "else a += i * 1.5; } return a;",
        "var a, i, s; s = 0; for (i = 0; i < 10; i += 1) { a[i] = i; s += a[i] * 2 - 1; } a = 3; return s + a;",
        "var s, i; s = 0; for (i = 10; i > -10; i -= 1) { if (i != 0) s += 100 div i + 100 mod i + 1 / i; } return s;",
        "var s, i; s = 2147483000; for (i = 0; i < 10; i += 1) s = s + 100; return s;",
        "var s; s = 0; while (s < 7.5) s += 0.25; return s * 3 - 2 / 4;",
        "var i, t; t = \"\"; for (i = 0; i < 5; i += 1) t += string(i); return t;",
        "var s, i; s = 0; for (i = 0; i < 30; i += 1) { switch (i mod 4) { case 0: s += 1; break; case 1: s -= 2; "
        "break; default: s *= 1.5; } } return s;",
        "x = 3; var s, i; s = 0; for (i = 0; i < 5; i += 1) { x += i; s += x; } return s;",
        // Elements of self's and local arrays: numbers, a string among them, a shared block written by its
        // owner and by a holder of a copy, two indices.
        "var i, s; s = \"\"; for (i = 0; i < 6; i += 1) { if (i == 3) cells[i] = \"t\"; else cells[i] = i * 2; } "
        "for (i = 0; i < 6; i += 1) { if (is_string(cells[i])) s += cells[i]; else s += string(cells[i] + 1); } return s;",
        "var a, b, i; for (i = 0; i < 5; i += 1) a[i] = i; b = a; b[2] = 99; a[3] = 7; return a[2] * 1000000 + b[2] * "
        "1000 + a[3] * 10 + b[3];",
        "var i, j, s; for (i = 0; i < 3; i += 1) for (j = 0; j < 4; j += 1) grid[i, j] = i * 10 + j; s = 0; "
        "for (i = 0; i < 3; i += 1) for (j = 0; j < 4; j += 1) { grid[i, j] = grid[i, j] * 2; s += grid[i, j] * (j + 1); } "
        "return s;",
        // Switches over strings and over numbers; a local that turns into a string under a fused
        // arithmetic and store; comparisons of reals with integer constants near the epsilon.
        "var s, t, i; s = 0; for (i = 0; i < 6; i += 1) { t = string(i mod 3); switch (t) { case \"1\": s += 1; "
        "break; case \"2\": s += 10; break; default: s += 1000; } switch (i * 2) { case 2: s += 5; break; "
        "case 4: s += 50; } } return s;",
        "var a, b, i; a = 1; b = 0; for (i = 0; i < 4; i += 1) { if (i == 2) b = \"s\"; if (is_string(b)) b = a + 1; "
        "else b = a * 3; a = b - 1; } return a * 100 + b;",
        "var x, n; x = 0; n = 0; while (x < 3) { x += 0.1; n += 1; } return n * 1000 + x;",
        "var i; zz = 1; for (i = 0; i < 5; i += 1) { other.zz += i; if (i == 3) other.yy = other.zz * 2; } return zz + yy;",
        // Strings appended in place and moved into locals: a copy kept aside, a text added to itself, a
        // local that goes from a number to a string and back.
        "var s, t, u, i; s = \"ab\"; u = 0; for (i = 0; i < 5; i += 1) { t = s; s += s; s = s + t + chr(65 + i); "
        "u = s; u = string_length(u); } return string(u) + \"|\" + string_copy(s, 3, 9) + string(string_pos(\"E\", s));",
        // Elements at a local's index: an element past the end made by a store, a string
        // element read through the general path.
        "var a, i, s; s = 0; for (i = 0; i < 5; i += 1) a[i] = i * 3; i = 2; a[i] = 100; s += a[i] + a[3]; "
        "i = 7; a[i] = 1; a[1] = \"z\"; for (i = 0; i < 8; i += 1) { if (is_string(a[i])) s += 1000; else s = s * 2 + a[i]; } "
        "return s;",
        // The string builtins over ASCII, mixed and multi-byte text.
        "return string_upper(\"abc xyz 09\") + string_lower(\"\xC3\x80" "B\xC3\x87 d\xC3\xA9" "F\") + "
        "string(string_pos(\"\xC3\xA9\", \"caf\xC3\xA9 au lait\")) + string(string_pos(\"au\", \"caf\xC3\xA9 au lait\")) + "
        "string_copy(\"h\xC3\xA9llo w\xC3\xB6rld\", 2, 7) + string_char_at(\"a\xC3\xB1" "b\", 2) + "
        "string(string_length(\"a\xC3\xB1" "b\xE2\x82\xACx\")) + string(ord(\"Q\"));",
        // Two-index elements at two locals' indices: of a local array and of self's, a string element, a
        // row past the end written.
        "var g, i, j, s; s = 0; for (i = 0; i < 4; i += 1) for (j = 0; j < 3; j += 1) { g[i, j] = i + j * 10; "
        "cells2[j, i] = i * j; } g[1, 2] = \"q\"; i = 6; j = 1; g[i, j] = 5; cells2[i, j] = 4; "
        "for (i = 0; i < 4; i += 1) for (j = 0; j < 3; j += 1) { if (is_string(g[i, j])) s += 100; else s += g[i, j]; "
        "s = s * 2 + cells2[j, i]; } i = 2; j = 0; return s + g[6, 1] + cells2[6, 1] + g[i, j];",
        // Multi-byte characters past the first eight bytes, among runs of plain text longer than eight.
        "var t, s; t = \"abcdefghij\xC3\xA9klmnopqrstuvwxyz\xE2\x82\xAC" "0123456789\"; "
        "s = string(string_length(t)) + string_copy(t, 9, 5) + string_copy(t, 20, 10) + string_char_at(t, 11) + "
        "string_char_at(t, 28) + string_char_at(t, 36) + string(string_pos(\"\xE2\x82\xAC\", t)) + string_upper(t); return s;",
        // A local's text passed to builtins right before the call or before one constant argument, then
        // replaced by what the builtins made of it; a number in the same places.
        "var t, u, n, i, k; t = \"abcabc\"; n = 0; k = 3; for (i = 0; i < 4; i += 1) { u = string_copy(t, 2, 3); "
        "n += string_pos(\"c\", t) + string_length(t) + string_count(\"b\", t) + string_length(string(k)); "
        "t = string_upper(t); t = string_lower(t) + u; k = string_char_at(t, 2); } return t + \"|\" + string(n) + k;",
        // A switch over integer cases: fractions, negative and repeated constants, values outside the
        // cases.
        "var s, i; s = 0; for (i = -3; i < 12; i += 0.25) { switch (i) { case -2: s += 1; break; case 0: s += 10; "
        "break; case 1: s += 100; break; case 3: s += 1000; break; case 1: s += 5; break; case 9: s += 10000; break; "
        "default: s -= 1; } } return s;",
        // Builtin variables of self and of other read in a loop and changed between reads.
        "x = 3; y = 0.5; var s, i; s = 0; for (i = 0; i < 4; i += 1) { s += x * y + other.x + other.y; x += 1.5; "
        "other.y -= 1; } return s * 1000 + xstart + direction + x + string_length(string(id)) + argument_count;",
        // A map walked after adds and deletes.
        "var m, k, s, i; m = ds_map_create(); for (i = 0; i < 50; i += 1) ds_map_add(m, i, i * 2); "
        "for (i = 0; i < 50; i += 3) ds_map_delete(m, i); s = 0; k = ds_map_find_first(m); "
        "for (i = 1; i < ds_map_size(m); i += 1) { s = (s * 3 + k + ds_map_find_value(m, k)) mod 1000003; "
        "k = ds_map_find_next(m, k); } ds_map_destroy(m); return s;",
    };
    for (const char* text : programs) EXPECT_EQ(Run(text, true), Run(text, false)) << text;
}

// Element statements that run as one op in the machine (a local plus an element into a local, an
// arithmetic result of locals into an element; one and two indices, local arrays and self's), through
// their fast path and each way out of it: an element that does not exist yet, a string element or operand,
// a local that is not a number, an index out of range or negative, a divisor of zero, an array shared by
// two variables.
TEST_F(VMDifferential, ElementStatementsGiveTheSameResultThroughBoth)
{
    const char* programs[] = {
        "var a, i, s, t, k; k = 3; for (i = 0; i < 6; i += 1) a[i] = i + k; for (i = 0; i < 6; i += 1) a[i] = i * 2 + k; "
        "s = 0; t = 0; for (i = 0; i < 6; i += 1) { s += a[i]; t = s - a[i]; } return s * 1000 + t;",
        "var i, s, k; k = 1; for (i = 0; i < 5; i += 1) cells4[i] = i - k; s = 0; for (i = 0; i < 5; i += 1) s -= cells4[i]; "
        "return s;",
        // A string element and string operands; the local becomes a string part way.
        "var a, i, s, u, v; u = 1; v = 2; for (i = 0; i < 4; i += 1) { if (i == 2) { u = \"p\"; v = \"q\"; } a[i] = u + v; } "
        "s = \"\"; for (i = 0; i < 4; i += 1) { if (is_string(a[i])) s += a[i]; else s = s + string(a[i]); } return s;",
        // Two arithmetic steps of locals stored into an element; operands that turn into strings part way.
        "var a, g, i, j, u, v, w; u = 2; v = 3; w = 1; for (i = 0; i < 5; i += 1) { "
        "if (i == 3) { u = \"t\"; v = \"r\"; w = \"s\"; } for (j = 0; j < 2; j += 1) { a[i] = u + v + w; g[j, i] = u + v + w; "
        "if (!is_string(w)) { a[i] = i * v - w; g[j, i] = i * j + w; } } } return string(a[2]) + a[3] + a[4] + "
        "string(g[1, 2]) + g[1, 3] + g[0, 4];",
        // Fractional indices that both ways take as 0.
        "var a, g, i, j, u, s; u = 4; for (i = 0; i < 3; i += 1) { a[i] = u + i; g[i, i] = u - i; } i = -0.5; j = 0.25; "
        "a[i] = u * u; g[j, i] = u + i; s = 0; s += a[j]; s += g[i, j]; return s * 100 + a[0] + g[0, 0];",
        // An element overwritten while it holds a string; a local undefined as the destination.
        "var a, i, s, t, u; u = 5; for (i = 0; i < 4; i += 1) a[i] = \"e\"; for (i = 0; i < 4; i += 1) a[i] = i + u; "
        "s = 0; for (i = 0; i < 4; i += 1) { t = s + a[i]; s = t; } return s;",
        "var a, i, s; for (i = 0; i < 4; i += 1) a[i] = i + 1; s = 7; for (i = 0; i < 4; i += 1) s /= a[i]; return s;",
        // An array shared by two variables, written through each.
        "var a, b, i, u; u = 10; for (i = 0; i < 4; i += 1) a[i] = i + u; b = a; for (i = 0; i < 4; i += 1) a[i] = i * u; "
        "for (i = 0; i < 4; i += 1) b[i] = u - i; return a[1] * 10000 + b[1] * 100 + a[3];",
        // Two indices: rows made by the stores, of a local and of self's, fast reads, a string element, a
        // negative index, a row past the end read.
        "var g, i, j, s, k; k = 2; for (i = 0; i < 4; i += 1) for (j = 0; j < 3; j += 1) { g[i, j] = i * j + k; "
        "cells5[j, i] = i + j; } s = 0; for (i = 0; i < 4; i += 1) for (j = 0; j < 3; j += 1) { s += g[i, j]; "
        "s *= cells5[j, i]; s = s mod 1000003; } return s;",
        "var g, i, j, s; s = \"\"; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) { g[i, j] = s + s; s = \"t\"; } "
        "return g[2, 2] + g[0, 1];",
    };
    for (const char* text : programs) {
        std::string machine = Run(text, true);
        EXPECT_NE(machine, "error") << text;
        EXPECT_EQ(machine, Run(text, false)) << text;
    }
    // The ways out that end in an error, reported through both: a string element or local added to a
    // number, a negative index, a divisor of zero.
    const char* failing[] = {
        "var a, i, s; for (i = 0; i < 4; i += 1) a[i] = i; a[2] = \"z\"; s = 0; for (i = 0; i < 4; i += 1) s += a[i]; return s;",
        "var a, i, s, u; u = 1; for (i = 0; i < 4; i += 1) a[i] = i + u; i = -1; a[i] = u + u; return a[0];",
        "var a, i, s; for (i = 0; i < 4; i += 1) a[i] = i - 2; s = 10; for (i = 0; i < 4; i += 1) s = s div a[i]; return s;",
        "var g, i, j, s; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) g[i, j] = i + j; g[1, 1] = \"m\"; s = 0; "
        "for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) s += g[i, j]; return s;",
        "var a, i, s; for (i = 0; i < 4; i += 1) a[i] = i; s = 0; for (i = 0; i < 4; i += 1) { if (i == 2) s = \"w\"; "
        "s += a[i]; } return s;",
    };
    // A read past the end of a row or of the rows is an error in the machine (the tree interpreter reads 0).
    const char* failingInMachine[] = {
        "var a, i, s; for (i = 0; i < 4; i += 1) a[i] = i + i; s = 0; for (i = 0; i < 6; i += 1) s += a[i]; return s;",
        "var g, i, j, s; for (i = 0; i < 3; i += 1) for (j = 0; j < 3; j += 1) g[i, j] = i - j; s = 0; "
        "for (i = 0; i < 5; i += 1) for (j = 0; j < 3; j += 1) s += g[i, j]; return s;",
    };
    Debug_ErrorCatchMode = true;
    for (const char* text : failing) {
        Code_ErrorHappened = false;
        Run(text, true);
        EXPECT_TRUE(Code_ErrorHappened) << text;
        EXPECT_EQ(Run(text, false), "error") << text;
    }
    for (const char* text : failingInMachine) {
        Code_ErrorHappened = false;
        Run(text, true);
        EXPECT_TRUE(Code_ErrorHappened) << text;
    }
    Debug_ErrorCatchMode = false;
    Code_ErrorHappened = false;
}

// Locals that a loop's fused forms read before they are first set (declared ones read as the engines read
// them unset) and locals first set part way through the loop, after the forms have run without them.
TEST_F(VMDifferential, LocalsSetPartWayThroughALoopGiveTheSameResultThroughBoth)
{
    const char* programs[] = {
        "var i, s, t, n; s = 0; n = 6; for (i = 0; i < n; i += 1) { if (i == 3) t = 2; if (i > 3) s += t * i; s += i; } "
        "return s * 100 + t;",
        "var g, a, i, j, s, n; n = 4; s = 0; for (i = 0; i < n; i += 1) for (j = 0; j < 3; j += 1) if (i >= 2) { "
        "g[i, j] = i * j + n; a[j] = g[i, j] - j; s += g[i, j]; s += a[j]; } return s;",
        "var h, q, i, m, p; h = 7; q = 0; for (i = 0; i < 40; i += 1) { if (i == 5) { m = 31; p = 1009; } "
        "if (i >= 5) { h = (h * m + i) mod p; q += h div m; } } return h * 1000 + q;",
        "var i, s, t; s = 0; for (i = 0; i < 4; i += 1) s += t; return s;",
        "var i, s, n; s = 0; for (i = 0; i < n; i += 1) s += i; return s + 1;",
        "var g, i, j, s; s = 0; for (i = 0; i < 2; i += 1) for (j = 0; j < 2; j += 1) s += g[i, j]; return s + 1;",
        "var h, i, m; h = 1; for (i = 0; i < 3; i += 1) h = (h * m + i) mod 7; return h;",
    };
    for (const char* text : programs) {
        std::string machine = Run(text, true);
        EXPECT_NE(machine, "error") << text;
        EXPECT_EQ(machine, Run(text, false)) << text;
    }
}

// A fractional array index: the machine converts the index to an integer as any conversion of a real to
// a 32-bit integer does, truncating toward zero; the tree interpreter rounds it to the nearest integer,
// halves to even. Reads and writes of one- and two-index elements, and a negative fraction that becomes 0.
TEST_F(VMDifferential, FractionalIndexTruncatesInTheMachineAndRoundsInTheInterpreter)
{
    const char* fill = "var a, g, i; for (i = 0; i < 5; i += 1) { a[i] = i * 10; g[0, i] = i; g[1, i] = 10 + i; "
                       "g[2, i] = 20 + i; } ";
    struct Case {
        const char* expression;
        const char* machine;
        const char* tree;
    } cases[] = {
        {"return a[1.5];", "10", "20"},
        {"return a[2.5];", "20", "20"},
        {"return a[1.7];", "10", "20"},
        {"return a[-0.4];", "0", "0"},
        {"i = 3.5; return a[i];", "30", "40"},
        {"return g[1.4, 2.5];", "12", "12"},
        {"return g[0.6, 3.5];", "3", "14"},
        {"a[0.6] = 7; return a[0] * 100 + a[1];", "710", "7"},
        {"i = 2.5; a[i] = 7; return a[2] * 100 + a[3];", "730", "730"},
        {"i = 3.5; a[i] = 7; return a[3] * 100 + a[4];", "740", "3007"},
    };
    for (const Case& c : cases) {
        std::string text = std::string(fill) + c.expression;
        EXPECT_EQ(Run(text, true), c.machine) << text;
        EXPECT_EQ(Run(text, false), c.tree) << text;
    }
}

// A code object that keeps what it found for self's variables between runs: the variables cleared and
// made again (their slots given back and handed out anew in another order), then one of them declared
// global, must each time read what the variables hold now, in both engines.
TEST_F(VMDifferential, VariablesClearedOrDeclaredGlobalBetweenRunsAreFoundAnew)
{
    for (bool bytecode : {true, false}) {
        Code_BytecodeFlag = bytecode;
        // Names of each engine's own, as the global declaration stays.
        auto named = [bytecode](std::string text) {
            return std::regex_replace(text, std::regex("9"), bytecode ? "_m" : "_t");
        };
        // The code objects read their text where it lies.
        std::vector<std::string> texts;
        texts.reserve(4);
        auto compile = [&](const char* text) {
            texts.push_back(named(text));
            CCode* code = CCode::CCodeFromText(texts.back().c_str(), false);
            EXPECT_TRUE(code->Compile("cached"));
            return code;
        };
        auto run = [this](CCode* code) {
            Value result;
            EXPECT_TRUE(Code_Execute(m_self, m_self, code, &result));
            double d = Value_NumberOrZero(&result);
            Value_Free(&result);
            return d;
        };
        CCode* reader = compile("var i, s; s = 0; for (i = 0; i < 2; i += 1) s += cells9[i] * 10 + g9; return s + x9;");
        CCode* first = compile("cells9[0] = 1; cells9[1] = 2; x9 = 5; g9 = 1; return 0;");
        CCode* second = compile("y9[0] = 50; y9[1] = 60; z9 = 100; x9 = 7; g9 = 2; cells9[0] = 3; cells9[1] = 4; return 0;");
        CCode* global = compile("globalvar g9; g9 = 1000; return 0;");
        run(first);
        EXPECT_EQ(run(reader), 37) << bytecode;
        EXPECT_EQ(run(reader), 37) << bytecode;
        m_self->GetVariables()->Clear();
        run(second);
        EXPECT_EQ(run(reader), 81) << bytecode;
        run(global);
        EXPECT_EQ(run(reader), 2077) << bytecode;
        for (CCode* code : {reader, first, second, global}) delete code;
    }
}

// The machine's cases compare with the epsilon (the interpreter's exactly): a switch with integer
// constants as cases gives what the same switch gives with its cases in locals, for values within and
// outside the epsilon of a case and for epsilons below and above one half.
TEST_F(VMDifferential, SwitchOnConstantsMatchesSwitchOnLocals)
{
    const char* body = "var s, i, v, c0, c1, c3, c9, cm; c0 = 0; c1 = 1; c3 = 3; c9 = 9; cm = -2; s = 0; "
                       "math_set_epsilon(EPS); for (i = -3; i < 12; i += 0.25) { v = i; "
                       "if (frac(i) == 0.75) v = i + 0.25 - 0.000000000001; if (frac(i) == 0.5) v = i - 0.5 + 0.00001; "
                       "switch (v) { case A: s += 1; break; case B: s += 10; break; case C: s += 100; break; "
                       "case D: s += 1000; break; case C: s += 5; break; case E: s += 10000; break; default: s -= 1; } } "
                       "math_set_epsilon(0.0000000001); return s;";
    for (const char* epsilon : {"0.0000000001", "0.001", "0.3", "0.6"}) {
        auto program = [&](const char* const cases[5]) {
            std::string text = std::regex_replace(body, std::regex("EPS"), epsilon);
            const char* names[5] = {"A", "B", "C", "D", "E"};
            for (int k = 0; k < 5; ++k) text = std::regex_replace(text, std::regex(std::string("case ") + names[k] + ":"),
                                                                  std::string("case ") + cases[k] + ":");
            return Run(text, true);
        };
        const char* constants[5] = {"-2", "0", "1", "3", "9"};
        const char* locals[5] = {"cm", "c0", "c1", "c3", "c9"};
        std::string table = program(constants);
        EXPECT_NE(table, "error") << epsilon;
        EXPECT_EQ(table, program(locals)) << epsilon;
    }
}

// The per-operator forms of arithmetic with a constant, of its store into a local and of comparisons with
// a constant give what the same steps give with the constant in a local (the general forms): whole and
// fractional numbers, negatives, numbers past the 32-bit range (where the engines' integer division
// differs, so the machine is held to its own general form), divisors of -1, a zero remainder of a
// negative number, epsilons (a difference right at the epsilon among them), and locals that hold a string
// when the step runs. Within the 32-bit range the tree interpreter gives the same.
TEST_F(VMDifferential, ConstantOperatorFormsMatchTheirGeneralForms)
{
    struct Program {
        const char* text;
        bool tree;  // the tree interpreter gives the same
    } programs[] = {
        {"var s, i, w; s = 0; for (i = -20; i < 20; i += {1}) { w = i * {0.75}; s = s * {3} + (w mod {3}) + (w div {4}) + "
         "(i mod {-4}) + (i div {-3}) + (i mod {7}) + (i div {5}) + (i / {8}) - (w - {2}) * {0.5} + (w * {2}) mod {7} + "
         "(w + {3}) div {7} + (i - {1}) / {4}; s = s mod {1000003}; } return s;", true},
        {"var s, i, w; s = 0; for (i = 0; i < 8; i += {1}) { w = {3000000000} + i * {999999999}; if (i == {4}) w = {-2147483648}; "
         "if (i == {5}) w = {-4000000000.5}; if (i == {6}) w = {9007199254740993}; s = s * {3} + (w mod {7}) + (w div {7}) "
         "+ (w mod {-1}) + (w div {-1}) + (w * {2}) mod {9} + (w * {3}) div {11} + (w div {2}) mod {1000}; "
         "s = s mod {1000003}; } return s;", false},
        {"var i; i = {-14}; return (i * {1}) mod {7} + {1};", true},
        {"var i, s; s = 0; for (i = {-21}; i < {0}; i += {7}) s = s * {10} + arctan2(i mod {7}, {-1}); return s;", false},
        {"var s, t, i; s = 0; t = 1; for (i = 0; i < 8; i += {1}) { t = i + {1}; if (i == {2}) t = \"b\"; if (is_string(t)) "
         "s += {100}; else { s += t; t = t * {2}; } s -= {2}; s *= {3}; } t = {5} - {2}; return s + t;", true},
        {"var s, t, i; s = 0; t = \"x\"; for (i = 0; i < 6; i += {1}) { if (i == {3}) t = \"y\"; else t = i * {2}; "
         "if (is_string(t)) s += {1000}; else { if (t < {4}) s += {1}; if (t <= {4}) s += {2}; if (t > {6}) s += {4}; "
         "if (t >= {6}) s += {8}; if (t == {2}) s += {16}; if (t != {8}) s += {32}; } } return s;", true},
        {"var s, i, w; s = 0; math_set_epsilon(EPS); for (i = 0; i < 40; i += {1}) { w = {2.995} + i * {0.0005}; "
         "if (i == {38}) w = {2.5}; if (i == {39}) w = {3.5}; "
         "if (w < {3}) s += {1}; if (w <= {3}) s += {10}; if (w > {3}) s += {100}; if (w >= {3}) s += {1000}; "
         "if (w == {3}) s += {10000}; if (w != {3}) s += {100000}; } math_set_epsilon(0.0000000001); return s;", false},
        {"var a, b, s, i; s = 0; a = 1; for (i = 0; i < 10; i += {1}) { b = i * {2}; s = a + b; s = s * b - a; a = a - b; "
         "if (i == {6}) b = \"z\"; if (is_string(b)) a += {1}; } return s * {1000} + a;", true},
        // Counted loops whose step runs their test, under epsilons that end them early.
        {"var s, i, j; s = 0; math_set_epsilon(EPS); for (i = {0}; i < {7}; i += {1}) for (j = {-3}; j < {4}; j += {2}) "
         "s = s * {2} + i + j; for (i = {0}; i < {5}; i += {1}) { s -= i; i += {1}; } math_set_epsilon(0.0000000001); "
         "return s;", false},
        // mod and div of a computed value by a constant, stored into a local: whole and fractional values,
        // negatives, divisors of -1 and below zero, a zero remainder of a negative number, and a local that
        // holds a string when the store runs.
        {"var s, w, h, q, i; s = 0; h = 7; q = 0; for (i = -12; i < 12; i += {1}) { w = i * {0.5}; if (i == {7}) q = \"u\"; "
         "h = (h * {31} + i) mod {1000003}; q = (w * {3} + i) div {4}; s += q; w = (w - {1}) mod {-3}; "
         "q = (i * {5}) div {-1}; s = s * {2} + w + q; s = (s + h) mod {100003}; "
         "w = (i - {3}) mod {3}; s += w; } return s;", true},
        {"var s, w, q, i; s = 0; for (i = 0; i < 6; i += {1}) { w = {3000000000} + i * {999999999}; if (i == {4}) w = {-2147483648}; "
         "if (i == {5}) w = {-4000000000.5}; q = (w + {1}) div {7}; s += q; q = (w * {1}) mod {9}; s = s * {3} + q; "
         "q = (w + {0}) div {-1}; s = (s + q) mod {1000003}; } return s;", false},
        // Whole statements of a local, a constant and a local under two operators (every operator with the
        // constant, + - * with the local), pushed, stored, or taken mod or div a constant and stored; and of
        // a local and a local under an operator with a constant. Fractional values, a string part way.
        // So are a local and two constants, each with its operator.
        {"var s, a, b, c, d, i; s = 0; c = 0.5; for (i = -12; i < 12; i += {1}) { a = i * {0.75}; b = i * {3} - {1}; "
         "if (i == {4}) b = \"v\"; if (is_string(b)) { s += {1}; b = {2}; } "
         "d = (a * {3} + b) mod {7}; s += d; d = (b - {2}) * a div {-3}; s += d; d = (b + {5}) * b mod {4}; s -= d; "
         "d = (a + {0.5}) - b; s += d; d = (a / {4}) * b; s += d; d = (b mod {5}) + a; s += d; d = (b div {3}) - a; "
         "s += d; s += (a * {0.25} - b) * {3}; s += b - a mod {4}; d = b - a div {2}; s += d; d = a * (b + {1}); "
         "s += d; d = (b * {2} - a) div {5}; s += d; d = a * {3} + {2}; s += d; d = (b - {1}) mod {4}; s += d; "
         "d = (a * {2}) div {3}; s += d; s += (a * {0.5} + {0.25}) * b; c = c * {1.0000001} + {0.25}; "
         "d = (b div {3}) mod {-5}; s += d + c; d = (a / {4}) - {1}; s += d; d = (a - {0.5}) * {-0.25}; s += d; "
         "s = (s * {3} + b) mod {1000003}; } return s;", true},
        // The same statements on whole numbers past the 32-bit range and at its ends.
        {"var s, a, b, d, i; s = 0; for (i = 0; i < 6; i += {1}) { a = {2147483647} + i * {1000}; b = {-2147483648.5}; "
         "if (i == {1}) a = {-2147483648}; if (i == {2}) b = {2147483648}; if (i == {3}) a = {-4000000000.5}; "
         "d = (a * {1} + b) div {7}; s += d; d = (b * {1} - {0}) div {9}; s += d; d = (a * {1} + i) mod {11}; s += d; "
         "d = (b - {1}) * {1} + a; s += d; s += a - b div {3}; s = (s * {3} + i) mod {1000003}; } return s;", false},
        // Two locals, or the value beneath and a local, under + - * into a local or on the stack, with both
        // turning into strings part way.
        {"var a, b, t, i, n; n = 0; t = \"\"; for (i = 0; i < 8; i += {1}) { if (i < {4}) { a = i; b = i * {3}; } "
         "else { a = string(i); b = \"r\"; } t = a + b; if (is_string(t)) n += string_length(t); else { n += t; "
         "n = n * b - a; n = b - a + n; n = n - a * b; } } return string(n) + t;", true},
    };
    for (const Program& program : programs) {
        for (const char* epsilon : {"0.0000000001", "0.01", "0.5", "1"}) {
            std::string text = std::regex_replace(program.text, std::regex("EPS"), epsilon);
            // The constants in braces as they stand, or each read from a local set to it first.
            std::regex constant("\\{(-?[0-9.]+)\\}");
            std::string constants = std::regex_replace(text, constant, "$1");
            std::string declarations, assignments, locals;
            size_t last = 0;
            int n = 0;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it) {
                std::string name = "k" + std::to_string(n++);
                declarations += (declarations.empty() ? "var " : ", ") + name;
                assignments += name + " = " + (*it)[1].str() + "; ";
                locals += text.substr(last, size_t(it->position()) - last) + name;
                last = size_t(it->position() + it->length());
            }
            locals = declarations + "; " + assignments + locals + text.substr(last);
            std::string machine = Run(constants, true);
            EXPECT_NE(machine, "error") << constants;
            EXPECT_EQ(machine, Run(locals, true)) << constants << "\n" << locals;
            if (program.tree) EXPECT_EQ(machine, Run(constants, false)) << constants;
        }
    }
}

// A switch whose integer cases go up by one from the first finds its case in one step: it gives what
// the same switch gives with its cases in locals, for whole and fractional values, values within and
// outside the epsilon of a case, epsilons below and above one half and numbers past the 32-bit range, and
// for a run of consecutive cases followed by others.
TEST_F(VMDifferential, SwitchOnConsecutiveConstantsMatchesSwitchOnLocals)
{
    const char* body = "var s, i, v, cm, c0, c1, c2, c5; cm = -1; c0 = 0; c1 = 1; c2 = 2; c5 = 5; s = 0; "
                       "math_set_epsilon(EPS); for (i = -3; i < 8; i += 0.25) { v = i; "
                       "if (frac(i) == 0.75) v = i + 0.25 - 0.000000000001; if (frac(i) == 0.5) v = i - 0.5 + 0.00001; "
                       "if (i == 6) v = 4294967297; if (i == 7) v = -4294967296; "
                       "switch (v) { case A: s += 1; break; case B: s += 10; break; case C: s += 100; break; "
                       "case D: s += 1000; break; case E: s += 10000; break; default: s -= 1; } } "
                       "math_set_epsilon(0.0000000001); return s;";
    const char* names[5] = {"A", "B", "C", "D", "E"};
    struct Cases {
        const char* constants[5];
        const char* locals[5];
    } sets[] = {
        {{"-1", "0", "1", "2", "5"}, {"cm", "c0", "c1", "c2", "c5"}},
        {{"0", "1", "2", "5", "-1"}, {"c0", "c1", "c2", "c5", "cm"}},
    };
    for (const Cases& set : sets) {
        for (const char* epsilon : {"0.0000000001", "0.001", "0.3", "0.6"}) {
            auto program = [&](const char* const cases[5]) {
                std::string text = std::regex_replace(body, std::regex("EPS"), epsilon);
                for (int k = 0; k < 5; ++k) {
                    text = std::regex_replace(text, std::regex(std::string("case ") + names[k] + ":"),
                                              std::string("case ") + cases[k] + ":");
                }
                return Run(text, true);
            };
            std::string table = program(set.constants);
            EXPECT_NE(table, "error") << epsilon;
            EXPECT_EQ(table, program(set.locals)) << epsilon << " " << set.constants[0];
        }
    }
    // Twelve consecutive cases, past those that the first op finds through its own table.
    auto twelve = [&](bool constants) {
        std::string text = "var s, i, k; s = 0; k = 0; ";
        for (int c = 0; c < 12; ++c) text += "c" + std::to_string(c) + " = " + std::to_string(c + 3) + "; ";
        text += "for (i = 0; i < 17; i += 0.5) { switch (i) { ";
        for (int c = 0; c < 12; ++c) {
            std::string label = constants ? std::to_string(c + 3) : "c" + std::to_string(c);
            text += "case " + label + ": s = s * 3 + " + std::to_string(c + 1) + "; break; ";
        }
        return Run(text + "default: s = s mod 1000003 + 1; } } return s;", true);
    };
    EXPECT_NE(twelve(true), "error");
    EXPECT_EQ(twelve(true), twelve(false));
}

// Arithmetic on two arguments, run by the machine as one step: numbers, a string among the arguments (the
// steps one at a time take over), the result alone, stored in a local or taken with the value beneath, and
// a divisor of zero guarded by a test.
TEST_F(VMDifferential, ArgumentArithmeticGivesTheSameResultThroughBoth)
{
    const char* programs[] = {
        "return argument0 * argument1;",
        "return argument2 + argument0 * argument1;",
        "var s; s = 100; s = s - argument0 * argument1; return s;",
        "var t; t = argument0 + argument1; return t;",
        "if (argument1 != 0) return (argument2 - argument0 / argument1) mod 7; return -1;",
        "if (is_real(argument0) && is_real(argument1)) return argument2 div 2 + argument1 - argument0; return 0;",
        "var s, i; s = argument0 + argument1; for (i = 0; i < 3; i += 1) s = argument0 + argument1 + s; return s;",
    };
    std::vector<std::vector<Value>> sets = {
        {Value_MakeReal(3), Value_MakeReal(4), Value_MakeReal(10)},
        {Value_MakeReal(2.5), Value_MakeReal(0), Value_MakeReal(-1)},
        {Value_MakeReal(-7), Value_MakeReal(0.5), Value_MakeReal(1001)},
        {Value_MakeString("ab"), Value_MakeString("cd"), Value_MakeReal(1)},
    };
    for (auto& args : sets) {
        for (const char* text : programs) {
            // String arguments take part only where + joins them or a test keeps them out.
            if (Value_IsString(&args[0]) && std::string(text).find("return argument") == 0) continue;
            if (Value_IsString(&args[0]) && std::string(text).find("argument0 *") != std::string::npos) continue;
            if (Value_IsString(&args[0]) && std::string(text).find("!= 0") != std::string::npos) continue;
            auto run = [&](bool bytecode) {
                for (size_t i = 0; i < args.size(); i++) Value_Copy(&Variable_Arguments[i], &args[i]);
                if (Variable_ArgumentsUsed < int(args.size())) Variable_ArgumentsUsed = int(args.size());
                Variable_ArgumentCount = int(args.size());
                std::string out = Run(text, bytecode);
                for (Value& slot : Variable_Arguments) {
                    Value_Free(&slot);
                    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
                }
                Variable_ArgumentsUsed = 0;
                Variable_ArgumentCount = 0;
                return out;
            };
            std::string machine = run(true);
            EXPECT_NE(machine, "error") << text;
            EXPECT_EQ(machine, run(false)) << text;
        }
    }
    for (auto& args : sets) {
        for (Value& a : args) Value_Free(&a);
    }
}

// Nested with-blocks over several instances: the end of each body goes back to its start for the next
// instance; self's, other's and builtin variables are read and written inside.
TEST_F(VMDifferential, NestedWithBlocksGiveTheSameResultThroughBoth)
{
    int object = AddObject();
    for (int k = 0; k < 3; ++k) AddInstance(object);
    std::string o = std::to_string(object);
    std::string text = "var s, n, i; n = 0; with (" + o + ") { n += 1; x = n * 3; hits = 0; } s = 0; "
                       "for (i = 0; i < 3; i += 1) { with (" + o + ") { with (" + o + ") { hits += 1; other.x += 1; "
                       "s += x; } s += 1000; } } with (" + o + ") s += hits * 100 + x; return s;";
    std::string machine = Run(text, true);
    EXPECT_NE(machine, "error");
    EXPECT_EQ(machine, Run(text, false)) << text;
}

// mod whose quotient lies past the 32-bit range gives the remainder (with the left operand's sign) in
// both engines; the tree interpreter once truncated that quotient to the smallest integer and returned
// far more than the dividend. Within the range both keep their results.
TEST_F(VMDifferential, ModOfALargeQuotientIsTheRemainderThroughBoth)
{
    const struct {
        const char* dividend;
        const char* divisor;
        const char* expected;
    } cases[] = {
        {"6442450944022", "1009", "401"},
        {"-6442450944022", "1009", "-401"},
        {"6442450944022.5", "-1009", "401.5"},
        {"4294967296", "0.5", "0"},
        {"4294967296 * 4294967296", "7", "2"},
        {"2147483647", "1", "0"},
        {"-7.5", "2", "-1.5"},
        {"3000000", "7", "3"},
    };
    for (const auto& c : cases) {
        std::string text = std::string("var u, v, w; v = ") + c.dividend + "; w = " + c.divisor + "; u = v mod w; return u;";
        EXPECT_EQ(Run(text, false), c.expected) << text;
        EXPECT_EQ(Run(text, true), c.expected) << text;
    }
}

// Random programs of the shapes the machine fuses (counted loops up and down, element reads and writes of
// one and two indices, arithmetic of locals and constants (whole and real), compare-and-jumps, switches on consecutive
// constants, accumulations, builtin calls on a list and a map with number and text keys) give the same
// result or both fail; a local that takes a text now and then drives the fall-backs. Indices stay within
// the written elements and whole numbers far inside the 32-bit range, where the engines part by design;
// so does a switch subject within the epsilon of a case but not equal to it (the machine takes the case),
// which these seeds never make.
class RandomProgram {
public:
    // With conditions, the tests of ifs are conditions of several tests joined by || or &&. With local
    // operands, the loops' bounds and the constants of tests, divisors and steps are read from locals set to
    // them first (a loop to n, i mod k == 0).
    explicit RandomProgram(uint32_t seed, bool conditions = false, bool localOperands = false)
        : m_state(seed * 2654435761u + 12345u), m_conditions(conditions), m_localOperands(localOperands) {}

    std::string Text()
    {
        std::string text = "var a, b, c, i, j, s, t, l, m, u; a = 3; b = 5; c = 0.5; s = 0; t = 1; u = \"k\"; "
                           "l = ds_list_create(); m = ds_map_create(); "
                           "for (i = 0; i < 8; i += 1) { arr[i] = i * 2 + 1; ds_list_add(l, i + 1); ds_map_add(m, i, i * 3); "
                           "for (j = 0; j < 6; j += 1) grid[i, j] = i - j; } ";
        int count = 3 + Pick(4);
        for (int k = 0; k < count; ++k) text += Statement(0);
        std::string locals;
        for (size_t k = 0; k < m_operands.size(); ++k) {
            locals += (k == 0 ? "var k0" : ", k" + std::to_string(k));
        }
        for (size_t k = 0; k < m_operands.size(); ++k) locals += (k == 0 ? "; " : "") + ("k" + std::to_string(k)) + " = " + m_operands[k] + "; ";
        return locals + text + "s += ds_list_size(l) + ds_map_size(m); ds_list_destroy(l); ds_map_destroy(m); "
                               "return s + t * 3 + a + b + c + arr[3] + grid[2, 3] + 0;";
    }

private:
    uint32_t Pick(uint32_t n)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % n;
    }
    const char* Of(std::initializer_list<const char*> names) { return names.begin()[Pick(uint32_t(names.size()))]; }
    // A constant operand as it stands, or with local operands the local that holds it.
    std::string K(const std::string& constant)
    {
        if (!m_localOperands) return constant;
        for (size_t k = 0; k < m_operands.size(); ++k) {
            if (m_operands[k] == constant) return "k" + std::to_string(k);
        }
        m_operands.push_back(constant);
        return "k" + std::to_string(m_operands.size() - 1);
    }

    // A bounded value: a small local, a constant, an element at an index the loops keep in range.
    std::string Leaf()
    {
        switch (Pick(6)) {
        case 0: return Of({"a", "b", "c"});
        case 1: return Of({"1", "2", "3", "7", "-4", "0.5", "0.25", "12"});
        case 2: return m_depth > 0 ? std::string("arr[") + Index(8) + "]" : "arr[5]";
        case 3: return m_depth > 1 ? std::string("grid[") + Index(8) + ", " + Index(6, true) + "]" : "grid[1, 4]";
        case 4: return m_depth > 0 ? "i" : "a";
        default: return m_depth > 1 ? "j" : "b";
        }
    }
    // An index under limit: a loop counter that runs within it, or a constant.
    std::string Index(int limit, bool inner = false)
    {
        if (Pick(3) == 0) return std::to_string(Pick(uint32_t(limit)));
        return inner ? "j" : "i";
    }
    std::string Expression()
    {
        const char* op = Of({"+", "-", "*", "+", "-", "*", " mod "});
        std::string e = Leaf() + " " + op + " " + Leaf();
        if (Pick(2) == 0) e = "(" + e + ") " + Of({"+", "-", "*"}) + " " + Leaf();
        return e;
    }
    std::string Statement(int depth)
    {
        uint32_t choice = Pick(depth < 2 ? 15 : 11);
        switch (choice) {
        case 8:
            // Builtin calls: list and map reads at indices and keys that exist, a text key lent to a call.
            switch (Pick(4)) {
            case 0: return "s += ds_list_find_value(l, " + Index(8) + ") * " + Leaf() + "; ";
            case 1: return "s += ds_map_find_value(m, " + Index(8) + "); ds_map_replace(m, " + Index(8) + ", " + Leaf() + " mod 50); ";
            case 2: return "u = u + \"k\"; ds_map_replace(m, u, " + Leaf() + " mod 50); s += ds_map_find_value(m, u); ";
            default: return "ds_list_replace(l, " + Index(8) + ", " + Leaf() + " mod 50); ";
            }
        case 9: return "if (ds_map_exists(m, u)) s += 2; else t += 2; ";
        case 10: {
            // + - * by real constants, stored into a local or added into s (c = b * 0.5 - 1.5, s += c * -0.75).
            std::string value = Leaf() + " " + Of({"*", "+", "-"}) + " " + Of({"0.5", "-0.75", "0.25"});
            if (Pick(2) == 0) value += std::string(" ") + Of({"+", "-", "*"}) + " " + Of({"1.5", "0.25"});
            return std::string(Of({"c = ", "s += "})) + value + "; ";
        }
        case 0: return std::string(Of({"a", "b"})) + " = (" + Expression() + ") mod " + K("97") + "; ";
        case 1: return std::string("s ") + Of({"+=", "-=", "+="}) + " " + (Pick(2) == 0 ? Leaf() : Expression()) + "; ";
        case 2: return "t = (t * " + Leaf() + " + " + Leaf() + ") mod " + K("1009") + "; ";
        case 3: return "s += " + Leaf() + " / " + K(Of({"2", "3", "-4", "0.5", "7"})) + "; ";
        case 4: return "if (s > 1000) s -= 1000; else if (s < -1000) s += 1000; ";
        case 5:
            if (m_depth == 0) return "c = " + Leaf() + "; ";
            if (m_depth == 1) return std::string("arr[") + Index(8) + "] = " + Expression() + "; ";
            return std::string("grid[") + Index(8) + ", " + Index(6, true) + "] = " + (Pick(2) == 0 ? "a * b + c" : "(" + Expression() + ") mod 1000") + "; ";
        case 6:
            if (Pick(8) == 0) return "a = \"p\"; ";
            if (m_conditions) return "if (" + Condition() + ") s += 1; else t += 1; ";
            return "if (" + Leaf() + " " + Of({"<", "<=", "==", "!=", ">=", ">"}) + " " + Leaf() + ") s += 1; else t += 1; ";
        case 7: {
            std::string text = "switch (" + std::string(m_depth > 0 ? "i" : "b") + " mod " + K(Of({"4", "5", "7"})) + ") { ";
            for (int k = 0; k < 4; ++k) text += "case " + std::to_string(k) + ": s += " + std::to_string(k * 3 + 1) + "; break; ";
            return text + "default: s -= 1; } ";
        }
        default: {
            // A counted loop on i (outer) or j (inner), up or down, whose body leaves the counter alone.
            const char* v = m_depth == 0 ? "i" : "j";
            int limit = m_depth == 0 ? 8 : 6;
            std::string head;
            if (Pick(3) == 0) {
                head = std::string("for (") + v + " = " + std::to_string(limit - 1) + "; " + v + " >= " + K("0") + "; " + v + " -= 1) ";
            } else {
                const char* test = Of({"<", "<="});
                int end = test[1] == '=' ? limit - 1 : limit;
                head = std::string("for (") + v + " = 0; " + v + " " + test + " " + K(std::to_string(end)) + "; " + v + " += " + Of({"1", "1", "2"}) + ") ";
            }
            ++m_depth;
            std::string body = "{ " + Statement(depth + 1) + Statement(depth + 1) + "} ";
            --m_depth;
            return head + body;
        }
        }
    }

    // One to four tests of a local against a constant (through an operator at times) joined by || or by &&.
    std::string Condition()
    {
        const char* join = Of({" || ", " && "});
        int count = 1 + int(Pick(4));
        std::string condition;
        for (int k = 0; k < count; ++k) {
            if (k > 0) condition += join;
            std::string local = m_depth > 0 ? Of({"i", "a", "b", "c", "i"}) : Of({"a", "b", "c"});
            const char* compare = Of({"<", "<=", "==", "!=", ">=", ">"});
            switch (Pick(3)) {
            case 0: condition += local + " " + compare + " " + K(Of({"1", "3", "-2", "5"})); break;
            case 1: condition += local + " mod " + K(Of({"2", "3", "5", "-3"})) + " " + Of({"==", "!="}) + " " + Of({"0", "1", "-1"}); break;
            default:
                condition += "(" + local + " " + Of({"+", "-", "*", " div ", " mod "}) + " " + K(Of({"2", "3", "-4"})) + ") " +
                             compare + " " + K(Of({"1", "4", "-2"}));
                break;
            }
        }
        return condition;
    }

    uint32_t m_state;
    bool m_conditions;
    bool m_localOperands;
    std::vector<std::string> m_operands;  // the constants held in locals k0, k1, ...
    int m_depth = 0;  // loops open around the statement being made
};

// The random programs compared through both engines from seed 1 on, with conditions of several tests or not.
void CompareRandomPrograms(const std::function<std::string(const std::string&, bool)>& run, uint32_t seeds, bool conditions,
                           bool localOperands = false)
{
    Debug_ErrorCatchMode = true;
    int failed = 0;
    for (uint32_t seed = 1; seed <= seeds && failed < 5; ++seed) {
        std::string text = RandomProgram(seed, conditions, localOperands).Text();
        Code_ErrorHappened = false;
        std::string machine = run(text, true);
        bool machineFailed = Code_ErrorHappened || machine == "error";
        Code_ErrorHappened = false;
        std::string tree = run(text, false);
        bool treeFailed = Code_ErrorHappened || tree == "error";
        EXPECT_EQ(machineFailed, treeFailed) << text;
        if (!machineFailed && !treeFailed) EXPECT_EQ(machine, tree) << text;
        if (machineFailed != treeFailed || (!machineFailed && machine != tree)) ++failed;
    }
    Debug_ErrorCatchMode = false;
    Code_ErrorHappened = false;
}

TEST_F(VMDifferential, RandomProgramsGiveTheSameResultThroughBoth)
{
    CompareRandomPrograms([this](const std::string& text, bool bytecode) { return Run(text, bytecode); }, 400, false);
}

// Conditions of tests joined by || and && stop at the first test that decides them in the machine.
TEST_F(VMDifferential, RandomConditionsGiveTheSameResultThroughBoth)
{
    CompareRandomPrograms([this](const std::string& text, bool bytecode) { return Run(text, bytecode); }, 200, true);
}

// Loop bounds, test operands, divisors and steps held in locals take the machine's forms for a local
// operand, which give what the tree interpreter gives.
TEST_F(VMDifferential, RandomLocalOperandsGiveTheSameResultThroughBoth)
{
    CompareRandomPrograms([this](const std::string& text, bool bytecode) { return Run(text, bytecode); }, 200, false, true);
    CompareRandomPrograms([this](const std::string& text, bool bytecode) { return Run(text, bytecode); }, 200, true, true);
}

}  // namespace

// The tree interpreter's with over all and over an object visits the instances in list order: the
// room's active list, and the object's recursive list (its own instances, then its descendants').
TEST_F(VMDifferential, TreeWithVisitsInstancesInListOrder)
{
    int parent = AddObject();
    int child = AddObject(parent);
    AddInstance(child);
    AddInstance(parent);
    AddInstance(child);
    auto digits = [](auto walk) {
        double s = 0;
        for (CInstance* inst = walk.Current(); inst != nullptr; inst = walk.Next()) s = s * 10 + (inst->i_id - 100000);
        char number[64];
        std::snprintf(number, sizeof number, "%.17g", s);
        return std::string(number);
    };
    std::string all = digits(InstanceListIterator{m_room.GetActiveList()->GetHead()});
    std::string objects = digits(CObject_GetRecursiveInstanceIterator(Object_FindByIndex(parent)));
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(objects.size(), 3u);
    EXPECT_EQ(Run("var s; s = 0; with (all) s = s * 10 + id - 100000; return s;", false), all);
    EXPECT_EQ(Run("var s; s = 0; with (" + std::to_string(parent) + ") s = s * 10 + id - 100000; return s;", false),
              objects);
}

// do ... until ends only on a condition of 0.5 or more, so a NaN condition runs the body again.
TEST_F(VMDifferential, TreeDoUntilGoesOnWhileTheConditionIsNaN)
{
    std::string text = "var n; n = 0; do { n += 1; if (n > 3) break } until (power(-1, 0.5)); return n;";
    EXPECT_EQ(Run(text, false), "4");
}

// A run started from inside a builtin leaves no running context behind it, also inside the outer run.
TEST_F(VMDifferential, ANestedRunLeavesNoRunningContext)
{
    static bool seen = false;
    static VMExec* after = nullptr;
    Builtin_Add("nested_run", [](Value* result, CInstance* self, CInstance*, int, Value*) {
        seen = VM_CurrentContext != nullptr;
        CCode* inner = CCode::CCodeFromText("var a; a = 1;", false);
        if (inner->Compile("inner")) {
            Value scratch;
            Code_Execute(self, self, inner, &scratch);
            Value_Free(&scratch);
        }
        delete inner;
        after = VM_CurrentContext;
        *result = Value_MakeReal(2);
    }, 0);
    EXPECT_EQ(Run("return nested_run() + 1;", true), "3");
    EXPECT_TRUE(seen);
    EXPECT_EQ(after, nullptr);
}

// The builtins of one number that the machine answers without their routine: arguments from a local and
// from an expression, answers kept or dropped, a local that holds a string, and sqrt of a negative
// number, which goes to the routine for its report in both engines.
TEST_F(VMDifferential, BuiltinsOfOneNumberGiveTheSameResultThroughBoth)
{
    const char* programs[] = {
        "var s, i, v; s = 0; for (i = -3; i < 3; i += 0.375) { v = i * 1.7; s += floor(v) + ceil(v) * 2 + "
        "frac(v) * 3 + sign(v) * 5 + round(v) * 7 + abs(v) * 11 + sqr(v) * 13 + sin(v) * 17 + cos(v) * 19; "
        "if (v >= 0) s += sqrt(v) * 23; s += round(i + 0.5) + sqrt(i * i) + floor(-v); } return s;",
        "var v, s; v = 2.5; sqrt(v); floor(v + 1); s = sqrt(v + 1.5); v = \"t\"; return s + is_string(v) + "
        "string_length(string(v));",
        "var v, s; v = -4; s = sqrt(v) + 10; s += sqrt(v - 5) * 2; return s + sign(v);",
    };
    for (const char* text : programs) {
        SBothWays r = RunBothWays(text);
        EXPECT_NE(r.machine, "error") << text;
        EXPECT_EQ(r.machine, r.tree) << text;
        EXPECT_EQ(r.machineOut.find("Cannot apply sqrt to negative number.") != std::string::npos,
                  r.treeOut.find("Cannot apply sqrt to negative number.") != std::string::npos) << text;
    }
    EXPECT_EQ(Run("var v; v = -4; return sqrt(v) + 10;", true), "10");
}

// The number of bad-id reports in a run's output.
int Reports(const std::string& out)
{
    const std::string report = "Data structure with index does not exist.";
    int count = 0;
    for (size_t at = out.find(report); at != std::string::npos; at = out.find(report, at + 1)) ++count;
    return count;
}

// The list and map builtins that the machine answers through their forms for reals: ids and arguments
// from locals (one or two of them pushed right before the call) and from expressions, answers kept and
// dropped, a key added twice, missing positions and keys (undefined), halves rounded to even, a real key 1
// beside a string "1", values that are strings, a marked element, another count of arguments, locals that
// hold strings, and ids that name nothing, which both engines report.
TEST_F(VMDifferential, ListAndMapBuiltinsOfRealsGiveTheSameResultThroughBoth)
{
    const char* programs[] = {
        "var l, m, i, s; l = ds_list_create(); m = ds_map_create(); s = 0; for (i = 0; i < 40; i += 1) { "
        "ds_list_add(l, i * 3); ds_map_add(m, i, i + 0.5); s += ds_map_add(m, i, 7) * 1000 + ds_map_add(m + 0, -i - 1, i); } "
        "for (i = 0; i < 40; i += 1) s += ds_list_find_value(l, i) + ds_map_find_value(m, i) * 2 + "
        "ds_list_find_value(l + 0, i * 0.5) * 3 + ds_map_find_value(m, -i - 1) * 5; "
        "ds_list_destroy(l); ds_map_destroy(m); return s;",
        "var l, m, s, k, v; l = ds_list_create(); m = ds_map_create(); ds_list_add(l, 5); k = 3; "
        "s = is_undefined(ds_list_find_value(l, k)) + is_undefined(ds_list_find_value(l, -1)) * 2 + ds_list_find_value(l, 0.5); "
        "ds_map_add(m, 1, 10); ds_map_add(m, \"1\", \"ten\"); k = 1; "
        "s += ds_map_find_value(m, k) * 4 + is_undefined(ds_map_find_value(m, 2)) * 100 + string_length(ds_map_find_value(m, \"1\")) * 1000; "
        "ds_map_add(m, 2, \"two\"); k = 2; v = ds_map_find_value(m, k); s += string_length(v) * 10000; "
        "k = \"1\"; s += string_length(ds_map_find_value(m, k)) * 100000; "
        "v = \"x\"; ds_list_add(l, v); ds_list_add(l, 6, 7); s += string_length(ds_list_find_value(l, 1)) * 1000000; "
        "s += ds_list_find_value(l, 2) * 10000000 + ds_list_find_value(l, 3) * 100000000; "
        "ds_list_add(l, ds_list_create()); ds_list_mark_as_list(l, 4); k = 4; s += is_real(ds_list_find_value(l, k)); "
        "ds_list_destroy(l); ds_map_destroy(m); return s;",
        "var l, s, b; l = ds_list_create(); s = 0; b = l + 7; ds_list_add(b, 1); ds_map_add(b, 1, 2); "
        "s += ds_list_find_value(b, 0) + ds_map_find_value(b, 1) + ds_list_size(l); ds_list_destroy(l); return s;",
    };
    for (const char* text : programs) {
        SBothWays r = RunBothWays(text);
        EXPECT_NE(r.machine, "error") << text;
        EXPECT_EQ(r.machine, r.tree) << text;
        EXPECT_EQ(Reports(r.machineOut), Reports(r.treeOut)) << text;
    }
    // Each call on the id that names nothing reports, and the machine's report names the line.
    testing::internal::CaptureStdout();
    Run(programs[2], true);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Reports(out), 4);
    EXPECT_NE(out.find("at differential (line 1)"), std::string::npos);
}

// A list or map builtin whose routine is replaced answers through the new routine in the machine, not
// through the form for reals of the old one.
TEST_F(VMDifferential, AReplacedListBuiltinRunsItsNewRoutine)
{
    const char* text = "var l, i, s; l = ds_list_create(); ds_list_add(l, 4); i = 0; s = ds_list_find_value(l, i); "
                       "s += ds_list_find_value(l + 0, 0); ds_list_destroy(l); return s;";
    EXPECT_EQ(Run(text, true), "8");
    Builtin_Replace("ds_list_find_value", [](Value* result, CInstance*, CInstance*, int, Value* args) {
        Value_SetReal(result, args[1].real + 100);
    });
    EXPECT_EQ(Run(text, true), "200");
    EXPECT_EQ(Run(text, false), "200");
}

// A builtin whose routine is replaced answers through the new routine in the machine, not through the
// real form of the old one.
TEST_F(VMDifferential, AReplacedBuiltinOfOneNumberRunsItsNewRoutine)
{
    const char* text = "var v, s; v = 2.25; s = floor(v) + floor(v * 2); return s;";
    EXPECT_EQ(Run(text, true), "6");
    Builtin_Replace("floor", [](Value* result, CInstance*, CInstance*, int, Value* args) {
        Value_SetReal(result, args[0].real * 100);
    });
    EXPECT_EQ(Run(text, true), "675");
    EXPECT_EQ(Run(text, false), "675");
}
