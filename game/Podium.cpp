// Podium: a square pillar with a square plate tilted by 16 degrees on its top. Touching it cuts voice
// line 45 short.
#include "lib/Props.h"

using namespace Game;

namespace {

constexpr ShapeRow ROWS[] = {
    // id type name     image                  texture variable  background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {1, 3, "shape 1",  "textures\\wood1.bmp", SLOT_tex_shape_1, 73,        1, 0,  0,      0,      0,      2.8,  2.8,  5,    0,   0},
    {2, 3, "shape 2",  "",                    SLOT_tex_shape_2, 73,        1, 1,  0,      0,      4.45,   3.2,  3.2,  1,    0,   16},
};

const ShapeModelData MODEL{ROWS, {}, {1.5, 1.5, 1.5}};

// Scaled by one and a half, tilted about x around the middle of the scaled height, lifted by its z
// offset only.
constexpr ShapeModelStyle STYLE{.turn = false, .scale = true, .offsets = AXIS_Z};

}  // namespace

void qvl_Object_Podium_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, MODEL);
}

void qvl_Object_Podium_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Podium_Draw_0(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, STYLE);
}

void qvl_Object_Podium_Collision_5(CInstance* self, CInstance* other)
{
    Prop_StopVoiceLine(self, other);
}
