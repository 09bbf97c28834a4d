// Extension_Main: extension packages and the lookup of their functions.
#pragma once

// The extension id of the function of that name, or -1.
int Extension_FindFunctionId(const char* name);
// The argument count of the extension function with that id, or -100 when no package has it.
int Extension_GetFunctionArgCount(int id);
