// The "File.." builtins against real files in a private save area and bundle: binary, text and legacy
// files, whole files and names, the command line, INI files and the registry, zip archives, hostile names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BuiltinCall.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_File.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_CommandLine.h"
#include "TempSaveArea.h"

namespace {

// Calls the file builtins by name, as a script would, and judges them by the returned value, the
// captured console text and the bytes left on disk. SaveDir() is the writable area, root +
// "/assets" plays the bundle, and root itself is the working directory that the legacy file uses.
// Open slots, the INI text, the legacy file and the registry outlive a single call, so the fixture
// registers the group afresh before each test and closes what a test left open afterwards. Tests
// plant input with WriteRaw, run a sequence of calls, and often need a close before the stored
// bytes can be checked.
class FileBuiltins : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        // The table is emptied before the group is registered, so the functions of an earlier test
        // are not entered a second time.
        Builtin_FreeAll();
        InitFileFunctions();
    }

    void TearDown() override
    {
        // These two closes go through the function table, so they must come before
        // Builtin_FreeAll. The legacy file needs its own close because File_Shutdown leaves it
        // open.
        CallBuiltin("ini_close", {});
        CallBuiltin("file_close", {});
        // Binary files that are still open are stored here, so this has to run while the save area
        // still exists, before the base class tears it down.
        File_Shutdown();
        Builtin_FreeAll();
        TempSaveArea::TearDown();
    }

    // The console output of a call.
    static std::string Output(const char* name, std::initializer_list<OwnedValue> arguments, OwnedValue* out = nullptr)
    {
        // GoogleTest allows one stdout capture at a time. Output must therefore not be called
        // while a test holds a capture of its own; tests that do so use CallBuiltin directly.
        testing::internal::CaptureStdout();
        OwnedValue r = CallBuiltin(name, arguments);
        // r ends with this function, so a caller that also wants the result passes in a value of
        // its own to receive a copy.
        if (out != nullptr) Value_Copy(&out->v, &r.v);
        return testing::internal::GetCapturedStdout();
    }

    // The name is simply joined on, which works because SaveDir() ends in a slash. Pass names
    // without a leading one.
    std::string Saved(const std::string& relative) const { return ReadRaw(SaveDir() + relative); }
    bool SavedExists(const std::string& relative) const { return std::filesystem::exists(SaveDir() + relative); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Binary files
// ---------------------------------------------------------------------------------------------------

TEST_F(FileBuiltins, BinaryFileWrittenByteByByteIsStoredAtClose)
{
    // Mode 1 creates the file for writing; mode 0, used further down, only reads. Ids start at 1,
    // so -1 is left to mean failure.
    double id = CallBuiltin("file_bin_open", {Text("data/bytes.bin"), Real(1)}).Real();
    ASSERT_EQ(id, 1);
    // Values are cut down to one byte: 256 is stored as 0x00 and -1 as 0xff, which gives the last
    // two bytes expected below.
    for (double b : {1.0, 2.0, 3.0, 256.0, -1.0}) CallBuiltin("file_bin_write_byte", {Real(id), Real(b)});
    EXPECT_EQ(CallBuiltin("file_bin_size", {Real(id)}).Real(), 5);
    EXPECT_EQ(CallBuiltin("file_bin_position", {Real(id)}).Real(), 5);
    // Until the close the bytes exist only in memory. Size and position are answered from there,
    // and a script that never closes has nothing on disk yet.
    EXPECT_FALSE(SavedExists("data/bytes.bin"));
    CallBuiltin("file_bin_close", {Real(id)});
    // The length is given explicitly because the text holds a zero byte; without it the expected
    // string would end after three bytes.
    EXPECT_EQ(Saved("data/bytes.bin"), std::string("\x01\x02\x03\x00\xff", 5));

    id = CallBuiltin("file_bin_open", {Text("data/bytes.bin"), Real(0)}).Real();
    CallBuiltin("file_bin_write_byte", {Real(id), Real(9)});  // read-only: ignored, no message
    // Positions count from 0, so position 2 is the third byte, which holds 3.
    CallBuiltin("file_bin_seek", {Real(id), Real(2)});
    EXPECT_EQ(CallBuiltin("file_bin_read_byte", {Real(id)}).Real(), 3);
    // Position 5 equals the size. Seeking there is accepted, and it is the read that prints the
    // error and returns 0.
    CallBuiltin("file_bin_seek", {Real(id), Real(5)});
    OwnedValue past;
    EXPECT_NE(Output("file_bin_read_byte", {Real(id)}, &past).find("Error reading byte."), std::string::npos);
    EXPECT_EQ(past.Real(), 0);
    CallBuiltin("file_bin_close", {Real(id)});
    EXPECT_EQ(Saved("data/bytes.bin").size(), 5u);
}

// Binary and text files are opened in the same loop and both kinds must answer i, so each kind has
// its own 31 ids and neither uses up the other's.
TEST_F(FileBuiltins, ThirtyOneFilesOfEachKindAndTheLowestFreeIdFirst)
{
    for (int i = 1; i <= 31; i++) {
        std::string name = "f" + std::to_string(i);
        ASSERT_EQ(CallBuiltin("file_bin_open", {Text(name.c_str()), Real(1)}).Real(), i);
        ASSERT_EQ(CallBuiltin("file_text_open_write", {Text(("t" + name).c_str())}).Real(), i);
    }
    OwnedValue full;
    EXPECT_NE(Output("file_bin_open", {Text("one-more"), Real(1)}, &full).find("maximum exceeded"), std::string::npos);
    EXPECT_EQ(full.Real(), -1);
    EXPECT_EQ(CallBuiltin("file_text_open_write", {Text("one-more")}).Real(), -1);
    // Freeing an id from the middle makes the next open answer 3, so ids are reused from the
    // lowest free one rather than handed out in a running count.
    CallBuiltin("file_bin_close", {Real(3)});
    EXPECT_EQ(CallBuiltin("file_bin_open", {Text("again"), Real(1)}).Real(), 3);
}

TEST_F(FileBuiltins, UnopenedIdsReportTheirMessages)
{
    struct Case {
        const char* builtin;
        int args;
        // A null message means that the call must print nothing; otherwise the message only has to
        // occur somewhere in the output.
        const char* message;
    } cases[] = {
        {"file_bin_close", 1, "Trying to close unopened file."},
        {"file_bin_rewrite", 1, "Trying to rewrite unopened file."},
        {"file_bin_size", 1, "File is not opened."},
        {"file_bin_read_byte", 1, "File is not opened."},
        {"file_text_close", 1, nullptr},
        {"file_text_read_string", 1, "File is not opened for reading."},
        {"file_text_eof", 1, "File is not opened for reading."},
        {"file_text_writeln", 1, "File not opened for writing."},
    };
    // Id 5 lies within the 31 that exist but was never opened, so these cases test a free id and
    // not one out of range.
    for (const Case& c : cases) {
        std::string out = c.args == 1 ? Output(c.builtin, {Real(5)}) : Output(c.builtin, {});
        if (c.message != nullptr) {
            EXPECT_NE(out.find(c.message), std::string::npos) << c.builtin << ": " << out;
        } else {
            EXPECT_EQ(out, "") << c.builtin;
        }
    }
    // Id 40 is beyond the 31 possible ids and is reported, while the free id 5 in the table above
    // is closed in silence.
    EXPECT_NE(Output("file_text_close", {Real(40)}).find("Trying to close text file that has not been opened."),
              std::string::npos);
}

TEST_F(FileBuiltins, BundleFileOpenedForChangeIsStoredInTheSaveAreaInLowerCase)
{
    WriteRaw(root + "/assets/level.dat", "AB");
    // Mode 2 keeps the existing content, so the seek to 2 lands behind "AB" and the write makes it
    // "ABC". The bundle is searched in lower case, which is how "Level.DAT" finds level.dat.
    double id = CallBuiltin("file_bin_open", {Text("Level.DAT"), Real(2)}).Real();
    ASSERT_GE(id, 1);
    CallBuiltin("file_bin_seek", {Real(id), Real(2)});
    CallBuiltin("file_bin_write_byte", {Real(id), Real('C')});
    CallBuiltin("file_bin_close", {Real(id)});
    EXPECT_EQ(Saved("level.dat"), "ABC");
    // The change goes to the copy in the save area; the bundle's own file must keep its bytes.
    EXPECT_EQ(ReadRaw(root + "/assets/level.dat"), "AB");
}

// ---------------------------------------------------------------------------------------------------
// Text files
// ---------------------------------------------------------------------------------------------------

TEST_F(FileBuiltins, TextReadersStopAtLineEndsAndTheEnd)
{
    WriteRaw(SaveDir() + "lines.txt", "ab\r\ncd");
    double id = CallBuiltin("file_text_open_read", {Text("lines.txt")}).Real();
    ASSERT_GE(id, 1);
    // Reading a string stops in front of the line end and does not consume it, so a second read
    // returns empty text however often it is repeated. A script has to call file_text_readln to
    // get on to "cd".
    EXPECT_EQ(CallBuiltin("file_text_read_string", {Real(id)}).Text(), "ab");
    EXPECT_EQ(CallBuiltin("file_text_read_string", {Real(id)}).Text(), "");
    EXPECT_EQ(CallBuiltin("file_text_eoln", {Real(id)}).Real(), 1);
    // file_text_readln returns what is left of the line together with its line end. Here "ab" has
    // been taken already, so only "\r\n" remains.
    EXPECT_EQ(CallBuiltin("file_text_readln", {Real(id)}).Text(), "\r\n");
    EXPECT_EQ(CallBuiltin("file_text_read_string", {Real(id)}).Text(), "cd");
    EXPECT_EQ(CallBuiltin("file_text_eof", {Real(id)}).Real(), 1);
    // At the end of the file both readers answer with empty text, so a loop has to test
    // file_text_eof rather than wait for a special result.
    EXPECT_EQ(CallBuiltin("file_text_read_string", {Real(id)}).Text(), "");
    EXPECT_EQ(CallBuiltin("file_text_readln", {Real(id)}).Text(), "");
    CallBuiltin("file_text_close", {Real(id)});
}

TEST_F(FileBuiltins, TextReadRealSkipsSpaceAndStopsAfterTheNumber)
{
    // A number is read whole, however many characters it takes.
    struct Case {
        // Text is the whole input, number the value expected from it, and rest what a string read
        // finds afterwards, which pins down where the number ended. For example "0x1Fg" is
        // hexadecimal, 1 * 16 + 15 = 31, and leaves "g"; "-1.5e+2;" takes in the exponent, gives
        // -150 and leaves ";".
        std::string text;
        double number;
        const char* rest;
    } cases[] = {{"  12.5abc", 12.5, "abc"}, {"-1.5e+2;", -150, ";"}, {"0x1Fg", 31, "g"},
                 {std::string(600, '0') + "12 z", 12, " z"}};
    for (const Case& c : cases) {
        double id = CallBuiltin("file_text_open_from_string", {Text(c.text.c_str())}).Real();
        // Only the first 20 characters go into a failure message, which keeps the case with 600
        // zeros readable.
        EXPECT_EQ(CallBuiltin("file_text_read_real", {Real(id)}).Real(), c.number) << c.text.substr(0, 20);
        EXPECT_EQ(CallBuiltin("file_text_read_string", {Real(id)}).Text(), c.rest) << c.text.substr(0, 20);
        CallBuiltin("file_text_close", {Real(id)});
    }
    // Text that does not begin with a number reads as 0, the same value as a real zero, so the
    // result alone cannot tell the two apart.
    double id = CallBuiltin("file_text_open_from_string", {Text("x1")}).Real();
    EXPECT_EQ(CallBuiltin("file_text_read_real", {Real(id)}).Real(), 0);
    CallBuiltin("file_text_close", {Real(id)});
    EXPECT_EQ(EntryCount(root + "/home"), 0u);  // a text from a string stores nothing
}

TEST_F(FileBuiltins, TextWritersUseCrLfAndStoreAtClose)
{
    double id = CallBuiltin("file_text_open_write", {Text("out/notes.txt")}).Real();
    // A lone "\n" is turned into "\r\n", while a "\r\n" already in the text is not doubled. The
    // number that follows is written with one space after it, hence "3.5 " before the line end.
    CallBuiltin("file_text_write_string", {Real(id), Text("one\ntwo\r\n")});
    CallBuiltin("file_text_write_real", {Real(id), Real(3.5)});
    CallBuiltin("file_text_writeln", {Real(id)});
    CallBuiltin("file_text_close", {Real(id)});
    EXPECT_EQ(Saved("out/notes.txt"), "one\r\ntwo\r\n3.5 \r\n");

    // Append continues right behind the stored text. Nothing is added at the close either, so
    // "end" stays without a line end.
    id = CallBuiltin("file_text_open_append", {Text("out/notes.txt")}).Real();
    CallBuiltin("file_text_write_string", {Real(id), Text("end")});
    CallBuiltin("file_text_close", {Real(id)});
    EXPECT_EQ(Saved("out/notes.txt"), "one\r\ntwo\r\n3.5 \r\nend");
}

TEST_F(FileBuiltins, ByteOrderMarkSkippedOnlyWhenReadingAFile)
{
    // The three leading bytes are the UTF-8 byte order mark. A hex escape runs on over any hex
    // digits that follow; it ends here because "h" is not one, so take care when changing the
    // text.
    WriteRaw(SaveDir() + "bom.txt", "\xEF\xBB\xBFhi");
    double id = CallBuiltin("file_text_open_read", {Text("bom.txt")}).Real();
    EXPECT_EQ(CallBuiltin("file_text_read_string", {Real(id)}).Text(), "hi");
    CallBuiltin("file_text_close", {Real(id)});
    // Text handed over by the script is taken as it is, so the same three bytes come back as part
    // of the first string.
    id = CallBuiltin("file_text_open_from_string", {Text("\xEF\xBB\xBFhi")}).Real();
    EXPECT_EQ(CallBuiltin("file_text_read_string", {Real(id)}).Text(), "\xEF\xBB\xBFhi");
    CallBuiltin("file_text_close", {Real(id)});
}

TEST_F(FileBuiltins, AppendToABundleFileStoresTheCopyUnderTheScriptsName)
{
    WriteRaw(root + "/assets/log.txt", "first\r\n");
    // The bundle file is found as log.txt, but the copy keeps the script's spelling, "Log.txt".
    // This differs from binary files, whose copy is stored in lower case.
    double id = CallBuiltin("file_text_open_append", {Text("Log.txt")}).Real();
    ASSERT_GE(id, 1);
    // The bundle copy is in the save area as soon as the file is open, before anything is appended.
    EXPECT_EQ(Saved("Log.txt"), "first\r\n");
    CallBuiltin("file_text_write_string", {Real(id), Text("second")});
    CallBuiltin("file_text_close", {Real(id)});
    EXPECT_EQ(Saved("Log.txt"), "first\r\nsecond");
    EXPECT_EQ(ReadRaw(root + "/assets/log.txt"), "first\r\n");
}

TEST_F(FileBuiltins, MissingTextFileAndWrongKindsPrintTheirLines)
{
    OwnedValue r;
    EXPECT_NE(Output("file_text_open_read", {Text("nowhere.txt")}, &r).find("Failed to open file: nowhere.txt"),
              std::string::npos);
    EXPECT_EQ(r.Real(), -1);
    // A number in place of the name gets a message of its own, but the same result of -1 as a
    // missing file.
    EXPECT_NE(Output("file_text_open_read", {Real(3)}, &r).find("wrong type for filename"), std::string::npos);
    EXPECT_EQ(r.Real(), -1);
}

// A write-back that fails at close is not reported, by the binary, text or legacy file.
TEST_F(FileBuiltins, FailedWriteBackAtCloseIsSilent)
{
    // Both files are opened and filled before the folders exist. The opens therefore succeed, and
    // the trouble arises only when the close tries to store the bytes.
    double bin = CallBuiltin("file_bin_open", {Text("taken.bin"), Real(1)}).Real();
    CallBuiltin("file_bin_write_byte", {Real(bin), Real(65)});
    double text = CallBuiltin("file_text_open_write", {Text("taken.txt")}).Real();
    CallBuiltin("file_text_write_string", {Real(text), Text("lost")});
    // A folder where the files would go makes both stores fail.
    std::filesystem::create_directories(SaveDir() + "taken.bin/x");
    std::filesystem::create_directories(SaveDir() + "taken.txt/x");
    EXPECT_EQ(Output("file_bin_close", {Real(bin)}), "");
    EXPECT_EQ(Output("file_text_close", {Real(text)}), "");
    bin = CallBuiltin("file_bin_open", {Text("taken.bin"), Real(1)}).Real();
    // A rewrite is held to the same silence as a close while a folder occupies the file's name.
    EXPECT_EQ(Output("file_bin_rewrite", {Real(bin)}), "");
    CallBuiltin("file_bin_close", {Real(bin)});
}

TEST_F(FileBuiltins, BinaryFileLeftOpenIsStoredAtShutDownATextFileIsNot)
{
    double id = CallBuiltin("file_bin_open", {Text("left.bin"), Real(1)}).Real();
    CallBuiltin("file_bin_write_byte", {Real(id), Real(65)});
    id = CallBuiltin("file_text_open_write", {Text("left.txt")}).Real();
    CallBuiltin("file_text_write_string", {Real(id), Text("lost")});
    // TearDown calls this again, so a second shut-down with nothing left open has to do no harm.
    File_Shutdown();
    EXPECT_EQ(Saved("left.bin"), "A");
    EXPECT_FALSE(SavedExists("left.txt"));
}

// ---------------------------------------------------------------------------------------------------
// The legacy single file
// ---------------------------------------------------------------------------------------------------

TEST_F(FileBuiltins, LegacyFileWritesThroughToTheNameInTheWorkingDirectory)
{
    WriteRaw(root + "/legacy.txt", "old");
    // The legacy calls take no id: there is one such file at a time, and every later write, read
    // and close refers to it.
    CallBuiltin("file_open_write", {Text("legacy.txt")});
    EXPECT_EQ(ReadRaw(root + "/legacy.txt"), "");  // emptied at the open
    CallBuiltin("file_write_string", {Text("a")});
    // The legacy line end is a single "\n", unlike the "\r\n" of file_text_writeln.
    CallBuiltin("file_writeln", {});
    // The number is padded to ten characters with four decimals, so 3.5 becomes four spaces and
    // "3.5000".
    CallBuiltin("file_write_real", {Real(3.5)});
    // Shut-down leaves the legacy file open.
    File_Shutdown();
    // The "!" has to land directly behind the number, which it does only if the file kept both its
    // handle and its position through the shut-down.
    CallBuiltin("file_write_string", {Text("!")});
    CallBuiltin("file_close", {});
    EXPECT_EQ(ReadRaw(root + "/legacy.txt"), "a\n    3.5000!");
    EXPECT_FALSE(SavedExists("legacy.txt"));
    CallBuiltin("file_open_append", {Text("legacy.txt")});
    // This ends the second line, so the file now holds two complete lines for the reads below.
    CallBuiltin("file_writeln", {});
    CallBuiltin("file_close", {});

    // Whether there is a file to read is asked of the save area and the bundle; the bytes come from the
    // name in the working directory.
    CallBuiltin("file_open_read", {Text("legacy.txt")});
    EXPECT_NE(Output("file_read_string", {}).find("File not opened for reading."), std::string::npos);
    // The saved copy differs in content from the file in the working directory, so the reads below
    // reveal which of the two was opened.
    WriteRaw(SaveDir() + "legacy.txt", "saved copy");
    CallBuiltin("file_open_read", {Text("legacy.txt")});
    // Unlike file_text_read_string, this reader also consumes the line end: the next call goes
    // straight on to the second line without a separate readln. A read past the last line gives
    // empty text.
    EXPECT_EQ(CallBuiltin("file_read_string", {}).Text(), "a");
    EXPECT_EQ(CallBuiltin("file_eof", {}).Real(), 0);
    EXPECT_EQ(CallBuiltin("file_read_string", {}).Text(), "    3.5000!");
    EXPECT_EQ(CallBuiltin("file_read_string", {}).Text(), "");
    EXPECT_EQ(CallBuiltin("file_eof", {}).Real(), 1);
    CallBuiltin("file_close", {});
    EXPECT_NE(Output("file_read_string", {}).find("File not opened for reading."), std::string::npos);
    EXPECT_NE(Output("file_writeln", {}).find("File not opened for writing."), std::string::npos);

    // A file only in the save area is checked there but not read from there.
    WriteRaw(SaveDir() + "only.txt", "x");
    CallBuiltin("file_open_read", {Text("only.txt")});
    EXPECT_NE(Output("file_read_string", {}).find("File not opened for reading."), std::string::npos);
}

TEST_F(FileBuiltins, TheNextRegistrationLetsTheLegacyFileGo)
{
    CallBuiltin("file_open_write", {Text("left.txt")});
    File_Shutdown();
    // Silence means that the write was accepted, so the file is still open after the shut-down.
    // The same call must complain once the group has been registered again.
    EXPECT_EQ(Output("file_writeln", {}), "");
    Builtin_FreeAll();
    // The names have to be registered again before file_writeln can be called at all.
    InitFileFunctions();
    EXPECT_NE(Output("file_writeln", {}).find("File not opened for writing."), std::string::npos);
}

TEST_F(FileBuiltins, LegacyReadStringReturnsLongLinesInPieces)
{
    WriteRaw(root + "/long.txt", std::string(2000, 'x'));
    // The empty bundle file is there only to pass the check that the name exists. The 2000
    // characters are read from the working directory.
    WriteRaw(root + "/assets/long.txt", "");
    CallBuiltin("file_open_read", {Text("long.txt")});
    // One call returns at most 1024 characters. The line of 2000 thus comes in two pieces, 1024
    // and then the remaining 976, and a script has to join them itself.
    EXPECT_EQ(CallBuiltin("file_read_string", {}).Text().size(), 1024u);
    EXPECT_EQ(CallBuiltin("file_read_string", {}).Text().size(), 976u);
    // An empty name opens nothing, silently, but still closes the file that was open.
    EXPECT_EQ(Output("file_open_write", {Text("")}), "");
    EXPECT_NE(Output("file_read_string", {}).find("File not opened for reading."), std::string::npos);
    EXPECT_NE(Output("file_open_append", {Real(4)}).find("Error opening file for appending."), std::string::npos);
    // Absolute names and names that climb out of the working directory open nothing.
    std::string climbing = "../" + std::filesystem::path(root).filename().string() + "-legacy.txt";
    // Seen from the working directory, the climbing name leads to a sibling of root: for a root of
    // /tmp/abc it would be /tmp/abc-legacy.txt, the path checked at the end. The refusal itself
    // prints nothing, so it is the later file_writeln that tells that no file is open.
    for (const std::string& name : {std::string("/tmp/runner-legacy-absolute.txt"), climbing}) {
        testing::internal::CaptureStdout();
        CallBuiltin("file_open_write", {Text(name.c_str())});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
        EXPECT_NE(Output("file_writeln", {}).find("File not opened for writing."), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/runner-legacy-absolute.txt"));
    EXPECT_FALSE(std::filesystem::exists(root + "-legacy.txt"));
}

// ---------------------------------------------------------------------------------------------------
// Whole files, directories and names
// ---------------------------------------------------------------------------------------------------

TEST_F(FileBuiltins, ExistsDeleteRenameAndCopy)
{
    WriteRaw(root + "/assets/bundled.txt", "B");
    WriteRaw(SaveDir() + "mine.txt", "M");
    EXPECT_EQ(CallBuiltin("file_exists", {Text("bundled.txt")}).Real(), 1);
    EXPECT_EQ(CallBuiltin("file_exists", {Text("none.txt")}).Real(), 0);

    // file_exists also looks in the bundle, but deleting reaches only the save area, so a file
    // that is reported as existing can still refuse to go.
    OwnedValue untouched = CallBuiltin("file_delete", {Text("bundled.txt")});
    EXPECT_EQ(untouched.Real(), 0);  // the prepared result stays
    EXPECT_TRUE(std::filesystem::exists(root + "/assets/bundled.txt"));

    // Mind the results: file_copy answers 0 for success and -1 for failure, whereas rename, delete
    // and directory_create answer 1 for success.
    EXPECT_EQ(CallBuiltin("file_copy", {Text("bundled.txt"), Text("deep/er/copy.txt")}).Real(), 0);
    EXPECT_EQ(Saved("deep/er/copy.txt"), "B");
    // A missing source still leaves the destination's new folders made.
    EXPECT_EQ(CallBuiltin("file_copy", {Text("none.txt"), Text("newdir/x.txt")}).Real(), -1);
    EXPECT_EQ(CallBuiltin("directory_exists", {Text("newdir")}).Real(), 1);
    EXPECT_FALSE(SavedExists("newdir/x.txt"));

    EXPECT_EQ(CallBuiltin("file_rename", {Text("mine.txt"), Text("yours.txt")}).Real(), 1);
    EXPECT_EQ(Saved("yours.txt"), "M");
    EXPECT_EQ(CallBuiltin("file_delete", {Text("yours.txt")}).Real(), 1);
    EXPECT_FALSE(SavedExists("yours.txt"));

    EXPECT_EQ(CallBuiltin("directory_create", {Text("made/here")}).Real(), 1);
    EXPECT_EQ(CallBuiltin("directory_exists", {Text("made/here")}).Real(), 1);
    EXPECT_EQ(CallBuiltin("directory_exists", {Text("made/not")}).Real(), 0);
}

TEST_F(FileBuiltins, FileNameParts)
{
    // The parts are cut from the text alone. The extension runs from the dot to the end even when
    // the dot belongs to a folder, so "a/b.c/d" gives ".c/d". The path keeps its final slash and
    // the dir drops it.
    struct Case {
        const char* builtin;
        const char* path;
        const char* expected;
    } cases[] = {
        {"filename_name", "a/b/c.txt", "c.txt"}, {"filename_path", "a/b/c.txt", "a/b/"},
        {"filename_dir", "a/b/c.txt", "a/b"},    {"filename_ext", "a/b/c.txt", ".txt"},
        {"filename_ext", "a/b.c/d", ".c/d"},     {"filename_ext", "abc", ""},
        {"filename_drive", "a/b", "a/b"},        {"filename_name", "plain", "plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(CallBuiltin(c.builtin, {Text(c.path)}).Text(), c.expected) << c.builtin;

    // If the name has an extension, it is replaced, dot included, by the new text exactly as
    // given: "a.txt" with "png" becomes "apng". If it has none, a missing dot is supplied, so "a"
    // with "png" becomes "a.png". Empty text adds nothing.
    struct Ext {
        const char* path;
        const char* ext;
        const char* expected;
    } exts[] = {{"a.txt", ".png", "a.png"}, {"a.txt", "png", "apng"}, {"a", "png", "a.png"},
                {"a", ".png", "a.png"},     {"a", "", "a"}};
    for (const Ext& e : exts) {
        EXPECT_EQ(CallBuiltin("filename_change_ext", {Text(e.path), Text(e.ext)}).Text(), e.expected) << e.path;
    }

    // Because this file exists in the save area, the bare name is resolved to its full path before
    // it is cut, and the path part is the save area's folder instead of empty text.
    WriteRaw(SaveDir() + "here.sav", "");
    EXPECT_EQ(CallBuiltin("filename_path", {Text("here.sav")}).Text(), SaveDir());
}

TEST_F(FileBuiltins, FindListsEachNameOnceSaveAreaFirst)
{
    // The name b.sav is planted in both places and must be listed once, c.txt does not fit the
    // mask, and z.sav exists only in the bundle and so comes last.
    WriteRaw(SaveDir() + "a.sav", "");
    WriteRaw(SaveDir() + "b.sav", "");
    WriteRaw(SaveDir() + "c.txt", "");
    WriteRaw(root + "/assets/b.sav", "");
    WriteRaw(root + "/assets/z.sav", "");
    // Asking for the next name before any search has begun gives empty text, the same answer as at
    // the end of a list, and asking again past the end does not change it.
    EXPECT_EQ(CallBuiltin("file_find_next", {}).Text(), "");
    EXPECT_EQ(CallBuiltin("file_find_first", {Text("*.sav"), Real(0)}).Text(), "a.sav");
    EXPECT_EQ(CallBuiltin("file_find_next", {}).Text(), "b.sav");
    EXPECT_EQ(CallBuiltin("file_find_next", {}).Text(), "z.sav");
    EXPECT_EQ(CallBuiltin("file_find_next", {}).Text(), "");
    EXPECT_EQ(CallBuiltin("file_find_next", {}).Text(), "");
    CallBuiltin("file_find_close", {});
    EXPECT_EQ(CallBuiltin("file_find_first", {Text("*.none"), Real(0)}).Text(), "");
}

// Names on disk are in the encoding that LANG names after its dot; the script gets them as UTF-8.
TEST_F(FileBuiltins, FindConvertsNamesFromTheLangEncoding)
{
    // The byte 0xE9 is "é" in ISO-8859-1. Its code point U+00E9 takes two bytes in UTF-8, C3 A9,
    // which is the name the script must receive.
    WriteRaw(SaveDir() + "caf\xE9.lat", "");
    const char* lang = std::getenv("LANG");
    // The text is copied before LANG is changed, because setenv may invalidate the pointer that
    // getenv returned. After that, lang serves only to tell whether the variable was set.
    std::string savedLang = lang != nullptr ? lang : "";
    setenv("LANG", "fr_FR.ISO-8859-1", 1);
    EXPECT_EQ(CallBuiltin("file_find_first", {Text("*.lat"), Real(0)}).Text(), "caf\xC3\xA9.lat");
    CallBuiltin("file_find_close", {});
    // A variable that was unset is removed again rather than left empty, so later tests see the
    // environment as it was.
    if (lang != nullptr) setenv("LANG", savedLang.c_str(), 1); else unsetenv("LANG");
}

TEST_F(FileBuiltins, ParametersEnvironmentAndPrograms)
{
    CommandLine_FreeAll();
    int position = 0;
    // Each call takes one token and returns the position where the next one starts. Quotes keep
    // "two words" together and are dropped themselves, so the line yields four tokens.
    for (int i = 0; i < 4; i++) position = CommandLine_NextToken(position, "-x \"two words\" -game game.unx");
    ASSERT_EQ(CallBuiltin("parameter_count", {}).Real(), 4);
    // Parameters count from 0, where "-x" is. The valid indexes are therefore 0 to 3, and both -1
    // and 4, the count itself, give empty text.
    EXPECT_EQ(CallBuiltin("parameter_string", {Real(1)}).Text(), "two words");
    EXPECT_EQ(CallBuiltin("parameter_string", {Real(3)}).Text(), "game.unx");
    EXPECT_EQ(CallBuiltin("parameter_string", {Real(-1)}).Text(), "");
    EXPECT_EQ(CallBuiltin("parameter_string", {Real(4)}).Text(), "");

    setenv("RUNNER_FILE_TEST", "value", 1);
    EXPECT_EQ(CallBuiltin("environment_get_variable", {Text("RUNNER_FILE_TEST")}).Text(), "value");
    EXPECT_EQ(CallBuiltin("environment_get_variable", {Text("RUNNER_FILE_TEST_UNSET")}).Text(), "");
    unsetenv("RUNNER_FILE_TEST");
    // The parameters are shared by the whole process, so they are cleared here as well as at the
    // start.
    CommandLine_FreeAll();

    OwnedValue r;
    EXPECT_NE(Output("execute_program", {Text("prog"), Text(""), Real(0)}, &r).find("Cannot execute prog"),
              std::string::npos);
    EXPECT_EQ(r.Real(), -1);
}

// ---------------------------------------------------------------------------------------------------
// INI files and the registry
// ---------------------------------------------------------------------------------------------------

TEST_F(FileBuiltins, IniFileIsCreatedAtCloseWithCrLfLines)
{
    CallBuiltin("ini_open", {Text("settings.ini")});
    CallBuiltin("ini_write_string", {Text("audio"), Text("volume"), Text("loud")});
    CallBuiltin("ini_write_real", {Text("audio"), Text("level"), Real(0.1)});
    // The default of 9 would show if the key were not found. Reals are kept as text with six
    // decimals, "0.100000", which reads back as exactly 0.1; a value with more decimals would lose
    // them.
    EXPECT_EQ(CallBuiltin("ini_read_real", {Text("audio"), Text("level"), Real(9)}).Real(), 0.1);
    EXPECT_EQ(CallBuiltin("ini_key_exists", {Text("audio"), Text("volume")}).Real(), 1);
    EXPECT_EQ(CallBuiltin("ini_section_exists", {Text("video")}).Real(), 0);
    // The close returns the complete INI text, which must match the stored file byte for byte.
    // With no INI open, it returns empty text.
    std::string text = CallBuiltin("ini_close", {}).Text();
    EXPECT_NE(text.find("level=\"0.100000\"\r\n"), std::string::npos);
    EXPECT_EQ(Saved("settings.ini"), text);
    EXPECT_EQ(CallBuiltin("ini_close", {}).Text(), "");
}

TEST_F(FileBuiltins, IniFromStringReadsDefaultsAndWritesNothing)
{
    CallBuiltin("ini_open_from_string", {Text("[s]\nk=v\n")});
    EXPECT_EQ(CallBuiltin("ini_read_string", {Text("s"), Text("k"), Text("d")}).Text(), "v");
    // A number given as the default is turned into text without its fraction, so 7.8 becomes "7".
    EXPECT_EQ(CallBuiltin("ini_read_string", {Text("s"), Text("x"), Real(7.8)}).Text(), "7");
    EXPECT_EQ(CallBuiltin("ini_read_string", {Text("s"), Text("x"), Text("dflt")}).Text(), "dflt");
    CallBuiltin("ini_key_delete", {Text("s"), Text("k")});
    // Deleting the last key leaves its section heading in place, and the "\n" of the input has
    // become "\r\n" in the output.
    EXPECT_EQ(CallBuiltin("ini_close", {}).Text(), "[s]\r\n");
    EXPECT_EQ(EntryCount(root + "/home"), 0u);
    // Once closed, reading and changing each complain with a message of their own.
    EXPECT_NE(Output("ini_read_real", {Text("s"), Text("k"), Real(0)}).find("Trying to read from undefined INI file"),
              std::string::npos);
    EXPECT_NE(Output("ini_section_delete", {Text("s")}).find("Trying to change undefined INI file"),
              std::string::npos);
}

TEST_F(FileBuiltins, RegistryKeysIgnoreCaseAndTheRootedFormsHoldNothing)
{
    CallBuiltin("registry_write_string", {Text("Volume"), Text("11")});
    EXPECT_EQ(CallBuiltin("registry_read_string", {Text("VOLUME")}).Text(), "11");
    EXPECT_EQ(CallBuiltin("registry_exists", {Text("volume")}).Real(), 1);
    CallBuiltin("registry_write_real", {Text("gain"), Real(2)});
    // A real is stored as text with six decimals, so it can be read back either way: as the string
    // "2.000000" or as the number 2.
    EXPECT_EQ(CallBuiltin("registry_read_string", {Text("gain")}).Text(), "2.000000");
    EXPECT_EQ(CallBuiltin("registry_read_real", {Text("GAIN")}).Real(), 2);
    EXPECT_EQ(CallBuiltin("registry_read_string_ext", {Text("root"), Text("Volume")}).Text(), "");
    EXPECT_EQ(CallBuiltin("registry_read_real", {Text("missing")}).Real(), 0);
    // The empty text is a key like any other.
    CallBuiltin("registry_write_string", {Text(""), Text("blank")});
    EXPECT_EQ(CallBuiltin("registry_read_string", {Text("")}).Text(), "blank");
    // Entries are not tied to a file that gets closed, so the test clears them itself and leaves
    // none for the next one.
    Registry_Clear();
    EXPECT_EQ(CallBuiltin("registry_exists", {Text("volume")}).Real(), 0);
}

// ---------------------------------------------------------------------------------------------------
// Zip archives
// ---------------------------------------------------------------------------------------------------

TEST_F(FileBuiltins, ZipUnzipExtractsFromTheBundleAndRefusesClimbingEntries)
{
    std::string zip = root + "/assets/pack.zip";
    std::string command = "python3 -c \"import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1],'w') as z:\n"
                          "    z.writestr('a.txt','A'); z.writestr('dir/',''); z.writestr('dir/b.txt','B');"
                          " z.writestr('../up.txt','U'); z.writestr('empty.txt','')\" " + zip;
    ASSERT_EQ(std::system(command.c_str()), 0);
    Platform_GetSavePrePend();  // the save area's own line, printed once when it is made
    testing::internal::CaptureStdout();
    // The result counts the archive's entries and not the files written: a.txt, dir/, dir/b.txt,
    // the refused ../up.txt and empty.txt make 5.
    EXPECT_EQ(CallBuiltin("zip_unzip", {Text("pack.zip"), Text("out")}).Real(), 5);
    // The climbing entry is not written: a failed write, with its own line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "UNZIP: Failed to write compressed file entry :o");
    EXPECT_EQ(Saved("out/a.txt"), "A");
    EXPECT_EQ(Saved("out/dir/b.txt"), "B");
    // From the target folder out, the entry ../up.txt would lead to up.txt in the save area
    // itself, so that is the place to look.
    EXPECT_FALSE(SavedExists("up.txt"));
    // An entry of length zero is counted but creates no file.
    EXPECT_FALSE(SavedExists("out/empty.txt"));

    OwnedValue r;
    EXPECT_NE(Output("zip_unzip", {Text("missing.zip"), Text("out")}, &r).find("Unable to open"), std::string::npos);
    EXPECT_EQ(r.Real(), 0);
    EXPECT_NE(Output("zip_unzip", {Real(1), Text("out")}, &r).find("Wrong type of arguments to zip_unzip()"),
              std::string::npos);
    EXPECT_EQ(CallBuiltin("zip_unzip", {Text("pack.zip"), Text("../escape")}).Real(), 0);
    EXPECT_FALSE(std::filesystem::exists(root + "/home/.config/escape"));

    // An entry whose compressed data breaks off midway (the length check of its second stored block is
    // spoiled) is read short: the buffer of its full size is written all the same, the bytes read first and
    // zeros after them, and both reads are told: the short one and the failed one that ends the loop.
    std::string damaged = root + "/assets/damaged.zip";
    // Random bytes do not compress, so deflate keeps them in stored blocks. The local header takes
    // 30 bytes and the name d.bin 5, so the first block starts at 35, with its length at 36 and
    // its data at 40. Adding that length gives n, the start of the second block, and n + 3 is the
    // first byte of its length check. A longer or shorter entry name would shift all these
    // offsets.
    command = "python3 -c \"import zipfile,sys,random\nrandom.seed(7)\n"
              "text=bytes(random.randrange(256) for _ in range(200000))\n"
              "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z: z.writestr('d.bin',text)\n"
              "b=bytearray(open(sys.argv[1],'rb').read()); n=40+int.from_bytes(b[36:38],'little'); b[n+3]^=255\n"
              "open(sys.argv[1],'wb').write(b)\" " +
              damaged;
    ASSERT_EQ(std::system(command.c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CallBuiltin("zip_unzip", {Text("damaged.zip"), Text("out")}).Real(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read underflow detectedread underflow detected");
    std::string written = Saved("out/d.bin");
    ASSERT_EQ(written.size(), 200000u);
    // Some of the first 16384 bytes must differ from zero, so the data read before the break did
    // reach the file.
    EXPECT_NE(written.substr(0, 16384), std::string(16384, '\0'));
    // A stored block holds at most 65535 bytes, so the break in the second one comes well before
    // 100000, and everything from there on must be zeros.
    EXPECT_EQ(written.substr(100000), std::string(100000, '\0'));
}

// ---------------------------------------------------------------------------------------------------
// Hostile names: nothing is read or written outside the save area and the bundle
// ---------------------------------------------------------------------------------------------------

TEST_F(FileBuiltins, NamesThatLeaveTheSaveAreaAreRefused)
{
    // The file lies beside the bundle's folder, so "../outside.txt" taken from the bundle would
    // reach it. Its text is compared again at the end to show that nothing overwrote it.
    WriteRaw(root + "/outside.txt", "secret");
    // 5000 characters are more than a Linux path may have. The array below keeps a pointer into
    // this string, so it must stay alive and unchanged through the loop.
    std::string longName(5000, 'n');
    const char* hostile[] = {"../outside.txt", "../../outside.txt", "a/../../x", longName.c_str()};
    testing::internal::CaptureStdout();
    for (const char* name : hostile) {
        EXPECT_EQ(CallBuiltin("file_exists", {Text(name)}).Real(), 0) << name;
        EXPECT_EQ(CallBuiltin("file_bin_open", {Text(name), Real(1)}).Real(), -1) << name;
        EXPECT_EQ(CallBuiltin("file_text_open_write", {Text(name)}).Real(), -1) << name;
        EXPECT_EQ(CallBuiltin("file_text_open_read", {Text(name)}).Real(), -1) << name;
        EXPECT_EQ(CallBuiltin("file_text_open_append", {Text(name)}).Real(), -1) << name;
        EXPECT_EQ(CallBuiltin("file_copy", {Text("x"), Text(name)}).Real(), -1) << name;
        EXPECT_EQ(CallBuiltin("directory_create", {Text(name)}).Real(), 0) << name;
        // From here to the end of the loop no results are checked. What matters is that none of
        // these calls leaves a trace, which the checks on disk after the loop establish.
        CallBuiltin("file_delete", {Text(name)});
        CallBuiltin("file_open_write", {Text(name)});
        CallBuiltin("file_write_string", {Text("bad")});
        CallBuiltin("file_close", {});
        CallBuiltin("ini_open", {Text(name)});
        CallBuiltin("ini_write_string", {Text("s"), Text("k"), Text("v")});
        CallBuiltin("ini_close", {});
    }
    WriteRaw(SaveDir() + "inside.txt", "in");
    EXPECT_EQ(CallBuiltin("file_copy", {Text("../outside.txt"), Text("stolen.txt")}).Real(), -1);
    EXPECT_EQ(CallBuiltin("file_rename", {Text("inside.txt"), Text("../moved.txt")}).Real(), 0);
    // An absolute name is placed inside the save area.
    double file = CallBuiltin("file_text_open_write", {Text("/tmp/runner-hostile.txt")}).Real();
    EXPECT_GE(file, 0);
    // The file is stored only at the close, so the check for its place in the save area depends on
    // this call.
    CallBuiltin("file_text_close", {Real(file)});
    // The messages are thrown away, but the capture has to be ended here, or the next one to start
    // would abort the test program.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::filesystem::exists(SaveDir() + "/tmp/runner-hostile.txt"));
    EXPECT_EQ(ReadRaw(root + "/outside.txt"), "secret");
    EXPECT_FALSE(std::filesystem::exists("/tmp/runner-hostile.txt"));
    EXPECT_FALSE(std::filesystem::exists(root + "/x"));
    // This is where "../moved.txt" would lead from the save area, whose folder lies directly in
    // .config.
    EXPECT_FALSE(std::filesystem::exists(root + "/home/.config/moved.txt"));
    EXPECT_FALSE(SavedExists("stolen.txt"));
}

// ---------------------------------------------------------------------------------------------------
// Registration and the HTTP seam
// ---------------------------------------------------------------------------------------------------

TEST_F(FileBuiltins, RegistersTheGroupInOrderWithItsHttpEntries)
{
    int first = -1, last = -1, get = -1;
    ASSERT_TRUE(Function_FindId("file_bin_open", &first));
    ASSERT_TRUE(Function_FindId("zip_unzip", &last));
    ASSERT_TRUE(Function_FindId("http_get", &get));
    // Ids are handed out in the order of registration, so a distance of 82 means 83 entries from
    // file_bin_open to zip_unzip. Adding or removing a builtin between them changes this number.
    EXPECT_EQ(last - first, 82);
    EXPECT_EQ(Function_GetArgCount(get), 1);
    int post = -1;
    ASSERT_TRUE(Function_FindId("http_post_string", &post));
    EXPECT_EQ(Function_GetArgCount(post), 2);
}

