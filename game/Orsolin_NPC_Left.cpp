// Orsolin_NPC_Left: a direction marker: the guide walks on towards -x from here, facing that way.
#include "lib/GuideMarker.h"

using namespace Game;

void qvl_Object_Orsolin_NPC_Left_Collision_64(CInstance* self, CInstance* other)
{
    SteerGuide(self, other, -3, 0, 90);
}
