// Quilla_1_Afterchat: the point the camera watches between the third character's first two
// conversations. It moves at right angles to the line to the player pony, so it circles the pony, and
// 260 steps after its creation it opens the second conversation, once.
#include "lib/GameSupport.h"

using namespace Game;

namespace {

constexpr double WAIT = 260;
constexpr double CIRCLE_SPEED = 2;
constexpr double PROBE_OFFSET = 8;

// The heading at right angles to the line towards the player pony, in single precision.
double AcrossToPlayer(CInstance* self)
{
    CInstance* pony = First(OBJ_obj_player);
    float bearing = Math_PointDirection(static_cast<float>(Var(self, VAR_x)), static_cast<float>(Var(self, VAR_y)),
                                        static_cast<float>(Var(pony, VAR_x)), static_cast<float>(Var(pony, VAR_y)));
    return bearing - 90.0f;
}

}  // namespace

void qvl_Object_Quilla_1_Afterchat_Create_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_alarm, WAIT, 0);
    SetVar(self, VAR_direction, AcrossToPlayer(self));
    CInstance* quilla = First(OBJ_Quilla_3);
    Instance_Create(static_cast<float>(Var(quilla, VAR_x) + PROBE_OFFSET), static_cast<float>(Var(quilla, VAR_y)),
                    OBJ_Quilla_1_Afterchat_Collision_Object);
    SetVar(self, VAR_speed, CIRCLE_SPEED);
}

void qvl_Object_Quilla_1_Afterchat_Step_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_direction, AcrossToPlayer(self));
}

void qvl_Object_Quilla_1_Afterchat_Alarm_0(CInstance*, CInstance*)
{
    Instance_Create(0, 0, OBJ_Quilla_2_Chat);
}
