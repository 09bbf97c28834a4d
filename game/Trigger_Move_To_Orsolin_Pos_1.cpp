// Trigger_Move_To_Orsolin_Pos_1: the player walks by itself to the guide's first place; every trigger
// of this kind in the room goes.
#include "lib/StorySupport.h"

using namespace Game;

void qvl_Object_Trigger_Move_To_Orsolin_Pos_1_Collision_5(CInstance* self, CInstance* other)
{
    WalkPlayerTo(other, 1120, 1408);
    DestroyAll(self, other, OBJ_Trigger_Move_To_Orsolin_Pos_1);
    Instance_Destroy(self);  // already gone with the others: nothing more happens
}
