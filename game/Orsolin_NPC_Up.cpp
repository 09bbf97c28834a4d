// Orsolin_NPC_Up: a direction marker: the guide walks on up the room from here, facing that way.
#include "lib/GuideMarker.h"

using namespace Game;

void qvl_Object_Orsolin_NPC_Up_Collision_64(CInstance* self, CInstance* other)
{
    SteerGuide(self, other, 0, -3, 0);
}
