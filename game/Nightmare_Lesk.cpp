// Nightmare_Lesk: Lesk's nightmare form, the nightmare figure with three blocks of mane and two of tail,
// the first tail block tilted. Made facing the player and buried, it rises out of the ground and then
// opens its conversation; it cannot catch the player.
#include "lib/LeskNightmareModel.h"
#include "lib/Nightmares.h"

using namespace Game;

namespace {

constexpr double BURIED_HEIGHT = -15;
constexpr double RISE_STEP = 0.1;

}  // namespace

void qvl_Object_Nightmare_Lesk_Create_0(CInstance* self, CInstance*)
{
    SetSlot(self, SLOT_moddir, NightmareHeadingToPlayer(self));
    SetSlot(self, SLOT_rise, 1);
    SetSlot(self, SLOT_talked, 0);
    ShapeModel_Write(self, LESK_NIGHTMARE_MODEL);
    SetSlot(self, SLOT_z, BURIED_HEIGHT);
}

void qvl_Object_Nightmare_Lesk_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    if (!Equal(Slot(self, SLOT_rise), 1)) return;
    if (Less(Slot(self, SLOT_z), 0)) {
        SetSlot(self, SLOT_z, Slot(self, SLOT_z) + RISE_STEP);
    } else {
        SetSlot(self, SLOT_rise, 0);
        Instance_Create(0, 0, OBJ_Nightmare_Lesk_Chat);
    }
}

void qvl_Object_Nightmare_Lesk_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir), LESK_NIGHTMARE_STYLE);
}
