// Brommet_FunctionsM: the Linux platform builtins and the platform queries behind them.
#pragma once

// The game window's current client width and height in pixels (the window-size state).
double Platform_GetWindowWidth();
double Platform_GetWindowHeight();

// The release number of the system ("lsb_release -r", read anew at every call); -1 when the command
// cannot be started.
double Platform_GetOSVersion();
