// Black_Fadein: opaque black from the room's start, fading away in 61 steps; then it goes.
#include "lib/Fades.h"

using namespace Game;

void qvl_Object_Black_Fadein_Step_0(CInstance* self, CInstance*)
{
    FadeInStep(self);
}

void qvl_Object_Black_Fadein_Draw_0(CInstance* self, CInstance* other)
{
    DrawFade(self, other);
}
