// Run_Global: the run globals of the frame loop and the switches the command line stores for other units.
#include "Files/Run/Run_Global.h"

int32_t New_Room = -1;
bool Run_UseQuadClear = false;
bool Run_ChainedGame = false;
bool Window_HasFocus = true;
