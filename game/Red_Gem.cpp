// Red_Gem: the red gem, an open seven-sided cone flipped to stand point up. Taking it stops the player,
// sets havegem, opens the finding dialogue and removes the gem; once taken, every later gem removes
// itself at the end of its create event.
#include "lib/Props.h"

using namespace Game;

namespace {

constexpr ShapeRow ROWS[] = {
    // id type name     image                 texture variable   background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot
    {1, 6, "shape 1",  "textures\\gem1.bmp", SLOT_tex_shape_1,  111,       0, 0,  0,      0,      0,      5,    5,    3.5,  0,   180},
};

const ShapeModelData MODEL{ROWS, {.steps = 7}, {3, 3, 3}};

// Scaled three times and flipped about x around the middle of its scaled height; no offset.
constexpr ShapeModelStyle STYLE{.turn = false, .scale = true, .offsets = 0};

}  // namespace

void qvl_Object_Red_Gem_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, MODEL);
    if (Equal(Global(GLOBAL_havegem), 1)) Instance_Destroy(self);
}

void qvl_Object_Red_Gem_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

void qvl_Object_Red_Gem_Draw_0(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, STYLE);
}

// The player takes the gem.
void qvl_Object_Red_Gem_Other_10(CInstance* self, CInstance* other)
{
    SetSlotOfAll(self, other, OBJ_obj_player, SLOT_canmove, 0);
    SetGlobal(GLOBAL_havegem, 1);
    Instance_Create(0, 0, OBJ_Find_Gem);
    Instance_Destroy(self);
}
