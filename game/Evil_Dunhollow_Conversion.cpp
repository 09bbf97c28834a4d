// Evil_Dunhollow_Conversion: turns the forest haunted: the boundary walls take the haunted wall texture
// and every grass piece draws a new random one of the eight haunted grass textures. It lives for its
// Create event only.
#include "lib/GameSupport.h"

using namespace Game;

namespace {
constexpr int HAUNTED_WALL = 47;
constexpr int HAUNTED_GRASS_FIRST = 20;
constexpr int GRASS_KINDS = 8;
constexpr int WALLS[] = {OBJ_Dunhollow_Wall_Side_Object, OBJ_Dunhollow_Wall_UpDown_Object,
                         OBJ_Dunhollow_Wall_Side_Object_X256, OBJ_Dunhollow_Wall_UpDown_Object_X256};
constexpr int GRASS[] = {OBJ_Dunhollow_Grass_Object, OBJ_Dunhollow_Grass_Object_X256};
}  // namespace

void qvl_Object_Evil_Dunhollow_Conversion_Create_0(CInstance* self, CInstance* other)
{
    for (int wall : WALLS) {
        With(self, other, wall, [](CInstance* piece, CInstance* conversion) {
            SetTextureSlot(piece, conversion, SLOT_my_tex, HAUNTED_WALL);
        });
    }
    for (int grass : GRASS) {
        With(self, other, grass, [](CInstance* piece, CInstance* conversion) {
            SetSlot(piece, SLOT_g, Call(piece, conversion, BI_irandom, {GRASS_KINDS - 1}));
            for (int k = 0; k < GRASS_KINDS; ++k) {
                if (Equal(Slot(piece, SLOT_g), k)) {
                    SetTextureSlot(piece, conversion, SLOT_my_tex, HAUNTED_GRASS_FIRST + k);
                }
            }
        });
    }
    Instance_Destroy(self);
}
