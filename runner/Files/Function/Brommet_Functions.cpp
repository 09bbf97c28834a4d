// Brommet_Functions: the maker-platform builtins and the settings they keep (seam: only the GUI size so far).
#include "Files/Function/Brommet_Functions.h"

#include <cstdarg>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Function/Linux/Brommet_FunctionsM.h"
#include "Files/Variable/Variable_BuiltIn.h"

SGUISize Display_GUISize = {-1, -1};

bool Arg_CheckTypes(int argc, const Value* args, int expected, ...)
{
    if (argc != expected) {
        ShowErrorReport("Illegal argument count", false);
        return false;
    }
    va_list kinds;
    va_start(kinds, expected);
    bool matches = true;
    for (int i = 0; i < expected && matches; i++) matches = args[i].kind == static_cast<uint32_t>(va_arg(kinds, int));
    va_end(kinds);
    if (!matches) ShowErrorReport("Illegal argument type", false);
    return matches;
}

// ---------------------------------------------------------------------------------------------------
// The six read-only system variables that close the global builtin variables
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr double OS_TYPE_LINUX = 6.0;
constexpr double OS_DEVICE_NONE = -1.0;
constexpr double BROWSER_NOT_A_BROWSER = -1.0;

bool Real(Value* out, double d)
{
    *out = Value_MakeReal(d);
    return true;
}

bool GV_OSType(CInstance*, int, Value* out) { return Real(out, OS_TYPE_LINUX); }
bool GV_OSDevice(CInstance*, int, Value* out) { return Real(out, OS_DEVICE_NONE); }
bool GV_OSVersion(CInstance*, int, Value* out) { return Real(out, Platform_GetOSVersion()); }
bool GV_OSBrowser(CInstance*, int, Value* out) { return Real(out, BROWSER_NOT_A_BROWSER); }
bool GV_BrowserWidth(CInstance*, int, Value* out) { return Real(out, Platform_GetWindowWidth()); }
bool GV_BrowserHeight(CInstance*, int, Value* out) { return Real(out, Platform_GetWindowHeight()); }

}  // namespace

void InitBrommetVariables()
{
    Variable_AddBuiltin("os_type", GV_OSType, nullptr, false);
    Variable_AddBuiltin("os_device", GV_OSDevice, nullptr, false);
    Variable_AddBuiltin("os_version", GV_OSVersion, nullptr, false);
    Variable_AddBuiltin("os_browser", GV_OSBrowser, nullptr, false);
    Variable_AddBuiltin("browser_width", GV_BrowserWidth, nullptr, false);
    Variable_AddBuiltin("browser_height", GV_BrowserHeight, nullptr, false);
}
