// Trigger_Pellidew_Access_Denied: stops the player, opens the refusal, puts the player back to the y it
// had at the start of the step and closes the way with an invisible wall 63 units below the trigger.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_Trigger_Pellidew_Access_Denied_Collision_5(CInstance* self, CInstance* other)
{
    SetSlotOfAll(self, other, OBJ_obj_player, SLOT_canmove, 0);
    Instance_Create(0, 0, OBJ_Pellidew_Access_Denied);
    SetVar(other, VAR_y, Var(other, VAR_yprevious));
    Instance_Create(static_cast<float>(Var(self, VAR_x)), static_cast<float>(Var(self, VAR_y) + 63),
                    OBJ_Wall_Invisible_Horizontal_Object);
    Instance_Destroy(self);
}
