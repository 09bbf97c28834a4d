// Runner_Form: the loaded game's state that other subsystems ask for (the project name and the string table for now).
#pragma once

#include <cstdint>

// The project name of the data file's general header: the folder name of the save area.
// "" until a data file has been loaded.
const char* Runner_GetProjectName();

// Keeps a copy of the project name (null or "" forgets it); the data-file loader calls it.
void Runner_SetProjectName(const char* name);

// Binds the data file's string table: count file offsets (0 for no entry) into the loaded file, each the
// position of a 32-bit length followed by the text. A null file forgets the table.
void DataFile_SetStringTable(const uint8_t* file, uint32_t fileSize, const uint8_t* offsets, int32_t count);
// The text of string entry index; null for an index outside the table, an empty entry or an entry whose
// text would reach past the end of the file.
const char* DataFile_GetString(int32_t index);
