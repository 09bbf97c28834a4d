// SoundChunk_fuzz: libFuzzer target over the sound chunk reader: the SOND, AGRP and AUDO handlers on a
// valid data file with the input's bytes written over it (those of the audio engine, or with the first byte
// odd those of the legacy sound system, whose sounds are then prepared), the AUDO reader of audio group
// files, and the Ogg Vorbis stream information over the raw input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/MemoryManager.h"
#include "datafile/ChunkBuilder.h"
#include "datafile/DataFile.h"

namespace {

const std::vector<uint8_t>& ValidFile()
{
    static std::vector<uint8_t> bytes = [] {
        DataFile::Game game;
        game.options.flags |= DataFile::OPTION_NEW_AUDIO;
        game.audioGroups = {"audiogroup_default", "music"};
        game.sounds = {DataFile::Sound{"a", 0, ".wav", "a.wav", 0, 1.0f, 0.0f, 0, 0}, std::nullopt,
                       DataFile::Sound{"b", 1, ".ogg", "b.ogg", 0, 0.5f, 0.0f, 1, 0},
                       DataFile::Sound{"c", 103, ".ogg", std::nullopt, 0, 1.0f, 0.0f, 0, 1}};
        game.soundData = {DataFile::WaveFile({1, 2, 3, 4}, 22050, 1), std::vector<uint8_t>{'O', 'g', 'g', 'S'}};
        std::vector<uint8_t> out;
        std::string error;
        DataFile::Write(game, out, error);
        return out;
    }();
    return bytes;
}

// Walks the chunks of the file in memory and hands the sound chunks to their readers.
void ReadSoundChunks(uint8_t* data, uint32_t size, bool legacy)
{
    Runner_SetGameData(data, size);
    DataFile_ClearFault();
    for (uint64_t at = 8; at + 8 <= size;) {
        uint32_t length;
        std::memcpy(&length, data + at + 4, 4);
        if (at + 8 + length > size) break;
        const uint8_t* body = data + at + 8;
        if (std::memcmp(data + at, "SOND", 4) == 0) legacy ? Sound_Init(body, length, data) : Audio_Load(body, length, data);
        if (std::memcmp(data + at, "AGRP", 4) == 0 && !legacy) AudioGroup_Load(body, length, data);
        if (std::memcmp(data + at, "AUDO", 4) == 0) legacy ? Wave_Init(body, length, data) : Audio_WAVs(body, length, data, 0);
        if (DataFile_HasFault()) break;
        at += 8 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (!MemoryManager::Initialised()) MemoryManager::Init();
    g_CommandLine.noAudio = true;  // nothing reaches OpenAL
    bool legacy = size > 0 && (input[0] & 1) != 0;
    g_GameOptions.newAudio = !legacy;

    std::vector<uint8_t> file = ValidFile();
    if (size >= 3) {
        size_t at = (size_t(input[1]) | size_t(input[2]) << 8) % file.size();
        for (size_t i = 3; i < size && at < file.size(); i++, at++) file[at] = input[i];
    }
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(file.size()) + 1, __FILE__, __LINE__, true));
    std::memcpy(data, file.data(), file.size());
    ReadSoundChunks(data, uint32_t(file.size()), legacy);
    if (legacy && !DataFile_HasFault()) {
        Sound_Prepare();
        Sound_PrepareAll();
        Sound_Quit();
    }
    CAudioGroupManager::AssignSounds();

    // The input as an audio group file, checked as the group loader checks it.
    if (size >= 16 && std::memcmp(input + 8, "AUDO", 4) == 0) {
        std::vector<uint8_t> image(input, input + size);
        uint32_t length = DataFile::GetU32(image, 12);
        if (length != 0 && length <= size - 16 && Audio_SoundDataFits(image.data() + 16, length, image.data(), uint32_t(size), 1))
            Audio_WAVsInImage(image.data() + 16, length, image.data(), uint32_t(size), 1);
        for (int i = 0; i < Audio_GetSoundCount(); i++)
            if (CAudioSound* sound = Audio_GetSound(i)) sound->data = nullptr;
    }

    CAudioSound info;
    Ogg_ReadInfo(&info, input, int32_t(size));

    CAudioGroupManager::Release();
    Sound_Clear();
    FreeGameData();
    return 0;
}
