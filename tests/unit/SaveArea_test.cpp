// The save area and the bundle: name mapping, refused names, whole-file reads and safe whole-file writes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "Files/IO/Linux/LoadSave.h"
#include "Files/IO/Whitelist.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"
#include "TempSaveArea.h"

namespace {

using SaveArea = TempSaveArea;

std::string SaveName(const char* name)
{
    char out[LOADSAVE_PATH_SIZE];
    bool ok = LoadSave_SaveFileName(out, sizeof(out), name);
    EXPECT_EQ(ok, out[0] != '\0') << name;
    return out;
}

std::string BundleName(const char* name)
{
    char out[LOADSAVE_PATH_SIZE];
    bool ok = LoadSave_BundleFileName(out, sizeof(out), name);
    EXPECT_EQ(ok, out[0] != '\0') << name;
    return out;
}

// The bytes of a whole-file block, which is freed; size receives the byte count.
std::string ReadBlock(void* (*reader)(const char*, int*), const char* name, int* size)
{
    void* block = reader(name, size);
    std::string bytes = block != nullptr ? std::string(static_cast<char*>(block), size_t(*size)) : "<null>";
    MemoryManager::Free(block);
    return bytes;
}

TEST_F(SaveArea, PrefixIsMadeFromHomeAndSaveName)
{
    testing::internal::CaptureStdout();
    std::string prefix = Platform_GetSavePrePend();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(prefix, SaveDir());
    EXPECT_TRUE(File_DirectoryExists(SaveDir().c_str()));
    EXPECT_EQ(printed, "SavePrePend " + SaveDir() + " \n");
    EXPECT_EQ(std::string(Platform_GetAssetsPrePend()), "assets/");
}

TEST_F(SaveArea, NamesMapToBundleAndSaveArea)
{
    struct Case {
        const char* name;
        const char* bundle;
        const char* save;  // behind the save prefix
    };
    const Case cases[] = {
        {"assets/Levels\\One.TXT", "assets/levels/one.txt", "Levels/One.TXT"},
        {"Assets/x", "assets/assets/x", "Assets/x"},
        {"Data\\Sub\\File.Ini", "assets/data/sub/file.ini", "Data/Sub/File.Ini"},
        {"plain.txt", "assets/plain.txt", "plain.txt"},
        {"a..b/..hidden", "assets/a..b/..hidden", "a..b/..hidden"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BundleName(c.name), c.bundle) << c.name;
        EXPECT_EQ(SaveName(c.name), SaveDir() + c.save) << c.name;
    }
    // A name that already lies in the save area maps to itself.
    std::string inside = SaveDir() + "sub\\f.txt";
    EXPECT_EQ(SaveName(inside.c_str()), SaveDir() + "sub/f.txt");
}

TEST_F(SaveArea, NamesThatLeaveTheSaveAreaAreRefused)
{
    const char* climbing[] = {"../x", "a/../../x", "..\\x", "assets/../../etc/passwd", "sub/../..", ".."};
    Platform_GetSavePrePend();  // the save area's own line, printed once when it is made
    for (const char* name : climbing) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(SaveName(name), "") << name;
        EXPECT_EQ(BundleName(name), "") << name;
        EXPECT_FALSE(LoadSave_WriteSaveFile(name, "x", 1)) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;  // refused without a word
    }
    // ".." parts that stay inside the folder, and absolute names, are kept inside: the save prefix + name.
    testing::internal::CaptureStdout();
    EXPECT_EQ(SaveName("a/../b.txt"), SaveDir() + "a/../b.txt");
    EXPECT_EQ(BundleName("a/./../b.txt"), "assets/a/./../b.txt");
    std::string outside = root + "/escape.txt";
    EXPECT_EQ(SaveName(outside.c_str()), SaveDir() + outside);
    EXPECT_TRUE(LoadSave_WriteSaveFile(outside.c_str(), "x", 1));
    EXPECT_EQ(ReadRaw(SaveDir() + outside), "x");
    EXPECT_EQ(SaveName("\\etc\\passwd"), SaveDir() + "/etc/passwd");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(BundleName("/etc/passwd"), "assets//etc/passwd");
}

TEST_F(SaveArea, WhitelistedFoldersAreUsedAsTheyStand)
{
    std::string folder = root + "/picked";
    Whitelist_Add(&File_Whitelist, folder.c_str(), true);
    std::string name = folder + "\\deep\\file.txt";
    EXPECT_EQ(SaveName(name.c_str()), folder + "/deep/file.txt");
    EXPECT_TRUE(LoadSave_WriteSaveFile(name.c_str(), "kept", 4));
    EXPECT_EQ(ReadRaw(folder + "/deep/file.txt"), "kept");
    // A neighbour of the folder is not inside it (it goes into the save area), and ".." cannot climb out of it.
    EXPECT_EQ(SaveName((folder + "s/x").c_str()), SaveDir() + folder + "s/x");
    testing::internal::CaptureStdout();
    EXPECT_EQ(SaveName((folder + "/../x").c_str()), "");
    testing::internal::GetCapturedStdout();
    Whitelist_Clear(&File_Whitelist);
}

TEST_F(SaveArea, WithoutHomeNamesAreRelativeToTheWorkingDirectory)
{
    unsetenv("HOME");
    Platform_FreeSavePrePend();
    testing::internal::CaptureStdout();
    EXPECT_STREQ(Platform_GetSavePrePend(), "");
    EXPECT_EQ(SaveName("notes.txt"), "notes.txt");
    EXPECT_EQ(SaveName("assets/sub\\notes.txt"), "sub/notes.txt");
    EXPECT_TRUE(LoadSave_WriteSaveFile("assets/notes.txt", "x", 1));
    // Without a save area an absolute name would leave the working directory.
    EXPECT_EQ(SaveName("/tmp/x.txt"), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ReadRaw(root + "/notes.txt"), "x");
    EXPECT_EQ(EntryCount(root + "/assets"), 0u);

    // The bundle is still read.
    WriteRaw(root + "/assets/shipped.txt", "shipped");
    int size = 0;
    EXPECT_EQ(ReadBlock(LoadSave_ReadBundleFile, "shipped.txt", &size), "shipped");
}

TEST_F(SaveArea, SaveNameMayNestFoldersButNotClimbOut)
{
    // A save name with separators gives nested folders under ~/.config.
    Runner_SetProjectName("Studio/Game");
    Platform_FreeSavePrePend();
    testing::internal::CaptureStdout();
    std::string nested = root + "/home/.config/Studio/Game/";
    EXPECT_EQ(std::string(Platform_GetSavePrePend()), nested);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SavePrePend " + nested + " \n");
    ASSERT_TRUE(LoadSave_WriteSaveFile("a.txt", "x", 1));
    EXPECT_EQ(ReadRaw(nested + "a.txt"), "x");
    EXPECT_FALSE(std::filesystem::exists(root + "/a.txt"));

    // Names that climb out of ~/.config, or name no folder in it, give no save area.
    const char* names[] = {"../evil", "..", "a/../..", "a\\..\\..\\evil", ".", "./", "/"};
    for (const char* name : names) {
        Runner_SetProjectName(name);
        Platform_FreeSavePrePend();
        testing::internal::CaptureStdout();
        EXPECT_STREQ(Platform_GetSavePrePend(), "") << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
    }
    Runner_SetProjectName(nullptr);
    EXPECT_STREQ(Platform_GetSavePrePend(), "");
    EXPECT_FALSE(std::filesystem::exists(root + "/home/evil"));
}

TEST_F(SaveArea, WriteMakesFoldersAndReadsBack)
{
    std::string bytes("a\0b\xff", 4);
    ASSERT_TRUE(LoadSave_WriteSaveFile("dir\\sub/file.bin", bytes.data(), int(bytes.size())));
    EXPECT_EQ(ReadRaw(SaveDir() + "dir/sub/file.bin"), bytes);
    EXPECT_EQ(EntryCount(SaveDir() + "dir/sub"), 1u);  // no temporary file left behind
    EXPECT_TRUE(LoadSave_SaveFileExists("dir/sub/file.bin"));
    EXPECT_FALSE(LoadSave_BundleFileExists("dir/sub/file.bin"));

    int size = -1;
    EXPECT_EQ(ReadBlock(LoadSave_ReadSaveFile, "dir/sub/file.bin", &size), bytes);
    EXPECT_EQ(size, 4);
    // Rewriting replaces the file whole.
    ASSERT_TRUE(LoadSave_WriteSaveFile("dir/sub/file.bin", "xy", 2));
    EXPECT_EQ(ReadRaw(SaveDir() + "dir/sub/file.bin"), "xy");
}

TEST_F(SaveArea, ReadsOfEmptyMissingAndFolderNames)
{
    WriteRaw(SaveDir() + "empty", "");
    int size = -1;
    void* block = LoadSave_ReadSaveFile("empty", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(MemoryManager::GetSize(block), 1u);
    EXPECT_EQ(static_cast<char*>(block)[0], 0);
    MemoryManager::Free(block);

    size = 7;
    EXPECT_EQ(LoadSave_ReadSaveFile("missing", &size), nullptr);
    EXPECT_EQ(size, 7);
    std::filesystem::create_directories(SaveDir() + "folder");
    EXPECT_EQ(LoadSave_ReadSaveFile("folder", &size), nullptr);

    // A file past what a block holds (a sparse one, so nothing is written) reads as a file that cannot be
    // opened, and a name too long for a path gives no path: both without a word.
    WriteRaw(SaveDir() + "huge", "");
    std::filesystem::resize_file(SaveDir() + "huge", uint64_t(1) << 31);
    std::string tooLong(LOADSAVE_PATH_SIZE, 'n');
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadSave_ReadSaveFile("huge", &size), nullptr);
    EXPECT_EQ(SaveName(tooLong.c_str()), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::filesystem::remove(SaveDir() + "huge");
}

// A failed write leaves the old file as it was and no temporary file behind. Tests run as root, so the
// failures come from a file-size limit (a full disk), a folder in the target's place and a file in the
// place of the target's folder.
TEST_F(SaveArea, FailedWriteKeepsTheOldFile)
{
    WriteRaw(SaveDir() + "big.dat", "old contents");
    std::string large(65536, 'n');
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limit = saved;
    limit.rlim_cur = 4096;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool written = LoadSave_WriteSaveFile("big.dat", large.data(), int(large.size()));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadRaw(SaveDir() + "big.dat"), "old contents");

    std::filesystem::create_directories(SaveDir() + "adir/inner");
    EXPECT_FALSE(LoadSave_WriteSaveFile("adir", "x", 1));
    EXPECT_TRUE(std::filesystem::is_directory(SaveDir() + "adir/inner"));

    WriteRaw(SaveDir() + "afile", "file, not folder");
    EXPECT_FALSE(LoadSave_WriteSaveFile("afile/x.txt", "x", 1));
    EXPECT_EQ(ReadRaw(SaveDir() + "afile"), "file, not folder");

    EXPECT_EQ(EntryCount(SaveDir()), 3u);  // big.dat, adir, afile
}

TEST_F(SaveArea, LongNamesDoNotOverflow)
{
    std::string name(3000, 'n');
    testing::internal::CaptureStdout();
    EXPECT_EQ(SaveName(name.c_str()), "");
    EXPECT_EQ(BundleName(name.c_str()), "");
    EXPECT_FALSE(LoadSave_WriteSaveFile(name.c_str(), "x", 1));
    char small[8];
    EXPECT_FALSE(LoadSave_BundleFileName(small, sizeof(small), "longer.txt"));
    EXPECT_STREQ(small, "");
    testing::internal::GetCapturedStdout();
}

// Readers ask the save area first, so a file the game wrote hides the shipped file of the same name.
TEST_F(SaveArea, SaveCopyHidesTheBundleCopy)
{
    WriteRaw(root + "/assets/levels/one.txt", "shipped");
    MemoryStream stream(0);
    stream.LoadFromFile("Levels/One.txt", 0);
    ASSERT_EQ(stream.GetSize(), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.GetBuffer()), 7), "shipped");
    EXPECT_TRUE(File_Exists("Levels/One.txt"));

    ASSERT_TRUE(LoadSave_WriteSaveFile("Levels/One.txt", "written", 7));
    stream.LoadFromFile("Levels/One.txt", 3);
    ASSERT_EQ(stream.GetSize(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.GetBuffer()), 4), "tten");

    stream.LoadFromFile("nowhere.txt", 0);
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    EXPECT_FALSE(File_Exists("nowhere.txt"));
}

}  // namespace
