// Function_Action: the action builtins and their shared state.
#pragma once

// The relative flag of the running action; the event performer clears it while an event runs.
extern bool Action_RelativeFlag;
