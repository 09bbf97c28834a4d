// Mirrathe_1: the forest character in her scene: she keeps turned towards the guide who walks up to talk
// with her, and once the guide is gone (the talk over, she walking off) faces the way she walks.
#include "lib/MirratheModel.h"

using namespace Game;

namespace {
constexpr double START_TURN = 180;
constexpr double HEAD_OFFSET = -90;  // direction 90 points to -y, where the model's head lies
}  // namespace

void qvl_Object_Mirrathe_1_Create_0(CInstance* self, CInstance*)
{
    SetSlot(self, SLOT_moddir, START_TURN);
    ShapeModel_Write(self, MIRRATHE_MODEL);
}

void qvl_Object_Mirrathe_1_Step_0(CInstance* self, CInstance* other)
{
    ShapeModel_Animate(self);
    CInstance* guide = Instance_Exists(self, other, OBJ_Orsolin_2) ? First(OBJ_Orsolin_2) : nullptr;
    if (guide == nullptr) {
        SetSlot(self, SLOT_moddir, 0);
        return;
    }
    float towards = Math_PointDirection(float(Var(self, VAR_x)), float(Var(self, VAR_y)), float(Var(guide, VAR_x)),
                                        float(Var(guide, VAR_y)));
    SetSlot(self, SLOT_moddir, double(towards + float(HEAD_OFFSET)));
}

void qvl_Object_Mirrathe_1_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir));
}
