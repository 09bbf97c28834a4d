// White_Fadeout_Nextroom: the screen fades to white in 61 steps, then the game moves to the next room.
#include "lib/Fades.h"

using namespace Game;

void qvl_Object_White_Fadeout_Nextroom_Create_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_image_alpha, 0);
}

void qvl_Object_White_Fadeout_Nextroom_Step_0(CInstance* self, CInstance*)
{
    FadeOutStep(self, true);
}

void qvl_Object_White_Fadeout_Nextroom_Draw_0(CInstance* self, CInstance* other)
{
    DrawFade(self, other);
}
