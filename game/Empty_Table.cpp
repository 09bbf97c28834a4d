// Empty_Table: a bare table, a top on four legs. Touching it cuts voice line 45 short.
#include "lib/Props.h"

using namespace Game;

void qvl_Object_Empty_Table_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, EMPTY_TABLE_MODEL);
}

void qvl_Object_Empty_Table_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Empty_Table_Draw_0(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, TABLE_STYLE);
}

void qvl_Object_Empty_Table_Collision_5(CInstance* self, CInstance* other)
{
    Prop_StopVoiceLine(self, other);
}
