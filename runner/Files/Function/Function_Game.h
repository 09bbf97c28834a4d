// Function_Game: the game group of builtins (motion, collisions, instances, motion planning, rooms and
// the game, activation, geometry tests) and the direct entries that compiled game code calls.
#pragma once

#include "Files/Code/Code_Function.h"

// Registers the group's builtins in their fixed order.
void InitGameFunctions();

// Direct entries for compiled game code.
bool Instance_Exists(CInstance* self, CInstance* other, int target);
// The new instance's id, or -1 when none was made.
int Instance_Create(float x, float y, int objectIndex);
void Instance_Destroy(CInstance* self);
void Room_GotoNext();

// The shared triangle test: inside when on the first two edges' side, the third edge excluded.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
