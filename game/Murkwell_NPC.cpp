// Murkwell_NPC: Murkwell's idle figure, the body in the hair texture, turning slowly on the spot.
#include "lib/TownModels.h"

using namespace Game;

void qvl_Object_Murkwell_NPC_Create_0(CInstance* self, CInstance*) { ShapeModel_Write(self, MURKWELL_IDLE_MODEL); }
void qvl_Object_Murkwell_NPC_Step_0(CInstance* self, CInstance*) { ShapeModel_AnimateTurning(self); }

void qvl_Object_Murkwell_NPC_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), UNTWISTED);
}
