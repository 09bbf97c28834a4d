// Nightmare_Endwrath: the final boss. It stands turned toward the finale point and, once released by
// its user event 0, walks toward that point at one unit per step, turning every step to keep facing it.
#include "lib/NightmareModel.h"
#include "lib/StorySupport.h"

using namespace Game;

namespace {
constexpr double BODY_TEX = 98, HEAD_TEX = 96;
constexpr double FINALE_X = 5344, FINALE_Y = 1696;
constexpr double WALK_SPEED = 1;

void Aim(CInstance* self)
{
    SetVar(self, VAR_direction, DirectionTo(self, FINALE_X, FINALE_Y));
}
}  // namespace

void qvl_Object_Nightmare_Endwrath_Create_0(CInstance* self, CInstance*)
{
    NightmareModel_Write(self, BODY_TEX, HEAD_TEX);
    Aim(self);
}

void qvl_Object_Nightmare_Endwrath_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    Aim(self);
}

void qvl_Object_Nightmare_Endwrath_Other_10(CInstance* self, CInstance*)
{
    SetVar(self, VAR_speed, WALK_SPEED);
}

void qvl_Object_Nightmare_Endwrath_Draw_0(CInstance* self, CInstance* other)
{
    NightmareModel_Draw(self, other, Var(self, VAR_direction) - 90);
}
