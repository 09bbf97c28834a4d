// Room_Main: the room table (rooms by index, their names and the room order) and the drawing of the
// current room.
#pragma once

class CRoom;

// ---- Seam until the room table is built: no rooms exist. Replaced by the room table's own.
int Room_Count();
CRoom* Room_Get(int index);
bool Room_Exists(int index);
// The first and the last entry of the room order, -1 when the order is empty.
int Room_First();
int Room_Last();
// The neighbouring entry of the room order, -1 when none.
int Room_Previous(int room);
int Room_Next(int room);
// Deletes every room and resets the step counter (shut-down).
void Room_Shutdown();
// Draws the current room.
void DrawRoom();
// ---- end of seam
