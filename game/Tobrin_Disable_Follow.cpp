// Tobrin_Disable_Follow: while the player stands on it, Tobrin's nightmare stops chasing and runs along
// y (toward shrinking y when this marker lies left of x 2080), and three markers are laid: a right turn
// at the creature's x on the line y 2080, a downward turn at (544, 2080) and a fresh copy of this
// marker at (512, 2240). The marker stays. With no creature in the room, turning it is a runtime error
// that ends the game.
#include "lib/GameSupport.h"

using namespace Game;

namespace {
constexpr double TURN_LINE = 2080;
}

void qvl_Object_Tobrin_Disable_Follow_Collision_5(CInstance* self, CInstance* other)
{
    SetSlotOfAll(self, other, OBJ_Nightmare_Tobrin, SLOT_follow, 0);
    double heading = Less(Var(self, VAR_x), TURN_LINE) ? 90 : 270;
    SetVarOf(OBJ_Nightmare_Tobrin, VAR_direction, heading);
    CInstance* tobrin = First(OBJ_Nightmare_Tobrin);
    Instance_Create(static_cast<float>(Var(tobrin, VAR_x)), static_cast<float>(TURN_LINE), OBJ_Tobrin_Turn_Right);
    Instance_Create(544, static_cast<float>(TURN_LINE), OBJ_Tobrin_Turn_Down);
    Instance_Create(512, 2240, OBJ_Tobrin_Disable_Follow);
}
