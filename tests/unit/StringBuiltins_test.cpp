// The string builtins through the registry, over ASCII and multi-byte UTF-8 text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BuiltinCall.h"
#include "Files/Base/UTF8.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_String.h"
#include "Platform/MemoryManager.h"

namespace {

class StringGroup : public testing::Test {
protected:
    void SetUp() override
    {
        Builtin_FreeAll();
        InitMathFunctions();
    }
    void TearDown() override { Builtin_FreeAll(); }
};

// "aé€" is a (1 byte), é (2 bytes), € (3 bytes).
const char* const MIXED = "a\xC3\xA9\xE2\x82\xAC";
// The empty string of a default or failed result: a string value without any text, unlike "" (a text of
// no characters), which is what a result built from no characters holds.
const char* const NO_TEXT = "<no text>";

TEST_F(StringGroup, TextResults)
{
    struct Case {
        const char* name;
        OwnedValue a, b, c;
        int argc;
        std::string expected;
    };
    const Case cases[] = {
        {"string_copy", Text("hello"), Real(0), Real(2), 3, "he"},
        {"string_copy", Text("hello"), Real(4), Real(10), 3, "lo"},
        {"string_copy", Text("abc"), Real(4), Real(1), 3, NO_TEXT},
        {"string_copy", Text("abc"), Real(2), Real(-1), 3, NO_TEXT},
        {"string_copy", Text("abc"), Real(2), Real(0), 3, NO_TEXT},
        {"string_copy", Text(MIXED), Real(2), Real(2), 3, "\xC3\xA9\xE2\x82\xAC"},
        {"string_char_at", Text("abc"), Real(0), Real(0), 2, "a"},
        {"string_char_at", Text("abc"), Real(4), Real(0), 2, NO_TEXT},
        {"string_char_at", Real(1), Real(1), Real(0), 2, NO_TEXT},
        {"string_copy", Real(1), Real(1), Real(1), 3, NO_TEXT},
        {"string_char_at", Text("abc"), Real(2.5), Real(0), 2, "b"},
        {"string_char_at", Text(MIXED), Real(3), Real(0), 2, "\xE2\x82\xAC"},
        {"string_delete", Text("abcdef"), Real(3), Real(0), 3, "abcdef"},
        {"string_delete", Text("abcdef"), Real(3), Real(-1), 3, "abcdef"},
        {"string_delete", Text("abcdef"), Real(3), Real(100), 3, "ab"},
        {"string_delete", Text("abc"), Real(0), Real(1), 3, "abc"},
        {"string_delete", Text(MIXED), Real(2), Real(1), 3, "a\xE2\x82\xAC"},
        {"string_delete", Real(7), Real(1), Real(1), 3, NO_TEXT},
        {"string_set_byte_at", Real(7), Real(1), Real(65), 3, NO_TEXT},
        {"string_insert", Text("X"), Text("abc"), Real(1), 3, "Xabc"},
        {"string_insert", Text("X"), Text("abc"), Real(99), 3, "abcX"},
        {"string_insert", Text("X"), Text("abc"), Real(-5), 3, "Xabc"},
        {"string_insert", Text("X"), Text(MIXED), Real(3), 3, "a\xC3\xA9X\xE2\x82\xAC"},
        {"string_insert", Real(1), Text("abc"), Real(1), 3, NO_TEXT},
        {"string_insert", Text(""), Text("abc"), Real(2), 3, "abc"},
        {"string_replace_all", Text("aaa"), Text("a"), Text("aa"), 3, "aaaaaa"},
        {"string_replace_all", Text("abc"), Text(""), Text("x"), 3, "abc"},
        {"string_replace_all", Text("aaa"), Text("a"), Text(""), 3, ""},
        {"string_replace", Real(3), Text("a"), Text("b"), 3, NO_TEXT},
        {"string_replace", Text("abab"), Text("b"), Text("\xC3\xA9"), 3, "a\xC3\xA9" "ab"},
        {"string_replace_all", Text(MIXED), Text("\xC3\xA9"), Text("e"), 3, "ae\xE2\x82\xAC"},
        {"string_repeat", Text("ab"), Real(0), Real(0), 2, NO_TEXT},
        {"string_repeat", Text("ab"), Real(3), Real(0), 2, "ababab"},
        {"string_letters", Text("a1\xC3\xA9Z-9"), Real(0), Real(0), 1, "aZ"},
        {"string_digits", Text("a1\xC3\xA9Z-9"), Real(0), Real(0), 1, "19"},
        {"string_lettersdigits", Text("a1\xC3\xA9Z-9"), Real(0), Real(0), 1, "a1Z9"},
        {"string_letters", Text(""), Real(0), Real(0), 1, NO_TEXT},
        {"string_digits", Real(12), Real(0), Real(0), 1, NO_TEXT},
        {"string_digits", Text("abc"), Real(0), Real(0), 1, ""},
        {"string_upper", Text("abc\xE2\x82\xAC"), Real(0), Real(0), 1, "ABC\xE2\x82\xAC"},
        {"string_lower", Text("ABC"), Real(0), Real(0), 1, "abc"},
        {"string_upper", Real(1), Real(0), Real(0), 1, NO_TEXT},
        {"chr", Real(233), Real(0), Real(0), 1, "\xC3\xA9"},
        {"chr", Real(0x20AC), Real(0), Real(0), 1, "\xE2\x82\xAC"},
        {"chr", Real(0), Real(0), Real(0), 1, NO_TEXT},
        {"chr", Real(-128), Real(0), Real(0), 1, NO_TEXT},
        {"chr", Real(-191), Real(0), Real(0), 1, "A"},
        {"chr", Real(65), Real(0), Real(0), 1, "A"},
        {"chr", Real(2047), Real(0), Real(0), 1, "\xDF\xBF"},
        {"chr", Real(2048), Real(0), Real(0), 1, "\xE0\xA0\x80"},
        {"ansi_char", Real(65), Real(0), Real(0), 1, "A"},
        {"ansi_char", Real(0), Real(0), Real(0), 1, NO_TEXT},
        {"ansi_char", Real(256), Real(0), Real(0), 1, NO_TEXT},
        {"string_format", Real(3.14159), Real(4), Real(2), 3, "  3.14"},
        {"string_format", Real(1), Real(3), Real(0), 3, "  1"},
        {"string_format", Text("kept"), Real(3), Real(0), 3, "kept"},
        {"string_set_byte_at", Text("abc"), Real(2), Real(65), 3, "aAc"},
        {"string_set_byte_at", Text("abc"), Real(2), Real(0), 3, "a"},
        {"string", Text(MIXED), Real(0), Real(0), 1, MIXED},
    };
    for (const Case& c : cases) {
        OwnedValue result = c.argc == 1   ? CallBuiltin(c.name, {c.a})
                            : c.argc == 2 ? CallBuiltin(c.name, {c.a, c.b})
                                          : CallBuiltin(c.name, {c.a, c.b, c.c});
        EXPECT_EQ(result.Text(), c.expected) << c.name << "(" << c.a.Text() << ", " << c.b.Text() << ")";
    }
}

TEST_F(StringGroup, NumberResults)
{
    struct Case {
        const char* name;
        OwnedValue a, b;
        int argc;
        double expected;
    };
    const Case cases[] = {
        {"string_length", Text(MIXED), Real(0), 1, 3},
        {"string_byte_length", Text(MIXED), Real(0), 1, 6},
        {"string_length", Real(12), Real(0), 1, 0},
        {"string_pos", Text(""), Text("abc"), 2, 0},
        {"string_pos", Text("c"), Text("abc"), 2, 3},
        {"string_pos", Text("\xE2\x82\xAC"), Text(MIXED), 2, 3},
        {"string_count", Text("aa"), Text("aaaa"), 2, 3},
        {"string_count", Text(""), Text("aaaa"), 2, 0},
        {"string_ord_at", Text("abc"), Real(9), 2, -1},
        {"string_ord_at", Text(MIXED), Real(2), 2, 233},
        {"string_byte_at", Text("abc"), Real(10), 2, 99},
        {"string_byte_at", Text(MIXED), Real(2), 2, -61},
        {"ord", Text("\xE2\x82\xAC"), Real(0), 1, 0x20AC},
        {"ord", Real(5), Real(0), 1, 0},
    };
    for (const Case& c : cases) {
        OwnedValue result = c.argc == 1 ? CallBuiltin(c.name, {c.a}) : CallBuiltin(c.name, {c.a, c.b});
        EXPECT_TRUE(Value_IsReal(&result.v)) << c.name;
        EXPECT_EQ(result.Real(), c.expected) << c.name << "(" << c.a.Text() << ", " << c.b.Text() << ")";
    }
}

TEST_F(StringGroup, OutOfBoundsWritesAndCopiesAreReported)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("string_copy", {Text("abc"), Real(5), Real(1)}).Text(), NO_TEXT);
    EXPECT_EQ(CallBuiltin("string_set_byte_at", {Text("abc"), Real(4), Real(65)}).Text(), "abc");
    // An empty copy holds no text, so copying from it again is no report.
    OwnedValue empty = CallBuiltin("string_copy", {Text("abc"), Real(4), Real(1)});
    EXPECT_EQ(CallBuiltin("string_copy", {empty, Real(2), Real(1)}).Text(), NO_TEXT);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("string_copy(abc, 5, 1): Index is out of bounds"), std::string::npos) << out;
    EXPECT_EQ(out.find("string_copy(, 2, 1)"), std::string::npos) << out;
    EXPECT_NE(out.find("string_set_byte_at : index beyond end of string"), std::string::npos) << out;

    // The report carries the whole text, however long.
    std::string longText(2000, 'a');
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("string_copy", {Text(longText.c_str()), Real(3000), Real(1)}).Text(), NO_TEXT);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("string_copy(" + longText + ", 3000, 1): Index is out of bounds"), std::string::npos);

    // A repetition past what one block holds gives the empty string, without a report.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("string_repeat", {Text("ab"), Real(1 << 30)}).Text(), NO_TEXT);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Huge widths and precisions stay inside the formatting area.
    OwnedValue wide = CallBuiltin("string_format", {Real(1), Real(100000), Real(100000)});
    EXPECT_LT(wide.Text().size(), 256u);
}

TEST(UTF8, RoutinesOverMultiByteText)
{
    EXPECT_EQ(UTF8_CharLength(0x7F), 1);
    EXPECT_EQ(UTF8_CharLength(0x7FF), 2);
    EXPECT_EQ(UTF8_CharLength(0x800), 3);
    EXPECT_EQ(UTF8_Compare("abc", "abd"), 'c' - 'd');
    EXPECT_EQ(UTF8_CompareN("abc", "abd", 2), 0);
    EXPECT_EQ(UTF8_Compare("ab", "abc"), -'c');
    EXPECT_EQ(UTF8_FirstChar(nullptr), 0);
    EXPECT_EQ(String_Pos("\xC3\xA9", MIXED), 1);
    EXPECT_EQ(String_Pos("x", ""), -1);

    char* sub = nullptr;
    UTF8_Substring(&sub, MIXED, 1, 5);
    EXPECT_STREQ(sub, "\xC3\xA9\xE2\x82\xAC");
    UTF8_Substring(&sub, MIXED, 3, 1);
    EXPECT_STREQ(sub, "");
    MemoryManager::Free(sub);

    char* ascii = UTF8_ToASCII(MIXED);
    EXPECT_STREQ(ascii, "a");
    MemoryManager::Free(ascii);
    EXPECT_EQ(UTF8_ToASCII(""), nullptr);

    // A sequence cut short by the terminator never reads past it.
    const char cut[] = {'\xE2', '\x82', 0, 'x', 0};
    EXPECT_EQ(UTF8_Length(cut), 1);
}

}  // namespace

namespace {

// The character-by-character forms of the searches and counts, which the word-at-a-time and byte-search
// paths must agree with on every text, malformed ones included.
int ReferenceLength(const char* text)
{
    int count = 0;
    while (*text != 0) {
        UTF8_DecodeChar(&text);
        ++count;
    }
    return count;
}

int ReferenceOffset(const char* text, int index)
{
    const char* p = text;
    for (int i = 0; i < index && *p != 0; ++i) UTF8_DecodeChar(&p);
    return int(p - text);
}

int ReferencePos(const char* needle, const char* haystack)
{
    if (*needle == 0 || *haystack == 0) return -1;
    int length = ReferenceLength(needle);
    const char* p = haystack;
    for (int index = 0; *p != 0; ++index) {
        if (UTF8_CompareN(needle, p, length) == 0) return index;
        UTF8_DecodeChar(&p);
    }
    return -1;
}

}  // namespace

TEST(UTF8, FastPathsAgreeWithCharacterByCharacterOnMixedAndMalformedText)
{
    // Runs of plain text longer and shorter than eight bytes around two- and three-byte characters, an
    // overlong form of 'A' (0xC1 0x81), a lead byte cut off by the end, and texts that are all ASCII.
    const std::string texts[] = {
        "", "a", "abcdefgh", "abcdefghijklmnopq", "0123456\xC3\xA9" "89abcdefghij", "\xE2\x82\xAC" "abcdefghijklmnop\xC3\xB1",
        "abcdefghij\xC1\x81" "BCDEFGHIJKL", "xyzxyzxyzxyzAB", "abcdefghijklmno\xC3", "\xC1\x81\xC1\x81" "bc",
    };
    const char* needles[] = {"A", "AB", "abc", "jkl", "BCD", "xyzAB", "\xC3\xA9", "b", "q", "zzz"};
    for (const std::string& text : texts) {
        const char* t = text.c_str();
        EXPECT_EQ(UTF8_Length(t), ReferenceLength(t)) << text;
        for (int index = 0; index <= int(text.size()) + 2; ++index) {
            EXPECT_EQ(UTF8_ByteOffset(t, index), ReferenceOffset(t, index)) << text << " at " << index;
        }
        for (const char* needle : needles) EXPECT_EQ(String_Pos(needle, t), ReferencePos(needle, t)) << needle << " in " << text;
    }
}

// One two- or three-byte character, or a lead byte cut off by the end, at every place of ASCII texts up to
// three words long: the whole-word and overlapping-tail checks must see it wherever it lies.
TEST(UTF8, OneWideCharacterAtEveryPlace)
{
    const std::string wides[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xC3"};
    for (const std::string& wide : wides) {
        for (size_t length = 0; length <= 24; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                std::string text(length, 'k');
                if (wide.size() == 1 && at != length) continue;
                text.insert(at, wide);
                const char* t = text.c_str();
                ASSERT_EQ(UTF8_Length(t), ReferenceLength(t)) << length << " " << at;
                for (int index = 0; index <= int(text.size()) + 1; ++index) {
                    ASSERT_EQ(UTF8_ByteOffset(t, index), ReferenceOffset(t, index)) << length << " " << at << " " << index;
                }
            }
        }
    }
}

// Case changes over every printable ASCII character and the neighbours of the letter ranges ('@', '[', '`',
// '{'), in texts shorter than a word, of whole words and with a partial last word, plain and with a
// two-byte character at the start, middle or end: the word-at-a-time form and the character-by-character
// one must give the same text.
TEST_F(StringGroup, CaseChangesOverEveryLengthAndPlace)
{
    // The wide character maps as the locale says, whatever the form; around it the text maps plainly.
    const std::string wideUpper = CallBuiltin("string_upper", {Text("\xC3\xA9")}).Text();
    const std::string wideLower = CallBuiltin("string_lower", {Text("\xC3\xA9")}).Text();
    std::string all;
    for (char c = ' '; c < 127; ++c) all += c;
    for (size_t length = 0; length <= 40; ++length) {
        for (int wide = -1; wide <= 2; ++wide) {
            std::string text = all.substr(length * 7 % 60, length);
            std::string upper, lower;
            for (char c : text) {
                upper += c >= 'a' && c <= 'z' ? char(c - 32) : c;
                lower += c >= 'A' && c <= 'Z' ? char(c + 32) : c;
            }
            if (wide >= 0) {
                size_t at = wide == 0 ? 0 : wide == 1 ? text.size() / 2 : text.size();
                text.insert(at, "\xC3\xA9");
                upper.insert(at, wideUpper);
                lower.insert(at, wideLower);
            }
            EXPECT_EQ(CallBuiltin("string_upper", {Text(text.c_str())}).Text(), upper) << text;
            EXPECT_EQ(CallBuiltin("string_lower", {Text(text.c_str())}).Text(), lower) << text;
        }
    }
}

// Copies and single characters of an ASCII text at every start and count around its ends: positions from 1,
// a start below 1 read from the first character, a count past the end stops there, and a start past the
// end gives the empty string, a string without text (string_copy reports it as out of bounds), as does an
// empty copy.
TEST_F(StringGroup, AsciiCopiesAndCharactersAtEveryPlace)
{
    const std::string text = "The quick brown fox";
    const int length = int(text.size());
    testing::internal::CaptureStdout();
    for (int index = -1; index <= length + 2; ++index) {
        int start = (index > 1 ? index : 1) - 1;
        for (int count = -1; count <= length + 2; ++count) {
            int n = std::min(count > 0 ? count : 0, length - start);
            std::string expected = n <= 0 ? NO_TEXT : text.substr(size_t(start), size_t(n));
            EXPECT_EQ(CallBuiltin("string_copy", {Text(text.c_str()), Real(index), Real(count)}).Text(), expected)
                << index << " " << count;
        }
        int at = index - 1 > 0 ? index - 1 : 0;
        std::string character = at < length ? text.substr(size_t(at), 1) : NO_TEXT;
        EXPECT_EQ(CallBuiltin("string_char_at", {Text(text.c_str()), Real(index)}).Text(), character) << index;
        EXPECT_EQ(CallBuiltin("string_ord_at", {Text(text.c_str()), Real(index)}).Real(),
                  at < length ? double(text[size_t(at)]) : -1.0) << index;
    }
    testing::internal::GetCapturedStdout();
}
