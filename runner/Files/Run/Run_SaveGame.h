// Run_SaveGame: saved games written to and read from files and buffers.
#pragma once

// ---- Seam until saved games are built: nothing is written and no load is queued. Replaced by its own.
// Writes a saved game to the file in the save area (game_save, action_save_game).
void GameSave_ToFile(const char* name);
// Queues the load of a saved game from the file for the start of the next step (game_load, action_load_game).
void GameLoad_FromFile(const char* name);
// ---- end of seam
