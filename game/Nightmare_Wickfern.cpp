// Nightmare_Wickfern: rises when the player comes near, holding the player still, slides up to it and
// opens its conversation once. Once risen it slides towards +x, one unit a step; the room places it so
// that the player comes into its reach ahead of it on that line. Its moddir is never written.
#include "lib/Nightmares.h"

using namespace Game;

namespace {
constexpr double BURIED_HEIGHT = -14;
constexpr double WAKE_DISTANCE = 288;
constexpr double TALK_DISTANCE = 128;
constexpr double RISE_STEP = 0.4;
constexpr double SLIDE_SPEED = 1;
constexpr double HEADING = 270;
}  // namespace

void qvl_Object_Nightmare_Wickfern_Create_0(CInstance* self, CInstance*)
{
    NightmareCreature_Write(self, BURIED_HEIGHT);
    SetSlot(self, SLOT_active, 0);
    SetVar(self, VAR_direction, 270);
    SetSlot(self, SLOT_cantalk, 1);
    SetSlot(self, SLOT_rise, 0);
    SetSlot(self, SLOT_risen, 0);
}

void qvl_Object_Nightmare_Wickfern_Step_0(CInstance* self, CInstance* other)
{
    ShapeModel_Animate(self);
    if (!Equal(Slot(self, SLOT_cantalk), 1)) return;
    if (Less(DistanceToPlayer(self, other), WAKE_DISTANCE)) {
        SetSlot(self, SLOT_rise, 1);
        SetSlotOfAll(self, other, OBJ_obj_player, SLOT_canmove, 0);
        SetSlot(self, SLOT_z, Slot(self, SLOT_z) + RISE_STEP);
        if (!Less(Slot(self, SLOT_z), 0)) {
            SetSlot(self, SLOT_z, 0);
            SetSlot(self, SLOT_rise, 0);
            SetSlot(self, SLOT_risen, 1);
        }
        if (Equal(Slot(self, SLOT_risen), 1) && Equal(Slot(self, SLOT_active), 0)) {
            SetSlot(self, SLOT_active, 1);
            SetVar(self, VAR_hspeed, SLIDE_SPEED);
        }
    }
    if (Less(DistanceToPlayer(self, other), TALK_DISTANCE)) {
        SetVar(self, VAR_hspeed, 0);
        if (Equal(Slot(First(OBJ_obj_player), SLOT_canmove), 0) &&
            !Instance_Exists(self, other, OBJ_Nightmare_Wickfern_Chat)) {
            Instance_Create(0, 0, OBJ_Nightmare_Wickfern_Chat);
            SetSlot(self, SLOT_cantalk, 0);
        }
    }
}

void qvl_Object_Nightmare_Wickfern_Collision_5(CInstance* self, CInstance* other)
{
    CatchBySpeaker(self, other);
}

void qvl_Object_Nightmare_Wickfern_Draw_0(CInstance* self, CInstance* other)
{
    NightmareModel_Draw(self, other, HEADING);
}
