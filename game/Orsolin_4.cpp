// Orsolin_4: the guide's fourth placement. It moves towards smaller x at 3 a step until the player
// comes within 32, then stops and opens its conversation, once.
#include "lib/GuideModel.h"

using namespace Game;

namespace {
constexpr double Speed = -3;
constexpr double Heading = 90;
constexpr double MeetingDistance = 32;
}  // namespace

void qvl_Object_Orsolin_4_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, GuideModel);
    SetSlot(self, SLOT_metpelli, 0);
    SetVar(self, VAR_hspeed, Speed);
    SetSlot(self, SLOT_moddir, Heading);
}

void qvl_Object_Orsolin_4_Step_0(CInstance* self, CInstance* other)
{
    ShapeModel_Animate(self);
    double distance = Call(self, other, BI_distance_to_object, {OBJ_obj_player});
    if (Less(distance, MeetingDistance) && Equal(Slot(self, SLOT_metpelli), 0)) {
        SetVar(self, VAR_hspeed, 0);
        SetSlot(self, SLOT_metpelli, 1);
        Instance_Create(0, 0, OBJ_Orsolin_3_Chat);
    }
}

void qvl_Object_Orsolin_4_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir));
}
