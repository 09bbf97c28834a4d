// Ashfeld_NPC: Ashfeld's idle figure, turning slowly on the spot from the heading it was placed with.
#include "lib/TownModels.h"

using namespace Game;

void qvl_Object_Ashfeld_NPC_Create_0(CInstance* self, CInstance*) { ShapeModel_Write(self, ASHFELD_MODEL); }
void qvl_Object_Ashfeld_NPC_Step_0(CInstance* self, CInstance*) { ShapeModel_AnimateTurning(self); }

void qvl_Object_Ashfeld_NPC_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), EASED);
}
