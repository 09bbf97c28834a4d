// IOM: X11 key symbols and pointer buttons turned into the engine's keys, and the handlers that write
// the raw input state between steps.
#include "Files/IO/Linux/IOM.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>

#include "Files/IO/IO_Main.h"
#include "Files/Platform/Linux/TFormM.h"

// ---------------------------------------------------------------------------------------------------
// Key symbol table
// ---------------------------------------------------------------------------------------------------

namespace {

struct SKeySymMapping {
    unsigned keysym;
    int key;
};

// The engine numbers follow the virtual-key numbering of the game's key constants (vk_left, vk_f1 ...).
constexpr SKeySymMapping KEYSYM_MAP[] = {
    {XK_BackSpace, 8},     {XK_Tab, 9},           {XK_Return, 13},       {XK_Pause, 19},
    {XK_Caps_Lock, 20},    {XK_Escape, 27},       {XK_space, 32},        {XK_Prior, 33},
    {XK_Next, 34},         {XK_End, 35},          {XK_Home, 36},         {XK_Left, 37},
    {XK_Up, 38},           {XK_Right, 39},        {XK_Down, 40},         {XK_Insert, 45},
    {XK_Delete, 46},       {XK_Super_L, 91},      {XK_Super_R, 92},      {XK_Menu, 93},
    {0x12, 93},
    // The keypad maps alike whatever the Num Lock state.
    {XK_KP_0, 96},         {XK_KP_Insert, 96},    {XK_KP_1, 97},         {XK_KP_End, 97},
    {XK_KP_2, 98},         {XK_KP_Down, 98},      {XK_KP_3, 99},         {XK_KP_Next, 99},
    {XK_KP_4, 100},        {XK_KP_Left, 100},     {XK_KP_5, 101},        {XK_KP_Begin, 101},
    {XK_KP_6, 102},        {XK_KP_Right, 102},    {XK_KP_7, 103},        {XK_KP_Home, 103},
    {XK_KP_8, 104},        {XK_KP_Up, 104},       {XK_KP_9, 105},        {XK_KP_Prior, 105},
    {XK_KP_Multiply, 106}, {XK_KP_Add, 107},      {XK_KP_Subtract, 109}, {XK_KP_Decimal, 110},
    {XK_KP_Delete, 110},   {XK_KP_Divide, 111},
    {XK_F1, 112},          {XK_F2, 113},          {XK_F3, 114},          {XK_F4, 115},
    {XK_F5, 116},          {XK_F6, 117},          {XK_F7, 118},          {XK_F8, 119},
    {XK_F9, 120},          {XK_F10, 121},         {XK_F11, 128},         {XK_F12, 129},
    // Left and right modifiers only; the generic shift, control and alt are merged by the step update.
    {XK_Shift_L, 160},     {XK_Shift_R, 161},     {XK_Control_L, 162},   {XK_Control_R, 163},
    {XK_Alt_L, 164},       {XK_Alt_R, 165},       {XK_ISO_Level3_Shift, 165},
    {XK_semicolon, 186},   {XK_equal, 187},       {XK_comma, 188},       {XK_minus, 189},
    {XK_period, 190},      {XK_slash, 191},       {XK_apostrophe, 192},  {XK_bracketleft, 219},
    {XK_backslash, 220},   {XK_bracketright, 221}, {XK_numbersign, 222}, {XK_grave, 223},
};

// The engine key of a key event after the keyboard map; -1 when it is no key 0..255.
int MappedKey(unsigned keysym, char ch)
{
    int k = IO_GetKeyboardMap(IO_MapKeySym(keysym, ch));
    return (k >= 0 && k < IO_KEY_COUNT) ? k : -1;
}

}  // namespace

int IO_MapKeySym(unsigned keysym, char ch)
{
    for (const SKeySymMapping& entry : KEYSYM_MAP)
        if (entry.keysym == keysym) return entry.key;
    // Read as a signed byte, a character above 0x7F is negative and so no key; toupper leaves it alone.
    int c = static_cast<signed char>(ch);
    return c < 0 ? c : std::toupper(c);
}

// ---------------------------------------------------------------------------------------------------
// Keyboard handlers
// ---------------------------------------------------------------------------------------------------

void IO_OnKeyDown(unsigned keysym, char ch)
{
    int k = MappedKey(keysym, ch);
    if (k < 0) return;
    SIORawState& r = IO_RawState;
    r.fallbackKey = r.currentKey;
    r.lastKey = k;
    r.currentKey = k;
    if (!r.keyDown[k]) r.keyPressed[k] = 1;
    r.keyDown[k] = 1;
}

void IO_OnKeyUp(unsigned keysym, char ch)
{
    int k = MappedKey(keysym, ch);
    if (k < 0) return;
    SIORawState& r = IO_RawState;
    if (r.currentKey == k) {
        int fallback = r.fallbackKey;
        bool fallbackHeld = fallback >= 0 && fallback < IO_KEY_COUNT && r.keyDown[fallback];
        r.currentKey = (fallbackHeld && fallback != k) ? fallback : 0;
    }
    // A press that the game has not seen yet stays: a tap shorter than a step shows in the next step as
    // pressed and released.
    r.keyDown[k] = 0;
    r.keyReleased[k] = 1;
}

void IO_OnKeyChar(unsigned, char ch)
{
    SIORawState& r = IO_RawState;
    unsigned c = static_cast<unsigned char>(ch);
    if (c != 0) r.lastChar = static_cast<uint16_t>(c);

    int32_t& length = IO_KeyboardStringLength;
    if (length < 0 || length > IO_STRING_MAX_CHARS) length = 0;
    // A full string starts again from its last character.
    if (length >= IO_STRING_MAX_CHARS - 1) {
        r.keyboardString[0] = r.keyboardString[length - 1];
        length = 1;
    }
    if (c == 8) {
        if (length > 0) --length;
    } else if (c >= 32) {
        r.keyboardString[length++] = static_cast<uint16_t>(c);
    }
    r.keyboardString[length] = 0;
}

// ---------------------------------------------------------------------------------------------------
// Mouse handlers
// ---------------------------------------------------------------------------------------------------

void IO_OnMouseButtonDown(int button)
{
    if (button < 1 || button > IO_BUTTON_COUNT) return;
    SIORawState& r = IO_RawState;
    int b = button - 1;
    r.lastButton = button;
    r.currentButton = button;
    if (!r.buttonDown[b]) r.buttonPressed[b] = 1;
    r.buttonDown[b] = 1;
}

void IO_OnMouseButtonUp(int button)
{
    if (button < 1 || button > IO_BUTTON_COUNT) return;
    SIORawState& r = IO_RawState;
    int b = button - 1;
    r.currentButton = 0;  // even when another button is still held
    // As with keys, a click shorter than a step keeps its press.
    r.buttonDown[b] = 0;
    r.buttonReleased[b] = 1;
}

int IO_MapX11Button(unsigned x11Button)
{
    switch (x11Button) {
        case 1: return 1;
        case 3: return 2;
        case 2: return 3;
        default: return 0;
    }
}

void IO_OnX11ButtonEvent(unsigned x11Button, bool pressed)
{
    // The wheel arrives as buttons 4 (up) and 5 (down), one press and release per notch: the press sets the
    // step's wheel flag of the mouse; it is no button of the game.
    if (x11Button == 4 || x11Button == 5) {
        if (pressed) (x11Button == 4 ? IO_RawState.wheelUp : IO_RawState.wheelDown) = 1;
        return;
    }
    int button = IO_MapX11Button(x11Button);
    if (button == 0) return;
    if (pressed)
        IO_OnMouseButtonDown(button);
    else
        IO_OnMouseButtonUp(button);
}

void IO_OnX11Button(unsigned x11Button, int x, int y, bool pressed)
{
    IO_OnPointerMotion(x, y);
    IO_OnX11ButtonEvent(x11Button, pressed);
}

// ---------------------------------------------------------------------------------------------------
// Pointer position
// ---------------------------------------------------------------------------------------------------

// The game's pointer warps and the X server's pointer events meet out of order: an event that the server
// made before it carried out a warp can arrive after the game asked for the warp, and a warp's own event
// arrives after motion that the step has not seen yet. Reading the events' absolute positions would let
// the warp's event wipe out that motion (or count the warp as motion). So the raw position moves by the
// distance between consecutive events, and each warp is matched with the events by the serial number of
// its request: an event with an older serial was made before the warp, one with this serial or later
// after it, from the warp's target.

namespace {

struct SPendingWarp {
    unsigned long serial;
    int x, y;
    // A relative warp moves the pointer by a distance: motion carried out before it moves its landing too.
    bool relative;
};

constexpr int MAX_PENDING_WARPS = 16;

bool s_PointerKnown = false;        // an event has given the server's pointer position
int s_ServerX = 0, s_ServerY = 0;   // where the server had the pointer at the last event taken
SPendingWarp s_Warps[MAX_PENDING_WARPS];
int s_WarpCount = 0;                // warps asked for whose effect no event has shown yet, oldest first
bool s_Queried = false;             // the server has been asked where the pointer is
unsigned long s_QuerySerial = 0;    // the serial number of the last such query

// Serial numbers grow and wrap around; a is at or after b when the distance from b is less than half the
// range.
bool SerialAtOrAfter(unsigned long a, unsigned long b) { return static_cast<long>(a - b) >= 0; }

}  // namespace

void IO_OnPointerMotion(int x, int y)
{
    IO_RawState.pointerX = x;
    IO_RawState.pointerY = y;
    s_PointerKnown = true;
    s_ServerX = x;
    s_ServerY = y;
    s_WarpCount = 0;
    s_Queried = false;
}

void IO_OnPointerEvent(int x, int y, unsigned long serial)
{
    // An event that the server made before the last query: the query's position holds its motion already.
    if (s_Queried && !SerialAtOrAfter(serial, s_QuerySerial)) return;
    // The warps that the server had carried out when it made this event put the pointer at their targets.
    int done = 0;
    while (done < s_WarpCount && SerialAtOrAfter(serial, s_Warps[done].serial)) {
        s_ServerX = s_Warps[done].x;
        s_ServerY = s_Warps[done].y;
        s_PointerKnown = true;
        ++done;
    }
    if (done > 0) {
        std::copy(s_Warps + done, s_Warps + s_WarpCount, s_Warps);
        s_WarpCount -= done;
    }
    if (s_PointerKnown) {
        for (int i = 0; i < s_WarpCount; i++) {
            if (!s_Warps[i].relative) continue;
            s_Warps[i].x += x - s_ServerX;
            s_Warps[i].y += y - s_ServerY;
        }
    }
    if (!s_PointerKnown) {
        // The first event places the pointer, unless a warp has already placed it for the game.
        s_PointerKnown = true;
        if (s_WarpCount == 0) {
            IO_RawState.pointerX = x;
            IO_RawState.pointerY = y;
        }
    } else {
        IO_RawState.pointerX += x - s_ServerX;
        IO_RawState.pointerY += y - s_ServerY;
    }
    s_ServerX = x;
    s_ServerY = y;
}

void IO_OnPointerWarp(int x, int y, unsigned long serial, bool relative)
{
    // The step that asked for the warp has read the position: from now on the game sees the target.
    IO_RawState.pointerX = x;
    IO_RawState.pointerY = y;
    // A warp to where the previous one still pending goes changes nothing for the events in between.
    if (s_WarpCount > 0 && s_Warps[s_WarpCount - 1].x == x && s_Warps[s_WarpCount - 1].y == y) return;
    if (s_WarpCount == MAX_PENDING_WARPS) {
        std::copy(s_Warps + 1, s_Warps + s_WarpCount, s_Warps);
        --s_WarpCount;
    }
    s_Warps[s_WarpCount++] = {serial, x, y, relative};
}

void IO_OnPointerQuery(int x, int y, unsigned long serial)
{
    IO_OnPointerEvent(x, y, serial);
    s_Queried = true;
    s_QuerySerial = serial;
}

// Where the server has the pointer, in window pixels (outside the window too), and the serial number of
// the query: its reply comes after the server carried out every request sent before, warps included.
static bool QueryPointer(int* x, int* y, unsigned long* serial)
{
    if (g_XDisplay == nullptr || g_XWindow == 0) return false;
    Window root, child;
    int rootX, rootY;
    unsigned mask;
    if (!XQueryPointer(g_XDisplay, g_XWindow, &root, &child, &rootX, &rootY, x, y, &mask)) return false;
    *serial = LastKnownRequestProcessed(g_XDisplay);
    return true;
}

void IO_ReadPointer()
{
    int x, y;
    unsigned long serial;
    if (QueryPointer(&x, &y, &serial)) IO_OnPointerQuery(x, y, serial);
}

void IO_OnPointerRebase(int x, int y, unsigned long serial)
{
    // The game's position stays; the server's becomes the point that later motion is measured from, and
    // the events made before the query, and the warps they would show, are passed over.
    s_PointerKnown = true;
    s_ServerX = x;
    s_ServerY = y;
    s_WarpCount = 0;
    s_Queried = true;
    s_QuerySerial = serial;
}

void IO_TakePointerAsItStands()
{
    int x, y;
    unsigned long serial;
    if (QueryPointer(&x, &y, &serial)) IO_OnPointerRebase(x, y, serial);
}

void IO_WarpPointer(unsigned long destination, int x, int y, int windowX, int windowY)
{
    // A move that carries the pointer out of the window makes no event of the window, and the warp would
    // undo it unseen (mouse-look warps every step): the server is asked first where the pointer is, and the
    // motion since the last event counts after the warp's target, as motion made before the warp does.
    // The warp itself moves the pointer by the way from where the query found it to the target: motion
    // that the server carries out between the query and the warp is kept on top of the target (and shows
    // in the next event or query) instead of being overwritten by a move to a fixed point.
    int pointerX, pointerY;
    unsigned long querySerial;
    bool queried = QueryPointer(&pointerX, &pointerY, &querySerial);
    // The query is taken before the warp is noted, so that only motion after it moves the warp's landing;
    // what it shows counts on top of the target.
    bool known = s_PointerKnown;
    int beforeX = IO_RawState.pointerX, beforeY = IO_RawState.pointerY;
    if (queried) IO_OnPointerQuery(pointerX, pointerY, querySerial);
    int movedX = known ? IO_RawState.pointerX - beforeX : 0;
    int movedY = known ? IO_RawState.pointerY - beforeY : 0;
    IO_OnPointerWarp(windowX, windowY, NextRequest(g_XDisplay), queried);
    IO_RawState.pointerX += movedX;
    IO_RawState.pointerY += movedY;
    if (queried) {
        XWarpPointer(g_XDisplay, None, None, 0, 0, 0, 0, windowX - pointerX, windowY - pointerY);
    } else {
        XWarpPointer(g_XDisplay, None, destination, 0, 0, 0, 0, x, y);
    }
    // Sent at once.
    XFlush(g_XDisplay);
}

void IO_SyncPointerPosition()
{
    // Once every warp has shown, a position that moved by motion made before a warp is set back to the
    // server's, so that it follows the pointer that the player sees.
    if (s_PointerKnown && s_WarpCount == 0) {
        IO_RawState.pointerX = s_ServerX;
        IO_RawState.pointerY = s_ServerY;
    }
}
