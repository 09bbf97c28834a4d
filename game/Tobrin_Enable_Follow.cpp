// Tobrin_Enable_Follow: touched by the player or by Tobrin's nightmare, the creature shows itself and
// chases the player again; the marker goes. Without the creature, showing it is a runtime error.
#include "lib/GameSupport.h"

using namespace Game;

namespace {
void EnableFollow(CInstance* self, CInstance* other)
{
    SetSlotOfAll(self, other, OBJ_Nightmare_Tobrin, SLOT_follow, 1);
    SetVarOf(OBJ_Nightmare_Tobrin, VAR_visible, 1);
    Instance_Destroy(self);
}
}  // namespace

void qvl_Object_Tobrin_Enable_Follow_Collision_5(CInstance* self, CInstance* other)
{
    EnableFollow(self, other);
}

void qvl_Object_Tobrin_Enable_Follow_Collision_84(CInstance* self, CInstance* other)
{
    EnableFollow(self, other);
}
