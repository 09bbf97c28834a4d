// Function_Misc: the miscellaneous builtin group: object events run from scripts, native library calls,
// debug messages, variables reached by name, the date builtins and a few window and clipboard builtins.
#pragma once

// Registers the group ("Misc.." step); the external-call builtins only while external calls are on.
void InitMiscFunctions();
