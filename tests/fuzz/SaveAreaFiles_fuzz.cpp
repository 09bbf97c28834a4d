// SaveAreaFiles_fuzz: libFuzzer target over the files that the runner reads back from its save area: the
// high-score table and the achievement cache. The first input byte chooses the file; the rest is written
// as that file into a private save area, which the reader then reads as at start-up.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Files/Run/AchievementCache.h"
#include "Files/Run/Run_Score.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Linux/VorrimakM.h"
#include "Platform/MemoryManager.h"

namespace {

std::string s_Root;
std::string s_SaveDir;

void RemoveRoot()
{
    std::error_code error;
    std::filesystem::remove_all(s_Root, error);
}

bool WriteFile(const std::string& path, const uint8_t* bytes, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The readers name damaged files on the console; nobody reads it here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    // A memory file system where there is one: the cache reader writes the file back, synced to disk.
    char shared[] = "/dev/shm/runner-fuzz-save-XXXXXX";
    char temporary[] = "/tmp/runner-fuzz-save-XXXXXX";
    char* pattern = mkdtemp(shared) != nullptr ? shared : temporary;
    if (pattern == temporary && mkdtemp(temporary) == nullptr) std::abort();
    s_Root = pattern;
    std::atexit(RemoveRoot);
    std::filesystem::create_directories(s_Root + "/home/.config/fuzzgame");
    setenv("HOME", (s_Root + "/home").c_str(), 1);
    if (!MemoryManager::Initialised()) MemoryManager::Init();
    Runner_SetProjectName("fuzzgame");
    Platform_FreeSavePrePend();
    SetDefaultWorkingDirectory();
    s_SaveDir = s_Root + "/home/.config/fuzzgame/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 1 || size > 0x10000) return 0;
    if (input[0] % 2 == 0) {
        std::string path = s_SaveDir + "fuzz.hsf";
        if (!WriteFile(path, input + 1, size - 1)) std::abort();
        HighScore_Load(path.c_str());
        for (int place = 1; place <= 10; place++) HighScore_GetName(place);
        HighScore_Clear();
    } else {
        if (!WriteFile(s_SaveDir + AchievementCache_FileName(), input + 1, size - 1)) std::abort();
        AchievementCache_Clear();
        AchievementCache_Read();
        AchievementCache_Clear();
    }
    return 0;
}
