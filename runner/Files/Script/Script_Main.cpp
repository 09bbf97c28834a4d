// Script_Main: the script registry: the game's named scripts and their code.
#include "Files/Script/Script_Main.h"

// The registry is not loaded yet: no script exists.
int Script_Find(const char* name)
{
    (void)name;
    return -1;
}

CScript* Script_Get(int index)
{
    (void)index;
    return nullptr;
}
