// Code_Error: the runner's error report (the boxed message with its place, call frames and variable
// dumps), the error dialog's form, compile errors, and the runtime-error entries of builtins, compiled game
// code and the bytecode machine.
#pragma once

#include "Files/Code/Code_GameLink.h"

class CCode;
struct VMExec;

// ---------------------------------------------------------------------------------------------------
// Error state (main thread only)
// ---------------------------------------------------------------------------------------------------

// Set by the first compile error of a compilation (later ones are dropped) and, while the debugger
// evaluates a watch expression, by a runtime error instead of a report; cleared by each code run.
extern bool Code_ErrorHappened;
// The text of the first compile error; null when none.
extern char* Code_ErrorText;
// Set when a fatal error (or the user's Abort) ends the game: from then on no report or message is shown,
// and a dialog's modal loop ends. Starting a chained game clears it.
extern bool Code_ErrorEnded;
// Set when the player pressed "Abort" in the code-error dialog: the process then ends with status 1.
extern bool Code_ErrorAborted;
// The last text shown (error_last); null when none.
extern char* Code_LastErrorText;
// Set by every message shown (error_occurred).
extern bool Code_ErrorOccurred;

// A game starts: no error has ended it and no dialog has answered in it yet. Clears the error-ended flag
// and the stored dialog result, which an earlier game of the run (a chained one) may have left.
void Code_ErrorGameStart();

// ---------------------------------------------------------------------------------------------------
// The error dialog's form
// ---------------------------------------------------------------------------------------------------

class TErrorForm {
public:
    void SetAbortable(bool abortable) { m_abortable = abortable; }
    void SetText(const char* text) { m_text = text; }
    // Shows the code-error dialog (nothing before the dialog window exists). 1 when the game is to end:
    // always when not abortable, else when the last result a dialog of this game reported is not 0
    // (Ignore).
    int Show();
    // The dialog's callback: keeps the pressed button's result (1 Abort, 0 Ignore).
    static void OnResult(int result);

private:
    const char* m_text = nullptr;  // borrowed
    bool m_abortable = false;
};

// The one form, alive for the whole run.
extern TErrorForm g_ErrorForm;

// ---------------------------------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------------------------------

// Builds the full report around the message (a null message counts as empty): the running event or
// time-line moment, the action number, the object, the code position and the calling frames; shows it
// through ShowErrorMessage and then dumps the local, self and global variables on the console.
void ShowErrorReport(const char* message, bool fatal);
// Shows a finished text: the dialog (never with "-headless" or "-noerrors"), the "ERROR!!! :: " console line,
// the error state; a fatal message, or Abort, sets the pending room -400.
void ShowErrorMessage(const char* text, bool fatal);
// Lays the text out for the dialog and shows it; true when the game is to end.
bool ShowErrorBox(const char* text, bool abortable);

// Records the first compile error of a compilation at a byte position of the code's text, with its line,
// column and source line.
void Code_SetCompileError(CCode* code, int position, const char* message);

// ---------------------------------------------------------------------------------------------------
// Runtime errors
// ---------------------------------------------------------------------------------------------------

// Formats the message (cut at 1023 characters) and reports it as fatal, then ends the process with
// status 1. While a chained game is pending the game is ended instead and the call returns; while the
// debugger evaluates a watch only the error flag is set. Callers must cope with the call returning.
// RuntimeError: a direct entry declared in Code_GameLink.h.
// The same for the bytecode machine, ending the process with status -1 (255); in watch mode the running
// bytecode is stopped at once.
void VMError(VMExec* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
