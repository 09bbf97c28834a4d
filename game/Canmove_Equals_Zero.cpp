// Canmove_Equals_Zero: an invisible trigger that freezes the player once.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_Canmove_Equals_Zero_Collision_5(CInstance* self, CInstance* other)
{
    SetSlot(other, SLOT_canmove, 0);
    Instance_Destroy(self);
}
