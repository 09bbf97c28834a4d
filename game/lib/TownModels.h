// TownModels: the pony models of the town's characters Murkwell, Tobrin, Ashfeld, Nivella and Wickfern,
// the draw styles their placements use, and the talk that opens a story placement's conversation.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData MURKWELL_MODEL;
extern const ShapeModelData MURKWELL_IDLE_MODEL;  // the body in the hair texture
extern const ShapeModelData TOBRIN_MODEL;
extern const ShapeModelData ASHFELD_MODEL;
extern const ShapeModelData NIVELLA_MODEL;
extern const ShapeModelData WICKFERN_MODEL;

// The town characters are drawn without each shape's own turn about its vertical axis; the eased style
// also lets ysize follow the easing flags between keys.
constexpr ShapeModelStyle UNTWISTED{.turn = false};
constexpr ShapeModelStyle EASED{.turn = false, .ease = true};

// A story placement's talk: unless a conversation of `chat` is already open, every player pony stops and
// the conversation opens. `createFirst` opens it before stopping the player.
void OpenConversation(CInstance* self, CInstance* other, int chat, bool createFirst = false);

}  // namespace Game
