// Function_Data_Structures: the container builtins, their registration, and the services through which
// runner code builds result maps and drives queues and lists.
#pragma once

#include <cstdint>

class CDS_Map;
class CInstance;
struct Value;

// Registers the container builtins in their fixed order (start-up, "DS..").
void InitDsFunctions();

// Binds ds_grid_set and ds_grid_get to their checked routines (true) or to the release-mode ones that
// test neither the id nor the cell (false).
void SetDsGridAccessors(bool checked);

// The key of secure map files: a new 81-byte memory-manager text (80 lower-case hex digits) that the
// caller frees, built from the device identifier; null when there is none. Never printed or stored.
char* DsMapSecureKey();
// True when the first 80 characters of header are the key.
bool DsMapSecureKeyMatches(const char* header);


// The non-fatal report of a container id that names nothing: "Data structure with index does not exist.".
void Ds_ReportBadId();

// ---------------------------------------------------------------------------------------------------
// Result maps and queue services for runner code (main thread only)
// ---------------------------------------------------------------------------------------------------

// A new map of 4096 buckets holding count fields, each given as three arguments: const char* key,
// double real, const char* text. A non-null text is stored as a string (the real ignored), else the real;
// a key that repeats keeps its first value. Returns the new map's id.
int BuildDsMap(int count, ...);
// The map of a live id, null for any other id.
CDS_Map* DsMapGet(int id);
// Adds key -> value to the map of a live id; false when the key exists or the id names no map.
bool DsMapAddRealDirect(int id, const char* key, double value);
bool DsMapAddStringDirect(int id, const char* key, const char* value);
// Runs ds_map_destroy on the id (an empty slot is passed over silently).
void DestroyDsMap(int id);

// Queue wrappers over the queue builtins; a negative id stands for no queue and does nothing.
int CreateDsQueue();
// count pairs of (double real, const char* text), each enqueued as the text when non-null, else the real.
void EnqueueDsQueue(int id, int count, ...);
void DsQueueDequeue(int id, Value* result);
int DsQueueSize(int id);
void DsQueueClear(int id);

// Stack module operations: pushes values[1 ..] onto the stack named by values[0] (truncated), with the
// checks of ds_stack_push; pops the stack of an id (null when empty or after a bad-id report).
void DsStackPushArgs(int count, Value** values);
Value* DsStackPopValue(int id);

// Convenience operations: each runs the named builtin with its arguments as a script would.
int DsMapCreate();
void DsMapClear(int map);
void DsMapAddInt(int map, const char* key, int value);
void DsMapAddReal(int map, const char* key, double value);
void DsMapAddInt64(int map, const char* key, int64_t value);
void DsMapAddString(int map, const char* key, const char* value);
void DsMapAddPointer(int map, const char* key, void* value);
void DsMapAddList(int map, const char* key, int list);
int DsListCreate();
void DsListClear(int list);
void DsListAddInt(int list, int value);
void DsListAddInt64(int list, int64_t value);
void DsListAddReal(int list, double value);
void DsListAddString(int list, const char* value);
void DsListAddMap(int list, int map);
