// MirratheModel: the forest character's model: 28 blocks standing on z = 0, head towards -y: legs of
// three pieces each, a body with a thin second piece on its back, two earrings, four blocks of hair,
// four of tail and the mark. No part is turned or tilted.
#include "MirratheModel.h"

namespace Game {

namespace {

// The modelling tool's paths of the five source images (carried in column 4, read by nothing).
constexpr const char* Face = "models/forest/face.png";
constexpr const char* Coat = "models/forest/coat.png";
constexpr const char* Hair = "models/forest/hair.png";
constexpr const char* Mark = "models/forest/mark.png";
constexpr const char* Trim = "models/forest/trim.png";

// Background indices of the five images.
constexpr double FaceTex = 113, CoatTex = 114, HairTex = 115, MarkTex = 116, TrimTex = 117;

constexpr ShapeRow Rows[] = {
    // id type name                          image texture variable                     background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {6,  3, "pony neck",                     Trim, SLOT_tex_pony_neck,                  TrimTex, 1, 1,  0,     -2.5,   7,     1.5,  1.5,  1.5,  0,   0},
    {7,  3, "pony head",                     Face, SLOT_tex_pony_head,                  FaceTex, 1, 1,  0,     -4,     8.5,   4,    5,    4,    0,   0},
    {8,  3, "pony head hide other faces",    Coat, SLOT_tex_pony_head_hide_other_faces, CoatTex, 1, 1,  0,     -3.95,  8.45,  4.05, 5,    4.1,  0,   0},
    {1,  3, "pony front right leg",          Coat, SLOT_tex_pony_front_right_leg,       CoatTex, 1, 0, -1.25,   2.25,  0,     1.5,  1.5,  4,    0,   0},
    {29, 3, "pony front right leg 1",        Hair, SLOT_tex_pony_front_right_leg_1,     HairTex, 1, 0, -1.25,   2.25,  0,     1.55, 1.55, 1,    0,   0},
    {30, 3, "pony front right leg 2",        Hair, SLOT_tex_pony_front_right_leg_2,     HairTex, 1, 0, -1.25,   2.25,  2,     1.55, 1.55, 1,    0,   0},
    {2,  3, "pony front left leg",           Coat, SLOT_tex_pony_front_left_leg,        CoatTex, 1, 0,  1.25,   2.25,  0,     1.5,  1.5,  4,    0,   0},
    {33, 3, "pony front left leg 1",         Hair, SLOT_tex_pony_front_left_leg_1,      HairTex, 1, 0,  1.25,   2.25,  0,     1.55, 1.55, 1,    0,   0},
    {34, 3, "pony front left leg 2",         Hair, SLOT_tex_pony_front_left_leg_2,      HairTex, 1, 0,  1.25,   2.25,  2,     1.55, 1.55, 1,    0,   0},
    {3,  3, "pony back left leg",            Coat, SLOT_tex_pony_back_left_leg,         CoatTex, 1, 0,  1.25,  -2.25,  0,     1.5,  1.5,  4,    0,   0},
    {31, 3, "pony back left leg 1",          Hair, SLOT_tex_pony_back_left_leg_1,       HairTex, 1, 0,  1.25,  -2.25,  0,     1.55, 1.55, 1,    0,   0},
    {32, 3, "pony back left leg 2",          Hair, SLOT_tex_pony_back_left_leg_2,       HairTex, 1, 0,  1.25,  -2.25,  2,     1.55, 1.55, 1,    0,   0},
    {5,  3, "pony body",                     Coat, SLOT_tex_pony_body,                  CoatTex, 1, 1,  0,      0,     4,     4,    6,    3,    0,   0},
    {4,  3, "pony back right leg",           Coat, SLOT_tex_pony_back_right_leg,        CoatTex, 1, 0, -1.25,  -2.25,  0,     1.5,  1.5,  4,    0,   0},
    {35, 3, "pony back right leg 1",         Hair, SLOT_tex_pony_back_right_leg_1,      HairTex, 1, 0, -1.25,  -2.25,  0,     1.55, 1.55, 1,    0,   0},
    {36, 3, "pony back right leg 2",         Trim, SLOT_tex_pony_back_right_leg_2,      TrimTex, 1, 0, -1.25,  -2.25,  1,     1.55, 1.55, 2,    0,   0},
    {37, 3, "pony earring 1",                Trim, SLOT_tex_pony_earring_1,             TrimTex, 1, 1, -2.5,   -4.5,   10,    1,    2,    2,    0,   0},
    {38, 3, "pony earring 2",                Trim, SLOT_tex_pony_earring_2,             TrimTex, 1, 1,  2.5,   -4.5,   10,    1,    2,    2,    0,   0},
    {28, 3, "pony body 1",                   Hair, SLOT_tex_pony_body_1,                HairTex, 1, 1,  0,      0,     6.95,  3,    6,    0.1,  0,   0},
    {18, 3, "pony hair 1",                   Hair, SLOT_tex_pony_hair_1,                HairTex, 1, 1,  0.25,  -3,     9,     2,    6,    4.9,  0,   0},
    {25, 3, "pony hair 2",                   Coat, SLOT_tex_pony_hair_2,                CoatTex, 1, 1,  0.25,  -5.35,  12.55, 2.05, 1.4,  1.4,  0,   0},
    {26, 3, "pony hair 3",                   Coat, SLOT_tex_pony_hair_3,                CoatTex, 1, 1,  0.25,  -0.7,   12.55, 2.05, 1.5,  1.4,  0,   0},
    {27, 3, "pony hair 4",                   Coat, SLOT_tex_pony_hair_4,                CoatTex, 1, 1,  0.25,  -0.7,   8.95,  2.05, 1.5,  1.4,  0,   0},
    {21, 3, "pony tail 1",                   Coat, SLOT_tex_pony_tail_1,                CoatTex, 1, 1,  0,      4.1,   6,     1,    2.3,  1,    0,   0},
    {24, 3, "pony tail 4",                   Hair, SLOT_tex_pony_tail_4,                HairTex, 1, 1,  0,      4.1,   5.95,  1.05, 0.75, 1.1,  0,   0},
    {23, 3, "pony tail 3",                   Coat, SLOT_tex_pony_tail_3,                CoatTex, 1, 1,  0,      6.75,  1.1,   1.05, 1,    5.95, 0,   0},
    {22, 3, "pony tail 2",                   Hair, SLOT_tex_pony_tail_2,                HairTex, 1, 1,  0,      6.75,  1,     1,    3,    6,    0,   0},
    {39, 3, "pony cutie mark",               Mark, SLOT_tex_pony_cutie_mark,            MarkTex, 1, 1,  0,     -2.05,  4.25,  2,    2,    2,    0,   0},
};

}  // namespace

const ShapeModelData MirratheModel{Rows, {}};

}  // namespace Game
