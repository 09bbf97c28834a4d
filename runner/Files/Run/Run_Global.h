// Run_Global: the run globals of the frame loop: the current room, the pending-room code, the pending
// instance lists, the chained-game flag and the switches the command line stores for other units.
#pragma once

#include <cstdint>

#include "Platform/List.h"

class CInstance;
class CRoom;

// The current live room; null while no room runs.
extern CRoom* Run_Room;
// The pending-room code: -1 nothing, -100 end the game, -200 restart, -300 load, -400 leave; 0 and above
// a room index.
extern int32_t New_Room;
// Set while another game is chained to run after this one ("-exit").
extern bool Run_ChainedGame;
// Error dialogs are shown; "-noerrors" clears it (which also stops the error report's variable dumps).
extern bool Run_ShowErrors;
// Set by "-headless": no error dialog is ever shown.
extern bool Run_Headless;
// Set by "-intel": the back end's clear draws a quad instead of calling glClear.
extern bool Run_UseQuadClear;
// Debug mode ("-debug", or "Debug" in options.ini) and the trace flag ("-trace", or "Trace").
extern bool Run_DebugMode;
extern bool Run_TraceFlag;
// "-inawindow": the full-screen option of the game is forced off.
extern bool Run_InAWindow;
// "-steam": the store platform is on.
extern bool Run_UseSteam;
// The window-focus flag kept by the main loop's event pump: true at start, set on FocusIn, cleared on FocusOut.
extern bool Window_HasFocus;

// The event being performed, as event_type, event_number, event_object and event_action read them: for a
// time-line moment the type is 100000, the number the moment's step and the object the time-line index.
// Nothing writes the action index, so it stays 0.
extern int32_t Run_EventType;
extern int32_t Run_EventNumber;
extern int32_t Run_EventObject;
extern int32_t Run_EventAction;

// Instances whose object changed this step and are not yet in their new object's lists.
extern List<CInstance> Run_ChangedObjectList;
// Instances whose depth changed this step.
extern List<CInstance> Run_DepthChangedList;
// Instances activated or deactivated this step.
extern List<CInstance> Run_ActivationList;

// Requests the end of the game: the pending room becomes -100, acted on after the current stage.
void Game_End();

// Registers every builtin group in its fixed order (the data file's first pass calls it when it meets the
// general header). The groups are registered by their own units as they are built; none is listed yet.
void InitQVLFunctions();
