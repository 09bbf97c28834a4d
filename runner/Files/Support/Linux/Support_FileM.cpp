// Support_FileM: path and directory operations, the environment lookup and the monotonic microsecond clock.
#include "Files/Support/Linux/Support_FileM.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "Files/IO/Linux/LoadSave.h"
#include "Platform/MemoryManager.h"

// Longest path that File_CreateDirectory walks; longer texts are refused.
constexpr size_t MAX_DIRECTORY_PATH = 4096;

static int64_t s_ClockBase = 0;
static int64_t s_ProcessStartTime = 0;

// A new terminated block holding length bytes of text.
static char* CopyRange(const char* text, size_t length)
{
    char* copy = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), __FILE__, __LINE__, true));
    memcpy(copy, text, length);
    return copy;
}

// The last backslash wins over any slash; null when there is neither.
static const char* LastSeparator(const char* path)
{
    const char* separator = strrchr(path, '\\');
    return separator != nullptr ? separator : strrchr(path, '/');
}

void FileSystem_Init() {}

void FileSystem_Shutdown() {}

bool File_Exists(const char* name)
{
    return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

bool File_DirectoryExists(const char* path)
{
    struct stat info;
    return path != nullptr && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

char* File_GetDirectory(const char* path)
{
    if (path == nullptr) return CopyRange("", 0);
    const char* separator = LastSeparator(path);
    if (separator == nullptr) return CopyRange("", 0);
    return CopyRange(path, size_t(separator - path));
}

char* File_GetName(const char* path)
{
    if (path == nullptr) return CopyRange("", 0);
    const char* separator = LastSeparator(path);
    const char* name = separator != nullptr ? separator + 1 : path;
    return CopyRange(name, strlen(name));
}

char* File_GetExtension(const char* path)
{
    if (path == nullptr) return CopyRange("", 0);
    const char* dot = strrchr(path, '.');
    if (dot == nullptr) return CopyRange("", 0);
    return CopyRange(dot, strlen(dot));
}

const char* File_GetDrive(const char* path)
{
    return path;
}

char* File_GetCurrentDirectory()
{
    return CopyRange("", 0);
}

// No temporary directory is ever set on this platform.
char* File_GetTempDirectory()
{
    return nullptr;
}

bool File_IsSeparatorAt(const char* path, int index)
{
    if (path == nullptr || index <= 0 || size_t(index) >= strlen(path)) return false;
    return path[index] == '\\' || path[index] == '/';
}

char* File_RemoveTrailingSeparator(char* path)
{
    if (path == nullptr) return path;
    int last = int(strlen(path)) - 1;
    if (File_IsSeparatorAt(path, last)) path[last] = '\0';
    return path;
}

// Makes the directory and every missing parent. The caller's text loses one trailing separator.
bool File_CreateDirectory(char* path)
{
    if (path == nullptr || path[0] == '\0') return false;
    if (strlen(path) > MAX_DIRECTORY_PATH) return false;
    File_RemoveTrailingSeparator(path);
    if (strlen(path) < 3 || File_DirectoryExists(path)) return true;

    char* parent = File_GetDirectory(path);
    bool made = File_CreateDirectory(parent);
    MemoryManager::Free(parent);
    if (!made) return false;
    return mkdir(path, 0775) == 0;
}

// The path is cut at its last backslash or, when there is none, at its last slash.
bool File_CreateParentDirectory(const char* path)
{
    if (path == nullptr) return false;
    char* directory = File_GetDirectory(path);
    bool made = directory[0] != '\0' && File_CreateDirectory(directory);
    MemoryManager::Free(directory);
    return made;
}

void File_RemoveDirectory(const char*) {}

char* File_GetEnvironmentVariable(const char* name)
{
    const char* value = name != nullptr ? getenv(name) : nullptr;
    return value != nullptr ? CopyRange(value, strlen(value)) : nullptr;
}

void Clock_Init()
{
    s_ClockBase = 0;
    int64_t start = Clock_GetMicroseconds();
    s_ClockBase = start;
    s_ProcessStartTime = start;
}

int64_t Clock_GetMicroseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    double microseconds = (double(now.tv_sec) * 1000000000.0 + double(now.tv_nsec)) / 1000.0;
    return int64_t(microseconds) - s_ClockBase;
}

int64_t Clock_GetProcessStartTime()
{
    return s_ProcessStartTime;
}

// Sleeps in 1 ms steps while more than a millisecond remains, then waits actively for the rest.
void Clock_SleepMicroseconds(int64_t microseconds)
{
    int64_t remaining = microseconds;
    int64_t last = Clock_GetMicroseconds();
    while (remaining > 1000) {
        usleep(1000);
        int64_t now = Clock_GetMicroseconds();
        remaining -= now - last;
        last = now;
    }
    while (remaining > 0) {
        int64_t now = Clock_GetMicroseconds();
        remaining -= now - last;
        last = now;
    }
}
