// Nightmare_Endwrath: the final boss. It stands turned toward the finale point and, once released by
// its user event 0, walks toward that point at one unit per step, turning every step to keep facing it.
#include "lib/NightmareModel.h"
#include "lib/StorySupport.h"

using namespace Game;

namespace {
constexpr double BodyTex = 98, HeadTex = 96;
constexpr double FinaleX = 5344, FinaleY = 1696;
constexpr double WalkSpeed = 1;

void Aim(CInstance* self)
{
    SetVar(self, VAR_direction, DirectionTo(self, FinaleX, FinaleY));
}
}  // namespace

void qvl_Object_Nightmare_Endwrath_Create_0(CInstance* self, CInstance*)
{
    NightmareModel_Write(self, BodyTex, HeadTex);
    Aim(self);
}

void qvl_Object_Nightmare_Endwrath_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    Aim(self);
}

void qvl_Object_Nightmare_Endwrath_Other_10(CInstance* self, CInstance*)
{
    SetVar(self, VAR_speed, WalkSpeed);
}

void qvl_Object_Nightmare_Endwrath_Draw_0(CInstance* self, CInstance* other)
{
    NightmareModel_Draw(self, other, Var(self, VAR_direction) - 90);
}
