// Bright_Light: the guide's light fills the screen, one step more in every drawn frame; the frame after
// it is full the player is placed for the next part of the story and the game goes to room 12.
#include "lib/Fades.h"

using namespace Game;

namespace {
constexpr double NextSpawnX = 532;
constexpr double NextSpawnY = 288;
}  // namespace

void qvl_Object_Bright_Light_Create_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_image_alpha, 0);
}

void qvl_Object_Bright_Light_Draw_0(CInstance* self, CInstance* other)
{
    DrawFlatPicture(self, other);
    if (AlphaFull(Var(self, VAR_image_alpha))) {
        SetGlobal(GLOBAL_spawnx, NextSpawnX);
        SetGlobal(GLOBAL_spawny, NextSpawnY);
        Call(self, other, BI_room_goto, {ROOM_Orsolin_Save_Pellidew});
    }
    MoveAlpha(self, FadeStep);
    RestorePlayerView(self, other, 0);
}
