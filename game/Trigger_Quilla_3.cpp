// Trigger_Quilla_3: the player faces Quilla, the camera turns to her and her conversation opens; the
// player keeps its control.
#include "lib/StorySupport.h"

using namespace Game;

void qvl_Object_Trigger_Quilla_3_Collision_5(CInstance* self, CInstance* other)
{
    SetVar(other, VAR_direction, 180);
    WatchObject(self, other, OBJ_Quilla_3);
    Instance_Create(0, 0, OBJ_Quilla_1_Chat);
    Instance_Destroy(self);
}
