// Ach_La_Piggy_Object: the pop-up of trophy 33717 (all six tables of the well are eaten).
#include "lib/Ach_Popup.h"

void qvl_Object_Ach_La_Piggy_Object_Create_0(CInstance* self, CInstance* other)
{
    Ach::Create(self, other, "33717");
}

void qvl_Object_Ach_La_Piggy_Object_Step_0(CInstance* self, CInstance* other)
{
    Ach::Step(self, other);
}

void qvl_Object_Ach_La_Piggy_Object_Draw_0(CInstance* self, CInstance* other)
{
    Ach::Draw(self, other);
}
