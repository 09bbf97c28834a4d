// Debug_NetworkInterface: the remote debugger link and the modes it puts the runner in.
#pragma once

// Set while the debugger evaluates a watch expression: runtime errors then only set the error flag.
extern bool Debug_ErrorCatchMode;
// Set while the game is held for the debugger: the frame step is skipped.
extern bool Debug_Paused;
// The error text the debugger's status reply sends while an error dialog is open; null otherwise.
extern const char* Debug_PendingErrorText;

// True while a debugger is connected. The link is not built yet: never.
bool Debug_IsConnected();
// Start and stop the thread that keeps the debugger link alive while a modal dialog blocks the main thread.
void Debug_StartServiceThread();
void Debug_StopServiceThread();
