// Nightmare_Barrok: walks down to its line, always facing the player, and there opens its conversation.
#include "lib/Nightmares.h"

using namespace Game;

namespace {
// Tested before each step of 3, so the walk can end slightly past the line: from 2814 it goes to
// 2817 and stops.
constexpr double STOP_LINE = 2816;
constexpr double WALK_STEP = 3;
}  // namespace

void qvl_Object_Nightmare_Barrok_Create_0(CInstance* self, CInstance*)
{
    NightmareCreature_Write(self, 0);
    // 1 while the walk is still to be finished; cleared once the conversation opens.
    SetSlot(self, SLOT_checkpos, 1);
    SetSlot(self, SLOT_moddir, NightmareHeadingToPlayer(self));
}

void qvl_Object_Nightmare_Barrok_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    // Done before the return below, so the figure keeps facing the player after it has stopped
    // walking.
    SetSlot(self, SLOT_moddir, NightmareHeadingToPlayer(self));
    if (!Equal(Slot(self, SLOT_checkpos), 1)) return;
    if (Less(Var(self, VAR_y), STOP_LINE)) {
        SetVar(self, VAR_y, Var(self, VAR_y) + WALK_STEP);
    } else {
        Instance_Create(0, 0, OBJ_Nightmare_Barrok_Chat);
        // Without this, every later step would create another conversation.
        SetSlot(self, SLOT_checkpos, 0);
    }
}

void qvl_Object_Nightmare_Barrok_Collision_5(CInstance* self, CInstance* other)
{
    CatchBySpeaker(self, other);
}

void qvl_Object_Nightmare_Barrok_Draw_0(CInstance* self, CInstance* other)
{
    NightmareModel_Draw(self, other, Slot(self, SLOT_moddir));
}
