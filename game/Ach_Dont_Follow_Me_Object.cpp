// Ach_Dont_Follow_Me_Object: the pop-up of trophy 33713 (the player strays too far from the guide).
#include "lib/Ach_Popup.h"

void qvl_Object_Ach_Dont_Follow_Me_Object_Create_0(CInstance* self, CInstance* other)
{
    Ach::Create(self, other, "33713");
}

void qvl_Object_Ach_Dont_Follow_Me_Object_Step_0(CInstance* self, CInstance* other)
{
    Ach::Step(self, other);
}

void qvl_Object_Ach_Dont_Follow_Me_Object_Draw_0(CInstance* self, CInstance* other)
{
    Ach::Draw(self, other);
}
