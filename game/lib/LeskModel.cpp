// LeskModel: Lesk lying on the ground: fourteen blocks, her legs folded flat under the body by a quarter
// turn about x, neck and head raised over the body's -y end, the tail curled beside her.
#include "LeskModel.h"

namespace Game {

namespace {

// The modelling tool's paths of the three source images (carried in column 4, read by nothing).
constexpr const char* FACE = "models/lesk/face.png";
constexpr const char* MANE = "models/lesk/mane.png";
constexpr const char* COAT = "models/lesk/coat.png";

// Background indices of the three images.
constexpr double FACE_TEX = 91, MANE_TEX = 92, COAT_TEX = 93;

constexpr ShapeRow ROWS[] = {
    // id type name                          image texture variable                     background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot   yrot easing
    {6,  3, "pony neck",                     COAT, SLOT_tex_pony_neck,                  COAT_TEX, 1, 1,  0,     -2.5,   4.5,   1,    1,    1.5,  0,   0,     0, 0},
    {7,  3, "pony head",                     FACE, SLOT_tex_pony_head,                  FACE_TEX, 1, 1,  0,     -3.5,   6,     4,    4,    4,    0,   0,     0, 0},
    {8,  3, "pony head hide other faces",    COAT, SLOT_tex_pony_head_hide_other_faces, COAT_TEX, 1, 1,  0,     -3.45,  5.95,  4.05, 4,    4.1,  0,   0,     0, 0},
    {1,  3, "pony front right leg",          COAT, SLOT_tex_pony_front_right_leg,       COAT_TEX, 1, 0, -1.25,   1.65, -0.6,   1.5,  1.5,  2.7,  0,   90,    0, 0},
    {2,  3, "pony front left leg",           COAT, SLOT_tex_pony_front_left_leg,        COAT_TEX, 1, 0,  1.25,   1.65, -0.6,   1.5,  1.5,  2.7,  0,   90,    0, 0},
    {3,  3, "pony back left leg",            COAT, SLOT_tex_pony_back_left_leg,         COAT_TEX, 1, 0,  1.25,  -2.25, -1.25,  1.5,  1.5,  4,    0,   90,    0, 0},
    {4,  3, "pony back right leg",           COAT, SLOT_tex_pony_back_right_leg,        COAT_TEX, 1, 0, -1.25,  -2.25, -1.25,  1.5,  1.5,  4,    0,   90,    0, 0},
    {5,  3, "pony body",                     COAT, SLOT_tex_pony_body,                  COAT_TEX, 1, 1,  0,      0,     1.5,   4,    6,    3,    0,   0,     0, 0},
    {12, 3, "pony hair 1",                   MANE, SLOT_tex_pony_hair_1,                MANE_TEX, 1, 1,  0,     -3.5,   10,    2.8,  8.5,  1.5,  135, 0,     0, 0},
    {13, 3, "pony hair 2",                   MANE, SLOT_tex_pony_hair_2,                MANE_TEX, 1, 1,  3,     -6.5,   5,     2,    2,    6.5,  0,   0,     0, 0},
    {14, 3, "pony hair 3",                   MANE, SLOT_tex_pony_hair_3,                MANE_TEX, 1, 1, -3,     -0.5,   5,     2,    2,    6.5,  0,   0,     0, 0},
    {15, 3, "pony tail 1",                   MANE, SLOT_tex_pony_tail_1,                MANE_TEX, 1, 1,  1.1,    3.6,   1.65,  2,    5,    2,    45,  22.5,  0, 0},
    {16, 3, "pony tail 2",                   MANE, SLOT_tex_pony_tail_2,                MANE_TEX, 1, 1,  3,      3.65,  0.65,  2,    5,    2,    -45, -22.5, -22.5, 0},
    {17, 3, "pony tail 3",                   MANE, SLOT_tex_pony_tail_3,                MANE_TEX, 1, 1,  4.3,   -0.25,  0,     2,    5.5,  2,    0,   0,     0, 0},
};

}  // namespace

const ShapeModelData LESK_MODEL{ROWS, {}};

void LeskModel_Draw(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), {.pivot = ShapePivot::xy});
}

}  // namespace Game
