// MirratheModel: the forest character's model: 28 blocks standing on z = 0, head towards -y: legs of
// three pieces each, a body with a thin second piece on its back, two earrings, four blocks of hair,
// four of tail and the mark. No part is turned or tilted.
#include "MirratheModel.h"

namespace Game {

namespace {

// The modelling tool's paths of the five source images (carried in column 4, read by nothing).
constexpr const char* FACE = "models/forest/face.png";
// Used for the legs and body and also for the shell around the head. The shell sits 0.05 further
// back than the head and is slightly larger in x and z: it spans y -6.45 to -1.45 against the
// head's -6.5 to -1.5, so the face picture stays visible at the front while the shell covers the
// other sides.
constexpr const char* COAT = "models/forest/coat.png";
// Forms the bands on the legs, which are 1.55 wide around legs of 1.5 and so stand 0.025 proud on
// each side. It also forms the thin piece on the back, from z 6.95 to 7.05, which straddles the
// body's top at 7.
constexpr const char* HAIR = "models/forest/hair.png";
// Used by one block, mostly sunk into the body: it spans y -3.05 to -1.05 while the body's front
// is at -3, so just 0.05 shows, on the chest.
constexpr const char* MARK = "models/forest/mark.png";
// Besides the neck and earrings, this covers the back right leg from z 1 to 3, directly above that
// leg's band at 0 to 1. The other three legs have a second band at 2 to 3 instead, with coat
// showing between.
constexpr const char* TRIM = "models/forest/trim.png";

// Background indices of the five images.
constexpr double FACE_TEX = 113, COAT_TEX = 114, HAIR_TEX = 115, MARK_TEX = 116, TRIM_TEX = 117;

// xoffset and yoffset give a block's centre and zoffset its underside, so heights stack: legs 0 to
// 4, body 4 to 7, neck 7 to 8.5, head from 8.5. Blocks laid over others differ from them by a few
// hundredths in size or offset; with equal faces the two textures would flicker against each
// other, so keep that margin when resizing either one. The ids are distinct but neither
// consecutive nor in row order. The columns after xrot are left out and take their defaults.
constexpr ShapeRow ROWS[] = {
    // id type name                          image texture variable                     background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {6,  3, "pony neck",                     TRIM, SLOT_tex_pony_neck,                  TRIM_TEX, 1, 1,  0,     -2.5,   7,     1.5,  1.5,  1.5,  0,   0},
    {7,  3, "pony head",                     FACE, SLOT_tex_pony_head,                  FACE_TEX, 1, 1,  0,     -4,     8.5,   4,    5,    4,    0,   0},
    {8,  3, "pony head hide other faces",    COAT, SLOT_tex_pony_head_hide_other_faces, COAT_TEX, 1, 1,  0,     -3.95,  8.45,  4.05, 5,    4.1,  0,   0},
    {1,  3, "pony front right leg",          COAT, SLOT_tex_pony_front_right_leg,       COAT_TEX, 1, 0, -1.25,   2.25,  0,     1.5,  1.5,  4,    0,   0},
    {29, 3, "pony front right leg 1",        HAIR, SLOT_tex_pony_front_right_leg_1,     HAIR_TEX, 1, 0, -1.25,   2.25,  0,     1.55, 1.55, 1,    0,   0},
    {30, 3, "pony front right leg 2",        HAIR, SLOT_tex_pony_front_right_leg_2,     HAIR_TEX, 1, 0, -1.25,   2.25,  2,     1.55, 1.55, 1,    0,   0},
    {2,  3, "pony front left leg",           COAT, SLOT_tex_pony_front_left_leg,        COAT_TEX, 1, 0,  1.25,   2.25,  0,     1.5,  1.5,  4,    0,   0},
    {33, 3, "pony front left leg 1",         HAIR, SLOT_tex_pony_front_left_leg_1,      HAIR_TEX, 1, 0,  1.25,   2.25,  0,     1.55, 1.55, 1,    0,   0},
    {34, 3, "pony front left leg 2",         HAIR, SLOT_tex_pony_front_left_leg_2,      HAIR_TEX, 1, 0,  1.25,   2.25,  2,     1.55, 1.55, 1,    0,   0},
    {3,  3, "pony back left leg",            COAT, SLOT_tex_pony_back_left_leg,         COAT_TEX, 1, 0,  1.25,  -2.25,  0,     1.5,  1.5,  4,    0,   0},
    {31, 3, "pony back left leg 1",          HAIR, SLOT_tex_pony_back_left_leg_1,       HAIR_TEX, 1, 0,  1.25,  -2.25,  0,     1.55, 1.55, 1,    0,   0},
    {32, 3, "pony back left leg 2",          HAIR, SLOT_tex_pony_back_left_leg_2,       HAIR_TEX, 1, 0,  1.25,  -2.25,  2,     1.55, 1.55, 1,    0,   0},
    {5,  3, "pony body",                     COAT, SLOT_tex_pony_body,                  COAT_TEX, 1, 1,  0,      0,     4,     4,    6,    3,    0,   0},
    {4,  3, "pony back right leg",           COAT, SLOT_tex_pony_back_right_leg,        COAT_TEX, 1, 0, -1.25,  -2.25,  0,     1.5,  1.5,  4,    0,   0},
    {35, 3, "pony back right leg 1",         HAIR, SLOT_tex_pony_back_right_leg_1,      HAIR_TEX, 1, 0, -1.25,  -2.25,  0,     1.55, 1.55, 1,    0,   0},
    {36, 3, "pony back right leg 2",         TRIM, SLOT_tex_pony_back_right_leg_2,      TRIM_TEX, 1, 0, -1.25,  -2.25,  1,     1.55, 1.55, 2,    0,   0},
    {37, 3, "pony earring 1",                TRIM, SLOT_tex_pony_earring_1,             TRIM_TEX, 1, 1, -2.5,   -4.5,   10,    1,    2,    2,    0,   0},
    {38, 3, "pony earring 2",                TRIM, SLOT_tex_pony_earring_2,             TRIM_TEX, 1, 1,  2.5,   -4.5,   10,    1,    2,    2,    0,   0},
    {28, 3, "pony body 1",                   HAIR, SLOT_tex_pony_body_1,                HAIR_TEX, 1, 1,  0,      0,     6.95,  3,    6,    0.1,  0,   0},
    {18, 3, "pony hair 1",                   HAIR, SLOT_tex_pony_hair_1,                HAIR_TEX, 1, 1,  0.25,  -3,     9,     2,    6,    4.9,  0,   0},
    {25, 3, "pony hair 2",                   COAT, SLOT_tex_pony_hair_2,                COAT_TEX, 1, 1,  0.25,  -5.35,  12.55, 2.05, 1.4,  1.4,  0,   0},
    {26, 3, "pony hair 3",                   COAT, SLOT_tex_pony_hair_3,                COAT_TEX, 1, 1,  0.25,  -0.7,   12.55, 2.05, 1.5,  1.4,  0,   0},
    {27, 3, "pony hair 4",                   COAT, SLOT_tex_pony_hair_4,                COAT_TEX, 1, 1,  0.25,  -0.7,   8.95,  2.05, 1.5,  1.4,  0,   0},
    {21, 3, "pony tail 1",                   COAT, SLOT_tex_pony_tail_1,                COAT_TEX, 1, 1,  0,      4.1,   6,     1,    2.3,  1,    0,   0},
    {24, 3, "pony tail 4",                   HAIR, SLOT_tex_pony_tail_4,                HAIR_TEX, 1, 1,  0,      4.1,   5.95,  1.05, 0.75, 1.1,  0,   0},
    {23, 3, "pony tail 3",                   COAT, SLOT_tex_pony_tail_3,                COAT_TEX, 1, 1,  0,      6.75,  1.1,   1.05, 1,    5.95, 0,   0},
    {22, 3, "pony tail 2",                   HAIR, SLOT_tex_pony_tail_2,                HAIR_TEX, 1, 1,  0,      6.75,  1,     1,    3,    6,    0,   0},
    {39, 3, "pony cutie mark",               MARK, SLOT_tex_pony_cutie_mark,            MARK_TEX, 1, 1,  0,     -2.05,  4.25,  2,    2,    2,    0,   0},
};

}  // namespace

// A const object at namespace scope is private to its source file by default; the extern
// declaration in the included header is what lets the create events link to this one.
const ShapeModelData MIRRATHE_MODEL{ROWS, {}};

}  // namespace Game
