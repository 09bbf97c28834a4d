// Code_Error: the runtime-error entry of builtins and compiled game code.
#pragma once

// Formats the message (cut at 1023 characters) and reports it as fatal. Callers must cope with the call
// returning: later modes (a chained game, a debugger watch) end the game instead of the process.
void RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports an error of a builtin or of game code. Until the full report (event, object, code position,
// dialog) exists: prints "ERROR!!! :: " and the message as one console line; a fatal report then ends
// the process as RuntimeError does, a non-fatal one returns and the game goes on.
void ShowErrorReport(const char* message, bool fatal);
