// Support_FileM: path and directory operations, the environment lookup and the monotonic microsecond clock.
#pragma once

#include <cstdint>

// Texts returned here (apart from File_GetDrive's) are new blocks of the memory manager; the caller frees them.

void FileSystem_Init();
void FileSystem_Shutdown();

bool File_Exists(const char* name);
bool File_DirectoryExists(const char* path);
char* File_GetDirectory(const char* path);
char* File_GetName(const char* path);
char* File_GetExtension(const char* path);
const char* File_GetDrive(const char* path);
char* File_GetCurrentDirectory();
char* File_GetTempDirectory();
bool File_IsSeparatorAt(const char* path, int index);
char* File_RemoveTrailingSeparator(char* path);
bool File_CreateDirectory(char* path);
// Creates the directory of a file path with every missing parent; a path without a separator makes nothing.
bool File_CreateParentDirectory(const char* path);
void File_RemoveDirectory(const char* path);
char* File_GetEnvironmentVariable(const char* name);

// The clock counts microseconds of the monotonic clock from Clock_Init; it may be read from any thread.
void Clock_Init();
int64_t Clock_GetMicroseconds();
int64_t Clock_GetProcessStartTime();
void Clock_SleepMicroseconds(int64_t microseconds);
