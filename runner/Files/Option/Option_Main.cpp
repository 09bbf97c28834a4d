// Option_Main: the game options of the data file.
#include "Files/Option/Option_Main.h"

bool Option_VariableErrors = false;
bool Option_AllErrorsFatal = false;
