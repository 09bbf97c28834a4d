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

// Receives the result of the pressed button.
typedef void (*TDialogCallback)(int result);

// The code-error dialog: 800 x 640, titled "Code Error...", the text as a label, an "Abort" button (result
// 1) and, when abortable, an "Ignore" button (result 0); modal; the callback receives the result. Without
// a dialog window it does nothing.
void XDialog_ShowCodeError(XDialog* dialog, const char* text, TDialogCallback callback, bool abortable);
