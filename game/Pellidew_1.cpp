// Pellidew_1: the lost filly walking away: she walks towards +y until her y reaches 513, and on leaving
// the room through its +y side opens Quilla's third conversation, once, and is seen no more.
#include "lib/FillyModel.h"

using namespace Game;

namespace {
constexpr double WALK_END = 513;
constexpr double LEFT_AT = 512;
constexpr double FACING = 180;  // her head, towards -y in the model, faces the way she walks
}  // namespace

void qvl_Object_Pellidew_1_Create_0(CInstance* self, CInstance*)
{
    SetSlot(self, SLOT_didspawn, 0);
    ShapeModel_Write(self, FILLY_MODEL);
}

void qvl_Object_Pellidew_1_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    if (Less(Var(self, VAR_y), WALK_END)) SetVar(self, VAR_y, Var(self, VAR_y) + 1);
}

// Outside the room.
void qvl_Object_Pellidew_1_Other_0(CInstance* self, CInstance*)
{
    if (Less(Var(self, VAR_y), LEFT_AT)) return;
    if (Equal(Slot(self, SLOT_didspawn), 0)) {
        Instance_Create(0, 0, OBJ_Quilla_3_Chat);
        SetSlot(self, SLOT_didspawn, 1);
    }
    SetVar(self, VAR_visible, 0);
}

void qvl_Object_Pellidew_1_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, FACING);
}
