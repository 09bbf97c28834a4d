// Table_Eaten: the laid table after eating, its cup and plate left and the food gone. Touching it cuts
// voice line 45 short.
#include "lib/Props.h"

using namespace Game;

void qvl_Object_Table_Eaten_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, EATEN_TABLE_MODEL);
}

void qvl_Object_Table_Eaten_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Table_Eaten_Draw_0(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, TABLE_STYLE);
}

void qvl_Object_Table_Eaten_Collision_5(CInstance* self, CInstance* other)
{
    Prop_StopVoiceLine(self, other);
}
