// GuideModel: the guide character's pony model, written by the create event of each of its placements.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData GUIDE_MODEL;
// The same model with the mark across the body's flanks, worn by the standing figure.
extern const ShapeModelData GUIDE_MODEL_MARK_VARIANT;

}  // namespace Game
