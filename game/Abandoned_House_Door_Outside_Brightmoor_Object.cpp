// Abandoned_House_Door_Outside_Brightmoor_Object: the abandoned house's front door. While it is locked
// it holds the player back and opens the locked-door conversation; the player's use key opens it for
// good when the key is held. The lock is a global, so the door is built in its state on every entry.
#include "lib/LevelPieces.h"

using namespace Game;

namespace {
constexpr int LOCKED_BACKGROUND = 51;
constexpr int OPEN_BACKGROUND = 41;
constexpr double SIZE = 64;
}  // namespace

void qvl_Object_Abandoned_House_Door_Outside_Brightmoor_Object_Create_0(CInstance* self, CInstance* other)
{
    bool locked = Equal(Global(GLOBAL_adandondoorlock), 1);
    SetTexture(self, other, SLOT_my_tex, locked ? LOCKED_BACKGROUND : OPEN_BACKGROUND);
    SetSlot(self, SLOT_z, 0);
    UserEvent(self, other, 0);
    SetVar(self, VAR_depth, 0);
}

void qvl_Object_Abandoned_House_Door_Outside_Brightmoor_Object_Collision_5(CInstance* self, CInstance* other)
{
    if (!Equal(Global(GLOBAL_adandondoorlock), 1)) return;
    SetSlot(other, SLOT_canmove, 0);
    SetVar(other, VAR_y, Var(other, VAR_yprevious));
    SetSlot(other, SLOT_yspeed, 0);
    if (!Instance_Exists(self, other, OBJ_Door_Locked_Chat)) Instance_Create(0, 0, OBJ_Door_Locked_Chat);
}

void qvl_Object_Abandoned_House_Door_Outside_Brightmoor_Object_Other_10(CInstance* self, CInstance*)
{
    FlatExtent(self);
}

// The use key: the key opens the door.
void qvl_Object_Abandoned_House_Door_Outside_Brightmoor_Object_Other_11(CInstance* self, CInstance* other)
{
    if (!Equal(Global(GLOBAL_havekey), 1)) return;
    SetGlobal(GLOBAL_adandondoorlock, 0);
    SetTexture(self, other, SLOT_my_tex, OPEN_BACKGROUND);
}

void qvl_Object_Abandoned_House_Door_Outside_Brightmoor_Object_Draw_0(CInstance* self, CInstance* other)
{
    double x = Var(self, VAR_x), y = Var(self, VAR_y);
    DrawTextured(self, other, BI_d3d_draw_wall, x, y, 0, x + SIZE, y, SIZE, SLOT_my_tex, 1, 1);
    Draw_SetColour(c_white);
}
