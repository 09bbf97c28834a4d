// Joystick: the Linux joystick devices "/dev/input/js0" to "js3" behind the four gamepad slots.
#include "Files/IO/Linux/Joystick.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/IO/Gamepad.h"
#include "Files/IO/IO_Main.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Run/Run_Global.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"

namespace {

// Reads up to four Linux joystick devices and feeds their state to the engine's gamepads. Init
// creates the pads and tries each device once. From then on Poll, run once per step, drains the
// queued events into the slot's arrays, hands these to the pad, closes a device whose path is gone
// and tries empty slots again. Open leads into Enumerate, which sizes the arrays and picks the
// code maps. The slot table is shared by all of them, and an fd of -1 marks a slot without a
// device.
constexpr int EVENT_BUTTON = 1;
constexpr int EVENT_AXIS = 2;
constexpr int EVENT_INIT = 0x80;
// One microsecond over two seconds, so the >= test means "more than two seconds".
constexpr int64_t QUIT_HOLD_MICROSECONDS = 2000001;

SJoystickDevice s_Slots[JOYSTICK_SLOTS] = {
    {-1, nullptr, nullptr, 0, 0, nullptr, nullptr}, {-1, nullptr, nullptr, 0, 0, nullptr, nullptr},
    {-1, nullptr, nullptr, 0, 0, nullptr, nullptr}, {-1, nullptr, nullptr, 0, 0, nullptr, nullptr}};
uint32_t s_PollCounter = 0;
int64_t s_QuitStart = -1;
int64_t s_QuitNow = -1;

// Without O_NONBLOCK the read loop in Joystick_Poll would hang the step once the event queue is
// empty.
int RealOpen(const char* path) { return open(path, O_RDONLY | O_NONBLOCK); }

bool RealExists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

bool RealName(int fd, char* name, int size) { return ioctl(fd, JSIOCGNAME(size), name) >= 0; }

void RealCounts(int fd, int* buttons, int* axes)
{
    unsigned char count = 0;
    *buttons = ioctl(fd, JSIOCGBUTTONS, &count) >= 0 ? count : -1;
    count = 0;
    *axes = ioctl(fd, JSIOCGAXES, &count) >= 0 ? count : -1;
}

const SJoystickOps s_RealOps = {RealOpen, RealExists, RealName, RealCounts};
// Only open, exists, name and counts go through this table; read and close act on the descriptor
// itself, so a replacement open must return a real one.
SJoystickOps s_Ops = s_RealOps;

void DevicePath(int slot, char* out, size_t size) { std::snprintf(out, size, "/dev/input/js%d", slot); }

// Codes 32769 to 32784 index the table from 0, so 32775 gives entry 6, 0x5002. Any other code
// comes back unchanged.
int XBoxButton(int code, int)
{
    static const int MAP[] = {0, 1, 2, 3, 4, 5, 0x5002, 0x5005, 6, 7, 9, 10, 0x3007, 0x1007, 0x3006, 0x1006};
    if (code >= 32769 && code <= 32784) return MAP[code - 32769];
    return code;
}

int XBoxAxis(int code, int)
{
    static const int MAP[] = {0, 1, 3, 4};
    if (code >= 32785 && code <= 32788) return MAP[code - 32785];
    return code;
}

// The substring tests are case-sensitive: "xbox" and "XBox" match, "XBOX" does not.
bool IsXBoxName(const char* name)
{
    return std::strcmp(name, "Microsoft X-Box 360 pad") == 0 || std::strcmp(name, "Generic X-Box pad") == 0 ||
           std::strstr(name, "X-Box") != nullptr || std::strstr(name, "XBox") != nullptr ||
           std::strstr(name, "xbox") != nullptr || std::strstr(name, "x-box") != nullptr;
}

// The block is cleared, so a control reads 0 until its first event. A count of 0 gives null, which
// the index checks in Joystick_Poll keep from being used.
float* NewValues(int count)
{
    if (count <= 0) return nullptr;
    return static_cast<float*>(MemoryManager::Alloc(uint32_t(count) * sizeof(float), __FILE__, __LINE__, true));
}

// Leaves the arrays and maps in place; the next Joystick_Enumerate or Joystick_Shutdown deals with
// the arrays.
void CloseSlot(SJoystickDevice* slot)
{
    if (slot->fd >= 0) close(slot->fd);
    slot->fd = -1;
}

CGamepad* PadOf(int slot)
{
    if (slot < 0 || slot >= Gamepad_GetCount()) return nullptr;
    return Gamepad_GetArray()[slot];
}

// Holding 6, 7, 8 and 9 for more than two seconds quits a chained game.
void CheckQuitCombination()
{
    const uint8_t* down = IO_KeyState.keyDown;
    if (down['6'] && down['7'] && down['8'] && down['9']) {
        // The first poll with all four keys down only records the start; later ones measure from
        // it. Started at 5000000, the hold ends the game at 7000001 or later. Releasing any one
        // key starts over.
        if (s_QuitStart < 0)
            s_QuitStart = Clock_GetMicroseconds();
        else
            s_QuitNow = Clock_GetMicroseconds();
        if (s_QuitNow >= 0 && s_QuitNow - s_QuitStart >= QUIT_HOLD_MICROSECONDS) Run_IsRunning = false;
    } else {
        s_QuitStart = -1;
        s_QuitNow = -1;
    }
}

}  // namespace

// The table is copied, so the caller's need not outlive the call.
void Joystick_SetOps(const SJoystickOps* ops) { s_Ops = ops != nullptr ? *ops : s_RealOps; }

SJoystickDevice* Joystick_GetSlot(int slot) { return slot >= 0 && slot < JOYSTICK_SLOTS ? &s_Slots[slot] : nullptr; }

bool Joystick_IsSupported() { return true; }

void Joystick_Init()
{
    g_Console.Output("GAMEPAD: Initialising Ubuntu support\n");
    if (Gamepad_GetCount() > 0) Joystick_Shutdown();  // registered again without an input shut-down
    CGamepad** pads = Gamepad_SetCount(JOYSTICK_SLOTS);
    for (int i = 0; i < JOYSTICK_SLOTS; ++i) {
        pads[i] = new CGamepad(16, 4);
        s_Slots[i].buttons = nullptr;
        s_Slots[i].axes = nullptr;
        s_Slots[i].buttonCount = s_Slots[i].axisCount = 0;
        Joystick_Open(i, pads[i]);
    }
}

// Overwrites the slot's descriptor, so an open one must be closed first. On failure the slot holds
// a negative fd and Joystick_Poll tries again.
void Joystick_Open(int slot, CGamepad* pad)
{
    if (slot < 0 || slot >= JOYSTICK_SLOTS) return;
    char path[64];
    DevicePath(slot, path, sizeof path);
    s_Slots[slot].fd = s_Ops.open(path);
    if (s_Slots[slot].fd >= 0) Joystick_Enumerate(&s_Slots[slot], pad);
}

void Joystick_Enumerate(SJoystickDevice* slot, CGamepad* pad)
{
    g_Console.Output("GAMEPAD: Enumerating %d\n", slot->fd);
    // Cleared first, so that a different device in this slot doesn't inherit the previous one's
    // maps.
    slot->buttonMap = nullptr;
    slot->axisMap = nullptr;
    char name[128] = {};
    if (s_Ops.name(slot->fd, name, sizeof name)) {
        // A name that fills the buffer may arrive without its terminator.
        name[sizeof name - 1] = '\0';
        if (IsXBoxName(name)) {
            slot->buttonMap = XBoxButton;
            slot->axisMap = XBoxAxis;
        }
    } else {
        std::strcpy(name, "Unknown");
    }
    g_Console.Output("GAMEPAD: device name %s\n", name);
    int buttons = 0, axes = 0;
    s_Ops.counts(slot->fd, &buttons, &axes);
    // A failed count query reports -1 and is treated as no controls.
    if (buttons < 0) buttons = 0;
    if (axes < 0) axes = 0;
    if (buttons > JOYSTICK_MAX_COUNT) buttons = JOYSTICK_MAX_COUNT;
    if (axes > JOYSTICK_MAX_COUNT) axes = JOYSTICK_MAX_COUNT;
    // After a reconnect the slot still holds the previous device's arrays.
    MemoryManager::Free(slot->buttons);
    MemoryManager::Free(slot->axes);
    slot->buttons = NewValues(buttons);
    slot->axes = NewValues(axes);
    slot->buttonCount = buttons;
    slot->axisCount = axes;
    g_Console.Output("GAMEPAD: buttons - %d, axes - %d\n", buttons, axes);
    if (pad == nullptr) return;
    pad->SetCounts(buttons, axes);
    pad->SetDescription(name);
    pad->SetConnected(true);
}

void Joystick_Poll()
{
    ++s_PollCounter;
    for (int i = 0; i < JOYSTICK_SLOTS; ++i) {
        SJoystickDevice* slot = &s_Slots[i];
        // A missing device is looked for again every fourth step, each slot in a step of its own.
        bool probeTurn = s_PollCounter % JOYSTICK_SLOTS == uint32_t(i);
        // A slot with no device has nothing to do outside its turn.
        if (slot->fd < 0 && !probeTurn) continue;
        CGamepad* pad = PadOf(i);
        char path[64];
        DevicePath(i, path, sizeof path);
        // The descriptor stays open after an unplug, so it is the path that tells whether the
        // device is still there.
        if (slot->fd >= 0 && s_Ops.exists(path)) {
            bool any = false;
            js_event event;
            while (read(slot->fd, &event, sizeof event) == ssize_t(sizeof event)) {
                any = true;
                // The driver reports the initial state as events with the 0x80 flag; masking it
                // turns 0x81 into 1, a plain button event.
                int type = event.type & ~EVENT_INIT;
                if (type == EVENT_AXIS) {
                    // Scales the signed 16-bit value to about -1..1: 16384 becomes roughly 0.5.
                    if (event.number < slot->axisCount) slot->axes[event.number] = float(event.value) / 32767.0f;
                } else if (type == EVENT_BUTTON) {
                    if (event.number < slot->buttonCount) slot->buttons[event.number] = float(event.value);
                }
            }
            if (pad != nullptr) pad->Update(slot->buttons, slot->axes);
            // Joystick input isn't X input, so the screen saver would otherwise start during play.
            if (any && g_XDisplay != nullptr) XResetScreenSaver(g_XDisplay);
            if (i == 0 && Run_ChainedGame) CheckQuitCombination();
        } else if (slot->fd >= 0) {
            // The loss is noticed in any step, but reopening waits for a later turn of this slot.
            CloseSlot(slot);
            if (pad != nullptr) pad->SetConnected(false);
        } else {
            Joystick_Open(i, pad);
        }
    }
}

void Joystick_Shutdown()
{
    int count = Gamepad_GetCount();
    CGamepad** pads = Gamepad_GetArray();
    for (int i = 0; i < count; ++i) {
        delete pads[i];
        pads[i] = nullptr;
    }
    // The pads are deleted before the count drops to 0, while the array still reaches them.
    Gamepad_SetCount(0);
    for (SJoystickDevice& slot : s_Slots) {
        CloseSlot(&slot);
        MemoryManager::Free(slot.buttons);
        MemoryManager::Free(slot.axes);
        slot.buttons = slot.axes = nullptr;
        slot.buttonCount = slot.axisCount = 0;
    }
}

// Without a map, or with a slot out of range, the code passes through unchanged.
int Joystick_MapButton(int slot, int code)
{
    if (slot < 0 || slot >= JOYSTICK_SLOTS || s_Slots[slot].buttonMap == nullptr) return code;
    return s_Slots[slot].buttonMap(code, slot);
}

int Joystick_MapAxis(int slot, int code)
{
    if (slot < 0 || slot >= JOYSTICK_SLOTS || s_Slots[slot].axisMap == nullptr) return code;
    return s_Slots[slot].axisMap(code, slot);
}
