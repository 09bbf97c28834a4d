// Tests of Command_Unzip on real zip files made by python3's zipfile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Files/Run/Run_Command.h"
#include "TempSaveArea.h"

namespace {

class Unzip : public TempSaveArea {
protected:
    // Writes a zip at root/name with the (entry, text) pairs given as python literals.
    std::string MakeZip(const std::string& name, const std::string& entries)
    {
        std::string path = root + "/" + name;
        std::string command = "python3 -c \"import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1],'w') as z:\n"
                              "    for n,t in " + entries + ": z.writestr(n,t)\" " + path;
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path;
    }

    std::string ReadSaved(const std::string& relative)
    {
        std::ifstream in(SaveDir() + relative);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

}  // namespace

TEST_F(Unzip, ExtractsEntriesIntoTheSaveAreaAndNamesThem)
{
    std::string zip = MakeZip("ok.zip", "[('a.txt','alpha'),('sub/b.txt','beta'),('empty/','')]");
    char names[3][64] = {};
    EXPECT_EQ(Command_Unzip(zip.c_str(), "out", 2, 64, &names[0][0]), 3);
    EXPECT_EQ(ReadSaved("out/a.txt"), "alpha");
    EXPECT_EQ(ReadSaved("out/sub/b.txt"), "beta");
    EXPECT_STREQ(names[0], "out/a.txt");
    EXPECT_STREQ(names[1], "out/sub/b.txt");
    EXPECT_STREQ(names[2], "");  // beyond maxNames
    // A directory entry (size 0) writes no file but counts.
    EXPECT_FALSE(std::filesystem::is_regular_file(SaveDir() + "out/empty"));
}

// An entry that would leave the target is a failed write: the write's line for each, and the other entries go
// on; its name slot holds the joined name as for any other entry. Names that only look odd but stay inside
// (a ".." that comes back down, a leading slash) are written where they lead.
TEST_F(Unzip, RefusesEntriesThatClimbOutOfTheTarget)
{
    std::string zip = MakeZip("evil.zip", "[('../evil','x'),('ok/../../evil2','x'),('..\\\\\\\\win','x'),"
                                          "('/abs','slash'),('a/../b.txt','back'),('fine.txt','ok')]");
    char names[6][64];
    memset(names, 'z', sizeof names);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Command_Unzip(zip.c_str(), "out", 6, 64, &names[0][0]), 6);
    std::string log = testing::internal::GetCapturedStdout();
    // The save area's first use prints its prefix (its own line) after them.
    const std::string failed = "UNZIP: Failed to write compressed file entry :o";
    EXPECT_EQ(log.substr(0, 3 * failed.size()), failed + failed + failed) << log;
    EXPECT_EQ(log.find("UNZIP", 3 * failed.size()), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(SaveDir() + "evil"));
    EXPECT_FALSE(std::filesystem::exists(SaveDir() + "../evil"));
    EXPECT_FALSE(std::filesystem::exists(SaveDir() + "../evil2"));
    EXPECT_FALSE(std::filesystem::exists("/abs"));
    EXPECT_STREQ(names[0], "out/../evil");
    EXPECT_EQ(ReadSaved("out/abs"), "slash");
    EXPECT_EQ(ReadSaved("out/b.txt"), "back");
    EXPECT_STREQ(names[5], "out/fine.txt");
    EXPECT_EQ(ReadSaved("out/fine.txt"), "ok");
}

TEST_F(Unzip, MissingOrDamagedArchivesGiveZero)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(Command_Unzip((root + "/none.zip").c_str(), "out", 0, 0, nullptr), 0);
    std::ofstream(root + "/bad.zip") << "PK this is not a zip archive";
    EXPECT_EQ(Command_Unzip((root + "/bad.zip").c_str(), "out", 0, 0, nullptr), 0);
    EXPECT_EQ(Command_Unzip(nullptr, "out", 0, 0, nullptr), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unable to open"), std::string::npos);
}

// An entry read short is written with the bytes read, the rest of its size in zeros, and the other entries go
// on. Each read that brings fewer bytes than asked prints "read underflow detected": a read of part of the
// rest, and the read of nothing or the failed read that ends the loop. No other line is printed.
TEST_F(Unzip, AnEntryReadShortIsReportedAndWrittenWithTheBytesRead)
{
    // Three archives of bad.txt (1000 x's) and good.txt: in damaged0 the compressed data of bad.txt is spoiled,
    // so its first read fails; in damaged1 (deflated) and damaged2 (stored) its headers say 2000 bytes where
    // 1000 are stored, so a read of 1000 is followed by a read of nothing (deflated) or a failed one (stored).
    std::string command = "python3 -c \"import zipfile,struct,sys\n"
                          "for n,(method,longer) in enumerate([(zipfile.ZIP_DEFLATED,0),(zipfile.ZIP_DEFLATED,1),"
                          "(zipfile.ZIP_STORED,1)]):\n"
                          "    path=sys.argv[1]+'/damaged%d.zip'%n\n"
                          "    with zipfile.ZipFile(path,'w',method) as z: z.writestr('bad.txt','x'*1000); "
                          "z.writestr('good.txt','fine')\n"
                          "    d=bytearray(open(path,'rb').read())\n"
                          "    if longer:\n"
                          "        struct.pack_into('<I',d,d.index(b'PK\\x03\\x04')+22,2000)\n"
                          "        struct.pack_into('<I',d,d.index(b'PK\\x01\\x02')+24,2000)\n"
                          "    else: d[d.index(b'bad.txt')+len('bad.txt')]=0xFF\n"
                          "    open(path,'wb').write(d)\" " + root;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const struct {
        int reports;
        std::string bad;
    } cases[] = {
        {1, std::string(1000, '\0')},
        {2, std::string(1000, 'x') + std::string(1000, '\0')},
        {2, std::string(1000, 'x') + std::string(1000, '\0')},
    };
    for (int n = 0; n < 3; n++) {
        std::string zip = root + "/damaged" + std::to_string(n) + ".zip", out = "out" + std::to_string(n);
        testing::internal::CaptureStdout();
        EXPECT_EQ(Command_Unzip(zip.c_str(), out.c_str(), 0, 0, nullptr), 2) << n;
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.find("UNZIP"), std::string::npos) << n;
        const std::string report = "read underflow detected";
        int reports = 0;
        for (size_t at = log.find(report); at != std::string::npos; at = log.find(report, at + 1)) reports++;
        EXPECT_EQ(reports, cases[n].reports) << n << ": " << log;
        EXPECT_EQ(ReadSaved(out + "/bad.txt"), cases[n].bad) << n;
        EXPECT_EQ(ReadSaved(out + "/good.txt"), "fine") << n;
    }
}
