// Props: the shared draw and touch of the prop objects, and the table model that three of them carry.
#include "Props.h"

namespace Game {

namespace {

constexpr double Wood = 72, Cup = 103, Plate = 112, Food = 101;

// Rows 1 .. 5 are the bare table, 6 and 7 the cup and the plate, 8 the food.
constexpr ShapeRow TableRows[] = {
    // id type name       image texture variable  background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {1, 3, "shape 1",    "",   SLOT_tex_shape_1,  Wood,      1, 0,  0,      0,      3,      10,   5,    1,    0,   0},
    {2, 3, "shape 2",    "",   SLOT_tex_shape_2,  Wood,      1, 1,  4.5,    2,      0,      1,    1,    3,    0,   0},
    {3, 3, "shape 3",    "",   SLOT_tex_shape_3,  Wood,      1, 1,  -4.5,   2,      0,      1,    1,    3,    0,   0},
    {4, 3, "shape 4",    "",   SLOT_tex_shape_4,  Wood,      1, 1,  -4.5,   -2,     0,      1,    1,    3,    0,   0},
    {5, 3, "shape 5",    "",   SLOT_tex_shape_5,  Wood,      1, 1,  4.5,    -2,     0,      1,    1,    3,    0,   0},
    {6, 4, "Cup",        "",   SLOT_tex_Cup,      Cup,       1, 1,  2.6,    0,      4,      0.5,  0.5,  0.75, 0,   0},
    {7, 4, "plate",      "",   SLOT_tex_plate,    Plate,     1, 1,  -2.65,  0,      4,      2,    2,    0.06, 0,   0},
    {8, 5, "food",       "",   SLOT_tex_food,     Food,      1, 1,  -2.65,  0,      3.55,   1,    1,    1,    0,   0},
};

constexpr std::span<const ShapeRow> AllTableRows{TableRows};

}  // namespace

const ShapeModelData EmptyTableModel{AllTableRows.first(5), {}, {2, 2, 2}};
const ShapeModelData EatenTableModel{AllTableRows.first(7), {}, {2, 2, 2}};
const ShapeModelData LaidTableModel{AllTableRows, {}, {2, 2, 2}};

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
