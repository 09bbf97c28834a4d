// Extension_Main: extension packages and the lookup of their functions.
#include "Files/Extension/Extension_Main.h"

// No package is loaded yet, so no extension function exists.
int Extension_FindFunctionId(const char* name)
{
    (void)name;
    return -1;
}

int Extension_GetFunctionArgCount(int id)
{
    (void)id;
    return -100;
}
