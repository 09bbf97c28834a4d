// StorySupport: the steps that the story triggers and the room code share: the camera turned toward a
// speaker, the player stopped or sent walking to a point.
#pragma once

#include "GameSupport.h"

namespace Game {

// obj_camera.watch = 1; obj_camera.watchobj = object.
void WatchObject(CInstance* self, CInstance* other, int object);
// The heading from an instance's position to (x, y).
double DirectionTo(CInstance* inst, double x, double y);
// The player walks by itself to (x, y), facing it, without its own control.
void WalkPlayerTo(CInstance* player, double x, double y);
// Stops every player facing (faceX, faceY), creates the creature at (x, y) and has the camera watch it.
// Turning the players is a builtin variable set by object: the runtime error when there is none.
void RaiseNightmare(CInstance* self, CInstance* other, double faceX, double faceY, double x, double y, int creature);
// with (object) instance_destroy(): every instance of the object goes.
void DestroyAll(CInstance* self, CInstance* other, int object);

}  // namespace Game
