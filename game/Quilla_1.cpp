// Quilla_1: Quilla's first appearance, at the end of the guide's second scene. She stands facing +y
// until the player crosses one of two lines of the room (x 352, y 1792) without the other, then runs off
// towards smaller x for good.
#include "lib/QuillaModel.h"

using namespace Game;

namespace {
constexpr double LINE_X = 352;
constexpr double LINE_Y = 1792;
constexpr double RUN_SPEED = -3;
constexpr double STANDING_HEADING = 180;
constexpr double RUNNING_HEADING = 90;
}  // namespace

void qvl_Object_Quilla_1_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, QUILLA_MODEL);
    SetSlot(self, SLOT_moddir, STANDING_HEADING);
}

void qvl_Object_Quilla_1_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    // Without a player the rule has nothing to look at and waits.
    CInstance* player = First(OBJ_obj_player);
    if (player == nullptr) return;
    bool leftOfLine = Less(Var(player, VAR_x), LINE_X);
    bool aboveLine = Less(Var(player, VAR_y), LINE_Y);
    if (leftOfLine == aboveLine) return;
    SetVar(self, VAR_hspeed, RUN_SPEED);
    SetSlot(self, SLOT_moddir, RUNNING_HEADING);
}

void qvl_Object_Quilla_1_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir), QUILLA_STYLE);
}
