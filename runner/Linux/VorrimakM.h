// VorrimakM: the Linux platform layer: the executable's path, the save-area and bundle prefixes, and the
// X11 event pump of the main loop and of the runner's own dialogs.
#pragma once

// The executable's full path read from "/proc/self/exe"; "" when it cannot be read. Computed once.
const char* Platform_GetExeName();
// Forgets the kept path (tests).
void Platform_FreeExeName();

// The save-area prefix "<HOME>/.config/<save name>/", its directory made on the first call; "" when it
// cannot be built (no HOME, or no usable save name yet), and then a later call tries again.
const char* Platform_GetSavePrePend();

// The bundle prefix "assets/".
const char* Platform_GetAssetsPrePend();

// Forgets the save-area prefix so that the next call builds it again (shut-down of a pass).
void Platform_FreeSavePrePend();

// The window-system messages hook; X11 events are pumped by Platform_PumpEvents instead.
void ProcessMessages();

// Handles every X11 event already pending (the main loop's event pump): keys with the auto-repeat
// filter, buttons, motion, focus, expose, resize, window close and the full-screen key.
void Platform_PumpEvents();

// Keeps the window alive while one of the runner's dialogs is open: runs until the dialog closes or the
// game stops running. No input reaches the game meanwhile.
void Platform_ModalEventLoop();
