// Compiler_fuzz: libFuzzer target over the run-time compiler: any text is compiled as a program and as an
// expression, and every bytecode the compiler writes must pass the machine's own check.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

void AnyArguments(Value* result, CInstance*, CInstance*, int, Value*)
{
    *result = Value_MakeReal(1.0);
}

void Compile(const std::string& text, bool expression)
{
    CCode* code = CCode::CCodeFromText(text.c_str(), expression);
    if (code->Compile("fuzz") && code->GetVMBuffer() != nullptr) {
        char message[160];
        if (!VM_Verify(code->GetVMBuffer(), message, sizeof message)) __builtin_trap();
    }
    delete code;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Variable_Init();
    VM_Init();
    Code_Constant_Init();
    Builtin_Add("f", AnyArguments, -1);
    Builtin_Add("g", AnyArguments, 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // the compiler reads a NUL-terminated text
    Compile(text, false);
    Compile(text, true);
    return 0;
}
