// Barrok_NPC: Barrok standing where his room puts him, with no part in the story.
#include "lib/BarrokModel.h"

using namespace Game;

void qvl_Object_Barrok_NPC_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, BARROK_MODEL);
}

void qvl_Object_Barrok_NPC_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Barrok_NPC_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), BARROK_MODEL_STYLE);
}
