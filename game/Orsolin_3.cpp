// Orsolin_3: the guide's third placement. It walks towards larger y until it is level with the player,
// then once takes the player's y, turns the player to direction 0, faces -x and opens its conversation.
#include "lib/GuideModel.h"

using namespace Game;

namespace {
constexpr double WALK_SPEED = 3;
constexpr double STOP_LINE = 1376;
constexpr double START_HEADING = 180;
constexpr double ARRIVAL_HEADING = 90;
}  // namespace

void qvl_Object_Orsolin_3_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, GUIDE_MODEL);
    SetSlot(self, SLOT_movedown, 1);
    SetSlot(self, SLOT_moddir, START_HEADING);
}

void qvl_Object_Orsolin_3_Step_0(CInstance* self, CInstance* other)
{
    ShapeModel_Animate(self);
    if (!Less(Var(self, VAR_y), STOP_LINE)) SetVar(self, VAR_vspeed, 0);
    if (!Equal(Slot(self, SLOT_movedown), 1)) return;
    SetVar(self, VAR_y, Var(self, VAR_y) + WALK_SPEED);
    // Without a player the guide keeps walking.
    CInstance* player = First(OBJ_obj_player);
    if (player == nullptr || Less(Var(self, VAR_y), Var(player, VAR_y))) return;
    SetVar(self, VAR_y, Var(player, VAR_y));
    With(self, other, OBJ_obj_player, [](CInstance* each, CInstance*) { SetVar(each, VAR_direction, 0); });
    SetSlot(self, SLOT_movedown, 0);
    SetSlot(self, SLOT_moddir, ARRIVAL_HEADING);
    Instance_Create(0, 0, OBJ_Orsolin_After_Mirrathe_Chat);
}

void qvl_Object_Orsolin_3_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir));
}
