// Orsolin_Lightbringer: the guide's light, a textured ball floating at height 30. It glides towards
// smaller x, 4 units a step, until it has passed x 5344, and from then on brings the bright light that
// ends the finale, once more in every step.
#include "lib/ShapeModel.h"

using namespace Game;

namespace {

constexpr double STOP_LINE = 5344;
constexpr double GLIDE = 4;
constexpr double FLOAT_HEIGHT = 30;

constexpr ShapeRow ROWS[] = {
    // id type name       image                  texture variable  background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {1, 5, "shape 1",     "textures\\wood1.bmp", SLOT_tex_shape_1, 112,       1,     0,  0,      0,      0,      5,    5,    5,    0,   0},
};

const ShapeModelData LIGHT_MODEL{.rows = ROWS, .shared = {}, .z = FLOAT_HEIGHT};

}  // namespace

void qvl_Object_Orsolin_Lightbringer_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, LIGHT_MODEL);
}

void qvl_Object_Orsolin_Lightbringer_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    if (!Less(Var(self, VAR_x), STOP_LINE)) SetVar(self, VAR_x, Var(self, VAR_x) - GLIDE);
    else Instance_Create(0, 0, OBJ_Bright_Light);
}

// The ball keeps only its size from its key: it is turned by direction and placed, nothing else.
void qvl_Object_Orsolin_Lightbringer_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), {.turn = false, .pivot = ShapePivot::none, .offsets = 0});
}
