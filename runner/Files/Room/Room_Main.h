// Room_Main: the room registry and the room order (seam: empty until the rooms are built).
#pragma once

#include <cstdint>

// Empties the room tables (second-pass start).
void Room_Init();
// The ROOM chunk.
bool Room_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Compiles room code given as text; true.
bool Room_Prepare();
// Reads the room order {u32 count, count u32 room indices} from the general header at the place that
// the bytecode version gives; the header reader has checked that the order lies inside the header.
void Room_ReadOrder(const uint8_t* header, int bytecodeVersion);
// New instances, resp. tiles, take ids above these.
void Room_SetLastInstanceID(int id);
void Room_SetLastTileID(int id);
int Room_GetLastInstanceID();
int Room_GetLastTileID();
// current room.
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
