// Chunks_Audio: the sound assets (SOND), the audio groups (AGRP), the sound data (AUDO), audio group files
// and the RIFF WAVE images that tests and the game's generators put into them.
#include "datafile/Chunks.h"

namespace DataFile {

namespace {

// {count, count entry offsets}, each entry {u32 byte length, the bytes}, word-aligned.
void WriteSoundDataList(const std::vector<std::optional<std::vector<uint8_t>>>& entries, ChunkBuilder& chunk)
{
    chunk.RecordList(entries, [&](const std::vector<uint8_t>& bytes, uint32_t) {
        chunk.U32(uint32_t(bytes.size()));
        chunk.Bytes(bytes.data(), bytes.size());
        chunk.Align4();
    });
}

}  // namespace

// {count, count entry offsets}, then the 36-byte entries: name, kind, extension, file name, effects,
// volume, pan, group, data index.
bool WriteSOND(const Game& game, ChunkBuilder& chunk)
{
    if (game.sounds.empty()) return false;
    chunk.RecordList(game.sounds, [&](const Sound& sound, uint32_t) {
        chunk.Text(sound.name);
        chunk.I32(sound.kind);
        chunk.Text(sound.extension);
        chunk.TextOrNone(sound.fileName);
        chunk.U32(sound.effects);
        chunk.F32(sound.volume);
        chunk.F32(sound.pan);
        chunk.I32(sound.group);
        chunk.I32(sound.dataIndex);
    });
    return true;
}

// {count, count entry offsets}, each entry one word: the offset of the group's name.
bool WriteAGRP(const Game& game, ChunkBuilder& chunk)
{
    if (game.audioGroups.empty()) return false;
    uint32_t list = chunk.OffsetList(uint32_t(game.audioGroups.size()));
    for (uint32_t i = 0; i < game.audioGroups.size(); i++) {
        chunk.PointEntryHere(list, i);
        chunk.Text(game.audioGroups[i]);
    }
    return true;
}

bool WriteAUDO(const Game& game, ChunkBuilder& chunk)
{
    if (game.soundData.empty()) return false;
    WriteSoundDataList(game.soundData, chunk);
    return true;
}

std::vector<uint8_t> WriteAudioGroupFile(const std::vector<std::optional<std::vector<uint8_t>>>& entries)
{
    constexpr uint32_t BODY_START = 16;
    StringPool pool;
    ChunkBuilder chunk(pool);
    WriteSoundDataList(entries, chunk);
    const std::vector<uint8_t>& body = chunk.Body();
    std::vector<uint8_t> out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'U', 'D', 'O', 0, 0, 0, 0};
    PutU32(out, 4, uint32_t(8 + body.size()));
    PutU32(out, 12, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    for (const Reference& reference : chunk.References())
        PutU32(out, BODY_START + reference.at, BODY_START + reference.localOffset);
    return out;
}

std::vector<uint8_t> WaveFile(const std::vector<int16_t>& samples, uint32_t sampleRate, uint16_t channels)
{
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    auto text = [&](const char* four) { out.insert(out.end(), four, four + 4); };
    auto u32 = [&](uint32_t value) {
        for (int i = 0; i < 4; i++) out.push_back(uint8_t(value >> (8 * i)));
    };
    auto u16 = [&](uint16_t value) {
        out.push_back(uint8_t(value));
        out.push_back(uint8_t(value >> 8));
    };
    text("RIFF");
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(channels);
    u32(sampleRate);
    u32(sampleRate * channels * 2);
    u16(uint16_t(channels * 2));
    u16(16);
    text("data");
    u32(dataBytes);
    for (int16_t sample : samples) u16(uint16_t(sample));
    return out;
}

}  // namespace DataFile
