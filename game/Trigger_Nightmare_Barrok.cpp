// Trigger_Nightmare_Barrok: stops the player facing the end of Barrok's walk, creates the creature at
// its start and turns the camera to it; every trigger of this kind in the room goes.
#include "lib/StorySupport.h"

using namespace Game;

void qvl_Object_Trigger_Nightmare_Barrok_Collision_5(CInstance* self, CInstance* other)
{
    RaiseNightmare(self, other, 1888, 2816, 1888, 2624, OBJ_Nightmare_Barrok);
    DestroyAll(self, other, OBJ_Trigger_Nightmare_Barrok);
}
