// LeskModel: Lesk's pony model, written by the create event of each of her placements, and the draw
// that her placements share.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData LESK_MODEL;

// Her placements' draw: the model renderer with each shape's tilt about y, the figure turned by the
// instance's direction.
void LeskModel_Draw(CInstance* self, CInstance* other);

}  // namespace Game
