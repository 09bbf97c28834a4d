// Function_Steam: the steam_ builtins and the registrar that starts
// the store platform before it registers them.
#pragma once

#include <cstdint>

struct Value;

void Steam_SetResultInt64(Value* result, int64_t value);

// Runs the store start-up, then registers the eighty steam_ builtins (start-up, "Shaders..").
void InitSteamFunctions();
