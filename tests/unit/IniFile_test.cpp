// IniFile: parsing, lookups, changes and the exact text written back, from texts and from save-area files.
#include "Files/Base/IniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "Files/IO/Linux/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "TempSaveArea.h"

namespace {

// The flushed text of an object, freed here.
std::string FlushText(IniFile& ini)
{
    char* text = ini.Flush();
    std::string result = text != nullptr ? text : "<null>";
    MemoryManager::Free(text);
    return result;
}

std::string ParseAndFlush(const std::string& input)
{
    IniFile ini;
    EXPECT_TRUE(ini.OpenFromString(input.c_str()));
    return FlushText(ini);
}

}  // namespace

// Every text goes in through the parser and comes back out through Flush, which shows the sections and
// keys read, their order (newest first) and the exact output bytes.
TEST(IniFile, ParsesTextsAndFlushesInReverseOrder)
{
    struct Case {
        const char* input;
        const char* flushed;
    };
    const Case cases[] = {
        {"", ""},
        {"[A]\r\nk1=1\r\nk2=2\r\n[B]\r\nx=y\r\n", "[B]\r\nx=\"y\"\r\n[A]\r\nk2=\"2\"\r\nk1=\"1\"\r\n"},
        // The byte-order mark is passed over.
        {"\xEF\xBB\xBF[A]\nk=v\n", "[A]\r\nk=\"v\"\r\n"},
        {"\xEF\xBB\xBFk=v\n[A]\n", "[A]\r\n"},
        // Keys in front of the first header are passed over; the last line needs no line end.
        {"k=v\nother = 2\n[A]\nx=1", "[A]\r\nx=\"1\"\r\n"},
        {"no sections here\nk=v\n", ""},
        // Blanks around name and value, comments after the value, quotes of either kind.
        {"[S]\n\t key \t= abc ; note\n", "[S]\r\nkey=\"abc\"\r\n"},
        {"[S]\nk=v#c\n", "[S]\r\nk=\"v\"\r\n"},
        {"[S]\nq=\"a;b\"\n", "[S]\r\nq=\"a;b\"\r\n"},
        {"[S]\nq='x' more text ; and=this\nn=1\n", "[S]\r\nn=\"1\"\r\nq=\"x\"\r\n"},
        {"[S]\nk=  \"  padded \t\"  tail\n", "[S]\r\nk=\"  padded\"\r\n"},
        {"[S]\nk=\"unclosed\t\nn=1", "[S]\r\nn=\"1\"\r\nk=\"unclosed\"\r\n"},
        {"[S]\nk=\"\"\n", "[S]\r\nk=\"\"\r\n"},
        // A key after a comment line ending in LF alone keeps its whole name.
        {"[S]\n; comment\nname=1\n# other\r\nsecond=2", "[S]\r\nsecond=\"2\"\r\nname=\"1\"\r\n"},
        // key= with the value on a later line, or with a comment after the '=', is dropped.
        {"[S]\nkey=\nnext=2\n", "[S]\r\nnext=\"2\"\r\n"},
        {"[S]\nkey=  ; c\nnext=2\n", "[S]\r\nnext=\"2\"\r\n"},
        {"[S]\nkey=\n[T]\n", "[T]\r\n[S]\r\n"},
        // key= as the last text is kept with the empty value.
        {"[S]\nkey=", "[S]\r\nkey=\"\"\r\n"},
        {"[S]\nkey=  ", "[S]\r\nkey=\"\"\r\n"},
        // Both keys of one name are kept.
        {"[S]\nk=1\nk=2\n", "[S]\r\nk=\"2\"\r\nk=\"1\"\r\n"},
        // A line without '=' starts the next key's name.
        {"[S]\nfoo\nbar=1\n", "[S]\r\nfoo\nbar=\"1\"\r\n"},
        {"[S]\n=v\n", "[S]\r\n=\"v\"\r\n"},
        // Header names are taken as they stand, line ends included; a key may follow on the same line.
        {"[A\nB]\nk=v", "[A\nB]\r\nk=\"v\"\r\n"},
        {"[ sp ] k=v", "[ sp ]\r\nk=\"v\"\r\n"},
        {"[]\n", "[]\r\n"},
        // A header without ']' ends parsing; what was read before stays.
        {"[A]\na=1\n[B\nb=2\n", "[A]\r\na=\"1\"\r\n"},
        {"[A", ""},
        {"[A]\na=1\n[", "[A]\r\na=\"1\"\r\n"},
        // With no '=' left only headers can follow; text in front of them is passed over.
        {"[A]\nfoo\n[B]\nbar\n[C]", "[C]\r\n[B]\r\n[A]\r\n"},
        {"[A]\n=", "[A]\r\n=\"\"\r\n"},
        {"[A]\n;", "[A]\r\n"},
        {"[A]\n\"\n'=\n", "[A]\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseAndFlush(c.input), c.flushed) << "input: " << c.input;
    }
}

// Reading back the flushed text gives the same object again, written in reverse order.
TEST(IniFile, FlushedTextReadsBackReversed)
{
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromString("[A]\na=1\nb=two words\n[B]\nc='q'\n"));
    std::string once = FlushText(ini);
    EXPECT_EQ(once, "[B]\r\nc=\"q\"\r\n[A]\r\nb=\"two words\"\r\na=\"1\"\r\n");
    EXPECT_EQ(ParseAndFlush(once), "[A]\r\na=\"1\"\r\nb=\"two words\"\r\n[B]\r\nc=\"q\"\r\n");
    EXPECT_EQ(ParseAndFlush(ParseAndFlush(once)), once);

    // Values are written without escaping, so a stored double quote cuts the value when read back.
    IniFile quoted;
    quoted.OpenFromString("");
    ASSERT_TRUE(quoted.WriteString("S", "k", "say \"hi\" now"));
    std::string text = FlushText(quoted);
    EXPECT_EQ(text, "[S]\r\nk=\"say \"hi\" now\"\r\n");
    IniFile back;
    back.OpenFromString(text.c_str());
    EXPECT_STREQ(back.ReadString("S", "k", "?"), "say");
}

TEST(IniFile, LookupsAndDefaults)
{
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromString("[Main]\nn= 42abc\nneg=-7\nplus=+3\nword=abc\nbig=99999999999\n"
                                   "small=-99999999999\nk=first\nk=second\n[main]\nn=1\n"));
    struct IntCase {
        const char* section;
        const char* key;
        int expected;
    };
    const IntCase ints[] = {
        {"Main", "n", 42},         {"Main", "neg", -7},           {"Main", "plus", 3},
        {"Main", "word", 0},       {"Main", "big", INT_MAX},      {"Main", "small", INT_MIN},
        {"Main", "missing", 555},  {"Nowhere", "n", 555},         {"main", "n", 1},
        {"MAIN", "n", 555},        {nullptr, "n", 555},           {"Main", nullptr, 555},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(ini.ReadInt(c.section, c.key, 555), c.expected)
            << (c.section ? c.section : "(null)") << "/" << (c.key ? c.key : "(null)");
    }

    // The stored text itself, or the default pointer as given.
    const char* def = "default";
    IniKey* key = ini.GetKey("Main", "k");
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key->value, "second");
    EXPECT_EQ(ini.ReadString("Main", "k", def), key->value);
    EXPECT_EQ(ini.ReadString("Main", "K", def), def);
    EXPECT_EQ(ini.ReadString("Other", "k", nullptr), nullptr);

    EXPECT_NE(ini.GetSection("Main"), nullptr);
    EXPECT_NE(ini.GetSection("main"), ini.GetSection("Main"));
    EXPECT_EQ(ini.GetSection("Mai"), nullptr);
    EXPECT_EQ(ini.GetSection(nullptr), nullptr);
    EXPECT_EQ(ini.GetKey("Nowhere", "k"), nullptr);
    EXPECT_FALSE(ini.IsDirty());
}

TEST(IniFile, ChangesThenFlush)
{
    int before = MemoryManager::BytesInUse();
    {
        IniFile ini;
        ASSERT_TRUE(ini.OpenFromString("[A]\na=1\n[B]\nb=2\n"));
        EXPECT_EQ(ini.GetFileName(), nullptr);

        // New sections and keys go to the head of their lists; an existing key keeps its place.
        EXPECT_TRUE(ini.WriteString("A", "new", "x"));
        EXPECT_TRUE(ini.WriteString("C", "c", "3"));
        EXPECT_TRUE(ini.WriteString("B", "b", "changed"));
        EXPECT_TRUE(ini.WriteString("C", "empty", nullptr));
        EXPECT_TRUE(ini.IsDirty());
        EXPECT_EQ(FlushText(ini),
                  "[C]\r\nempty=\"\"\r\nc=\"3\"\r\n[B]\r\nb=\"changed\"\r\n[A]\r\nnew=\"x\"\r\na=\"1\"\r\n");
        EXPECT_FALSE(ini.IsDirty());

        // A value written from the stored text itself.
        EXPECT_TRUE(ini.WriteString("A", "a", ini.ReadString("A", "a", "")));
        EXPECT_STREQ(ini.ReadString("A", "a", "?"), "1");

        EXPECT_FALSE(ini.WriteString(nullptr, "k", "v"));
        EXPECT_FALSE(ini.WriteString("S", nullptr, "v"));
        FlushText(ini);

        // Deletions report whether anything was there; only a real removal changes the object.
        EXPECT_FALSE(ini.DeleteKey("A", "nothing"));
        EXPECT_FALSE(ini.DeleteKey("Z", "a"));
        EXPECT_FALSE(ini.DeleteKey(nullptr, "a"));
        EXPECT_FALSE(ini.DeleteSection("Z"));
        EXPECT_FALSE(ini.DeleteSection(nullptr));
        EXPECT_FALSE(ini.IsDirty());
        EXPECT_TRUE(ini.DeleteKey("A", "a"));
        EXPECT_TRUE(ini.IsDirty());
        EXPECT_TRUE(ini.DeleteKey("C", "empty"));
        EXPECT_TRUE(ini.DeleteSection("B"));
        EXPECT_EQ(ini.GetSection("B"), nullptr);
        EXPECT_EQ(FlushText(ini), "[C]\r\nc=\"3\"\r\n[A]\r\nnew=\"x\"\r\n");

        // The command section stores nothing, whatever the key.
        EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
        EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "other", "v"));
        EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", nullptr));
        EXPECT_EQ(ini.GetSection("SYSTEM_COMMAND"), nullptr);

        // Opening again starts from an empty object.
        ASSERT_TRUE(ini.OpenFromString("[Only]\n"));
        EXPECT_EQ(FlushText(ini), "[Only]\r\n");
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

// Damaged or odd texts never read out of bounds (the suite runs under the sanitizers) and keep what was read.
TEST(IniFile, MalformedTextsAreSafe)
{
    std::string hugeValue(1 << 20, 'v');
    std::string hugeName(1 << 20, 'n');
    std::string manyHeaders;
    for (int i = 0; i < 20000; i++) manyHeaders += "[s" + std::to_string(i) + "]\nno equals here\n";
    const std::string inputs[] = {
        "[S]\nk=" + hugeValue,
        "[S]\n" + hugeName,
        "[S]\n" + hugeName + "=1",
        "[" + hugeName,
        std::string(100000, '['),
        std::string(100000, '='),
        "[S]\n" + std::string(100000, ';'),
        "[S]\n" + std::string(100000, '"'),
        manyHeaders,
        "\xEF\xBB",
        "\xEF\xBB\xBF",
        "[\xff\xfe]\n\x80=\x81\n",
    };
    int before = MemoryManager::BytesInUse();
    for (const std::string& input : inputs) {
        IniFile ini;
        EXPECT_TRUE(ini.OpenFromString(input.c_str()));
        MemoryManager::Free(ini.Flush());
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), before);

    IniFile big;
    big.OpenFromString(("[S]\nk=" + hugeValue + "  \n").c_str());
    EXPECT_EQ(std::strlen(big.ReadString("S", "k", "")), hugeValue.size());
    IniFile many;
    many.OpenFromString(manyHeaders.c_str());
    EXPECT_NE(many.GetSection("s0"), nullptr);
    EXPECT_NE(many.GetSection("s19999"), nullptr);
    EXPECT_EQ(many.GetSection("s0")->keys, nullptr);

    IniFile none;
    EXPECT_TRUE(none.OpenFromString(nullptr));
    EXPECT_EQ(FlushText(none), "");
}

// ---------------------------------------------------------------------------------------------------
// Files in the save area and the bundle
// ---------------------------------------------------------------------------------------------------

using IniFileArea = TempSaveArea;

TEST_F(IniFileArea, MissingFileIsCreatedByTheFirstFlushAfterChanges)
{
    IniFile ini;
    EXPECT_FALSE(ini.OpenFromFile("cfg/Settings.ini", false));
    EXPECT_STREQ(ini.GetFileName(), "cfg/Settings.ini");
    EXPECT_EQ(ini.GetSection("anything"), nullptr);

    // Not changed: nothing is written.
    EXPECT_EQ(FlushText(ini), "");
    EXPECT_FALSE(std::filesystem::exists(SaveDir() + "cfg"));

    ASSERT_TRUE(ini.WriteString("Video", "width", "640"));
    ASSERT_TRUE(ini.WriteString("Audio", "volume", "0.5"));
    std::string expected = "[Audio]\r\nvolume=\"0.5\"\r\n[Video]\r\nwidth=\"640\"\r\n";
    EXPECT_EQ(FlushText(ini), expected);
    EXPECT_EQ(ReadRaw(SaveDir() + "cfg/Settings.ini"), expected);
    EXPECT_EQ(EntryCount(SaveDir() + "cfg"), 1u);
    EXPECT_FALSE(ini.IsDirty());

    IniFile again;
    EXPECT_TRUE(again.OpenFromFile("cfg/Settings.ini", false));
    EXPECT_EQ(again.ReadInt("Video", "width", 0), 640);
}

TEST_F(IniFileArea, SaveAreaIsReadBeforeTheBundleAndOnlyChangesAreWritten)
{
    WriteRaw(root + "/assets/game.ini", "[Where]\nfrom=bundle\n");
    {
        IniFile ini;
        EXPECT_TRUE(ini.OpenFromFile("game.ini", false));
        EXPECT_STREQ(ini.ReadString("Where", "from", ""), "bundle");
        // Flushing an unchanged object writes nothing, not even into the save area.
        FlushText(ini);
        EXPECT_FALSE(std::filesystem::exists(SaveDir() + "game.ini"));
        ini.WriteString("Where", "changed", "1");
        FlushText(ini);
        EXPECT_EQ(ReadRaw(root + "/assets/game.ini"), "[Where]\nfrom=bundle\n");
        EXPECT_EQ(ReadRaw(SaveDir() + "game.ini"), "[Where]\r\nchanged=\"1\"\r\nfrom=\"bundle\"\r\n");
    }
    IniFile ini;
    EXPECT_TRUE(ini.OpenFromFile("game.ini", false));
    EXPECT_STREQ(ini.ReadString("Where", "changed", ""), "1");

    // The destructor writes nothing.
    {
        IniFile changed;
        changed.OpenFromFile("game.ini", false);
        changed.WriteString("Where", "lost", "1");
    }
    EXPECT_EQ(ReadRaw(SaveDir() + "game.ini"), "[Where]\r\nchanged=\"1\"\r\nfrom=\"bundle\"\r\n");
}

TEST_F(IniFileArea, FlushCommandWritesAnUnchangedFile)
{
    WriteRaw(SaveDir() + "opts.ini", "[A]\na = 1 ; c\n[B]\nb=2\n");
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromFile("opts.ini", false));
    EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(ReadRaw(SaveDir() + "opts.ini"), "[B]\r\nb=\"2\"\r\n[A]\r\na=\"1\"\r\n");
    EXPECT_FALSE(ini.IsDirty());
}

TEST_F(IniFileArea, TextObjectsNeverWriteAFile)
{
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromString("[A]\na=1\n"));
    ini.WriteString("A", "b", "2");
    EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(FlushText(ini), "[A]\r\nb=\"2\"\r\na=\"1\"\r\n");
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_FALSE(std::filesystem::exists(SaveDir()) && EntryCount(SaveDir()) > 0);
}

TEST_F(IniFileArea, LogPrintsTheTextRead)
{
    WriteRaw(SaveDir() + "log.ini", "[L]\nk=v\n");
    ASSERT_TRUE(LoadSave_SaveFileExists("log.ini"));  // the save area announces itself on first use
    IniFile ini;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ini.OpenFromFile("log.ini", true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "log.ini file contents: [L]\nk=v\n\n");
    EXPECT_STREQ(ini.ReadString("L", "k", ""), "v");

    IniFile quiet;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(quiet.OpenFromFile("log.ini", false));
    EXPECT_FALSE(quiet.OpenFromFile("absent.ini", true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// File texts may hold what a string cannot: a NUL ends the name or value it lies in, and parsing goes on.
TEST_F(IniFileArea, FileBytesAreParsedByLength)
{
    WriteRaw(SaveDir() + "nul.ini", std::string("[A]\nk=a\0b\nx\0y=1\nlast=2", 23));
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromFile("nul.ini", false));
    EXPECT_STREQ(ini.ReadString("A", "k", "?"), "a");
    EXPECT_STREQ(ini.ReadString("A", "x", "?"), "1");
    EXPECT_STREQ(ini.ReadString("A", "last", "?"), "2");
    EXPECT_EQ(FlushText(ini), "[A]\r\nlast=\"2\"\r\nx=\"1\"\r\nk=\"a\"\r\n");
}

TEST_F(IniFileArea, FailedWriteIsSilentAndClearsTheChangeMark)
{
    std::filesystem::create_directories(SaveDir() + "taken.ini/inner");
    IniFile ini;
    EXPECT_FALSE(ini.OpenFromFile("taken.ini", false));
    ini.WriteString("A", "a", "1");
    testing::internal::CaptureStdout();
    std::string text = FlushText(ini);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(text, "[A]\r\na=\"1\"\r\n");
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_STREQ(ini.ReadString("A", "a", "?"), "1");

    // A name that leaves the save area is refused the same way, without a word.
    IniFile outside;
    EXPECT_FALSE(outside.OpenFromFile("../outside.ini", false));
    outside.WriteString("A", "a", "1");
    testing::internal::CaptureStdout();
    FlushText(outside);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(outside.IsDirty());
    EXPECT_FALSE(std::filesystem::exists(root + "/home/.config/outside.ini"));
}
