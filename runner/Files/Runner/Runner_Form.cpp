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

// ---- Seam until the data-file loader is built.
#include <cstdio>
#include <cstdlib>

#include "Files/Base/Common.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/GameOptions.h"
#include "Runner.h"

uint8_t* g_GameFileData = nullptr;
uint32_t g_GameFileSize = 0;

namespace {

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool RunnerLoadGame()
{
    const char* name = g_CommandLine.gameFile != nullptr ? g_CommandLine.gameFile : "";
    g_Console.Output("RunnerLoadGame: %s\n", name);
    int size = 0;
    void* data = name[0] != '\0' ? LoadSave_ReadFile(name, &size) : nullptr;
    g_Console.Output("Reading File %s\n", name);
    if (data == nullptr) {
        char text[1024];
        snprintf(text, sizeof text, "Unable to find game!!: %s", name);
        ShowMessage(text);
        if (!Run_ChainedGame) exit(1);
        Game_End();
        return false;
    }
    g_Console.Output("Loaded File %s(%d)\n", name, size);
    MemoryManager::Free(g_GameFileData);
    g_GameFileData = static_cast<uint8_t*>(data);
    g_GameFileSize = static_cast<uint32_t>(size);
    return false;
}

void ProcessHeaderChunks(const uint8_t* data, uint32_t size)
{
    if (data == nullptr || size < 8 || ReadU32(data + 4) != size - 8) return;
    uint32_t offset = 8;
    while (offset <= size - 8) {
        uint32_t length = ReadU32(data + offset + 4);
        if (length > size - offset - 8) return;
        if (memcmp(data + offset, "GEN8", 4) == 0) {
            g_Console.Output("Get Header Information\n");
            g_Console.Output("InitQVLFunctions\n");
            InitQVLFunctions();
        }
        offset += 8 + length;
    }
}

bool InitGraphicsAndTextures()
{
    g_Console.Output("GR_D3D_Init()\n");
    return Graphics::InitDisplay(nullptr, g_GameOptions.windowWidth, g_GameOptions.windowHeight,
                                 static_cast<int>(g_GameOptions.flags));
}

bool LoadGameData()
{
    g_Console.Output("LoadGameData()\n");
    return g_GameFileData != nullptr;
}

bool PrepareGame()
{
    g_Console.Output("Finished PrepareGame() \n");
    return true;
}

void FreeGameData()
{
    MemoryManager::Free(g_GameFileData);
    g_GameFileData = nullptr;
    g_GameFileSize = 0;
}
// ---- end of seam
