// TestGameLink: a small compiled game for tests: native functions that call builtins by slot and read and
// write instance variables through the compiled-game interface, with a link step that binds its tables.
#pragma once

#include "Files/Code/Code_GameLink.h"

// Code indices of the test game's functions.
enum ETestGameCode {
    TESTGAME_CREATE = 0,    // slot 0 = test_add(2, 3); slot 1 = test_concat("a", "b")
    TESTGAME_STEP = 1,      // with (all) slot 0 += 1
    TESTGAME_UNLINKED = 2,  // calls a builtin the link could not bind
    TESTGAME_SCRIPT = 3,    // script: result = argument0 + argument1
    TESTGAME_FUNCTIONS = 4,
};

// Registers the builtins the test game calls, fills and links the block, and makes it the runner's link
// block. Instances made afterwards carry two compiled-mode slots.
SGameLink* TestGameLink_Install();
// Unlinks the block and frees it with the builtins.
void TestGameLink_Remove();
