// Nightmare_Nivella: the second follower. Switched on by the follow markers, it turns to the player
// every step; its alarm, re-armed every 8 to 18 steps for its whole life, sets its pace.
#include "lib/Nightmares.h"

using namespace Game;

namespace {
constexpr double PACE_SPEED = 0.75;
constexpr double MODEL_OFFSET = 270;

void ArmPace(CInstance* self, CInstance* other)
{
    SetVar(self, VAR_alarm, Call(self, other, BI_irandom_range, {8, 18}), 0);
}
}  // namespace

void qvl_Object_Nightmare_Nivella_Create_0(CInstance* self, CInstance* other)
{
    NightmareCreature_Write(self, 0);
    SetVar(self, VAR_direction, 90);
    SetSlot(self, SLOT_active, 0);
    SetSlot(self, SLOT_follow, 0);
    SetSlot(self, SLOT_moddir, 0);
    ArmPace(self, other);
}

void qvl_Object_Nightmare_Nivella_Alarm_0(CInstance* self, CInstance* other)
{
    if (Equal(Slot(self, SLOT_active), 1)) SetVar(self, VAR_speed, PACE_SPEED);
    ArmPace(self, other);
}

void qvl_Object_Nightmare_Nivella_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    if (Equal(Slot(self, SLOT_active), 1) && Equal(Slot(self, SLOT_follow), 1)) AimAtPlayer(self, MODEL_OFFSET);
}

void qvl_Object_Nightmare_Nivella_Collision_44(CInstance* self, CInstance*)
{
    TakeBackX(self);
}

void qvl_Object_Nightmare_Nivella_Collision_45(CInstance* self, CInstance*)
{
    TakeBackY(self);
}

void qvl_Object_Nightmare_Nivella_Collision_5(CInstance* self, CInstance* other)
{
    CatchByFollower(self, other);
}

void qvl_Object_Nightmare_Nivella_Draw_0(CInstance* self, CInstance* other)
{
    NightmareModel_Draw(self, other, Slot(self, SLOT_moddir));
}
