// Function_Misc: the miscellaneous builtin group: object events run from scripts, native library calls,
// debug messages, variables reached by name, the date builtins and a few window and clipboard builtins.
#include "Files/Function/Function_Misc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Value.h"
#include "Files/Support/Support_DLL.h"
#include "Files/Function/Function_Date.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int MAX_EXTERNAL_ARGS = 16;
constexpr int OVERLAY_FRAME_RATE_BIT = 2;

// The numbers of this group are the arguments' real payloads, whatever their kind (a string's reads as
// 0), rounded to the nearest with halves to even.

// ---------------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------------

void F_EventInherited(Value*, CInstance* self, CInstance* other, int, Value*)
{
    if (!Object_Exists(Event_CurrentObject)) return;
    int parent = Object_FindByIndex(Event_CurrentObject)->GetParentIndex();
    if (!Object_Exists(parent)) return;
    PerformEventChecked(self, other, parent, Event_CurrentType, Event_CurrentNumber);
}

void F_EventPerform(Value*, CInstance* self, CInstance* other, int, Value* args)
{
    PerformInstanceEvent(self, other, Arg_NearestClamped(args, 0), Arg_NearestClamped(args, 1));
}

// User event n is the other-event subtype 10 + n.
void F_EventUser(Value*, CInstance* self, CInstance* other, int, Value* args)
{
    int64_t subtype = int64_t(Arg_NearestClamped(args, 0)) + 10;
    PerformInstanceEvent(self, other, 7, int(std::min<int64_t>(subtype, INT32_MAX)));
}

void F_EventPerformObject(Value*, CInstance* self, CInstance* other, int, Value* args)
{
    PerformEventChecked(self, other, Arg_NearestClamped(args, 0), Arg_NearestClamped(args, 1), Arg_NearestClamped(args, 2));
}

// ---------------------------------------------------------------------------------------------------
// Native library calls
// ---------------------------------------------------------------------------------------------------

// Checks the argument types as the script gave them (any code other than 0 is a string argument here),
// then makes the definition with each code taken as its kind: 1 a string, anything else a real. The
// result is written only once the checks pass.
void DefineExternal(Value* result, const char* library, const char* function, int callType, int count,
                    int* types, int resultType)
{
    if (count > MAX_EXTERNAL_ARGS) {
        ShowErrorReport("DLL functions can have at most 16 arguments", false);
        return;
    }
    if (count > 4) {
        for (int i = 0; i < count; ++i) {
            if (types[i] != 0) {
                ShowErrorReport("DLL functions with more than 4 arguments cannot have string arguments", false);
                return;
            }
        }
    }
    for (int i = 0; i < count; ++i) types[i] = types[i] == 1 ? 1 : 0;
    int id = DLL_Define(library, function, callType, count, types, resultType == 1);
    Value_SetReal(result, id);
    if (id == -1) ShowErrorReport("Error defining an external function.", false);
}

void F_ExternalDefine(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    int count = argc >= 5 ? Arg_NearestClamped(args, 4) : -1;
    if (argc < 5 || count < 0 || count != argc - 5) {
        ShowErrorReport("Wrong number of arguments to external_define()", false);
        return;
    }
    int types[MAX_EXTERNAL_ARGS] = {};
    for (int i = 0; i < count && i < MAX_EXTERNAL_ARGS; ++i) types[i] = Arg_NearestClamped(args, 5 + i);
    DefineExternal(result, Arg_TextOrEmpty(args, 0), Arg_TextOrEmpty(args, 1), Arg_NearestClamped(args, 2), count, types,
                   Arg_NearestClamped(args, 3));
}

// external_define0 .. 4: (library, function, argument types..., result type), call type 0.
template <int N>
void F_ExternalDefineN(Value* result, CInstance*, CInstance*, int, Value* args)
{
    int types[MAX_EXTERNAL_ARGS] = {};
    for (int i = 0; i < N; ++i) types[i] = Arg_NearestClamped(args, 2 + i);
    DefineExternal(result, Arg_TextOrEmpty(args, 0), Arg_TextOrEmpty(args, 1), 0, N, types, Arg_NearestClamped(args, 2 + N));
}

// external_define5 .. 8: (library, function, result type), every argument real.
template <int N>
void F_ExternalDefineReals(Value* result, CInstance*, CInstance*, int, Value* args)
{
    int types[MAX_EXTERNAL_ARGS] = {};
    DefineExternal(result, Arg_TextOrEmpty(args, 0), Arg_TextOrEmpty(args, 1), 0, N, types, Arg_NearestClamped(args, 2));
}

void F_ExternalCall(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value block[MAX_EXTERNAL_ARGS + 1] = {};
    int count = argc - 1;
    for (int i = 0; i < count && i < MAX_EXTERNAL_ARGS; ++i) block[i] = args[1 + i];
    DLL_Call(argc >= 1 ? Arg_NearestClamped(args, 0) : -1, count, block, result);
}

template <int N>
void F_ExternalCallN(Value* result, CInstance*, CInstance*, int, Value* args)
{
    DLL_Call(Arg_NearestClamped(args, 0), N, args + 1, result);
}

void F_ExternalFree(Value*, CInstance*, CInstance*, int, Value* args)
{
    const char* library = Value_GetText(&args[0]);
    if (library != nullptr) DLL_Free(library);
}

// ---------------------------------------------------------------------------------------------------
// Debug
// ---------------------------------------------------------------------------------------------------

void F_ShowDebugMessage(Value*, CInstance*, CInstance*, int, Value* args)
{
    if (Value_IsString(&args[0])) {
        g_Console.Output("%s\n", Arg_TextOrEmpty(args, 0));
        return;
    }
    char* text = String_FromValue(&args[0]);
    g_Console.Output("%s\n", text);
    MemoryManager::Free(text);
}

void F_ShowDebugOverlay(Value*, CInstance*, CInstance*, int argc, Value* args)
{
    if (argc != 1 || !Value_IsReal(&args[0])) return;
    if (args[0].real > 0.5) {
        g_CommandLine.debugFlags |= OVERLAY_FRAME_RATE_BIT;
    } else {
        g_CommandLine.debugFlags &= ~uint32_t(OVERLAY_FRAME_RATE_BIT);
    }
}

// ---------------------------------------------------------------------------------------------------
// Platform: window and clipboard (nothing to do on this platform but the handle)
// ---------------------------------------------------------------------------------------------------

void F_WindowHandle(Value* result, CInstance*, CInstance*, int, Value*)
{
    g_Console.Output("Window is %lu\n", static_cast<unsigned long>(g_XWindow));
    Value_SetPointer(result, reinterpret_cast<void*>(static_cast<uintptr_t>(g_XWindow)));
}

void F_PlatformNothing(Value*, CInstance*, CInstance*, int, Value*) {}

// ---------------------------------------------------------------------------------------------------
// Variables by name. The plain forms address the whole variable; the array forms one element.
// ---------------------------------------------------------------------------------------------------

// The id of the name in the first argument; false for an argument without text.
bool NameId(const Value* args, int* id)
{
    const char* name = Value_GetText(&args[0]);
    if (name == nullptr) return false;
    *id = Variable_NameToId(name);
    return true;
}

// The element index of (i) or (i, j); false after reporting an index of 32000 or more.
bool ElementIndex(const Value* args, int first, int dimensions, int* index)
{
    int32_t i = Arg_NearestClamped(args, first);
    int32_t j = dimensions == 2 ? Arg_NearestClamped(args, first + 1) : 0;
    if (i >= 32000 || j >= 32000) {
        ShowErrorReport("Array index >= 32000", false);
        return false;
    }
    // Worked out in 64 bits; a far-out negative index stays negative (an index error where it is used) and
    // never becomes the whole-variable marker.
    int64_t joined = dimensions == 2 ? int64_t(i) * ARRAY_ROW_STRIDE + j : i;
    *index = int32_t(std::max<int64_t>(joined, int64_t(ARRAY_INDEX_NONE) + 1));
    return true;
}

bool LocalExists(CInstance* self, int id)
{
    if (id < VARIABLE_ID_BUILTIN_LIMIT) {
        Value probe = Value_MakeReal(0.0);
        bool found = Variable_GetValue(self, id, ARRAY_INDEX_NONE, &probe);
        Value_Release(&probe);
        return found;
    }
    if (Variable_InstanceSlotOf(self, id) != nullptr) return true;
    CVariableList* list = self != nullptr ? self->GetVariables() : nullptr;
    return list != nullptr && list->Exists(id);
}

void F_VariableGlobalExists(Value* result, CInstance*, CInstance*, int, Value* args)
{
    int id;
    bool exists = NameId(args, &id) && id >= VARIABLE_ID_USER &&
                  (Variable_GlobalSlotOf(id) != nullptr || Variable_GetGlobalList()->Exists(id));
    Value_SetReal(result, exists ? 1.0 : 0.0);
}

void F_VariableLocalExists(Value* result, CInstance* self, CInstance*, int, Value* args)
{
    int id;
    Value_SetReal(result, NameId(args, &id) && LocalExists(self, id) ? 1.0 : 0.0);
}

// The reads: dimensions 0 the whole variable, 1 or 2 an element.
template <bool Global, int Dimensions>
void F_VariableGet(Value* result, CInstance* self, CInstance*, int, Value* args)
{
    int id, index = ARRAY_INDEX_NONE;
    if (!NameId(args, &id)) return;
    if (Dimensions > 0 && !ElementIndex(args, 1, Dimensions, &index)) return;
    Value_Release(result);
    *result = Value_MakeReal(0.0);
    if (Global) {
        Variable_GetGlobal(id, index, result);
    } else {
        Variable_GetValue(self, id, index, result);
    }
}

template <bool Global, int Dimensions>
void F_VariableSet(Value*, CInstance* self, CInstance*, int, Value* args)
{
    int id, index = ARRAY_INDEX_NONE;
    if (!NameId(args, &id)) return;
    if (Dimensions > 0 && !ElementIndex(args, 1, Dimensions, &index)) return;
    const Value* value = &args[1 + Dimensions];
    if (Global) {
        Variable_SetGlobal(id, index, value);
    } else {
        Variable_SetValue(self, id, index, value);
    }
}

}  // namespace

// The group in its registration order, the position of a row being its function index: the event rows,
// the external-call rows (unless the game turns external calls off), then the rest.
const SBuiltinRecord MISC_EVENT_BUILTINS[] = {
    {"event_inherited", F_EventInherited, 0},
    {"event_perform", F_EventPerform, 2},
    {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
};

const SBuiltinRecord EXTERNAL_BUILTINS[] = {
    {"external_define", F_ExternalDefine, -1},
    {"external_call", F_ExternalCall, -1},
    {"external_free", F_ExternalFree, 1},
    {"external_define0", F_ExternalDefineN<0>, 3},
    {"external_call0", F_ExternalCallN<0>, 1},
    {"external_define1", F_ExternalDefineN<1>, 4},
    {"external_call1", F_ExternalCallN<1>, 2},
    {"external_define2", F_ExternalDefineN<2>, 5},
    {"external_call2", F_ExternalCallN<2>, 3},
    {"external_define3", F_ExternalDefineN<3>, 6},
    {"external_call3", F_ExternalCallN<3>, 4},
    {"external_define4", F_ExternalDefineN<4>, 7},
    {"external_call4", F_ExternalCallN<4>, 5},
    {"external_define5", F_ExternalDefineReals<5>, 3},
    {"external_call5", F_ExternalCallN<5>, 6},
    {"external_define6", F_ExternalDefineReals<6>, 3},
    {"external_call6", F_ExternalCallN<6>, 7},
    {"external_define7", F_ExternalDefineReals<7>, 3},
    {"external_call7", F_ExternalCallN<7>, 8},
    {"external_define8", F_ExternalDefineReals<8>, 3},
    {"external_call8", F_ExternalCallN<8>, 9},
};

const SBuiltinRecord MISC_BUILTINS[] = {
    {"window_handle", F_WindowHandle, 0},
    {"window_device", F_PlatformNothing, 0},
    {"show_debug_message", F_ShowDebugMessage, 1},
    {"show_debug_overlay", F_ShowDebugOverlay, 1},
    {"set_program_priority", F_PlatformNothing, 1},
    {"set_application_title", F_PlatformNothing, 1},
    {"variable_global_exists", F_VariableGlobalExists, 1},
    {"variable_global_get", F_VariableGet<true, 0>, 1},
    {"variable_global_array_get", F_VariableGet<true, 1>, 2},
    {"variable_global_array2_get", F_VariableGet<true, 2>, 3},
    {"variable_global_set", F_VariableSet<true, 0>, 2},
    {"variable_global_array_set", F_VariableSet<true, 1>, 3},
    {"variable_global_array2_set", F_VariableSet<true, 2>, 4},
    {"variable_local_exists", F_VariableLocalExists, 1},
    {"variable_local_get", F_VariableGet<false, 0>, 1},
    {"variable_local_array_get", F_VariableGet<false, 1>, 2},
    {"variable_local_array2_get", F_VariableGet<false, 2>, 3},
    {"variable_local_set", F_VariableSet<false, 0>, 2},
    {"variable_local_array_set", F_VariableSet<false, 1>, 3},
    {"variable_local_array2_set", F_VariableSet<false, 2>, 4},
    {"clipboard_has_text", F_PlatformNothing, 0},
    {"clipboard_get_text", F_PlatformNothing, 0},
    {"clipboard_set_text", F_PlatformNothing, 1},
};

void InitMiscFunctions()
{
    Builtin_AddTable(MISC_EVENT_BUILTINS);
    if (!g_LoadedGame.externalCallsOff) {
        Builtin_AddTable(EXTERNAL_BUILTINS);
    }
    Builtin_AddTable(MISC_BUILTINS);
    InitDateFunctions();
}
