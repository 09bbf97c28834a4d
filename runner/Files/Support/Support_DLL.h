// Support_DLL: functions of native shared libraries defined by name and signature, called with engine
// values and freed by library; the definition table and the call through libffi.
#pragma once

#include <cstdint>

struct Value;

constexpr int DLL_MAX_ARGS = 16;
// A function with more arguments than this takes reals only.
constexpr int DLL_MAX_MIXED_ARGS = 4;
constexpr int DLL_TYPE_REAL = 0;
constexpr int DLL_TYPE_STRING = 1;
constexpr int DLL_CALL_CDECL = 0;
constexpr int DLL_CALL_STDCALL = 1;
// Every library name and resolved path fits in a buffer of this size.
constexpr int DLL_PATH_SIZE = 1024;

struct SDLLCallShape;

// One defined function. Records live until the process ends; the handle becomes null when the library is
// freed.
struct SDLLDefinition {
    ~SDLLDefinition();

    char* libraryPath = nullptr;  // the path under which the library was opened
    void* libraryHandle = nullptr;
    char* functionName = nullptr;
    void* functionAddress = nullptr;
    int callType = DLL_CALL_CDECL;  // 1 stdcall; any other value is cdecl
    int argCount = 0;
    int argTypes[DLL_MAX_ARGS] = {};
    int resultType = DLL_TYPE_REAL;
    SDLLCallShape* shape = nullptr;  // the native call's description, built once at definition
};

// Defines a function and returns its id (its index in the table, from 0), or -1 when the signature breaks
// the limits, no library can be opened or the symbol is missing; nothing is added then.
int DLL_Define(const char* library, const char* function, int callType, int argCount, const int* argTypes,
               int resultType);
// Calls a definition with argCount values; the result is real 0 unless the call is made. Nothing is called
// for an unknown id, a count that differs from the definition's or a freed library (silently), nor for an
// argument whose kind does not fit its declared type (with a console line).
void DLL_Call(int id, int argCount, Value* args, Value* result);
// Closes the library of every definition stored under exactly that path.
void DLL_Free(const char* libraryPath);
void DLL_FreeAll();
// Resolves the name (save area, then bundle, then the name itself) into pathOut and returns a handle for
// it: the handle of the last definition under that path, or the library opened anew; null on failure,
// with a console line.
void* DLL_LoadLibrary(const char* name, char* pathOut, int pathOutSize);
// A function id of the builtin id space (extension functions from 500000) to the native extension call.
void DLL_CallExtension(int builtinId, int argCount, Value* args, Value* result);

int DLL_GetCount();
// The definition of an id, null outside the table.
const SDLLDefinition* DLL_GetDefinition(int id);

// The native call of a definition (Support_DLL.cpp): builds its shape, and runs it with the arguments
// already checked against the signature.
bool DLL_PrepareShape(SDLLDefinition* definition);
void DLL_FreeShape(SDLLDefinition* definition);
