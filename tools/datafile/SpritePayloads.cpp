// SpritePayloads: writers of the vector and skeleton payloads of sprite records.
#include "datafile/SpritePayloads.h"

#include <cstring>

#include "skeleton/Skeleton.h"

namespace DataFile {

namespace {

// Turns a sprite description into one flat run of bytes: little-endian 32-bit words, float bit
// patterns and raw byte blocks, all appended to a growing buffer. The vector writer walks
// definitions, then frames, then masks, and passes the same buffer down to the fill and path
// writers. No field carries a tag, so the order of the calls is the format, and each list is
// preceded by its count. The sprite's version decides which words exist at all. The skeleton
// writer uses the same buffer for a five-word header followed by two scrambled texts and an image.
struct Bytes {
    std::vector<uint8_t> out;
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    void Raw(const std::vector<uint8_t>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
    // Pads to a multiple of four counted from the start of this buffer: 5 bytes grow to 8, and 8
    // stay 8.
    void Align4()
    {
        while (out.size() % 4 != 0) out.push_back(0);
    }
    void Matrix(const VectorMatrix& m)
    {
        for (float v : m) F32(v);
        F32(0);
        F32(0);
        F32(1);
    }
};

void WriteFill(Bytes& b, const VectorFill& fill)
{
    // The type word is written for unknown styles too, and nothing follows it for them.
    b.U32(fill.type);
    if (fill.type == 1) {
        b.U32(fill.colour);
    } else if (fill.type == 2) {
        b.U32(fill.gradientKind);
        b.Matrix(fill.matrix);
        b.U32(uint32_t(fill.stops.size()));
        for (auto [ratio, colour] : fill.stops) {
            b.U32(ratio);
            b.U32(colour);
        }
    } else if (fill.type == 3) {
        b.U32(fill.bitmapFlags);
        b.U32(fill.bitmapId);
        b.Matrix(fill.matrix);
    }
}

// All counts come before all lists. Each list must hold whole tuples: 7 floats in fillPoints would
// be counted as 3 points but written in full, shifting everything after them. A style or colour of
// -1 goes out as 0xFFFFFFFF.
void WritePath(Bytes& b, uint32_t version, const VectorPath& p)
{
    b.U32(0);
    b.U32(uint32_t(p.fillStyle));
    b.U32(uint32_t(p.lineColour));
    b.U32(uint32_t(p.fillPoints.size() / 2));
    b.U32(uint32_t(p.pointPairs.size() / 2));
    b.U32(uint32_t(p.fillTriangles.size() / 3));
    b.U32(uint32_t(p.linePoints.size() / 2));
    b.U32(uint32_t(p.lineTriangles.size() / 3));
    if (version >= 5) {
        b.U32(uint32_t(p.fillFringeEdges.size() / 2));
        b.U32(uint32_t(p.fillFringeOffsets.size() / 2));
    }
    if (version >= 6) {
        b.U32(uint32_t(p.lineFringeEdges.size() / 2));
        b.U32(uint32_t(p.lineFringeOffsets.size() / 2));
    }
    for (float v : p.fillPoints) b.F32(v);
    for (uint32_t v : p.pointPairs) b.U32(v);
    for (uint32_t v : p.fillTriangles) b.U32(v);
    for (float v : p.linePoints) b.F32(v);
    for (uint32_t v : p.lineTriangles) b.U32(v);
    // These version tests must match the ones around the counts above, or the counts and the lists
    // would disagree.
    if (version >= 5) {
        for (uint32_t v : p.fillFringeEdges) b.U32(v);
        for (float v : p.fillFringeOffsets) b.F32(v);
    }
    if (version >= 6) {
        for (uint32_t v : p.lineFringeEdges) b.U32(v);
        for (float v : p.lineFringeOffsets) b.F32(v);
    }
}

// Runs of up to 128 equal bytes: (count - 1) | value << 7.
std::vector<uint8_t> RunLength(const std::vector<uint8_t>& mask)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < mask.size()) {
        uint8_t value = mask[i] != 0 ? 1 : 0;
        size_t run = 1;
        while (i + run < mask.size() && run < 128 && (mask[i + run] != 0 ? 1 : 0) == value) run++;
        // The count less one fits bits 0-6 because a run stops at 128. Five ones give 4 | 128 =
        // 0x84; 200 zeros give 0x7F for the first 128 and 0x47 for the other 72.
        out.push_back(uint8_t((run - 1) | (size_t(value) << 7)));
        i += run;
    }
    return out;
}

}  // namespace

std::vector<uint8_t> VectorPayload(const VectorSprite& sprite)
{
    Bytes b;
    // The top bit of the first word tells the two layouts apart: 10 table bytes are written as 10
    // for version 4, but as 0x8000000A followed by the version word otherwise.
    if (sprite.version == 4) {
        b.U32(uint32_t(sprite.jpegTables.size()));
    } else {
        b.U32(0x80000000u | uint32_t(sprite.jpegTables.size()));
        b.U32(sprite.version);
    }
    b.Raw(sprite.jpegTables);
    b.Align4();
    b.U32(uint32_t(sprite.definitions.size()));
    for (const VectorDefinition& d : sprite.definitions) {
        b.U32(d.type);
        b.U32(d.id);
        if (d.type == 1) {
            for (float v : d.bounds) b.F32(v);
            b.U32(uint32_t(d.groups.size()));
            for (const VectorStyleGroup& g : d.groups) {
                b.U32(uint32_t(g.fills.size()));
                b.U32(uint32_t(g.lineColours.size()));
                b.U32(uint32_t(g.paths.size()));
                for (const VectorFill& f : g.fills) WriteFill(b, f);
                for (uint32_t c : g.lineColours) b.U32(c);
                for (const VectorPath& p : g.paths) WritePath(b, sprite.version, p);
            }
        } else if (d.type == 2) {
            // The three blocks follow each other unpadded, so their sizes are needed to find where
            // each begins; only the end of the last is aligned.
            for (uint32_t v : {d.bitmapKind, d.width, d.height, uint32_t(d.data.size()), uint32_t(d.alpha.size()),
                               uint32_t(d.palette.size())})
                b.U32(v);
            b.Raw(d.data);
            b.Raw(d.alpha);
            b.Raw(d.palette);
            b.Align4();
        }
    }
    b.U32(0);
    b.U32(uint32_t(sprite.frames.size()));
    for (float v : sprite.bounds) b.F32(v);
    b.U32(uint32_t(sprite.masks.size()));
    b.U32(uint32_t(sprite.maskWidth));
    b.U32(uint32_t(sprite.maskHeight));
    for (const VectorFrame& f : sprite.frames) {
        b.U32(uint32_t(f.placements.size()));
        for (float v : f.bounds) b.F32(v);
        for (const VectorPlacement& p : f.placements) {
            b.U32(p.flag);
            b.U32(p.definition);
            b.U32(uint32_t(p.depth));
            b.U32(uint32_t(p.clipDepth));
            for (int32_t v : p.multiply) b.U32(uint32_t(v));
            for (int32_t v : p.add) b.U32(uint32_t(v));
            for (float v : p.bounds) b.F32(v);
            b.Matrix(p.matrix);
        }
    }
    for (const std::vector<uint8_t>& mask : sprite.masks) {
        // Encoded into a separate buffer first, because the encoded length has to precede the
        // bytes. That length leaves out the padding.
        std::vector<uint8_t> runs = RunLength(mask);
        b.U32(uint32_t(runs.size()));
        b.Raw(runs);
        b.Align4();
    }
    return b.out;
}

std::vector<uint8_t> SkeletonPayload(const std::string& json, const std::string& atlas, const std::vector<uint8_t>& png,
                                     uint32_t textureWidth, uint32_t textureHeight)
{
    Bytes b;
    for (uint32_t v : {uint32_t(json.size()), uint32_t(atlas.size()), uint32_t(png.size()), textureWidth, textureHeight})
        b.U32(v);
    // Scrambling works in place, so it is done on a copy of the text. The copy keeps its size, and
    // the lengths already written stay true.
    std::vector<uint8_t> text(json.begin(), json.end());
    Skel_Scramble(text.data(), uint32_t(text.size()), +1);
    b.Raw(text);
    text.assign(atlas.begin(), atlas.end());
    Skel_Scramble(text.data(), uint32_t(text.size()), +1);
    b.Raw(text);
    b.Raw(png);
    return b.out;
}

}  // namespace DataFile
