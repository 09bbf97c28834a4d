// Runner_Data: the loaded-game state that the chunk loaders read: the data file image and the general
// header's format (bytecode) version.
#include "Files/Runner/Runner_Data.h"

const uint8_t* Data_FileBase = nullptr;
uint32_t Data_FileSize = 0;
int32_t Data_FormatVersion = 0;
