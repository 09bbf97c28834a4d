// DataFile: builds every chunk in the file's order, lays them out in the FORM frame and resolves offsets.
#include "datafile/DataFile.h"

#include <cstdio>
#include <memory>
#include <unordered_map>

#include "datafile/Chunks.h"

namespace DataFile {

namespace {

// The chunks in the order the runner expects them (GEN8 first, OPTN before the audio chunks, SCPT and
// EXTN before FUNC, TPAG before TXTR). A slot without a writer is never written. The string chunk is
// built after all others, because it places the pool of every text they refer to.
struct ChunkSlot {
    char tag[5];
    ChunkWriter writer;
    bool placesStringPool;
};

constexpr ChunkSlot CHUNK_ORDER[] = {
    {"GEN8", WriteGEN8, false}, {"OPTN", WriteOPTN, false}, {"EXTN", WriteEXTN, false},
    {"SOND", WriteSOND, false}, {"AGRP", WriteAGRP, false},   {"SPRT", WriteSPRT, false},
    {"BGND", WriteBGND, false},   {"PATH", WritePATH, false},   {"SCPT", WriteSCPT, false},
    {"SHDR", WriteSHDR, false},   {"FONT", WriteFONT, false},   {"TMLN", WriteTMLN, false},
    {"OBJT", WriteOBJT, false}, {"ROOM", WriteROOM, false}, {"DAFL", nullptr, false},
    {"TPAG", WriteTPAG, false},   {"CODE", WriteCODE, false}, {"VARI", WriteVARI, false},
    {"FUNC", WriteFUNC, false}, {"STRG", WriteSTRG, true},  {"TXTR", WriteTXTR, false},
    {"AUDO", WriteAUDO, false},
};

struct BuiltChunk {
    const ChunkSlot* slot;
    std::unique_ptr<ChunkBuilder> builder;
    bool present = false;
    uint64_t bodyStart = 0;
};

bool Build(const Game& game, BuiltChunk& chunk, std::string& error)
{
    chunk.present = chunk.slot->writer(game, *chunk.builder);
    if (!chunk.builder->Failed()) return true;
    error = std::string(chunk.slot->tag) + ": " + chunk.builder->Error();
    return false;
}

}  // namespace

bool Write(const Game& game, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    error.clear();
    StringPool pool;
    std::vector<BuiltChunk> chunks;
    for (const ChunkSlot& slot : CHUNK_ORDER) {
        if (slot.writer != nullptr) chunks.push_back({&slot, std::make_unique<ChunkBuilder>(pool)});
    }
    for (BuiltChunk& chunk : chunks) {
        if (!chunk.slot->placesStringPool && !Build(game, chunk, error)) return false;
    }
    for (BuiltChunk& chunk : chunks) {
        if (chunk.slot->placesStringPool && !Build(game, chunk, error)) return false;
    }

    // Lay the chunks out one after the other, with no padding, and collect every label's place.
    uint64_t size = 8;
    std::unordered_map<std::string, uint64_t> labels;
    for (BuiltChunk& chunk : chunks) {
        if (!chunk.present) continue;
        chunk.bodyStart = size + 8;
        size = chunk.bodyStart + chunk.builder->Body().size();
        for (const auto& [label, offset] : chunk.builder->Labels()) {
            if (!labels.emplace(label, chunk.bodyStart + offset).second) {
                error = "label defined twice: " + label;
                return false;
            }
        }
    }
    if (size > 0xFFFFFFFFull) {
        error = "the data file would be larger than 4 GiB";
        return false;
    }

    out.reserve(size_t(size));
    out.insert(out.end(), {'F', 'O', 'R', 'M', 0, 0, 0, 0});
    PutU32(out, 4, uint32_t(size - 8));
    for (const BuiltChunk& chunk : chunks) {
        if (!chunk.present) continue;
        const std::vector<uint8_t>& body = chunk.builder->Body();
        out.insert(out.end(), chunk.slot->tag, chunk.slot->tag + 4);
        out.insert(out.end(), 4, 0);
        PutU32(out, out.size() - 4, uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        for (const Reference& reference : chunk.builder->References()) {
            uint64_t target = chunk.bodyStart + reference.localOffset;
            if (!reference.local) {
                auto found = labels.find(reference.label);
                if (found == labels.end()) {
                    error = std::string(chunk.slot->tag) + ": reference to an unplaced label " + reference.label;
                    out.clear();
                    return false;
                }
                target = found->second + reference.addend;
            }
            PutU32(out, size_t(chunk.bodyStart + reference.at), uint32_t(target));
        }
    }
    return true;
}

bool WriteFile(const Game& game, const std::string& path, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!Write(game, bytes, error)) return false;
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + temporary;
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace DataFile
