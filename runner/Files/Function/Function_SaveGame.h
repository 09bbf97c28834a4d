// Function_SaveGame: the saved-game builtins of the game group (game_load, game_save, game_save_buffer,
// game_load_buffer); the game group's table lists them in its own order.
#pragma once

#include "Files/Code/Code_Function.h"

BUILTIN(F_GameLoad);
BUILTIN(F_GameSave);
BUILTIN(F_GameSaveBuffer);
BUILTIN(F_GameLoadBuffer);
