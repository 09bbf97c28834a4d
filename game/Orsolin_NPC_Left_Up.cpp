// Orsolin_NPC_Left_Up: a direction marker: the guide walks on left and up from here, facing that way.
#include "lib/GuideMarker.h"

using namespace Game;

void qvl_Object_Orsolin_NPC_Left_Up_Collision_64(CInstance* self, CInstance* other)
{
    SteerGuide(self, other, -3, -3, 45);
}
