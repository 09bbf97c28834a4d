// Code_Function: the builtin function table and the builtin that is being run.
#include "Files/Code/Code_Function.h"

// No builtin table exists yet, so no builtin is ever being run.
const char* Builtin_CurrentName()
{
    return "";
}
