// Gamepad: one pad object per gamepad slot: this step's and the previous step's button and axis values,
// the button threshold and axis dead zone, and the connection state announced to the game.
#pragma once

// Button codes: a plain code is a device button; these flags make a button from an axis.
constexpr int GAMEPAD_BUTTON_FROM_AXIS = 0x1000;
constexpr int GAMEPAD_BUTTON_NEGATIVE = 0x2000;
constexpr int GAMEPAD_BUTTON_TRIGGER = 0x4000;
// Axis codes: the axis read inverted; with GAMEPAD_BUTTON_FROM_AXIS set a button read as an axis.
constexpr int GAMEPAD_AXIS_INVERT = 0x8000;

// The async system event that announces a pad's arrival and loss.
constexpr int ASYNC_SYSTEM_EVENT = 75;

class CGamepad {
public:
    CGamepad(int buttons, int axes);
    ~CGamepad();
    CGamepad(const CGamepad&) = delete;
    CGamepad& operator=(const CGamepad&) = delete;

    void SetCounts(int buttons, int axes);
    void SetDescription(const char* text);
    const char* GetDescription() const { return description; }
    // Queues "gamepad discovered" or "gamepad lost" when the state changes; a pad not connected is zeroed.
    void SetConnected(bool on);
    bool IsConnected() const { return connected; }
    void ClearValues();
    // This step's raw values: the current ones become the previous ones.
    void Update(const float* buttons, const float* axes);

    bool IsDown(int code) const;
    bool IsPressed(int code) const;
    bool IsReleased(int code) const;
    float GetButtonValue(int code) const;
    float GetAxisValue(int code) const;
    int GetButtonCount() const { return connected ? buttonCount : 0; }
    int GetAxisCount() const { return connected ? axisCount : 0; }
    float GetButtonThreshold() const { return buttonThreshold; }
    void SetButtonThreshold(float value) { buttonThreshold = value; }
    float GetAxisDeadZone() const { return axisDeadZone; }
    void SetAxisDeadZone(float value) { axisDeadZone = value; }
    void SetVibration(float left, float right);
    float GetVibrationLeft() const { return vibrationLeft; }
    float GetVibrationRight() const { return vibrationRight; }
    void SetColour(int padIndex, int colour);

private:
    float ButtonValue(int code, const float* buttons, const float* axes) const;

    bool connected = false;
    int buttonCount = 0;
    int axisCount = 0;
    float* previousButtons = nullptr;
    float* currentButtons = nullptr;
    float* currentAxes = nullptr;
    float* previousAxes = nullptr;
    float buttonThreshold = 0.5f;
    float axisDeadZone = 0.0f;
    float vibrationLeft = 0.0f;
    float vibrationRight = 0.0f;
    char description[512] = {};
};

// The pad table: a slot's index is the pad index that scripts use.
CGamepad** Gamepad_SetCount(int count);
int Gamepad_GetCount();
CGamepad** Gamepad_GetArray();

// Registers the gamepad builtins and starts the joystick devices.
void InitGamepadFunctions();
