// Graphics_ScreenM: questions about the physical screen and the pointer in screen coordinates, and the
// display-mode operations, which change nothing on this platform.
#include "Files/Graphics_API/Graphics_ScreenM.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "Files/Base/Common.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/IO/Linux/IOM.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Run/Run_Global.h"

namespace {

int s_ScreenWidth = 1024;
int s_ScreenHeight = 768;
bool s_VSync = false;

}  // namespace

void Display_QueryScreenSize()
{
    if (g_XDisplay == nullptr || g_XWindow == 0) return;
    XRRScreenResources* resources = XRRGetScreenResources(g_XDisplay, g_XWindow);
    if (resources == nullptr) return;
    // Without a CRTC (or with a disabled one) the screen keeps its earlier size.
    if (resources->ncrtc > 0) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(g_XDisplay, resources, resources->crtcs[0]);
        if (crtc != nullptr) {
            if (crtc->width > 0 && crtc->height > 0) {
                s_ScreenWidth = static_cast<int>(crtc->width);
                s_ScreenHeight = static_cast<int>(crtc->height);
            }
            XRRFreeCrtcInfo(crtc);
        }
    }
    XRRFreeScreenResources(resources);
    g_Console.Output("sw=%d wh=%d\n", s_ScreenWidth, s_ScreenHeight);
}

int Display_GetWidth()
{
    return s_ScreenWidth;
}

int Display_GetHeight()
{
    return s_ScreenHeight;
}

void Display_QueryPointer(int* x, int* y)
{
    *x = 0;
    *y = 0;
    if (g_XDisplay == nullptr || g_XWindow == 0) return;
    Window root, child;
    int windowX, windowY;
    unsigned mask;
    XQueryPointer(g_XDisplay, g_XWindow, &root, &child, x, y, &windowX, &windowY, &mask);
}

int Display_GetMouseX()
{
    int x, y;
    Display_QueryPointer(&x, &y);
    return x;
}

int Display_GetMouseY()
{
    int x, y;
    Display_QueryPointer(&x, &y);
    return y;
}

void Display_SetMouse(int x, int y)
{
    if (g_XDisplay == nullptr || g_XWindow == 0 || !Window_HasFocus) return;
    // The input state learns of a warp inside the window, in window pixels. A pointer warped outside sends
    // the window no motion: the game keeps the last position inside.
    Window root = DefaultRootWindow(g_XDisplay);
    Window child;
    int windowX = x, windowY = y;
    // A warp inside the window is told to the input state; one outside it leaves mouse_x and mouse_y at the
    // last position inside.
    if (XTranslateCoordinates(g_XDisplay, root, g_XWindow, x, y, &windowX, &windowY, &child) && windowX >= 0 &&
        windowY >= 0 && windowX < GR_Window_GetWidth() && windowY < GR_Window_GetHeight())
        IO_WarpPointer(root, x, y, windowX, windowY);
    else
        XWarpPointer(g_XDisplay, None, root, 0, 0, 0, 0, x, y);
}

void Display_SetVSync(bool on)
{
    s_VSync = on;
    setGLVSync(on);
}

bool Display_GetVSync()
{
    return s_VSync;
}

void Display_SetAntialias(int)
{
}

int Display_GetColourDepth()
{
    return 32;
}

int Display_GetFrequency()
{
    return 60;
}

bool Display_TestMode(int, int, int, int)
{
    return true;
}

bool Display_SetMode(int, int, int, int)
{
    return true;
}

bool Display_SetSize(int width, int height)
{
    return Display_SetMode(width, height, 0, 0);
}

bool Display_SetFrequency(int frequency)
{
    return Display_SetMode(0, 0, frequency, 0);
}

bool Display_SetColourDepth(int depth)
{
    return Display_SetMode(0, 0, 0, depth);
}
