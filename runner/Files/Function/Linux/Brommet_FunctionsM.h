// Brommet_FunctionsM: the Linux platform builtins and the platform queries behind them.
#pragma once

// The game window's current client width and height in pixels (the window-size state).
double Platform_GetWindowWidth();
double Platform_GetWindowHeight();

// The release number of the system ("lsb_release -r", read anew at every call); -1 when the command
// cannot be started.
double Platform_GetOSVersion();

// Hands the address to the desktop's opener ("/usr/bin/xdg-open") without waiting for it; 0.
double Platform_OpenURL(const char* url);
// The first two letters of the locale's name ("en" when there is none).
const char* Platform_GetLanguage();
// The display's dots per inch, as measured when the X display was opened.
double Platform_GetDisplayDPIX();
double Platform_GetDisplayDPIY();
