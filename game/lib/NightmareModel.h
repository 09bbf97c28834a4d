// NightmareModel: the nightmare figure that the creatures, the final boss and the resting figures share:
// eight blocks (four legs, body, neck, head and a shell that leaves only the face of the head showing),
// facing -y and standing on z = 0, in one body and one head texture; and its renderer, which places each
// block by its offset only and turns the whole figure by a heading.
#pragma once

#include "ShapeModel.h"

namespace Game {

// The renderer's style for the nightmare figures: no tilt and no turn of a shape of its own.
constexpr ShapeModelStyle NIGHTMARE_STYLE{.turn = false, .pivot = ShapePivot::none};

// The create event's model block of a nightmare figure: the eight texture variables (the head's
// tex_pony_head = head, every other = body), the model variables with z 0, and rows 0 .. 8 of `shapes`.
void NightmareModel_Write(CInstance* self, double body, double head);

// A nightmare figure's draw event, turned by heading (degrees) about the vertical line through x, y.
void NightmareModel_Draw(CInstance* self, CInstance* other, double heading);

// A resting figure's step: the animation step, then a further 0.2 degrees of turn.
void RestingNightmare_Step(CInstance* self);

// The heading that turns a figure's head (toward -y in its own space) to the first player: the
// direction to the player less 90, in single precision. With no player it is the heading of the
// figure's own position, -90.
double NightmareHeadingToPlayer(CInstance* self);

}  // namespace Game
