// Fades: the screen-space pictures whose alpha moves one step per frame: fades in from black, out to
// black or white, and the bright light. Each draws its sprite over the whole 480 x 272 screen and then
// puts the player's 3-D view back.
#pragma once

#include "GameSupport.h"

namespace Game {

// The alpha change of one step, slightly more than 1/60.
constexpr double FADE_STEP = 0.0166666666666667;

// image_alpha moved by delta; returns the alpha as the instance stores it (a 32-bit float).
double MoveAlpha(CInstance* self, double delta);
// Within the runner's epsilon: the alpha has reached 1, or 0.
bool AlphaFull(double alpha);
bool AlphaGone(double alpha);

// One fading step of a fade-in: the alpha falls and the instance goes once it is transparent.
void FadeInStep(CInstance* self);
// One fading step of a fade-out: the alpha grows; once opaque the game moves to the next room, or the
// instance goes.
void FadeOutStep(CInstance* self, bool nextRoom);

// The picture drawn flat over the screen with the instance's alpha.
void DrawFlatPicture(CInstance* self, CInstance* other);
// The 3-D view of every player set back after a flat picture, the eye eyeRaise higher; the billboard
// heading follows. With no player the flat view stays.
void RestorePlayerView(CInstance* self, CInstance* other, double eyeRaise);
// Draw event of the six fades: the picture, then the view back (the eye 25 higher in room 6).
void DrawFade(CInstance* self, CInstance* other);

}  // namespace Game
