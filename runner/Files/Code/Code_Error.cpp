// Code_Error: the runtime-error entry of builtins and compiled game code.
#include "Files/Code/Code_Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Files/Base/Common.h"

// Until the error report exists, the message goes to the console and the process ends with status 1, so
// that a failure is never reported as success.
void RuntimeError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_Console.Output("ERROR!!! :: %s\n", text);
    std::exit(1);
}

// Until the full report exists, the message goes to the console as RuntimeError's does.
void ShowErrorReport(const char* message, bool fatal)
{
    g_Console.Output("ERROR!!! :: %s\n", message != nullptr ? message : "");
    if (fatal) std::exit(1);
}
