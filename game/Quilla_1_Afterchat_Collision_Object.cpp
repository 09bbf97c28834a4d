// Quilla_1_Afterchat_Collision_Object: the probe beside the third character. It keeps turning towards
// the circling camera target, and every final nightmare that its turned mask touches becomes visible.
#include "lib/GameSupport.h"

using namespace Game;

void qvl_Object_Quilla_1_Afterchat_Collision_Object_Step_0(CInstance* self, CInstance*)
{
    CInstance* target = First(OBJ_Quilla_1_Afterchat);
    float angle = Math_PointDirection(static_cast<float>(Var(self, VAR_x)), static_cast<float>(Var(self, VAR_y)),
                                      static_cast<float>(Var(target, VAR_x)), static_cast<float>(Var(target, VAR_y)));
    SetVar(self, VAR_image_angle, angle);
}

void qvl_Object_Quilla_1_Afterchat_Collision_Object_Collision_88(CInstance*, CInstance* other)
{
    SetVar(other, VAR_visible, 1);
}
