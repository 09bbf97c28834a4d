// TFormM: the one X11 game window with its GLX context, its hidden dialog window and the window-size state.
#pragma once

#include <cstdint>

typedef struct _XDisplay Display;
typedef unsigned long XID;
typedef XID Window;
typedef XID Colormap;
typedef struct __GLXcontextRec* GLXContext;
struct XDialog;

// The one window record; all zero before creation and after teardown.
struct SGLWindow {
    Display* display;
    int screen;
    Window window;
    GLXContext context;
    struct {
        unsigned long borderPixel;
        long eventMask;
        Colormap colormap;
    } attributes;
    int32_t doubleBuffered;  // the main loop swaps buffers only when set
    int width, height;       // read back after the context was made current
    unsigned depth;
};
extern SGLWindow GLWindow;

// The display and window handles every other X11 user reads; 0 before creation and after teardown.
extern Display* g_XDisplay;
extern Window g_XWindow;
// The hidden dialog window and its record.
extern Window g_DialogWindow;
extern XDialog* g_Dialog;
// Dots per inch of the display (96 until the display is opened).
extern float g_DisplayDpiX, g_DisplayDpiY;

// The window's sizes as the window, view and frame code share them.
struct SWindowSizeState {
    int requestedWidth, requestedHeight;  // what the window is centred on and restored to
    int pendingWidth, pendingHeight;      // a size asked for and not applied yet, -1 each when none
    bool pending;
    int width, height;                    // the window's current client size
    int appLeft, appTop, appRight, appBottom;  // where the application surface is shown
    int backBufferWidth, backBufferHeight;     // the configured size, unclamped
};
extern SWindowSizeState g_WindowSize;

// Opens the display named by the environment and creates the window; false (after one clear line on the
// console) when there is no display or no OpenGL window can be made. Start-up ends with status 1 then.
bool openGLDisplay(int width, int height);
bool createGLWindow(const char* title, int width, int height);
void setGLVSync(bool on);
void destroyGLWindow();

// The "_NET_WM_ICON" property of an image: width, height, then one 0xAARRGGBB cardinal per pixel from the
// top row (red and blue of the RGBA bytes exchanged). X11 passes format-32 data as longs. Caller frees.
unsigned long* GLWindow_MakeIconProperty(const uint8_t* rgba, int width, int height, int* count);

// Shows text in a modal message box titled with the window caption and returns when it closes; false
// when the window's dialog support does not exist yet (then nothing is shown).
bool TFormM_ShowMessageBox(const char* text);
