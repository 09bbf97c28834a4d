// Orsolin_2: the guide's second placement. It walks towards smaller y until it has passed the forest
// character, takes that character's y, opens that character's conversation once and turns to face +x.
#include "lib/GuideModel.h"

using namespace Game;

namespace {
constexpr double WALK_SPEED = 3;
constexpr double STOP_LINE = 1376;
constexpr double ARRIVAL_HEADING = 270;
}  // namespace

void qvl_Object_Orsolin_2_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, GUIDE_MODEL);
    SetSlot(self, SLOT_spawnedchat, 0);
    SetSlot(self, SLOT_moddir, 0);
}

void qvl_Object_Orsolin_2_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    if (!Less(Var(self, VAR_y), STOP_LINE)) SetVar(self, VAR_vspeed, 0);
    // The forest character's y is read afresh each time; without one the guide arrives where it stands.
    CInstance* forest = First(OBJ_Mirrathe_1);
    if (forest != nullptr && !Less(Var(self, VAR_y), Var(forest, VAR_y))) {
        SetVar(self, VAR_y, Var(self, VAR_y) - WALK_SPEED);
        return;
    }
    if (!Equal(Slot(self, SLOT_spawnedchat), 0)) return;
    forest = First(OBJ_Mirrathe_1);
    SetVar(self, VAR_y, forest != nullptr ? Var(forest, VAR_y) : Var(self, VAR_y));
    Instance_Create(0, 0, OBJ_Mirrathe_1_Chat);
    SetSlot(self, SLOT_spawnedchat, 1);
    SetSlot(self, SLOT_moddir, ARRIVAL_HEADING);
}

void qvl_Object_Orsolin_2_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir));
}
