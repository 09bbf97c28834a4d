// Run_Global: the run globals of the frame loop: the current room, the pending-room code, the pending
// instance lists, the score and caption globals, and their start values for every pass.
#include "Files/Run/Run_Global.h"

#include <cstring>

#include "Files/Run/Run_CommandLine.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

// Holds the state the frame loop shares with the code it runs, as plain globals with no locking.
// Run_InitGlobals restores the per-game values but leaves the room, New_Room and the pending lists
// alone, while Run_FreeGlobals releases the owned strings.
CRoom* Run_Room = nullptr;
int32_t Run_RoomIndex = 0;
// -1 means nothing is pending, and any other value cuts the step short after the current stage.
// Run_Frame then enters room 0 or above, restarts on -200 and stops running on -100 or -400.
int32_t New_Room = -1;
bool Run_IsRunning = false;
bool Run_Paused = false;
bool Run_ChainedGame = false;
bool Run_UseQuadClear = false;
bool Window_HasFocus = true;


// UpdateActiveLists drains these three after each stage, in this order, so stages queue changes
// instead of altering the active list mid-walk.
List<CInstance> Run_ChangedObjectList;
List<CInstance> Run_DepthChangedList;
List<CInstance> Run_ActivationList;

int32_t Run_TransitionKind = 0;
int32_t Run_Score = 0;
bool Run_ShowScore = true;
bool Run_ShowScoreSet = false;
char* Run_CaptionScore = nullptr;
int32_t Run_Lives = -1;
bool Run_ShowLives = false;
char* Run_CaptionLives = nullptr;
double Run_Health = 100.0;
bool Run_ShowHealth = false;
char* Run_CaptionHealth = nullptr;
int32_t Run_ViewCurrent = 0;
int32_t Run_CursorSprite = -1;
int32_t Run_CursorImage = 0;
bool Run_DrawEvents = true;
int32_t Run_GameId = 0;
char* Run_PendingLoadFile = nullptr;
SApplicationSurface Run_ApplicationSurface;

namespace {

void FreeText(char** text)
{
    // Clearing the pointer afterwards keeps a later reset from freeing the same block twice.
    MemoryManager::Free(*text);
    *text = nullptr;
}

void ResetApplicationSurface()
{
    Run_ApplicationSurface = SApplicationSurface{APPLICATION_SURFACE_ID, -1, -1, true, -1, -1, false, 0, true, -1, -1};
}

}  // namespace

void Run_InitGlobals()
{
    Run_IsRunning = false;
    Run_Paused = false;
    Run_TransitionKind = 0;
    Run_Score = 0;
    Run_ShowScore = true;
    Run_ShowScoreSet = false;
    FreeText(&Run_CaptionScore);
    Run_Lives = -1;
    Run_ShowLives = false;
    FreeText(&Run_CaptionLives);
    Run_Health = 100.0;
    Run_ShowHealth = false;
    FreeText(&Run_CaptionHealth);
    static const char s_Health[] = "Health: ";
    // FreeText later releases this caption, so it must be a heap copy, not the literal; sizeof
    // counts the terminator, giving 9 bytes for 8 characters.
    Run_CaptionHealth = static_cast<char*>(MemoryManager::Alloc(sizeof s_Health, __FILE__, __LINE__, false));
    memcpy(Run_CaptionHealth, s_Health, sizeof s_Health);
    Run_ViewCurrent = 0;
    Run_CursorSprite = -1;
    Run_CursorImage = 0;
    Run_DrawEvents = true;
    Run_GameId = 0;
    ResetApplicationSurface();
}

void Run_FreeGlobals()
{
    FreeText(&Run_CaptionScore);
    FreeText(&Run_CaptionLives);
    FreeText(&Run_CaptionHealth);
    FreeText(&Run_PendingLoadFile);
    FreeText(&g_CommandLine.gameFile);
    Variable_FreeWorkingDirectory();
    Run_GameId = 0;
    ResetApplicationSurface();
}

void Run_SetRoom(CRoom* room)
{
    Run_Room = room;
}

void Game_End()
{
    // Nothing stops here: the running stage finishes first, and Run_Frame clears Run_IsRunning
    // afterwards.
    New_Room = -100;
}

