// Room_Main: the room table (one resource room and its name per room index), the ROOM chunk, the room
// order of the general header, and the lookups and run-time additions.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// Empties the room tables (second-pass start).
void Room_Init();
// The ROOM chunk {u32 count, count u32 room record offsets (0 = no room at that index)}. False, with a
// recorded data-file fault, when a record or one of its lists lies outside the file.
bool Room_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Compiles room and instance creation code given as text (only when the game runs from text); false
// after the first failed room creation code.
bool Room_Prepare();
// The byte offset of the room order {u32 count, count i32 room indices} in the general header of that
// data version. Versions above 14 are read as 14: the same tail fields, then the order.
uint32_t Room_OrderOffset(int version);
// Reads the room order from the general header at the place its own version byte gives (bytecodeVersion
// is not used); the header reader has checked that the order lies inside the header.
void Room_ReadOrder(const uint8_t* header, int bytecodeVersion);
// True when every entry of the room order names a loaded room; otherwise false with a recorded data-file
// fault naming the first entry that does not (a game cannot start or go on in a room that is not there).
bool Room_CheckOrder();
// New instances, resp. tiles, take ids above these.
void Room_SetLastInstanceID(int id);
void Room_SetLastTileID(int id);
int Room_GetLastInstanceID();
int Room_GetLastTileID();

// Deletes every room, empties the tables and clears the current room.
void Room_FreeAll();
// Room_FreeAll and the step counter to 0 (shut-down).
void Room_Shutdown();

// Number of table slots.
int Room_Count();
// The resource room of that index, null when none.
CRoom* Room_Get(int index);
bool Room_Exists(int index);
// "<undefined>" for a missing room.
const char* Room_GetName(int index);
// The lowest index whose room has exactly that name; -1 when none.
int Room_Find(const char* name);
// A new empty room named "__newroom<index>"; returns its index.
int Room_Add();
// A new room holding its own copy of the source's definition; -1 when the source does not exist.
int Room_Duplicate(int source);
// The room at index takes its own copy of the source's definition (its name stays); false when either
// room does not exist.
bool Room_Assign(int index, int source);

// The first and the last entry of the room order, -1 when the order is empty.
int Room_First();
int Room_Last();
// The neighbouring entry of the room order, -1 when none or when the room is not in the order.
int Room_Previous(int room);
int Room_Next(int room);

