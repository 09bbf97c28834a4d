// VM_Exec: the bytecode machine and its execution context.
#include "Files/Code/VM_Exec.h"

#include "Files/Base/Common.h"

VMExec* VM_CurrentContext = nullptr;
bool VM_ListingTrace = false;

// The machine is not built yet: bytecode cannot run, and says so.
bool VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* code, Value* result,
                VMBuffer* debugInfo, const char* sourceText)
{
    (void)self, (void)other, (void)code, (void)result, (void)debugInfo, (void)sourceText;
    g_Console.Output("Bytecode cannot run yet: %s\n", name != nullptr ? name : "");
    return false;
}
