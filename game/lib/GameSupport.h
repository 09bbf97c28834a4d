// GameSupport: the few shapes that the game's event code repeats: reading and writing variables by
// their link-table rows, calling a builtin of the table with plain values, the runner's real
// comparisons, and the with-statement over an object's instances.
#pragma once

#include <initializer_list>
#include <string>

#include "Files/Code/Value.h"
#include "GameConstants.h"

namespace Game {

// Builtin variables (VAR_ rows), with an array index for alarm. A missing instance (null) reads as 0
// and takes no writes.
double Var(CInstance* inst, int var, int index = 0);
void SetVar(CInstance* inst, int var, double value, int index = 0);
// Instance slots (SLOT_ rows) and globals (GLOBAL_ rows); a slot that holds no real reads as 0.
double Slot(CInstance* inst, int slot);
void SetSlot(CInstance* inst, int slot, double value);
double Global(int global);
void SetGlobal(int global, double value);

// object.v = value: sets a slot on every live instance of an object (or of an instance id); nothing happens
// when there is none.
void SetSlotOfAll(CInstance* self, CInstance* other, int target, int slot, double value);

// An argument of Call: a real or a text.
struct Arg {
    Arg(double real) : value(Value_MakeReal(real)) {}
    Arg(int real) : value(Value_MakeReal(real)) {}
    Arg(const char* text) : value(Value_MakeString(text)) {}
    Arg(const std::string& text) : value(Value_MakeString(text.c_str())) {}
    Arg(const Value& v) : value(Value_MakeReal(0.0)) { Value_Copy(&value, &v); }
    Value value;
};
// Calls the builtin of a BI_ row with the arguments and returns its result as a real (0 for none).
double Call(CInstance* self, CInstance* other, int builtin, std::initializer_list<Arg> args = {});
// The same, keeping the result whatever its kind (a text...); the caller frees it.
Value CallValue(CInstance* self, CInstance* other, int builtin, std::initializer_list<Arg> args = {});
// A builtin variable of every instance of an object or instance id; the runtime error when none exists.
void SetVarOf(int target, int var, double value);
// An instance slot of every instance of an object or instance id; nothing when none exists.
void SetSlotOf(int target, int slot, double value);
// The player's 3-D view for one viewpoint instance (object 4): the eye at the camera, height z + raise +
// zdelta, looking 10 units along the viewpoint's heading and tilt; 75 degrees, aspect 1.76, planes 1-1000.
void ViewpointProjection(CInstance* viewer, CInstance* other, double raise = 0);
// Stores a copy of value in an instance slot.
void SetSlotValue(CInstance* inst, int slot, const Value& value);
// slot = background_get_texture(background), the texture handle kept as the builtin gives it.
void SetTextureSlot(CInstance* inst, CInstance* other, int slot, int background);
// Calls a script of the game (SCRIPT_ row) and returns its result as a real.
double CallScript(CInstance* self, CInstance* other, int script, std::initializer_list<Arg> args = {});
// The same with the whole result, of any kind; the caller frees it (Value_Free).
Value CallScriptValue(CInstance* self, CInstance* other, int script, std::initializer_list<Arg> args = {});

// A gamepad builtin of pad 0 (axis value, button check...) for one button or axis code.
double Gamepad(CInstance* self, CInstance* other, int builtin, int code);

// Key and gamepad codes of the script language.
constexpr int vk_enter = 13;
constexpr int vk_control = 17;
constexpr int vk_space = 32;
constexpr int gp_face1 = 32769;
constexpr int gp_face3 = 32771;
constexpr int gp_shoulderlb = 32775;
constexpr int gp_shoulderrb = 32776;
constexpr int gp_stickr = 32780;
constexpr int gp_axislh = 32785;
constexpr int gp_axislv = 32786;
constexpr int gp_axisrh = 32787;
constexpr int gp_axisrv = 32788;
constexpr int c_black = 0x000000;
constexpr int c_white = 0xFFFFFF;

// Comparisons of reals within the runner's epsilon: equal when |a - b| is at most the epsilon (the bound
// included), greater or less only past it.
bool Equal(double a, double b);
bool Greater(double a, double b);
bool Less(double a, double b);

// The first live instance of an object or instance id, null when none.
CInstance* First(int target);

// with (target) body: body runs with each instance as self and the caller as other.
template <class Body>
void With(CInstance* self, CInstance* other, int target, Body body)
{
    SWithIterator it;
    if (WithIterator_Begin(&it, &self, &other, target) > 0) {
        do {
            body(self, other);
        } while (WithIterator_Next(&it, &self));
    }
    WithIterator_End(&it, &self, &other);
}

}  // namespace Game
