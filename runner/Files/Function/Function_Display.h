// Function_Display: the display, window and screen builtins of the graphics group, and the drawing
// switches that they set.
#pragma once

// Anti-aliasing of vector sprites: on or off, and the level (0..1) that vector drawing reads.
extern bool Draw_SwfAAEnabled;
extern float Draw_SwfAALevel;

// Direct entry for compiled code: the window caption.
void Window_SetCaption(const char* caption);
