// Tobrin_Turn_Right: turns Tobrin's nightmare toward growing x when it arrives, and goes.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_Tobrin_Turn_Right_Collision_84(CInstance* self, CInstance* other)
{
    SetVar(other, VAR_direction, 0);
    Instance_Destroy(self);
}
