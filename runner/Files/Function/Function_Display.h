// Function_Display: the display, window and screen builtins of the graphics group (the vector sprites'
// anti-aliasing switches that they set are Sprite_Vector's).
#pragma once

// Direct entry for compiled code: the window caption.
void Window_SetCaption(const char* caption);
