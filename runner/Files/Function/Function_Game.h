// Function_Game: the game group of builtins (motion, collisions, instances, motion planning, rooms and
// the game, activation, geometry tests) and the direct entries that compiled game code calls.
#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GameLink.h"

// Registers the group's builtins in their fixed order.
void InitGameFunctions();

// Direct entries for compiled game code.
// Instance_Exists: a direct entry declared in Code_GameLink.h.
// The new instance's id, or -1 when none was made.
// Instance_Create, Instance_Destroy, Room_GotoNext: direct entries declared in Code_GameLink.h.

// The shared triangle test: inside when on the first two edges' side, the third edge excluded.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
