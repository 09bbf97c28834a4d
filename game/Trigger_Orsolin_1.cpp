// Trigger_Orsolin_1: the player faces along x, the guide starts its walk and the camera turns to it.
// The player keeps its control.
#include "lib/StorySupport.h"

using namespace Game;

void qvl_Object_Trigger_Orsolin_1_Collision_5(CInstance* self, CInstance* other)
{
    SetVar(other, VAR_direction, 0);
    SetSlotOfAll(self, other, OBJ_Orsolin_1, SLOT_move, 1);
    WatchObject(self, other, OBJ_Orsolin_1);
    Instance_Destroy(self);
}
