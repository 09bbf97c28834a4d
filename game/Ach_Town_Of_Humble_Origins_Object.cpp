// Ach_Town_Of_Humble_Origins_Object: the pop-up of trophy 33716 (the first visit to the town Brightmoor).
#include "lib/Ach_Popup.h"

void qvl_Object_Ach_Town_Of_Humble_Origins_Object_Create_0(CInstance* self, CInstance* other)
{
    Ach::Create(self, other, "33716");
}

void qvl_Object_Ach_Town_Of_Humble_Origins_Object_Step_0(CInstance* self, CInstance* other)
{
    Ach::Step(self, other);
}

void qvl_Object_Ach_Town_Of_Humble_Origins_Object_Draw_0(CInstance* self, CInstance* other)
{
    Ach::Draw(self, other);
}
