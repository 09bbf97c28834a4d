// TFormM: the one X11 game window with its GLX context, its hidden dialog window and the window-size state.
#include "Files/Platform/Linux/TFormM.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/xf86vmode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/Graphics_ScreenM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Platform/Linux/InputQuery.h"
#include "Files/Platform/Linux/LeakCheckM.h"
#include "Files/Platform/Linux/XDialog.h"
#include "Files/Run/Run_Global.h"
#include "Files/Option/Option_Main.h"
#include "Platform/MemoryManager.h"

#include <GL/glx.h>

// Connects to the X server, builds the game window, its GLX context and a dialog window, and takes
// them all down again. openGLDisplay measures the screen, fills g_WindowSize and passes control to
// createGLWindow, which publishes what it makes in GLWindow, g_XDisplay's companions g_XWindow and
// g_DialogWindow, and g_Dialog. setGLVSync works from those globals, so it has an effect once the
// window exists. destroyGLWindow undoes the work and resets the handles; createGLWindow also calls
// it on its failure exits, so a half-built window is cleaned up by the same path.
#define GL_ERROR_UNIT "Files/Platform/Linux/TFormM"

// ---------------------------------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------------------------------

SGLWindow GLWindow;
Display* g_XDisplay = nullptr;
Window g_XWindow = 0;
Window g_DialogWindow = 0;
XDialog* g_Dialog = nullptr;
// 96 stands until openGLDisplay computes a value, and stays for an axis whose physical size the
// server reports as zero.
float g_DisplayDpiX = 96.0f;
float g_DisplayDpiY = 96.0f;
SWindowSizeState g_WindowSize = {0, 0, -1, -1, false, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// Given to the game window and, through GLWindow.attributes, to the dialog window as well. The
// window manager's close request needs no bit here, because client messages are delivered whatever
// the mask.
constexpr long WINDOW_EVENT_MASK = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                   PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
static_assert(WINDOW_EVENT_MASK == 0x22804F, "the window's event mask");

// 16777216 pixels, for example 4096 by 4096.
constexpr int64_t ICON_MAX_PIXELS = 1 << 24;

// The fixed part of a ChangeProperty request, in 4-byte units.
constexpr long CHANGE_PROPERTY_HEADER_UNITS = 6;

constexpr int DIALOG_WIDTH = 480;
constexpr int DIALOG_HEIGHT = 240;

// Interned while the game window is created and set on both windows; cleared in destroyGLWindow,
// since an atom is only meaningful on the server that issued it.
Atom s_DeleteWindowAtom = 0;

// GLX attribute lists: a boolean attribute stands alone, a size is followed by its minimum value,
// and None ends the list.
int DoubleBufferedAttributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 4, GLX_GREEN_SIZE, 4,
                                  GLX_BLUE_SIZE, 4, GLX_DEPTH_SIZE, 24, None};
// The fallback list drops double buffering and also lowers the depth buffer's minimum from 24 bits
// to 16.
int SingleBufferedAttributes[] = {GLX_RGBA, GLX_RED_SIZE, 4, GLX_GREEN_SIZE, 4, GLX_BLUE_SIZE, 4,
                                  GLX_DEPTH_SIZE, 16, None};

// The bundle's "icon.png", decoded into the one held PNG decoder. The file's bytes come back in *file;
// both stay until ReleaseIcon. Null when the file is missing or does not decode: then there is no icon.
const uint8_t* ReadIconPixels(void** file, int* width, int* height)
{
    *width = 0;
    *height = 0;
    int size = 0;
    *file = LoadSave_ReadBundleFile("icon.png", &size);
    if (*file == nullptr) return nullptr;
    const uint8_t* pixels = LoadPNGFromMemory(*file, size, width, height, false);
    // A decode that yields no usable size counts as a failure. Everything is released here and
    // *file becomes null, so the caller's later ReleaseIcon does nothing.
    if (pixels == nullptr || *width <= 0 || *height <= 0) {
        FreeLoadedPNG();
        MemoryManager::Free(*file);
        *file = nullptr;
        *width = 0;
        *height = 0;
        return nullptr;
    }
    // The pixels belong to the PNG decoder, so the caller must not free them itself and must
    // finish reading before ReleaseIcon.
    return pixels;
}

void ReleaseIcon(void* file)
{
    // A null file means that ReadIconPixels already cleaned up or found nothing, so the shared
    // decoder is left alone.
    if (file == nullptr) return;
    FreeLoadedPNG();
    MemoryManager::Free(file);
}

void SetStandardProperties(Window window, const char* title)
{
    // The title serves as both window name and icon name; no icon pixmap, command line or size
    // hints are set here.
    XSetStandardProperties(g_XDisplay, window, title, title, None, nullptr, 0, nullptr);
}

// Reads the display, colormap, border pixel and event mask from GLWindow, so createGLWindow must
// fill these in first.
Window CreateWindowWithAttributes(Window root, int x, int y, int width, int height, XVisualInfo* visual)
{
    XSetWindowAttributes attributes = {};
    // The GLX visual can differ from the root window's. X then refuses the window with a BadMatch
    // error unless a border pixel and a colormap made for that visual are both given.
    attributes.border_pixel = GLWindow.attributes.borderPixel;
    attributes.event_mask = GLWindow.attributes.eventMask;
    attributes.colormap = GLWindow.attributes.colormap;
    return XCreateWindow(GLWindow.display, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                         0, visual->depth, InputOutput, visual->visual, CWBorderPixel | CWEventMask | CWColormap,
                         &attributes);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Opening the display
// ---------------------------------------------------------------------------------------------------

bool openGLDisplay(int width, int height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        g_Console.Output("Cannot open the X display \"%s\": the runner needs an X11 display (set DISPLAY)\n",
                         name != nullptr ? name : "");
        return false;
    }
    std::printf("display=%d\n", static_cast<int>(reinterpret_cast<intptr_t>(display)));
    std::fflush(stdout);
    g_XDisplay = display;

    int pixelWidth = DisplayWidth(display, 0);
    int pixelHeight = DisplayHeight(display, 0);
    int millimetreWidth = DisplayWidthMM(display, 0);
    int millimetreHeight = DisplayHeightMM(display, 0);
    g_Console.Output("Display Size(Pixels): %d,%d\n", pixelWidth, pixelHeight);
    // Millimetres times 0.03937008 gives inches: 1920 pixels across 508 mm is 1920 / 20, about 96
    // dots per inch. The test also keeps a reported width of 0 from becoming a division by zero.
    if (millimetreWidth > 0) g_DisplayDpiX = static_cast<float>(pixelWidth / (millimetreWidth * 0.03937008));
    if (millimetreHeight > 0) g_DisplayDpiY = static_cast<float>(pixelHeight / (millimetreHeight * 0.03937008));

    // Each axis is clamped on its own, so the proportions can change: 2560x1000 on a 1920x1080
    // screen becomes 1920x1000.
    int clampedWidth = width > pixelWidth ? pixelWidth : width;
    int clampedHeight = height > pixelHeight ? pixelHeight : height;
    g_WindowSize.requestedWidth = clampedWidth;
    g_WindowSize.requestedHeight = clampedHeight;
    g_WindowSize.width = clampedWidth;
    g_WindowSize.height = clampedHeight;
    g_WindowSize.appLeft = 0;
    g_WindowSize.appTop = 0;
    g_WindowSize.appRight = clampedWidth;
    g_WindowSize.appBottom = clampedHeight;
    // The back buffer takes the size from the game options, not the clamped window size, so the
    // two can differ on a small screen.
    g_WindowSize.backBufferWidth = g_GameOptions.windowWidth;
    g_WindowSize.backBufferHeight = g_GameOptions.windowHeight;

    // The ini file's name wins over the built-in one; with neither, the title is empty rather than
    // null.
    const char* title = g_GameOptions.iniDisplayName != nullptr ? g_GameOptions.iniDisplayName
                                                                : g_GameOptions.displayName;
    if (title == nullptr) title = "";
    g_Console.Output("GameDisplayName=%s\n", title);
    return createGLWindow(title, clampedWidth, clampedHeight);
}

// ---------------------------------------------------------------------------------------------------
// Creating the window
// ---------------------------------------------------------------------------------------------------

bool createGLWindow(const char* title, int width, int height)
{
    std::printf("Win #1\n");
    std::fflush(stdout);
    GR_Window_SetCaption(title);

    Display* display = g_XDisplay;
    // Stored before anything can fail, so that destroyGLWindow finds the connection to close on
    // every exit below.
    GLWindow.display = display;
    GLWindow.screen = DefaultScreen(display);
    // The video-mode extension is only asked for its version; a display without it reports 0.0.
    int vidModeMajor = 0, vidModeMinor = 0, opcode, event, error;
    if (!XQueryExtension(display, "XFree86-VidModeExtension", &opcode, &event, &error) ||
        !XF86VidModeQueryVersion(display, &vidModeMajor, &vidModeMinor))
        vidModeMajor = vidModeMinor = 0;
    g_Console.Output("XF86VidModeExtension-Version %d.%d\n", vidModeMajor, vidModeMinor);

    XVisualInfo* visual = glXChooseVisual(display, GLWindow.screen, DoubleBufferedAttributes);
    if (visual != nullptr) {
        GLWindow.doubleBuffered = 1;
        g_Console.Output("Got Doublebuffered Visual!\n");
    } else {
        visual = glXChooseVisual(display, GLWindow.screen, SingleBufferedAttributes);
        GLWindow.doubleBuffered = 0;
        g_Console.Output("Only Singlebuffered Visual!\n");
    }
    if (visual == nullptr) {
        g_Console.Output("createGLWindow: the X display offers no OpenGL visual\n");
        destroyGLWindow();
        return false;
    }
    int glxMajor = 0, glxMinor = 0;
    glXQueryVersion(display, &glxMajor, &glxMinor);
    g_Console.Output("glX-Version %d.%d\n", glxMajor, glxMinor);

    GLWindow.context = glXCreateContext(display, visual, nullptr, True);
    if (GLWindow.context == nullptr) {
        g_Console.Output("createGLWindow: the OpenGL context could not be created\n");
        // The visual is held only in this local variable, so destroyGLWindow cannot free it; each
        // exit after this point has to.
        XFree(visual);
        destroyGLWindow();
        return false;
    }
    Window root = RootWindow(display, visual->screen);
    GLWindow.attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    GLWindow.attributes.borderPixel = 0;

    int iconWidth = 0, iconHeight = 0, iconCount = 0;
    void* iconFile = nullptr;
    const uint8_t* iconPixels = ReadIconPixels(&iconFile, &iconWidth, &iconHeight);
    unsigned long* icon = nullptr;
    if (iconPixels != nullptr) {
        g_Console.Output("Icon: w=%d h=%d\n", iconWidth, iconHeight);
        icon = GLWindow_MakeIconProperty(iconPixels, iconWidth, iconHeight, &iconCount);
        // A property larger than one request of the server would end the program with an X error: the window
        // gets no icon, as when none decodes.
        long maxUnits = XExtendedMaxRequestSize(display);
        // XExtendedMaxRequestSize returns 0 when the server lacks big requests, and the ordinary
        // limit applies. Both limits are in 4-byte units, as is iconCount, because a format-32
        // item takes 4 bytes in the request. With a limit of 65535 units, a 256x256 icon needs
        // 65538 and is dropped.
        if (maxUnits == 0) maxUnits = XMaxRequestSize(display);
        if (icon != nullptr && iconCount > maxUnits - CHANGE_PROPERTY_HEADER_UNITS) {
            MemoryManager::Free(icon);
            icon = nullptr;
        }
    }

    GLWindow.attributes.eventMask = WINDOW_EVENT_MASK;
    // Passing True also throws away the events queued so far. The window is not mapped until
    // XMapRaised, so the calls before it lose no expose event of its own.
    XSync(display, True);
    GLWindow.window = CreateWindowWithAttributes(root, 0, 0, width, height, visual);
    XSync(display, True);
    s_DeleteWindowAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // With this protocol set, the window manager's close button sends a message to the program;
    // without it the window manager may simply cut the X connection.
    XSetWMProtocols(display, GLWindow.window, &s_DeleteWindowAtom, 1);
    XSync(display, True);
    g_XWindow = GLWindow.window;
    SetStandardProperties(GLWindow.window, title);
    XSync(display, True);
    // Set before the window is mapped, so the window manager can find the icon when the window
    // first appears.
    if (icon != nullptr) {
        Atom iconAtom = XInternAtom(display, "_NET_WM_ICON", False);
        Atom cardinal = XInternAtom(display, "CARDINAL", False);
        // For format 32 Xlib reads an array of unsigned long, even where a long has 8 bytes, and
        // sends the low 32 bits of each. This is why the icon is built in longs.
        XChangeProperty(display, GLWindow.window, iconAtom, cardinal, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(icon), iconCount);
    }
    XMapRaised(display, GLWindow.window);

    Display_QueryScreenSize();
    WindowCentre();
    // XChangeProperty has copied the values into its request, so neither the decoded pixels nor
    // the property block is needed any more.
    ReleaseIcon(iconFile);
    MemoryManager::Free(icon);

    // The context must be current before setGLVSync, since the SGI and MESA interval calls act on
    // the current context, and before the GL error check.
    glXMakeCurrent(display, GLWindow.window, GLWindow.context);
    Window geometryRoot;
    int x, y;
    unsigned w, h, border, depth;
    // Asks the server for the size the window really has, which a window manager may have made
    // different from the requested one.
    XGetGeometry(display, GLWindow.window, &geometryRoot, &x, &y, &w, &h, &border, &depth);
    GLWindow.width = static_cast<int>(w);
    GLWindow.height = static_cast<int>(h);
    GLWindow.depth = depth;
    std::printf("Depth %d\n", static_cast<int>(depth));
    std::fflush(stdout);
    g_Console.Output(glXIsDirect(display, GLWindow.context) ? "Congrats, you have Direct Rendering!\n"
                                                            : "Sorry, no Direct Rendering possible!\n");

    // The flag is written into the options themselves, so later readers of g_GameOptions also see
    // a chained game as fullscreen.
    if (Run_ChainedGame) g_GameOptions.flags |= OPTION_FLAG_FULLSCREEN;
    if (g_GameOptions.flags & OPTION_FLAG_FULLSCREEN)
        GR_Window_SetFullscreen(true);
    else if ((g_GameOptions.flags & OPTION_FLAG_SIZEABLE) == 0)
        GR_Window_SetFixedSizeHints(width, height);
    setGLVSync((g_GameOptions.flags & OPTION_FLAG_VSYNC) != 0);
    if (GLWindow.doubleBuffered) g_Console.Output("DOUBLE BUFFERED\n");
    GL_CHECK_ERROR("createGLWindow(1)");

    // Centres the dialog on the requested window size, in root coordinates: for 1024x768 it lands
    // at (272, 264). A window narrower than 480 gives a negative x, such as -80 for a width of
    // 320. The window is created here but not mapped.
    g_DialogWindow = CreateWindowWithAttributes(root, (width - DIALOG_WIDTH) / 2, (height - DIALOG_HEIGHT) / 2,
                                                DIALOG_WIDTH, DIALOG_HEIGHT, visual);
    SetStandardProperties(g_DialogWindow, title);
    XSetWMProtocols(display, g_DialogWindow, &s_DeleteWindowAtom, 1);
    // Marks the dialog as belonging to the game window, which window managers use to keep it above
    // that window.
    XSetTransientForHint(display, g_DialogWindow, GLWindow.window);
    g_Dialog = static_cast<XDialog*>(MemoryManager::Alloc(sizeof(XDialog), __FILE__, __LINE__, true));
    XDialog_Init(g_Dialog, display, g_DialogWindow, DIALOG_WIDTH, DIALOG_HEIGHT);
    // Freed only now because the dialog window was created with the same visual.
    XFree(visual);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Vertical synchronisation
// ---------------------------------------------------------------------------------------------------

void setGLVSync(bool on)
{
    // Tries the EXT, SGI and MESA extensions in that order and stops at the first one present.
    // Without a display or window the call does nothing and the setting is not remembered.
    if (g_XDisplay == nullptr || g_XWindow == 0) return;
    int interval = on ? 1 : 0;
    g_Console.Output("sync = %d\n", interval);
    const char* extensions = glXQueryExtensionsString(g_XDisplay, 0);
    if (extensions == nullptr) extensions = "";
    g_Console.Output("**** GLX Extensions ***\n%s\n", extensions);

    g_Console.Output("Checking for GLX_EXT_swap_control\n");
    auto swapEXT = reinterpret_cast<void (*)(Display*, GLXDrawable, int)>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
    // Both tests are needed: glXGetProcAddressARB may return a non-null pointer for a function
    // that the display does not support, so the pointer alone proves nothing.
    if (std::strstr(extensions, "GLX_EXT_swap_control") != nullptr && swapEXT != nullptr) {
        g_Console.Output("Vsync: GLX_EXT\n");
        // Only this variant names the drawable; the other two take just the interval.
        swapEXT(g_XDisplay, g_XWindow, interval);
        return;
    }
    g_Console.Output("Checking for GLX_SGI_swap_control\n");
    auto swapSGI = reinterpret_cast<int (*)(int)>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
    if (std::strstr(extensions, "GLX_SGI_swap_control") != nullptr && swapSGI != nullptr) {
        g_Console.Output("Vsync: GLX_SGI\n");
        // This extension cannot switch the interval off.
        if (on) swapSGI(1);
        return;
    }
    g_Console.Output("Checking for GLX_MESA_swap_control\n");
    auto swapMESA = reinterpret_cast<int (*)(unsigned)>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
    if (std::strstr(extensions, "GLX_MESA_swap_control") != nullptr && swapMESA != nullptr) {
        g_Console.Output("Vsync: GLX_MESA\n");
        swapMESA(static_cast<unsigned>(interval));
        return;
    }
    g_Console.Output("Sync to vblank: Unable to switch on\n");
}

// ---------------------------------------------------------------------------------------------------
// Teardown
// ---------------------------------------------------------------------------------------------------

void destroyGLWindow()
{
    // Falls back to g_XDisplay for the case where the display was opened but GLWindow has not
    // received it yet.
    Display* display = GLWindow.display != nullptr ? GLWindow.display : g_XDisplay;
    if (display != nullptr) {
        if (GLWindow.context != nullptr) {
            // Released first because GLX puts off destroying a context for as long as it is
            // current.
            if (!glXMakeCurrent(display, None, nullptr)) g_Console.Output("Could not release drawing context.\n");
            glXDestroyContext(display, GLWindow.context);
            GLWindow.context = nullptr;
        }
        XSync(display, True);
        // The dialog is shut down while its window and the connection still exist; the block that
        // holds it is freed further down.
        XDialog_Shutdown(g_Dialog);
        if (g_DialogWindow != 0) XDestroyWindow(display, g_DialogWindow);
        if (GLWindow.window != 0) XDestroyWindow(display, GLWindow.window);
        if (GLWindow.attributes.colormap != 0) XFreeColormap(display, GLWindow.attributes.colormap);
        LeakCheck_KeepLoadedLibraries();
        XCloseDisplay(display);
    }
    // With the handles back at null and zero, a second call skips the X part. g_WindowSize and the
    // DPI values are not reset and keep their last contents.
    GLWindow = SGLWindow{};
    g_XDisplay = nullptr;
    g_XWindow = 0;
    s_DeleteWindowAtom = 0;
    g_DialogWindow = 0;
    MemoryManager::Free(g_Dialog);
    g_Dialog = nullptr;
    GR_Window_ClearFullscreenState();
}

// ---------------------------------------------------------------------------------------------------
// Icon
// ---------------------------------------------------------------------------------------------------

unsigned long* GLWindow_MakeIconProperty(const uint8_t* rgba, int width, int height, int* count)
{
    *count = 0;
    // On refusal the result is null and *count stays 0, so the count never describes a block that
    // does not exist.
    if (rgba == nullptr || width <= 0 || height <= 0) return nullptr;
    // No X server takes a property this large; refusing it keeps the count and the size in range.
    if (static_cast<int64_t>(width) * height > ICON_MAX_PIXELS) return nullptr;
    // Two leading entries hold the width and height, then one entry follows per pixel: a 16x16
    // icon gives 258.
    int total = width * height + 2;
    auto* property = static_cast<unsigned long*>(
        MemoryManager::Alloc(static_cast<uint32_t>(sizeof(unsigned long) * total), __FILE__, __LINE__, false));
    property[0] = static_cast<unsigned long>(width);
    property[1] = static_cast<unsigned long>(height);
    for (int i = 0; i < width * height; i++) {
        const uint8_t* p = rgba + 4 * i;
        // Repacks the bytes R, G, B, A into one value with alpha on top: FF 80 00 40 becomes
        // 0x40FF8000. Rows keep their order.
        property[2 + i] = (static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[0]) << 16) |
                          (static_cast<unsigned long>(p[1]) << 8) | p[2];
    }
    *count = total;
    // The caller owns the block and returns it with MemoryManager::Free.
    return property;
}

// The message dialog of the dialog kit, modal, titled with the window's caption, once dialogs can be shown.
bool TFormM_ShowMessageBox(const char* text)
{
    // False tells the caller that nothing was shown, so it can report the text another way.
    if (!InputQuery_DialogsAvailable()) return false;
    const char* caption = GR_Window_GetCaption();
    ShowMessage(caption != nullptr ? caption : "", text != nullptr ? text : "");
    return true;
}

namespace {

// The base library's ShowMessage reaches the window's message box through this hook, set before anything runs.
[[maybe_unused]] const bool s_MessageBoxSet = (Common_SetMessageBoxHook(TFormM_ShowMessageBox), true);

}  // namespace
