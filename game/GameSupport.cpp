// GameSupport: variable access, builtin calls and comparisons shared by the game's event code.
#include "GameSupport.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace Game {

namespace {

// A value of another kind, such as a text, counts as 0, so its real field is used just when it
// holds a real.
double RealOf(const Value& v)
{
    return Value_IsReal(&v) ? v.real : 0.0;
}

// var is a row of the link table, not the runner's own id; the id is looked up in that row on each
// access.
int VariableId(int var)
{
    return GameLink_Variables[var].id;
}

// Runs call with the arguments as a pointer list, releases them, and returns the whole result.
template <class Run>
Value CallWithValue(std::initializer_list<Arg> args, Run run)
{
    std::vector<Value> values;
    // The values are all stored before any pointer to them is taken: a vector that grows moves its
    // elements, which would leave earlier pointers dangling.
    for (const Arg& a : args) values.push_back(a.value);
    std::vector<Value*> pointers;
    for (Value& v : values) pointers.push_back(&v);
    // Starting from real 0 means that a run which writes no result, such as a skipped builtin,
    // gives 0.
    Value result = Value_MakeReal(0.0);
    run(&result, static_cast<int>(pointers.size()), pointers.data());
    // Arg has no destructor of its own, so the texts its constructors made are released here,
    // after the run has used them. The result is not freed; it belongs to the caller.
    for (Value& v : values) Value_Free(&v);
    return result;
}

}  // namespace

double Var(CInstance* inst, int var, int index)
{
    if (inst == nullptr) return 0.0;
    Value v = Value_MakeReal(0.0);
    Variable_GetValue(inst, VariableId(var), index, &v);
    double real = RealOf(v);
    // The variable may have held a text, so the value is released once its real has been taken
    // out.
    Value_Free(&v);
    return real;
}

void SetVar(CInstance* inst, int var, double value, int index)
{
    if (inst == nullptr) return;
    Value v = Value_MakeReal(value);
    Variable_SetValue(inst, VariableId(var), index, &v);
}

double Slot(CInstance* inst, int slot)
{
    // One null check below covers both a missing instance and one without slots. The slot must be
    // a valid row, as it indexes the array directly.
    Value* slots = inst != nullptr ? GameLink_InstanceSlots(inst) : nullptr;
    return slots == nullptr ? 0.0 : RealOf(slots[slot]);
}

void SetSlot(CInstance* inst, int slot, double value)
{
    Value* slots = inst != nullptr ? GameLink_InstanceSlots(inst) : nullptr;
    if (slots != nullptr) Value_SetReal(&slots[slot], value);
}

double Global(int global)
{
    Value* slots = GameLink_GlobalSlots();
    return slots == nullptr ? 0.0 : RealOf(slots[global]);
}

void SetGlobal(int global, double value)
{
    Value* slots = GameLink_GlobalSlots();
    if (slots != nullptr) Value_SetReal(&slots[global], value);
}

Value CallValue(CInstance* self, CInstance* other, int builtin, std::initializer_list<Arg> args)
{
    // A builtin that this runner does not have yet is skipped (and named once on the console), so the
    // game keeps running while the runner grows; a linked builtin is always called.
    SGameLinkBuiltin& row = GameLink_Builtins[builtin];
    return CallWithValue(args, [&](Value* result, int argc, Value** argv) {
        if (row.slot >= 0) {
            Builtin_CallByIndex(self, other, result, argc, row.slot, argv);
            return;
        }
        // The set outlives the call, and insert reports true just for a builtin not yet in it,
        // which keeps a call made every step from flooding the console.
        static std::set<int> named;
        if (named.insert(builtin).second) std::printf("Game: builtin %s is not in this runner; call skipped\n", row.name);
    });
}

double Call(CInstance* self, CInstance* other, int builtin, std::initializer_list<Arg> args)
{
    Value result = CallValue(self, other, builtin, args);
    double real = RealOf(result);
    Value_Free(&result);
    return real;
}

Value CallScriptValue(CInstance* self, CInstance* other, int script, std::initializer_list<Arg> args)
{
    return CallWithValue(args, [&](Value* result, int argc, Value** argv) {
        Script_CallByIndex(self, other, result, argc, script, argv);
    });
}

double CallScript(CInstance* self, CInstance* other, int script, std::initializer_list<Arg> args)
{
    Value result = CallScriptValue(self, other, script, args);
    double real = RealOf(result);
    Value_Free(&result);
    return real;
}

double Gamepad(CInstance* self, CInstance* other, int builtin, int code)
{
    return Call(self, other, builtin, {0, code});
}

bool Equal(double a, double b)
{
    return std::fabs(a - b) < g_MathEpsilon;
}

bool Greater(double a, double b)
{
    return a - b > g_MathEpsilon;
}

// Values closer than epsilon are not less, so !Less(a, b) works as "at least b" and forgives small
// rounding errors in summed steps.
bool Less(double a, double b)
{
    return a - b < -g_MathEpsilon;
}

CInstance* First(int target)
{
    return Variable_FindReadTarget(target);
}

}  // namespace Game
