// Variable_Main: variable storage and the process-wide access status flags.
#include "Files/Variable/Variable_Main.h"

bool Variable_IndexError = false;
