// IO_Main: the keyboard and mouse state that each step reads, its per-step update and the virtual keys.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------------------------------

constexpr int IO_KEY_COUNT = 256;
constexpr int IO_DEVICE_COUNT = 10;
constexpr int IO_BUTTON_COUNT = 3;
constexpr int IO_STRING_UNITS = 1025;       // keyboard string units, terminating 0 included
constexpr int IO_STRING_MAX_CHARS = 1024;
constexpr int IO_VIRTUAL_KEY_SLOTS = 128;
constexpr int IO_TOUCH_POINT_COUNT = 128;
constexpr uint32_t IO_TOUCH_NEW = 0x80000000u;  // top bit of a touch point's flags: a new touch

constexpr uint16_t IO_VIRTUAL_KEY_IN_USE = 1;
constexpr uint16_t IO_VIRTUAL_KEY_SHOWN = 2;

// ---------------------------------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------------------------------

// The step copy: what the game reads for a whole step. Button arrays are [device][button - 1].
struct SIOStepState {
    uint16_t lastChar;
    uint16_t keyboardString[IO_STRING_UNITS];
    int32_t lastKey;
    int32_t currentKey;
    uint8_t keyDown[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    int32_t lastButton[IO_DEVICE_COUNT];
    int32_t currentButton[IO_DEVICE_COUNT];
    uint8_t buttonDown[IO_DEVICE_COUNT][IO_BUTTON_COUNT];
    uint8_t buttonReleased[IO_DEVICE_COUNT][IO_BUTTON_COUNT];
    uint8_t buttonPressed[IO_DEVICE_COUNT][IO_BUTTON_COUNT];
    uint8_t wheelUp[IO_DEVICE_COUNT];
    uint8_t wheelDown[IO_DEVICE_COUNT];
};

// The raw copy that the window's event handlers write between steps; the mouse is device 0 only.
struct SIORawState {
    uint16_t lastChar;
    uint16_t keyboardString[IO_STRING_UNITS];
    int32_t lastKey;
    int32_t currentKey;
    int32_t fallbackKey;  // the key that was current before the current one
    uint8_t keyDown[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    int32_t lastButton;
    int32_t currentButton;
    uint8_t buttonDown[IO_BUTTON_COUNT];
    uint8_t buttonReleased[IO_BUTTON_COUNT];
    uint8_t buttonPressed[IO_BUTTON_COUNT];
    uint8_t wheelUp;
    uint8_t wheelDown;
    int32_t pointerX;
    int32_t pointerY;
};

struct SIOPoint {
    int32_t x;
    int32_t y;
};

// One on-screen rectangle that stands for a key or a mouse button. Scripts name it by slot index + 1.
struct SVirtualKey {
    uint16_t flags;  // IO_VIRTUAL_KEY_IN_USE, IO_VIRTUAL_KEY_SHOWN; 0 = free slot
    uint16_t index;
    int32_t x;
    int32_t y;
    int32_t right;
    int32_t bottom;
    int32_t w;
    int32_t h;
    int32_t u;
    int32_t v;
    int32_t key;     // 0 none
    int32_t button;  // 1..3, used when key is 0
};

struct STouchPoint {
    uint32_t flags;
    int32_t x;
    int32_t y;
    int32_t extra[2];
};

// ---------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------

extern SIOStepState IO_KeyState;
extern SIORawState IO_RawState;
extern int32_t IO_KeyboardStringLength;  // shared by both copies of the keyboard string
extern SIOPoint IO_PointerPositions[IO_DEVICE_COUNT];
extern SIOPoint IO_MousePosition;  // the second copy of device 0's position, the one recordings carry
extern SVirtualKey* IO_VirtualKeys;
extern int32_t IO_VirtualKeyCount;
extern STouchPoint IO_TouchPoints[IO_TOUCH_POINT_COUNT];
extern uint32_t IO_VirtualKeyMask;  // slots 0..31 touched in the previous step
// The GUI matrix that the room drawer keeps (4 x 4 floats), read by the virtual key test; null until
// the room drawer has one.
extern const float* IO_GUIMatrix;

// ---------------------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------------------

void IO_Init();
void IO_Clear();
void IO_End();
void IO_Update();

// ---------------------------------------------------------------------------------------------------
// Queries and setters of the step copy; out-of-range arguments give 0 or false and change nothing
// ---------------------------------------------------------------------------------------------------

uint16_t IO_GetLastChar();
void IO_SetLastChar(char c);
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* utf8);
int IO_GetLastKey();
int IO_GetCurrentKey();
void IO_SetLastKey(int k);
void IO_SetCurrentKey(int k);
bool IO_KeyDown(int k);
bool IO_KeyPressed(int k);
bool IO_KeyReleased(int k);
void IO_KeyClear(int k);
int IO_GetLastButton(int device);
int IO_GetCurrentButton(int device);
void IO_SetLastButton(int button, int device);
void IO_SetCurrentButton(int button, int device);
bool IO_ButtonDown(int button, int device);
bool IO_ButtonPressed(int button, int device);
bool IO_ButtonReleased(int button, int device);
void IO_ButtonClear(int button, int device);
bool IO_WheelUp(int device);
bool IO_WheelDown(int device);
int IO_GetKeyboardMap(int k);
void IO_SetKeyboardMap(int k, int code);
void IO_ResetKeyboardMap();

// ---------------------------------------------------------------------------------------------------
// Virtual keys
// ---------------------------------------------------------------------------------------------------

SVirtualKey* IO_FindFreeVirtualKey();
void IO_DeleteVirtualKey(int slot);
void IO_DeleteAllVirtualKeys();

// Hit-tests the new touch points against the keys in use and turns the change of the touched set into
// key or button flags of the step copy. guiMatrix maps window pixels to GUI coordinates (elements 0, 1,
// 4, 5, 12, 13 of a 4 x 4 matrix); without one no touch point can be placed, so none registers. Run by
// every live update with IO_GUIMatrix.
void IO_TestVirtualKeys(const float* guiMatrix);

class IniFile;
class IBuffer;

// Takes one free entry per button that the "IO_VIRTUAL_BUTTONS" section of the layout INI file counts
// and fills it from that button's "IO_BUTTON_%d" section (in use, not shown); buttons beyond the free
// entries are skipped. Read before IO_Init (as the game loader does), it fills a fresh table that
// IO_Init then keeps.
void IO_ReadVirtualButtons(IniFile* ini);

// The virtual key block of a saved game: s32 version 851, s32 entry count, then per entry s16 flags and
// index and s32 x, y, right, bottom, w, h, u, v, key, button.
constexpr int32_t IO_VIRTUAL_KEY_VERSION = 851;
void IO_SaveVirtualKeys(IBuffer* buffer);
// False, with the table untouched, for another version, a count outside 0..128, a block that ends early
// or no table; otherwise the count and the entries are replaced.
bool IO_LoadVirtualKeys(IBuffer* buffer);
// The two halves of a load: the block read into entries (IO_VIRTUAL_KEY_SLOTS of them) and count without
// changing the table (1 read whole, 0 another version, -1 damaged or ended early), and the table's count
// and entries replaced (nothing without a table).
int IO_ReadVirtualKeys(IBuffer* buffer, SVirtualKey* entries, int32_t* count);
void IO_SetVirtualKeys(const SVirtualKey* entries, int32_t count);

// Draws the shown entries as opaque white rectangles in window pixels, placed over the application
// surface by the GUI size (or the window size where it is not set). Run once per frame after the step.
void IO_DrawVirtualKeys();
