// LevelPieces: textures, textured quads, extents and pictures shared by the level geometry's events.
#include "LevelPieces.h"

#include <cmath>

namespace Game {

// The handle is stored as a whole Value because SetSlot takes only a real. The local is owned
// here, so it is freed even when the instance has no slots to write to.
void SetTexture(CInstance* self, CInstance* other, int slot, int background)
{
    Value texture = CallValue(self, other, BI_background_get_texture, {background});
    Value* slots = GameLink_InstanceSlots(self);
    if (slots != nullptr) Value_AssignReuse(&slots[slot], &texture);
    Value_Free(&texture);
}

void DrawTextured(CInstance* self, CInstance* other, int builtin, double x1, double y1, double z1, double x2,
                  double y2, double z2, int texSlot, double r1, double r2)
{
    // The draw works on its own copy of the slot, so freeing it leaves the slot's handle intact
    // for the next frame. Without slots the texture stays -1, which draws the shape untextured.
    Value* slots = GameLink_InstanceSlots(self);
    Value texture = Value_MakeReal(-1);
    if (slots != nullptr) Value_Copy(&texture, &slots[texSlot]);
    Call(self, other, builtin, {x1, y1, z1, x2, y2, z2, Arg(texture), r1, r2});
    Value_Free(&texture);
}

void DrawFloorAndUnderside(CInstance* self, CInstance* other, double x1, double y1, double z1, double x2, double y2,
                           double z2, double under1, double under2, int texSlot, double r1, double r2)
{
    DrawTextured(self, other, BI_d3d_draw_floor, x1, y1, z1, x2, y2, z2, texSlot, r1, r2);
    Draw_SetColour(c_grey);
    DrawTextured(self, other, BI_d3d_draw_floor, x1, y1, under1, x2, y2, under2, texSlot, r1, r2);
    Draw_SetColour(c_white);
}

void UserEvent(CInstance* self, CInstance* other, int n)
{
    Call(self, other, BI_event_user, {n});
}

void FlatExtent(CInstance* self)
{
    double z = Slot(self, SLOT_z);
    SetSlot(self, SLOT_ztop, z);
    SetSlot(self, SLOT_zbottom, z - 1);
}

void PictureExtent(CInstance* self, CInstance* other)
{
    double z = Slot(self, SLOT_z);
    SetSlot(self, SLOT_zbottom, z);
    // The half matches the 0.5 scale in DrawPicture: a sprite 32 high at z 10 extends from 10 to
    // 26.
    SetSlot(self, SLOT_ztop, z + Call(self, other, BI_sprite_get_height, {Slot(self, SLOT_my_sprite)}) * 0.5);
}

void DrawPicture(CInstance* self, CInstance* other)
{
    // Order matters: the picture is stood up about x, then turned about z, and moved last. Moving
    // it earlier would swing it around the world origin.
    Call(self, other, BI_d3d_transform_add_rotation_x, {90});
    Call(self, other, BI_d3d_transform_add_rotation_y, {0});
    Call(self, other, BI_d3d_transform_add_rotation_z, {Global(GLOBAL_cameradirection)});
    Call(self, other, BI_d3d_transform_add_translation, {Var(self, VAR_x), Var(self, VAR_y), Slot(self, SLOT_z)});
    // A fractional image_index is cut to its frame, so 2.7 draws frame 2. The sprite goes to 0, 0
    // because the transform already holds its position.
    int frame = Real_ToInt32(std::floor(Var(self, VAR_image_index)));
    Draw_SpriteExt(self, Real_ToInt32(Slot(self, SLOT_my_sprite)), frame, 0, 0, 0.5f, 0.5f, 0,
                   static_cast<int>(Real_ToInt64(Var(self, VAR_image_blend))), 1);
    Call(self, other, BI_d3d_transform_set_identity);
    Draw_SetColour(c_white);
}

void BlockPlayer(CInstance* self, CInstance* other, double size)
{
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    CInstance* player = First(OBJ_obj_player);
    double py = Var(player, VAR_y);
    // The bands reach one unit past the piece on both sides, ends excluded: y 100 and size 16
    // block between 99 and 117.
    if (Greater(py, y - 1) && Less(py, y + size + 1)) SetVar(other, VAR_x, Var(other, VAR_xprevious));
    // Read after the x step back, so when other is this player the second test sees the restored
    // x. With a piece at x 100, a player stepping from 98 to 100 is put back to 98, outside the
    // band, and keeps its move along y.
    double px = Var(player, VAR_x);
    if (Greater(px, x - 1) && Less(px, x + size + 1)) SetVar(other, VAR_y, Var(other, VAR_yprevious));
}

}  // namespace Game
