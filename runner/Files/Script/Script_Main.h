// Script_Main: the script registry: the game's named scripts and their code.
#pragma once

// The lowest index whose script has exactly that name; -1 when none.
int Script_Find(const char* name);
