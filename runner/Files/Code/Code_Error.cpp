// Code_Error: the runtime-error entries of builtins, compiled game code and the bytecode machine, and the
// error report they show.
#include "Files/Code/Code_Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Files/Base/Common.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Run/Run_Global.h"

bool Code_ErrorHappened = false;

void ShowErrorReport(const char* text, bool fatal)
{
    (void)fatal;
    g_Console.Output("ERROR!!! :: %s\n", text != nullptr ? text : "");
}

void ShowErrorMessage(const char* text, bool fatal)
{
    (void)fatal;
    g_Console.Output("ERROR!!! :: %s\n", text != nullptr ? text : "");
}

namespace {

// The shared steps after formatting: true when the caller must end the process.
bool ReportFatal(const char* text)
{
    ShowErrorReport(text, true);
    if (Run_ChainedGame) {
        Game_End();
        return false;
    }
    return true;
}

}  // namespace

void RuntimeError(const char* format, ...)
{
    if (Debug_ErrorCatchMode) {
        Code_ErrorHappened = true;
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (ReportFatal(text)) std::exit(1);
}

void VMError(VMExec* context, const char* format, ...)
{
    if (Debug_ErrorCatchMode) {
        Code_ErrorHappened = true;
        if (context != nullptr) {
            context->pc = context->codeEnd;
            context->callDepth = 0;
        }
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (ReportFatal(text)) std::exit(-1);
}
