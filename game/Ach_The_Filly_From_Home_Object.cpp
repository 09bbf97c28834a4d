// Ach_The_Filly_From_Home_Object: the pop-up of trophy 33721 (the room Secret_House is reached).
#include "lib/Ach_Popup.h"

void qvl_Object_Ach_The_Filly_From_Home_Object_Create_0(CInstance* self, CInstance* other)
{
    Ach::Create(self, other, "33721");
}

void qvl_Object_Ach_The_Filly_From_Home_Object_Step_0(CInstance* self, CInstance* other)
{
    Ach::Step(self, other);
}

void qvl_Object_Ach_The_Filly_From_Home_Object_Draw_0(CInstance* self, CInstance* other)
{
    Ach::Draw(self, other);
}
