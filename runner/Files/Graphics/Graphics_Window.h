// Graphics_Window: the window properties of the graphics layer (caption, screen size, rectangle).
#pragma once

// Keeps a copy of the caption ("" for null) and sets it as the X11 window name; the X11 result.
bool GR_Window_SetCaption(const char* text);
// The caption text (null until a caption is first set).
const char* GR_Window_GetCaption();
// The size of what a frame draws into (640 x 480 until set).
int GR_Window_GetScreenWidth();
int GR_Window_GetScreenHeight();
void GR_Window_SetScreenSize(int width, int height);
// Moves and sizes the window: GR_Window_SetPosition, then GR_Window_SetSize.
void GR_Window_SetRectangle(int x, int y, int width, int height);

// The window colour (0xBBGGRR) that the game options give; kept for the clear of the window.
void GR_Window_SetColour(unsigned int colour);
unsigned int GR_Window_GetColour();

// ---- Seam until views map the mouse: the device's window position stands for its room position.
// Replaced by the view mapping's own.
int GR_Window_GetMouseRoomX(int device);
int GR_Window_GetMouseRoomY(int device);
// ---- end of seam
