// Orsolin_Idle: the guide once the guiding is over, standing facing +y. Talking to her opens the line
// that she is too busy to listen, as often as the player likes but never twice at once.
#include "lib/GuideModel.h"

using namespace Game;

namespace {
constexpr double HEADING = 180;
constexpr double TURN_PER_STEP = 0.2;
}  // namespace

void qvl_Object_Orsolin_Idle_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, GUIDE_MODEL);
}

void qvl_Object_Orsolin_Idle_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    SetVar(self, VAR_direction, Var(self, VAR_direction) + TURN_PER_STEP);
}

void qvl_Object_Orsolin_Idle_Other_10(CInstance* self, CInstance* other)
{
    if (Instance_Exists(self, other, OBJ_Pellidew_Orsolin_Ignore)) return;
    SetSlotOfAll(self, other, OBJ_obj_player, SLOT_canmove, 0);
    Instance_Create(0, 0, OBJ_Pellidew_Orsolin_Ignore);
}

void qvl_Object_Orsolin_Idle_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, HEADING);
}
