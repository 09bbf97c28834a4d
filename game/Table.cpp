// Table: a laid table with a cup, a plate and food. Eating at it (the interaction key) adds one to the
// well's count of tables eaten at and leaves an eaten table in its place; touching it cuts voice line
// 45 short.
#include "lib/Props.h"

#include "Files/Variable/Variable_BuiltIn.h"

using namespace Game;

void qvl_Object_Table_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, LAID_TABLE_MODEL);
}

void qvl_Object_Table_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Table_Draw_0(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, TABLE_STYLE);
}

void qvl_Object_Table_Collision_5(CInstance* self, CInstance* other)
{
    Prop_StopVoiceLine(self, other);
}

// Well_Object.eaten += 1 (the first well's count plus one, given to every well; nothing without a
// well), then the eaten table takes this one's place.
void qvl_Object_Table_Other_10(CInstance* self, CInstance*)
{
    Value count = Value_MakeUndefined();
    Variable_GetSlotByTarget(OBJ_Well_Object, SLOT_eaten, ARRAY_INDEX_NONE, &count);
    if (Value_IsString(&count)) {
        Value_Free(&count);
        RuntimeError("unable to add a number to string");
        return;
    }
    if (Value_IsReal(&count)) count.real += 1;
    Variable_SetSlotByTarget(OBJ_Well_Object, SLOT_eaten, ARRAY_INDEX_NONE, &count);
    Value_Free(&count);
    Instance_Create(static_cast<float>(Var(self, VAR_x)), static_cast<float>(Var(self, VAR_y)), OBJ_Table_Eaten);
    Instance_Destroy(self);
}
