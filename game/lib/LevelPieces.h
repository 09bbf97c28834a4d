// LevelPieces: what the level geometry's events share: the texture of a piece held in a slot, the
// textured quads and blocks drawn with it, the vertical extent of flat pieces and of upright pictures,
// the upright picture that turns with the camera, and the player's two blocking rules in the plane.
#pragma once

#include "GameSupport.h"

namespace Game {

// slot = background_get_texture(background); the texture handle is kept as the builtin returns it.
void SetTexture(CInstance* self, CInstance* other, int slot, int background);

// d3d_draw_floor, d3d_draw_wall or d3d_draw_block (a BI_ row) over the box (x1, y1, z1)-(x2, y2, z2),
// with the texture held in texSlot repeated r1 x r2 times.
void DrawTextured(CInstance* self, CInstance* other, int builtin, double x1, double y1, double z1, double x2,
                  double y2, double z2, int texSlot, double r1, double r2);

// A floor quad in the current colour, then the same quad at the heights under1 and under2 (its
// underside) in grey; the colour is white afterwards.
void DrawFloorAndUnderside(CInstance* self, CInstance* other, double x1, double y1, double z1, double x2, double y2,
                           double z2, double under1, double under2, int texSlot, double r1, double r2);

// event_user(n) on self at once.
void UserEvent(CInstance* self, CInstance* other, int n);

// A flat piece's extent: ztop = z, zbottom = z - 1.
void FlatExtent(CInstance* self);
// An upright picture's extent: zbottom = z, ztop = z + half the height of my_sprite.
void PictureExtent(CInstance* self, CInstance* other);
// my_sprite stood upright at (x, y, z), turned by the global cameradirection, drawn at
// half size; the world transform is the identity and the colour white afterwards.
void DrawPicture(CInstance* self, CInstance* other);

// The blocking rule of a square piece of size size: the player (other) within the piece's band along
// y loses its move along x, then within the band along x loses its move along y.
void BlockPlayer(CInstance* self, CInstance* other, double size);

constexpr int c_grey = 0x808080;

}  // namespace Game
