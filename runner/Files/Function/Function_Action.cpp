// Function_Action: the action builtins and their shared state.
#include "Files/Function/Function_Action.h"

bool Action_RelativeFlag = false;
