// SkeletonFixture: a small skeleton (three bones, four slots, two skins, a bounding box, four animations),
// its atlas and page PNG, and a vector sprite of one red square, for the skeleton and vector tests and
// the payload fuzz seeds.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/SpritePayloads.h"

namespace SkeletonFixture {

// root at the origin; body 10 up the root; arm 5 along the body. The hitbox is a 20 x 20 square on the
// body. "wave" turns the arm 0 -> 90 -> 0 over 2 s; "walk" moves the body 10 along x over 1 s; "low"
// and "high" hold the arm at 0 and 90 degrees.
inline const char* const JSON = R"({
 "bones": [
  {"name": "root"},
  {"name": "body", "parent": "root", "y": 10},
  {"name": "arm", "parent": "body", "x": 5, "length": 20}
 ],
 "slots": [
  {"name": "body", "bone": "body", "attachment": "body"},
  {"name": "arm", "bone": "arm", "attachment": "arm", "color": "ffffffff"},
  {"name": "hitbox", "bone": "body", "attachment": "hitbox"},
  {"name": "hand", "bone": "arm"}
 ],
 "skins": {
  "default": {
   "body": {"body": {"width": 16, "height": 16}},
   "arm": {"arm": {"x": 8, "width": 16, "height": 8}},
   "hitbox": {"hitbox": {"type": "boundingbox", "vertices": [-10, -10, 10, -10, 10, 10, -10, 10]}}
  },
  "red": {
   "arm": {"arm": {"path": "arm_red", "x": 8, "width": 16, "height": 8}}
  }
 },
 "animations": {
  "wave": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}, {"time": 2, "angle": 0}]}}},
  "walk": {"bones": {"body": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": 0}]}}},
  "low": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}}},
  "high": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 90}, {"time": 1, "angle": 90}]}}}
 }
})";

inline const char* const ATLAS = "\nskel.png\nsize: 32, 16\nformat: RGBA8888\nbody\n  rotate: false\n  xy: 0, 0\n"
                                 "  size: 16, 16\narm\n  xy: 16, 0\n  size: 16, 8\narm_red\n  xy: 16, 8\n  size: 16, 8\n";

// The page: the body region green, the arm region blue, the red arm region red, all opaque.
inline std::vector<uint8_t> PagePNG()
{
    std::vector<uint32_t> pixels(32 * 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 32; x++)
            pixels[size_t(y * 32 + x)] = x < 16 ? 0xFF00FF00u : (y < 8 ? 0xFFFF0000u : 0xFF0000FFu);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = 32;
    image.height = 16;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

inline std::vector<uint8_t> Payload(const std::string& json = JSON, const std::string& atlas = ATLAS)
{
    return DataFile::SkeletonPayload(json, atlas, PagePNG(), 32, 16);
}

// One shape: a square of side units (shape units) from the origin, filled red, as two triangles; placed
// once at depth 1. Its mask covers the square's pixels.
inline DataFile::VectorSprite Square(float side = 400)
{
    DataFile::VectorSprite v;
    DataFile::VectorDefinition shape;
    shape.type = 1;
    shape.id = 1;
    shape.bounds = {0, side, 0, side};
    DataFile::VectorStyleGroup group;
    DataFile::VectorFill fill;
    fill.colour = DataFile::VectorColour(255, 0, 0);
    group.fills = {fill};
    DataFile::VectorPath path;
    path.fillStyle = 0;
    path.fillPoints = {0, 0, side, 0, side, side, 0, side};
    path.fillTriangles = {0, 1, 2, 0, 2, 3};
    group.paths = {path};
    shape.groups = {group};
    v.definitions = {shape};
    v.bounds = {0, side, 0, side};
    DataFile::VectorFrame frame;
    frame.bounds = v.bounds;
    DataFile::VectorPlacement place;
    frame.placements = {place};
    v.frames = {frame};
    int pixels = int(side * 0.05f);
    v.maskWidth = v.maskHeight = pixels;
    v.masks = {std::vector<uint8_t>(size_t(pixels * pixels), 1)};
    return v;
}

}  // namespace SkeletonFixture
