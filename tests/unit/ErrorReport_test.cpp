// Error reports: the boxed report of a named object's event, frames and dumps from a bytecode context,
// fatal and non-fatal effects, compile errors, and the source-line lookups and listing lines for traces.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "DeathTest.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Listing.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Object/Event_Class.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"
#include "RunnerWorld.h"

namespace {

// Reports are compared as whole text, so the 92 characters of these rules are part of what the
// tests demand; a change of width in the report has to be made here too.
const std::string HASHES(92, '#');
const std::string DASHES(92, '-');

// A debug-information buffer over a table of {pc, source offset} pairs (a view: nothing is freed).
struct DebugInfo : VMBuffer {
    // The table is borrowed, so it must outlive this object. The const_cast only satisfies the
    // type of m_data.
    DebugInfo(const int32_t* pairs, int count)
    {
        m_data = reinterpret_cast<uint8_t*>(const_cast<int32_t*>(pairs));
        // A pair is two 32-bit integers, 8 bytes, so a table of three pairs gives a size of 24.
        m_size = 8 * count;
    }
};

// Puts each test inside the Create event of an object named "thing", the state the report's
// heading is built from. Tests then overwrite these globals for other events, which is why SetUp
// assigns them afresh each time.
class ErrorReport : public RunnerWorld {
protected:
    void SetUp() override
    {
        RunnerWorld::SetUp();
        m_object = AddObject();
        Object_FindByIndex(m_object)->SetName("thing");
        Event_CurrentType = 0;  // Create
        Event_CurrentNumber = 0;
        Event_CurrentObject = m_object;
        // Cleared so that a test finding it true knows its own report set it.
        Code_ErrorOccurred = false;
    }
    void TearDown() override
    {
        // The bytecode test leaves this pointing at a context on its own stack, which is gone by
        // now; later reports would read it.
        VM_CurrentContext = nullptr;
        g_CommandLine.showErrors = true;
        g_CommandLine.headless = false;
        RunnerWorld::TearDown();
    }
    // The console output of a report.
    static std::string Report(const char* message, bool fatal)
    {
        testing::internal::CaptureStdout();
        ShowErrorReport(message, fatal);
        return testing::internal::GetCapturedStdout();
    }

    // Holds no object until SetUp has added one.
    int m_object = -1;
};

TEST_F(ErrorReport, FatalErrorInACreateEventOfANamedObject)
{
    Variable_Init();  // an empty global scope: nothing to dump
    std::string report = HASHES + "\nFATAL ERROR in\naction number 1\nof Create Event\nfor object thing:\n\n\n" +
                         "Unable to find any instance\n" + HASHES + "\n";
    // The console copy is the report with a prefix and one more line feed, while
    // Code_LastErrorText below holds the bare report.
    EXPECT_EQ(Report("Unable to find any instance", true), "ERROR!!! :: " + report + "\n");
    // A fatal ShowErrorReport requests room -400, unlike RuntimeError with a chained game, which
    // leaves -100.
    EXPECT_EQ(New_Room, -400);
    EXPECT_TRUE(Code_ErrorEnded);
    EXPECT_STREQ(Code_LastErrorText, report.c_str());
    // The game is ending: later reports are silent.
    EXPECT_EQ(Report("second", false), "");
}

TEST_F(ErrorReport, NonFatalReportLetsTheGameGoOn)
{
    Event_CurrentType = 100000;  // a time-line moment: the step follows "time step" without a blank
    Event_CurrentNumber = 30;
    // With this event type the number is looked up as a time line, not an object, and prints as
    // <undefined> where no name is found.
    Event_CurrentObject = 3;
    std::string out = Report("Illegal argument count", false);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // output begins with this text, whatever follows it.
    EXPECT_EQ(out.rfind("ERROR!!! :: " + HASHES + "\nERROR in\naction number 1\nat time step30\n"
                        "of time line <undefined>:\n\n\nIllegal argument count\n", 0), 0u) << out;
    EXPECT_EQ(New_Room, -1);
    EXPECT_FALSE(Code_ErrorEnded);
    EXPECT_TRUE(Code_ErrorOccurred);
}

// Without a chained game the process ends with status 1; with one the game ends in order and the call
// returns (pending room -100), the report shown and the game marked as ending.
TEST_F(ErrorReport, FatalRuntimeErrorExitsOrEndsAChainedGame)
{
    RUNNER_EXPECT_EXIT(RuntimeError("gone"), 1, "FATAL ERROR in\naction number 1\nof Create Event\nfor object thing");
    Run_ChainedGame = true;
    // A null message prints as an empty line: the heading's colon and three line feeds, then the
    // line feed that ends the message, make four.
    EXPECT_NE(Report(nullptr, true).find("for object thing:\n\n\n\n"), std::string::npos);
    // The fatal report just made has set this flag. Left set, it would silence the next report and
    // make the last check pass without RuntimeError doing anything.
    Code_ErrorEnded = false;
    testing::internal::CaptureStdout();
    RuntimeError("pending %d", 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(New_Room, -100);
    EXPECT_TRUE(Code_ErrorEnded);
}

// A bytecode script called from an object's create code: the report names the line of each frame, the
// outermost object code's action number, and dumps the locals with a secret hidden and the globals.
TEST_F(ErrorReport, BytecodeContextShowsFramesLinesAndVariables)
{
    const char* calleeSource = "s\n#line qvl_Script_move 1\na = 1;\nb = c;";
    const char* callerSource = "x\n#line qvl_Object_thing_Create_3 1\nscr_move();";
    // Code from pc 8 on belongs to "b = c;", and the context stops at pc 8, so the second pair is
    // the one found.
    int32_t calleePairs[] = {0, 0, 8, int32_t(strstr(calleeSource, "b =") - calleeSource)};
    int32_t callerPairs[] = {0, int32_t(strstr(callerSource, "scr") - callerSource)};
    DebugInfo calleeInfo(calleePairs, 2), callerInfo(callerPairs, 1);
    VMBuffer callerCode;

    alignas(16) static uint8_t stack[1024];
    SVMCallRecord record{};
    record.returnPc = 4;
    record.link = 16;
    record.code = &callerCode;
    // The name given here never appears in the expected text: the frame is named by the #line
    // directive in the source, whose ending _3 also supplies the action number.
    SVMCodeInfo caller{"qvl_caller", &callerInfo, callerSource};
    record.info = &caller;
    // The record sits near the high end of the stack, ending 16 bytes below its top, the same 16
    // that its link holds.
    uint8_t* frame = stack + sizeof stack - 16 - sizeof record;
    std::memcpy(frame, &record, sizeof record);

    CVariableList locals;
    Value five = Value_MakeReal(5.0), key = Value_MakeReal(1234.0);
    int counter = Code_Variable_FindOrAdd("report_counter"), secret = Code_Variable_FindOrAdd("report_key");
    locals.SetValue(counter, INT32_MIN, &five);
    locals.SetValue(secret, INT32_MIN, &key);
    Variable_MarkSecret(secret);
    // Empties the global scope so that report_counter is the first global dumped; the last check
    // of the dump expects it directly under the heading.
    Variable_Init();
    Variable_SetGlobal(counter, INT32_MIN, &five);

    VMExec context{12, 12, 1};
    context.stackBase = stack;
    context.stackSize = sizeof stack;
    context.framePointer = frame;
    context.locals = &locals;
    context.entry = SVMCodeInfo{"qvl_Script_move", &calleeInfo, calleeSource};
    context.currentPc = 8;
    // Setting this makes the report describe bytecode frames. Everything the context points to
    // must stay alive until the last report below.
    VM_CurrentContext = &context;

    std::string out = Report("Variable missing", true);
    std::string expected = "ERROR!!! :: " + HASHES +
                           "\nFATAL ERROR in\naction number 3\nof Create Event\nfor object thing:\n\n\nVariable missing\n"
                           " at qvl_Script_move (line 2) - b = c;\n" + HASHES + "\n" + DASHES +
                           "\nstack frame is\nqvl_Script_move (line 2)\n"
                           "called from - qvl_Object_thing_Create_3 (line 1) - scr_move();\n\n" + DASHES +
                           "\nLocal Variables : \n";
    // Only the fixed front is compared whole; local variables are searched for one by one, so
    // their order does not matter.
    EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
    std::string counterLine = "report_counter(" + std::to_string(counter) + ") = 5\n";
    EXPECT_NE(out.find(counterLine), std::string::npos);
    EXPECT_NE(out.find("report_key(" + std::to_string(secret) + ") = <hidden>\n"), std::string::npos);
    // The secret's value must be absent from the entire output, not just from its own line.
    EXPECT_EQ(out.find("1234"), std::string::npos);
    EXPECT_NE(out.find(DASHES + "\nGlobal Variables : \n" + counterLine), std::string::npos);

    // "-noerrors": no dialog and no dumps, the console line stays.
    Code_ErrorEnded = false;
    g_CommandLine.showErrors = false;
    out = Report("again", false);
    EXPECT_NE(out.find("ERROR!!! :: "), std::string::npos);
    EXPECT_EQ(out.find("Variables : "), std::string::npos);
    // Drops the global set above so that it cannot turn up in a later test's dump.
    Variable_Init();
}

TEST_F(ErrorReport, CompileErrorsKeepTheFirstAndPlaceIt)
{
    CCode* program = CCode::CCodeFromText("a = 1;\nb = ;\nc = 2;", false);
    CCode* expression = CCode::CCodeFromText("1 +", true);
    // While this flag is set, further compile errors are ignored, so it is cleared before each
    // error that should be recorded.
    Code_ErrorHappened = false;
    // Offset 11 is the semicolon of the second line. That line starts at offset 7, so the position
    // counted from 1 is 11 - 7 + 1 = 5.
    Code_SetCompileError(program, 11, "unexpected symbol");
    Code_SetCompileError(program, 0, "dropped");
    EXPECT_STREQ(Code_ErrorText, "Error in code at line 2:\n   b = ;\n\nat position 5: unexpected symbol");
    EXPECT_STREQ(program->GetCompileError(), Code_ErrorText);
    Code_ErrorHappened = false;
    Code_SetCompileError(program, -5, "early");
    EXPECT_STREQ(Code_ErrorText, "Error in code at line 1:\n   a = 1;\n\nat position 1: early");
    Code_ErrorHappened = false;
    // An offset past the end is pulled back to the end: "1 +" has three characters, so the
    // position is 4.
    Code_SetCompileError(expression, 99, "late");
    EXPECT_STREQ(Code_ErrorText, "Error in expression: 1 +\n position 4: late");
    Code_ErrorHappened = false;
    delete program;
    delete expression;
}

// ---------------------------------------------------------------------------------------------------
// Source lines and the listing
// ---------------------------------------------------------------------------------------------------

int LineAt(const char* source, int offset, std::string* name = nullptr)
{
    // A single entry at pc 0 sends any offset through the same two-step lookup that a report uses:
    // pc to entry, then entry to line.
    int32_t pair[] = {0, offset};
    DebugInfo info(pair, 1);
    char* found = nullptr;
    int line = Code_GetSourceLine(Code_FindDebugEntry(&info, 0), source, &found);
    if (name != nullptr) *name = found != nullptr ? found : "";
    // The name is allocated for the caller, so it is copied into the string before being freed
    // here.
    MemoryManager::Free(found);
    return line;
}

TEST(SourceLines, LineNumbersFollowLineDirectives)
{
    const char* source = "x\n#line qvl_Script_foo 10\none\ntwo\nthree\nfour";
    std::string name;
    EXPECT_EQ(LineAt(source, int(strstr(source, "one") - source), &name), 10);
    EXPECT_EQ(name, "qvl_Script_foo");
    EXPECT_EQ(LineAt(source, int(strstr(source, "three") - source)), 12);
    EXPECT_EQ(LineAt("first line\nsecond", 3), 1);
    EXPECT_EQ(LineAt("#line start 50\nnext", 17, &name), 2);  // not after a line feed: no directive
    EXPECT_EQ(name, "");
    EXPECT_EQ(LineAt("a\nb\nc", 999), 3);  // beyond the end: the last character
    EXPECT_EQ(Code_GetSourceLine(nullptr, "a", nullptr), -1);
}

TEST(SourceLines, EntriesAndLineTexts)
{
    // The entry found is the last whose pc is not above the one asked for: 19 gives the entry at
    // 12, and 3 lies before the first and gives none. The result points into the table itself.
    int32_t pairs[] = {4, 0, 12, 6, 20, 9};
    DebugInfo info(pairs, 3);
    EXPECT_EQ(Code_FindDebugEntry(&info, 3), nullptr);
    EXPECT_EQ(Code_FindDebugEntry(&info, 19), reinterpret_cast<const SDebugEntry*>(pairs + 2));
    EXPECT_EQ(Code_FindDebugEntry(&info, 500), reinterpret_cast<const SDebugEntry*>(pairs + 4));
    EXPECT_EQ(Code_FindDebugEntry(nullptr, 0), nullptr);

    const char* source = "a = 1;\r\nb = \xC3\xA9;\nlast";
    int32_t at[] = {0, 9};  // characters: the é counts as one
    DebugInfo one(at, 1);
    EXPECT_STREQ(Code_GetSourceLineText(Code_FindDebugEntry(&one, 0), source), "b = \xC3\xA9;");
    // The buffer is a view of this array, so changing the offset here changes what the next lookup
    // finds. The expected text also shows that the carriage return is left out of the line.
    at[1] = 2;
    EXPECT_STREQ(Code_GetSourceLineText(Code_FindDebugEntry(&one, 0), source), "a = 1;");
    at[1] = 500;
    EXPECT_STREQ(Code_GetSourceLineText(Code_FindDebugEntry(&one, 0), source), "last");
    // The offset is still 500, beyond these 400 characters, so the line is found from its end and
    // then cut to 255.
    std::string longLine(400, 'x');
    EXPECT_EQ(strlen(Code_GetSourceLineText(Code_FindDebugEntry(&one, 0), longLine.c_str())), 255u);
    EXPECT_STREQ(Code_GetSourceLineText(nullptr, source), "<unknown source line>");
}

std::string ListingOf(std::initializer_list<uint32_t> words, int pc = 0)
{
    // The words start at pc, so pc plus four bytes for each word must fit in 64.
    uint8_t bytes[64] = {};
    int n = 0;
    for (uint32_t w : words) std::memcpy(bytes + pc + 4 * n++, &w, 4);
    TErrStreamConsole out;
    Code_PrintInstruction(bytes, pc, &out);
    return out.GetText();
}

TEST(Listing, InstructionLines)
{
    // The address and code bytes take 19 columns and the gap 17, which puts the mnemonic at column
    // 36, where the cases below cut the line.
    EXPECT_EQ(ListingOf({0xC00F0007}), "00000000 : 07000fc0" + std::string(17, ' ') + "push.e    7\n");
    // Operands in the low bits are signed: 0xFFFE prints as -2, and the branch at pc 8 goes back
    // one word, to 8 - 4 = 4. Where two types are printed, the low half of the third byte comes
    // first: 0x42 gives i, then b.
    struct Case {
        std::initializer_list<uint32_t> words;
        int pc;
        const char* mnemonic;
        const char* operand;
    } cases[] = {
        {{0xC00FFFFE}, 0, "push.e", "-2"},
        {{0xB7FFFFFF}, 8, "b", "0x00000004"},
        {{0x03420000}, 0, "conv.i.b", ""},
        {{0x0E040000}, 0, "not.b.d", ""},
        {{0xDA020000, 100000}, 0, "call.i", "100000"},
        {{0xC0040000, 1}, 0, "push.b", "true"},
        {{0x01000000}, 0, "unknown.d.d", ""},
    };
    for (const Case& c : cases) {
        std::string line = ListingOf(c.words, c.pc);
        std::string padded = c.mnemonic;
        // Padding only ever lengthens: "unknown.d.d" has 11 characters and would lose its last one
        // if resized to 10.
        if (padded.size() < 10) padded.resize(10, ' ');  // the operand starts at column 46
        EXPECT_EQ(line.substr(36), padded + c.operand + "\n") << line;
    }
}

TEST(Listing, WholeBufferAndTruncatedTail)
{
    // The instructions start at 0, 4, 16 and 20. The one at 4 takes the next two words as the
    // double 1.0; the one at 20 needs eight operand bytes too, but the buffer ends at 24.
    uint32_t words[] = {0xC00F0001, 0xC0000000, 0, 0x3FF00000, 0x9E000000, 0xC0000000};
    VMBuffer code;
    code.m_data = reinterpret_cast<uint8_t*>(words);
    code.m_size = sizeof words;
    TErrStreamConsole out;
    Code_PrintListing(&code, &out);
    std::string text = out.GetText();
    EXPECT_NE(text.find("push.d    1.000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("00000010 : 0000009e"), std::string::npos) << text;
    // The tail that is no whole instruction is not printed.
    EXPECT_EQ(text.find("00000014 :"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n') << text;
    // The words are a local array, so the buffer lets go of them before it is destroyed.
    code.m_data = nullptr;
}

}  // namespace
