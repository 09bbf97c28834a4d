// Run_Global: the run globals of the frame loop: the current room, the pending-room code, the pending
// instance lists, the chained-game flag and the switches the command line stores for other units.
#include "Files/Run/Run_Global.h"

CRoom* Run_Room = nullptr;
int32_t New_Room = -1;
bool Run_ChainedGame = false;
bool Run_ShowErrors = true;
bool Run_Headless = false;
bool Run_UseQuadClear = false;
bool Window_HasFocus = true;
bool Run_DebugMode = false;
bool Run_TraceFlag = false;
bool Run_InAWindow = false;
bool Run_UseSteam = false;

int32_t Run_EventType = 0;
int32_t Run_EventNumber = 0;
int32_t Run_EventObject = 0;
int32_t Run_EventAction = 0;

List<CInstance> Run_ChangedObjectList;
List<CInstance> Run_DepthChangedList;
List<CInstance> Run_ActivationList;

void Game_End()
{
    New_Room = -100;
}

void InitQVLFunctions()
{
}
