// Quilla_3: Quilla at the centre of her third scene, standing turned to 270 (facing +x); the scene's
// own objects look at her and place themselves beside her.
#include "lib/QuillaModel.h"

using namespace Game;

namespace {
constexpr double HEADING = 270;
}

void qvl_Object_Quilla_3_Create_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, HEADING);
    ShapeModel_Write(self, QUILLA_MODEL);
}

void qvl_Object_Quilla_3_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Quilla_3_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), QUILLA_STYLE);
}
