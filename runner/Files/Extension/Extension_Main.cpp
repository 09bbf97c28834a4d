// Extension_Main: extension packages and the lookup of their functions.
#include "Files/Extension/Extension_Main.h"

#include "Files/Code/Value.h"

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

// Seam: the chunk is accepted and no package is loaded until extensions are built.
bool Extension_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    (void)body;
    (void)length;
    (void)fileBase;
    return true;
}

bool Extension_Prepare()
{
    return true;
}

// ---- Seam until extensions are built.
bool Extension_CallInitFunctions()
{
    return true;
}

bool Extension_CallFinalFunctions()
{
    return true;
}

const char* Extension_GetFunctionName(int index)
{
    (void)index;
    return "";
}

int Extension_GetFunctionKind(int index)
{
    (void)index;
    return 0;
}

void Extension_CallNative(int index, int argc, Value* args, Value* result)
{
    (void)index;
    (void)argc;
    (void)args;
    (void)result;
}
// ---- end of seam

// ---- Seam until native library calls are built: no library can be opened, so no definition is made.
int DLL_Define(const char* library, const char* function, int callType, int argCount, const int* argTypes,
               bool resultIsString)
{
    (void)library;
    (void)function;
    (void)callType;
    (void)argCount;
    (void)argTypes;
    (void)resultIsString;
    return -1;
}

void DLL_Call(int id, int argCount, Value* args, Value* result)
{
    (void)id;
    (void)argCount;
    (void)args;
    Value_SetReal(result, 0.0);
}

void DLL_Free(const char* library)
{
    (void)library;
}
// ---- end of seam
