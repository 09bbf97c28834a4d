// Pictures: the drawn textures of the game's backgrounds and sprites, made from the recipe of each
// resource (its recipe= field and colours). Every picture is computed from the recipe and the resource's
// index alone, so the same manifest gives the same texels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "manifest/Manifest.h"

// Pi in full double precision, for the shapes, noise and sounds the game's data tool draws and writes.
constexpr double PI = 3.14159265358979323846;

namespace Pictures {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a texel

    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    void Set(int x, int y, uint32_t rgb, uint8_t alpha = 255);
    // Lays rgb over the texel with the coverage a (0 to 1); a transparent texel takes the colour.
    void Blend(int x, int y, uint32_t rgb, double a);
    uint32_t Get(int x, int y) const;
    uint8_t Alpha(int x, int y) const { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3]; }
    void Fill(int x0, int y0, int x1, int y1, uint32_t rgb);
};

// The picture of a background of w x h; false with a message naming the resource for an unknown recipe.
bool Background(const Manifest::Resource& res, int w, int h, Image& out, std::string& error);

// Frame `frame` of `frames` of a sprite of w x h; false with a message for an unknown recipe.
bool SpriteFrame(const Manifest::Resource& res, int w, int h, int frame, int frames, Image& out, std::string& error);

}  // namespace Pictures
