// Code_Main: code objects (compiled-function bindings, bytecode, parse trees, constants) and the modes
// that decide which form a code index names.
#pragma once

// Compiled-game mode: every code index names a row of the compiled game's function table. On in this
// program.
extern bool Code_CompiledGameMode;
// The data file carried a CODE chunk (bytecode).
extern bool Code_HasBytecode;
