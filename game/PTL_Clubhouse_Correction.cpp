// PTL_Clubhouse_Correction: one step after it is created it lowers the drawing height of every grass
// piece of the room just below the floor, so that the clubhouse floor covers it.
#include "lib/GameSupport.h"

using namespace Game;

namespace {
constexpr double GRASS_HEIGHT = -0.01;
}

void qvl_Object_PTL_Clubhouse_Correction_Create_0(CInstance* self, CInstance*)
{
    SetVar(self, VAR_alarm, 1, 0);
}

void qvl_Object_PTL_Clubhouse_Correction_Alarm_0(CInstance* self, CInstance* other)
{
    SetSlotOfAll(self, other, OBJ_Grass_Object, SLOT_z, GRASS_HEIGHT);
}
