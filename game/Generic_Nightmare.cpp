// Generic_Nightmare: the plain chaser. It lies buried until the player comes near, rises, chases the
// player at a steady pace and, once the player has got away, gives up for good and sinks.
#include "lib/Nightmares.h"

using namespace Game;

namespace {
// At 0.4 per step, rising from -14 to the ground at 0 takes about 35 steps.
constexpr double BURIED_HEIGHT = -14;
constexpr double WAKE_DISTANCE = 192;
// Larger than the wake distance, so a player hovering around 192 does not end the chase; it takes
// a lead of more than 256.
constexpr double GIVE_UP_DISTANCE = 256;
constexpr double RISE_STEP = 0.4;
constexpr double SINK_STEP = 0.1;
constexpr double CHASE_SPEED = 1.95;
constexpr double MODEL_OFFSET = -90;
}  // namespace

void qvl_Object_Generic_Nightmare_Create_0(CInstance* self, CInstance*)
{
    NightmareCreature_Write(self, BURIED_HEIGHT);
    SetVar(self, VAR_direction, 90);
    SetSlot(self, SLOT_moddir, 0);
    SetSlot(self, SLOT_canfollow, 0);
    SetSlot(self, SLOT_toofar, 0);
    SetSlot(self, SLOT_rise, 0);
    SetSlot(self, SLOT_risen, 0);
}

void qvl_Object_Generic_Nightmare_Step_0(CInstance* self, CInstance* other)
{
    ShapeModel_Animate(self);
    // This also holds after the rise, so a near player sets rise again each step. The block below
    // then lifts z from 0 to 0.4 and puts it back to 0 in the same step, before anything is drawn.
    if (Less(DistanceToPlayer(self, other), WAKE_DISTANCE)) {
        SetSlot(self, SLOT_moddir, NightmareHeadingToPlayer(self));
        SetSlot(self, SLOT_rise, 1);
    }
    if (Equal(Slot(self, SLOT_rise), 1)) {
        SetSlot(self, SLOT_z, Slot(self, SLOT_z) + RISE_STEP);
        if (!Less(Slot(self, SLOT_z), 0)) {
            SetSlot(self, SLOT_z, 0);
            SetSlot(self, SLOT_rise, 0);
            // Set before the chase test below, so the chase can start in the very step that
            // reaches the ground.
            SetSlot(self, SLOT_canfollow, 1);
        }
    }
    if (Equal(Slot(self, SLOT_canfollow), 1)) {
        if (Greater(DistanceToPlayer(self, other), GIVE_UP_DISTANCE)) {
            // Only the create event clears toofar, so a single step beyond 256 ends the chase for
            // good, even if the player comes back.
            SetSlot(self, SLOT_toofar, 1);
            SetVar(self, VAR_speed, 0);
        } else if (Equal(Slot(self, SLOT_toofar), 0)) {
            AimAtPlayer(self, MODEL_OFFSET);
            SetVar(self, VAR_speed, CHASE_SPEED);
        }
    }
    // Runs in the same step that gives up, and takes about 140 steps to sink the 14 units back to
    // the buried height.
    if (Equal(Slot(self, SLOT_toofar), 1)) SetSlot(self, SLOT_z, Slot(self, SLOT_z) - SINK_STEP);
}

void qvl_Object_Generic_Nightmare_Collision_44(CInstance* self, CInstance*)
{
    TakeBackX(self);
}

void qvl_Object_Generic_Nightmare_Collision_45(CInstance* self, CInstance*)
{
    TakeBackY(self);
}

void qvl_Object_Generic_Nightmare_Collision_5(CInstance* self, CInstance* other)
{
    CatchByChaser(self, other);
}

void qvl_Object_Generic_Nightmare_Draw_0(CInstance* self, CInstance* other)
{
    NightmareModel_Draw(self, other, Slot(self, SLOT_moddir));
}
