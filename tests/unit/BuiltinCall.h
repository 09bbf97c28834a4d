// BuiltinCall: calls builtins through the registry by name, checking the registered argument count.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"

// A value that releases what it holds.
struct OwnedValue {
    Value v;
    OwnedValue() = default;
    OwnedValue(const OwnedValue& other) { Value_Copy(&v, &other.v); }
    OwnedValue& operator=(const OwnedValue&) = delete;
    ~OwnedValue() { Value_Free(&v); }
    double Real() const { return v.real; }
    std::string Text() const { return Value_IsString(&v) && v.str != nullptr ? v.str : "<no text>"; }
};

inline OwnedValue Real(double d)
{
    OwnedValue o;
    o.v = Value_MakeReal(d);
    return o;
}

inline OwnedValue Text(const char* s)
{
    OwnedValue o;
    o.v = Value_MakeString(s);
    return o;
}

// The routine registered under the name, null when none.
inline TRoutine RoutineOf(const char* name)
{
    int id = -1;
    if (!Function_FindId(name, &id)) return nullptr;
    return Builtin_GetFunction(id)->routine;
}

// Looks the builtin up by name, checks that it takes argc arguments (or any number) and calls it with
// a fresh real 0 as its result.
inline OwnedValue CallBuiltin(const char* name, std::initializer_list<OwnedValue> arguments)
{
    OwnedValue result;
    int id = -1;
    if (!Function_FindId(name, &id)) {
        ADD_FAILURE() << name << " is not registered";
        return result;
    }
    SBuiltinFunction* entry = Builtin_GetFunction(id);
    int argc = static_cast<int>(arguments.size());
    if (entry->argCount >= 0) {
        EXPECT_EQ(entry->argCount, argc) << name;
    }
    std::vector<Value> args(arguments.size());
    int i = 0;
    for (const OwnedValue& a : arguments) Value_Copy(&args[i++], &a.v);
    Builtin_SetCurrent(entry);
    entry->routine(&result.v, nullptr, nullptr, argc, args.data());
    Builtin_SetCurrent(nullptr);
    for (Value& a : args) Value_Free(&a);
    return result;
}

// Calls a builtin with a prepared argument array (so the test sees what the builtin did to it).
inline void CallBuiltinOn(const char* name, Value* result, int argc, Value* args)
{
    int id = -1;
    ASSERT_TRUE(Function_FindId(name, &id)) << name;
    SBuiltinFunction* entry = Builtin_GetFunction(id);
    Builtin_SetCurrent(entry);
    entry->routine(result, nullptr, nullptr, argc, args);
    Builtin_SetCurrent(nullptr);
}

// Calls a builtin with real arguments and self and other set, checking its argument count; the result
// starts as real 0 and its real part is returned.
inline double CallBuiltinAs(const char* name, CInstance* self, CInstance* other, std::vector<double> arguments)
{
    int id = -1;
    if (!Function_FindId(name, &id)) {
        ADD_FAILURE() << name << " is not registered";
        return 0.0;
    }
    SBuiltinFunction* entry = Builtin_GetFunction(id);
    EXPECT_EQ(entry->argCount, static_cast<int>(arguments.size())) << name;
    std::vector<Value> values;
    for (double d : arguments) values.push_back(Value_MakeReal(d));
    Value result = Value_MakeReal(0.0);
    entry->routine(&result, self, other, static_cast<int>(values.size()), values.data());
    return result.real;
}
