// Assets: the game's generated assets (textures of backgrounds and sprites packed on texture pages,
// sprite collision masks, fonts rasterised from DejaVu, synthesised sounds), made from the recipes in
// the manifest. Everything is computed from the recipe alone, so the same manifest gives the same bytes.
#pragma once

#include <string>

#include "datafile/DataFile.h"
#include "manifest/Manifest.h"

namespace Assets {

// Fill the backgrounds, sprites, fonts and sounds of game (with their texture pages and sound data) from
// the manifest's resources. Voice lines and music loops are encoded by outside tools (espeak-ng, oggenc);
// their Ogg files are kept in cacheFolder (none when empty), named by a fingerprint of everything they are
// made from, and taken from there on later builds. False with a message in error, naming the asset, when
// an asset cannot be made (a bad size or recipe, a font file that cannot be read, a tool that fails).
bool Fill(const Manifest::Game& manifest, const std::string& cacheFolder, DataFile::Game& game, std::string& error);

}  // namespace Assets
