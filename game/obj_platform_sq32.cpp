// obj_platform_sq32 and obj_platform_sq32_moving_hori: 32-unit square platforms 4 units thick. The moving
// one swings to and fro along x about its start point and carries the player standing on it (or pushes
// the player it runs into).
#include "Files/Code/Value_Operators.h"
#include "Files/Function/Function_Math.h"
#include "lib/LevelPieces.h"

using namespace Game;

namespace {

constexpr int PLATFORM_BACKGROUND = 3;
constexpr double SIZE = 32;
constexpr double THICKNESS = 4;
constexpr double MOVING_HEIGHT = 80;
constexpr double SWING = 64;      // how far from its start the platform goes before it brakes
constexpr double BRAKE = 0.025;   // speed change per step while outside the band
constexpr double RETURN_SPEED = 0.5;

void Create(CInstance* self, CInstance* other, double z)
{
    SetTexture(self, other, SLOT_my_wex, PLATFORM_BACKGROUND);
    SetSlot(self, SLOT_z, z);
    UserEvent(self, other, 0);
}

void Extent(CInstance* self)
{
    double z = Slot(self, SLOT_z);
    SetSlot(self, SLOT_ztop, z + THICKNESS);
    SetSlot(self, SLOT_zbottom, z);
}

// xspeed := max(xspeed - BRAKE, -RETURN_SPEED) when braking, min(xspeed + BRAKE, RETURN_SPEED) when
// speeding back: the script language's arithmetic and its `max` and `min`, so an xspeed that is not a
// number is reported as their argument of the wrong kind.
void ChangeSpeed(CInstance* self, bool brake)
{
    Value* slots = GameLink_InstanceSlots(self);
    if (slots == nullptr) return;
    Value step = Value_MakeReal(BRAKE);
    Value changed = Value_MakeUndefined();
    if (brake) {
        Value_Sub(&changed, &slots[SLOT_xspeed], &step);
    } else {
        Value_Add(&changed, &slots[SLOT_xspeed], &step);
    }
    Value bound = Value_MakeReal(brake ? -RETURN_SPEED : RETURN_SPEED);
    Value* arguments[] = {&changed, &bound};
    Value speed = Value_MakeUndefined();
    if (brake) {
        Math_Max(&speed, 2, arguments);
    } else {
        Math_Min(&speed, 2, arguments);
    }
    Value_Copy(&slots[SLOT_xspeed], &speed);
    Value_Free(&speed);
    Value_Free(&changed);
}

// Four sides, the top, and the grey underside, all with my_wex.
void Draw(CInstance* self, CInstance* other)
{
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    double bottom = Slot(self, SLOT_zbottom), top = Slot(self, SLOT_ztop);
    const double sides[4][4] = {
        {x, y, x + SIZE, y}, {x, y, x, y + SIZE}, {x + SIZE, y, x + SIZE, y + SIZE}, {x, y + SIZE, x + SIZE, y + SIZE}};
    for (const auto& s : sides) {
        DrawTextured(self, other, BI_d3d_draw_wall, s[0], s[1], bottom, s[2], s[3], top, SLOT_my_wex, 8, 1);
    }
    DrawFloorAndUnderside(self, other, x, y, top, x + SIZE, y + SIZE, top, bottom, bottom, SLOT_my_wex, 1, 1);
}

}  // namespace

void qvl_Object_obj_platform_sq32_Create_0(CInstance* self, CInstance* other) { Create(self, other, 0); }
void qvl_Object_obj_platform_sq32_Other_10(CInstance* self, CInstance*) { Extent(self); }
void qvl_Object_obj_platform_sq32_Draw_0(CInstance* self, CInstance* other) { Draw(self, other); }

void qvl_Object_obj_platform_sq32_moving_hori_Create_0(CInstance* self, CInstance* other)
{
    Create(self, other, MOVING_HEIGHT);
    SetSlot(self, SLOT_xspeed, 1);
    SetSlot(self, SLOT_yspeed, 0);
}

void qvl_Object_obj_platform_sq32_moving_hori_Other_10(CInstance* self, CInstance*) { Extent(self); }
void qvl_Object_obj_platform_sq32_moving_hori_Draw_0(CInstance* self, CInstance* other) { Draw(self, other); }

// End step: brake outside the band about the start, carry or push the player, then move.
void qvl_Object_obj_platform_sq32_moving_hori_Step_2(CInstance* self, CInstance* other)
{
    double x = Var(self, VAR_x), y = Var(self, VAR_y), xstart = Var(self, VAR_xstart);
    if (Greater(x, xstart + SWING)) ChangeSpeed(self, true);
    if (Less(x, xstart - SWING)) ChangeSpeed(self, false);

    if (Call(self, other, BI_place_meeting, {x, y, OBJ_obj_player}) > 0.5) {
        With(self, other, OBJ_obj_player, [](CInstance* player, CInstance* platform) {
            double id = Var(platform, VAR_id);
            double xspeed = Slot(platform, SLOT_xspeed), yspeed = Slot(platform, SLOT_yspeed);
            double px = Var(player, VAR_x), py = Var(player, VAR_y), zspeed = Slot(player, SLOT_zspeed);
            double bottom = Slot(player, SLOT_zbottom), top = Slot(player, SLOT_ztop);
            double under = CallScript(player, platform, SCRIPT_collidecheck,
                                      {px, py, bottom - 1 + zspeed, top - 1 + zspeed});
            if (Equal(under, id)) {
                SetVar(player, VAR_x, px + xspeed);
                SetVar(player, VAR_y, py + yspeed);
                SetSlot(player, SLOT_z, Slot(platform, SLOT_ztop));
                return;
            }
            double beside = CallScript(player, platform, SCRIPT_collidecheck,
                                       {px - xspeed, py - yspeed, bottom + zspeed, top + zspeed});
            if (Equal(beside, id)) {
                SetVar(player, VAR_x, px + xspeed);
                SetVar(player, VAR_y, py + yspeed);
            }
        });
    }
    SetVar(self, VAR_x, Var(self, VAR_x) + Slot(self, SLOT_xspeed));
    SetVar(self, VAR_y, Var(self, VAR_y) + Slot(self, SLOT_yspeed));
}
