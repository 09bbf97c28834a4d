// Lesk_NPC: Lesk lying where her room puts her, turning slowly on the spot.
#include "lib/LeskModel.h"

using namespace Game;

namespace {
constexpr double TURN_PER_STEP = 0.2;
}  // namespace

void qvl_Object_Lesk_NPC_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, LESK_MODEL);
}

void qvl_Object_Lesk_NPC_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    SetVar(self, VAR_direction, Var(self, VAR_direction) + TURN_PER_STEP);
}

void qvl_Object_Lesk_NPC_Draw_0(CInstance* self, CInstance* other)
{
    LeskModel_Draw(self, other);
}
