// OggInfo_fuzz: libFuzzer target over the Ogg Vorbis stream-information reader and the whole-file decoder,
// on raw input (first byte odd) and on a valid Ogg Vorbis file with the input's bytes written over it at an
// offset the input chooses. The valid file is encoded once with the command-line Vorbis encoder when it is
// installed; without it only raw input is read. No OpenAL context exists, so the decoder's final upload is
// refused and only the decoding itself runs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "datafile/DataFile.h"

namespace {

const std::vector<uint8_t>& Valid()
{
    static std::vector<uint8_t> bytes = [] {
        std::vector<int16_t> pcm(8000);
        for (size_t i = 0; i < pcm.size(); i++) pcm[i] = int16_t((i / 40) % 2 == 0 ? 12000 : -12000);
        std::vector<uint8_t> wave = DataFile::WaveFile(pcm, 22050, 1);
        std::string base = "/tmp/ogginfo-fuzz-" + std::to_string(getpid());
        std::vector<uint8_t> out;
        if (FILE* f = std::fopen((base + ".wav").c_str(), "wb")) {
            std::fwrite(wave.data(), 1, wave.size(), f);
            std::fclose(f);
            std::string command = "oggenc -Q -o '" + base + ".ogg' '" + base + ".wav' 2>/dev/null";
            if (std::system(command.c_str()) == 0) {
                std::ifstream in(base + ".ogg", std::ios::binary);
                out.assign(std::istreambuf_iterator<char>(in), {});
            }
            std::remove((base + ".wav").c_str());
            std::remove((base + ".ogg").c_str());
        }
        return out;
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    std::vector<uint8_t> bytes;
    const std::vector<uint8_t>& valid = Valid();
    if ((data[0] & 1) != 0 || valid.empty()) {
        bytes.assign(data + 1, data + size);
    } else {
        bytes = valid;
        size_t at = (size_t(data[1]) << 8 | data[2]) % bytes.size();
        for (size_t i = 3; i < size && at < bytes.size(); i++, at++) bytes[at] = data[i];
    }
    CAudioSound sound;
    if (Ogg_ReadInfo(&sound, bytes.data(), int32_t(bytes.size())) && sound.sampleCount < 1000000) {
        sound.compressedData = bytes.data();
        sound.compressedSize = int32_t(bytes.size());
        DecompressOgg(&sound);
        sound.compressedData = nullptr;
    }
    return 0;
}
