// Run_Room: the game's start and end, and the change from one room to the next.
#pragma once

// ---- Seam until game start and room changes are built. Replaced by their own.
// Starts the game at the first room of the room order; false when the game cannot start.
bool StartGame();
// Leaves the current room with the game-end events and deletes the live rooms.
void EndGame();
void Run_EnterRoom(int roomIndex, bool gameStart);
void Run_LeaveRoom(bool gameEnd);
void Run_ChangeRoom(int roomIndex);
// Deletes the persistent instances that wait to enter the next room (shut-down).
void Run_FreePersistentCarry();
// ---- end of seam
