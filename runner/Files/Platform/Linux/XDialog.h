// XDialog: the runner's own dialog kit: labels, push buttons and one-line text fields drawn with plain
// Xlib calls into the dialog window. One dialog is on screen at a time.
#pragma once

typedef struct _XDisplay Display;
typedef unsigned long XID;
typedef XID Window;
typedef struct _XGC* GC;
typedef union _XEvent XEvent;

// Receives the result of the button that closed the dialog (0 when the window manager closed it).
typedef void (*TDialogCallback)(int result);
typedef TDialogCallback XDialogCallback;

enum { XDIALOG_BUTTON = 0, XDIALOG_FIELD = 1, XDIALOG_LABEL = 2 };

struct XDialogControl {
    int x, y, width, height;
    int kind;
    int value;
    char* text;  // buttons and labels: constant or caller-owned; fields: the caller's buffer, edited in place
    int scroll;
    bool highlighted;
    bool pressed;
    bool dirty;
    bool centred;
    bool password;
};

constexpr int XDIALOG_MAX_CONTROLS = 10;
// The bytes a text field holds at most, its terminator included; typing stops one byte earlier.
constexpr int XDIALOG_FIELD_LIMIT = 1023;

// The one dialog record; it owns the dialog window while the game window lives. A null display means
// the kit is disabled and every show and hide does nothing.
struct XDialog {
    Display* display;
    Window window;
    GC gc;
    void* font;  // the loaded XFontStruct
    XDialogControl controls[XDIALOG_MAX_CONTROLS];
    int controlCount;
    XDialogCallback callback;
    XDialogControl* focusedField;
    int caretPos;
    bool caretVisible;
    int blinkCounter;
    bool hasFocus;
    bool shown;
    int width;
    int height;
};

// Binds a zeroed record to the dialog window of the given size and loads the font ("9x15", else "fixed").
void XDialog_Init(XDialog* dialog, Display* display, Window window, int width, int height);

// Releases the kit's font and graphics context (before the display closes).
void XDialog_Shutdown(XDialog* dialog);

// The message dialog: the text and "OK" (1).
void XDialog_ShowMessage(XDialog* dialog, const char* title, const char* text, XDialogCallback callback, bool modal);
// The question dialog: "YES" (1) and "NO" (0).
void XDialog_ShowQuestion(XDialog* dialog, const char* title, const char* text, XDialogCallback callback, bool modal);
// The text-input dialog editing buffer (1024 bytes or more) in place: "OK" (1) and "Cancel" (0).
void XDialog_ShowInput(XDialog* dialog, const char* title, const char* prompt, char* buffer, XDialogCallback callback,
                       bool modal);
// The login dialog, modeless, titled "Login": "OK" (1) and "Cancel" (0).
void XDialog_ShowLogin(XDialog* dialog, char* nameBuffer, char* passwordBuffer, XDialogCallback callback);
// The code-error dialog: 800 x 640, modal, titled "Code Error...", the text as a label, an "Abort" button
// (1) and, when canIgnore, an "Ignore" button (0).
void XDialog_ShowCodeError(XDialog* dialog, const char* text, XDialogCallback callback, bool canIgnore);

// Handles one event of the dialog window.
void XDialog_HandleEvent(XDialog* dialog, XEvent* event);
// Caret blinking and redraw of changed controls, once per frame while shown.
void XDialog_Tick(XDialog* dialog);
// Unmaps the dialog and reports result to the callback.
void XDialog_Hide(XDialog* dialog, int result);

// Internal steps, open for the tests.
void XDialog_Reset(XDialog* dialog, int width, int height);
void XDialog_AddButton(XDialog* dialog, int centreX, int centreY, const char* text, int value);
void XDialog_AddTextField(XDialog* dialog, int x, int y, char* buffer);
void XDialog_AddLabel(XDialog* dialog, int x, int y, const char* text, bool centred);
void XDialog_HandleButton(XDialog* dialog, int x, int y, bool pressed);
void XDialog_HandleMotion(XDialog* dialog, int x, int y);
// Applies one typed key (its keysym and the bytes it produced) to the field that has the keyboard.
void XDialog_TypeKey(XDialog* dialog, unsigned long keysym, const char* bytes, int count);
// Splits a label text into lines as the painter does: calls line(start, length) for each.
int XDialog_BreakLines(const char* text, int perLine, void (*line)(void* user, const char* start, int length),
                       void* user);
