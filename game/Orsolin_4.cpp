// Orsolin_4: the guide's fourth placement. It moves towards smaller x at 3 a step until the player
// comes within 32, then stops and opens its conversation, once.
#include "lib/GuideModel.h"

using namespace Game;

namespace {
constexpr double SPEED = -3;
constexpr double HEADING = 90;
constexpr double MEETING_DISTANCE = 32;
}  // namespace

void qvl_Object_Orsolin_4_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, GUIDE_MODEL);
    SetSlot(self, SLOT_metpelli, 0);
    SetVar(self, VAR_hspeed, SPEED);
    SetSlot(self, SLOT_moddir, HEADING);
}

void qvl_Object_Orsolin_4_Step_0(CInstance* self, CInstance* other)
{
    ShapeModel_Animate(self);
    double distance = Call(self, other, BI_distance_to_object, {OBJ_obj_player});
    if (Less(distance, MEETING_DISTANCE) && Equal(Slot(self, SLOT_metpelli), 0)) {
        SetVar(self, VAR_hspeed, 0);
        SetSlot(self, SLOT_metpelli, 1);
        Instance_Create(0, 0, OBJ_Orsolin_3_Chat);
    }
}

void qvl_Object_Orsolin_4_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir));
}
