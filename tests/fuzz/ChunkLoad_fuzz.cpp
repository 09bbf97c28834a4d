// ChunkLoad_fuzz: libFuzzer target over the chunk readers as the two chunk passes call them, one chunk at a
// time: a small valid game file, one of its chunks (chosen by the first input byte) overwritten with the
// rest of the input at the chunk offset named by the next two bytes, then every chunk handed to the first
// and the second pass's handling of one chunk, in file order, as the passes do. The first pass's reading
// of the general header registers every builtin, which costs as much as a hundred inputs; it is left to
// DataFile_fuzz, so that here the readers run at thousands of inputs a second (the second pass reads the
// header with the same checks). A reader's failure must be a recorded fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/TexturePage.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "datafile/DataFile.h"

namespace {

// Header, options with constants, texture pages, code with its variables, functions and strings,
// scripts, a timeline, objects and a room.
const std::vector<uint8_t>& ValidFile()
{
    static std::vector<uint8_t> bytes = [] {
        DataFile::Game game;
        game.header.caption = "fuzz";
        game.header.roomOrder = {0};
        game.options.constants = {{"VersionMajor", "1"}, {"VersionMinor", "2"}};
        game.texturePages = {DataFile::TexturePage{}};
        DataFile::TexturePageEntry entry;
        entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = 2;
        game.pageEntries = {entry, entry};
        game.code = {DataFile::CodeEntry{"c0", std::vector<uint8_t>(16, 0)}, DataFile::CodeEntry{"c1", {}}};
        game.scripts = {DataFile::Script{"s0", 0, {}}, std::nullopt, DataFile::Script{"s1", 1, {}}};
        game.timelines = {DataFile::Timeline{"t0", {{0, {{0, {}}}}, {5, {{1, {}}}}}}};
        DataFile::Object object;
        object.name = "o0";
        object.events = {{0, 0, {{0, {}}}}, {3, 0, {{1, {}}}}};
        DataFile::Object child = object;
        child.name = "o1";
        child.parent = 0;
        game.objects = {object, std::nullopt, child};
        DataFile::Room room;
        room.name = "r0";
        game.rooms = {room};
        game.variables = {{"v", {{0, 0}}}};
        game.functions = {{"s0", {{0, 8}}}};
        game.strings = {"a", "b"};
        std::vector<uint8_t> out;
        std::string error;
        if (!DataFile::Write(game, out, error)) {
            std::fprintf(stderr, "ChunkLoad_fuzz: %s\n", error.c_str());
            std::abort();
        }
        return out;
    }();
    return bytes;
}

uint32_t U32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// The file offset of every chunk header of the valid file.
const std::vector<size_t>& ChunkOffsets()
{
    static std::vector<size_t> offsets = [] {
        const std::vector<uint8_t>& file = ValidFile();
        std::vector<size_t> result;
        for (size_t at = 8; at + 8 <= file.size(); at += 8 + U32(file.data() + at + 4)) result.push_back(at);
        return result;
    }();
    return offsets;
}

bool IsHeader(const uint8_t* tag)
{
    return std::memcmp(tag, "GEN8", 4) == 0 || std::memcmp(tag, "GEN7", 4) == 0 || std::memcmp(tag, "GENL", 4) == 0;
}

// Walks the chunks of the image as the passes do (a chunk that does not fit ends the walk) and hands
// each to visit; false as soon as visit is.
template <typename Visit>
bool Walk(uint8_t* image, uint32_t size, Visit visit)
{
    for (uint32_t at = 8; at < size;) {
        if (size - at < 8) return false;
        uint32_t length = U32(image + at + 4);
        if (length > size - at - 8) return false;
        if (!visit(image + at, image + at + 8, length)) return false;
        at += 8 + length;
    }
    return true;
}

void CheckFault(bool loaded, const uint8_t* tag)
{
    if (loaded || DataFile_HasFault()) return;
    std::fprintf(stderr, "chunk %.4s failed without a recorded fault\n", reinterpret_cast<const char*>(tag));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Each chunk prints its lines; nobody reads them here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    Variable_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 3) return 0;
    if (!MemoryManager::Initialised()) MemoryManager::Init();
    std::vector<uint8_t> file = ValidFile();
    const std::vector<size_t>& chunks = ChunkOffsets();
    size_t chunk = chunks[input[0] % chunks.size()];
    size_t end = chunk + 8 + U32(file.data() + chunk + 4);
    size_t at = chunk + (size_t(input[1]) | size_t(input[2]) << 8) % (end - chunk);
    for (size_t i = 3; i < size && at < end; i++, at++) file[at] = input[i];

    auto* image = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(file.size()), __FILE__, __LINE__, false));
    std::memcpy(image, file.data(), file.size());
    uint32_t imageSize = uint32_t(file.size());
    Runner_SetGameData(image, imageSize);
    DataFile_ClearFault();
    g_LoadedGame.bytecodeVersion = Data_FormatVersion = DataFile::Header{}.bytecodeVersion;
    Script_Init();
    TimeLine_Init();
    Object_Init();
    Room_Init();
    Option_Init();

    // The first pass, without the general header.
    bool loaded = Walk(image, imageSize, [&](const uint8_t* tag, const uint8_t* body, uint32_t length) {
        if (IsHeader(tag)) return true;
        bool read = ProcessHeaderChunk(tag, body, length);
        CheckFault(read, tag);
        return read;
    });
    // The second pass.
    if (loaded) {
        loaded = Walk(image, imageSize, [&](const uint8_t* tag, const uint8_t* body, uint32_t length) {
            bool read = ProcessChunk(tag, body, length, nullptr);
            CheckFault(read, tag);
            return read;
        });
    }
    if (loaded) Room_CheckOrder();

    Script_FreeAll();
    TimeLine_FreeAll();
    Object_FreeAll();
    Room_FreeAll();
    Option_FreeAll();
    FreeGameData();
    GR_Texture_FreeAll();
    GameOptions_SetIniDisplayName(nullptr);
    Runner_SetProjectName(nullptr);
    return 0;
}
