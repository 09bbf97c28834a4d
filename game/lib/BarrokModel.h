// BarrokModel: Barrok's pony model, written by the create event of each of his placements.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData BarrokModel;

// The style that his placements draw with: the shapes' own turn about z is left out.
constexpr ShapeModelStyle BarrokModelStyle{.turn = false};

}  // namespace Game
