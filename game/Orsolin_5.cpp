// Orsolin_5: the guide standing in for the story elsewhere: facing +y it creeps down the room one unit
// a step until y 513 and hides once it has left the room low enough.
#include "lib/GuideModel.h"

using namespace Game;

namespace {
constexpr double StopLine = 1376;
constexpr double RestLine = 513;
constexpr double HideLine = 512;
constexpr double Heading = 180;
}  // namespace

void qvl_Object_Orsolin_5_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, GuideModel);
}

void qvl_Object_Orsolin_5_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    if (!Less(Var(self, VAR_y), StopLine)) SetVar(self, VAR_vspeed, 0);
    if (Less(Var(self, VAR_y), RestLine)) SetVar(self, VAR_y, Var(self, VAR_y) + 1);
}

void qvl_Object_Orsolin_5_Other_0(CInstance* self, CInstance*)
{
    if (!Less(Var(self, VAR_y), HideLine)) SetVar(self, VAR_visible, 0);
}

void qvl_Object_Orsolin_5_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Heading);
}
