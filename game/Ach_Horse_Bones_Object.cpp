// Ach_Horse_Bones_Object: the pop-up of trophy 33719 (the discovery conversation reaches its fifth part).
#include "lib/Ach_Popup.h"

void qvl_Object_Ach_Horse_Bones_Object_Create_0(CInstance* self, CInstance* other)
{
    Ach::Create(self, other, "33719");
}

void qvl_Object_Ach_Horse_Bones_Object_Step_0(CInstance* self, CInstance* other)
{
    Ach::Step(self, other);
}

void qvl_Object_Ach_Horse_Bones_Object_Draw_0(CInstance* self, CInstance* other)
{
    Ach::Draw(self, other);
}
