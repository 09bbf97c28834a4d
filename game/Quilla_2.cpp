// Quilla_2: Quilla's second appearance. She stands facing -y until the player comes nearer than 512,
// then runs off head first towards smaller y for good.
#include "lib/QuillaModel.h"

using namespace Game;

namespace {
constexpr double NEAR_DISTANCE = 512;
constexpr double RUN_SPEED = -3;
constexpr double HEADING = 0;
}  // namespace

void qvl_Object_Quilla_2_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, QUILLA_MODEL);
}

void qvl_Object_Quilla_2_Step_0(CInstance* self, CInstance* other)
{
    ShapeModel_Animate(self);
    if (Less(Call(self, other, BI_distance_to_object, {OBJ_obj_player}), NEAR_DISTANCE)) {
        SetVar(self, VAR_vspeed, RUN_SPEED);
    }
}

void qvl_Object_Quilla_2_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, HEADING, QUILLA_STYLE);
}
