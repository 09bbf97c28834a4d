// Quilla_NPC: Quilla as a standing figure without a story, turned by its direction.
#include "lib/QuillaModel.h"

using namespace Game;

void qvl_Object_Quilla_NPC_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, QUILLA_IDLE_MODEL);
}

void qvl_Object_Quilla_NPC_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Quilla_NPC_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), QUILLA_STYLE);
}
