// Debug_GameData: the game structure packet that maps the running bytecode back to the game (code units,
// objects and their events, scripts, names, room creation code, timelines), and the lookup of the loaded
// code that breakpoint addresses must lie in.
#pragma once

#include <cstdint>

class CCode;
class IBuffer;
class kjSocket;

// Command 2: builds the packet in the client's reply buffer and sends it as one frame.
void Debug_SendGameStructure(kjSocket* socket, IBuffer* reply);
void Debug_WriteCode(IBuffer* reply);
void Debug_WriteObjects(IBuffer* reply);
void Debug_WriteScripts(IBuffer* reply);
void Debug_WriteNames(IBuffer* reply);
void Debug_WriteRoomCode(IBuffer* reply);
void Debug_WriteTimeLines(IBuffer* reply);
// A u32 byte count, the bytes, then zero bytes up to the next multiple of 4.
void Debug_WriteBytes(IBuffer* reply, const uint8_t* bytes, int count);

// Calls fn for every code unit that holds bytecode: the runner's list of code units, then the code of
// events, scripts, rooms and timeline moments that is not in that list (code compiled from text).
void Debug_ForEachCode(void (*fn)(CCode* code, void* argument), void* argument);
// The code handle of a code unit: the address of its bytecode's first byte (0 without bytecode).
uint64_t Debug_CodeHandle(const CCode* code);
// The instruction word at a breakpoint address (a code handle plus a byte offset), or null when the address
// is not the start of an instruction of loaded bytecode.
uint8_t* Debug_FindInstruction(uint64_t address);
