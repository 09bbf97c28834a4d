// Run_Global: the run globals of the frame loop and the switches the command line stores for other units.
#pragma once

#include <cstdint>

// The pending-room code: -1 nothing, -100 end, -200 restart, -300 load, -400 leave, else a room index.
extern int32_t New_Room;
// Set by "-intel": the back end's clear draws a quad instead of calling glClear.
extern bool Run_UseQuadClear;
// Set while the command line named a game to return to ("-exit").
extern bool Run_ChainedGame;
// The window-focus flag kept by the main loop's event pump: true at start, set on FocusIn, cleared on FocusOut.
extern bool Window_HasFocus;
