// Extension_Main: extension packages and the lookup of their functions.
#pragma once

#include <cstdint>

struct Value;

// The extension id of the function of that name, or -1.
int Extension_FindFunctionId(const char* name);
// The argument count of the extension function with that id, or -100 when no package has it.
int Extension_GetFunctionArgCount(int id);

// The EXTN chunk.
bool Extension_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase);
// Prepares the extension packages (game preparation); false on failure.
bool Extension_Prepare();

// ---- Seam until extensions are built: no package has functions to call. Replaced by their own.
// Calls every package's initialisation function (game start), resp. final function (game end); false
// when one fails.
bool Extension_CallInitFunctions();
bool Extension_CallFinalFunctions();
// Runs extension function index with argc arguments: native functions write their answer into result;
// functions of other kinds, and an index that names nothing, leave result unchanged.
void Extension_CallNative(int index, int argc, Value* args, Value* result);
// The name of extension function index ("" when none) and its kind (0 native; no package is loaded, so
// every index reads as native).
const char* Extension_GetFunctionName(int index);
int Extension_GetFunctionKind(int index);
// ---- end of seam

// ---- Seam until native library calls are built. Replaced by their own.
// Defines a function of a native library with up to 16 arguments (types 0 real, 1 string); the id of the
// definition, -1 when it cannot be made.
int DLL_Define(const char* library, const char* function, int callType, int argCount, const int* argTypes,
               bool resultIsString);
// Sets the result to real 0, then calls the definition when the id is valid and the count matches.
void DLL_Call(int id, int argCount, Value* args, Value* result);
// Closes the library.
void DLL_Free(const char* library);
// ---- end of seam
