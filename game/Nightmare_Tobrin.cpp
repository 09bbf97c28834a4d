// Nightmare_Tobrin: the town's follower. Shown and switched on by the follow markers, it opens its
// conversation once when the player passes level with it, and after that follows the player.
#include "lib/Nightmares.h"

using namespace Game;

namespace {
// Both ends are excluded: a y difference of 3 either way counts as level, a difference of exactly
// 4 does not.
constexpr double LEVEL_BAND = 4;
constexpr double FOLLOW_SPEED = 1.5;
constexpr double MODEL_OFFSET = 270;
}  // namespace

void qvl_Object_Nightmare_Tobrin_Create_0(CInstance* self, CInstance*)
{
    NightmareCreature_Write(self, 0);
    SetVar(self, VAR_direction, 90);
    SetSlot(self, SLOT_active, 0);
    SetSlot(self, SLOT_chatted, 0);
    SetSlot(self, SLOT_follow, 0);
    SetSlot(self, SLOT_moddir, 0);
    // Step goes no further than animating unless talk is 1, so it has to start at 1 for the
    // creature to speak or follow.
    SetSlot(self, SLOT_talk, 1);
}

void qvl_Object_Nightmare_Tobrin_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    if (!Equal(Var(self, VAR_visible), 1) || !Equal(Slot(self, SLOT_talk), 1)) return;
    double dy = Var(self, VAR_y) - Var(First(OBJ_obj_player), VAR_y);
    if (Greater(dy, -LEVEL_BAND) && Less(dy, LEVEL_BAND) && Equal(Slot(self, SLOT_chatted), 0)) {
        // Set in the same step that creates the conversation; otherwise every further step spent
        // within the band would create another one.
        SetSlot(self, SLOT_chatted, 1);
        SetSlot(self, SLOT_active, 0);
        SetVar(self, VAR_speed, 0);
        // Clearing follow also makes the test below fail in this same step, so the creature stands
        // still until Nightmare_Tobrin_Chat sets active and follow back to 1 on closing.
        SetSlot(self, SLOT_follow, 0);
        Instance_Create(0, 0, OBJ_Nightmare_Tobrin_Chat);
    }
    if (Equal(Slot(self, SLOT_follow), 1)) {
        AimAtPlayer(self, MODEL_OFFSET);
        // Written anew on every following step, so a speed set from elsewhere, such as the chat's
        // 4, gives way to 1.5 the next time Step gets here.
        SetVar(self, VAR_speed, FOLLOW_SPEED);
    }
}

void qvl_Object_Nightmare_Tobrin_Collision_44(CInstance* self, CInstance*)
{
    TakeBackX(self);
}

void qvl_Object_Nightmare_Tobrin_Collision_45(CInstance* self, CInstance*)
{
    TakeBackY(self);
}

void qvl_Object_Nightmare_Tobrin_Collision_5(CInstance* self, CInstance* other)
{
    CatchByFollower(self, other);
}

void qvl_Object_Nightmare_Tobrin_Draw_0(CInstance* self, CInstance* other)
{
    NightmareModel_Draw(self, other, Slot(self, SLOT_moddir));
}
