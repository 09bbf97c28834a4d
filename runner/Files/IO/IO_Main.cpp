// IO_Main: the keyboard and mouse state that each step reads, its per-step update and the virtual keys.
#include "Files/IO/IO_Main.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Files/Base/IniFile.h"
#include "Files/Base/UTF8.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/Linux/IOM.h"
#include "Files/IO/Linux/Joystick.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------

SIOStepState IO_KeyState;
// Collects input between steps. TransferRawState copies it into IO_KeyState, then zeroes its
// pressed, released and wheel entries; the down flags, last key and keyboard string stay for the
// next step.
SIORawState IO_RawState;
int32_t IO_KeyboardStringLength;
SIOPoint IO_PointerPositions[IO_DEVICE_COUNT];
SIOPoint IO_MousePosition;
// Owned here: NewVirtualKeyTable allocates room for IO_VIRTUAL_KEY_SLOTS entries and IO_End frees
// it. IO_VirtualKeyCount can be lower than that room after IO_SetVirtualKeys, so loops run to the
// count, not to the capacity.
SVirtualKey* IO_VirtualKeys;
int32_t IO_VirtualKeyCount;
STouchPoint IO_TouchPoints[IO_TOUCH_POINT_COUNT];
// Bit i is set when slot i was touched at the last IO_TestVirtualKeys call; the next call compares
// against it to tell a new touch from a held one.
uint32_t IO_VirtualKeyMask;
const float* IO_GUIMatrix;

namespace {

// The stored codes are not range-checked when set, so a reader has to check one before using it as
// an index, as MergeModifier does.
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
// With the default map, row one makes flag 16 the OR of flags 160 and 161, and the other rows do
// the same for 17 and 18.
constexpr SModifierMerge MODIFIER_MERGES[] = {{160, 161, 16}, {162, 163, 17}, {164, 165, 18}};

// ---------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------

bool ValidKey(int k) { return k >= 0 && k < IO_KEY_COUNT; }
// Buttons count from 1, so the flag arrays are indexed with button - 1. Button 0 means none and
// fails this test, which is why the button setters cannot store it.
bool ValidButton(int b) { return b >= 1 && b <= IO_BUTTON_COUNT; }
bool ValidDevice(int d) { return d >= 0 && d < IO_DEVICE_COUNT; }

// Truncates toward zero; false when the value has no int.
bool TruncateToInt(float value, int* out)
{
    *out = Real_ToInt32(value);
    // INT32_MIN serves as the marker for a failed conversion, so a value that truncates to exactly
    // that number is refused as well.
    return *out != INT32_MIN;
}

// Takes separate pointers because the step state and the raw state are different structs; IO_Clear
// calls it once for each.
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
    // The generic flag is overwritten, not added to: it drops to 0 when neither side is set, even
    // if it was set on its own before. Letting go of 160 while 161 is held keeps the down flag of
    // 16 at 1.
    flags[generic] = set ? 1 : 0;
}

// The first update of the process makes the raw copy what the step copy already is.
void DropEarlyInput()
{
    // IO_Update has already zeroed the step copy's pressed, released and wheel entries, so copying
    // them back wipes the same entries in the raw state. The pointer position is not touched, so a
    // position that arrived early still counts.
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

// Moves the raw input into the step state for keyboard and mouse device 0. The order matters:
// early input is dropped first, modifiers are merged while still raw so that the copies carry the
// result, and the raw one-step flags are cleared last.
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
    IO_SyncPointerPosition();

    for (const SModifierMerge& merge : MODIFIER_MERGES) {
        MergeModifier(r.keyPressed, merge);
        MergeModifier(r.keyReleased, merge);
        MergeModifier(r.keyDown, merge);
    }

    s.lastChar = r.lastChar;
    std::memcpy(s.keyboardString, r.keyboardString, sizeof s.keyboardString);
    s.lastKey = r.lastKey;
    s.currentKey = r.currentKey;
    // Down flags are copied outright, which also wipes any that a virtual key set in the step copy
    // during the previous step. IO_TestVirtualKeys therefore has to set them again in each step
    // the touch lasts.
    std::memcpy(s.keyDown, r.keyDown, IO_KEY_COUNT);
    for (int k = 0; k < IO_KEY_COUNT; ++k) {
        // Pressed and released are tracked apart from down, so a key that went down and up between
        // two steps can still show both flags while its down flag is 0.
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

    // Clearing the one-step flags after the copy keeps a single press or wheel movement from being
    // reported again in the next step.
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
    // A touch lasting three steps and then lifted gives pressed in step 1, down in steps 2 and 3,
    // and released in step 4. With no touch and no change nothing is written, so the state of a
    // real key or button is left alone.
    if (touched && changed) *pressed = 1;
    if (touched && !changed) *down = 1;
    if (!touched && changed) *released = 1;
}

// The low 8 bits of the named engine constant's value, 0 when there is no such constant.
int32_t ConstantLowByte(const char* name)
{
    // A constant of 0x141 would give 0x41, which is 65. A result of 0 can mean an unknown name or
    // a value whose low byte is 0; the callers treat both as no key or button.
    const Value* value = Code_Constant_Find(name);
    return value != nullptr ? static_cast<int32_t>(Value_ToInt64(value) & 0xFF) : 0;
}

// Reads one 16- or 32-bit field of a saved virtual key block; false when the block ends before it. The
// typed reads first move the position to the buffer's alignment, so the check does the same; a wrapping
// buffer never ends.
bool ReadBlockField(IBuffer* buffer, int type, int32_t* out)
{
    int size = Buffer_SizeOfType(type);
    if (buffer->GetType() == BUFFER_WRAP) {
        // Wrapping lets a read continue at the start, but a buffer smaller than one field cannot
        // hold it at all.
        if (buffer->GetSize() < size) return false;
    } else {
        int64_t alignment = buffer->GetAlignment() > 0 ? buffer->GetAlignment() : 1;
        // Rounds the position up to the alignment: position 6 with alignment 4 gives (6 + 3) / 4 *
        // 4 = 8, so a 4-byte field needs a buffer of at least 12 bytes. The sum is done in 64 bits
        // so that it cannot overflow.
        int64_t start = (int64_t(buffer->GetPosition()) + alignment - 1) / alignment * alignment;
        if (start + size > buffer->GetSize()) return false;
    }
    Value value = Value_MakeReal(0.0);
    if (buffer->Read(type, &value) != 0 || !Value_IsReal(&value)) return false;
    *out = Real_ToInt32(value.real);
    return true;
}

// Reads the fields in the order IO_SaveVirtualKeys writes them; a change to one must be made in
// the other. On failure the entry may be partly filled, so the caller must discard it.
bool ReadBlockEntry(IBuffer* buffer, SVirtualKey* entry)
{
    int32_t flags = 0;
    int32_t index = 0;
    if (!ReadBlockField(buffer, BUFFER_S16, &flags) || !ReadBlockField(buffer, BUFFER_S16, &index)) return false;
    // The field was read as signed, so the cast restores the original bits: -1 becomes 0xFFFF
    // again.
    entry->flags = static_cast<uint16_t>(flags);
    entry->index = static_cast<uint16_t>(index);
    int32_t* fields[] = {&entry->x, &entry->y, &entry->right, &entry->bottom, &entry->w,
                         &entry->h, &entry->u, &entry->v, &entry->key, &entry->button};
    for (int32_t* field : fields)
        if (!ReadBlockField(buffer, BUFFER_S32, field)) return false;
    return true;
}

void WriteS16(IBuffer* buffer, uint16_t bits)
{
    // Reinterprets the bits as signed to fit the buffer type: 0xFFFF is written as -1, and
    // ReadBlockEntry turns it back.
    Value value = Value_MakeReal(static_cast<int16_t>(bits));
    buffer->Write(BUFFER_S16, &value);
}

// The size that virtual keys are laid out in: the GUI size display_set_gui_size set, else the window's.
void ReferenceSize(int windowWidth, int windowHeight, float* width, float* height)
{
    *width = float(Display_GUISize.width != -1 ? Display_GUISize.width : windowWidth);
    *height = float(Display_GUISize.height != -1 ? Display_GUISize.height : windowHeight);
}

void PutVertex(SVertex* v, float x, float y)
{
    v->u = 0.0f;
    v->v = 0.0f;
    v->colour = 0xFFFFFFFFu;
    v->x = x;
    v->y = y;
    v->z = 0.5f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------------------

namespace {

// The game loader reads the options.ini layout before "IO Init" makes the table, so the layout is read
// into a fresh table of its own and IO_Init keeps it instead of replacing it with an empty one.
bool s_InitDone = false;
// True from the moment IO_ReadVirtualButtons fills a table ahead of IO_Init until IO_Init takes
// that table over.
bool s_LayoutRead = false;

void NewVirtualKeyTable()
{
    MemoryManager::Free(IO_VirtualKeys);
    IO_VirtualKeyCount = IO_VIRTUAL_KEY_SLOTS;
    IO_VirtualKeys = static_cast<SVirtualKey*>(
        MemoryManager::Alloc(sizeof(SVirtualKey) * IO_VIRTUAL_KEY_SLOTS, __FILE__, __LINE__, true));
    // Just the index is written here. The other fields rely on the allocation coming back cleared,
    // since flags of 0 are what mark a slot as free.
    for (int i = 0; i < IO_VirtualKeyCount; ++i) IO_VirtualKeys[i].index = static_cast<uint16_t>(i);
}

}  // namespace

void IO_Init()
{
    std::memset(IO_TouchPoints, 0, sizeof IO_TouchPoints);
    IO_Clear();
    // The map starts as all zeros in a new process, which would send each valid key to code 0, so
    // it must be set to identity before the first update merges modifiers.
    IO_ResetKeyboardMap();
    IO_OpenRecordFile();

    // The layout that options.ini gave in this pass (read by the loader just before) is kept; otherwise
    // the table starts fresh.
    if (!s_LayoutRead) NewVirtualKeyTable();
    // Reset so that a further IO_Init without a new layout builds an empty table. With s_InitDone
    // set, later IO_ReadVirtualButtons calls add to the existing table instead of replacing it.
    s_LayoutRead = false;
    s_InitDone = true;
    IO_VirtualKeyMask = 0;
}

// Clears both copies, because state left in the raw one would return at the next transfer. For the
// mouse, the step entries of device 0 alone are reset, and pointer positions are kept.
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
    Joystick_Shutdown();
    MemoryManager::Free(IO_VirtualKeys);
    // The null pointer is what the virtual key functions test for, so after this they return
    // without work until a new table is made.
    IO_VirtualKeys = nullptr;
    IO_VirtualKeyCount = 0;
    s_InitDone = false;
    s_LayoutRead = false;
}

void IO_Update()
{
    SIOStepState& s = IO_KeyState;
    // These flags last one step. They must be zeroed before any input source runs, because the
    // transfer and the virtual keys set them but do not clear them.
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
        // The transfer must come before the virtual key test: it overwrites the down flags, and
        // would erase the ones that touches add.
        TransferRawState();
        Joystick_Poll();
        IO_TestVirtualKeys(IO_GUIMatrix);
    }

    // Runs last so that the recorded step includes what the virtual keys added.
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
    // Written to both copies, since the next transfer would otherwise replace the step value with
    // the old raw one.
    IO_KeyState.lastChar = widened;
    IO_RawState.lastChar = widened;
}

// The result points to one static buffer that the next call overwrites, so a caller that needs the
// text for longer must copy it.
const char* IO_GetKeyboardString()
{
    char* out = s_KeyboardStringUTF8;
    const uint16_t* text = IO_KeyState.keyboardString;
    for (int i = 0; i < IO_STRING_UNITS && text[i] != 0; ++i) UTF8_EncodeChar(&out, text[i]);
    *out = 0;
    return s_KeyboardStringUTF8;
}

// Null gives an empty string, and longer text is cut to IO_STRING_MAX_CHARS characters. Units
// after the terminating zero keep their old contents, so readers must stop at the zero.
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
    // A key outside 0..255 changes nothing. Otherwise the raw current key goes to 0, so keyboard_key reads 0
    // from the next step until a key goes down.
    if (!ValidKey(k)) return;
    IO_KeyState.lastKey = k;
    IO_RawState.lastKey = k;
    IO_RawState.currentKey = 0;
}

void IO_SetCurrentKey(int k)
{
    // The raw state is not changed, so the value holds until the next transfer copies the raw
    // current key over it.
    if (ValidKey(k)) IO_KeyState.currentKey = k;
}

bool IO_KeyDown(int k) { return ValidKey(k) && IO_KeyState.keyDown[k]; }
bool IO_KeyPressed(int k) { return ValidKey(k) && IO_KeyState.keyPressed[k]; }
bool IO_KeyReleased(int k) { return ValidKey(k) && IO_KeyState.keyReleased[k]; }

void IO_KeyClear(int k)
{
    if (!ValidKey(k)) return;
    IO_KeyState.keyDown[k] = IO_KeyState.keyPressed[k] = IO_KeyState.keyReleased[k] = 0;
    // Without this a key still held in the raw state would read as down again after the next
    // transfer.
    IO_RawState.keyDown[k] = IO_RawState.keyPressed[k] = IO_RawState.keyReleased[k] = 0;
}

// ---------------------------------------------------------------------------------------------------
// Mouse queries and setters
// ---------------------------------------------------------------------------------------------------

int IO_GetLastButton(int device) { return ValidDevice(device) ? IO_KeyState.lastButton[device] : 0; }
int IO_GetCurrentButton(int device) { return ValidDevice(device) ? IO_KeyState.currentButton[device] : 0; }

void IO_SetLastButton(int button, int device)
{
    // Sets the step copy alone; for device 0 the next transfer replaces it with the raw last
    // button.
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
    // The raw state holds the buttons of device 0 and no others, so other devices have nothing
    // more to clear.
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
    // The code may lie outside 0..255. Mapping 160 to -1, for example, takes that key out of the
    // modifier merge.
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
    // The slot found is not reserved: until the caller sets its flags, a second call returns the
    // same one.
    if (IO_VirtualKeys == nullptr) return nullptr;
    for (int i = 0; i < IO_VirtualKeyCount; ++i)
        if (IO_VirtualKeys[i].flags == 0) return &IO_VirtualKeys[i];
    return nullptr;
}

void IO_DeleteVirtualKey(int slot)
{
    // Zero flags free the slot, while its other fields stay until it is reused. The count does not
    // shrink, so the remaining keys keep their slot numbers.
    if (IO_VirtualKeys != nullptr && slot >= 0 && slot < IO_VirtualKeyCount) IO_VirtualKeys[slot].flags = 0;
}

void IO_DeleteAllVirtualKeys()
{
    if (IO_VirtualKeys == nullptr) return;
    for (int i = 0; i < IO_VirtualKeyCount; ++i) IO_VirtualKeys[i].flags = 0;
}

// Works in two passes: the first turns the touch points into a mask of touched slots, the second
// compares it with the previous mask and sets key or button flags in the step state. A null matrix
// places no touch, so keys touched before are then released.
void IO_TestVirtualKeys(const float* m)
{
    if (IO_VirtualKeys == nullptr) return;

    uint32_t mask = 0;
    for (STouchPoint& touch : IO_TouchPoints) {
        if ((touch.flags & IO_TOUCH_NEW) == 0) continue;
        int gx = 0;
        int gy = 0;
        // Applies the matrix to the point with the offsets in m[12] and m[13]. With m[0] = 2, m[4]
        // = 0 and m[12] = -10, a touch at x = 30 lands on 50.
        bool placed = m != nullptr && TruncateToInt(touch.x * m[0] + touch.y * m[4] + m[12], &gx) &&
                      TruncateToInt(touch.x * m[1] + touch.y * m[5] + m[13], &gy);
        for (int i = 0; placed && i < IO_VirtualKeyCount && i < 32; ++i) {
            const SVirtualKey& vk = IO_VirtualKeys[i];
            // The right and bottom edges are excluded: a key with x 10 and w 20 has right 30 and
            // is hit from 10 to 29. The search does not stop at a hit, so overlapping keys are all
            // touched.
            if ((vk.flags & IO_VIRTUAL_KEY_IN_USE) && vk.x <= gx && gx < vk.right && vk.y <= gy && gy < vk.bottom)
                mask |= 1u << i;
        }
        // Consumes the touch even when it could not be placed. A finger counts as held only while
        // its point is flagged new again before each step.
        touch.flags = 0;
    }

    // If the old mask is binary 011 and the new one 110, changed is 101: slot 0 is released, slot
    // 1 is held and slot 2 is newly pressed.
    uint32_t changed = mask ^ IO_VirtualKeyMask;
    SIOStepState& s = IO_KeyState;
    for (int i = 0; i < IO_VirtualKeyCount; ++i) {
        const SVirtualKey& vk = IO_VirtualKeys[i];
        if ((vk.flags & IO_VIRTUAL_KEY_IN_USE) == 0) continue;
        bool touched = i < 32 && ((mask >> i) & 1u);
        bool change = i < 32 && ((changed >> i) & 1u);
        // A key code takes precedence over a button. A nonzero key outside the valid range does
        // nothing and does not fall back to the button.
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
    if (ini == nullptr) return;
    // Before IO_Init, the first call makes the table and further calls add to it.
    if (!s_InitDone && !s_LayoutRead) {
        NewVirtualKeyTable();
        s_LayoutRead = true;
    }
    int count = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    for (int i = 0; i < count; ++i) {
        // Once the table is full every further button is skipped, so the count read costs nothing more.
        SVirtualKey* vk = IO_FindFreeVirtualKey();
        if (vk == nullptr) break;
        char section[32];
        // The section number follows the loop, not the slot: the fourth button is read from
        // IO_BUTTON_3 whichever slot it lands in.
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        vk->x = ini->ReadInt(section, "X", 0);
        vk->y = ini->ReadInt(section, "Y", 0);
        vk->w = ini->ReadInt(section, "W", 0);
        vk->h = ini->ReadInt(section, "H", 0);
        vk->u = ini->ReadInt(section, "U", 0);
        vk->v = ini->ReadInt(section, "V", 0);
        // Wrapping sums, as the 32-bit fields hold them.
        vk->right = static_cast<int32_t>(static_cast<uint32_t>(vk->x) + static_cast<uint32_t>(vk->w));
        vk->bottom = static_cast<int32_t>(static_cast<uint32_t>(vk->y) + static_cast<uint32_t>(vk->h));

        vk->key = 0;
        const char* key = ini->ReadString(section, "KEY", nullptr);
        // A VK_ name is looked up as a constant, an MB_ name or leading white space leaves the key
        // at 0, and other text gives its first byte. Case is kept: "A" gives 65 and "a" gives 97.
        if (key != nullptr) {
            if (std::strncmp(key, "VK_", 3) == 0)
                vk->key = ConstantLowByte(key);
            else if (std::strncmp(key, "MB_", 3) != 0 && !std::isspace(static_cast<unsigned char>(key[0])))
                vk->key = static_cast<unsigned char>(key[0]);
        }
        vk->button = 0;
        const char* button = ini->ReadString(section, "BUTTON", nullptr);
        if (button != nullptr && std::strncmp(button, "MB_", 3) == 0) vk->button = ConstantLowByte(button);
        // Marks the slot as taken, so the next pass of the loop finds a different one.
        vk->flags = IO_VIRTUAL_KEY_IN_USE;
    }
}

// Writes version, count and then each slot, free ones included, so positions survive a reload. A
// slot takes 2 + 2 + 10 * 4 = 44 bytes, so two slots make 8 + 88 = 96 bytes when no alignment
// padding is added.
void IO_SaveVirtualKeys(IBuffer* buffer)
{
    if (buffer == nullptr) return;
    int count = IO_VirtualKeys != nullptr ? IO_VirtualKeyCount : 0;
    buffer->WriteS32(IO_VIRTUAL_KEY_VERSION);
    buffer->WriteS32(count);
    for (int i = 0; i < count; ++i) {
        const SVirtualKey& vk = IO_VirtualKeys[i];
        WriteS16(buffer, vk.flags);
        WriteS16(buffer, vk.index);
        for (int32_t field : {vk.x, vk.y, vk.right, vk.bottom, vk.w, vk.h, vk.u, vk.v, vk.key, vk.button})
            buffer->WriteS32(field);
    }
}

// Returns 1 when the whole block was read, 0 for a different version and -1 for a block that is
// short or has a bad count. The caller must provide room for IO_VIRTUAL_KEY_SLOTS entries.
int IO_ReadVirtualKeys(IBuffer* buffer, SVirtualKey* entries, int32_t* count)
{
    int32_t version = 0;
    if (!ReadBlockField(buffer, BUFFER_S32, &version)) return -1;
    if (version != IO_VIRTUAL_KEY_VERSION) return 0;
    // The upper bound keeps the loop below inside the caller's array.
    if (!ReadBlockField(buffer, BUFFER_S32, count) || *count < 0 || *count > IO_VIRTUAL_KEY_SLOTS) return -1;
    for (int32_t i = 0; i < *count; ++i)
        if (!ReadBlockEntry(buffer, &entries[i])) return -1;
    return 1;
}

void IO_SetVirtualKeys(const SVirtualKey* entries, int32_t count)
{
    if (IO_VirtualKeys == nullptr || count < 0 || count > IO_VIRTUAL_KEY_SLOTS) return;
    // The allocation keeps its full size, so a lower count only hides the slots beyond it from the
    // searches and tests, and a later call may raise it again.
    IO_VirtualKeyCount = count;
    if (count > 0) std::memcpy(IO_VirtualKeys, entries, sizeof(SVirtualKey) * static_cast<size_t>(count));
}

bool IO_LoadVirtualKeys(IBuffer* buffer)
{
    if (buffer == nullptr || IO_VirtualKeys == nullptr) return false;
    // Read whole before anything changes, so a block that ends early leaves the table as it was.
    SVirtualKey entries[IO_VIRTUAL_KEY_SLOTS];
    int32_t count = 0;
    // A different version counts as failure here too. The table is unchanged then, but the
    // buffer's position may have moved.
    if (IO_ReadVirtualKeys(buffer, entries, &count) != 1) return false;
    IO_SetVirtualKeys(entries, count);
    return true;
}

void IO_DrawVirtualKeys()
{
    if (IO_VirtualKeys == nullptr) return;
    // Counted first because the vertices are reserved in one block of six per shown key; the
    // drawing loop must use the same test, or it would write more or fewer than were reserved.
    int shown = 0;
    for (int i = 0; i < IO_VirtualKeyCount; ++i)
        if (IO_VirtualKeys[i].flags & IO_VIRTUAL_KEY_SHOWN) ++shown;
    if (shown == 0) return;

    int windowWidth = GR_Window_GetWidth();
    int windowHeight = GR_Window_GetHeight();
    float refWidth = 0.0f;
    float refHeight = 0.0f;
    ReferenceSize(windowWidth, windowHeight, &refWidth, &refHeight);
    // Without a window or a reference size there is nowhere to place the keys.
    if (windowWidth <= 0 || windowHeight <= 0 || !(refWidth > 0.0f) || !(refHeight > 0.0f)) return;

    Overlay_BeginDraw();
    auto* v = static_cast<SVertex*>(Graphics::ReserveVertices(PR_TRIANGLELIST, nullptr, sizeof(SVertex), shown * 6));
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    GR_Window_GetApplicationPosition(&left, &top, &right, &bottom);
    // Takes the left margin off both sides, treating the application area as centred: a window
    // 1280 wide with left at 160 leaves a span of 960.
    float spanX = float(windowWidth - 2 * left);
    float spanY = float(windowHeight - 2 * top);
    for (int i = 0; v != nullptr && i < IO_VirtualKeyCount; ++i) {
        const SVirtualKey& vk = IO_VirtualKeys[i];
        if ((vk.flags & IO_VIRTUAL_KEY_SHOWN) == 0) continue;
        // Scales from the reference size to the application area. With left 160, span 960 and
        // reference width 400, a key at x = 100 is drawn at 160 + 0.25 * 960 = 400.
        float x1 = float(left) + float(vk.x) / refWidth * spanX;
        float y1 = float(top) + float(vk.y) / refHeight * spanY;
        float x2 = float(left) + float(vk.right) / refWidth * spanX;
        float y2 = float(top) + float(vk.bottom) / refHeight * spanY;
        // Two triangles form the rectangle, sharing the diagonal from the top left to the bottom
        // right corner.
        PutVertex(v++, x1, y1);
        PutVertex(v++, x2, y1);
        PutVertex(v++, x2, y2);
        PutVertex(v++, x2, y2);
        PutVertex(v++, x1, y2);
        PutVertex(v++, x1, y1);
    }
    // Reached even when no vertices could be reserved, so each Overlay_BeginDraw is matched; the
    // early returns all come before that call.
    Overlay_EndDraw();
}
