// Trigger_Ashfeld_Chat: the zone at the town's gate. The pony walking in turns west and the welcome
// starts; the zone then removes itself, so it fires once.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_Trigger_Ashfeld_Chat_Collision_5(CInstance* self, CInstance* other)
{
    SetVar(other, VAR_direction, 180);
    SetSlotOf(OBJ_obj_camera, SLOT_watch, 0);
    SetSlot(other, SLOT_movetopos, 0);
    Instance_Create(0, 0, OBJ_Ashfeld_1_Chat);
    Instance_Destroy(self);
}
