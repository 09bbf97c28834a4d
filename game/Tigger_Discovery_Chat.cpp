// Tigger_Discovery_Chat: the first touch opens the discovery conversation and sends the house's exit
// to the haunted town from then on; it stays but does nothing more once pastaon is set.
#include "lib/GameSupport.h"

using namespace Game;

namespace {
constexpr int HOUSE_EXIT = 101563;  // the room exit of the abandoned house
}

void qvl_Object_Tigger_Discovery_Chat_Collision_5(CInstance* self, CInstance* other)
{
    if (!Equal(Global(GLOBAL_pastaon), 0)) return;
    SetGlobal(GLOBAL_pastaon, 1);
    SetSlotOfAll(self, other, HOUSE_EXIT, SLOT_roomto, ROOM_Evil_Brightmoor);
    SetSlotOfAll(self, other, OBJ_obj_player, SLOT_canmove, 0);
    Instance_Create(0, 0, OBJ_Discovery_Chat);
}
