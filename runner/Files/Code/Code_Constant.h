// Code_Constant: the named constants of the run-time compiler: the built-in names, the platform's, and the
// game's own from the data file, with the lookup that also knows the game's resource names.
#pragma once

#include <cstdint>

#include "Files/Code/Value.h"

// Appends one constant (the value copied by kind); a later entry shadows an earlier one of the same name.
void Code_Constant_Add(const char* name, const Value* value);
void Code_Constant_AddReal(const char* name, double value);
void Code_Constant_AddString(const char* name, const char* text);
// The newest constant whose name equals name ignoring case, or null.
Value* Code_Constant_Find(const char* name);
// A resource's index (objects, sprites, sounds, backgrounds, paths, fonts, timelines, scripts, rooms, in
// that order) or else the newest constant of exactly that name; false (out real -1) when neither.
bool Code_Constant_Lookup(const char* name, Value* out);
// The shader registry's name lookup, which it installs here (it lies above the constants); the lookup asks
// it after the other resources.
extern int (*Code_Constant_FindShader)(const char* name);
bool Code_Constant_IsValidName(const char* name);
// Registers a constant of the game: the trimmed name with the value of its text; false with a message
// when the name is not valid.
bool Code_Constant_Define(const char* name, const char* valueText);
// Defines every constant of the game options in order; false at the first failure.
bool Code_Constant_Prepare();
// Compiles and runs a constant text as an expression; false when it does not compile or fails to run.
bool Code_Constant_Evaluate(const char* text, Value* result);
// Registers the built-in constants (pre-initialisation, before the game's options are read) and empties
// the table (shut-down).
void Code_Constant_Init();
// A game that switches external calls off has no calling-convention constants: once its header is read,
// dll_cdecl and dll_stdcall leave the table and the rest keep their order.
void Code_Constant_DropCallingConventions();
void Code_Constant_FreeAll();
int Code_Constant_Count();
