// BarrokModel: Barrok's pony model, written by the create event of each of his placements.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData BARROK_MODEL;

// The style that his placements draw with: the shapes' own turn about z is left out, and between two keys
// ysize follows the earlier key's easing flags.
constexpr ShapeModelStyle BARROK_MODEL_STYLE{.turn = false, .ease = true};

}  // namespace Game
