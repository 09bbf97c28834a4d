// GuideModel: the guide character's pony model, written by the create event of each of its placements.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData GuideModel;

}  // namespace Game
