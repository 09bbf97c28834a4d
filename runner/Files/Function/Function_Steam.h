// Function_Steam: the steam_ builtins, the shared argument-kind checker and the registrar that starts
// the store platform before it registers them.
#pragma once

#include <cstdint>

struct Value;

// False, after a non-fatal "Illegal argument count" or "Illegal argument type" report, unless argc equals
// expected and the kind of every argument equals its letter of kinds (r real, s string, a array, i 64-bit
// integer).
bool Builtin_CheckArgTypes(int argc, const Value* args, int expected, const char* kinds);
void Steam_SetResultInt64(Value* result, int64_t value);

// Runs the store start-up, then registers the eighty steam_ builtins (start-up, "Shaders..").
void InitSteamFunctions();
