// Nightmare_Endwrath_NPC: a resting nightmare figure: it stands where its room places it and
// slowly turns about its vertical axis, 0.2 degrees per step.
#include "lib/NightmareModel.h"

using namespace Game;

namespace {
constexpr double BODY_TEX = 92, HEAD_TEX = 97;
}  // namespace

void qvl_Object_Nightmare_Endwrath_NPC_Create_0(CInstance* self, CInstance*)
{
    NightmareModel_Write(self, BODY_TEX, HEAD_TEX);
}

void qvl_Object_Nightmare_Endwrath_NPC_Step_0(CInstance* self, CInstance*)
{
    RestingNightmare_Step(self);
}

void qvl_Object_Nightmare_Endwrath_NPC_Draw_0(CInstance* self, CInstance* other)
{
    NightmareModel_Draw(self, other, Var(self, VAR_direction));
}
