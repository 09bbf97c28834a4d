// FillyModel: the small pony figure that the player and the lost filly share, written by the create
// event of each of their objects.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData FILLY_MODEL;

}  // namespace Game
