// Black_Fadeout_Trigger: transparent until its fade is set; then the screen fades to black and the picture goes.
#include "lib/Fades.h"

using namespace Game;

void qvl_Object_Black_Fadeout_Trigger_Create_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_image_alpha, 0);
    SetSlot(self, SLOT_fade, 0);
}

void qvl_Object_Black_Fadeout_Trigger_Step_0(CInstance* self, CInstance*)
{
    if (Equal(Slot(self, SLOT_fade), 1)) FadeOutStep(self, false);
}

void qvl_Object_Black_Fadeout_Trigger_Draw_0(CInstance* self, CInstance* other)
{
    DrawFade(self, other);
}
