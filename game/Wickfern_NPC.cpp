// Wickfern_NPC: Wickfern's idle figure, standing with the heading it was placed with.
#include "lib/TownModels.h"

using namespace Game;

void qvl_Object_Wickfern_NPC_Create_0(CInstance* self, CInstance*) { ShapeModel_Write(self, WICKFERN_MODEL); }
void qvl_Object_Wickfern_NPC_Step_0(CInstance* self, CInstance*) { ShapeModel_Animate(self); }

void qvl_Object_Wickfern_NPC_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), UNTWISTED);
}
