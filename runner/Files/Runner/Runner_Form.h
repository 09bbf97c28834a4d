// Runner_Form: the loaded game's state that other subsystems ask for (the project name for now).
#pragma once

// The project name of the data file's general header: the folder name of the save area.
// "" until a data file has been loaded.
const char* Runner_GetProjectName();

// Keeps a copy of the project name (null or "" forgets it); the data-file loader calls it.
void Runner_SetProjectName(const char* name);

// ---- Seam until the data-file loader is built: the file is read whole and only its general header is
// looked at (to register the builtins); nothing is loaded into the registries. Replaced by the loader.
#include <cstdint>

// The data file in memory and its size.
extern uint8_t* g_GameFileData;
extern uint32_t g_GameFileSize;

// Reads the data file named by "-game"; without it the runner cannot go on and ends with status 1.
bool RunnerLoadGame();
// The first pass over the data file (the "Get Resolution" step).
void ProcessHeaderChunks(const uint8_t* data, uint32_t size);
// The graphics start-up once the window exists; false ends the start-up.
bool InitGraphicsAndTextures();
// The second pass: every registry from the data file.
bool LoadGameData();
// The preparation of extensions, constants, scripts, timelines, objects, rooms and sounds.
bool PrepareGame();
// Releases the data file and what the passes kept of it.
void FreeGameData();
// ---- end of seam
