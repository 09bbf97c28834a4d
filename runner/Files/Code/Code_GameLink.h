// Code_GameLink: the narrow interface between the compiled game and the runner: the link block, builtin
// and script calls by index, and the iterators of the with-statement.
#pragma once

#include <cstdint>

class CInstance;
struct Value;

typedef void (*TCompiledEvent)(CInstance* self, CInstance* other);
typedef void (*TCompiledScript)(CInstance* self, CInstance* other, Value* result, int argc, Value** args);

// A variable the compiled code reads by id; the linker writes the runner's id for the name.
struct SGameLinkVariable {
    const char* name;
    int32_t id;
};

// A builtin the compiled code calls by slot; the linker writes the builtin id (-1 for an unknown name).
struct SGameLinkBuiltin {
    const char* name;
    int32_t slot;
};

// Row k of the function table is code index k. Events and creation code are TCompiledEvent; scripts
// (names beginning "qvl_Script_") are stored the same way and called as TCompiledScript.
struct SGameLinkFunction {
    const char* name;
    TCompiledEvent function;
};

// The link block: allocated zero-filled by the runner, filled by the compiled game's GameLink_Fill.
struct SGameLink {
    void* data;                       // embedded game data; null, so the data file is read from disk
    uint32_t dataSize;
    int32_t globalCount;
    int32_t instanceVariableCount;    // slots of each instance's compiled-mode array
    int32_t functionCount;            // also the number of code entries
    SGameLinkVariable** variables;    // null-terminated
    SGameLinkBuiltin** builtins;      // null-terminated
    SGameLinkFunction* functions;     // functionCount rows, by code index
    // The resource slots the code's indices need (0: none named).
    int32_t spriteCount;
    int32_t backgroundCount;
    int32_t fontCount;
};

// Written by the compiled game.
void GameLink_Fill(SGameLink* link);

// The runner's link block once the game is loaded; null before.
extern SGameLink* Code_GameLink;
// The function row of a code index, null outside the table.
SGameLinkFunction* GameLink_GetFunction(int codeIndex);

// The compiled game's variable storage: the instance's slots (the link block's instance variable count
// of them; null for an instance without them) and the global slots (its global count; null before the
// data file is loaded). Slot k is the k-th instance or global name of the game's variable table.
Value* GameLink_InstanceSlots(CInstance* inst);
Value* GameLink_GlobalSlots();
// The variable table lists the builtin variables, then the instance variables, then the globals: global
// slot k is the k-th of its last global-count rows. The runner's variable id of a global slot (-1 outside
// the slots), and the global slot of a variable id (-1 when it names none).
int GameLink_GlobalVariableId(int slot);
int GameLink_GlobalSlotOfId(int id);
// The instance slot of a variable id (-1 when it names none); the instance rows come just before the globals.
int GameLink_InstanceSlotOfId(int id);

// Calls the builtin of a linked slot with copies of the argument values (the callee borrows them). The
// result is released first. A slot outside the builtin table (a name the linker could not bind) is an
// orderly runtime error naming the slot. Returns result.
Value* Builtin_CallByIndex(CInstance* self, CInstance* other, Value* result, int argc, int builtinId,
                           Value** args);
// Sets result to real 0, then runs the script's compiled function. Returns result.
Value* Script_CallByIndex(CInstance* self, CInstance* other, Value* result, int argc, int scriptIndex,
                          Value** args);
// Runs the extension function of a function id (500000 and above) with copies of the argument values:
// native functions through their library, script functions with the arguments in argument0 ..
// argument15. An id that names no function leaves result as it is. Returns result.
Value* Extension_CallByIndex(CInstance* self, CInstance* other, Value* result, int argc, int id, Value** args);

// ---------------------------------------------------------------------------------------------------
// The with-statement:
//   count = WithIterator_Begin(&it, &self, &other, target);
//   if (count > 0) do { body } while (WithIterator_Next(&it, &self));
//   WithIterator_End(&it, &self, &other);
// ---------------------------------------------------------------------------------------------------

struct SWithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** array;  // first entry null; the walk goes from the end back to it
    CInstance** end;
};

// The number of instances the body runs for (-1 or 0: none).
int WithIterator_Begin(SWithIterator* it, CInstance** self, CInstance** other, int target);
bool WithIterator_Next(SWithIterator* it, CInstance** self);
void WithIterator_End(SWithIterator* it, CInstance** self, CInstance** other);

// The process-wide set that collects the instances of an object target without duplicates.
void WithSet_Create();
void WithSet_Clear();
void WithSet_Add(CInstance* inst);
// Adds the instance; true when it was already present.
bool WithSet_TestAndAdd(CInstance* inst);
void WithSet_Free();

// ---------------------------------------------------------------------------------------------------
// Direct entries: plain runner routines that the compiled game calls with native arguments instead of
// going through the builtin table (declared here so that game units need no runner internals).
// ---------------------------------------------------------------------------------------------------

extern double g_MathEpsilon;
float Math_PointDirection(float x1, float y1, float x2, float y2);
float Math_LengthdirX(float length, float direction);
float Math_LengthdirY(float length, float direction);
bool Instance_Exists(CInstance* self, CInstance* other, int target);
int Instance_Create(float x, float y, int objectIndex);
void Instance_Destroy(CInstance* self);
void Room_GotoNext();
void Game_End();
void Action_EndGame();
void Action_Fullscreen(int action);
void Draw_SetColour(int colour);
void Draw_SetAlpha(float alpha);
void Draw_SetFont(int font);
void Draw_SpriteExt(CInstance* self, int sprite, int frame, float x, float y, float xscale, float yscale,
                    float angle, int colour, float alpha);
bool IO_KeyboardCheck(int key);
// The element of a two-index array at row x 32000 + column. A bad index or a variable that is not an
// array raises the runner's index error (the result is then null, or var itself for a non-array).
Value* Value_ArrayRead(Value* var, int32_t index);
// Builtin variables by the runner's variable id (the link table's id of the name).
bool Variable_GetValue(CInstance* inst, int id, int arrayIndex, Value* out);
bool Variable_SetValue(CInstance* inst, int id, int arrayIndex, const Value* in);
// The first live instance of a target (object index or instance id), null when none.
CInstance* Variable_FindReadTarget(int target);
// A builtin variable set in every live instance of a target; none raises the runtime error "Unable to
// find any instance for object index '%d'".
bool Variable_SetValueByTarget(int target, int id, int arrayIndex, const Value* in);
// Marks a variable (by the runner's id) as a secret: its value is never printed and never saved.
void Variable_MarkSecret(int id);
// The fatal runtime error of the runner's error report (it may return while a game is chained).
void RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A value of the game's options.ini (the file beside the data file), null when the file or key is absent.
const char* Runner_IniSetting(const char* section, const char* key);
