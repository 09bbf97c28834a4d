// Runner_Form: the loaded game's state that other subsystems ask for (the project name for now).
#include "Files/Runner/Runner_Form.h"

#include <cstring>

#include "Platform/MemoryManager.h"

static char* s_ProjectName = nullptr;

const char* Runner_GetProjectName()
{
    return s_ProjectName != nullptr ? s_ProjectName : "";
}

void Runner_SetProjectName(const char* name)
{
    MemoryManager::Free(s_ProjectName);
    s_ProjectName = nullptr;
    if (name == nullptr || name[0] == '\0') return;
    size_t length = strlen(name);
    s_ProjectName = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), __FILE__, __LINE__, true));
    memcpy(s_ProjectName, name, length);
}
