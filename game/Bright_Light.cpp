// Bright_Light: the guide's light fills the screen, one step more in every drawn frame; the frame after
// it is full the player is placed for the next part of the story and the game goes to room 12.
#include "lib/Fades.h"

using namespace Game;

namespace {
constexpr double NEXT_SPAWN_X = 532;
constexpr double NEXT_SPAWN_Y = 288;
}  // namespace

void qvl_Object_Bright_Light_Create_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_image_alpha, 0);
}

void qvl_Object_Bright_Light_Draw_0(CInstance* self, CInstance* other)
{
    DrawFlatPicture(self, other);
    if (AlphaFull(Var(self, VAR_image_alpha))) {
        SetGlobal(GLOBAL_spawnx, NEXT_SPAWN_X);
        SetGlobal(GLOBAL_spawny, NEXT_SPAWN_Y);
        Call(self, other, BI_room_goto, {ROOM_Orsolin_Save_Pellidew});
    }
    MoveAlpha(self, FADE_STEP);
    RestorePlayerView(self, other, 0);
}
