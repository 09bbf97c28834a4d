// Orsolin_Guidance: the guide leading the player along the way that the direction markers lay out. She
// walks by (xmove, ymove) in each step in which the player is less than 96 units away and waits
// otherwise; the first time in the game that the player strays beyond 512 the trophy for it pops up.
#include "lib/GuideModel.h"

using namespace Game;

namespace {
constexpr double StopLine = 1376;
constexpr double KeepUpDistance = 96;
constexpr double StrayDistance = 512;
constexpr double PopupX = 224;
constexpr double PopupY = 272;
}  // namespace

void qvl_Object_Orsolin_Guidance_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, GuideModel);
    SetSlot(self, SLOT_xmove, 0);
    SetSlot(self, SLOT_ymove, 0);
    SetSlot(self, SLOT_moddir, 0);
}

void qvl_Object_Orsolin_Guidance_Step_0(CInstance* self, CInstance* other)
{
    ShapeModel_Animate(self);
    if (!Less(Var(self, VAR_y), StopLine)) SetVar(self, VAR_vspeed, 0);
    if (Less(Call(self, other, BI_distance_to_object, {OBJ_obj_player}), KeepUpDistance)) {
        SetVar(self, VAR_y, Var(self, VAR_y) + Slot(self, SLOT_ymove));
        SetVar(self, VAR_x, Var(self, VAR_x) + Slot(self, SLOT_xmove));
    }
    if (!Greater(Call(self, other, BI_distance_to_object, {OBJ_obj_player}), StrayDistance)) return;
    if (!Equal(Global(GLOBAL_dontfollowme), 0)) return;
    Instance_Create(static_cast<float>(PopupX), static_cast<float>(PopupY), OBJ_Ach_Dont_Follow_Me_Object);
    SetGlobal(GLOBAL_dontfollowme, 1);
}

void qvl_Object_Orsolin_Guidance_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir));
}
