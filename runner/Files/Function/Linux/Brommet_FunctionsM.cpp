// Brommet_FunctionsM: the Linux platform builtins and the platform queries behind them.
// The builtins arrive with the builtin registry; the window queries are here already.
#include "Files/Function/Linux/Brommet_FunctionsM.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Platform/Linux/TFormM.h"

double Platform_GetWindowWidth()
{
    return static_cast<double>(g_WindowSize.width);
}

double Platform_GetWindowHeight()
{
    return static_cast<double>(g_WindowSize.height);
}

double Platform_GetOSVersion()
{
    FILE* pipe = popen("lsb_release -r", "r");
    if (pipe == nullptr) return -1.0;
    char line[256] = {};
    char last[256] = {};
    while (fgets(line, sizeof line, pipe) != nullptr) memcpy(last, line, sizeof last);
    pclose(pipe);
    // Skip the label and its colon: every character after "9" in code order.
    const char* number = last;
    while (*number != '\0' && *number > '9') ++number;
    return atof(number);
}
