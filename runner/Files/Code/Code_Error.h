// Code_Error: the runtime-error entries of builtins, compiled game code and the bytecode machine, and the
// error report they show.
#pragma once

struct VMExec;

// Set by an error while the debugger evaluates a watch expression; cleared by each code run.
extern bool Code_ErrorHappened;

// Shows an error report. For now the text goes to the console; a dialog never shows under "-headless"
// or "-noerrors". A null text counts as empty.
void ShowErrorReport(const char* text, bool fatal);
// Shows the text in the error box (fatal: the user can only abort). For now it goes to the console.
void ShowErrorMessage(const char* text, bool fatal);

// Formats the message (cut at 1023 characters) and reports it as fatal, then ends the process with
// status 1. While a chained game is pending the game is ended instead and the call returns; while the
// debugger evaluates a watch only the error flag is set. Callers must cope with the call returning.
void RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for the bytecode machine, ending the process with status -1 (255); in watch mode the running
// bytecode is stopped at once.
void VMError(VMExec* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
