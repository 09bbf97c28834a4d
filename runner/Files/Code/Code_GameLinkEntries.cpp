// Code_GameLinkEntries: the smallest working forms of direct entries whose builtin groups are not in
// the runner yet. Each is weak: the group's own definition, once it lands, replaces it.
#include "Files/Code/Code_GameLink.h"
#include "Files/IO/IO_Main.h"

// keyboard_check: held keys by key code; 0 (no key) and 1 (any key) are not needed by the game's code.
__attribute__((weak)) bool IO_KeyboardCheck(int key)
{
    return key > 1 && key < 256 && IO_KeyDown(key);
}
