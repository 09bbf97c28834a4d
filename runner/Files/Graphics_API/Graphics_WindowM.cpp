// Graphics_WindowM: the X11 side of the window builtins: full screen, size hints, title, position, size,
// pointer warp and cursor shapes.
#include "Files/Graphics_API/Graphics_WindowM.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include "Files/Base/Common.h"
#include "Files/IO/Linux/IOM.h"
#include "Files/Platform/Linux/PlatformM.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Run/Run_Global.h"
#include "Files/Option/Option_Main.h"

namespace {

// The state last asked for, not one confirmed by the window manager. While it is set, the
// position, size and centring functions leave the window alone.
bool s_FullScreen = false;
int s_Cursor = 0;
// The blank and font cursors are X server resources owned here; 0 means not made.
Pixmap s_BlankPixmap = 0;
Cursor s_BlankCursor = 0;
Cursor s_FontCursor = 0;

// X11 cursor-font shapes by minus the engine's cursor constant (0 .. -22); -1 is the blank cursor.
const unsigned CURSOR_SHAPES[23] = {
    XC_left_ptr, XC_left_ptr,  XC_left_ptr,          XC_cross,    XC_xterm,   XC_left_ptr,
    XC_sizing,   XC_sb_v_double_arrow, XC_sizing,    XC_sb_h_double_arrow, XC_sb_up_arrow, XC_watch,
    XC_hand1,    XC_X_cursor,  XC_X_cursor,          XC_X_cursor, XC_X_cursor, XC_X_cursor,
    XC_X_cursor, XC_watch,     XC_question_arrow,    XC_hand1,    XC_sizing,
};

bool HaveWindow()
{
    return g_XDisplay != nullptr && g_XWindow != 0;
}

bool Sizeable()
{
    return (g_GameOptions.flags & OPTION_FLAG_SIZEABLE) != 0;
}

// The flags say which of the size pairs count. Each call replaces the window's whole normal-hints
// property, so a limit left out of the flags is lifted.
void SetSizeHints(long flags, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) return;
    hints->flags = flags;
    hints->min_width = minWidth;
    hints->min_height = minHeight;
    hints->max_width = maxWidth;
    hints->max_height = maxHeight;
    XSetWMNormalHints(g_XDisplay, g_XWindow, hints);
    // Xlib has already copied the hints into the property, so the structure can go.
    XFree(hints);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Full screen and size hints
// ---------------------------------------------------------------------------------------------------

void GR_Window_SetFullscreen(bool on)
{
    if (!HaveWindow() || on == s_FullScreen) return;
    g_Console.Output("Set Fullscreen %d\n", on ? 1 : 0);
    s_FullScreen = on;
    Window root = DefaultRootWindow(g_XDisplay);
    // A window of fixed size has equal minimum and maximum hints, which could keep the window
    // manager from enlarging it. The limit is therefore raised to the root window's size before
    // the request is sent, and the minimum is dropped.
    if (!Sizeable() && on) {
        XWindowAttributes rootAttributes;
        XGetWindowAttributes(g_XDisplay, root, &rootAttributes);
        SetSizeHints(PMaxSize, 0, 0, rootAttributes.width, rootAttributes.height);
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.serial = 0;
    event.xclient.send_event = True;
    event.xclient.window = g_XWindow;
    event.xclient.message_type = XInternAtom(g_XDisplay, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    // In a _NET_WM_STATE message 1 adds the state named in the next word and 0 removes it.
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(g_XDisplay, "_NET_WM_STATE_FULLSCREEN", False));
    // The request goes to the root window with the substructure masks because that is where a
    // window manager listens; the window itself is named inside the event.
    XSendEvent(g_XDisplay, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Leaving full screen puts back the fixed limits that were lifted on entry, at the requested
    // size.
    if (!Sizeable() && !on) GR_Window_SetFixedSizeHints(g_WindowSize.requestedWidth, g_WindowSize.requestedHeight);
}

bool GR_Window_GetFullscreen()
{
    return s_FullScreen;
}

void GR_Window_ClearFullscreenState()
{
    // If the flag stayed set, asking for full screen on a new window would return early as already
    // done.
    s_FullScreen = false;
}

void GR_Window_SetFixedSizeHints(int width, int height)
{
    if (!HaveWindow()) return;
    // Equal minimum and maximum tell the window manager that the user may not resize the window.
    SetSizeHints(PMinSize | PMaxSize, width, height, width, height);
}

bool GR_Window_ApplyCaption()
{
    if (!HaveWindow() || GR_Window_GetCaption() == nullptr) return false;
    // Xlib takes a list of non-const strings but only reads them, so the caption is not changed by
    // the cast.
    char* text = const_cast<char*>(GR_Window_GetCaption());
    XTextProperty property;
    if (!XStringListToTextProperty(&text, 1, &property)) return false;
    XSetWMName(g_XDisplay, g_XWindow, &property);
    // Xlib allocated the property's value, and setting the name copied it, so it is freed here.
    XFree(property.value);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Position and size
// ---------------------------------------------------------------------------------------------------

void WindowCentre()
{
    if (!HaveWindow()) return;
    XWindowAttributes attributes;
    // Centring uses the size the window has now, while GR_Window_CentreRequested uses the
    // requested one. A 640 x 480 window on a 1920 x 1080 screen goes to (640, 300).
    XGetWindowAttributes(g_XDisplay, g_XWindow, &attributes);
    int x = (DisplayWidth(g_XDisplay, 0) - attributes.width) / 2;
    int y = (DisplayHeight(g_XDisplay, 0) - attributes.height) / 2;
    g_Console.Output("WindowCentre: %d,%d\n", x, y);
    XMoveWindow(g_XDisplay, g_XWindow, x, y);
}

void GR_Window_CentreRequested()
{
    if (!HaveWindow() || s_FullScreen) return;
    int x = (DisplayWidth(g_XDisplay, 0) - g_WindowSize.requestedWidth) / 2;
    int y = (DisplayHeight(g_XDisplay, 0) - g_WindowSize.requestedHeight) / 2;
    // Size and position are set together, since the window may not have reached its requested size
    // yet.
    GR_Window_SetRectangle(x, y, g_WindowSize.requestedWidth, g_WindowSize.requestedHeight);
}

void GR_Window_Recentre()
{
    if (HaveWindow()) GR_Window_CentreRequested();
}

void GR_Window_SetPosition(int x, int y)
{
    if (!HaveWindow() || s_FullScreen) return;
    XMoveWindow(g_XDisplay, g_XWindow, x, y);
}

void GR_Window_SetSize(int width, int height)
{
    if (s_FullScreen) return;
    // The pending size is recorded before the window check, so a size set while there is no window
    // is still kept.
    if (width != g_WindowSize.requestedWidth || height != g_WindowSize.requestedHeight) {
        g_WindowSize.pendingWidth = width;
        g_WindowSize.pendingHeight = height;
        g_WindowSize.pending = true;
    }
    if (!HaveWindow()) return;
    // The limits must move first: with the old fixed hints in place, the window manager could hold
    // the window to its earlier size.
    if (!Sizeable()) GR_Window_SetFixedSizeHints(width, height);
    XWindowChanges changes = {};
    changes.width = width;
    changes.height = height;
    // The mask names width and height alone, so the zeroed position and stacking fields are
    // ignored.
    XConfigureWindow(g_XDisplay, g_XWindow, CWWidth | CWHeight, &changes);
}

void GR_Window_GetScreenPosition(int* x, int* y)
{
    *x = 0;
    *y = 0;
    if (!HaveWindow()) return;
    Window child;
    // The window's own origin (0, 0) is translated to root coordinates, which gives the corner of
    // the drawing area and not that of a frame added by the window manager.
    XTranslateCoordinates(g_XDisplay, g_XWindow, DefaultRootWindow(g_XDisplay), 0, 0, x, y, &child);
}

int GR_Window_GetX()
{
    // No initial values are needed: GR_Window_GetScreenPosition zeroes both first, so the result
    // without a window is 0.
    int x, y;
    GR_Window_GetScreenPosition(&x, &y);
    return x;
}

int GR_Window_GetY()
{
    int x, y;
    GR_Window_GetScreenPosition(&x, &y);
    return y;
}

int GR_Window_GetWidth()
{
    return static_cast<int>(Platform_GetWindowWidth());
}

int GR_Window_GetHeight()
{
    return static_cast<int>(Platform_GetWindowHeight());
}

void GR_Window_SetMousePosition(int x, int y)
{
    if (!HaveWindow() || !Window_HasFocus) return;
    // The position is already in window pixels, so it serves both as the warp target and as the
    // position given to the input state. Display_SetMouse has to translate between the two.
    IO_WarpPointer(g_XWindow, x, y, x, y);
}

int GR_Window_GetVisibleRects(double, double, double, double, int)
{
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Cursors
// ---------------------------------------------------------------------------------------------------

// Made again at every screen-size change: the previous blank cursor is released, and the new one is made
// when the cursor is first hidden (Xlib loads its cursor library for the first cursor a program makes,
// which a game that never hides the cursor need not wait for at start-up).
void GR_Window_CreateBlankCursor()
{
    if (!HaveWindow()) return;
    // The server keeps a freed cursor alive while a window still shows it, so this is allowed even
    // when the pointer is hidden.
    if (s_BlankCursor != 0) XFreeCursor(g_XDisplay, s_BlankCursor);
    if (s_BlankPixmap != 0) XFreePixmap(g_XDisplay, s_BlankPixmap);
    s_BlankCursor = 0;
    s_BlankPixmap = 0;
}

namespace {

Cursor BlankCursor()
{
    if (s_BlankCursor == 0) {
        static const char zeros[8] = {};
        // Eight bytes hold the 8 x 8 one-bit image. It is used as both shape and mask, and a mask
        // of zero bits draws no pixel, so the colour given does not matter.
        s_BlankPixmap = XCreateBitmapFromData(g_XDisplay, g_XWindow, zeros, 8, 8);
        XColor black = {};
        s_BlankCursor = XCreatePixmapCursor(g_XDisplay, s_BlankPixmap, s_BlankPixmap, &black, &black, 0, 0);
    }
    return s_BlankCursor;
}

}  // namespace

void GR_Window_ReleaseCursors()
{
    if (!HaveWindow()) return;
    if (s_BlankCursor != 0) XFreeCursor(g_XDisplay, s_BlankCursor);
    if (s_BlankPixmap != 0) XFreePixmap(g_XDisplay, s_BlankPixmap);
    if (s_FontCursor != 0) XFreeCursor(g_XDisplay, s_FontCursor);
    s_BlankCursor = 0;
    s_BlankPixmap = 0;
    s_FontCursor = 0;
    // Without a cursor of its own the window shows its parent's.
    XUndefineCursor(g_XDisplay, g_XWindow);
}

int GR_Window_GetCursor()
{
    return s_Cursor;
}

void GR_Window_SetCursor(int value)
{
    // The accepted range, 0 down to -22, matches the 23 entries of CURSOR_SHAPES; any other value
    // leaves the current cursor in place.
    if (!HaveWindow() || value > 0 || value < -22) return;
    if (value != s_Cursor) {
        // Only the font cursor is freed on a change; the blank one is kept so that hiding the
        // pointer again can reuse it.
        if (s_FontCursor != 0) {
            XFreeCursor(g_XDisplay, s_FontCursor);
            s_FontCursor = 0;
        }
        if (value == -1) {
            XDefineCursor(g_XDisplay, g_XWindow, BlankCursor());
        } else {
            // The negated value is the table index: -11 reads entry 11, the watch.
            s_FontCursor = XCreateFontCursor(g_XDisplay, CURSOR_SHAPES[-value]);
            XDefineCursor(g_XDisplay, g_XWindow, s_FontCursor);
        }
    }
    s_Cursor = value;
}
