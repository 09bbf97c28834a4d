// Code_Error: the runtime-error entry of builtins and compiled game code.
#pragma once

// Shows an error report. For now the text goes to the console as "ERROR!!! :: <text>"; a fatal report
// ends the process with status 1. A null text counts as empty.
void ShowErrorReport(const char* text, bool fatal);

// Formats the message (cut at 1023 characters) and reports it as fatal. Callers must cope with the call
// returning: later modes (a chained game, a debugger watch) end the game instead of the process.
void RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
