// VorrimakM: the Linux platform layer: the executable's path, the save-area and bundle prefixes, and the
// X11 event pump of the main loop and of the runner's own dialogs.
#include "Linux/VorrimakM.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/IO/Linux/IOM.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Platform/Linux/XDialog.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Option/Option_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"

static char* s_SavePrePend = nullptr;
static char* s_ExeName = nullptr;

// ---------------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------------

const char* Platform_GetExeName()
{
    if (s_ExeName != nullptr) return s_ExeName;
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n < 0) n = 0;
    // A path that fills the whole buffer may have been cut: it is not used.
    if (n == static_cast<ssize_t>(sizeof buffer)) n = 0;
    g_Console.Output("ExeName= %.*s\n", static_cast<int>(n), buffer);
    s_ExeName = static_cast<char*>(MemoryManager::Alloc(uint32_t(n + 1), __FILE__, __LINE__, true));
    memcpy(s_ExeName, buffer, size_t(n));
    return s_ExeName;
}

void Platform_FreeExeName()
{
    MemoryManager::Free(s_ExeName);
    s_ExeName = nullptr;
}

// The save name becomes a folder under ~/.config, nested when it holds separators. A name with a ".."
// part could climb out of ~/.config, and one without any folder name ("." or separators only) would make
// ~/.config itself the save area: neither is used.
static bool IsFolderUnderConfig(const char* name)
{
    bool named = false;
    for (const char* part = name; *part != '\0';) {
        size_t length = strcspn(part, "/\\");
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        if (length > 1 || (length == 1 && part[0] != '.')) named = true;
        part += length;
        if (*part != '\0') part++;
    }
    return named;
}

const char* Platform_GetSavePrePend()
{
    if (s_SavePrePend != nullptr) return s_SavePrePend;

    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0') return "";
    const char* saveName = Runner_GetProjectName();
    if (saveName[0] == '\0') return "";
    if (!IsFolderUnderConfig(saveName)) return "";

    size_t size = strlen(home) + strlen(saveName) + sizeof("/.config///");
    s_SavePrePend = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, true));
    snprintf(s_SavePrePend, size, "%s/.config/%s//", home, saveName);
    // Creating the directory cuts the last "/" of the text, so the prefix ends in one slash.
    File_CreateDirectory(s_SavePrePend);
    g_Console.Output("SavePrePend %s \n", s_SavePrePend);
    return s_SavePrePend;
}

const char* Platform_GetAssetsPrePend()
{
    return "assets/";
}

void Platform_FreeSavePrePend()
{
    MemoryManager::Free(s_SavePrePend);
    s_SavePrePend = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Event pump
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr unsigned KEYSYM_F11 = 0xFFC8;

int s_LastWidth = -1;
int s_LastHeight = -1;

bool IsDeleteMessage(const XEvent& event)
{
    if (event.type != ClientMessage) return false;
    Atom deleteAtom = XInternAtom(event.xclient.display, "WM_DELETE_WINDOW", True);
    return deleteAtom != None && static_cast<Atom>(event.xclient.data.l[0]) == deleteAtom;
}

void CloseWindowMessage()
{
    g_Console.Output("Window closed\n");
    Run_IsRunning = false;
}

void LookupKey(XEvent* event, unsigned* keysym, char* ch)
{
    char text[1] = {0};
    KeySym symbol = NoSymbol;
    int count = XLookupString(&event->xkey, text, 1, &symbol, nullptr);
    *keysym = static_cast<unsigned>(symbol);
    *ch = count > 0 ? text[0] : 0;
}

void SwapIfDoubleBuffered()
{
    if (GLWindow.doubleBuffered) glXSwapBuffers(g_XDisplay, g_XWindow);
}

// An auto-repeating key sends a release and a press with one time stamp: both are dropped.
bool IsAutoRepeat(Display* display, const XEvent& release)
{
    if (XEventsQueued(display, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(display, &next);
    if (next.type != KeyPress || next.xkey.time != release.xkey.time ||
        next.xkey.keycode != release.xkey.keycode)
        return false;
    XNextEvent(display, &next);
    return true;
}

void HandleEvent(XEvent* event)
{
    if (g_DialogWindow != 0 && event->xany.window == g_DialogWindow) {
        XDialog_HandleEvent(g_Dialog, event);
        return;
    }
    unsigned keysym = 0;
    char ch = 0;
    switch (event->type) {
    case KeyPress:
        LookupKey(event, &keysym, &ch);
        IO_OnKeyDown(keysym, ch);
        IO_OnKeyChar(keysym, ch);
        if (keysym == KEYSYM_F11 && (g_GameOptions.flags & OPTION_FLAG_F11_FULLSCREEN) != 0)
            GR_Window_SetFullscreen(!GR_Window_GetFullscreen());
        break;
    case KeyRelease:
        if (IsAutoRepeat(event->xkey.display, *event)) break;
        LookupKey(event, &keysym, &ch);
        IO_OnKeyUp(keysym, ch);
        break;
    case ButtonPress:
    case ButtonRelease:
        IO_OnPointerEvent(event->xbutton.x, event->xbutton.y, event->xbutton.serial);
        IO_OnX11ButtonEvent(event->xbutton.button, event->type == ButtonPress);
        break;
    case MotionNotify:
        IO_OnPointerEvent(event->xmotion.x, event->xmotion.y, event->xmotion.serial);
        break;
    case FocusIn:
        Window_HasFocus = true;
        break;
    case FocusOut:
        Window_HasFocus = false;
        break;
    case Expose:
        if (event->xexpose.count == 0) {
            IO_ReadPointer();
            Run_Frame();
            SwapIfDoubleBuffered();
        }
        break;
    case ConfigureNotify:
        if (event->xconfigure.window == g_XWindow &&
            (event->xconfigure.width != s_LastWidth || event->xconfigure.height != s_LastHeight)) {
            s_LastWidth = event->xconfigure.width;
            s_LastHeight = event->xconfigure.height;
            g_WindowSize.width = s_LastWidth;
            g_WindowSize.height = s_LastHeight;
            GLWindow.width = s_LastWidth;
            GLWindow.height = s_LastHeight;
        }
        break;
    case ClientMessage:
        if (IsDeleteMessage(*event)) CloseWindowMessage();
        break;
    default:
        break;
    }
}

}  // namespace

void ProcessMessages() {}

void Platform_PumpEvents()
{
    if (g_XDisplay == nullptr) return;
    while (XPending(g_XDisplay) > 0) {
        XEvent event;
        XNextEvent(g_XDisplay, &event);
        HandleEvent(&event);
    }
}

void Platform_ModalEventLoop()
{
    if (g_XDisplay == nullptr || g_Dialog == nullptr) return;
    bool open = true;
    // An error that ends the game ends the dialog's loop too.
    while (Run_IsRunning && open && !Code_ErrorEnded) {
        while (XPending(g_XDisplay) > 0) {
            XEvent event;
            XNextEvent(g_XDisplay, &event);
            if (g_DialogWindow != 0 && event.xany.window == g_DialogWindow) {
                XDialog_HandleEvent(g_Dialog, &event);
            } else if (IsDeleteMessage(event)) {
                CloseWindowMessage();
            } else if (event.type == Expose && event.xexpose.count == 0) {
                // As in the main loop: the uncovered game window takes the pointer where it stands.
                IO_ReadPointer();
                SwapIfDoubleBuffered();
            }
        }
        if (g_Dialog->shown)
            XDialog_Tick(g_Dialog);
        else
            open = false;
        SwapIfDoubleBuffered();
        // The dialog waits for a person: about 60 ticks a second, without spinning the processor.
        if (open) Clock_SleepMicroseconds(16000);
    }
    // The loop dropped the game window's pointer events: the way the pointer went to the dialog's buttons
    // is not the game's motion, so the next step (and its warp) starts from where the pointer stands.
    IO_TakePointerAsItStands();
}
