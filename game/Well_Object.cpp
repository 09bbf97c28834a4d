// Well_Object: the well, two wide rings on the ground, two posts with a cross pole, a rope and a small
// drum at the top of one post. It holds the player back, answers the interaction key with the
// conversation without or with the crank, and counts the tables eaten at: at six it grants its trophy.
#include "lib/Props.h"

using namespace Game;

namespace {

constexpr ShapeRow ROWS[] = {
    // id type name        image texture variable    background closed f11 xoffset yoffset zoffset xsize ysize zsize zrot xrot yrot
    {1, 4, "base",        "",   SLOT_tex_base,      59,        1, 0,  0,      0,      0,      15,   15,   2,    0,   0,   0},
    {6, 4, "base 1",      "",   SLOT_tex_base_1,    95,        1, 0,  0,      0,      0,      14,   14,   2.05, 0,   0,   0},
    {7, 4, "base 2",      "",   SLOT_tex_base_2,    103,       1, 1,  -7.7,   0,      9.9,    2,    2,    0.5,  0,   0,   90},
    {2, 3, "pole 1",      "",   SLOT_tex_pole_1,    103,       1, 1,  7.2,    0,      0,      0.5,  0.5,  10,   0,   0,   0},
    {3, 3, "pole 2",      "",   SLOT_tex_pole_2,    103,       1, 1,  -7.2,   0,      0,      0.5,  0.5,  10,   0,   0,   0},
    {4, 3, "Hangpole",    "",   SLOT_tex_Hangpole,  103,       1, 1,  0,      0,      9.8,    14.9, 0.5,  0.5,  0,   0,   0},
    {5, 4, "rope",        "",   SLOT_tex_rope,      105,       1, 1,  0,      0,      0,      0.5,  0.5,  10,   0,   0,   0},
};

const ShapeModelData MODEL{ROWS, {}, {4, 4, 4}};

// Scaled four times, turned about y around the middle of the scaled height, moved in x and z only.
constexpr ShapeModelStyle STYLE{.turn = false, .scale = true, .pivot = ShapePivot::y, .offsets = AXIS_X | AXIS_Z};

// Six tables eaten at grant the trophy, whose pop-up stands at a fixed place of the screen.
constexpr double TABLES_FOR_TROPHY = 6;
constexpr float POPUP_X = 224, POPUP_Y = 272;

}  // namespace

void qvl_Object_Well_Object_Create_0(CInstance* self, CInstance*)
{
    ShapeModel_Write(self, MODEL);
    SetSlot(self, SLOT_eaten, 0);
}

void qvl_Object_Well_Object_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
    if (!Equal(Global(GLOBAL_lapiggie), 0)) return;
    if (!Equal(Slot(self, SLOT_eaten), TABLES_FOR_TROPHY)) return;
    Instance_Create(POPUP_X, POPUP_Y, OBJ_Ach_La_Piggy_Object);
    SetGlobal(GLOBAL_lapiggie, 1);
}

void qvl_Object_Well_Object_Draw_0(CInstance* self, CInstance* other)
{
    Prop_Draw(self, other, STYLE);
}

// The well is solid to the player: the player goes back to where it was.
void qvl_Object_Well_Object_Collision_5(CInstance*, CInstance* other)
{
    SetVar(other, VAR_x, Var(other, VAR_xprevious));
    SetVar(other, VAR_y, Var(other, VAR_yprevious));
}

// Without the crank the well says so; with it, and without the key, it gives the key; then nothing.
void qvl_Object_Well_Object_Other_10(CInstance* self, CInstance* other)
{
    int chat;
    if (Equal(Global(GLOBAL_haveCRANK), 0)) chat = OBJ_Well_NoCRANK;
    else if (Equal(Global(GLOBAL_havekey), 0)) chat = OBJ_Well_CRANK;
    else return;
    if (Instance_Exists(self, other, chat)) return;
    SetSlotOfAll(self, other, OBJ_obj_player, SLOT_canmove, 0);
    Instance_Create(0, 0, chat);
}
