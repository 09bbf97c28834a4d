// GuideModel: the guide character's pony model, written by the create event of each of its placements.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData GuideModel;
// The same model with the mark across the body's flanks, worn by the standing figure.
extern const ShapeModelData GuideModelMarkVariant;

}  // namespace Game
