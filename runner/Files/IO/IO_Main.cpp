// IO_Main: the keyboard and mouse state that each step reads, its per-step update and the virtual keys.
#include "Files/IO/IO_Main.h"

#include <cmath>
#include <cstring>

#include "Files/Function/Function_Math.h"
#include "Files/IO/IO_Record.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------

SIOStepState IO_KeyState;
SIORawState IO_RawState;
int32_t IO_KeyboardStringLength;
SIOPoint IO_PointerPositions[IO_DEVICE_COUNT];
SIOPoint IO_MousePosition;
SVirtualKey* IO_VirtualKeys;
int32_t IO_VirtualKeyCount;
STouchPoint IO_TouchPoints[IO_TOUCH_POINT_COUNT];
uint32_t IO_VirtualKeyMask;
const float* IO_GUIMatrix;

namespace {

int32_t s_KeyboardMap[IO_KEY_COUNT];

// Input that arrived before the first step of the process is dropped, once per process.
bool s_FirstUpdate = true;

// Room for every unit of the keyboard string as three UTF-8 bytes, and the terminating zero.
char s_KeyboardStringUTF8[IO_STRING_UNITS * 3 + 1];

// The generic modifier keys and the left and right keys merged into them.
struct SModifierMerge {
    int left;
    int right;
    int generic;
};
constexpr SModifierMerge MODIFIER_MERGES[] = {{160, 161, 16}, {162, 163, 17}, {164, 165, 18}};

// ---------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------

bool ValidKey(int k) { return k >= 0 && k < IO_KEY_COUNT; }
bool ValidButton(int b) { return b >= 1 && b <= IO_BUTTON_COUNT; }
bool ValidDevice(int d) { return d >= 0 && d < IO_DEVICE_COUNT; }

// Truncates toward zero; false when the value has no int.
bool TruncateToInt(float value, int* out)
{
    if (!(std::fabs(value) < 2147483520.0f)) return false;
    *out = static_cast<int>(value);
    return true;
}

void ClearKeyboard(uint16_t* lastChar, uint16_t* text, int32_t* lastKey, int32_t* currentKey, uint8_t* down,
                   uint8_t* released, uint8_t* pressed)
{
    *lastChar = 0;
    std::memset(text, 0, IO_STRING_UNITS * sizeof(uint16_t));
    *lastKey = 0;
    *currentKey = 0;
    std::memset(down, 0, IO_KEY_COUNT);
    std::memset(released, 0, IO_KEY_COUNT);
    std::memset(pressed, 0, IO_KEY_COUNT);
}

// raw[map(generic)] = raw[map(left)] or raw[map(right)]; mapped codes outside 0..255 take no part.
void MergeModifier(uint8_t* flags, const SModifierMerge& merge)
{
    int generic = IO_GetKeyboardMap(merge.generic);
    if (!ValidKey(generic)) return;
    int left = IO_GetKeyboardMap(merge.left);
    int right = IO_GetKeyboardMap(merge.right);
    bool set = (ValidKey(left) && flags[left]) || (ValidKey(right) && flags[right]);
    flags[generic] = set ? 1 : 0;
}

// The first update of the process makes the raw copy what the step copy already is.
void DropEarlyInput()
{
    SIOStepState& s = IO_KeyState;
    SIORawState& r = IO_RawState;
    r.lastChar = s.lastChar;
    std::memcpy(r.keyboardString, s.keyboardString, sizeof r.keyboardString);
    r.lastKey = s.lastKey;
    r.currentKey = s.currentKey;
    std::memcpy(r.keyDown, s.keyDown, IO_KEY_COUNT);
    std::memcpy(r.keyReleased, s.keyReleased, IO_KEY_COUNT);
    std::memcpy(r.keyPressed, s.keyPressed, IO_KEY_COUNT);
    r.lastButton = s.lastButton[0];
    r.currentButton = s.currentButton[0];
    std::memcpy(r.buttonDown, s.buttonDown[0], IO_BUTTON_COUNT);
    std::memcpy(r.buttonReleased, s.buttonReleased[0], IO_BUTTON_COUNT);
    std::memcpy(r.buttonPressed, s.buttonPressed[0], IO_BUTTON_COUNT);
    r.wheelUp = s.wheelUp[0];
    r.wheelDown = s.wheelDown[0];
}

void TransferRawState()
{
    SIOStepState& s = IO_KeyState;
    SIORawState& r = IO_RawState;
    if (s_FirstUpdate) {
        s_FirstUpdate = false;
        DropEarlyInput();
    }

    IO_PointerPositions[0] = {r.pointerX, r.pointerY};
    IO_MousePosition = IO_PointerPositions[0];

    for (const SModifierMerge& merge : MODIFIER_MERGES) {
        MergeModifier(r.keyPressed, merge);
        MergeModifier(r.keyReleased, merge);
        MergeModifier(r.keyDown, merge);
    }

    s.lastChar = r.lastChar;
    std::memcpy(s.keyboardString, r.keyboardString, sizeof s.keyboardString);
    s.lastKey = r.lastKey;
    s.currentKey = r.currentKey;
    std::memcpy(s.keyDown, r.keyDown, IO_KEY_COUNT);
    for (int k = 0; k < IO_KEY_COUNT; ++k) {
        if (r.keyPressed[k]) s.keyPressed[k] = 1;
        if (r.keyReleased[k]) s.keyReleased[k] = 1;
    }

    s.lastButton[0] = r.lastButton;
    s.currentButton[0] = r.currentButton;
    for (int b = 0; b < IO_BUTTON_COUNT; ++b) {
        s.buttonDown[0][b] = r.buttonDown[b];
        if (r.buttonPressed[b]) s.buttonPressed[0][b] = 1;
        if (r.buttonReleased[b]) s.buttonReleased[0][b] = 1;
    }
    s.wheelUp[0] = r.wheelUp;
    s.wheelDown[0] = r.wheelDown;

    std::memset(r.keyPressed, 0, IO_KEY_COUNT);
    std::memset(r.keyReleased, 0, IO_KEY_COUNT);
    std::memset(r.buttonPressed, 0, IO_BUTTON_COUNT);
    std::memset(r.buttonReleased, 0, IO_BUTTON_COUNT);
    r.wheelUp = 0;
    r.wheelDown = 0;
}

// Applies a virtual key's touch change to one set of pressed, down and released flags.
void ApplyTouch(uint8_t* pressed, uint8_t* down, uint8_t* released, bool touched, bool changed)
{
    if (touched && changed) *pressed = 1;
    if (touched && !changed) *down = 1;
    if (!touched && changed) *released = 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------------------

void IO_Init()
{
    std::memset(IO_TouchPoints, 0, sizeof IO_TouchPoints);
    IO_Clear();
    IO_ResetKeyboardMap();
    IO_OpenRecordFile();

    MemoryManager::Free(IO_VirtualKeys);
    IO_VirtualKeyCount = IO_VIRTUAL_KEY_SLOTS;
    IO_VirtualKeys = static_cast<SVirtualKey*>(
        MemoryManager::Alloc(sizeof(SVirtualKey) * IO_VIRTUAL_KEY_SLOTS, __FILE__, __LINE__, true));
    for (int i = 0; i < IO_VirtualKeyCount; ++i) IO_VirtualKeys[i].index = static_cast<uint16_t>(i);
    IO_VirtualKeyMask = 0;
}

void IO_Clear()
{
    SIOStepState& s = IO_KeyState;
    SIORawState& r = IO_RawState;
    ClearKeyboard(&s.lastChar, s.keyboardString, &s.lastKey, &s.currentKey, s.keyDown, s.keyReleased,
                  s.keyPressed);
    ClearKeyboard(&r.lastChar, r.keyboardString, &r.lastKey, &r.currentKey, r.keyDown, r.keyReleased,
                  r.keyPressed);
    r.fallbackKey = 0;
    IO_KeyboardStringLength = 0;

    s.lastButton[0] = 0;
    s.currentButton[0] = 0;
    std::memset(s.buttonDown[0], 0, IO_BUTTON_COUNT);
    std::memset(s.buttonReleased[0], 0, IO_BUTTON_COUNT);
    std::memset(s.buttonPressed[0], 0, IO_BUTTON_COUNT);
    s.wheelUp[0] = 0;
    s.wheelDown[0] = 0;
    r.lastButton = 0;
    r.currentButton = 0;
    std::memset(r.buttonDown, 0, IO_BUTTON_COUNT);
    std::memset(r.buttonReleased, 0, IO_BUTTON_COUNT);
    std::memset(r.buttonPressed, 0, IO_BUTTON_COUNT);
    r.wheelUp = 0;
    r.wheelDown = 0;
}

void IO_End()
{
    IO_CloseRecordFile();
    MemoryManager::Free(IO_VirtualKeys);
    IO_VirtualKeys = nullptr;
    IO_VirtualKeyCount = 0;
}

void IO_Update()
{
    SIOStepState& s = IO_KeyState;
    std::memset(s.keyPressed, 0, IO_KEY_COUNT);
    std::memset(s.keyReleased, 0, IO_KEY_COUNT);
    std::memset(s.buttonPressed, 0, sizeof s.buttonPressed);
    std::memset(s.buttonReleased, 0, sizeof s.buttonReleased);
    std::memset(s.wheelUp, 0, sizeof s.wheelUp);
    std::memset(s.wheelDown, 0, sizeof s.wheelDown);

    // During playback the recording alone drives the step: no live input, no joysticks, no touches.
    if (IO_PlaybackFlag) {
        IO_PlaybackStep();
    } else {
        TransferRawState();
        IO_TestVirtualKeys(IO_GUIMatrix);
    }

    if (IO_RecordFlag) IO_RecordStep();
}

// ---------------------------------------------------------------------------------------------------
// Keyboard queries and setters
// ---------------------------------------------------------------------------------------------------

uint16_t IO_GetLastChar() { return IO_KeyState.lastChar; }

void IO_SetLastChar(char c)
{
    // Widened as a signed byte: 0x80..0xFF become 0xFF80..0xFFFF.
    uint16_t widened = static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(c)));
    IO_KeyState.lastChar = widened;
    IO_RawState.lastChar = widened;
}

const char* IO_GetKeyboardString()
{
    char* out = s_KeyboardStringUTF8;
    const uint16_t* text = IO_KeyState.keyboardString;
    for (int i = 0; i < IO_STRING_UNITS && text[i] != 0; ++i) UTF8_EncodeChar(&out, text[i]);
    *out = 0;
    return s_KeyboardStringUTF8;
}

void IO_SetKeyboardString(const char* utf8)
{
    uint16_t* text = IO_KeyState.keyboardString;
    int count = 0;
    if (utf8 != nullptr) {
        count = UTF8_Length(utf8);
        if (count > IO_STRING_MAX_CHARS) count = IO_STRING_MAX_CHARS;
        for (int i = 0; i < count; ++i) text[i] = UTF8_DecodeChar(&utf8);
    }
    text[count] = 0;
    IO_KeyboardStringLength = count;
    std::memcpy(IO_RawState.keyboardString, text, sizeof IO_RawState.keyboardString);
}

int IO_GetLastKey() { return IO_KeyState.lastKey; }
int IO_GetCurrentKey() { return IO_KeyState.currentKey; }

void IO_SetLastKey(int k)
{
    // The raw current key goes to 0, so keyboard_key reads 0 from the next step until a key goes down.
    IO_KeyState.lastKey = k;
    IO_RawState.lastKey = k;
    IO_RawState.currentKey = 0;
}

void IO_SetCurrentKey(int k)
{
    if (ValidKey(k)) IO_KeyState.currentKey = k;
}

bool IO_KeyDown(int k) { return ValidKey(k) && IO_KeyState.keyDown[k]; }
bool IO_KeyPressed(int k) { return ValidKey(k) && IO_KeyState.keyPressed[k]; }
bool IO_KeyReleased(int k) { return ValidKey(k) && IO_KeyState.keyReleased[k]; }

void IO_KeyClear(int k)
{
    if (!ValidKey(k)) return;
    IO_KeyState.keyDown[k] = IO_KeyState.keyPressed[k] = IO_KeyState.keyReleased[k] = 0;
    IO_RawState.keyDown[k] = IO_RawState.keyPressed[k] = IO_RawState.keyReleased[k] = 0;
}

// ---------------------------------------------------------------------------------------------------
// Mouse queries and setters
// ---------------------------------------------------------------------------------------------------

int IO_GetLastButton(int device) { return ValidDevice(device) ? IO_KeyState.lastButton[device] : 0; }
int IO_GetCurrentButton(int device) { return ValidDevice(device) ? IO_KeyState.currentButton[device] : 0; }

void IO_SetLastButton(int button, int device)
{
    if (ValidButton(button) && ValidDevice(device)) IO_KeyState.lastButton[device] = button;
}

void IO_SetCurrentButton(int button, int device)
{
    if (ValidButton(button) && ValidDevice(device)) IO_KeyState.currentButton[device] = button;
}

bool IO_ButtonDown(int button, int device)
{
    return ValidButton(button) && ValidDevice(device) && IO_KeyState.buttonDown[device][button - 1];
}

bool IO_ButtonPressed(int button, int device)
{
    return ValidButton(button) && ValidDevice(device) && IO_KeyState.buttonPressed[device][button - 1];
}

bool IO_ButtonReleased(int button, int device)
{
    return ValidButton(button) && ValidDevice(device) && IO_KeyState.buttonReleased[device][button - 1];
}

void IO_ButtonClear(int button, int device)
{
    if (!ValidButton(button) || !ValidDevice(device)) return;
    int b = button - 1;
    IO_KeyState.buttonDown[device][b] = IO_KeyState.buttonPressed[device][b] = 0;
    IO_KeyState.buttonReleased[device][b] = 0;
    if (device == 0) IO_RawState.buttonDown[b] = IO_RawState.buttonPressed[b] = IO_RawState.buttonReleased[b] = 0;
}

bool IO_WheelUp(int device) { return ValidDevice(device) && IO_KeyState.wheelUp[device]; }
bool IO_WheelDown(int device) { return ValidDevice(device) && IO_KeyState.wheelDown[device]; }

// ---------------------------------------------------------------------------------------------------
// Keyboard map
// ---------------------------------------------------------------------------------------------------

int IO_GetKeyboardMap(int k) { return ValidKey(k) ? s_KeyboardMap[k] : k; }

void IO_SetKeyboardMap(int k, int code)
{
    if (ValidKey(k)) s_KeyboardMap[k] = code;
}

void IO_ResetKeyboardMap()
{
    for (int k = 0; k < IO_KEY_COUNT; ++k) s_KeyboardMap[k] = k;
}

// ---------------------------------------------------------------------------------------------------
// Virtual keys
// ---------------------------------------------------------------------------------------------------

SVirtualKey* IO_FindFreeVirtualKey()
{
    if (IO_VirtualKeys == nullptr) return nullptr;
    for (int i = 0; i < IO_VirtualKeyCount; ++i)
        if (IO_VirtualKeys[i].flags == 0) return &IO_VirtualKeys[i];
    return nullptr;
}

void IO_DeleteVirtualKey(int slot)
{
    if (IO_VirtualKeys != nullptr && slot >= 0 && slot < IO_VirtualKeyCount) IO_VirtualKeys[slot].flags = 0;
}

void IO_DeleteAllVirtualKeys()
{
    if (IO_VirtualKeys == nullptr) return;
    for (int i = 0; i < IO_VirtualKeyCount; ++i) IO_VirtualKeys[i].flags = 0;
}

void IO_TestVirtualKeys(const float* m)
{
    if (IO_VirtualKeys == nullptr) return;

    uint32_t mask = 0;
    for (STouchPoint& touch : IO_TouchPoints) {
        if ((touch.flags & IO_TOUCH_NEW) == 0) continue;
        int gx = 0;
        int gy = 0;
        bool placed = m != nullptr && TruncateToInt(touch.x * m[0] + touch.y * m[4] + m[12], &gx) &&
                      TruncateToInt(touch.x * m[1] + touch.y * m[5] + m[13], &gy);
        for (int i = 0; placed && i < IO_VirtualKeyCount && i < 32; ++i) {
            const SVirtualKey& vk = IO_VirtualKeys[i];
            if ((vk.flags & IO_VIRTUAL_KEY_IN_USE) && vk.x <= gx && gx < vk.right && vk.y <= gy && gy < vk.bottom)
                mask |= 1u << i;
        }
        touch.flags = 0;
    }

    uint32_t changed = mask ^ IO_VirtualKeyMask;
    SIOStepState& s = IO_KeyState;
    for (int i = 0; i < IO_VirtualKeyCount; ++i) {
        const SVirtualKey& vk = IO_VirtualKeys[i];
        if ((vk.flags & IO_VIRTUAL_KEY_IN_USE) == 0) continue;
        bool touched = i < 32 && ((mask >> i) & 1u);
        bool change = i < 32 && ((changed >> i) & 1u);
        if (vk.key != 0) {
            if (ValidKey(vk.key))
                ApplyTouch(&s.keyPressed[vk.key], &s.keyDown[vk.key], &s.keyReleased[vk.key], touched, change);
        } else if (ValidButton(vk.button)) {
            int b = vk.button - 1;
            ApplyTouch(&s.buttonPressed[0][b], &s.buttonDown[0][b], &s.buttonReleased[0][b], touched, change);
        }
    }
    IO_VirtualKeyMask = mask;
}

void IO_ReadVirtualButtons(IniFile* ini)
{
    (void)ini;
}
