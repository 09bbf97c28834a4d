// Variable_Main: variable storage and the process-wide access status flags.
#pragma once

// The last indexed read or write of an array element was out of range; the value layer records the
// offending indices and bounds beside it (g_IndexError, Files/Code/Value.h).
extern bool Variable_IndexError;
