// Path_Main: the path table: paths by index (slots never reused) with their names, and the PATH chunk.
#pragma once

#include <cstdint>

class CPath;
class MemoryStream;

// Empties the path table: at shut-down (Path_FreeAll), before a load (Path_Init), and once at the
// runner's pre-initialisation, which leaves it with no slots (Path_InitTable).
void Path_FreeAll();
void Path_Init();
void Path_InitTable();
// The PATH chunk: {count, count record offsets}; false with the damage recorded when a record is
// damaged (outside the file, or a point count that is negative or does not fit).
bool Path_LoadChunk(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// The stream form of the table: version 420 (rows inline) or 800 (each row a compressed block), the slot
// count, then per slot an exists flag and, when set, the name and the path's stream record. The table is
// emptied first; false for another version, a count or block the stream cannot hold, or a path record
// that is refused, with the slots read so far kept.
bool Path_LoadFromStream(MemoryStream* stream);
bool Path_Exists(int index);
// The slot's path, null for an empty slot or an index out of range.
CPath* Path_Get(int index);
// The path's name ("" for a recreated path without one); "<undefined>" when the slot holds no path.
const char* Path_GetName(int index);
// The lowest index whose path has exactly this name; -1 when none.
int Path_Find(const char* name);
int Path_Count();
// A new empty path in a new slot named "__newpath" and its index.
int Path_Add();
// A copy of the source in a new slot; -1 when the source does not exist.
int Path_Duplicate(int source);
// The source copied into the destination slot (a new path when it is empty); false when either is not
// valid, and with a report when they are the same.
bool Path_Assign(int dest, int source);
bool Path_Delete(int index);
