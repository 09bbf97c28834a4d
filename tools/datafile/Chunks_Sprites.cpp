// Chunks_Sprites: sprites (SPRT), backgrounds (BGND) and paths (PATH).
#include "datafile/Chunks.h"

namespace DataFile {

namespace {

// The absolute offset of texture-page entry index, or 0 for -1; an index with no entry fails the chunk.
void PageEntryRef(const Game& game, int32_t index, const std::string& what, ChunkBuilder& chunk)
{
    if (index == -1) {
        chunk.U32(0);
        return;
    }
    if (index < 0 || size_t(index) >= game.pageEntries.size())
        chunk.Fail(what + " names texture-page entry " + std::to_string(index) + ", which does not exist");
    chunk.LabelRef(PageEntryLabel(uint32_t(index)));
}

void WriteMask(const Sprite& sprite, const std::vector<uint8_t>& mask, ChunkBuilder& chunk)
{
    if (sprite.width < 1 || sprite.height < 1 || mask.size() != size_t(sprite.width) * size_t(sprite.height)) {
        chunk.Fail("sprite " + sprite.name + ": a mask is not width x height bytes");
        return;
    }
    size_t rowBytes = (size_t(sprite.width) + 7) / 8;
    for (int32_t y = 0; y < sprite.height; y++) {
        std::vector<uint8_t> row(rowBytes, 0);
        for (int32_t x = 0; x < sprite.width; x++) {
            if (mask[size_t(y) * size_t(sprite.width) + size_t(x)] != 0) row[size_t(x) / 8] |= uint8_t(0x80u >> (x % 8));
        }
        chunk.Bytes(row.data(), row.size());
    }
}

}  // namespace

// Record: name, width, height, box left, right, bottom, top, transparent, smooth, preload, box mode,
// precise, origin, then the frame count with the frame offsets and the masks, or the kind form.
bool WriteSPRT(const Game& game, ChunkBuilder& chunk)
{
    if (game.sprites.empty()) return false;
    chunk.RecordList(game.sprites, [&](const Sprite& sprite, uint32_t) {
        chunk.Text(sprite.name);
        for (int32_t value : {sprite.width, sprite.height, sprite.left, sprite.right, sprite.bottom, sprite.top})
            chunk.I32(value);
        chunk.Bool(sprite.transparent);
        chunk.Bool(sprite.smooth);
        chunk.Bool(sprite.preload);
        chunk.I32(sprite.bboxMode);
        chunk.Bool(sprite.precise);
        chunk.I32(sprite.xorigin);
        chunk.I32(sprite.yorigin);
        if (sprite.kindForm) {
            chunk.U32(0xFFFFFFFFu);
            chunk.U32(0);
            chunk.U32(sprite.kind);
            chunk.U32(0);
            chunk.Bytes(sprite.payload.data(), sprite.payload.size());
        } else {
            chunk.U32(uint32_t(sprite.frames.size()));
            for (int32_t frame : sprite.frames) PageEntryRef(game, frame, "sprite " + sprite.name, chunk);
            chunk.U32(uint32_t(sprite.masks.size()));
            for (const std::vector<uint8_t>& mask : sprite.masks) WriteMask(sprite, mask, chunk);
        }
        chunk.Align4();
    });
    return true;
}

// Record (20 bytes): name, transparent, smooth, preload, texture-page entry.
bool WriteBGND(const Game& game, ChunkBuilder& chunk)
{
    if (game.backgrounds.empty()) return false;
    chunk.RecordList(game.backgrounds, [&](const Background& background, uint32_t) {
        chunk.Text(background.name);
        chunk.Bool(background.transparent);
        chunk.Bool(background.smooth);
        chunk.Bool(background.preload);
        PageEntryRef(game, background.pageEntry, "background " + background.name, chunk);
    });
    return true;
}

// Record: name, kind, closed, precision, point count, then {x, y, speed} per point.
bool WritePATH(const Game& game, ChunkBuilder& chunk)
{
    if (game.paths.empty()) return false;
    chunk.RecordList(game.paths, [&](const Path& path, uint32_t) {
        chunk.Text(path.name);
        chunk.I32(path.kind);
        chunk.Bool(path.closed);
        chunk.I32(path.precision);
        chunk.U32(uint32_t(path.points.size()));
        for (const PathPoint& point : path.points) {
            chunk.F32(point.x);
            chunk.F32(point.y);
            chunk.F32(point.speed);
        }
    });
    return true;
}

}  // namespace DataFile
