// LeskNightmareModel: Lesk's nightmare form, the nightmare figure with three blocks of mane and two of
// tail, the first tail block tilted; written by the create events of the chasing form and the standing
// figure, and drawn by both in one style.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData LESK_NIGHTMARE_MODEL;

// Each block placed by its offset and tilted about its own mid-height, never turned on its own.
constexpr ShapeModelStyle LESK_NIGHTMARE_STYLE{.turn = false};

}  // namespace Game
