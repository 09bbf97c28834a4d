// Ach_The_Light_From_Heaven_Object: the pop-up of trophy 33720 (the room Orsolin_Save_Pellidew is reached).
#include "lib/Ach_Popup.h"

void qvl_Object_Ach_The_Light_From_Heaven_Object_Create_0(CInstance* self, CInstance* other)
{
    Ach::Create(self, other, "33720");
}

void qvl_Object_Ach_The_Light_From_Heaven_Object_Step_0(CInstance* self, CInstance* other)
{
    Ach::Step(self, other);
}

void qvl_Object_Ach_The_Light_From_Heaven_Object_Draw_0(CInstance* self, CInstance* other)
{
    Ach::Draw(self, other);
}
