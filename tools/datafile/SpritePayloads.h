// SpritePayloads: the payloads of the sprite record's kind form: a vector sprite (shapes of
// pre-triangulated paths placed in frames, run-length masks) and a skeleton sprite (skeleton text, atlas
// text and the atlas PNG). Put the bytes in Sprite::payload with kindForm set and kind 1 or 2.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace DataFile {

// A colour word of the payload: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
constexpr uint32_t VectorColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// A 3 x 3 affine matrix a, b, tx, c, d, ty (the last row is written as 0, 0, 1).
using VectorMatrix = std::array<float, 6>;
constexpr VectorMatrix VECTOR_IDENTITY = {1, 0, 0, 0, 1, 0};

struct VectorFill {
    uint32_t type = 1;  // 1 solid, 2 gradient, 3 bitmap, anything else an unknown style
    uint32_t colour = 0;                                  // solid
    uint32_t gradientKind = 0;                            // gradient: 0 linear, 1 radial
    std::vector<std::pair<uint32_t, uint32_t>> stops;     // gradient: ratio, colour
    uint32_t bitmapFlags = 0, bitmapId = 0;               // bitmap
    VectorMatrix matrix = VECTOR_IDENTITY;                // gradient and bitmap
};

// Points in shape units (1/20 pixel); indices into the point lists.
struct VectorPath {
    int32_t fillStyle = -1, lineColour = -1;
    std::vector<float> fillPoints;              // x, y pairs
    std::vector<uint32_t> pointPairs;           // pairs
    std::vector<uint32_t> fillTriangles;        // triples
    std::vector<float> linePoints;              // x, y pairs
    std::vector<uint32_t> lineTriangles;        // triples
    std::vector<uint32_t> fillFringeEdges;      // pairs (version 5 and up)
    std::vector<float> fillFringeOffsets;       // x, y pairs, one per fill point
    std::vector<uint32_t> lineFringeEdges;      // pairs (version 6 and up)
    std::vector<float> lineFringeOffsets;
};

struct VectorStyleGroup {
    std::vector<VectorFill> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorPath> paths;
};

struct VectorDefinition {
    uint32_t type = 1;  // 1 shape, 2 bitmap, anything else an empty definition
    uint32_t id = 0;
    std::array<float, 4> bounds = {0, 0, 0, 0};  // shape
    std::vector<VectorStyleGroup> groups;        // shape
    uint32_t bitmapKind = 3;                     // bitmap: 0-9
    uint32_t width = 0, height = 0;              // bitmap
    std::vector<uint8_t> data, alpha, palette;   // bitmap
};

struct VectorPlacement {
    uint32_t flag = 1, definition = 0;
    int32_t depth = 1, clipDepth = 0;
    std::array<int32_t, 4> multiply = {256, 256, 256, 256};
    std::array<int32_t, 4> add = {0, 0, 0, 0};
    std::array<float, 4> bounds = {0, 0, 0, 0};  // shape units
    VectorMatrix matrix = VECTOR_IDENTITY;
};

struct VectorFrame {
    std::array<float, 4> bounds = {0, 0, 0, 0};  // shape units
    std::vector<VectorPlacement> placements;
};

struct VectorSprite {
    uint32_t version = 6;  // 4 writes the old tables word (no version word)
    std::vector<uint8_t> jpegTables;
    std::vector<VectorDefinition> definitions;
    std::array<float, 4> bounds = {0, 0, 0, 0};  // xmin, xmax, ymin, ymax in shape units
    std::vector<VectorFrame> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;  // each maskWidth x maskHeight bytes, 0 or 1; run-length written
};

std::vector<uint8_t> VectorPayload(const VectorSprite& sprite);

// The skeleton payload (at record offset 72): the lengths of the skeleton text, the atlas text and the
// PNG, the texture width and height, then the three, the texts stored scrambled.
std::vector<uint8_t> SkeletonPayload(const std::string& json, const std::string& atlas, const std::vector<uint8_t>& png,
                                     uint32_t textureWidth, uint32_t textureHeight);

}  // namespace DataFile
