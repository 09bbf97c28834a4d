// Run_Global: the run globals of the frame loop: the current room, the pending-room code, the pending
// instance lists and the chained-game flag.
#include "Files/Run/Run_Global.h"

CRoom* Run_Room = nullptr;
int New_Room = -1;
bool Run_ChainedGame = false;

List<CInstance> Run_ChangedObjectList;
List<CInstance> Run_DepthChangedList;
List<CInstance> Run_ActivationList;

void Game_End()
{
    New_Room = -100;
}
