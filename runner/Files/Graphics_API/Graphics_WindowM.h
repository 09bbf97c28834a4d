// Graphics_WindowM: the X11 side of the window builtins: full screen, size hints, title, position, size,
// pointer warp and cursor shapes.
#pragma once

void GR_Window_SetFullscreen(bool on);
bool GR_Window_GetFullscreen();
// Forgets the full-screen state (the window was destroyed).
void GR_Window_ClearFullscreenState();
void GR_Window_SetFixedSizeHints(int width, int height);
bool GR_Window_ApplyCaption();
void WindowCentre();
void GR_Window_CentreRequested();
void GR_Window_Recentre();
void GR_Window_SetPosition(int x, int y);
void GR_Window_SetSize(int width, int height);
void GR_Window_GetScreenPosition(int* x, int* y);
int GR_Window_GetX();
int GR_Window_GetY();
int GR_Window_GetWidth();
int GR_Window_GetHeight();
void GR_Window_SetMousePosition(int x, int y);
int GR_Window_GetVisibleRects(double x1, double y1, double x2, double y2, int view);
void GR_Window_CreateBlankCursor();
void GR_Window_ReleaseCursors();
int GR_Window_GetCursor();
void GR_Window_SetCursor(int value);
