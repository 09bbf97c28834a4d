// Orsolin_Guidance: the guide leading the player along the way that the direction markers lay out. She
// walks by (xmove, ymove) in each step in which the player is less than 96 units away and waits
// otherwise; the first time in the game that the player strays beyond 512 the trophy for it pops up.
#include "lib/GuideModel.h"

using namespace Game;

namespace {
constexpr double STOP_LINE = 1376;
constexpr double KEEP_UP_DISTANCE = 96;
constexpr double STRAY_DISTANCE = 512;
constexpr double POPUP_X = 224;
constexpr double POPUP_Y = 272;
}  // namespace

void qvl_Object_Orsolin_Guidance_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, GUIDE_MODEL);
    SetSlot(self, SLOT_xmove, 0);
    SetSlot(self, SLOT_ymove, 0);
    SetSlot(self, SLOT_moddir, 0);
}

void qvl_Object_Orsolin_Guidance_Step_0(CInstance* self, CInstance* other)
{
    ShapeModel_Animate(self);
    if (!Less(Var(self, VAR_y), STOP_LINE)) SetVar(self, VAR_vspeed, 0);
    if (Less(Call(self, other, BI_distance_to_object, {OBJ_obj_player}), KEEP_UP_DISTANCE)) {
        SetVar(self, VAR_y, Var(self, VAR_y) + Slot(self, SLOT_ymove));
        SetVar(self, VAR_x, Var(self, VAR_x) + Slot(self, SLOT_xmove));
    }
    if (!Greater(Call(self, other, BI_distance_to_object, {OBJ_obj_player}), STRAY_DISTANCE)) return;
    if (!Equal(Global(GLOBAL_dontfollowme), 0)) return;
    Instance_Create(static_cast<float>(POPUP_X), static_cast<float>(POPUP_Y), OBJ_Ach_Dont_Follow_Me_Object);
    SetGlobal(GLOBAL_dontfollowme, 1);
}

void qvl_Object_Orsolin_Guidance_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir));
}
