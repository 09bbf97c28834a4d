// Props: what the prop objects share: the draw of a prop's model in its own style, the laid table's
// model (the bare table, the eaten table and the laid table are one table with more on its top), and
// the touch that cuts voice line 45 short.
#pragma once

#include "ShapeModel.h"

namespace Game {

// The tables' draw: the model-wide scale on every axis, each shape moved by its scaled offsets, no tilt.
constexpr ShapeModelStyle TABLE_STYLE{.turn = false, .scale = true, .pivot = ShapePivot::none};

// The bare table (top and four legs), the eaten table (with cup and plate) and the laid table (with the
// food on the plate).
extern const ShapeModelData EMPTY_TABLE_MODEL;
extern const ShapeModelData EATEN_TABLE_MODEL;
extern const ShapeModelData LAID_TABLE_MODEL;

// A prop's draw event: its model in the style, turned by its direction, at its x, y and z.
void Prop_Draw(CInstance* self, CInstance* other, ShapeModelStyle style);

// A prop's collision with the player: voice line 45, while it plays, stops.
void Prop_StopVoiceLine(CInstance* self, CInstance* other);

}  // namespace Game
