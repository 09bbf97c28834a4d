// Support_DLL: the call of a defined native function: the engine values checked against the signature,
// passed as doubles and text pointers through a call description prepared once per definition, and the
// native result turned back into a value.
#include "Files/Support/Support_DLL.h"

#include <ffi.h>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Run/Run_CommandLine.h"
#include "Platform/MemoryManager.h"

// The libffi description of one signature. On this platform the two call types make the same call.
struct SDLLCallShape {
    ffi_cif cif;
    ffi_type* argTypes[DLL_MAX_ARGS];
};

namespace {

// The native form of one argument: a double for a real (integers converted), the text pointer for a string
// (a string without text passes as the empty text). Any other kind fits no declared type.
bool Marshal(const Value* arg, int type, double* real, const char** text)
{
    if (type == DLL_TYPE_STRING) {
        if (!Value_IsString(arg)) return false;
        *text = arg->str != nullptr ? arg->str : "";
        return true;
    }
    switch (Value_GetKind(arg)) {
    case VALUE_REAL: *real = arg->real; return true;
    case VALUE_INT32: *real = arg->i32; return true;
    case VALUE_INT64: *real = double(arg->i64); return true;
    default: return false;
    }
}

}  // namespace

bool DLL_PrepareShape(SDLLDefinition* definition)
{
    auto* shape = static_cast<SDLLCallShape*>(MemoryManager::Alloc(sizeof(SDLLCallShape), __FILE__, __LINE__, true));
    unsigned count = definition->argCount > 0 ? unsigned(definition->argCount) : 0;
    for (unsigned i = 0; i < count; ++i)
        shape->argTypes[i] = definition->argTypes[i] == DLL_TYPE_STRING ? &ffi_type_pointer : &ffi_type_double;
    ffi_type* result = definition->resultType == DLL_TYPE_STRING ? &ffi_type_pointer : &ffi_type_double;
    if (ffi_prep_cif(&shape->cif, FFI_DEFAULT_ABI, count, result, shape->argTypes) != FFI_OK) {
        MemoryManager::Free(shape);
        return false;
    }
    definition->shape = shape;
    return true;
}

void DLL_FreeShape(SDLLDefinition* definition)
{
    MemoryManager::Free(definition->shape);
    definition->shape = nullptr;
}

void DLL_Call(int id, int argCount, Value* args, Value* result)
{
    Value_SetReal(result, 0.0);
    const SDLLDefinition* definition = DLL_GetDefinition(id);
    if (definition == nullptr || argCount != definition->argCount || definition->libraryHandle == nullptr) return;

    // Fixed blocks: a call allocates nothing but the copy of a string result.
    double reals[DLL_MAX_ARGS + 1] = {};
    const char* texts[DLL_MAX_ARGS + 1] = {};
    void* slots[DLL_MAX_ARGS + 1] = {};
    for (int i = 0; i < argCount; ++i) {
        int type = definition->argTypes[i];
        // A value of another kind fits no native argument: the call is not made, and nothing is said.
        if (!Marshal(&args[i], type, &reals[i], &texts[i])) return;
        slots[i] = type == DLL_TYPE_STRING ? static_cast<void*>(&texts[i]) : static_cast<void*>(&reals[i]);
    }
    // "-ext": libraries are opened and bound, but no native function runs.
    if (g_CommandLine.externalCallsOff) return;

    union {
        double real;
        const char* text;
        ffi_arg word;
    } answer = {};
    ffi_call(&definition->shape->cif, FFI_FN(definition->functionAddress), &answer, slots);
    if (definition->resultType == DLL_TYPE_STRING) {
        // The library keeps its own text; the value holds a copy (no text for a null pointer).
        Value_SetString(result, answer.text);
    } else {
        Value_SetReal(result, answer.real);
    }
}

void DLL_CallExtension(int builtinId, int argCount, Value* args, Value* result)
{
    Extension_CallNative(builtinId - FUNCTION_ID_EXTENSION, argCount, args, result);
}
