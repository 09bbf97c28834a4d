// QuillaModel: Quilla's pony model, 24 blocks, written by the create event of each of her placements;
// her idle placement's copy differs in eighteen cells. Her placements draw it with the tilt about y.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData QuillaModel;
extern const ShapeModelData QuillaIdleModel;

// The form of the model renderer that all of Quilla's placements draw with.
constexpr ShapeModelStyle QuillaStyle{.pivot = ShapePivot::y};

}  // namespace Game
