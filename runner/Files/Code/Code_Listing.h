// Code_Listing: bytecode positions turned into text for people: source lines through a code object's debug
// information, and the instruction listing for traces.
#pragma once

#include <cstdint>

class VMBuffer;
struct tagIConsole;

// One entry of debug information: consecutive 8-byte entries, ascending by pc. The bytes may be unaligned,
// so entries are read only through the functions below.
struct SDebugEntry {
    int32_t pc;            // byte offset of an instruction
    int32_t sourceOffset;  // position in the code's source text
};

// The last entry whose pc is at most pc; null for no debug information or when the first entry lies beyond
// pc. Trailing bytes short of a whole entry are ignored.
const SDebugEntry* Code_FindDebugEntry(VMBuffer* debugInfo, int pc);
// The line number of the entry's source offset, counted from the nearest "#line name number" directive
// that follows a line feed, else from the text's start; -1 for a null entry. When outName is given and a
// directive is found, it receives a memory-manager copy of the directive's name (freed by the caller).
int Code_GetSourceLine(const SDebugEntry* entry, const char* source, char** outName);
// The source line holding the entry's source offset (a character offset), cut at 255 bytes, in one buffer
// that the next call overwrites; "<unknown source line>" for a null entry.
const char* Code_GetSourceLineText(const SDebugEntry* entry, const char* source);

// The mnemonic of an opcode, "unknown" for one that is not an instruction.
const char* Code_OpcodeName(uint8_t opcode);
// The suffix of a type nibble (".d", ".i", ...), "" for 7 to 14.
const char* Code_TypeSuffix(int type);
// Prints the listing line of the instruction at byte offset pc; returns the offset of the next one.
int Code_PrintInstruction(const uint8_t* code, int pc, tagIConsole* console);
// Prints every instruction of the buffer from offset 0.
void Code_PrintListing(VMBuffer* code, tagIConsole* console);
