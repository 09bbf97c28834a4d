// Code_Exec: the execution entries that run a code object in its fastest form.
#include "Files/Code/Code_Exec.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GameLink.h"
#include "Files/Code/Code_Interpreter.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Profiler.h"
#include "Files/Variable/Variable_Main.h"

// Chooses how a code object runs and turns a failure into something the caller can use. Code_Run
// clears the error flag, then tries the constant, the compiled function and the bytecode in
// bytecode mode, or the constant and the parse tree otherwise. The tree goes through
// Code_Interpret, which gives -1 for EXEC_ERROR and 0 for any other status. Code_Execute and
// Code_ExecuteValue wrap Code_Run and differ in how they make a failure known.
int Code_Interpret(CInstance* self, CInstance* other, CCode* code, Value* result)
{
    SCodeExecContext context{self, other, nullptr, code};
    int status = Code_Exec_Root(&context, result);
    // The locals of the run are freed here after a failed run too.
    delete context.locals;
    return status == EXEC_ERROR ? -1 : 0;
}

bool Code_Run(CInstance* self, CInstance* other, CCode* code, Value* result)
{
    Code_ErrorHappened = false;
    if (code == nullptr) return false;
    if (Code_BytecodeFlag) {
        if (code->GetKind() == CODE_KIND_CONSTANT) {
            Value_Copy(result, code->GetConstant());
            return true;
        }
        SGameLinkFunction* entry = code->GetCompiledEntry();
        // The compiled function takes only the two instances, so result is not written on this
        // path.
        if (entry != nullptr && entry->function != nullptr) {
            entry->function(self, other);
            return true;
        }
        VMBuffer* bytecode = code->GetVMBuffer();
        if (bytecode != nullptr && bytecode->GetSize() > 0) {
            // Remembered from before the run: the marker is closed only if it was opened here and
            // the profiler is still on afterwards.
            bool profiled = Profiler_Active;
            if (profiled) g_Profiler.BeginMarker(PROFILE_KIND_CODE, code->GetIndex());
            bool ran = VM_Execute(code->GetName(), self, other, bytecode, result, code->GetDebugInfo(),
                                  code->GetSourceText());
            if (profiled && Profiler_Active) g_Profiler.EndMarker();
            return ran;
        }
        // Code with nothing to run counts as a success and leaves result as the caller prepared
        // it.
        return true;
    }
    if (!code->IsCompiled()) {
        Code_SetCompileError(code, 0, "Internal Error: Executing non-compiled code->");
        return false;
    }
    // A constant needs no instance, so it is answered before the null check below.
    if (code->GetKind() == CODE_KIND_CONSTANT) {
        Value_Copy(result, code->GetConstant());
        return true;
    }
    if (self == nullptr || other == nullptr) {
        Code_SetCompileError(code, 0, "Internal Error: Executing code for nil instance.");
        return false;
    }
    Value_Free(result);
    return Code_Interpret(self, other, code, result) != -1;
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, Value* result)
{
    bool ok = Code_Run(self, other, code, result);
    if (!ok) {
        ShowErrorReport(Code_ErrorText, false);
        Code_ErrorHappened = false;
    }
    return ok;
}

bool Code_ExecuteValue(CInstance* self, CInstance* other, CCode* code, Value* result)
{
    bool ok = Code_Run(self, other, code, result);
    if (!ok) Value_SetString(result, "ERROR");
    return ok;
}
