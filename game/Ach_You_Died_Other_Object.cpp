// Ach_You_Died_Other_Object: the pop-up of trophy 33715 (the player falls out of the world).
#include "lib/Ach_Popup.h"

void qvl_Object_Ach_You_Died_Other_Object_Create_0(CInstance* self, CInstance* other)
{
    Ach::Create(self, other, "33715");
}

void qvl_Object_Ach_You_Died_Other_Object_Step_0(CInstance* self, CInstance* other)
{
    Ach::Step(self, other);
}

void qvl_Object_Ach_You_Died_Other_Object_Draw_0(CInstance* self, CInstance* other)
{
    Ach::Draw(self, other);
}
