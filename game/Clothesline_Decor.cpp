// Clothesline_Decor: two poles 40 units apart joined by a horizontal pole, with three cones hanging
// point-down from it. Decoration only.
#include "lib/Props.h"

using namespace Game;

namespace {

constexpr ShapeRow ROWS[] = {
    // id type name              image texture variable           background closed f11 xoffset yoffset zoffset xsize  ysize zsize zrot xrot
    {1, 4, "Pole 1",            "",   SLOT_tex_Pole_1,           83,        1, 0,  10,     0,      0,      0.5,   0.5,  10,   0,   0},
    {2, 4, "Pole 2",            "",   SLOT_tex_Pole_2,           83,        1, 0,  -10,    0,      0,      0.5,   0.5,  10,   0,   0},
    {3, 3, "Horizontal Pole",   "",   SLOT_tex_Horizontal_Pole,  82,        1, 1,  0,      0,      9.65,   20.35, 0.5,  0.5,  0,   0},
    {4, 6, "decor 1",           "",   SLOT_tex_decor_1,          86,        1, 1,  5,      0,      4.85,   2,     0.6,  5,    0,   0},
    {5, 6, "decor 2",           "",   SLOT_tex_decor_2,          77,        1, 1,  0,      0,      4.85,   2,     0.6,  5,    0,   0},
    {6, 6, "decor 3",           "",   SLOT_tex_decor_3,          101,       1, 1,  -5,     0,      4.85,   2,     0.6,  5,    0,   0},
};

const ShapeModelData MODEL{ROWS, {}, {2, 1, 1}};

// Stretched along x only, moved by its x and z offsets, never tilted.
constexpr ShapeModelStyle STYLE{.turn = false, .scale = true, .scaled = AXIS_X, .pivot = ShapePivot::none,
                                .offsets = AXIS_X | AXIS_Z};

}  // namespace

void qvl_Object_Clothesline_Decor_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, MODEL);
}

void qvl_Object_Clothesline_Decor_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Clothesline_Decor_Draw_0(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, STYLE);
}
