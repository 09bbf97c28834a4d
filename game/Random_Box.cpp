// Random_Box: a wooden block of 24 by 14 by 9 standing as scenery. Touching it cuts voice line 45 short.
#include "lib/Props.h"

using namespace Game;

namespace {

constexpr ShapeRow ROWS[] = {
    // id type name     image                  texture variable  background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {1, 3, "shape 1",  "textures\\wood1.bmp", SLOT_tex_shape_1, 73,        1, 0,  0,      0,      0,      24,   14,   9,    0,   0},
};

const ShapeModelData MODEL{ROWS, {}};

// Neither scaled, tilted nor moved: the block stands on the instance's origin.
constexpr ShapeModelStyle STYLE{.turn = false, .pivot = ShapePivot::none, .offsets = 0};

}  // namespace

void qvl_Object_Random_Box_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, MODEL);
}

void qvl_Object_Random_Box_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Random_Box_Draw_0(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, STYLE);
}

void qvl_Object_Random_Box_Collision_5(CInstance* self, CInstance* other)
{
    Prop_StopVoiceLine(self, other);
}
