// Debug_Values: how the debugger's replies carry values, variable lists, instances, the instance list and
// windows of ds containers and arrays, and the change of one ds entry on the client's behalf.
#pragma once

#include <cstdint>

#include "Files/Code/Value.h"

class CInstance;
class CVariableList;
class IBuffer;

// ds kinds as the client names them.
constexpr int DEBUG_DS_LIST = 0;
constexpr int DEBUG_DS_MAP = 1;
constexpr int DEBUG_DS_STACK = 2;
constexpr int DEBUG_DS_QUEUE = 3;
constexpr int DEBUG_DS_PRIORITY = 4;
constexpr int DEBUG_DS_GRID = 5;

void GetDebugValue(const Value* value, IBuffer* reply);
void GetDebugVariables(IBuffer* reply, const CVariableList* list, bool include);
void GetDebugInstance(IBuffer* reply, CInstance* instance);
void GetDebugInstanceList(IBuffer* reply, bool include);
void GetDSCounts(IBuffer* reply);
// The window header: total, then the count sent from *start (a negative start: all of a small container).
int GetDSRange(IBuffer* reply, int total, int* start);
void GetDSList(IBuffer* reply, int id, int start);
void GetDSMap(IBuffer* reply, int id, int start);
void GetDSStack(IBuffer* reply, int id, int start);
void GetDSQueue(IBuffer* reply, int id, int start);
void GetDSPriority(IBuffer* reply, int id, int start);
void GetDSGrid(IBuffer* reply, int id, int start);
bool SetDSList(int id, int index, const Value* value);
bool SetDSMap(int id, int index, const Value* value);
bool SetDSStack(int id, int index, const Value* value);
bool SetDSQueue(int id, int index, const Value* value);
bool SetDSPriority(int id, int index, const Value* value);
bool SetDSGrid(int id, int x, int y, const Value* value);

// Array handles. An array sent to the client is held (a reference kept) so that its handle stays a live
// array when the client sends it back; the link holds the last DEBUG_HELD_ARRAYS arrays it sent and lets
// them go when the client leaves. A handle that names no held array names nothing.
constexpr int DEBUG_HELD_ARRAYS = 1024;
ValueArray* Debug_FindHeldArray(uint64_t handle);
void Debug_ReleaseHeldArrays();
// The array window of one requested array (the handle as received, its rows from first, at most 10).
void Debug_WriteArrayWindow(IBuffer* reply, uint64_t handle, int first);
