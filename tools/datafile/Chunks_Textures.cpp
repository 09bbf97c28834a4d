// Chunks_Textures: texture-page entries (TPAG) and the texture pages with their images (TXTR).
#include "datafile/Chunks.h"

namespace DataFile {

std::string PageEntryLabel(uint32_t i)
{
    return "tpag:" + std::to_string(i);
}

// {count, count entry offsets}, then the 22-byte entries. Every chunk body is a whole number of words, so
// the entries, which the runner uses in place, start on 16-bit boundaries of the file.
bool WriteTPAG(const Game& game, ChunkBuilder& chunk)
{
    if (game.pageEntries.empty()) return false;
    uint32_t list = chunk.OffsetList(uint32_t(game.pageEntries.size()));
    for (uint32_t i = 0; i < game.pageEntries.size(); i++) {
        const TexturePageEntry& e = game.pageEntries[i];
        if (e.page < 0 || size_t(e.page) >= game.texturePages.size())
            chunk.Fail("texture-page entry " + std::to_string(i) + " names no page (" + std::to_string(e.page) + ")");
        chunk.PointEntryHere(list, i);
        chunk.DefineLabel(PageEntryLabel(i));
        for (int16_t field : {e.x, e.y, e.w, e.h, e.xOffset, e.yOffset, e.cropWidth, e.cropHeight, e.fullWidth,
                              e.fullHeight, e.page})
            chunk.U16(uint16_t(field));
    }
    chunk.Align4();
    return true;
}

// {count, count page-record offsets}, the 8-byte records {flags, image offset}, then the images.
bool WriteTXTR(const Game& game, ChunkBuilder& chunk)
{
    if (game.texturePages.empty()) return false;
    uint32_t count = uint32_t(game.texturePages.size());
    uint32_t list = chunk.OffsetList(count);
    std::vector<uint32_t> imageOffsetAt(count);
    for (uint32_t k = 0; k < count; k++) {
        chunk.PointEntryHere(list, k);
        chunk.U32(game.texturePages[k].flags);
        imageOffsetAt[k] = chunk.Here();
        chunk.U32(0);
    }
    for (uint32_t k = 0; k < count; k++) {
        const std::vector<uint8_t>& image = game.texturePages[k].image;
        if (image.empty()) continue;
        chunk.LocalAt(imageOffsetAt[k], chunk.Here());
        chunk.Bytes(image.data(), image.size());
        chunk.Align4();
    }
    return true;
}

}  // namespace DataFile
