// Runner_Form: the loaded game's state that other subsystems ask for (the project name for now).
#pragma once

// The project name of the data file's general header: the folder name of the save area.
// "" until a data file has been loaded.
const char* Runner_GetProjectName();

// Keeps a copy of the project name (null or "" forgets it); the data-file loader calls it.
void Runner_SetProjectName(const char* name);
