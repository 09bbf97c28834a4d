// BuiltinTable: the whole builtin table after the runner's full registration (every group, in the
// runner's order) against the stored listing in data/builtin_table.txt: names, ids, argument counts and
// the registration flag (an "f" after the count, as the registration lists mark it).
// A change that adds builtins on purpose writes the listing anew with RUNNER_WRITE_BUILTIN_TABLE=1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "TempSaveArea.h"
#include "Files/Code/Code_Function.h"
#include "Linux/Runner.h"

namespace {

const char* const LISTING = UNIT_DATA_DIR "/builtin_table.txt";

// One line a builtin: id, name, argument count and "f" when the flag is set.
std::string DumpTable()
{
    std::string text;
    char line[128];
    for (int id = 0; id < Builtin_Count(); ++id) {
        const char* name = nullptr;
        int argCount = 0;
        Builtin_GetEntry(id, &name, nullptr, &argCount);
        snprintf(line, sizeof line, "%d %s %d%s\n", id, name, argCount, Builtin_GetFunction(id)->flag ? " f" : "");
        text += line;
    }
    return text;
}

class BuiltinTable : public TempSaveArea {
protected:
    void TearDown() override
    {
        Builtin_FreeAll();
        TempSaveArea::TearDown();
    }
};

TEST_F(BuiltinTable, FullRegistrationMatchesTheStoredListing)
{
    Builtin_FreeAll();
    testing::internal::CaptureStdout();
    InitQVLFunctions();
    testing::internal::GetCapturedStdout();
    std::string table = DumpTable();
    ASSERT_GT(Builtin_Count(), 0);

    if (getenv("RUNNER_WRITE_BUILTIN_TABLE") != nullptr) {
        std::ofstream(LISTING, std::ios::binary) << table;
        GTEST_SKIP() << "wrote " << LISTING;
    }
    std::ifstream in(LISTING, std::ios::binary);
    ASSERT_TRUE(in) << "no listing at " << LISTING;
    std::stringstream stored;
    stored << in.rdbuf();

    // The first differing line, so that a failure names the builtin.
    std::istringstream a(stored.str()), b(table);
    std::string expected, actual;
    int lineNumber = 1;
    while (true) {
        bool moreExpected = bool(std::getline(a, expected));
        bool moreActual = bool(std::getline(b, actual));
        if (!moreExpected && !moreActual) break;
        ASSERT_EQ(moreExpected ? expected : "(end)", moreActual ? actual : "(end)")
            << "line " << lineNumber << " of " << LISTING
            << " (write it anew with RUNNER_WRITE_BUILTIN_TABLE=1 when the change is meant)";
        ++lineNumber;
    }
}

}  // namespace
