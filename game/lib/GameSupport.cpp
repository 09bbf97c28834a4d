// GameSupport: variable access, builtin calls and comparisons shared by the game's event code.
#include "GameSupport.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Files/Variable/Variable_BuiltIn.h"

namespace Game {

namespace {

double RealOf(const Value& v)
{
    return Value_IsReal(&v) ? v.real : 0.0;
}

int VariableId(int var)
{
    return GameLink_Variables[var].id;
}

// Arguments a call keeps on the stack; a longer list (none of the game's calls has one) goes to the heap.
constexpr size_t STACK_ARGS = 16;

// Runs call with the arguments as a pointer list, releases them, and returns the result. The game makes
// thousands of builtin calls a frame, so the usual call allocates nothing.
template <class Run>
Value CallWithValue(std::initializer_list<Arg> args, Run run)
{
    // Raw room: only the values a call has are made (a full array would be cleared on every call).
    alignas(Value) unsigned char stackValues[STACK_ARGS * sizeof(Value)];
    Value* stackPointers[STACK_ARGS];
    std::vector<Value> heapValues;
    std::vector<Value*> heapPointers;
    Value* values = reinterpret_cast<Value*>(stackValues);
    Value** pointers = stackPointers;
    if (args.size() > STACK_ARGS) {
        heapValues.resize(args.size());
        heapPointers.resize(args.size());
        values = heapValues.data();
        pointers = heapPointers.data();
    }
    size_t count = 0;
    for (const Arg& a : args) {
        pointers[count] = new (&values[count]) Value(a.value);
        count++;
    }
    Value result = Value_MakeReal(0.0);
    run(&result, static_cast<int>(count), pointers);
    for (size_t i = 0; i < count; i++) Value_Free(&values[i]);
    return result;
}

// The same with the result as a real.
template <class Run>
double CallWith(std::initializer_list<Arg> args, Run run)
{
    Value result = CallWithValue(args, run);
    double real = RealOf(result);
    Value_Free(&result);
    return real;
}

}  // namespace

double Var(CInstance* inst, int var, int index)
{
    if (inst == nullptr) return 0.0;
    Value v = Value_MakeReal(0.0);
    Variable_GetValue(inst, VariableId(var), index, &v);
    double real = RealOf(v);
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
    // A slot that the linker left unlinked is the runner's runtime error.
    const int slot = GameLink_Builtins[builtin].slot;
    return CallWithValue(args, [&](Value* result, int argc, Value** argv) {
        Builtin_CallByIndex(self, other, result, argc, slot, argv);
    });
}

double Call(CInstance* self, CInstance* other, int builtin, std::initializer_list<Arg> args)
{
    Value result = CallValue(self, other, builtin, args);
    double real = RealOf(result);
    Value_Free(&result);
    return real;
}

void ViewpointProjection(CInstance* viewer, CInstance* other, double raise)
{
    constexpr double LOOK_AHEAD = 10, FIELD_OF_VIEW = 75, ASPECT = 1.76, NEAR_PLANE = 1, FAR_PLANE = 1000;
    CInstance* camera = First(OBJ_obj_camera);
    double x = Var(viewer, VAR_x), y = Var(viewer, VAR_y), direction = Var(viewer, VAR_direction);
    double z = Slot(viewer, SLOT_z), zdelta = Slot(viewer, SLOT_zdelta), ztilt = Slot(viewer, SLOT_ztilt);
    double lookX = x + Math_LengthdirX(LOOK_AHEAD, static_cast<float>(direction));
    double lookY = y + Math_LengthdirY(LOOK_AHEAD, static_cast<float>(direction));
    double lookZ = z + Math_LengthdirY(LOOK_AHEAD, static_cast<float>(ztilt)) + zdelta;
    double eyeX = Var(camera, VAR_x), eyeY = Var(camera, VAR_y);
    // The eye stays inside the walls of a house, or the trailing camera of a pony near a wall would look
    // at the house from outside: into the sky, or over the floor that runs on past the secret house's walls.
    struct Interior {
        int room;
        double left, top, right, bottom;  // the walls' lines
    };
    static constexpr Interior INTERIORS[] = {
        {ROOM_Barrok_House, 0, 0, 768, 768},
        {ROOM_Abandoned_House, 0, 0, 768, 768},
        {ROOM_Secret_House, 0, 320, 1024, 896},
        {ROOM_Orsolin_Save_Pellidew, 0, 0, 1024, 1024},
    };
    constexpr double WALL_CLEARANCE = 4;
    double room = Var(viewer, VAR_room);
    for (const Interior& house : INTERIORS) {
        if (!Equal(room, house.room)) continue;
        eyeX = std::clamp(eyeX, house.left + WALL_CLEARANCE, house.right - WALL_CLEARANCE);
        eyeY = std::clamp(eyeY, house.top + WALL_CLEARANCE, house.bottom - WALL_CLEARANCE);
    }
    Call(viewer, other, BI_d3d_set_projection_ext,
         {eyeX, eyeY, z + raise + zdelta, lookX, lookY, lookZ, 0, 0, 1, FIELD_OF_VIEW, ASPECT, NEAR_PLANE, FAR_PLANE});
}

void SetSlotValue(CInstance* inst, int slot, const Value& value)
{
    Value* slots = inst != nullptr ? GameLink_InstanceSlots(inst) : nullptr;
    if (slots != nullptr) Value_AssignReuse(&slots[slot], &value);
}

void SetTextureSlot(CInstance* inst, CInstance* other, int slot, int background)
{
    Value texture = CallValue(inst, other, BI_background_get_texture, {background});
    SetSlotValue(inst, slot, texture);
    Value_Free(&texture);
}

void SetSlotOfAll(CInstance* self, CInstance* other, int target, int slot, double value)
{
    With(self, other, target, [&](CInstance* inst, CInstance*) { SetSlot(inst, slot, value); });
}

void SetVarOf(int target, int var, double value)
{
    Value v = Value_MakeReal(value);
    Variable_SetValueByTarget(target, VariableId(var), 0, &v);
}

void SetSlotOf(int target, int slot, double value)
{
    Value v = Value_MakeReal(value);
    Variable_SetSlotByTarget(target, slot, ARRAY_INDEX_NONE, &v);
}

Value CallScriptValue(CInstance* self, CInstance* other, int script, std::initializer_list<Arg> args)
{
    return CallWithValue(args, [&](Value* result, int argc, Value** argv) {
        Script_CallByIndex(self, other, result, argc, script, argv);
    });
}

double CallScript(CInstance* self, CInstance* other, int script, std::initializer_list<Arg> args)
{
    return CallWith(args, [&](Value* result, int argc, Value** argv) {
        Script_CallByIndex(self, other, result, argc, script, argv);
    });
}

double Gamepad(CInstance* self, CInstance* other, int builtin, int code)
{
    return Call(self, other, builtin, {0, code});
}

bool Equal(double a, double b)
{
    return std::fabs(a - b) <= g_MathEpsilon;
}

bool Greater(double a, double b)
{
    return a - b > g_MathEpsilon;
}

bool Less(double a, double b)
{
    return a - b < -g_MathEpsilon;
}

CInstance* First(int target)
{
    return Variable_FindReadTarget(target);
}

}  // namespace Game
