// Brommet_Functions: the maker-platform builtins and the settings they keep (seam: only the GUI size so far).
#pragma once

#include <cstdint>

// The GUI layer's size as display_set_gui_size sets it; -1 in either means the window's size there.
struct SGUISize {
    int32_t width;
    int32_t height;
};
extern SGUISize Display_GUISize;

struct Value;

// The argument check of the strict builtins: false after the non-fatal error report "Illegal argument
// count" when argc differs from expected, or "Illegal argument type" when an argument's kind word differs
// from its expected kind (one int per expected argument follows expected); true otherwise.
bool Arg_CheckTypes(int argc, const Value* args, int expected, ...);
