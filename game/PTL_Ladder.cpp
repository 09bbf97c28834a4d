// PTL_Ladder: a leaning ladder of five rungs between two tilted rails, a model drawn at twice its size.
// Touching the player draws it once more, as its draw event does.
#include "lib/Props.h"

using namespace Game;

namespace {

constexpr const char* WOOD = "textures\\wood1.bmp";
constexpr double TEX = 73;

constexpr ShapeRow ROWS[] = {
    // id type name      image texture variable  background closed f11 xoffset yoffset zoffset xsize ysize zsize  zrot xrot
    {1, 3, "shape 1",   WOOD, SLOT_tex_shape_1,  TEX,       1, 0,  0,      0,      0,      3,    1,    0.5,   0,   0},
    {2, 3, "shape 2",   WOOD, SLOT_tex_shape_2,  TEX,       1, 0,  0,      1,      2,      3,    1,    0.5,   0,   0},
    {3, 3, "shape 3",   WOOD, SLOT_tex_shape_3,  TEX,       1, 0,  0,      2,      4,      3,    1,    0.5,   0,   0},
    {4, 3, "shape 4",   WOOD, SLOT_tex_shape_4,  TEX,       1, 0,  0,      3,      6,      3,    1,    0.5,   0,   0},
    {5, 3, "shape 5",   WOOD, SLOT_tex_shape_5,  TEX,       1, 0,  0,      4,      8,      3,    1,    0.5,   0,   0},
    {6, 3, "shape 6",   "",   SLOT_tex_shape_6,  TEX,       1, 1,  -1.5,   2.1,    -0.75,  0.5,  1.5,  10.25, 0,   27.5},
    {8, 3, "shape 7",   "",   SLOT_tex_shape_7,  TEX,       1, 1,  1.5,    2.1,    -0.75,  0.5,  1.5,  10.25, 0,   27.5},
};

const ShapeModelData MODEL{ROWS, {}, {2, 2, 2}};

// The model-wide scale stretches every shape and offset; the shapes are tilted but not turned.
constexpr ShapeModelStyle STYLE{.turn = false, .scale = true};

}  // namespace

void qvl_Object_PTL_Ladder_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, MODEL);
}

void qvl_Object_PTL_Ladder_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_PTL_Ladder_Draw_0(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, STYLE);
}

// The same drawing in the collision stage; the room's drawing later covers it.
void qvl_Object_PTL_Ladder_Collision_5(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, STYLE);
}
