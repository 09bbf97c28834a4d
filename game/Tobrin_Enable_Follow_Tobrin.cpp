// Tobrin_Enable_Follow_Tobrin: the player on it wakes Nivella's nightmare (shown, active, chasing) in
// every step of contact, and the marker stays; Tobrin's nightmare reaching it chases again and the
// marker goes. Without Nivella's nightmare, showing it is a runtime error.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_Tobrin_Enable_Follow_Tobrin_Collision_5(CInstance* self, CInstance* other)
{
    SetSlotOfAll(self, other, OBJ_Nightmare_Nivella, SLOT_follow, 1);
    SetVarOf(OBJ_Nightmare_Nivella, VAR_visible, 1);
    SetSlotOfAll(self, other, OBJ_Nightmare_Nivella, SLOT_active, 1);
}

void qvl_Object_Tobrin_Enable_Follow_Tobrin_Collision_84(CInstance* self, CInstance* other)
{
    SetSlotOfAll(self, other, OBJ_Nightmare_Tobrin, SLOT_follow, 1);
    Instance_Destroy(self);
}
