// Run_Command: the requests to change the room or to end or restart the game, saving the window's
// picture, and extracting a zip archive into the save area.
#pragma once

// Each request is acted on by the frame after the current stage; the transition argument has no effect.
void Command_RoomGoto(int room, int transition);
void Command_RoomPrevious(int transition);
void Command_RoomNext(int transition);
void Command_RoomRestart(int transition);
void Command_GameEnd();
void Command_GameRestart();

// Writes the window's picture as a PNG file of that name in the save area.
void Command_ScreenSave(const char* fileName);

// Extracts every entry of the archive to "<destDir>/<entry name>" in the save area and returns the number
// of entries (0 when the archive cannot be opened). The first maxNames entries' target names are written
// into names, slots of nameSize bytes. An entry whose name would leave the target folder is not written.
int Command_Unzip(const char* archive, const char* destDir, int maxNames, int nameSize, char* names);

// The empty stage the step runs between the keyboard and the mouse stages.
void Run_InputStub();
