// Trigger_Quilla_1: fires only while the guide leading the way is less than 128 units from the player:
// stops the player, turns the camera to the guide and opens the guide's conversation; every trigger of
// this kind in the room goes. Farther away it stays and tests again on the next contact.
#include "lib/StorySupport.h"

using namespace Game;

namespace {
constexpr double REACH = 128;
}

void qvl_Object_Trigger_Quilla_1_Collision_5(CInstance* self, CInstance* other)
{
    With(self, other, OBJ_obj_player, [](CInstance* player, CInstance* trigger) {
        if (!Less(Call(player, trigger, BI_distance_to_object, {OBJ_Orsolin_Guidance}), REACH)) return;
        SetSlot(player, SLOT_canmove, 0);
        WatchObject(player, trigger, OBJ_Orsolin_Guidance);
        Instance_Create(0, 0, OBJ_Orsolin_2_Chat);
        DestroyAll(player, trigger, OBJ_Trigger_Quilla_1);
    });
}
