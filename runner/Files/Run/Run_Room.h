// Run_Room: the game's start and end, and the change from one room to the next with the persistent
// instances and persistent rooms.
#pragma once

class CRoom;

// Starts the game at the first room of the room order; false when an extension's initialisation failed
// (no room is entered). An empty room order has nothing to play: the game ends in its first frame.
bool StartGame();
// Leaves the current room with the game-end events and deletes every live room.
void EndGame();
// Makes the room current: a kept persistent room as it was left, otherwise a new live room built from
// the room resource; then the carried persistent instances, the create events and creation codes of a
// new room, Game Start (gameStart), the room's creation code and Room Start.
void Run_EnterRoom(int roomIndex, bool gameStart);
// Whether Run_EnterRoom can enter a room of that index; an index far past the room table ends the game
// instead (only damaged data names one).
bool Run_RoomIndexEnterable(int roomIndex);
// Room End (and Game End with gameEnd) on every instance; the persistent instances leave as copies in
// the carry list; the room is kept when it is persistent, else deleted.
void Run_LeaveRoom(bool gameEnd);
void Run_ChangeRoom(int roomIndex);
// Deletes the persistent instances that wait to enter the next room (shut-down).
void Run_FreePersistentCarry();
// The live room of that index (a kept persistent room, or the current one); null when none.
CRoom* Run_GetLiveRoom(int roomIndex);
// The number of slots of the live-room table (one per room index).
int Run_GetLiveRoomCount();
// Deletes every live room (the current one too, which stops being current) and takes over rooms, a
// memory-manager block of count slots, as the new table (a saved game being loaded).
void Run_ReplaceLiveRooms(CRoom** rooms, int count);
