// VM_fuzz: libFuzzer target over the bytecode check and the machine: any bytes are checked, and code that
// passes runs (when every jump goes forward, so that each run ends).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Run/Run_Global.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

// True when no branch of the code can jump backwards (a popenv's jump back ends with its instances). The
// walk steps over instructions exactly as the machine does, so that no branch hides in what the walk takes
// for operand bytes.
bool OnlyForwardJumps(const uint8_t* code, int32_t size)
{
    for (int32_t at = 0; at + 4 <= size;) {
        uint32_t word;
        std::memcpy(&word, code + at, 4);
        uint8_t opcode = VMWord_Opcode(word);
        if ((opcode == VMO_B || opcode == VMO_BT || opcode == VMO_BF) && VMWord_BranchOffset(word) <= 0) return false;
        at += VM_InstructionSize(word);
    }
    return true;
}

const char* const STRINGS[] = {"ab", "", "12.5", "true"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Variable_Init();
    VM_Init();
    VM_EvalStrings = STRINGS;
    VM_EvalStringCount = 4;
    // A fatal error returns instead of ending the process, as it does while a chained game is pending.
    Run_ChainedGame = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16) return 0;
    VMWriteBuffer code(int(size) + 4);
    for (size_t at = 0; at + 4 <= size; at += 4) {
        uint32_t word;
        std::memcpy(&word, data + at, 4);
        code.Write(1, word);
    }
    code.Finish();
    char message[160];
    if (!VM_Verify(&code, message, sizeof message)) return 0;
    if (!OnlyForwardJumps(code.GetData(), code.GetSize())) return 0;
    Value result = Value_MakeReal(0.0);
    VM_Execute("fuzz", nullptr, nullptr, &code, &result, nullptr, nullptr);
    Value_Free(&result);
    Code_ErrorEnded = false;
    return 0;
}
