// GameOptions: the game's window options from the data file's header and from options.ini.
#include "Files/Runner/GameOptions.h"

#include <cstring>

#include "Platform/MemoryManager.h"

SGameOptions g_GameOptions;

void GameOptions_SetIniDisplayName(const char* name)
{
    MemoryManager::Free(g_GameOptions.iniDisplayName);
    g_GameOptions.iniDisplayName = nullptr;
    if (name == nullptr) return;
    uint32_t length = static_cast<uint32_t>(std::strlen(name));
    g_GameOptions.iniDisplayName = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(g_GameOptions.iniDisplayName, name, length + 1);
}
