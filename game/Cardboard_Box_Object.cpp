// Cardboard_Box_Object: a cube of 5 units with a thin slab on its top. Its draw lifts each shape by its
// z offset only; touching the player draws it once more with the scaled prop drawing.
#include "lib/Props.h"

using namespace Game;

namespace {

constexpr ShapeRow ROWS[] = {
    // id type name     image texture variable  background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {1, 3, "shape 1",  "",   SLOT_tex_shape_1,  74,        1, 0,  0,      0,      0,      5,    5,    5,    0,   0},
    {3, 3, "shape 2",  "",   SLOT_tex_shape_2,  75,        1, 1,  0,      0,      5,      5,    5,    0.1,  0,   0},
};

const ShapeModelData MODEL{ROWS, {}};

constexpr ShapeModelStyle BOX_STYLE{.turn = false, .pivot = ShapePivot::none, .offsets = AXIS_Z};
constexpr ShapeModelStyle SCALED_STYLE{.turn = false, .scale = true};

}  // namespace

void qvl_Object_Cardboard_Box_Object_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, MODEL);
}

void qvl_Object_Cardboard_Box_Object_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Cardboard_Box_Object_Draw_0(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, BOX_STYLE);
}

// Drawn in the collision stage; the room's drawing later covers it.
void qvl_Object_Cardboard_Box_Object_Collision_5(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, SCALED_STYLE);
}
