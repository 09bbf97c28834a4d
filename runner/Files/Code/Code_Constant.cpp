// Code_Constant: the constants of the run-time compiler (seam: none defined until the compiler is built).
#include "Files/Code/Code_Constant.h"

bool Code_Constant_Prepare()
{
    return true;
}

Value* Code_Constant_Find(const char* name)
{
    (void)name;
    return nullptr;
}
