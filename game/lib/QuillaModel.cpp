// QuillaModel: Quilla's model: neck, a head with the face on its front and a cover block around it,
// four legs, body, nine blocks of mane, six of tail and the mark, facing -y and standing on z = 0.
#include "QuillaModel.h"

#include <algorithm>
#include <array>

#include "PonyRows.h"

namespace Game {

namespace {

// The modelling tool's paths of the five source images (carried in column 4, read by nothing).
constexpr const char* FACE = "models/quilla/face.png";
constexpr const char* HAIR_1 = "models/quilla/hair_1.png";
constexpr const char* HAIR_2 = "models/quilla/hair_2.png";
constexpr const char* BODY = "models/quilla/body.png";
constexpr const char* MARK = "models/quilla/mark.png";

// Background indices of the five images.
constexpr double FACE_TEX = 80, HAIR_1_TEX = 81, HAIR_2_TEX = 82, BODY_TEX = 83, MARK_TEX = 84;

// The common figure, then nine blocks of mane, six of tail and the mark.
constexpr auto ROWS = JoinedRows(PonyFigureRows(BODY, FACE, BODY_TEX, FACE_TEX), std::to_array<ShapeRow>({
    // id type name                           image  texture variable                      background closed f11  xoffset yoffset zoffset xsize  ysize  zsize zrot xrot yrot
    {12, 3, "pony hair 1",                    HAIR_1, SLOT_tex_pony_hair_1,                  HAIR_1_TEX, 1, 1,     0,    -3.5,   12.5,   2.8,   8.5,   1.5,   135, 0, 0},
    {20, 3, "pony hair 5",                    HAIR_2, SLOT_tex_pony_hair_5,                  HAIR_2_TEX, 1, 1,     0,    -3.5,   12.5,   2.85,  8.5,   1.25,  135, 0, 0},
    {19, 3, "pony hair 4",                    HAIR_2, SLOT_tex_pony_hair_4,                  HAIR_2_TEX, 1, 1,     0,    -3.5,   12.55,  1.25,  10.05, 1.5,   135, 0, 0},
    {13, 3, "pony hair 2",                    HAIR_1, SLOT_tex_pony_hair_2,                  HAIR_1_TEX, 1, 1,     3,    -6.5,   7.5,    2,     2,     6.5,   0,   0, 0},
    {21, 3, "pony hair 6",                    HAIR_2, SLOT_tex_pony_hair_6,                  HAIR_2_TEX, 1, 1,     3,    -6.5,   7.45,   1.25,  2.05,  6.6,   0,   0, 0},
    {22, 3, "pony hair 7",                    HAIR_2, SLOT_tex_pony_hair_7,                  HAIR_2_TEX, 1, 1,     3,    -6.5,   7.45,   1.25,  2.05,  6.65,  90,  0, 0},
    {14, 3, "pony hair 3",                    HAIR_1, SLOT_tex_pony_hair_3,                  HAIR_1_TEX, 1, 1,    -3,    -0.5,   7.5,    2,     2,     6.5,   0,   0, 0},
    {23, 3, "pony hair 8",                    HAIR_2, SLOT_tex_pony_hair_8,                  HAIR_2_TEX, 1, 1,    -3,    -0.5,   7.45,   1.25,  2.05,  6.6,   0,   0, 0},
    {24, 3, "pony hair 9",                    HAIR_2, SLOT_tex_pony_hair_9,                  HAIR_2_TEX, 1, 1,    -3,    -0.5,   7.45,   1.25,  2.05,  6.6,   90,  0, 0},
    {17, 3, "pony tail 1",                    HAIR_1, SLOT_tex_pony_tail_1,                  HAIR_1_TEX, 1, 1,     0,     4.5,   5.5,    1.5,   3,     1.5,   0,   0, 0},
    {25, 3, "pony tail 3",                    HAIR_2, SLOT_tex_pony_tail_3,                  HAIR_2_TEX, 1, 1,     0,     4.5,   5.5,    0.75,  3.05,  1.55,  0,   0, 0},
    {26, 3, "pony tail 4",                    HAIR_2, SLOT_tex_pony_tail_4,                  HAIR_2_TEX, 1, 1,     0,     4.5,   5.5,    0.75,  3.05,  1.55,  0,   0, 90},
    {18, 3, "pony tail 2",                    HAIR_1, SLOT_tex_pony_tail_2,                  HAIR_1_TEX, 1, 1,     0,     5.1,   1.35,   2,     2,     5,     0,   0, 0},
    {27, 3, "pony tail 5",                    HAIR_2, SLOT_tex_pony_tail_5,                  HAIR_2_TEX, 1, 1,     0,     5.1,   1.3,    1,     2.05,  5.1,   0,   0, 0},
    {28, 3, "pony tail 6",                    HAIR_2, SLOT_tex_pony_tail_6,                  HAIR_2_TEX, 1, 1,     0,     5.1,   1.3,    1,     2.05,  5.1,   90,  0, 0},
    {29, 3, "pony cutie mark",                MARK,  SLOT_tex_pony_cutie_mark,              MARK_TEX,  1, 1,     0,    -2.3,   5.05,   1.5,   1.5,   1.5,   0,   0, 0},
}));

// The idle placement's eighteen cells: the mane and tail pieces flush with their neighbours, the mark a
// slab across the body towards the tail. Indices are the model's rows, 1 .. 24.
constexpr auto IDLE_ROWS = [] {
    std::array<ShapeRow, std::size(ROWS)> rows{};
    std::copy(std::begin(ROWS), std::end(ROWS), rows.begin());
    auto row = [&rows](int r) -> ShapeRow& { return rows[static_cast<size_t>(r - 1)]; };
    row(11).zoffset = 12.5, row(11).zsize = 1.55;   // hair 4
    row(13).zoffset = 7.5, row(13).zsize = 6.5;     // hair 6
    row(14).zoffset = 7.5, row(14).zsize = 6.55;    // hair 7
    row(16).zoffset = 7.5, row(16).zsize = 6.5;     // hair 8
    row(17).zoffset = 7.5, row(17).zsize = 6.5;     // hair 9
    row(19).ysize = 3;                              // tail 3
    row(20).ysize = 3;                              // tail 4
    row(22).zoffset = 1.35, row(22).zsize = 5;      // tail 5
    row(23).zoffset = 1.35, row(23).zsize = 5;      // tail 6
    row(24).yoffset = 1.75, row(24).xsize = 4.05;   // the mark
    return rows;
}();

}  // namespace

const ShapeModelData QUILLA_MODEL{ROWS, {}};
const ShapeModelData QUILLA_IDLE_MODEL{IDLE_ROWS, {}};

}  // namespace Game
