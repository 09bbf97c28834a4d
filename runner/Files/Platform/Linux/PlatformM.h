// PlatformM: the Linux side of the platform operations that the builtins and the runner query: the window's
// size, the system, the locale, the display, the desktop's URL opener, cloud storage, file search and the
// device.
#pragma once

#include "Files/Run/Run_Async.h"  // TAsyncCompletion

// The OS type as a real: always 6, Linux.
double Platform_GetOSType();

// The game window's current client width and height in pixels (the window-size state).
double Platform_GetWindowWidth();
double Platform_GetWindowHeight();

// The release number of the system ("lsb_release -r", read anew at every call); -1 when the command
// cannot be started.
double Platform_GetOSVersion();

// Hands the address to the desktop's opener ("/usr/bin/xdg-open") without waiting for it; 0.
double Platform_OpenURL(const char* url);
// Tests take the address here instead of starting the opener; null starts the opener again.
void Platform_SetUrlOpener(void (*opener)(const char* url));

// Cloud storage: saving a text under a description, and synchronising. A platform with cloud storage
// starts a request whose completion calls the routine with the finished request; this one has none, so
// both start nothing and the routine is never called.
void Platform_CloudStringSave(const char* text, const char* description, TAsyncCompletion completion);
void Platform_CloudSynchronise(TAsyncCompletion completion);
// The first two letters of the locale's name ("en" when there is none).
const char* Platform_GetLanguage();
// Always "us".
const char* Platform_GetRegion();
// Dots per inch of the display, computed when it was opened; 96 before that.
float Platform_GetDisplayDPIX();
float Platform_GetDisplayDPIY();
// A new ds map with "gl_vendor_string", "gl_renderer_string" and "gl_version_string"; returns its id.
int Platform_GetOSInfo();
// Globs the first pattern and then the second (file_find_first passes the save area's first) and hands each
// file name, converted from the LANG encoding to UTF-8, to add (which skips duplicates).
void Platform_FindFiles(void (*add)(const char* name), const char* firstPattern, const char* secondPattern,
                        double attributes);
const char* Platform_GetPlayerName();
int Platform_GetDevice();
int Platform_GetDisplayOrientation();
// Replaces *text (memory manager) by a fixed placeholder of 17 characters: there is no device identifier.
void Platform_GetDeviceID(char** text);
char* Platform_GetExtraReportInfo();
// There is no file chooser on this platform: always null.
const char* Platform_GetOpenFileName(const char* filter, const char* name, const char* directory, const char* title);
const char* Platform_GetSaveFileName(const char* filter, const char* name, const char* directory, const char* title);
