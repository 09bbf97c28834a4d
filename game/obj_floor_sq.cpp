// obj_floor_sq64 and obj_floor_sq256: square floor tiles 64 and 256 wide, drawn with their grey
// underside one unit lower.
#include "lib/LevelPieces.h"

using namespace Game;

namespace {

constexpr int FLOOR_BACKGROUND = 0;

// z is set before user event 0, because that event runs the Other_10 handler below, which works
// out the tile's extent; Draw then reads ztop and zbottom from it.
void Create(CInstance* self, CInstance* other)
{
    SetTexture(self, other, SLOT_my_tex, FLOOR_BACKGROUND);
    SetSlot(self, SLOT_z, 0);
    UserEvent(self, other, 0);
    SetVar(self, VAR_depth, 0);
}

// The tile's x and y are its low corner. Both callers keep one texture repeat per 32 units, 64 / 2
// and 256 / 8, so the two sizes show the pattern at the same scale.
void Draw(CInstance* self, CInstance* other, double size, double repeat)
{
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    double top = Slot(self, SLOT_ztop), bottom = Slot(self, SLOT_zbottom);
    DrawFloorAndUnderside(self, other, x, y, top, x + size, y + size, top, bottom, bottom, SLOT_my_tex, repeat, repeat);
}

}  // namespace

void qvl_Object_obj_floor_sq64_Create_0(CInstance* self, CInstance* other) { Create(self, other); }
void qvl_Object_obj_floor_sq64_Other_10(CInstance* self, CInstance*) { FlatExtent(self); }
void qvl_Object_obj_floor_sq64_Draw_0(CInstance* self, CInstance* other) { Draw(self, other, 64, 2); }

void qvl_Object_obj_floor_sq256_Create_0(CInstance* self, CInstance* other) { Create(self, other); }
void qvl_Object_obj_floor_sq256_Other_10(CInstance* self, CInstance*) { FlatExtent(self); }
void qvl_Object_obj_floor_sq256_Draw_0(CInstance* self, CInstance* other) { Draw(self, other, 256, 8); }
