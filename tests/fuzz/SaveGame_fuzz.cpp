// SaveGame_fuzz: libFuzzer target over the saved-game reader: the input is queued as a saved game and
// applied to a small running game (two objects, two rooms, a compiled-mode link block with instance and
// global slots). A refused load changes nothing; an applied one, saved again, must load again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Global.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

SGameLinkVariable s_Story{"fz_story", 0};
SGameLinkVariable* s_Variables[] = {&s_Story, nullptr};
SGameLink s_Link;

// The small game: object and room resources, room 0 live and current.
void MakeWorld()
{
    s_Link.instanceVariableCount = 2;
    s_Link.globalCount = 1;
    s_Link.variables = s_Variables;
    Code_GameLink = &s_Link;
    GameLink_AllocGlobals();
    GameLink_Bind();
    Variable_Init();
    IO_Init();
    Object_Init();
    Object_Add();
    Object_Add();
    Room_Init();
    Room_Add();
    Room_Add();
    auto** rooms = static_cast<CRoom**>(MemoryManager::Alloc(2 * sizeof(CRoom*), __FILE__, __LINE__, true));
    rooms[0] = new CRoom();
    rooms[0]->CreateFromRoom(Room_Get(0), false);
    Run_ReplaceLiveRooms(rooms, 2);
    Run_RoomIndex = 0;
    Run_SetRoom(rooms[0]);
}

// Before the process's static storage goes, so that the leak check finds nothing of the world left.
void FreeWorld()
{
    Run_SetRoom(nullptr);
    Run_ReplaceLiveRooms(nullptr, 0);
    Object_FreeAll();
    Room_FreeAll();
    BufferPool_FreeAll();
    IO_End();
    Variable_Shutdown();
    Code_FreeTables();
}

// Queues a copy of the bytes and applies it.
bool Apply(const uint8_t* data, size_t size)
{
    int id = BufferPool_Create(int(size), BUFFER_FIXED, 1);
    if (size > 0) std::memcpy(BufferPool_Get(id)->GetData(), data, size);
    GameLoad_QueueBuffer(id);
    bool applied = GameLoad_ApplyQueued();
    BufferPool_Delete(id);
    return applied;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MakeWorld();
    atexit(FreeWorld);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x40000) return 0;
    if (Code_GameLink != &s_Link) MakeWorld();
    if (!Apply(data, size)) return 0;
    int id = BufferPool_Create(1024, BUFFER_GROW, 1);
    GameSave_ToBuffer(id);
    IBuffer* saved = BufferPool_Get(id);
    if (!Apply(saved->GetData(), size_t(saved->GetPosition()))) abort();
    BufferPool_Delete(id);
    return 0;
}
