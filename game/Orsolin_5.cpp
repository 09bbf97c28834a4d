// Orsolin_5: the guide standing in for the story elsewhere: facing +y it creeps down the room one unit
// a step until y 513 and hides once it has left the room low enough.
#include "lib/GuideModel.h"

using namespace Game;

namespace {
constexpr double STOP_LINE = 1376;
constexpr double REST_LINE = 513;
constexpr double HIDE_LINE = 512;
constexpr double HEADING = 180;
}  // namespace

void qvl_Object_Orsolin_5_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, GUIDE_MODEL);
}

void qvl_Object_Orsolin_5_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    if (!Less(Var(self, VAR_y), STOP_LINE)) SetVar(self, VAR_vspeed, 0);
    if (Less(Var(self, VAR_y), REST_LINE)) SetVar(self, VAR_y, Var(self, VAR_y) + 1);
}

void qvl_Object_Orsolin_5_Other_0(CInstance* self, CInstance*)
{
    if (!Less(Var(self, VAR_y), HIDE_LINE)) SetVar(self, VAR_visible, 0);
}

void qvl_Object_Orsolin_5_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, HEADING);
}
