// ShaderChunk_fuzz: libFuzzer target over the SHDR chunk reader: a valid data file holding shaders (with
// and without extra data blocks) with the input's bytes written over it at a place the input chooses.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Runner/Runner_Form.h"
#include "Files/Shader/Shader_Main.h"
#include "Platform/MemoryManager.h"
#include "datafile/DataFile.h"

namespace {

const std::vector<uint8_t>& ValidFile()
{
    // Built on the first call and kept for later runs; callers overwrite a copy, so one input's
    // damage never reaches the next.
    static std::vector<uint8_t> bytes = [] {
        DataFile::Game game;
        DataFile::Shader plain;
        plain.name = "sh_plain";
        plain.vertex = "void main() {}";
        plain.fragment = "void main() {}";
        plain.attributes = {"in_Position", "in_Colour"};
        DataFile::Shader extra = plain;
        extra.name = "sh_extra";
        extra.version = 2;
        game.shaders = {plain, std::nullopt, extra};
        std::vector<uint8_t> out;
        std::string error;
        DataFile::Write(game, out, error);
        return out;
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (!MemoryManager::Initialised()) MemoryManager::Init();
    std::vector<uint8_t> file = ValidFile();
    if (size >= 2) {
        // The offset is little-endian and wrapped to the file's size: bytes 0x10 and 0x01 give
        // 272, or 72 in a file of 200 bytes. Writing stops at the file's end, so the size stays
        // the same.
        size_t at = (size_t(input[0]) | size_t(input[1]) << 8) % file.size();
        for (size_t i = 2; i < size && at < file.size(); i++, at++) file[at] = input[i];
    }
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(file.size()) + 1, __FILE__, __LINE__, true));
    std::memcpy(data, file.data(), file.size());
    Runner_SetGameData(data, uint32_t(file.size()));
    DataFile_ClearFault();
    // Chunks follow the 8-byte outer header, each with a 4-byte tag and a 4-byte length. A chunk
    // at 8 with length 20 has its body at 16 and its successor at 36. The 64-bit position keeps a
    // damaged length near 0xFFFFFFFF from wrapping past the bounds check, and even a zero length
    // advances by 8.
    for (uint64_t at = 8; at + 8 <= file.size();) {
        uint32_t length;
        std::memcpy(&length, data + at + 4, 4);
        if (at + 8 + length > file.size()) break;
        if (std::memcmp(data + at, "SHDR", 4) == 0) Shader_LoadChunk(data + at + 8, length, data);
        at += 8 + length;
    }
    for (int i = 0; i < Shader_ResourceCount(); i++) (void)Shader_Find(Shader_Resource(i)->name);
    // The shaders go before the file image they were loaded from.
    Shader_FreeAll();
    FreeGameData();
    return 0;
}
