// Black_Fadein_Trigger: opaque black that waits until its fade is set, then fades away and goes.
#include "lib/Fades.h"

using namespace Game;

void qvl_Object_Black_Fadein_Trigger_Create_0(CInstance* self, CInstance*)
{
    SetSlot(self, SLOT_fade, 0);
}

void qvl_Object_Black_Fadein_Trigger_Step_0(CInstance* self, CInstance*)
{
    if (Equal(Slot(self, SLOT_fade), 1)) FadeInStep(self);
}

void qvl_Object_Black_Fadein_Trigger_Draw_0(CInstance* self, CInstance* other)
{
    DrawFade(self, other);
}
