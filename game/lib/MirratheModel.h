// MirratheModel: the forest character's pony model, written by the create event of each of her placements.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData MIRRATHE_MODEL;

}  // namespace Game
