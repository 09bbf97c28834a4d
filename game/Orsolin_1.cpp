// Orsolin_1: the guide's first placement. It waits until a trigger sets it walking, walks towards
// smaller y to the meeting line, turns, opens its conversation 30 steps later, and once that has been
// held leads the player on while the player keeps close.
#include "lib/GuideModel.h"

using namespace Game;

namespace {
constexpr double WALK_SPEED = 3;
constexpr double MEETING_LINE = 1408;
constexpr double ARRIVAL_HEADING = 90;
constexpr double CHAT_DELAY = 30;
constexpr double LEAD_DISTANCE = 64;

void WalkUp(CInstance* self)
{
    SetVar(self, VAR_y, Var(self, VAR_y) - WALK_SPEED);
}
}  // namespace

void qvl_Object_Orsolin_1_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, GUIDE_MODEL);
    SetSlot(self, SLOT_move, 0);
    SetSlot(self, SLOT_pellitalk, 0);
    SetSlot(self, SLOT_alreadyalarm, 0);
}

void qvl_Object_Orsolin_1_Alarm_0(CInstance*, CInstance*)
{
    Instance_Create(0, 0, OBJ_Orsolin_1_Chat);
}

void qvl_Object_Orsolin_1_Step_0(CInstance* self, CInstance* other)
{
    ShapeModel_Animate(self);
    if (Equal(Slot(self, SLOT_pellitalk), 0)) {
        if (Equal(Slot(self, SLOT_move), 1)) WalkUp(self);
        if (!Greater(Var(self, VAR_y), MEETING_LINE)) {
            SetVar(self, VAR_direction, ARRIVAL_HEADING);
            SetSlot(self, SLOT_move, 0);
            if (Equal(Slot(self, SLOT_alreadyalarm), 0)) {
                SetVar(self, VAR_alarm, CHAT_DELAY, 0);
                SetSlot(self, SLOT_alreadyalarm, 1);
            }
        }
    } else if (Less(Call(self, other, BI_distance_to_object, {OBJ_obj_player}), LEAD_DISTANCE)) {
        WalkUp(self);
    }
}

void qvl_Object_Orsolin_1_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction));
}
