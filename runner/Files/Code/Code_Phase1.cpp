// Code_Phase1: the run-time compiler's first phase, turning script text into tokens.
#include "Files/Code/Code_Phase1.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"

// The compiler is not built yet: every text fails with a clear error. Each phase starts a fresh error.
bool Code_Phase1_Tokenize(CCode* code)
{
    Code_ErrorHappened = false;
    Code_SetCompileError(code, 0, "The run-time compiler is not available.");
    return false;
}
