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

// An argument of Call: a real or a text.
struct Arg {
    Arg(double real) : value(Value_MakeReal(real)) {}
    Arg(int real) : value(Value_MakeReal(real)) {}
    Arg(const char* text) : value(Value_MakeString(text)) {}
    Arg(const std::string& text) : value(Value_MakeString(text.c_str())) {}
    // A copy of any value (a text is duplicated).
    Arg(const Value& v) { Value_Copy(&value, &v); }
    Value value;
};
// Calls the builtin of a BI_ row with the arguments and returns its result as a real (0 for none).
double Call(CInstance* self, CInstance* other, int builtin, std::initializer_list<Arg> args = {});
// Calls a script of the game (SCRIPT_ row) and returns its result as a real.
double CallScript(CInstance* self, CInstance* other, int script, std::initializer_list<Arg> args = {});
// The same two calls with the whole result, of any kind; the caller frees it (Value_Free).
Value CallValue(CInstance* self, CInstance* other, int builtin, std::initializer_list<Arg> args = {});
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

// Comparisons of reals within the runner's epsilon.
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
