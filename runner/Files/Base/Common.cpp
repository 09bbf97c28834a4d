// Common: the runner's text console and the small text utilities of its base library.
#include "Files/Base/Common.h"

#include <cstdio>

TConsole g_Console;

bool TConsole::Check(uint32_t, bool)
{
    return true;
}

void TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

// Each line is flushed at once so that nothing is lost when the process ends abruptly after it.
void TConsole::OutputV(const char* format, va_list args)
{
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}
