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
