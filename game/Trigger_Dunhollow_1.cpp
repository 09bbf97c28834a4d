// Trigger_Dunhollow_1: stops the player and opens the conversation; every trigger of this kind in the
// room goes with it.
#include "lib/StorySupport.h"

using namespace Game;

void qvl_Object_Trigger_Dunhollow_1_Collision_5(CInstance* self, CInstance* other)
{
    SetSlotOfAll(self, other, OBJ_obj_player, SLOT_canmove, 0);
    Instance_Create(0, 0, OBJ_Dunhollow_1_Chat);
    DestroyAll(self, other, OBJ_Trigger_Dunhollow_1);
}
