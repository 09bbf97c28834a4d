// LevelPieces: textures, textured quads, extents, pictures and the ground's draw order shared by the level
// geometry's events.
#include "LevelPieces.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace Game {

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
    SetSlot(self, SLOT_ztop, z + Call(self, other, BI_sprite_get_height, {Slot(self, SLOT_my_sprite)}) * 0.5);
}

void DrawPicture(CInstance* self, CInstance* other)
{
    Call(self, other, BI_d3d_transform_add_rotation_x, {90});
    Call(self, other, BI_d3d_transform_add_rotation_y, {0});
    Call(self, other, BI_d3d_transform_add_rotation_z, {Global(GLOBAL_cameradirection)});
    Call(self, other, BI_d3d_transform_add_translation, {Var(self, VAR_x), Var(self, VAR_y), Slot(self, SLOT_z)});
    int frame = Real_ToInt32(std::floor(Var(self, VAR_image_index)));
    Draw_SpriteExt(self, Real_ToInt32(Slot(self, SLOT_my_sprite)), frame, 0, 0, 0.5f, 0.5f, 0,
                   static_cast<int>(Real_ToInt64(Var(self, VAR_image_blend))), 1);
    Call(self, other, BI_d3d_transform_set_identity);
    Draw_SetColour(c_white);
}

namespace {

// Whether tiles a and b, drawn a first, must keep that order (see GroundDrawOrder).
bool KeepOrder(const GroundTile& a, const GroundTile& b)
{
    if (a.z != b.z) return true;
    double alongX = std::min(a.x2, b.x2) - std::max(a.x1, b.x1), alongY = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
    if (alongX > 0 && alongY > 0) return true;  // they overlap
    // Side by side along x (a shared vertical seam) or along y: a seam that is a whole edge of both has the
    // same two corners in both tiles, which the rasteriser shares out exactly.
    if ((a.x2 == b.x1 || b.x2 == a.x1) && alongY > 0) return a.y1 != b.y1 || a.y2 != b.y2;
    if ((a.y2 == b.y1 || b.y2 == a.y1) && alongX > 0) return a.x1 != b.x1 || a.x2 != b.x2;
    return false;
}

}  // namespace

std::vector<int> GroundDrawOrder(const std::vector<GroundTile>& tiles)
{
    int n = static_cast<int>(tiles.size());
    std::vector<std::vector<int>> after(static_cast<size_t>(n));
    std::vector<int> waiting(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (!KeepOrder(tiles[size_t(i)], tiles[size_t(j)])) continue;
            after[size_t(i)].push_back(j);
            waiting[size_t(j)]++;
        }
    }
    // The first tile free to go, and the first free tile of each texture; a texture goes on while it has one.
    std::set<int> free;
    std::map<uint64_t, std::set<int>> freeOf;
    for (int i = 0; i < n; ++i) {
        if (waiting[size_t(i)] > 0) continue;
        free.insert(i);
        freeOf[tiles[size_t(i)].texture].insert(i);
    }
    std::vector<int> order;
    order.reserve(static_cast<size_t>(n));
    uint64_t texture = 0;
    while (!free.empty()) {
        auto same = freeOf.find(texture);
        if (same == freeOf.end() || same->second.empty()) {
            texture = tiles[size_t(*free.begin())].texture;
            same = freeOf.find(texture);
        }
        int next = *same->second.begin();
        same->second.erase(same->second.begin());
        free.erase(next);
        order.push_back(next);
        for (int j : after[size_t(next)]) {
            if (--waiting[size_t(j)] > 0) continue;
            free.insert(j);
            freeOf[tiles[size_t(j)].texture].insert(j);
        }
    }
    return order;
}

void BlockPlayer(CInstance* self, CInstance* other, double size)
{
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    CInstance* player = First(OBJ_obj_player);
    double py = Var(player, VAR_y);
    if (Greater(py, y - 1) && Less(py, y + size + 1)) SetVar(other, VAR_x, Var(other, VAR_xprevious));
    double px = Var(player, VAR_x);
    if (Greater(px, x - 1) && Less(px, x + size + 1)) SetVar(other, VAR_y, Var(other, VAR_yprevious));
}

}  // namespace Game
