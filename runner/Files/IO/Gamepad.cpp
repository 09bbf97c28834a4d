// Gamepad: one pad object per gamepad slot, the pad table and the gamepad builtins.
#include "Files/IO/Gamepad.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/IO/Linux/Joystick.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

// Length of s_Pads; Gamepad_SetCount changes the two together. A pad's position in the table is
// the number that scripts pass and that SetConnected reports, so moving a pad changes its number.
int s_PadCount = 0;
CGamepad** s_Pads = nullptr;

float* NewValues(int count)
{
    // A pad with no buttons or no axes gets a null array; ValueAt and the count tests before each
    // copy or clear keep it from being touched.
    if (count <= 0) return nullptr;
    return static_cast<float*>(MemoryManager::Alloc(uint32_t(count) * sizeof(float), __FILE__, __LINE__, true));
}

float ValueAt(const float* values, int count, int index)
{
    // An index the pad does not have reads as 0 instead of running past the array.
    if (values == nullptr || index < 0 || index >= count) return 0.0f;
    return values[index];
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The pad
// ---------------------------------------------------------------------------------------------------

CGamepad::CGamepad(int buttons, int axes)
    : buttonCount(buttons),
      axisCount(axes),
      previousButtons(NewValues(buttons)),
      currentButtons(NewValues(buttons)),
      currentAxes(NewValues(axes)),
      previousAxes(NewValues(axes))
{
    g_Console.Output("GAMEPAD: %d axis values (last) at 0x%x\n", axes, unsigned(uintptr_t(previousAxes)));
}

CGamepad::~CGamepad()
{
    MemoryManager::Free(previousButtons);
    MemoryManager::Free(currentButtons);
    MemoryManager::Free(currentAxes);
    MemoryManager::Free(previousAxes);
}

void CGamepad::SetCounts(int buttons, int axes)
{
    // Buttons and axes are handled apart, and an array is replaced only when its own count
    // changes, so repeating the same counts keeps the current state. Both snapshots are always
    // replaced together, because Update copies one over the other by the shared count.
    if (buttons != buttonCount) {
        buttonCount = buttons;
        MemoryManager::Free(previousButtons);
        MemoryManager::Free(currentButtons);
        previousButtons = NewValues(buttons);
        currentButtons = NewValues(buttons);
    }
    if (axes != axisCount) {
        axisCount = axes;
        MemoryManager::Free(currentAxes);
        MemoryManager::Free(previousAxes);
        currentAxes = NewValues(axes);
        previousAxes = NewValues(axes);
    }
}

void CGamepad::SetDescription(const char* text)
{
    // Null keeps the old text. A text longer than the buffer is cut, and the last byte is set by
    // hand because strncpy writes no terminator in that case.
    if (text == nullptr || std::strcmp(text, description) == 0) return;
    std::strncpy(description, text, sizeof description - 1);
    description[sizeof description - 1] = '\0';
}

void CGamepad::SetConnected(bool on)
{
    bool old = connected;
    connected = on;
    // Only a change is announced: two calls in a row with true post one "gamepad discovered"
    // event.
    if (old != on) {
        // The pad does not store its own number, so it is looked up by address; a pad that is not
        // in the table reports -1.
        int index = -1;
        for (int i = 0; i < s_PadCount; ++i)
            if (s_Pads[i] == this) index = i;
        int map = BuildDsMap(2, "event_type", 0.0, on ? "gamepad discovered" : "gamepad lost", "pad_index",
                             double(index), static_cast<const char*>(nullptr));
        Async_PostDsMapEvent(map, ASYNC_SYSTEM_EVENT);
    }
    // Both snapshots are cleared, not just the current one. A plain button held when the pad was
    // lost then reads 0 now and before, so with a threshold of 0.5 it counts as neither down nor
    // released.
    if (!connected) ClearValues();
}

void CGamepad::ClearValues()
{
    if (buttonCount > 0) {
        std::memset(previousButtons, 0, sizeof(float) * size_t(buttonCount));
        std::memset(currentButtons, 0, sizeof(float) * size_t(buttonCount));
    }
    if (axisCount > 0) {
        std::memset(currentAxes, 0, sizeof(float) * size_t(axisCount));
        std::memset(previousAxes, 0, sizeof(float) * size_t(axisCount));
    }
}

// Shifts the current values into the previous snapshot and then takes the new ones; the order
// matters, since IsPressed and IsReleased compare the two. Each call starts a new step for those
// edges. A null array keeps the current values, which makes both snapshots equal and ends any
// edge. A given array must hold at least as many floats as the pad's count.
void CGamepad::Update(const float* buttons, const float* axes)
{
    if (buttonCount > 0) {
        std::memcpy(previousButtons, currentButtons, sizeof(float) * size_t(buttonCount));
        if (buttons != nullptr) std::memcpy(currentButtons, buttons, sizeof(float) * size_t(buttonCount));
    }
    if (axisCount > 0) {
        std::memcpy(previousAxes, currentAxes, sizeof(float) * size_t(axisCount));
        if (axes != nullptr) std::memcpy(currentAxes, axes, sizeof(float) * size_t(axisCount));
    }
}

// Decodes a mapped code against the snapshot passed in, so the same rules serve the current and
// the previous state. Without the from-axis bit the code is a plain button index; with it, the
// bits left after the flags are removed are an axis index. The trigger flag is tested before the
// negative one and wins if both are set.
float CGamepad::ButtonValue(int code, const float* buttons, const float* axes) const
{
    if (code < 0) return 0.0f;
    if ((code & GAMEPAD_BUTTON_FROM_AXIS) == 0) return ValueAt(buttons, buttonCount, code);
    code &= ~GAMEPAD_BUTTON_FROM_AXIS;
    if ((code & GAMEPAD_BUTTON_TRIGGER) != 0) {
        code &= ~GAMEPAD_BUTTON_TRIGGER;
        // Needed because a missing axis reads as 0, which the formula below would turn into a
        // half-pulled 0.5.
        if (code >= axisCount) return 0.0f;
        // Maps the axis range -1 to 1 onto 0 to 1: -1 gives 0, 0 gives 0.5 and 1 gives 1.
        return (ValueAt(axes, axisCount, code) + 1.0f) / 2.0f;
    }
    if ((code & GAMEPAD_BUTTON_NEGATIVE) != 0) {
        code &= ~GAMEPAD_BUTTON_NEGATIVE;
        if (code >= axisCount) return 0.0f;
        float v = ValueAt(axes, axisCount, code);
        // The negative half of an axis acts as a button with a positive value. With a dead zone of
        // 0.2, -0.6 gives 0.6, while -0.1 and 0.6 give 0.
        return v < -axisDeadZone ? std::fabs(v) : 0.0f;
    }
    if (code >= axisCount) return 0.0f;
    float v = ValueAt(axes, axisCount, code);
    return v > -axisDeadZone ? v : 0.0f;
}

bool CGamepad::IsDown(int code) const
{
    if (code < 0) return false;
    // A button the pad does not have is never down, not even with the threshold at 0.
    if ((code & GAMEPAD_BUTTON_FROM_AXIS) == 0 && code >= buttonCount) return false;
    // A value equal to the threshold counts as down, and IsPressed and IsReleased draw the line at
    // the same place.
    return ButtonValue(code, currentButtons, currentAxes) >= buttonThreshold;
}

bool CGamepad::IsPressed(int code) const
{
    if (code < 0) return false;
    float now = ButtonValue(code, currentButtons, currentAxes);
    float before = ButtonValue(code, previousButtons, previousAxes);
    // True only on the step where the value crosses the threshold upwards. At 0.5, the values 0,
    // 0.8, 0.8 in three updates give a press on the second only. A button the pad lacks reads 0 in
    // both snapshots and cannot meet both conditions at any threshold.
    return now >= buttonThreshold && buttonThreshold > before;
}

bool CGamepad::IsReleased(int code) const
{
    if (code < 0) return false;
    float now = ButtonValue(code, currentButtons, currentAxes);
    float before = ButtonValue(code, previousButtons, previousAxes);
    // The mirror of IsPressed: at a threshold of 0.5, going from 0.8 to 0.2 is a release, and
    // staying at 0.2 on the next update is not.
    return buttonThreshold > now && before >= buttonThreshold;
}

float CGamepad::GetButtonValue(int code) const
{
    return ButtonValue(code, currentButtons, currentAxes);
}

float CGamepad::GetAxisValue(int code) const
{
    if (code < 0) return 0.0f;
    // In an axis code this bit has the opposite role: the axis is read from a button. The value is
    // returned as it is, with neither the invert flag nor the dead zone applied.
    if ((code & GAMEPAD_BUTTON_FROM_AXIS) != 0)
        return ValueAt(currentButtons, buttonCount, code & ~GAMEPAD_BUTTON_FROM_AXIS);
    float sign = 1.0f;
    if ((code & GAMEPAD_AXIS_INVERT) != 0) {
        sign = -1.0f;
        code &= ~GAMEPAD_AXIS_INVERT;
    }
    if (code >= axisCount) return 0.0f;
    float v = ValueAt(currentAxes, axisCount, code);
    float d = axisDeadZone;
    // With no dead zone the raw value passes through, only inverted where asked.
    if (!(d > 0.0f)) return v * sign;
    if (std::fabs(v) < d) return 0.0f;
    // Rescales what lies beyond the dead zone so that the output starts at 0 at its edge instead
    // of jumping. With a dead zone of 0.2, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, -0.6 gives -0.5, and
    // the invert flag turns that into 0.5.
    return ((std::fabs(v) - d) / (1.0f - d)) * (v >= 0.0f ? 1.0f : -1.0f) * sign;
}

void CGamepad::SetVibration(float left, float right)
{
    // Scripts may pass any number; 1.5 is stored as 1 and -0.2 as 0.
    auto clamp = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    vibrationLeft = clamp(left);
    vibrationRight = clamp(right);
}

void CGamepad::SetColour(int, int) {}

// ---------------------------------------------------------------------------------------------------
// The pad table
// ---------------------------------------------------------------------------------------------------

CGamepad** Gamepad_SetCount(int count)
{
    if (count < 0) count = 0;
    CGamepad** pads = count > 0 ? static_cast<CGamepad**>(
                                      MemoryManager::Alloc(uint32_t(count) * sizeof(CGamepad*), __FILE__, __LINE__, true))
                                : nullptr;
    // Pads keep their positions up to the smaller of the two counts. Only the old pointer array is
    // freed: pads beyond a smaller new count are not deleted here, and an array obtained earlier
    // from Gamepad_GetArray must not be used after this call.
    for (int i = 0; i < count && i < s_PadCount; ++i) pads[i] = s_Pads[i];
    MemoryManager::Free(s_Pads);
    s_Pads = pads;
    s_PadCount = count;
    return s_Pads;
}

int Gamepad_GetCount() { return s_PadCount; }

CGamepad** Gamepad_GetArray() { return s_Pads; }

// ---------------------------------------------------------------------------------------------------
// Builtins
// ---------------------------------------------------------------------------------------------------

namespace {

// The pad of the first argument, null when the arguments are short (reported) or the index is out of range.
CGamepad* PadOf(int argc, const Value* args, int needed, int* index = nullptr)
{
    if (argc < needed) {
        ShowErrorMessage("Wrong number of arguments to function or script.", false);
        return nullptr;
    }
    int pad = Arg_NumberNearest(args, 0);
    // Handed out before the range test, so it is set even when the result is null; callers need it
    // for the joystick mapping.
    if (index != nullptr) *index = pad;
    if (pad < 0 || pad >= s_PadCount) return nullptr;
    return s_Pads[pad];
}

void F_GamepadIsSupported(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, Joystick_IsSupported() ? 1.0 : 0.0);
}

void F_GamepadGetDeviceCount(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, double(s_PadCount));
}

void F_GamepadIsConnected(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    // The result is set before the pad is looked up, so a short argument list or a bad index still
    // leaves the script a defined value. The other builtins here follow the same pattern.
    Value_SetReal(result, 0.0);
    if (CGamepad* pad = PadOf(argc, args, 1)) Value_SetReal(result, pad->IsConnected() ? 1.0 : 0.0);
}

void F_GamepadGetDescription(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetString(result, "");
    if (CGamepad* pad = PadOf(argc, args, 1)) Value_SetString(result, pad->GetDescription());
}

void F_GamepadGetButtonThreshold(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (CGamepad* pad = PadOf(argc, args, 1)) Value_SetReal(result, pad->GetButtonThreshold());
}

void F_GamepadSetButtonThreshold(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    CGamepad* pad = PadOf(argc, args, 2);
    if (pad == nullptr) return;
    double value = Arg_Number(args, 1);
    // Both ends are allowed, and NaN fails the test as well. A refused value is reported and the
    // old threshold stays.
    if (value >= 0.0 && value <= 1.0)
        pad->SetButtonThreshold(float(value));
    else
        ShowErrorReport("Button threshold is outside the accepted range", false);
}

void F_GamepadGetAxisDeadzone(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (CGamepad* pad = PadOf(argc, args, 1)) Value_SetReal(result, pad->GetAxisDeadZone());
}

void F_GamepadSetAxisDeadzone(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    CGamepad* pad = PadOf(argc, args, 2);
    if (pad == nullptr) return;
    double value = Arg_Number(args, 1);
    if (value >= 0.0 && value <= 1.0)
        pad->SetAxisDeadZone(float(value));
    else
        ShowErrorReport("Axis dead zone is outside the accepted range", false);
}

void F_GamepadButtonCount(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (CGamepad* pad = PadOf(argc, args, 1)) Value_SetReal(result, pad->GetButtonCount());
}

void F_GamepadAxisCount(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (CGamepad* pad = PadOf(argc, args, 1)) Value_SetReal(result, pad->GetAxisCount());
}

enum EButtonQuery { QUERY_DOWN, QUERY_PRESSED, QUERY_RELEASED, QUERY_VALUE };

void ButtonQuery(Value* result, int argc, Value* args, EButtonQuery query)
{
    Value_SetReal(result, 0.0);
    int index = 0;
    CGamepad* pad = PadOf(argc, args, 2, &index);
    if (pad == nullptr) return;
    // The script's button number is first turned into this pad's own code, which may carry the
    // axis flags that ButtonValue decodes. A negative code ends as 0 in each of the four queries.
    int code = Joystick_MapButton(index, Arg_NumberNearest(args, 1));
    switch (query) {
    case QUERY_DOWN: Value_SetReal(result, pad->IsDown(code) ? 1.0 : 0.0); break;
    case QUERY_PRESSED: Value_SetReal(result, pad->IsPressed(code) ? 1.0 : 0.0); break;
    case QUERY_RELEASED: Value_SetReal(result, pad->IsReleased(code) ? 1.0 : 0.0); break;
    case QUERY_VALUE: Value_SetReal(result, pad->GetButtonValue(code)); break;
    }
}

void F_GamepadButtonCheck(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    ButtonQuery(result, argc, args, QUERY_DOWN);
}

void F_GamepadButtonCheckPressed(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    ButtonQuery(result, argc, args, QUERY_PRESSED);
}

void F_GamepadButtonCheckReleased(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    ButtonQuery(result, argc, args, QUERY_RELEASED);
}

void F_GamepadButtonValue(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    ButtonQuery(result, argc, args, QUERY_VALUE);
}

void F_GamepadAxisValue(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = 0;
    CGamepad* pad = PadOf(argc, args, 2, &index);
    if (pad == nullptr) return;
    // Mapped per pad like the buttons, so the code can carry the invert flag or point to a button.
    Value_SetReal(result, pad->GetAxisValue(Joystick_MapAxis(index, Arg_NumberNearest(args, 1))));
}

void F_GamepadSetVibration(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (CGamepad* pad = PadOf(argc, args, 3))
        pad->SetVibration(float(Arg_Number(args, 1)), float(Arg_Number(args, 2)));
}

void F_GamepadSetColour(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    int index = 0;
    CGamepad* pad = PadOf(argc, args, 2, &index);
    if (pad == nullptr) return;
    int colour = Arg_NumberNearest(args, 1);
    // The log shows the low 24 bits with bit 24 set, so a colour of 255 prints as 0x10000ff; the
    // pad is given the number unmasked.
    g_Console.Output("setting pad color to 0x%x\n", unsigned((1 << 24) | (colour & 0xFFFFFF)));
    pad->SetColour(index, colour);
}

}  // namespace

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord GAMEPAD_BUILTINS[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
    {"gamepad_is_connected", F_GamepadIsConnected, 1},
    {"gamepad_get_description", F_GamepadGetDescription, 1},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
    {"gamepad_button_count", F_GamepadButtonCount, 1},
    {"gamepad_button_check", F_GamepadButtonCheck, 2},
    {"gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2},
    {"gamepad_button_check_released", F_GamepadButtonCheckReleased, 2},
    {"gamepad_button_value", F_GamepadButtonValue, 2},
    {"gamepad_axis_count", F_GamepadAxisCount, 1},
    {"gamepad_axis_value", F_GamepadAxisValue, 2},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3},
    {"gamepad_set_color", F_GamepadSetColour, 2},
    {"gamepad_set_colour", F_GamepadSetColour, 2},
};

void InitGamepadFunctions()
{
    Builtin_AddTable(GAMEPAD_BUILTINS);
    Joystick_Init();
}
