// Run_SaveGame: saved games written to and read from files and buffers.
#include "Files/Run/Run_SaveGame.h"

// ---- Seam until saved games are built.
void GameSave_ToFile(const char*) {}
void GameLoad_FromFile(const char*) {}
// ---- end of seam
