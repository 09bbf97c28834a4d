// Runner_Data: the loaded-game state that the chunk loaders read: the data file image and the general
// header's format (bytecode) version.
#pragma once

#include <cstdint>

// The data file in memory: its first byte and its size; null and 0 before a file is loaded.
extern const uint8_t* Data_FileBase;
extern uint32_t Data_FileSize;
// The second byte of the general header: gates the object record's physics block and other fields.
extern int32_t Data_FormatVersion;
