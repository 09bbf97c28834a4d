// File-system utilities, the clock and the Linux text helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <cstring>
#include <string>

#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Support/Linux/Support_StubsM.h"
#include "Platform/MemoryManager.h"
#include "TempSaveArea.h"

namespace {

// Copies the text into a std::string and then frees the original through MemoryManager, so the
// caller must pass a block it owns and must not use the pointer afterwards. A null pointer reads
// as "<null>", so a lookup that gave nothing shows up as a plain mismatch; building a std::string
// from null would be undefined.
std::string Take(char* text)
{
    std::string copy = text != nullptr ? text : "<null>";
    MemoryManager::Free(text);
    return copy;
}

TEST(SupportFile, PathParts)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    };
    const Case cases[] = {
        {"a\\b/c", "a", "b/c", ""},  // the backslash wins over the slash
        {"/file", "", "file", ""},
        {"file", "", "file", ""},
        {"dir/archive.tar.gz", "dir", "archive.tar.gz", ".gz"},
        {"a.b/c", "a.b", "c", ".b/c"},
        {"x/y/", "x/y", "", ""},
    };
    // The three calls do not cut a path at the same place. For "a.b/c" the directory and name
    // split at the slash, but the extension starts at the last dot of the whole path, even one in
    // a folder name, which gives ".b/c".
    for (const Case& c : cases) {
        EXPECT_EQ(Take(File_GetDirectory(c.path)), c.directory) << c.path;
        EXPECT_EQ(Take(File_GetName(c.path)), c.name) << c.path;
        EXPECT_EQ(Take(File_GetExtension(c.path)), c.extension) << c.path;
    }
    const char* path = "c/d";
    // Compares pointers, not text: the drive call hands its argument straight back, so there is no
    // new block for Take to free.
    EXPECT_EQ(File_GetDrive(path), path);
    EXPECT_EQ(Take(File_GetCurrentDirectory()), "");
    EXPECT_EQ(File_GetTempDirectory(), nullptr);
    // A separator at index 0 does not count, and index 2 of "a/" is the terminator.
    EXPECT_FALSE(File_IsSeparatorAt("/a", 0));
    EXPECT_TRUE(File_IsSeparatorAt("a\\", 1));
    EXPECT_FALSE(File_IsSeparatorAt("a/", 2));
    char trailing[] = "dir//";
    EXPECT_STREQ(File_RemoveTrailingSeparator(trailing), "dir/");
}

TEST(SupportFile, EnvironmentLookup)
{
    setenv("RUNNER_FILES_TEST", "value", 1);
    EXPECT_EQ(Take(File_GetEnvironmentVariable("RUNNER_FILES_TEST")), "value");
    unsetenv("RUNNER_FILES_TEST");
    EXPECT_EQ(File_GetEnvironmentVariable("RUNNER_FILES_TEST"), nullptr);
}

using SupportDirectories = TempSaveArea;

TEST_F(SupportDirectories, CreateDirectory)
{
    // Only the last level is missing in the first case; the second one, "/p/q/r", has to make
    // three levels in one call.
    std::filesystem::create_directories(root + "/a/b");
    std::string nested = root + "/a/b/c";
    EXPECT_TRUE(File_CreateDirectory(nested.data()));
    EXPECT_TRUE(File_DirectoryExists(nested.c_str()));
    EXPECT_TRUE(File_CreateDirectory(nested.data()));  // exists already

    std::string deep = root + "/p/q/r";
    EXPECT_TRUE(File_CreateDirectory(deep.data()));
    EXPECT_TRUE(File_DirectoryExists(deep.c_str()));

    // A bare name has no separator and is refused. The working directory is the fresh root, so a
    // folder made by mistake would appear there, which the next check rules out.
    char single[] = "lonely";
    EXPECT_FALSE(File_CreateDirectory(single));
    EXPECT_FALSE(std::filesystem::exists(root + "/lonely"));
    EXPECT_FALSE(File_CreateDirectory(nullptr));

    // Two trailing slashes: the text loses one, the directory is made and the last mkdir finds it made.
    std::string doubled = root + "/two//";
    EXPECT_FALSE(File_CreateDirectory(doubled.data()));
    // Compared through c_str() because the call shortens the characters in place: the std::string
    // still has its old length and would compare unequal.
    EXPECT_EQ(doubled.c_str(), root + "/two/");
    EXPECT_TRUE(File_DirectoryExists((root + "/two").c_str()));

    // A file in the way cannot become a directory.
    WriteRaw(root + "/plainfile", "x");
    std::string blocked = root + "/plainfile/sub";
    EXPECT_FALSE(File_CreateDirectory(blocked.data()));

    // The part after the last separator is taken as a file name, so m and n are made. "file.txt"
    // alone has no parent to make and gives false.
    EXPECT_TRUE(File_CreateParentDirectory((root + "/m/n/file.txt").c_str()));
    EXPECT_TRUE(File_DirectoryExists((root + "/m/n").c_str()));
    EXPECT_FALSE(File_CreateParentDirectory("file.txt"));
}

TEST(SupportClock, MonotonicFromInit)
{
    // Init sets the zero point, so a reading taken right after it must lie between 0 and 100 ms.
    Clock_Init();
    int64_t first = Clock_GetMicroseconds();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 100000);
    EXPECT_GT(Clock_GetProcessStartTime(), 0);
    int64_t last = first;
    for (int i = 0; i < 10000; i++) {
        int64_t now = Clock_GetMicroseconds();
        // Equal readings are allowed, a step back is not. ASSERT ends the loop at the first one
        // instead of reporting up to 10000 failures.
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(SupportClock, SleepAndBusyWait)
{
    struct Case {
        void (*wait)(int64_t);
        int64_t microseconds;
    };
    const Case cases[] = {
        {Clock_SleepMicroseconds, 2500}, {Clock_BusyWait, 2000}, {Clock_SleepMicroseconds, 0},
        {Clock_SleepMicroseconds, -50}, {Clock_BusyWait, 0}, {Clock_BusyWait, -7},
        {Clock_SleepWait, 2500}, {Clock_SleepWait, 600}, {Clock_SleepWait, 0}, {Clock_SleepWait, -3},
    };
    // Each wait is never shorter than asked; its fastest of a few tries is not much longer (a busy machine may
    // take the processor away during any one of them).
    for (const Case& c : cases) {
        int64_t fastest = INT64_MAX;
        for (int attempt = 0; attempt < 3; attempt++) {
            int64_t start = Clock_GetMicroseconds();
            c.wait(c.microseconds);
            int64_t elapsed = Clock_GetMicroseconds() - start;
            EXPECT_GE(elapsed, c.microseconds) << c.microseconds;
            fastest = std::min(fastest, elapsed);
        }
        // A wait of 0 or less must return within 1 ms. A positive one gets 200 ms of slack, so
        // 2500 has to finish below 202500 microseconds.
        EXPECT_LT(fastest, c.microseconds > 0 ? c.microseconds + 200000 : 1000) << c.microseconds;
    }
}

// The frame's wait sleeps: a 40 ms wait costs the thread a few milliseconds of processor time at most.
TEST(SupportClock, SleepWaitLeavesTheProcessorFree)
{
    timespec before{}, after{};
    // This clock advances only while the thread runs on a processor, so time spent asleep does not
    // show in it, but a spinning wait would.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    int64_t start = Clock_GetMicroseconds();
    Clock_SleepWait(40000);
    int64_t elapsed = Clock_GetMicroseconds() - start;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    // The nanosecond difference may be negative when a second boundary lies between the readings;
    // the seconds make up for it. From 1.9 s to 2.1 s gives 1000000 - 800000 = 200000
    // microseconds.
    int64_t busy = (after.tv_sec - before.tv_sec) * 1000000 + (after.tv_nsec - before.tv_nsec) / 1000;
    EXPECT_GE(elapsed, 40000);
    EXPECT_LT(busy, 10000);
}

TEST(SupportText, HashToNewline)
{
    struct Case {
        const char* in;
        const char* out;
        int count;
    };
    const Case cases[] = {
        {"a#b", "a\rb", 3},
        {"a\\#b", "a#b", 3},
        {"#", "\r", 1},
        {"\\#x", "#x", 2},
        {"\\##", "#\r", 2},
        {"line\\", "line\\", 5},
        {"", "", 0},
        {"\xc3\xa9#\xe2\x82\xac", "\xc3\xa9\r\xe2\x82\xac", 3},  // counted in characters
    };
    for (const Case& c : cases) {
        // The call rewrites the text in place, so it works on a copy of the literal. The result
        // never grows: "#" becomes one "\r" and "\\#" loses its backslash. The count is that of
        // the result, so "\\#x" gives 2.
        std::string text = c.in;
        EXPECT_EQ(String_HashToNewline(text.data()), c.count) << c.in;
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    EXPECT_EQ(String_HashToNewline(nullptr), 0);

    // The 65 after the terminator must not be counted.
    const uint16_t empty[] = {0, 65};
    const uint16_t wide[] = {0x263A, 66, 67, 0};
    EXPECT_EQ(String16_Length(empty), 0);
    EXPECT_EQ(String16_Length(wide), 3);
}

}  // namespace
