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
// The button side of a ButtonPress or ButtonRelease (the wheel's 4 and 5 set the wheel flags).
void IO_OnX11ButtonEvent(unsigned x11Button, bool pressed);
// A ButtonPress or ButtonRelease at window pixel (x, y), the position taken as it stands.
void IO_OnX11Button(unsigned x11Button, int x, int y, bool pressed);

// The pointer at window pixel (x, y) as it stands now (a query of the server, a test): the raw position.
void IO_OnPointerMotion(int x, int y);
// A pointer event of the window (MotionNotify, ButtonPress, ButtonRelease) at window pixel (x, y), with the
// event's serial number: the raw position moves by the distance from the previous event, with the
// pointer warps that the server had carried out by then taken into account.
void IO_OnPointerEvent(int x, int y, unsigned long serial);
// The game moves the pointer to window pixel (x, y) with the request of that serial number, about to be
// sent: the raw position becomes (x, y), and the events that follow are matched with the warp. A relative
// warp moves the pointer by the distance to (x, y): motion shown by events before it moves its landing too.
void IO_OnPointerWarp(int x, int y, unsigned long serial, bool relative = false);
// The server's answer to a query of the pointer, made with the request of that serial number: taken as an
// event, and the events made before it that come later are then passed over for their position.
void IO_OnPointerQuery(int x, int y, unsigned long serial);
// Asks the server where the pointer is (nothing without a window).
void IO_ReadPointer();
// The server's answer to a query of the pointer, taken as where the pointer stands without moving the
// game's position: the motion made since the last event (a trip to a dialog's button) is not the game's.
void IO_OnPointerRebase(int x, int y, unsigned long serial);
// Asks the server where the pointer is and takes it as it stands (IO_OnPointerRebase).
void IO_TakePointerAsItStands();
// The game moves the pointer: to (x, y) of the destination window, which is window pixel (windowX, windowY)
// of the game's window. The motion made since the last event, out of the window too, still counts.
void IO_WarpPointer(unsigned long destination, int x, int y, int windowX, int windowY);
// After the step has read the raw position: once no warp is pending, the raw position is the server's.
void IO_SyncPointerPosition();
