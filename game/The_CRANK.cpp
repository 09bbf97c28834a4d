// The_CRANK: the crank of the well quest, a handle, a bar and a cog. Taking it stops the player, sets
// haveCRANK, opens the finding dialogue and removes the crank; once taken, every later crank removes
// itself as it is created.
#include "lib/Props.h"

using namespace Game;

namespace {

constexpr ShapeRow ROWS[] = {
    // id type name     image texture variable background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {1, 3, "handle",   "",   SLOT_tex_handle,  98,        1, 0,  2,      -1.5,   0,      1,    2,    1,    0,   0},
    {2, 3, "bar",      "",   SLOT_tex_bar,     114,       1, 1,  0,      0,      0,      5,    1,    1,    0,   0},
    {3, 3, "cog",      "",   SLOT_tex_cog,     114,       1, 1,  -2,     1.5,    0,      1,    2,    1,    0,   0},
};

const ShapeModelData MODEL{ROWS, {}};

// Tilted about x around the middle of its own height and moved by its offsets, without a model scale.
constexpr ShapeModelStyle STYLE{.turn = false};

}  // namespace

void qvl_Object_The_CRANK_Create_0(CInstance* self, CInstance*)
{
    // A crank already taken goes at once; the create event still runs to its end.
    if (Equal(Global(GLOBAL_haveCRANK), 1)) Instance_Destroy(self);
    ShapeModel_Write(self, MODEL);
}

void qvl_Object_The_CRANK_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_The_CRANK_Draw_0(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, STYLE);
}

// The player takes the crank.
void qvl_Object_The_CRANK_Other_10(CInstance* self, CInstance* other)
{
    SetSlotOfAll(self, other, OBJ_obj_player, SLOT_canmove, 0);
    SetGlobal(GLOBAL_haveCRANK, 1);
    Instance_Create(0, 0, OBJ_Find_CRANK);
    Instance_Destroy(self);
}
