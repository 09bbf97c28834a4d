// StorySupport: camera and player steps of the story triggers and the room code.
#include "StorySupport.h"

namespace Game {

// Players and camera are steered here by setting their slots and variables; nothing in these
// functions steps a walk or pans the camera. RaiseNightmare stops the players before it creates
// the creature, and reuses DirectionTo and WatchObject for the turn and the camera.
void WatchObject(CInstance* self, CInstance* other, int object)
{
    SetSlotOfAll(self, other, OBJ_obj_camera, SLOT_watch, 1);
    SetSlotOfAll(self, other, OBJ_obj_camera, SLOT_watchobj, object);
}

double DirectionTo(CInstance* inst, double x, double y)
{
    return Math_PointDirection(static_cast<float>(Var(inst, VAR_x)), static_cast<float>(Var(inst, VAR_y)),
                               static_cast<float>(x), static_cast<float>(y));
}

void WalkPlayerTo(CInstance* player, double x, double y)
{
    SetSlot(player, SLOT_postomovex, x);
    SetSlot(player, SLOT_postomovey, y);
    SetSlot(player, SLOT_movetopos, 1);
    SetSlot(player, SLOT_canmove, 0);
    SetVar(player, VAR_direction, DirectionTo(player, x, y));
}

void RaiseNightmare(CInstance* self, CInstance* other, double faceX, double faceY, double x, double y, int creature)
{
    SetSlotOfAll(self, other, OBJ_obj_player, SLOT_canmove, 0);
    // One heading, measured from the first player only, is given to all players, so with several
    // of them the others turn parallel to it, not to the point itself.
    double facing = DirectionTo(First(OBJ_obj_player), faceX, faceY);
    SetVarOf(OBJ_obj_player, VAR_direction, facing);
    Instance_Create(static_cast<float>(x), static_cast<float>(y), creature);
    WatchObject(self, other, creature);
}

void DestroyAll(CInstance* self, CInstance* other, int object)
{
    With(self, other, object, [](CInstance* inst, CInstance*) { Instance_Destroy(inst); });
}

}  // namespace Game
