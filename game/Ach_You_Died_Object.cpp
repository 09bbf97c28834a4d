// Ach_You_Died_Object: the pop-up of trophy 33714 (a nightmare catches the player).
#include "lib/Ach_Popup.h"

void qvl_Object_Ach_You_Died_Object_Create_0(CInstance* self, CInstance* other)
{
    Ach::Create(self, other, "33714");
}

void qvl_Object_Ach_You_Died_Object_Step_0(CInstance* self, CInstance* other)
{
    Ach::Step(self, other);
}

void qvl_Object_Ach_You_Died_Object_Draw_0(CInstance* self, CInstance* other)
{
    Ach::Draw(self, other);
}
