// Brommet_Functions: the maker-platform builtins and the settings they keep (seam: only the GUI size so far).
#include "Files/Function/Brommet_Functions.h"

#include <cstdarg>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"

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
