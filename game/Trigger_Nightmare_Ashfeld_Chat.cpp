// Trigger_Nightmare_Ashfeld_Chat: the zone that holds the pony and lets the nightmare voice speak,
// once: the zone removes itself.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_Trigger_Nightmare_Ashfeld_Chat_Collision_5(CInstance* self, CInstance*)
{
    SetSlotOf(OBJ_obj_player, SLOT_canmove, 0);
    Instance_Create(0, 0, OBJ_Nightmare_Ashfeld_Chat);
    Instance_Destroy(self);
}
