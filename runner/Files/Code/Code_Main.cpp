// Code_Main: code objects (compiled-function bindings, bytecode, parse trees, constants) and the modes
// that decide which form a code index names.
#include "Files/Code/Code_Main.h"

bool Code_CompiledGameMode = true;
bool Code_HasBytecode = false;
