// Brommet_FunctionsM: the Linux platform builtins and the platform queries behind them.
// The builtins arrive with the builtin registry; the window queries are here already.
#include "Files/Function/Linux/Brommet_FunctionsM.h"

#include "Files/Platform/Linux/TFormM.h"

double Platform_GetWindowWidth()
{
    return static_cast<double>(g_WindowSize.width);
}

double Platform_GetWindowHeight()
{
    return static_cast<double>(g_WindowSize.height);
}
