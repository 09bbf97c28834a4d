// Nivella_1_Object: Nivella's story placement. Until the gem has been given, talking to it stops the
// player and opens Nivella's first conversation; after that her talk is silent.
#include "lib/TownModels.h"

using namespace Game;

void qvl_Object_Nivella_1_Object_Create_0(CInstance* self, CInstance*) { ShapeModel_Write(self, NIVELLA_MODEL); }
void qvl_Object_Nivella_1_Object_Step_0(CInstance* self, CInstance*) { ShapeModel_Animate(self); }

void qvl_Object_Nivella_1_Object_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), UNTWISTED);
}

void qvl_Object_Nivella_1_Object_Other_10(CInstance* self, CInstance* other)
{
    if (!Equal(Global(GLOBAL_gavegem), 0)) return;
    OpenConversation(self, other, OBJ_Nivella_1_Chat);
}
