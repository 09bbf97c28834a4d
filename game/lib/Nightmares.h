// Nightmares: the behaviour that the nightmare creatures share: their model with its start height,
// aiming at the player, taking back motion into a wall, and the catch that starts the death message.
#pragma once

#include "NightmareModel.h"

namespace Game {

// The creatures' figure (body background 95, head 94) with its base at height z.
void NightmareCreature_Write(CInstance* self, double z);

// The smallest distance from the creature to a player; 1000000 when there is none.
double DistanceToPlayer(CInstance* self, CInstance* other);

// direction = the direction to the first player (kept as the instance's angle), then moddir = that
// direction as read back plus offset.
void AimAtPlayer(CInstance* self, double offset);

// Collision with a wall: the creature takes back its motion of the frame along x or along y.
void TakeBackX(CInstance* self);
void TakeBackY(CInstance* self);

// The three forms of the catch; player is the player instance touched. Each does nothing while a death
// message runs, so a caught player gets one message, one sound and one re-texturing.
// The chaser's catch: stops itself, freezes the player, stops the forest music, then sound and message.
void CatchByChaser(CInstance* self, CInstance* player);
// The followers' catch: only while the follower is visible; stops itself and freezes the player.
void CatchByFollower(CInstance* self, CInstance* player);
// The speakers' catch: freezes the player, then message and sound.
void CatchBySpeaker(CInstance* self, CInstance* player);

}  // namespace Game
