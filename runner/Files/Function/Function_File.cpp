// Function_File: the file builtins' helpers (the parent-directory creation of a file path for now).
#include "Files/Function/Function_File.h"

#include <cstring>

#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"

// The path is cut at its last backslash or, when there is none, at its last slash.
bool File_CreateParentDirectory(const char* path)
{
    if (path == nullptr) return false;
    char* directory = File_GetDirectory(path);
    bool made = directory[0] != '\0' && File_CreateDirectory(directory);
    MemoryManager::Free(directory);
    return made;
}
