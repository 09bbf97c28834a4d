// Assets: the game's generated assets (textures of backgrounds and sprites packed on texture pages,
// sprite collision masks, fonts rasterised from DejaVu, synthesised sounds), made from the recipes in
// the manifest. Everything is computed from the recipe alone, so the same manifest gives the same bytes.
#pragma once

#include <string>

#include "datafile/DataFile.h"
#include "gamedata/Manifest.h"

namespace Assets {

// Fill the backgrounds, sprites, fonts and sounds of game (with their texture pages and sound data) from
// the manifest's resources. False with a message in error when an asset cannot be made (a bad size, a font
// file that cannot be read).
bool Fill(const Manifest::Game& manifest, DataFile::Game& game, std::string& error);

}  // namespace Assets
