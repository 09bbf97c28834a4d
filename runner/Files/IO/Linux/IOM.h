// IOM: X11 key symbols and pointer buttons turned into the engine's keys, and the handlers that write
// the raw input state between steps.
#pragma once

// The engine key of an X11 key symbol; ch is the first character X11 produced for the key (0 when none).
// Symbols without a table entry give that character upper-cased; a result outside 0..255 is no key.
int IO_MapKeySym(unsigned keysym, char ch);

void IO_OnKeyDown(unsigned keysym, char ch);
// Edits keyboard_string; runs on every key press, whether it produced a character or not.
void IO_OnKeyChar(unsigned keysym, char ch);
void IO_OnKeyUp(unsigned keysym, char ch);

// Button 1 left, 2 right, 3 middle of device 0.
void IO_OnMouseButtonDown(int button);
void IO_OnMouseButtonUp(int button);

// The engine button of an X11 pointer button: 1 -> 1, 3 -> 2, 2 -> 3; 0 for any other (the wheel too).
int IO_MapX11Button(unsigned x11Button);
// A ButtonPress or ButtonRelease at window pixel (x, y).
void IO_OnX11Button(unsigned x11Button, int x, int y, bool pressed);
// A MotionNotify at window pixel (x, y).
void IO_OnPointerMotion(int x, int y);
