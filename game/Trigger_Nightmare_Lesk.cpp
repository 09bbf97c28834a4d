// Trigger_Nightmare_Lesk: stops the player facing the place where Lesk rises, raises it there and turns
// the camera to it; every trigger of this kind in the room goes.
#include "lib/StorySupport.h"

using namespace Game;

void qvl_Object_Trigger_Nightmare_Lesk_Collision_5(CInstance* self, CInstance* other)
{
    RaiseNightmare(self, other, 1856, 3296, 1856, 3296, OBJ_Nightmare_Lesk);
    DestroyAll(self, other, OBJ_Trigger_Nightmare_Lesk);
}
