// Debug_ReadCommands: the debugger's questions about the running game, each answered with one reply frame:
// the update, instances, watch expressions, the state, arrays, ds windows, buffers, pixels, the change of a
// ds entry, and batches of these.
#pragma once

#include <cstdint>

class IBuffer;
class kjSocket;
class SDebugRequest;
class VMBuffer;
struct Value;

// Builds and sends the reply frame of a read command (1, 7, 9, 10, 11, 12, 15, 16, 17 or 18). A request that
// ends before its fields do is refused with a console line and gets no reply.
void Debug_ProcessReadPacket(int command, kjSocket* socket, IBuffer* reply, const uint8_t* packet, int length);
// One read command: reads its payload from the request and appends its answer to the reply; an unknown
// command prints its line and reads and writes nothing.
void Debug_ReadCommand(int command, IBuffer* reply, SDebugRequest* request);
// Runs a watch's patched bytecode with error catching on; result "Unable to evaluate" on a runtime error
// or on code that fails the bytecode check.
void Debug_EvaluateWatch(VMBuffer* code, Value* result);
// The buffer-pool id of the request being read, -1 between requests.
int Debug_RequestBufferId();
