// Player_Enter_Brightmoor: at the edge of the town the player walks by itself to the square while the
// camera turns toward Ashfeld; the trigger acts once.
#include "lib/StorySupport.h"

using namespace Game;

void qvl_Object_Player_Enter_Brightmoor_Collision_5(CInstance* self, CInstance* other)
{
    WalkPlayerTo(other, 1888, 3104);
    WatchObject(self, other, OBJ_Ashfeld_1);
    Instance_Destroy(self);
}
