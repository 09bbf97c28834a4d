// Pellidew_NPC: the lost filly standing where her room puts her, facing by her direction.
#include "lib/FillyModel.h"

using namespace Game;

void qvl_Object_Pellidew_NPC_Create_0(CInstance* self, CInstance*)
{
    SetSlot(self, SLOT_didspawn, 0);
    ShapeModel_Write(self, FILLY_MODEL);
}

void qvl_Object_Pellidew_NPC_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Pellidew_NPC_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction));
}
