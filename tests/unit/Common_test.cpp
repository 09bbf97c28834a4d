// Console and base utilities: ShowMessage without a window, IntToString, String_Concat and VCL_Trim.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Base/VCL.h"
#include "Files/Code/Value.h"
#include "Platform/MemoryManager.h"

namespace {

// Checks the small text helpers at their edges: messages without a window, numbers in any radix,
// joining and trimming. String_Concat and VCL_Trim work on heap blocks that the caller ends up
// owning and must free, so their tests compare MemoryManager::BytesInUse before and after to show
// that no old block is left behind.
TEST(Common, ShowMessageWithoutAWindowPrintsOneConsoleLine)
{
    testing::internal::CaptureStdout();
    ShowMessage("Hello, world");
    ShowMessage(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ShowMessage: Hello, world\nShowMessage: \n");
}

TEST(Common, IntToStringInEveryRadix)
{
    struct Case {
        int value;
        int radix;
        const char* text;
    };
    // A radix outside 2..36 gives an empty text, and a negative value gets a minus sign in any
    // radix instead of its two's complement digits.
    const Case cases[] = {
        {-255, 16, "-ff"}, {0, 10, "0"},   {255, 2, "11111111"},   {35, 36, "z"},
        {5, 1, ""},        {5, 37, ""},    {5, -2, ""},            {INT_MIN, 10, "-2147483648"},
        {INT_MAX, 16, "7fffffff"},         {-1, 2, "-1"},          {INT_MIN, 2, "-10000000000000000000000000000000"},
    };
    for (const Case& c : cases) {
        // Just enough for the longest result, INT_MIN in radix 2: a minus, 32 digits and the
        // ending zero.
        char buffer[34];
        // The filling makes a missing ending zero show up as stray characters.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(IntToString(c.value, buffer, c.radix), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value << " radix " << c.radix;
    }
}

TEST(Common, StringConcatJoinsTheNonEmptyTexts)
{
    int before = MemoryManager::BytesInUse();
    char* dest = String_Duplicate("keep");
    // With nothing to join, dest is left alone and null comes back, so assigning the result here
    // would lose the block.
    EXPECT_EQ(String_Concat(dest, "", nullptr), nullptr);
    EXPECT_STREQ(dest, "keep");

    // dest among the inputs: its old text is used, whatever its place.
    dest = String_Concat(dest, dest, "x");
    EXPECT_STREQ(dest, "keepx");
    dest = String_Concat(dest, "a", "", dest, nullptr, "b");
    EXPECT_STREQ(dest, "akeepxb");

    // dest not among them: its old text is gone.
    dest = String_Concat(dest, "__newbackground", "12");
    EXPECT_STREQ(dest, "__newbackground12");
    MemoryManager::Free(dest);

    char* fresh = String_Concat(nullptr, "1", "2", "3", "4", "5", "6", "7", "8", "9", "10");
    EXPECT_STREQ(fresh, "12345678910");
    MemoryManager::Free(fresh);
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

TEST(Common, VclTrimDropsBlanksControlsAndHighBytesAtTheEnds)
{
    struct Case {
        const char* src;
        const char* trimmed;
    };
    const Case cases[] = {
        {"  hello world \t\r\n", "hello world"},
        {" \t\r\n ", ""},
        {"", ""},
        {"x", "x"},
        {"caf\xc3\xa9", "caf"},
        {"\xc3\xa9t\xc3\xa9", "t"},
        {"!inner  space!", "!inner  space!"},
    };
    int before = MemoryManager::BytesInUse();
    // Starting from null makes the first call allocate; later calls are handed the same pointer.
    char* dest = nullptr;
    for (const Case& c : cases) {
        VCL_Trim(&dest, c.src);
        ASSERT_NE(dest, nullptr);
        EXPECT_STREQ(dest, c.trimmed) << '"' << c.src << '"';
    }
    // A block large enough is reused; the source may be dest itself.
    VCL_Trim(&dest, "a long enough text to grow the block");
    char* block = dest;
    VCL_Trim(&dest, "  short  ");
    EXPECT_EQ(dest, block);
    EXPECT_STREQ(dest, "short");
    VCL_Trim(&dest, dest);
    EXPECT_STREQ(dest, "short");
    MemoryManager::Free(dest);
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

}  // namespace
