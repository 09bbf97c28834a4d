// Tobrin_NPC: Tobrin's idle figure, turning slowly on the spot.
#include "lib/TownModels.h"

using namespace Game;

void qvl_Object_Tobrin_NPC_Create_0(CInstance* self, CInstance*) { ShapeModel_Write(self, TOBRIN_MODEL); }
void qvl_Object_Tobrin_NPC_Step_0(CInstance* self, CInstance*) { ShapeModel_AnimateTurning(self); }

void qvl_Object_Tobrin_NPC_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), EASED);
}
