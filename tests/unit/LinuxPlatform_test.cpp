// The Linux platform operations: the language from the locale, the fixed answers of missing services,
// the device-id placeholder and the file search over the bundle and save-area patterns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Platform/Linux/PlatformM.h"
#include "Platform/MemoryManager.h"

namespace {

std::vector<std::string> s_Found;
void Collect(const char* name)
{
    if (std::find(s_Found.begin(), s_Found.end(), name) == s_Found.end()) s_Found.push_back(name);
}

TEST(LinuxPlatform, LanguageComesFromTheLocaleAndServicesGiveFixedAnswers)
{
    // The first two bytes of the locale's name; LC_ALL wins over the categories and LANG, and categories
    // of different locales give the composite name's "LC". A locale the system lacks keeps the last answer.
    const char* variables[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(variables[i]);
        had[i] = value != nullptr;
        saved[i] = had[i] ? value : "";
        unsetenv(variables[i]);
    }
    struct Case {
        const char* all;
        const char* time;
        const char* lang;
        const char* language;
    };
    const Case cases[] = {
        {"C", nullptr, nullptr, "C"},  // a one-letter locale name gives that letter
        {nullptr, nullptr, "C.UTF-8", "C."},
        {"POSIX", "C.UTF-8", "C.UTF-8", "C"},
        {nullptr, "C.UTF-8", "POSIX", "LC"},
        {"xx_NOWHERE.UTF-8", nullptr, nullptr, "LC"},
        {nullptr, nullptr, nullptr, "C"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            const char* value = i == 0 ? c.all : i == 1 ? c.time : c.lang;
            if (value != nullptr) setenv(variables[i], value, 1); else unsetenv(variables[i]);
        }
        EXPECT_STREQ(Platform_GetLanguage(), c.language) << (c.all ? c.all : "") << " " << (c.lang ? c.lang : "");
    }
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C") << "the process locale is left as it is";
    for (int i = 0; i < 3; ++i) {
        if (had[i]) setenv(variables[i], saved[i].c_str(), 1); else unsetenv(variables[i]);
    }
    EXPECT_STREQ(Platform_GetRegion(), "us");
    EXPECT_STREQ(Platform_GetPlayerName(), "player");
    EXPECT_EQ(Platform_GetDevice(), -1);
    EXPECT_EQ(Platform_GetDisplayOrientation(), 0);
    EXPECT_EQ(Platform_GetExtraReportInfo(), nullptr);
    EXPECT_EQ(Platform_GetOpenFileName("*.txt", "a", nullptr, nullptr), nullptr);
    char* id = nullptr;
    Platform_GetDeviceID(&id);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(std::strlen(id), 17u);
    MemoryManager::Free(id);
}

TEST(LinuxPlatform, FindFilesListsBundleThenSaveAreaNames)
{
    char pattern[] = "/tmp/runner-find-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern;
    std::filesystem::create_directories(root + "/bundle");
    std::filesystem::create_directories(root + "/save");
    for (const char* f : {"/bundle/b.txt", "/bundle/same.txt", "/save/same.txt", "/save/s.txt", "/save/x.dat"})
        std::ofstream(root + f) << "x";
    const char* lang = std::getenv("LANG");
    std::string savedLang = lang != nullptr ? lang : "";
    setenv("LANG", "C", 1);  // no dot: names are read as UTF-8
    s_Found.clear();
    Platform_FindFiles(Collect, (root + "/bundle/*.txt").c_str(), (root + "/save/*.txt").c_str(), 0);
    EXPECT_EQ(s_Found, (std::vector<std::string>{"b.txt", "same.txt", "s.txt"}));
    s_Found.clear();
    Platform_FindFiles(Collect, (root + "/none/*").c_str(), nullptr, 0);
    EXPECT_TRUE(s_Found.empty());
    if (lang != nullptr) setenv("LANG", savedLang.c_str(), 1); else unsetenv("LANG");
    std::filesystem::remove_all(root);
}

}  // namespace
