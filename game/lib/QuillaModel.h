// QuillaModel: Quilla's pony model, 24 blocks, written by the create event of each of her placements;
// her idle placement's copy differs in eighteen cells. Her placements draw it with the tilt about y.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData QUILLA_MODEL;
extern const ShapeModelData QUILLA_IDLE_MODEL;

// The form of the model renderer that all of Quilla's placements draw with.
constexpr ShapeModelStyle QUILLA_STYLE{.pivot = ShapePivot::y};

}  // namespace Game
