// Run_Global: the run globals of the frame loop: the current room, the pending-room code, the pending
// instance lists, the score and caption globals, and their start values for every pass.
#pragma once

#include <cstdint>

#include "Files/Code/Code_GameLink.h"
#include "Platform/List.h"

class CInstance;
class CRoom;

// The current live room; null while no room runs.
extern CRoom* Run_Room;
// The index of the current room.
extern int32_t Run_RoomIndex;
// The pending-room code: -1 nothing, -100 end the game, -200 restart, -400 leave; 0 and above a room index.
extern int32_t New_Room;
// Set while the game runs; the main loop pumps events and runs frames only then.
extern bool Run_IsRunning;
// Set while the remote debugger holds the game: frames go on without a step.
extern bool Run_Paused;
// Set while another game is chained to run after this one ("-exit").
extern bool Run_ChainedGame;
// Set by "-intel": the back end's clear draws a quad instead of calling glClear.
extern bool Run_UseQuadClear;
// The window-focus flag kept by the main loop's event pump: true at start, set on FocusIn, cleared on FocusOut.
extern bool Window_HasFocus;

// Instances whose object changed this step and are not yet in their new object's lists.
extern List<CInstance> Run_ChangedObjectList;
// Instances whose depth changed this step.
extern List<CInstance> Run_DepthChangedList;
// Instances activated or deactivated this step.
extern List<CInstance> Run_ActivationList;

// The globals the builtin variables of the same names expose.
extern int32_t Run_TransitionKind;
extern int32_t Run_Score;
extern bool Run_ShowScore;
extern bool Run_ShowScoreSet;  // the game wrote show_score (or set the caption)
extern char* Run_CaptionScore;
extern int32_t Run_Lives;
extern bool Run_ShowLives;
extern char* Run_CaptionLives;
extern double Run_Health;
extern bool Run_ShowHealth;
extern char* Run_CaptionHealth;
extern int32_t Run_ViewCurrent;
extern int32_t Run_CursorSprite;
extern int32_t Run_CursorImage;
extern bool Run_DrawEvents;  // draw_enable_drawevent: when off the room is not drawn and frames not shown
extern int32_t Run_GameId;
// The pending saved-game file name (a memory-manager text or null).
extern char* Run_PendingLoadFile;

// The application surface's state.
constexpr int32_t APPLICATION_SURFACE_ID = int32_t(0xFEEEDEAD);
struct SApplicationSurface {
    int32_t id;
    int32_t width, height;
    bool autoDraw;
    int32_t pendingWidth, pendingHeight;
    bool resizePending;
    int32_t targetPushed;
    bool enabled;                       // application_surface_enable
    int32_t savedWidth, savedHeight;    // the size it takes when enabled again (-1: the window's)
};
extern SApplicationSurface Run_ApplicationSurface;

// Gives every run global its start value (pre-initialisation of every pass).
void Run_InitGlobals();
// Frees the caption texts, the pending saved-game name, the game file name and the working-directory
// text, and resets the game id and the application surface (end of every pass).
void Run_FreeGlobals();
// Makes the room current.
void Run_SetRoom(CRoom* room);

// Requests the end of the game: the pending room becomes -100, acted on after the current stage.
// Game_End: a direct entry declared in Code_GameLink.h.

