// DebugFile: the debug-information file beside the data file: line tables and source texts of the code
// entries, and the names of the room instances that carry creation code.
#pragma once

#include <cstdint>

// Reads the debug file in memory (kept by the caller until DebugFile_Clear). A file whose length field
// is wrong leaves every list empty; a damaged list is reported on the console and left out. True.
bool DebugFile_Load(const uint8_t* data, uint32_t size);
// Chunk readers: (chunk body, length, debug file base).
bool DBGI_Load(const uint8_t* body, uint32_t length, const uint8_t* debugBase);
bool DebugSCPT_Load(const uint8_t* body, uint32_t length, const uint8_t* debugBase);
bool INST_Load(const uint8_t* body, uint32_t length, const uint8_t* debugBase);

// The line table of code entry k: its words ({bytecode offset, source offset} pairs), with the word
// count in *wordCount; null when there is none.
const uint8_t* DebugFile_GetLineTable(int k, uint32_t* wordCount);
// The source text of code entry k, null when there is none.
const char* DebugFile_GetSource(int k);
// The name of the i-th room instance with creation code, null when there is none.
const char* DebugFile_GetInstanceName(int i);
int DebugFile_GetInstanceCount();
// Forgets every list (the data itself belongs to the loaded game).
void DebugFile_Clear();
