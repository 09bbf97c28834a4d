// ScriptsBothWays: the game's scripts whose result depends only on their arguments, globals and ds maps,
// written as script text and compiled at run time, give the same results through the bytecode machine
// (and the tree interpreter) as the compiled game's functions with the same arguments and state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Value.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "GameHarness.h"

namespace {

// Each case goes two ways: RunText compiles and executes a script text, and RunCompiled finds the
// game's function by name and calls it. Both run with m_self as self and other and read the
// globals that the case's state text has just set. Describe turns the two results into text, so
// that one comparison covers kind and content. The test does this for all cases with the bytecode
// flag on and then off, and frees the values itself.
class ScriptsBothWays : public GameHarness {
protected:
    // Runs script text with the arguments in the global argument slots, as a script call fills them; the
    // value it returns.
    Value RunText(const std::string& text, const std::vector<Value>& args)
    {
        Value result = Value_MakeReal(0);
        CCode* code = CCode::CCodeFromText(text.c_str(), false);
        const bool compiled = code->Compile("both_ways");
        // A non-void function cannot use ASSERT, so a failed compile is recorded here and the real
        // 0 is returned.
        EXPECT_TRUE(compiled) << text << ": " << (code->GetCompileError() != nullptr ? code->GetCompileError() : "");
        if (compiled) {
            for (size_t i = 0; i < args.size(); i++) Value_Copy(&Variable_Arguments[i], &args[i]);
            // Only ever raised: a call with fewer arguments leaves the higher mark standing.
            if (Variable_ArgumentsUsed < int(args.size())) Variable_ArgumentsUsed = int(args.size());
            Variable_ArgumentCount = int(args.size());
            Code_Execute(m_self, m_self, code, &result);
            Variable_ArgumentCount = 0;
        }
        delete code;
        return result;
    }

    // Takes over the contents of args and frees them after the call, so a caller that needs its
    // values again must pass copies. The returned value is the caller's to free.
    Value RunCompiled(const char* name, std::vector<Value> args)
    {
        std::vector<Value*> pointers;
        // The pointers stay valid because args does not grow after this loop.
        for (Value& a : args) pointers.push_back(&a);
        Value result = Value_MakeReal(0);
        const int script = Script_Find(name);
        EXPECT_GE(script, 0) << name;
        Script_CallByIndex(m_self, m_self, &result, int(args.size()), script, pointers.data());
        for (Value& a : args) Value_Free(&a);
        return result;
    }

    // Kind and content as text: real 3 and string "3" differ.
    static std::string Describe(const Value& v)
    {
        if (Value_IsString(&v)) return std::string("string \"") + (v.str != nullptr ? v.str : "") + "\"";
        // to_string writes six decimals: 18 becomes "real 18.000000".
        if (Value_IsReal(&v)) return "real " + std::to_string(v.real);
        return "kind " + std::to_string(int(v.kind));
    }

    // Null until the test has started the game; must be set before RunText or RunCompiled is
    // called.
    CInstance* m_self = nullptr;
};

Value R(double v)
{
    return Value_MakeReal(v);
}

Value S(const char* text)
{
    Value v = Value_MakeReal(0);
    Value_SetString(&v, text);
    return v;
}

TEST_F(ScriptsBothWays, TheGamesPureScriptsGiveTheSameResults)
{
    ASSERT_TRUE(Start());
    m_self = First(OBJ_gj_Object);
    ASSERT_NE(m_self, nullptr);

    struct Case {
        const char* script;
        const char* text;
        std::vector<Value> args;
        const char* state;  // script text run first, on both sides alike
    };
    const char* infomap =
        "ds_map_clear(global.gj_infomap); ds_map_add(global.gj_infomap, \"fieldnum\", 2);"
        "ds_map_add(global.gj_infomap, \"0name\", \"alice\"); ds_map_add(global.gj_infomap, \"2score\", 17);"
        "ds_map_add(global.gj_infomap, \"error\", \"bad key\");";
    // With fieldnum 2 this returns 3; with the map cleared both branches come to 1.
    const char* count = "var n; n = ds_map_find_value(global.gj_infomap, \"fieldnum\");"
                        "if (is_real(n)) return n + 1; return 1;";
    const char* field = "return ds_map_find_value(global.gj_infomap, \"0\" + argument0);";
    // Arguments ("score", 2) make the key "2score", which finds 17; ("name", 1) makes "1name",
    // which the map lacks, so both sides must agree on a missing key.
    const char* fieldNum = "return ds_map_find_value(global.gj_infomap, string(argument1) + argument0);";
    const char* error = "return ds_map_find_value(global.gj_infomap, \"error\");";
    const char* loggedIn = "if (is_string(global.gj_user) && global.gj_user != \"\") return 1; return 0;";
    const char* username = "return global.gj_user;";
    std::vector<Case> cases;
    cases.push_back({"gj_result_data_count", count, {}, infomap});
    cases.push_back({"gj_result_data_count", count, {}, "ds_map_clear(global.gj_infomap);"});
    cases.push_back({"gj_result_data_field", field, {S("name")}, infomap});
    cases.push_back({"gj_result_data_field", field, {S("score")}, infomap});
    cases.push_back({"gj_result_data_field_num", fieldNum, {S("score"), R(2)}, infomap});
    cases.push_back({"gj_result_data_field_num", fieldNum, {S("name"), R(0)}, infomap});
    cases.push_back({"gj_result_data_field_num", fieldNum, {S("name"), R(1)}, infomap});
    cases.push_back({"gj_result_error", error, {}, infomap});
    cases.push_back({"gj_result_error", error, {}, "ds_map_clear(global.gj_infomap);"});
    cases.push_back({"gj_user_isloggedin", loggedIn, {}, "global.gj_user = \"alice\";"});
    cases.push_back({"gj_user_isloggedin", loggedIn, {}, "global.gj_user = \"\";"});
    cases.push_back({"gj_user_username", username, {}, "global.gj_user = \"bob\";"});

    for (bool bytecode : {true, false}) {
        // Set before any text of the pass is compiled, and RunText compiles afresh each time, so
        // no code carries over from the other mode.
        Code_BytecodeFlag = bytecode;
        for (Case& c : cases) {
            // Run once for both sides: the texts under test only read the globals, so the compiled
            // function finds the same state.
            Value none = RunText(c.state, {});
            Value_Free(&none);
            Value fromText = RunText(c.text, c.args);
            // RunCompiled frees what it is given, while c.args is needed again in the second pass.
            std::vector<Value> copies(c.args.size());
            for (size_t i = 0; i < c.args.size(); i++) {
                copies[i] = Value_MakeReal(0);
                Value_Copy(&copies[i], &c.args[i]);
            }
            Value fromGame = RunCompiled(c.script, std::move(copies));
            EXPECT_EQ(Describe(fromText), Describe(fromGame))
                << c.script << " after " << c.state << (bytecode ? "" : " (tree)");
            Value_Free(&fromText);
            Value_Free(&fromGame);
        }
    }
    Code_BytecodeFlag = true;
    // The state set by script text is what the compiled game reads: the comparisons above compare values.
    Value none = RunText(infomap, {});
    Value_Free(&none);
    // An earlier case left the map cleared, hence the refill above. Fixing the expected text also
    // catches both sides agreeing on a wrong value.
    Value name = RunCompiled("gj_result_data_field", {S("name")});
    EXPECT_EQ(Describe(name), "string \"alice\"");
    Value_Free(&name);
    Code_Constant_FreeAll();
    // The cases' own arguments are freed only now, since both passes read them.
    for (Case& c : cases)
        for (Value& a : c.args) Value_Free(&a);
}

}  // namespace
