// Orsolin_NPC: the guide as a standing figure without a story, facing its direction; it wears the mark
// across its flanks.
#include "lib/GuideModel.h"

using namespace Game;

void qvl_Object_Orsolin_NPC_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, GUIDE_MODEL_MARK_VARIANT);
}

void qvl_Object_Orsolin_NPC_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Orsolin_NPC_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction));
}
