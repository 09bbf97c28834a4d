// Run_Room: the game's start and end, and the change from one room to the next.
#include "Files/Run/Run_Room.h"

#include "Files/Base/Common.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"

// ---- Seam until game start and room changes are built: a game whose room order is empty has nothing
// to play, so it ends in its first frame.
bool StartGame()
{
    g_Console.Output("StartGame()\n");
    Run_Score = 0;
    Run_Lives = -1;
    Run_CursorSprite = -1;
    Run_TransitionKind = 0;
    int first = Room_First();
    if (first >= 0)
        Run_EnterRoom(first, true);
    else
        New_Room = -100;
    g_Console.Output("StartGame() - DONE\n");
    g_Console.Output("MemoryManager allocated: %d\n", MemoryManager::BytesInUse());
    return true;
}

void EndGame()
{
    Run_LeaveRoom(true);
}

void Run_EnterRoom(int roomIndex, bool)
{
    New_Room = -1;
    Run_RoomIndex = roomIndex;
}

void Run_LeaveRoom(bool)
{
    Run_SetRoom(nullptr);
}

void Run_ChangeRoom(int roomIndex)
{
    Run_LeaveRoom(false);
    Run_EnterRoom(roomIndex, false);
}

void Run_FreePersistentCarry() {}
// ---- end of seam
