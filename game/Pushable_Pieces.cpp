// The pieces the player pushes: the rock of the haunted town (64 wide) and the box (32 wide). Each step
// of contact moves the piece one unit away from the player's side, unless an obstacle (Push_Obstacle or
// a descendant) is in the way, and the player keeps its place along the pushed axis.
#include "lib/LevelPieces.h"

using namespace Game;

namespace {

// One axis of the push: the piece moves one unit along it, toward less when the player is past its
// corner and toward more otherwise, unless an obstacle is there.
void Shove(CInstance* self, CInstance* other, int axis, bool towardLess)
{
    double step = towardLess ? -1 : 1;
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    double tx = axis == VAR_x ? x + step : x, ty = axis == VAR_y ? y + step : y;
    if (Call(self, other, BI_place_meeting, {tx, ty, OBJ_Push_Obstacle}) > 0.5) return;
    SetVar(self, axis, Var(self, axis) + step);
}

void Push(CInstance* self, CInstance* other, double size)
{
    CInstance* player = First(OBJ_obj_player);
    double px = Var(player, VAR_x), py = Var(player, VAR_y);
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    if (Greater(py, y) && Less(py, y + size)) {
        Shove(self, other, VAR_x, Greater(px, x));
        SetVar(other, VAR_x, Var(other, VAR_xprevious));
    }
    px = Var(player, VAR_x), py = Var(player, VAR_y);
    x = Var(self, VAR_x), y = Var(self, VAR_y);
    if (Greater(px, x) && Less(px, x + size)) {
        Shove(self, other, VAR_y, Greater(py, y));
        SetVar(other, VAR_y, Var(other, VAR_yprevious));
    }
}

void DrawBlock(CInstance* self, CInstance* other, double size)
{
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    DrawTextured(self, other, BI_d3d_draw_block, x, y, 0, x + size, y + size, size, SLOT_my_tex, 1, 1);
}

}  // namespace

void qvl_Object_Evil_Brightmoor_Pushable_Rock_Create_0(CInstance* self, CInstance* other)
{
    SetTexture(self, other, SLOT_my_tex, 55);
}
void qvl_Object_Evil_Brightmoor_Pushable_Rock_Collision_5(CInstance* self, CInstance* other) { Push(self, other, 64); }
void qvl_Object_Evil_Brightmoor_Pushable_Rock_Draw_0(CInstance* self, CInstance* other) { DrawBlock(self, other, 64); }

void qvl_Object_Moving_Box_Object_Create_0(CInstance* self, CInstance* other)
{
    SetTexture(self, other, SLOT_my_tex, 71);
}
void qvl_Object_Moving_Box_Object_Collision_5(CInstance* self, CInstance* other) { Push(self, other, 32); }
void qvl_Object_Moving_Box_Object_Draw_0(CInstance* self, CInstance* other) { DrawBlock(self, other, 32); }
