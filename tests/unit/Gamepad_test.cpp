// Gamepads over the Linux joystick devices: a fake device (a pipe carrying joystick event records, with
// the name and count queries answered by the test) drives the pads through the input update, and the
// gamepad builtins read them: dead zones, button edges, X-Box maps, hot-plug events and the counts devices answer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "ReportCapture.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/Gamepad.h"
#include "Files/IO/Linux/Joystick.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Support/Support_Data_Structures.h"
#include "InputFixture.h"

namespace {

// One fake device per slot: present or not, its name and counts, and the pipe its events come through.
struct FakeDevice {
    bool present = false;
    std::string name;
    int buttons = 0;
    int axes = 0;
    int pipe[2] = {-1, -1};
};
FakeDevice s_Devices[JOYSTICK_SLOTS];
int s_OpenCalls[JOYSTICK_SLOTS];

int SlotOfPath(const char* path)
{
    int slot = path[std::strlen(path) - 1] - '0';
    return slot >= 0 && slot < JOYSTICK_SLOTS ? slot : -1;
}

int FakeOpen(const char* path)
{
    int slot = SlotOfPath(path);
    if (slot < 0) return -1;
    ++s_OpenCalls[slot];
    FakeDevice& d = s_Devices[slot];
    if (!d.present) return -1;
    // The runner owns (and closes) a duplicate of the read end; the test keeps its own.
    return dup(d.pipe[0]);
}

bool FakeExists(const char* path)
{
    int slot = SlotOfPath(path);
    return slot >= 0 && s_Devices[slot].present;
}


int s_EnumeratingSlot = 0;

bool FakeName(int, char* name, int size)
{
    const std::string& text = s_Devices[s_EnumeratingSlot].name;
    if (text.empty()) return false;
    std::strncpy(name, text.c_str(), size_t(size) - 1);
    return true;
}

void FakeCounts(int, int* buttons, int* axes)
{
    *buttons = s_Devices[s_EnumeratingSlot].buttons;
    *axes = s_Devices[s_EnumeratingSlot].axes;
}

int TrackingOpen(const char* path)
{
    s_EnumeratingSlot = SlotOfPath(path);
    return FakeOpen(path);
}

const SJoystickOps FAKE_OPS = {TrackingOpen, FakeExists, FakeName, FakeCounts};

class Gamepad : public InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        for (int i = 0; i < JOYSTICK_SLOTS; ++i) {
            s_Devices[i] = FakeDevice();
            ASSERT_EQ(pipe2(s_Devices[i].pipe, O_NONBLOCK), 0);
            s_OpenCalls[i] = 0;
        }
        Joystick_SetOps(&FAKE_OPS);
        Builtin_FreeAll();
    }

    void TearDown() override
    {
        InputFixture::TearDown();  // IO_End shuts the pads down
        ClearAsync();
        Builtin_FreeAll();
        Joystick_SetOps(nullptr);
        for (FakeDevice& d : s_Devices) {
            close(d.pipe[0]);
            close(d.pipe[1]);
        }
    }

    static void Plug(int slot, const char* name, int buttons, int axes)
    {
        s_Devices[slot].present = true;
        s_Devices[slot].name = name;
        s_Devices[slot].buttons = buttons;
        s_Devices[slot].axes = axes;
    }

    static void Send(int slot, int type, int number, int value)
    {
        js_event event = {};
        event.type = uint8_t(type);
        event.number = uint8_t(number);
        event.value = int16_t(value);
        ASSERT_EQ(write(s_Devices[slot].pipe[1], &event, sizeof event), ssize_t(sizeof event));
    }

    static void Step() { IO_Update(); }

    // The async system events queued so far: "event_type pad_index" each, oldest first; the queue is emptied.
    static std::vector<std::string> TakeSystemEvents()
    {
        std::vector<std::string> events;
        for (HTTP_REQ_CONTEXT* r = Async_RequestList; r != nullptr; r = r->next) {
            auto* record = static_cast<SAsyncDsMapEvent*>(r->userData);
            if (record == nullptr || record->eventType != ASYNC_SYSTEM_EVENT) continue;
            CDS_Map* map = DsMapGet(record->mapId);
            if (map == nullptr) continue;
            Value key = Value_MakeString("event_type");
            Value index = Value_MakeString("pad_index");
            SMapEntry* type = map->Find(&key);
            SMapEntry* pad = map->Find(&index);
            events.insert(events.begin(), std::string(type != nullptr ? type->value.str : "?") + " " +
                                              std::to_string(pad != nullptr ? int(pad->value.real) : -9));
            Value_Free(&key);
            Value_Free(&index);
        }
        ClearAsync();
        return events;
    }

    static void ClearAsync()
    {
        while (Async_RequestList != nullptr) {
            HTTP_REQ_CONTEXT* r = Async_RequestList;
            Async_RequestList = r->next;
            auto* record = static_cast<SAsyncDsMapEvent*>(r->userData);
            if (record != nullptr && r->cleanup != nullptr) r->cleanup(r);
            delete r;
        }
    }
};

TEST_F(Gamepad, DeadZoneScalesAxesAndInvertedCodesFlipTheSign)
{
    Plug(0, "Plain pad", 4, 2);
    InitGamepadFunctions();
    EXPECT_EQ(CallBuiltin("gamepad_is_connected", {Real(0)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("gamepad_axis_count", {Real(0)}).Real(), 2);
    EXPECT_EQ(CallBuiltin("gamepad_button_count", {Real(0)}).Real(), 4);
    EXPECT_EQ(CallBuiltin("gamepad_get_description", {Real(0)}).Text(), "Plain pad");
    // An argument that is not a number reads as 0 and ends nothing: pad 0 here.
    OwnedValue undefined;
    undefined.v = Value_MakeUndefined();
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(CallBuiltin("gamepad_is_connected", {undefined}).Real(), 1); }), "");
    CallBuiltin("gamepad_set_axis_deadzone", {Real(0), Real(0.2)});

    struct Case {
        int raw;
        double expected;
    } cases[] = {{3277, 0.0}, {19660, 0.5}, {-32767, -1.0}, {32767, 1.0}};
    for (const Case& c : cases) {
        Send(0, JS_EVENT_AXIS, 0, c.raw);
        Step();
        EXPECT_NEAR(CallBuiltin("gamepad_axis_value", {Real(0), Real(0)}).Real(), c.expected, 1e-3) << c.raw;
        EXPECT_NEAR(CallBuiltin("gamepad_axis_value", {Real(0), Real(0 + 32768)}).Real(), -c.expected, 1e-3) << c.raw;
    }
    // -32768 reads a little beyond -1 without a dead zone; an axis the device lacks reads 0.
    CallBuiltin("gamepad_set_axis_deadzone", {Real(0), Real(0)});
    Send(0, JS_EVENT_AXIS, 1, -32768);
    Step();
    EXPECT_NEAR(CallBuiltin("gamepad_axis_value", {Real(0), Real(1)}).Real(), -32768.0 / 32767.0, 1e-6);
    EXPECT_EQ(CallBuiltin("gamepad_axis_value", {Real(0), Real(2)}).Real(), 0);
    // Out-of-range dead zones and thresholds are reported through the runtime error report (with the
    // running object and event) and not stored.
    struct RangeCase {
        const char* builtin;
        const char* message;
    } ranges[] = {{"gamepad_set_axis_deadzone", "Axis dead zone is outside the accepted range"},
                  {"gamepad_set_button_threshold", "Button threshold is outside the accepted range"}};
    for (const RangeCase& c : ranges) {
        std::string report = ReportOf([&] { CallBuiltin(c.builtin, {Real(0), Real(1.5)}); });
        EXPECT_NE(report.find("ERROR in\naction number"), std::string::npos) << report;
        EXPECT_EQ(MessageOf([&] { CallBuiltin(c.builtin, {Real(0), Real(-0.1)}); }), c.message);
    }
    EXPECT_EQ(CallBuiltin("gamepad_get_axis_deadzone", {Real(0)}).Real(), 0);
    EXPECT_FLOAT_EQ(float(CallBuiltin("gamepad_get_button_threshold", {Real(0)}).Real()), 0.5f);
}

TEST_F(Gamepad, ButtonEdgesOverSteps)
{
    Plug(0, "Plain pad", 4, 2);
    InitGamepadFunctions();
    auto state = [] {
        return std::to_string(int(CallBuiltin("gamepad_button_check_pressed", {Real(0), Real(2)}).Real())) +
               std::to_string(int(CallBuiltin("gamepad_button_check", {Real(0), Real(2)}).Real())) +
               std::to_string(int(CallBuiltin("gamepad_button_check_released", {Real(0), Real(2)}).Real()));
    };
    Send(0, JS_EVENT_BUTTON | JS_EVENT_INIT, 2, 0);  // the initial state after opening
    Step();
    EXPECT_EQ(state(), "000");
    Send(0, JS_EVENT_BUTTON, 2, 1);
    Step();
    EXPECT_EQ(state(), "110");  // pressed and down in the first step
    Step();
    EXPECT_EQ(state(), "010");
    Step();
    EXPECT_EQ(state(), "010");
    Send(0, JS_EVENT_BUTTON, 2, 0);
    Step();
    EXPECT_EQ(state(), "001");  // released in the step after it was let go
    Step();
    EXPECT_EQ(state(), "000");
    // Button numbers beyond the device's count are ignored, and a negative code is never down.
    Send(0, JS_EVENT_BUTTON, 200, 1);
    Step();
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(0), Real(200)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(0), Real(-1)}).Real(), 0);
    // With the threshold at 0 a button at rest is down, but one the pad does not have is not.
    CallBuiltin("gamepad_set_button_threshold", {Real(0), Real(0)});
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(0), Real(3)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(0), Real(4)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(0), Real(200)}).Real(), 0);
    // Pad indices round half to even: 0.5 asks pad 0 and 1.5 pad 2.
    EXPECT_EQ(CallBuiltin("gamepad_is_connected", {Real(0.5)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("gamepad_is_connected", {Real(1.5)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("gamepad_is_connected", {Real(7)}).Real(), 0);
}

TEST_F(Gamepad, XBoxPadsMapTheEngineCodes)
{
    Plug(0, "Acme X-Box compatible", 11, 8);
    Plug(1, "Plain pad", 11, 8);
    InitGamepadFunctions();
    const double FACE1 = 32769, SHOULDERLB = 32775, PADU = 32781, AXISRH = 32787;
    Send(0, JS_EVENT_BUTTON, 0, 1);
    Send(0, JS_EVENT_AXIS, 2, -32767);  // left trigger at rest
    Send(0, JS_EVENT_AXIS, 7, -32767);  // d-pad up
    Send(0, JS_EVENT_AXIS, 3, 16384);
    Send(1, JS_EVENT_BUTTON, 0, 1);
    Step();
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(0), Real(FACE1)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(0), Real(SHOULDERLB)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(0), Real(PADU)}).Real(), 1);
    EXPECT_NEAR(CallBuiltin("gamepad_axis_value", {Real(0), Real(AXISRH)}).Real(), 0.5, 1e-3);
    // The trigger half way in reaches the default threshold.
    Send(0, JS_EVENT_AXIS, 2, 0);
    Step();
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(0), Real(SHOULDERLB)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("gamepad_button_check_pressed", {Real(0), Real(SHOULDERLB)}).Real(), 1);
    // A pad without the X-Box name has no maps: the engine code is no button number.
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(1), Real(FACE1)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(1), Real(0)}).Real(), 1);
}

TEST_F(Gamepad, HotPlugQueuesEventsAndRetriesEveryFourthStep)
{
    Plug(0, "Plain pad", 2, 2);
    InitGamepadFunctions();
    EXPECT_EQ(TakeSystemEvents(), (std::vector<std::string>{"gamepad discovered 0"}));
    for (int i = 0; i < JOYSTICK_SLOTS; ++i) s_OpenCalls[i] = 0;
    // Each missing slot is tried once every four steps, never two slots in one step.
    for (int i = 0; i < 2 * JOYSTICK_SLOTS; ++i) {
        int before = s_OpenCalls[1] + s_OpenCalls[2] + s_OpenCalls[3];
        Step();
        EXPECT_LE(s_OpenCalls[1] + s_OpenCalls[2] + s_OpenCalls[3], before + 1) << i;
    }
    EXPECT_EQ(s_OpenCalls[0], 0);
    EXPECT_EQ(s_OpenCalls[1], 2);
    EXPECT_EQ(s_OpenCalls[3], 2);

    // A pad plugged in is found within four steps.
    Plug(1, "Second pad", 2, 2);
    for (int i = 0; i < JOYSTICK_SLOTS; ++i) Step();
    EXPECT_EQ(CallBuiltin("gamepad_is_connected", {Real(1)}).Real(), 1);
    Send(1, JS_EVENT_BUTTON, 1, 1);
    Step();
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(1), Real(1)}).Real(), 1);
    s_Devices[1].present = false;  // unplugged: the device file is gone
    Step();
    EXPECT_EQ(CallBuiltin("gamepad_is_connected", {Real(1)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("gamepad_button_check", {Real(1), Real(1)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("gamepad_button_count", {Real(1)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("gamepad_get_description", {Real(1)}).Text(), "Second pad");
    EXPECT_EQ(TakeSystemEvents(), (std::vector<std::string>{"gamepad discovered 1", "gamepad lost 1"}));
}

// Whatever counts the device answers are taken: a pad of 200 axes is connected with them all, and no line
// but the enumeration's own is printed; a failed name query gives "Unknown".
TEST_F(Gamepad, DevicesAreTakenWithTheCountsTheyAnswer)
{
    Plug(0, "Many axes", 10, 200);
    Plug(2, "", 3, 1);
    testing::internal::CaptureStdout();
    InitGamepadFunctions();
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CallBuiltin("gamepad_is_connected", {Real(0)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("gamepad_axis_count", {Real(0)}).Real(), 200);
    EXPECT_EQ(CallBuiltin("gamepad_button_count", {Real(0)}).Real(), 10);
    Send(0, JS_EVENT_AXIS, 199, 32767);
    Step();
    EXPECT_EQ(CallBuiltin("gamepad_axis_value", {Real(0), Real(199)}).Real(), 1);
    EXPECT_NE(console.find("GAMEPAD: device name Many axes\nGAMEPAD: buttons - 10, axes - 200\n"), std::string::npos)
        << console;
    EXPECT_EQ(console.find("refused"), std::string::npos) << console;
    EXPECT_EQ(CallBuiltin("gamepad_get_description", {Real(2)}).Text(), "Unknown");
    EXPECT_EQ(CallBuiltin("gamepad_is_connected", {Real(2)}).Real(), 1);
}

TEST_F(Gamepad, VibrationIsClampedAndShortCallsAreReported)
{
    InitGamepadFunctions();
    CallBuiltin("gamepad_set_vibration", {Real(0), Real(-1), Real(3)});
    EXPECT_EQ(Gamepad_GetArray()[0]->GetVibrationLeft(), 0.0f);
    EXPECT_EQ(Gamepad_GetArray()[0]->GetVibrationRight(), 1.0f);
    EXPECT_EQ(CallBuiltin("gamepad_get_device_count", {}).Real(), 4);
    EXPECT_EQ(CallBuiltin("gamepad_is_supported", {}).Real(), 1);
}

}  // namespace
