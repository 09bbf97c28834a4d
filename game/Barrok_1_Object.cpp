// Barrok_1_Object: Barrok in the town. The talk key opens the conversation that the story has reached
// (before the gem is found, with the gem, after the hand-over); once the gem is handed over he walks,
// steered by the markers that his room places on his way, and a new instance stands where the walk ends.
#include "lib/BarrokModel.h"

using namespace Game;

namespace {

constexpr double START_HEADING = 180;  // facing +y
constexpr double WALK_SPEED = 3;
constexpr int ARRIVED_SPRITE = 12;
constexpr double ARRIVED_X = 2080;
constexpr double ARRIVED_Y = 2656;

// A story flag counts as set when it lies further than the epsilon from 0.
bool FlagSet(int global)
{
    return !Equal(Global(global), 0);
}

// A marker sets the whole motion: speeds along y and x, then the heading.
void Steer(CInstance* self, double vspeed, double hspeed, double heading)
{
    SetVar(self, VAR_vspeed, vspeed);
    SetVar(self, VAR_hspeed, hspeed);
    SetSlot(self, SLOT_moddir, heading);
}

}  // namespace

void qvl_Object_Barrok_1_Object_Create_0(CInstance* self, CInstance*)
{
    SetSlot(self, SLOT_moddir, START_HEADING);
    ShapeModel_Write(self, BARROK_MODEL);
    if (Equal(Global(GLOBAL_gavegem), 1)) {
        SetVar(self, VAR_sprite_index, ARRIVED_SPRITE);
        SetVar(self, VAR_x, ARRIVED_X);
        SetVar(self, VAR_y, ARRIVED_Y);
    }
}

void qvl_Object_Barrok_1_Object_Step_0(CInstance* self, CInstance*)
{
    ShapeModel_Animate(self);
}

// The markers: stop, walk towards +y, walk towards +x.
void qvl_Object_Barrok_1_Object_Collision_97(CInstance* self, CInstance*)
{
    Steer(self, 0, 0, 180);
}

void qvl_Object_Barrok_1_Object_Collision_98(CInstance* self, CInstance*)
{
    Steer(self, WALK_SPEED, 0, 180);
}

void qvl_Object_Barrok_1_Object_Collision_99(CInstance* self, CInstance*)
{
    Steer(self, 0, WALK_SPEED, 270);
}

// The talk: the player stops; unless one of his conversations runs, the story's next one opens.
void qvl_Object_Barrok_1_Object_Other_10(CInstance* self, CInstance* other)
{
    SetSlotOf(OBJ_obj_player, SLOT_canmove, 0);
    for (int chat : {OBJ_Barrok_1_Chat, OBJ_Barrok_2_Chat, OBJ_Nivella_2_Chat}) {
        if (Instance_Exists(self, other, chat)) return;
    }
    if (FlagSet(GLOBAL_gavegem)) Instance_Create(0, 0, OBJ_Nivella_2_Chat);
    else if (FlagSet(GLOBAL_havegem)) Instance_Create(0, 0, OBJ_Barrok_2_Chat);
    else Instance_Create(0, 0, OBJ_Barrok_1_Chat);
}

void qvl_Object_Barrok_1_Object_Draw_0(CInstance* self, CInstance* other)
{
    ShapeModelRenderer(self, other, Slot(self, SLOT_moddir), BARROK_MODEL_STYLE);
}
