// Quilla_1: Quilla's first appearance, at the end of the guide's second scene. She stands facing +y
// until the player crosses one of two lines of the room (x 352, y 1792) without the other, then runs off
// towards smaller x for good.
#include "lib/QuillaModel.h"

using namespace Game;

namespace {
constexpr double LineX = 352;
constexpr double LineY = 1792;
constexpr double RunSpeed = -3;
constexpr double StandingHeading = 180;
constexpr double RunningHeading = 90;
}  // namespace

void qvl_Object_Quilla_1_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, QuillaModel);
    SetSlot(self, SLOT_moddir, StandingHeading);
}

void qvl_Object_Quilla_1_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    // Without a player the rule has nothing to look at and waits.
    CInstance* player = First(OBJ_obj_player);
    if (player == nullptr) return;
    bool leftOfLine = Less(Var(player, VAR_x), LineX);
    bool aboveLine = Less(Var(player, VAR_y), LineY);
    if (leftOfLine == aboveLine) return;
    SetVar(self, VAR_hspeed, RunSpeed);
    SetSlot(self, SLOT_moddir, RunningHeading);
}

void qvl_Object_Quilla_1_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir), QuillaStyle);
}
