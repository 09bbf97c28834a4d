// BarrokModel: thirteen blocks standing on z = 0, head towards -y, with large blocks of mane around the
// head and a two-piece tail.
#include "BarrokModel.h"

namespace Game {

namespace {

// The modelling tool's paths of the three source images (carried in column 4, read by nothing).
constexpr const char* Face = "models/barrok/face.png";
constexpr const char* Mane = "models/barrok/mane.png";
constexpr const char* Coat = "models/barrok/coat.png";

// Background indices of the three images.
constexpr double FaceTex = 107, ManeTex = 108, CoatTex = 109;

constexpr ShapeRow Rows[] = {
    // id type name                          image texture variable                     background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot   yrot easing
    {6,  3, "pony neck",                     Coat, SLOT_tex_pony_neck,                  CoatTex, 1, 1,  0,     -2.5,   7,     1,    1,    1.5,  0,   0,     0,    0},
    {7,  3, "pony head",                     Face, SLOT_tex_pony_head,                  FaceTex, 1, 1,  0,     -4,     8.5,   4,    5,    4,    0,   0,     0,    0},
    {8,  3, "pony head hide other faces",    Coat, SLOT_tex_pony_head_hide_other_faces, CoatTex, 1, 1,  0,     -3.95,  8.45,  4.05, 5,    4.1,  0,   0,     0,    0},
    {1,  3, "pony front right leg",          Coat, SLOT_tex_pony_front_right_leg,       CoatTex, 1, 0, -1.25,   2.25,  0,     1.5,  1.5,  4,    0,   0,     0,    0},
    {2,  3, "pony front left leg",           Coat, SLOT_tex_pony_front_left_leg,        CoatTex, 1, 0,  1.25,   2.25,  0,     1.5,  1.5,  4,    0,   0,     0,    0},
    {3,  3, "pony back left leg",            Coat, SLOT_tex_pony_back_left_leg,         CoatTex, 1, 0,  1.25,  -2.25,  0,     1.5,  1.5,  4,    0,   0,     0,    0},
    {4,  3, "pony back right leg",           Coat, SLOT_tex_pony_back_right_leg,        CoatTex, 1, 0, -1.25,  -2.25,  0,     1.5,  1.5,  4,    0,   0,     0,    0},
    {5,  3, "pony body",                     Coat, SLOT_tex_pony_body,                  CoatTex, 1, 1,  0,      0,     4,     4,    6,    3,    0,   0,     0,    0},
    {18, 3, "pony hair 1",                   Mane, SLOT_tex_pony_hair_1,                ManeTex, 1, 1,  0.25,  -3.45,  11.05, 5,    6,    2,    0,   0,     0,    0},
    {19, 3, "pony hair 2",                   Mane, SLOT_tex_pony_hair_2,                ManeTex, 1, 1,  1.75,  -3.45,  8.05,  2,    6,    5,    0,   0,     0, 1024},
    {20, 3, "pony hair 3",                   Mane, SLOT_tex_pony_hair_3,                ManeTex, 1, 1,  0.25,  -1.4,   7.55,  5,    2,    5.5,  0,   0,     0,    0},
    {21, 3, "pony tail 1",                   Mane, SLOT_tex_pony_tail_1,                ManeTex, 1, 1,  0,      3.1,   6.4,   1,    5,    1,    0,   -22.5, 0,    0},
    {22, 3, "pony tail 2",                   Mane, SLOT_tex_pony_tail_2,                ManeTex, 1, 1,  0,      6.75,  3.35,  3,    3,    5,    0,   0,     0,    0},
};

}  // namespace

const ShapeModelData BarrokModel{Rows, {}};

}  // namespace Game
