// VorrimakM: the Linux platform layer's paths: the save-area prefix and the bundle prefix.
#include "Linux/VorrimakM.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"

static char* s_SavePrePend = nullptr;

// The save name becomes one folder under ~/.config: a name that could climb out of it is not used.
static bool IsPlainFolderName(const char* name)
{
    return strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr && strcmp(name, ".") != 0 &&
           strcmp(name, "..") != 0;
}

const char* Platform_GetSavePrePend()
{
    if (s_SavePrePend != nullptr) return s_SavePrePend;

    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        static bool s_Told = false;
        if (!s_Told) {
            g_Console.Output("HOME is not set: the save area cannot be made and nothing the game writes is saved\n");
            s_Told = true;
        }
        return "";
    }
    const char* saveName = Runner_GetProjectName();
    if (saveName[0] == '\0') return "";
    if (!IsPlainFolderName(saveName)) {
        static bool s_Told = false;
        if (!s_Told) {
            g_Console.Output("The save name \"%s\" is not a plain folder name: the save area cannot be made\n",
                             saveName);
            s_Told = true;
        }
        return "";
    }

    size_t size = strlen(home) + strlen(saveName) + sizeof("/.config///");
    s_SavePrePend = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, true));
    snprintf(s_SavePrePend, size, "%s/.config/%s//", home, saveName);
    // Creating the directory cuts the last "/" of the text, so the prefix ends in one slash.
    File_CreateDirectory(s_SavePrePend);
    g_Console.Output("SavePrePend %s \n", s_SavePrePend);
    return s_SavePrePend;
}

const char* Platform_GetAssetsPrePend()
{
    return "assets/";
}

void Platform_FreeSavePrePend()
{
    MemoryManager::Free(s_SavePrePend);
    s_SavePrePend = nullptr;
}
