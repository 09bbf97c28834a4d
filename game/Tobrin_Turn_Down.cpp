// Tobrin_Turn_Down: turns Tobrin's nightmare toward growing y when it arrives, and goes.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_Tobrin_Turn_Down_Collision_84(CInstance* self, CInstance* other)
{
    SetVar(other, VAR_direction, 270);
    Instance_Destroy(self);
}
