// Buffered file handles: opening modes, the byte-order mark, text reads, CR LF writes and write-back.
#include <gtest/gtest.h>

#include <string>

#include "Files/IO/Linux/LoadSave.h"
#include "TempSaveArea.h"

namespace {

class FileHandle : public TempSaveArea {};

TEST_F(FileHandle, ByteOrderMarkIsSkippedInTextModeOnly)
{
    WriteRaw(root + "/assets/bom.txt", "\xEF\xBB\xBFhi");
    SFileHandle* text = LoadSave_FOpen("bom.txt", "rt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(LoadSave_FTell(text), 3);
    EXPECT_EQ(LoadSave_FGetC(text), 'h');
    EXPECT_TRUE(LoadSave_FClose(text));
    SFileHandle* raw = LoadSave_FOpen("bom.txt", "r");
    EXPECT_EQ(LoadSave_FTell(raw), 0);
    LoadSave_FClose(raw);
    EXPECT_EQ(LoadSave_FOpen("missing.txt", "r"), nullptr);
}

TEST_F(FileHandle, ReadsStopAtTheEnd)
{
    WriteRaw(root + "/assets/empty.txt", "");
    SFileHandle* empty = LoadSave_FOpen("empty.txt", "r");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(LoadSave_FEof(empty));
    EXPECT_EQ(LoadSave_FGetC(empty), -1);
    EXPECT_EQ(LoadSave_FGetC(empty), -1);
    EXPECT_EQ(LoadSave_FTell(empty), 2);
    EXPECT_TRUE(LoadSave_FEof(empty));
    LoadSave_FClose(empty);

    WriteRaw(root + "/assets/num.txt", "  12.5x\r\n7");
    SFileHandle* h = LoadSave_FOpen("num.txt", "r");
    double d = 0;
    EXPECT_EQ(LoadSave_FReadReal(h, &d), 4);
    EXPECT_EQ(d, 12.5);
    EXPECT_EQ(LoadSave_FGetC(h), 'x');
    EXPECT_TRUE(LoadSave_FEoln(h));
    EXPECT_EQ(LoadSave_FSeek(h, 1, 2), 9);
    EXPECT_EQ(LoadSave_FReadReal(h, &d), 1);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(LoadSave_FReadReal(h, &d), 0);
    EXPECT_EQ(LoadSave_FSeek(h, -4, 2), 10);
    EXPECT_EQ(LoadSave_FSeek(h, 3, 2), 7);
    EXPECT_EQ(LoadSave_FSeek(h, 3, 9), 7);
    char bytes[8] = {0};
    EXPECT_EQ(LoadSave_FRead(bytes, 1, 8, h), 3);
    EXPECT_EQ(std::string(bytes), "\r\n7");
    LoadSave_FClose(h);
}

TEST_F(FileHandle, WritesReachTheSaveAreaOnClose)
{
    SFileHandle* w = LoadSave_FOpen("out.txt", "w");
    EXPECT_EQ(LoadSave_FPutS(w, "line1\nline2\r\n"), 14);
    EXPECT_FALSE(std::filesystem::exists(SaveDir() + "out.txt"));
    EXPECT_TRUE(LoadSave_FClose(w));
    EXPECT_EQ(ReadRaw(SaveDir() + "out.txt"), "line1\r\nline2\r\n");

    // Appending to a bundle file puts its bytes and the new ones into the save area.
    WriteRaw(root + "/assets/log.txt", "old");
    SFileHandle* a = LoadSave_FOpen("log.txt", "a");
    EXPECT_EQ(LoadSave_FWrite("new", 1, 3, a), 3);
    EXPECT_TRUE(LoadSave_FClose(a));
    EXPECT_EQ(ReadRaw(SaveDir() + "log.txt"), "oldnew");

    // "w" does not read: closing replaces the file, an empty one too.
    SFileHandle* e = LoadSave_FOpen("log.txt", "wb");
    EXPECT_TRUE(LoadSave_FClose(e));
    EXPECT_EQ(ReadRaw(SaveDir() + "log.txt"), "");

    // A name that would leave the save area is refused at close.
    SFileHandle* bad = LoadSave_FOpen("../escape.txt", "w");
    LoadSave_FPutS(bad, "x");
    EXPECT_FALSE(LoadSave_FClose(bad));
}

}  // namespace
