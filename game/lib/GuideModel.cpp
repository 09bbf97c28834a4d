// GuideModel: the guide character's model: four legs, body, neck, a head with the face on its front, a
// horn, ten blocks of mane, six of tail and the mark, facing -y and standing on z = 0.
#include "GuideModel.h"

#include <algorithm>
#include <array>

#include "PonyRows.h"

namespace Game {

namespace {

// The modelling tool's paths of the six source images (carried in column 4, read by nothing).
constexpr const char* BODY = "models/guide/body.png";
constexpr const char* FACE = "models/guide/face.png";
constexpr const char* HAIR_1 = "models/guide/hair_1.png";
constexpr const char* HAIR_2 = "models/guide/hair_2.png";
constexpr const char* HAIR_3 = "models/guide/hair_3.png";
constexpr const char* MARK = "models/guide/mark.png";

// Background indices of the six images.
constexpr double BODY_TEX = 89, FACE_TEX = 85, HAIR_1_TEX = 86, HAIR_2_TEX = 87, HAIR_3_TEX = 88, MARK_TEX = 90;

// The horn, the common figure, then ten blocks of mane, six of tail and the mark.
constexpr auto ROWS = JoinedRows(std::to_array<ShapeRow>({
    // id type name                           image  texture variable                      background closed f11  xoffset yoffset zoffset xsize  ysize  zsize zrot xrot
    {24, 6, "pony horn",                      BODY,  SLOT_tex_pony_horn,                    BODY_TEX,  0, 1,     0,    -5.5,   11.6,   2,     2,     3,     0,  135},
}), PonyFigureRows(BODY, FACE, BODY_TEX, FACE_TEX), std::to_array<ShapeRow>({
    {12, 3, "pony hair 1",                    HAIR_1, SLOT_tex_pony_hair_1,                  HAIR_1_TEX, 1, 1,     0,    -3.5,   12.5,   2.8,   8.5,   1.5,   135, 0},
    {25, 3, "pony hair 5",                    HAIR_2, SLOT_tex_pony_hair_5,                  HAIR_2_TEX, 1, 1,     0,    -3.5,   12.55,  0.3,   11.35, 1.5,   135, 0},
    {26, 3, "pony hair 6",                    HAIR_3, SLOT_tex_pony_hair_6,                  HAIR_3_TEX, 1, 1,    -0.2,  -3.7,   12.55,  0.3,   11.35, 1.5,   135, 0},
    {13, 3, "pony hair 2",                    HAIR_1, SLOT_tex_pony_hair_2,                  HAIR_1_TEX, 1, 1,     3,    -6.5,   12.5,   2,     2,     1.5,   0,  0},
    {14, 3, "pony hair 3",                    HAIR_1, SLOT_tex_pony_hair_3,                  HAIR_1_TEX, 1, 1,    -3,    -0.5,   7.5,    2,     2,     6.5,   0,  0},
    {27, 3, "pony hair 7",                    HAIR_2, SLOT_tex_pony_hair_7,                  HAIR_2_TEX, 1, 1,    -3,     0.3,   7.55,   2.05,  0.3,   6.4,   0,  0},
    {28, 3, "pony hair 8",                    HAIR_3, SLOT_tex_pony_hair_8,                  HAIR_3_TEX, 1, 1,    -3,     0,     7.55,   2.05,  0.3,   6.4,   0,  0},
    {17, 3, "pony hair 4",                    HAIR_1, SLOT_tex_pony_hair_4,                  HAIR_1_TEX, 1, 1,    -3,    -2,     7.5,    2,     1,     2,     0,  0},
    {29, 3, "pony hair 9",                    HAIR_2, SLOT_tex_pony_hair_9,                  HAIR_2_TEX, 1, 1,    -3,    -1.15,  7.55,   2.05,  2.75,  0.3,   0,  0},
    {30, 3, "pony hair 10",                   HAIR_3, SLOT_tex_pony_hair_10,                 HAIR_3_TEX, 1, 1,    -3,    -1.15,  7.85,   2.05,  2.75,  0.3,   0,  0},
    {18, 3, "pony tail 1",                    HAIR_1, SLOT_tex_pony_tail_1,                  HAIR_1_TEX, 1, 1,     0,     4.3,   5.85,   2,     4,     2,     0,  -22.5},
    {20, 3, "pony tail 3",                    HAIR_2, SLOT_tex_pony_tail_3,                  HAIR_2_TEX, 1, 1,     0,     4.3,   6.7,    2.05,  5.3,   0.3,   0,  -22.5},
    {21, 3, "pony tail 4",                    HAIR_3, SLOT_tex_pony_tail_4,                  HAIR_3_TEX, 1, 1,     0,     4.3,   6.4,    2.05,  5.3,   0.3,   0,  -22.5},
    {19, 3, "pony tail 2",                    HAIR_1, SLOT_tex_pony_tail_2,                  HAIR_1_TEX, 1, 1,     0,     6.75,  1.55,   2,     2,     7,     0,  0},
    {22, 3, "pony tail 5",                    HAIR_2, SLOT_tex_pony_tail_5,                  HAIR_2_TEX, 1, 1,     0,     6.75,  1.5,    2.05,  0.3,   6.45,  0,  0},
    {23, 3, "pony tail 6",                    HAIR_3, SLOT_tex_pony_tail_6,                  HAIR_3_TEX, 1, 1,     0,     6.45,  1.5,    2.05,  0.3,   6.45,  0,  0},
    {31, 3, "pony cutie mark",                MARK,  SLOT_tex_pony_cutie_mark,              MARK_TEX,  1, 1,     0,    -2.3,   5.05,   1.5,   1.5,   1.5,   0,  0},
}));

// The standing figure's form: the mark is a slab across the body towards the tail, showing on both
// flanks instead of on the chest.
constexpr auto MARK_VARIANT_ROWS = [] {
    std::array<ShapeRow, std::size(ROWS)> rows{};
    std::copy(std::begin(ROWS), std::end(ROWS), rows.begin());
    rows.back().yoffset = 1.75;
    rows.back().xsize = 4.05;
    return rows;
}();

}  // namespace

const ShapeModelData GUIDE_MODEL{ROWS, {}};
const ShapeModelData GUIDE_MODEL_MARK_VARIANT{MARK_VARIANT_ROWS, {}};

}  // namespace Game
