// Chunks_Header: the general header (GEN8) and the game options (OPTN).
#include "datafile/Chunks.h"

namespace DataFile {

namespace {

// The word of the old OPTN layout that holds each bit of the new layout's flags word (bits 0..23).
constexpr int OLD_FLAG_WORD[24] = {0, 1, 2, 3, 4, 6, 7, 9, 13, 15, 16, 17, 18, 19, 20, 22, 23, 27, 29, 30, 31, 32, 33, 34};
constexpr int OLD_WORD_COUNT = 36;

void WriteConstants(const Options& options, ChunkBuilder& chunk)
{
    for (const Constant& constant : options.constants) {
        chunk.Text(constant.name);
        chunk.Text(constant.value);
    }
}

}  // namespace

bool WriteGEN8(const Game& game, ChunkBuilder& chunk)
{
    const Header& header = game.header;
    const uint8_t version = header.bytecodeVersion;
    chunk.U8(header.flags);
    chunk.U8(version);
    chunk.U16(0);
    chunk.Text(header.gameName);
    chunk.Text(header.configName);
    chunk.U32(header.lastInstanceId);
    chunk.U32(header.lastTileId);
    chunk.U32(header.gameId);
    if (version < 8) {
        // The older header ends in its room order at 0x24.
        chunk.Zeros(0x24 - chunk.Here());
    } else {
        chunk.Zeros(16);
        chunk.Text(header.projectName);
        for (uint32_t part : header.version) chunk.U32(part);
        chunk.U32(header.windowWidth);
        chunk.U32(header.windowHeight);
        chunk.U32(header.windowFlags);
        chunk.Zeros(0x64 - chunk.Here());  // fields the runner keeps but does not use
        // Versions above 14 have no tail: their room order follows at 0x64, as for 8 and 9.
        if (version <= 14) {
            if (version >= 10) chunk.TextOrNone(header.caption);
            if (version >= 11) chunk.Zeros(8);
            if (version >= 12) chunk.Zeros(8);
            if (version >= 13) chunk.U32(header.steamAppId);
            if (version >= 14) chunk.U32(header.debuggerPort);
        }
    }
    chunk.U32(uint32_t(header.roomOrder.size()));
    for (uint32_t room : header.roomOrder) chunk.U32(room);
    return true;
}

bool WriteOPTN(const Game& game, ChunkBuilder& chunk)
{
    const Options& options = game.options;
    if (!options.oldLayout) {
        chunk.U32(0x80000000u);
        chunk.U32(options.layoutVersion);
        chunk.U32(options.flags);
        chunk.U32(0);
        chunk.U32(options.valueA);
        chunk.U32(options.windowColour);
        for (uint32_t value : options.valuesB) chunk.U32(value);
        chunk.U32(options.valueE);
        chunk.U32(options.valueF);
        chunk.Zeros(8);
        chunk.U32(options.valueG);
        chunk.U32(options.valueH);
        chunk.U32(uint32_t(options.constants.size()));
        WriteConstants(options, chunk);
        return true;
    }
    // Old layout: every flag and value a word of its own, bit 31 of word 0 clear (a flag is 0 or 1).
    uint32_t words[OLD_WORD_COUNT] = {};
    for (int bit = 0; bit < 24; bit++) words[OLD_FLAG_WORD[bit]] = (options.flags >> bit) & 1;
    words[5] = options.valueA;
    words[8] = options.windowColour;
    for (int i = 0; i < 3; i++) words[10 + i] = options.valuesB[i];
    words[14] = options.valueE;
    words[21] = options.valueF;
    words[26] = options.valueG;
    words[28] = options.valueH;
    words[35] = uint32_t(options.constants.size());
    for (uint32_t word : words) chunk.U32(word);
    WriteConstants(options, chunk);
    return true;
}

}  // namespace DataFile
