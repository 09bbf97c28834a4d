// Lesk_Nightmare_NPC: Lesk's nightmare form as a standing figure: it stands on z = 0 where its room
// places it and slowly turns on the spot, 0.2 degrees per step.
#include "lib/LeskNightmareModel.h"

using namespace Game;

void qvl_Object_Lesk_Nightmare_NPC_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, LESK_NIGHTMARE_MODEL);
}

void qvl_Object_Lesk_Nightmare_NPC_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_AnimateTurning(self);
}

void qvl_Object_Lesk_Nightmare_NPC_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), LESK_NIGHTMARE_STYLE);
}
