// FillyModel: sixteen blocks standing on z = 0, head towards -y, tail towards +y, with a bow of two
// blocks on the mane.
#include "FillyModel.h"

#include "PonyRows.h"

namespace Game {

namespace {

constexpr const char* COAT = "models/player/coat.png";
constexpr const char* FACE = "models/player/face.png";
constexpr const char* MANE = "models/player/mane.png";
constexpr const char* BOW = "models/player/bow.png";
constexpr double COAT_TEX = 78, FACE_TEX = 76, MANE_TEX = 77, BOW_TEX = 79;

// The smaller figure, then three blocks of mane, three of tail and the bow.
constexpr auto ROWS = JoinedRows(SmallFigureRows(COAT, FACE, COAT_TEX, FACE_TEX), std::to_array<ShapeRow>({
    // id type name                          image texture variable                     background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {12, 3, "pony hair 1",                   MANE, SLOT_tex_pony_hair_1,                MANE_TEX, 1, 1,  0,     -3.5,   11.5,  2.8,  8.5,  1.5,  135, 0},
    {13, 3, "pony hair 2",                   MANE, SLOT_tex_pony_hair_2,                MANE_TEX, 1, 1,  3,     -6.5,   6.5,   2,    2,    6.5,  0,   0},
    {14, 3, "pony hair 3",                   MANE, SLOT_tex_pony_hair_3,                MANE_TEX, 1, 1, -3,     -0.5,   6.5,   2,    2,    6.5,  0,   0},
    {17, 3, "pony tail 1",                   MANE, SLOT_tex_pony_tail_1,                MANE_TEX, 1, 1,  0,      3.55,  6.05,  1,    2.5,  1,    0,   -45},
    {18, 3, "pony tail 2",                   MANE, SLOT_tex_pony_tail_2,                MANE_TEX, 1, 1,  0,      6.1,   5.75,  2,    4,    2,    0,   0},
    {19, 3, "pony tail 3",                   MANE, SLOT_tex_pony_tail_3,                MANE_TEX, 1, 1,  0,      7.1,   0.75,  2,    2,    5,    0,   0},
    {20, 3, "pony bow 1",                    BOW,  SLOT_tex_pony_bow_1,                 BOW_TEX,  1, 1, -0.3,    1,     11.05, 4,    2,    3,    -35, -22.5},
    {21, 3, "pony bow 2",                    BOW,  SLOT_tex_pony_bow_2,                 BOW_TEX,  1, 1, -1.85,   1,     11.05, 4,    2,    3,    35,  -22.5},
}));

}  // namespace

const ShapeModelData FILLY_MODEL{ROWS, {}};

}  // namespace Game
