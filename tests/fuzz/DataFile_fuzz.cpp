// DataFile_fuzz: libFuzzer target over the data-file loader: both chunk passes and the preparation, on
// raw input and on a valid game file with the input's bytes written over it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"
#include "Linux/Runner.h"
#include "datafile/DataFile.h"

namespace {

// A small valid game: header, options with constants, scripts, a timeline, an object, code and links.
const std::vector<uint8_t>& ValidFile()
{
    static std::vector<uint8_t> bytes = [] {
        DataFile::Game game;
        game.header.caption = "fuzz";
        game.header.roomOrder = {0, 1, 2};
        game.options.constants = {{"VersionMajor", "1"}, {"VersionMinor", "2"}};
        game.code = {DataFile::CodeEntry{"c0", std::vector<uint8_t>(16, 0)}, DataFile::CodeEntry{"c1", {}}};
        game.scripts = {DataFile::Script{"s0", 0, {}}, std::nullopt, DataFile::Script{"s1", 1, {}}};
        game.timelines = {DataFile::Timeline{"t0", {{0, {{0, {}}}}, {5, {{1, {}}}}}}};
        DataFile::Object object;
        object.name = "o0";
        object.events = {{0, 0, {{0, {}}}}};
        game.objects = {object};
        game.variables = {{"v", {{0, 0}}}};
        game.functions = {{"s0", {{0, 8}}}};
        game.strings = {"a", "b"};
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
    // First byte odd: the input is the file. Even: the valid file with the input's bytes at the offset
    // named by the next two bytes.
    std::vector<uint8_t> file;
    if (size > 0 && (input[0] & 1) != 0) {
        file.assign(input + 1, input + size);
    } else {
        file = ValidFile();
        if (size >= 3) {
            size_t at = (size_t(input[1]) | size_t(input[2]) << 8) % file.size();
            for (size_t i = 3; i < size && at < file.size(); i++, at++) file[at] = input[i];
        }
    }

    // As the program entry does: the general header registers every builtin group.
    Runner_SetBuiltinRegistrar(InitQVLFunctions);
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(file.size()) + 1, __FILE__, __LINE__, true));
    if (!file.empty()) std::memcpy(data, file.data(), file.size());
    Runner_SetGameData(data, uint32_t(file.size()));
    if (ProcessHeaderChunks(data, uint32_t(file.size())) && ProcessChunks(data, uint32_t(file.size()))) PrepareGame();

    // The sound system ends as the program's end ends it: its sources and the device go with the game.
    Sound_Quit();
    // Every run registers the builtins afresh, as each start-up pass does.
    Builtin_FreeAll();
    FreeGameData();
    Script_FreeAll();
    TimeLine_FreeAll();
    Object_FreeAll();
    Option_FreeAll();
    GameOptions_SetIniDisplayName(nullptr);
    Runner_SetProjectName(nullptr);
    return 0;
}
