// Nightmare_Lesk: Lesk's nightmare form, the nightmare figure with three blocks of mane and two of tail,
// the first tail block tilted. Made facing the player and buried, it rises out of the ground and then
// opens its conversation; it cannot catch the player.
#include "Nightmares.h"
#include "PonyRows.h"

using namespace Game;

namespace {

// The modelling tool's paths of the three source images (carried in column 4, read by nothing).
constexpr const char* Body = "models\\nightmare_lesk\\body.png";
constexpr const char* Face = "models\\nightmare_lesk\\face.png";
constexpr const char* Hair = "models\\nightmare_lesk\\hair.png";

constexpr double BodyTex = 92, FaceTex = 97, HairTex = 95;

// The nightmare figure with three blocks of mane and two of tail.
constexpr auto Rows = JoinedRows(PonyFigureRows(Body, Face, BodyTex, FaceTex), PonyManeRows(Hair, HairTex));

const ShapeModelData LeskModel{Rows, {}};

// Placed by its offset and tilted about its own mid-height, never turned on its own.
constexpr ShapeModelStyle LeskStyle{.turn = false};

constexpr double BuriedHeight = -15;
constexpr double RiseStep = 0.1;

}  // namespace

void qvl_Object_Nightmare_Lesk_Create_0(CInstance* self, CInstance*)
{
    SetSlot(self, SLOT_moddir, NightmareHeadingToPlayer(self));
    SetSlot(self, SLOT_rise, 1);
    SetSlot(self, SLOT_talked, 0);
    ShapeModel_Write(self, LeskModel);
    SetSlot(self, SLOT_z, BuriedHeight);
}

void qvl_Object_Nightmare_Lesk_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    if (!Equal(Slot(self, SLOT_rise), 1)) return;
    if (Less(Slot(self, SLOT_z), 0)) {
        SetSlot(self, SLOT_z, Slot(self, SLOT_z) + RiseStep);
    } else {
        SetSlot(self, SLOT_rise, 0);
        Instance_Create(0, 0, OBJ_Nightmare_Lesk_Chat);
    }
}

void qvl_Object_Nightmare_Lesk_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir), LeskStyle);
}
