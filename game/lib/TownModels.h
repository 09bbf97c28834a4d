// TownModels: the pony models of the town's characters Murkwell, Tobrin, Ashfeld, Nivella and Wickfern,
// the draw styles their placements use, and the talk that opens a story placement's conversation.
#pragma once

#include "ShapeModel.h"

namespace Game {

extern const ShapeModelData MurkwellModel;
extern const ShapeModelData MurkwellIdleModel;  // the body in the hair texture
extern const ShapeModelData TobrinModel;
extern const ShapeModelData AshfeldModel;
extern const ShapeModelData NivellaModel;
extern const ShapeModelData WickfernModel;

// The town characters are drawn without each shape's own turn about its vertical axis; the eased style
// also lets ysize follow the easing flags between keys.
constexpr ShapeModelStyle Untwisted{.turn = false};
constexpr ShapeModelStyle Eased{.turn = false, .ease = true};

// A story placement's talk: unless a conversation of `chat` is already open, every player pony stops and
// the conversation opens. `createFirst` opens it before stopping the player.
void OpenConversation(CInstance* self, CInstance* other, int chat, bool createFirst = false);

}  // namespace Game
