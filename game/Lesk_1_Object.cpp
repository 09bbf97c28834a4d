// Lesk_1_Object: Lesk lying in the town; the player's talk key opens her conversation whenever none is open.
#include "lib/LeskModel.h"

using namespace Game;

namespace {
constexpr double START_DIRECTION = 90;
}  // namespace

void qvl_Object_Lesk_1_Object_Create_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, START_DIRECTION);
    ShapeModel_Write(self, LESK_MODEL);
}

void qvl_Object_Lesk_1_Object_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

// The talk.
void qvl_Object_Lesk_1_Object_Other_10(CInstance* self, CInstance* other)
{
    if (Instance_Exists(self, other, OBJ_Lesk_1_Chat)) return;
    SetSlotOf(OBJ_obj_player, SLOT_canmove, 0);
    Instance_Create(0, 0, OBJ_Lesk_1_Chat);
}

void qvl_Object_Lesk_1_Object_Draw_0(CInstance* self, CInstance* other)
{
    LeskModel_Draw(self, other);
}
