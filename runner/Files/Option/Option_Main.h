// Option_Main: the game options of the data file.
#pragma once

// Reading a variable that was never set is an error (option flag bit 22); off until the options load.
extern bool Option_VariableErrors;
// Every error message is fatal: error dialogs offer no way to go on (option flag bit 21); off until the
// options load.
extern bool Option_AllErrorsFatal;
