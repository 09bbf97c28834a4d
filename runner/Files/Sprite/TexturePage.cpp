// TexturePage: the texture-page entry record and the checked handles under which entries are handed out.
#include "Files/Sprite/TexturePage.h"

#include "Platform/MemoryManager.h"

namespace {

STexturePageEntry** s_Entries = nullptr;
int s_Count = 0;

}  // namespace

int TPE_GetHandle(STexturePageEntry* entry)
{
    if (entry == nullptr) return -1;
    int free = -1;
    for (int i = 0; i < s_Count; i++) {
        if (s_Entries[i] == entry) return TPE_HANDLE_BASE + i;
        if (s_Entries[i] == nullptr && free < 0) free = i;
    }
    if (free < 0) {
        free = s_Count++;
        MemoryManager::ReAllocTyped(&s_Entries, sizeof(STexturePageEntry*) * s_Count, __FILE__, __LINE__);
    }
    s_Entries[free] = entry;
    return TPE_HANDLE_BASE + free;
}

STexturePageEntry* TPE_FromHandle(int handle)
{
    if (handle < TPE_HANDLE_BASE || handle - TPE_HANDLE_BASE >= s_Count) return nullptr;
    return s_Entries[handle - TPE_HANDLE_BASE];
}

void TPE_Forget(STexturePageEntry* entry)
{
    for (int i = 0; i < s_Count; i++)
        if (s_Entries[i] == entry) s_Entries[i] = nullptr;
}
