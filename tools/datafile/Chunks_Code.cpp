// Chunks_Code: code entries (CODE), their variable and function references (VARI, FUNC) and texts (STRG).
#include "datafile/Chunks.h"

#include <set>

namespace DataFile {

namespace {

constexpr uint32_t VARIABLE_DELTA_MASK = 0x1FFFFFFFu;  // the low 29 bits; the top 3 belong to the instruction
constexpr int64_t VARIABLE_DELTA_LIMIT = int64_t(1) << 28;

// Thread one name's occurrences through their operand words: each operand holds the distance in bytes
// from its occurrence to the next (0 after the last), which the runner follows while it writes the id.
void ChainOccurrences(const LinkedName& name, bool variable, const std::vector<uint32_t>& starts,
                      std::set<uint64_t>& operands, const Game& game, ChunkBuilder& chunk)
{
    std::vector<uint8_t>& body = chunk.Body();
    std::vector<int64_t> positions;
    for (const Occurrence& occurrence : name.occurrences) {
        std::string where = name.name + " at code " + std::to_string(occurrence.code) + "+" + std::to_string(occurrence.offset);
        if (occurrence.code >= game.code.size() || !game.code[occurrence.code]) {
            chunk.Fail(where + ": no such code entry");
            return;
        }
        size_t length = game.code[occurrence.code]->bytecode.size();
        if (occurrence.offset % 4 != 0 || uint64_t(occurrence.offset) + 8 > length) {
            chunk.Fail(where + ": not an instruction with an operand word");
            return;
        }
        int64_t position = int64_t(starts[occurrence.code]) + occurrence.offset;
        if (!operands.insert(uint64_t(position + 4)).second) {
            chunk.Fail(where + ": operand word already used by another reference");
            return;
        }
        positions.push_back(position);
    }
    for (size_t i = 0; i < positions.size(); i++) {
        int64_t delta = i + 1 < positions.size() ? positions[i + 1] - positions[i] : 0;
        size_t operand = size_t(positions[i] + 4);
        if (!variable) {
            PutU32(body, operand, uint32_t(int32_t(delta)));
            continue;
        }
        if (delta < -VARIABLE_DELTA_LIMIT || delta >= VARIABLE_DELTA_LIMIT) {
            chunk.Fail(name.name + ": occurrences too far apart");
            return;
        }
        uint32_t word = GetU32(body, operand);
        PutU32(body, operand, (word & ~VARIABLE_DELTA_MASK) | (uint32_t(delta) & VARIABLE_DELTA_MASK));
    }
}

// Records {name, occurrence count, offset of the first occurrence} for VARI and FUNC.
bool WriteLinkedNames(const std::vector<LinkedName>& names, const Game& game, ChunkBuilder& chunk)
{
    if (names.empty()) return false;
    for (const LinkedName& name : names) {
        chunk.Text(name.name);
        chunk.U32(uint32_t(name.occurrences.size()));
        if (name.occurrences.empty()) {
            chunk.U32(0);
            continue;
        }
        const Occurrence& first = name.occurrences.front();
        if (first.code >= game.code.size() || !game.code[first.code]) {
            chunk.Fail(name.name + ": no such code entry " + std::to_string(first.code));
            chunk.U32(0);
            continue;
        }
        chunk.LabelRef(CodeLabel(first.code), first.offset);
    }
    return true;
}

}  // namespace

std::string CodeLabel(uint32_t k)
{
    return "code:" + std::to_string(k);
}

bool WriteCODE(const Game& game, ChunkBuilder& chunk)
{
    // A CODE chunk tells the runner that the file carries bytecode; without entries there is none.
    if (game.code.empty()) return false;
    std::vector<uint32_t> starts(game.code.size(), 0);
    chunk.RecordList(game.code, [&](const CodeEntry& entry, uint32_t k) {
        if (entry.bytecode.size() % 4 != 0) chunk.Fail("code " + entry.name + ": bytecode is not whole 32-bit words");
        chunk.Text(entry.name);
        chunk.U32(uint32_t(entry.bytecode.size()));
        chunk.DefineLabel(CodeLabel(k));
        starts[k] = chunk.Here();
        chunk.Bytes(entry.bytecode.data(), entry.bytecode.size());
    });
    std::set<uint64_t> operands;
    for (const LinkedName& name : game.variables) ChainOccurrences(name, true, starts, operands, game, chunk);
    for (const LinkedName& name : game.functions) ChainOccurrences(name, false, starts, operands, game, chunk);
    return true;
}

bool WriteVARI(const Game& game, ChunkBuilder& chunk)
{
    return WriteLinkedNames(game.variables, game, chunk);
}

bool WriteFUNC(const Game& game, ChunkBuilder& chunk)
{
    return WriteLinkedNames(game.functions, game, chunk);
}

// The bytecode's string list {count, offsets of entries}, then every pooled text as an entry
// {u32 length, bytes, NUL}, each entry starting on a 4-byte boundary.
bool WriteSTRG(const Game& game, ChunkBuilder& chunk)
{
    StringPool& pool = chunk.Pool();
    chunk.U32(uint32_t(game.strings.size()));
    for (const std::string& text : game.strings) chunk.LabelRef(StringPool::Label(pool.Add(text)));
    for (uint32_t i = 0; i < pool.Count(); i++) {
        const std::string& text = pool.Text(i);
        chunk.DefineLabel(StringPool::Label(i));
        chunk.U32(uint32_t(text.size()));
        chunk.Bytes(text.data(), text.size());
        chunk.U8(0);
        chunk.Align4();
    }
    return true;
}

}  // namespace DataFile
