// Props: the shared draw and touch of the prop objects, and the table model that three of them carry.
#include "Props.h"

namespace Game {

namespace {

constexpr double WOOD = 72, CUP = 103, PLATE = 112, FOOD = 101;

// Rows 1 .. 5 are the bare table, 6 and 7 the cup and the plate, 8 the food.
constexpr ShapeRow TABLE_ROWS[] = {
    // id type name       image texture variable  background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {1, 3, "shape 1",    "",   SLOT_tex_shape_1,  WOOD,      1, 0,  0,      0,      3,      10,   5,    1,    0,   0},
    {2, 3, "shape 2",    "",   SLOT_tex_shape_2,  WOOD,      1, 1,  4.5,    2,      0,      1,    1,    3,    0,   0},
    {3, 3, "shape 3",    "",   SLOT_tex_shape_3,  WOOD,      1, 1,  -4.5,   2,      0,      1,    1,    3,    0,   0},
    {4, 3, "shape 4",    "",   SLOT_tex_shape_4,  WOOD,      1, 1,  -4.5,   -2,     0,      1,    1,    3,    0,   0},
    {5, 3, "shape 5",    "",   SLOT_tex_shape_5,  WOOD,      1, 1,  4.5,    -2,     0,      1,    1,    3,    0,   0},
    {6, 4, "Cup",        "",   SLOT_tex_Cup,      CUP,       1, 1,  2.6,    0,      4,      0.5,  0.5,  0.75, 0,   0},
    {7, 4, "plate",      "",   SLOT_tex_plate,    PLATE,     1, 1,  -2.65,  0,      4,      2,    2,    0.06, 0,   0},
    {8, 5, "food",       "",   SLOT_tex_food,     FOOD,      1, 1,  -2.65,  0,      3.55,   1,    1,    1,    0,   0},
};

constexpr std::span<const ShapeRow> ALL_TABLE_ROWS{TABLE_ROWS};

}  // namespace

const ShapeModelData EMPTY_TABLE_MODEL{ALL_TABLE_ROWS.first(5), {}, {2, 2, 2}};
const ShapeModelData EATEN_TABLE_MODEL{ALL_TABLE_ROWS.first(7), {}, {2, 2, 2}};
const ShapeModelData LAID_TABLE_MODEL{ALL_TABLE_ROWS, {}, {2, 2, 2}};

void Prop_Draw(CInstance* self, CInstance* other, ShapeModelStyle style)
{
    ShapeModelRenderer(self, other, Var(self, VAR_direction), style);
}

void Prop_StopVoiceLine(CInstance* self, CInstance* other)
{
    if (Call(self, other, BI_audio_is_playing, {SND_snd_voice_45}) > 0.5) {
        Call(self, other, BI_audio_stop_sound, {SND_snd_voice_45});
    }
}

}  // namespace Game
