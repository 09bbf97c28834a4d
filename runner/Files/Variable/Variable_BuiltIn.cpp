// Variable_BuiltIn: the runner's builtin variables (the working-directory prefix for now).
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstring>

#include "Platform/MemoryManager.h"

static char* s_WorkingDirectory = nullptr;

const char* Variable_GetWorkingDirectory()
{
    return s_WorkingDirectory;
}

void SetDefaultWorkingDirectory()
{
    if (s_WorkingDirectory != nullptr) return;
    static const char kDefault[] = "assets/";
    s_WorkingDirectory = static_cast<char*>(MemoryManager::Alloc(sizeof(kDefault), __FILE__, __LINE__, true));
    memcpy(s_WorkingDirectory, kDefault, sizeof(kDefault));
}

void Variable_FreeWorkingDirectory()
{
    MemoryManager::Free(s_WorkingDirectory);
    s_WorkingDirectory = nullptr;
}
