// Run_Global: the run globals of the frame loop: the current room, the pending-room code, the pending
// instance lists and the chained-game flag.
#pragma once

#include "Platform/List.h"

class CInstance;
class CRoom;

// The current live room; null while no room runs.
extern CRoom* Run_Room;
// The pending-room code: -1 nothing, -100 end the game, -200 restart, -300 load, -400 leave; 0 and above
// a room index.
extern int New_Room;
// Set while another game is chained to run after this one ("-exit").
extern bool Run_ChainedGame;

// Instances whose object changed this step and are not yet in their new object's lists.
extern List<CInstance> Run_ChangedObjectList;
// Instances whose depth changed this step.
extern List<CInstance> Run_DepthChangedList;
// Instances activated or deactivated this step.
extern List<CInstance> Run_ActivationList;

// Requests the end of the game: the pending room becomes -100, acted on after the current stage.
void Game_End();
