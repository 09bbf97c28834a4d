// The four ramps: obj_ramp_r64 and obj_ramp_l64 (64 x 64, rising one unit per unit toward growing or
// falling x) and obj_ramp_d128 and obj_ramp_u128 (64 x 128, rising half a unit per unit toward growing
// or falling y). A ramp does not tilt the player: every end step it moves its top to the height of its
// slope under the player's next position, and the player, who stands on the top of what it touches,
// follows the slope.
#include "lib/LevelPieces.h"

using namespace Game;

namespace {

constexpr int RAMP_BACKGROUND = 0;
constexpr double LIFT = 8 - 2;  // the top lies this far above the slope under the player

enum Rise { TOWARD_X, AGAINST_X, TOWARD_Y, AGAINST_Y };

void Create(CInstance* self, CInstance* other, double slope)
{
    SetTexture(self, other, SLOT_my_tex, RAMP_BACKGROUND);
    SetSlot(self, SLOT_z, 0);
    SetSlot(self, SLOT_slope, slope);
    UserEvent(self, other, 0);
}

// The ramp's length is its sprite's extent along its rise.
double Length(CInstance* self, Rise rise)
{
    return Var(self, rise == TOWARD_X || rise == AGAINST_X ? VAR_sprite_width : VAR_sprite_height);
}

void Extent(CInstance* self, Rise rise)
{
    double z = Slot(self, SLOT_z);
    SetSlot(self, SLOT_ztop, z + Slot(self, SLOT_slope) * Length(self, rise));
    SetSlot(self, SLOT_zbottom, z);
    SetSlot(self, SLOT_zmax, Slot(self, SLOT_ztop));
    SetSlot(self, SLOT_zmin, Slot(self, SLOT_zbottom));
}

void EndStep(CInstance* self, CInstance* other, Rise rise)
{
    if (!Instance_Exists(self, other, OBJ_obj_player)) return;
    CInstance* player = First(OBJ_obj_player);
    double px = Var(player, VAR_x) + Slot(player, SLOT_xspeed);
    double py = Var(player, VAR_y) + Slot(player, SLOT_yspeed);
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    double length = Length(self, rise);
    double t = 0;
    switch (rise) {
    case TOWARD_X: t = (px - x) / length; break;
    case AGAINST_X: t = ((x + 64) - px) / length; break;
    case TOWARD_Y: t = (py - y) / length; break;
    case AGAINST_Y: t = ((y + 128) - py) / length; break;
    }
    double zmin = Slot(self, SLOT_zmin), zmax = Slot(self, SLOT_zmax);
    double top = Call(self, other, BI_median, {zmin, zmax, zmin + (zmax - zmin) * t + LIFT});
    SetSlot(self, SLOT_ztop, top);
    SetSlot(self, SLOT_zbottom, top - 1);
}

void Draw(CInstance* self, CInstance* other, Rise rise)
{
    double zmin = Slot(self, SLOT_zmin), zmax = Slot(self, SLOT_zmax);
    // d3d_draw_floor puts its first height along the quad's first x edge.
    bool falling = rise == AGAINST_X || rise == AGAINST_Y;
    double z1 = falling ? zmax : zmin, z2 = falling ? zmin : zmax;
    if (rise == TOWARD_X || rise == AGAINST_X) {
        double x = Var(self, VAR_x), y = Var(self, VAR_y);
        DrawFloorAndUnderside(self, other, x, y, z1, x + 64, y + 64, z2, z1 - 1, z2 - 1, SLOT_my_tex, 2, 2);
        return;
    }
    // The 128 ramps are drawn along local x and turned onto the room's y.
    Call(self, other, BI_d3d_transform_add_rotation_z, {270});
    Call(self, other, BI_d3d_transform_add_translation, {Var(self, VAR_x), Var(self, VAR_y), 0});
    DrawFloorAndUnderside(self, other, 0, 0, z1, 128, -64, z2, z1 - 1, z2 - 1, SLOT_my_tex, 4, 2);
    Call(self, other, BI_d3d_transform_set_identity);
}

}  // namespace

void qvl_Object_obj_ramp_r64_Create_0(CInstance* self, CInstance* other) { Create(self, other, 1); }
void qvl_Object_obj_ramp_r64_Other_10(CInstance* self, CInstance*) { Extent(self, TOWARD_X); }
void qvl_Object_obj_ramp_r64_Step_2(CInstance* self, CInstance* other) { EndStep(self, other, TOWARD_X); }
void qvl_Object_obj_ramp_r64_Draw_0(CInstance* self, CInstance* other) { Draw(self, other, TOWARD_X); }

void qvl_Object_obj_ramp_l64_Create_0(CInstance* self, CInstance* other) { Create(self, other, 1); }
void qvl_Object_obj_ramp_l64_Other_10(CInstance* self, CInstance*) { Extent(self, AGAINST_X); }
void qvl_Object_obj_ramp_l64_Step_2(CInstance* self, CInstance* other) { EndStep(self, other, AGAINST_X); }
void qvl_Object_obj_ramp_l64_Draw_0(CInstance* self, CInstance* other) { Draw(self, other, AGAINST_X); }

void qvl_Object_obj_ramp_d128_Create_0(CInstance* self, CInstance* other) { Create(self, other, 0.5); }
void qvl_Object_obj_ramp_d128_Other_10(CInstance* self, CInstance*) { Extent(self, TOWARD_Y); }
void qvl_Object_obj_ramp_d128_Step_2(CInstance* self, CInstance* other) { EndStep(self, other, TOWARD_Y); }
void qvl_Object_obj_ramp_d128_Draw_0(CInstance* self, CInstance* other) { Draw(self, other, TOWARD_Y); }

void qvl_Object_obj_ramp_u128_Create_0(CInstance* self, CInstance* other) { Create(self, other, 0.5); }
void qvl_Object_obj_ramp_u128_Other_10(CInstance* self, CInstance*) { Extent(self, AGAINST_Y); }
void qvl_Object_obj_ramp_u128_Step_2(CInstance* self, CInstance* other) { EndStep(self, other, AGAINST_Y); }
void qvl_Object_obj_ramp_u128_Draw_0(CInstance* self, CInstance* other) { Draw(self, other, AGAINST_Y); }
