// Ach_Im_Fireproof_Object: the pop-up of trophy 33718 (the player walks into the fireplace).
#include "lib/Ach_Popup.h"

void qvl_Object_Ach_Im_Fireproof_Object_Create_0(CInstance* self, CInstance* other)
{
    Ach::Create(self, other, "33718");
}

void qvl_Object_Ach_Im_Fireproof_Object_Step_0(CInstance* self, CInstance* other)
{
    Ach::Step(self, other);
}

void qvl_Object_Ach_Im_Fireproof_Object_Draw_0(CInstance* self, CInstance* other)
{
    Ach::Draw(self, other);
}
