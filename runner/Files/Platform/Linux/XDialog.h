// XDialog: the runner's own dialog kit, drawn into the hidden dialog window.
#pragma once

typedef struct _XDisplay Display;
typedef unsigned long XID;
typedef XID Window;

// The one dialog record; it owns the dialog window while the game window lives.
struct XDialog {
    Display* display;
    Window window;
    int width;
    int height;
    bool shown;
};

// Binds a zeroed record to the dialog window of the given size.
void XDialog_Init(XDialog* dialog, Display* display, Window window, int width, int height);
