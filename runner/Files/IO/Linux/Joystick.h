// Joystick: the Linux joystick devices "/dev/input/js0" to "js3" behind the four gamepad slots: opened
// without blocking, read once per step, noticed when they vanish and reopened when they come back.
#pragma once

class CGamepad;

constexpr int JOYSTICK_SLOTS = 4;
// The count queries answer one byte each.
constexpr int JOYSTICK_MAX_COUNT = 255;

struct SJoystickDevice {
    int fd;
    float* buttons;
    float* axes;
    int buttonCount;
    int axisCount;
    int (*buttonMap)(int code, int slot);
    int (*axisMap)(int code, int slot);
};

// The device operations; the tests replace them with a fake device.
struct SJoystickOps {
    int (*open)(const char* path);
    bool (*exists)(const char* path);
    // The device name into name (size bytes); false when the query fails.
    bool (*name)(int fd, char* name, int size);
    // The button and axis counts, each -1 when the query fails.
    void (*counts)(int fd, int* buttons, int* axes);
};

void Joystick_Init();
void Joystick_Open(int slot, CGamepad* pad);
void Joystick_Enumerate(SJoystickDevice* slot, CGamepad* pad);
// The per-step read, from the input update.
void Joystick_Poll();
void Joystick_Shutdown();
int Joystick_MapButton(int slot, int code);
int Joystick_MapAxis(int slot, int code);
bool Joystick_IsSupported();

SJoystickDevice* Joystick_GetSlot(int slot);
// Replaces the device operations (null restores the real ones).
void Joystick_SetOps(const SJoystickOps* ops);
