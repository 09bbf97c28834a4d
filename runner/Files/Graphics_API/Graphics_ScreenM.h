// Graphics_ScreenM: questions about the physical screen and the pointer in screen coordinates, and the
// display-mode operations, which change nothing on this platform.
#pragma once

void Display_QueryScreenSize();
int Display_GetWidth();
int Display_GetHeight();
void Display_QueryPointer(int* x, int* y);
int Display_GetMouseX();
int Display_GetMouseY();
void Display_SetMouse(int x, int y);
void Display_SetVSync(bool on);
bool Display_GetVSync();
void Display_SetAntialias(int level);
int Display_GetColourDepth();
int Display_GetFrequency();
bool Display_TestMode(int width, int height, int frequency, int colourDepth);
bool Display_SetMode(int width, int height, int frequency, int colourDepth);
bool Display_SetSize(int width, int height);
bool Display_SetFrequency(int frequency);
bool Display_SetColourDepth(int depth);
