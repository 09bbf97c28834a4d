// mkgame: writes the game's data file from the manifest in gamedata/ (the same manifest from which the
// compiled game's link tables are generated, so that code indices and names agree).
//
//   mkgame <gamedata folder> <output data file>   the game
//   mkgame <output data file>                     a game with no rooms, for the runner's start-up tests
//
// Encoded voices and music are cached in asset-cache/ beside the output file, or in the folder that the
// environment variable MKGAME_CACHE names.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Assets.h"
#include "datafile/DataFile.h"
#include "manifest/Manifest.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Header and options
// ---------------------------------------------------------------------------------------------------

uint32_t OptionNumber(const Manifest::Game& game, const char* key, uint32_t fallback)
{
    std::string text = game.Option(key);
    if (text.empty()) return fallback;
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    return end != nullptr && *end == '\0' ? static_cast<uint32_t>(value) : fallback;
}

void FillHeader(const Manifest::Game& manifest, DataFile::Game& game)
{
    DataFile::Header& header = game.header;
    header.windowWidth = OptionNumber(manifest, "window_width", header.windowWidth);
    header.windowHeight = OptionNumber(manifest, "window_height", header.windowHeight);
    header.windowFlags = OptionNumber(manifest, "vsync", 1) != 0 ? DataFile::WINDOW_VSYNC : 0;
    // F11 switches full screen only when the data file allows it.
    if (OptionNumber(manifest, "fullscreen_key", 0) != 0) header.windowFlags |= DataFile::WINDOW_FULLSCREEN_KEY;
    // The picture keeps its shape in a window (or screen) of another shape, bordered at the sides or top.
    if (OptionNumber(manifest, "keep_aspect", 0) != 0) header.windowFlags |= DataFile::WINDOW_KEEP_ASPECT;
    // The window's colour (0xBBGGRR) fills what the picture leaves free.
    game.options.windowColour = OptionNumber(manifest, "window_colour", game.options.windowColour);
    if (!manifest.Option("caption").empty()) header.caption = manifest.Option("caption");
    // The game plays its sounds through the audio_* functions of the new audio system.
    if (OptionNumber(manifest, "new_audio", 0) != 0) game.options.flags |= DataFile::OPTION_NEW_AUDIO;
    uint32_t lastId = header.lastInstanceId;
    for (const Manifest::Room& room : manifest.rooms) {
        header.roomOrder.push_back(static_cast<uint32_t>(room.index));
        for (const Manifest::Instance& inst : room.instances) lastId = std::max(lastId, static_cast<uint32_t>(inst.id));
    }
    header.lastInstanceId = lastId;
}

// ---------------------------------------------------------------------------------------------------
// Code, scripts, objects, rooms
// ---------------------------------------------------------------------------------------------------

// A list indexed by the manifest's indices; indices with no record stay empty.
template <typename T, typename R>
void Place(std::vector<std::optional<T>>& list, int index, const R& record)
{
    if (list.size() <= static_cast<size_t>(index)) list.resize(static_cast<size_t>(index) + 1);
    list[static_cast<size_t>(index)] = record;
}

void FillCode(const Manifest::Game& manifest, DataFile::Game& game)
{
    // Compiled-game mode: every code entry is named after its row of the function table and carries no
    // bytecode.
    for (const Manifest::Function& function : Manifest::Functions(manifest)) {
        game.code.push_back(DataFile::CodeEntry{function.name, {}});
    }
}

void FillScripts(const Manifest::Game& manifest, const std::map<std::string, int>& codes, DataFile::Game& game)
{
    for (const Manifest::Script& script : manifest.scripts) {
        DataFile::Script record;
        record.name = script.name;
        record.codeIndex = codes.at(script.function);
        Place(game.scripts, script.index, record);
    }
}

void FillObjects(const Manifest::Game& manifest, const std::map<std::string, int>& codes, DataFile::Game& game)
{
    for (const Manifest::Object& object : manifest.objects) {
        DataFile::Object record;
        record.name = object.name;
        record.sprite = object.sprite;
        record.visible = object.visible;
        record.solid = object.solid;
        record.depth = object.depth;
        record.persistent = object.persistent;
        record.parent = object.parent;
        record.mask = object.mask;
        for (const Manifest::EventRef& event : object.events) {
            DataFile::Event entry;
            entry.type = event.type;
            entry.subtype = event.subtype;
            entry.actions.push_back(DataFile::Action{codes.at(event.function), {}});
            record.events.push_back(entry);
        }
        Place(game.objects, object.index, record);
    }
}

void FillRooms(const Manifest::Game& manifest, const std::map<std::string, int>& codes, DataFile::Game& game)
{
    for (const Manifest::Room& room : manifest.rooms) {
        DataFile::Room record;
        record.name = room.name;
        record.width = room.width;
        record.height = room.height;
        record.speed = room.speed;
        record.colour = room.colour;
        record.persistent = room.persistent;
        record.flags = room.views ? DataFile::ROOM_VIEWS_ENABLED : 0;
        if (!room.creationFunction.empty()) record.codeIndex = codes.at(room.creationFunction);
        record.views.resize(8);
        for (const Manifest::View& view : room.viewList) {
            DataFile::RoomView& out = record.views[static_cast<size_t>(view.number)];
            out.visible = view.visible;
            out.xview = view.xview;
            out.yview = view.yview;
            out.wview = view.wview;
            out.hview = view.hview;
            out.xport = view.xport;
            out.yport = view.yport;
            out.wport = view.wport;
            out.hport = view.hport;
            out.object = view.follow;
        }
        record.backgrounds.resize(8);
        for (const Manifest::Background& bg : room.backgrounds) {
            DataFile::RoomBackground& out = record.backgrounds[static_cast<size_t>(bg.number)];
            out.visible = bg.visible;
            out.foreground = bg.foreground;
            out.index = bg.index;
            out.x = bg.x;
            out.y = bg.y;
            out.htiled = bg.htiled;
            out.vtiled = bg.vtiled;
            out.stretch = bg.stretch;
        }
        for (const Manifest::Instance& inst : room.instances) {
            DataFile::RoomInstance out;
            out.x = inst.x;
            out.y = inst.y;
            out.object = inst.object;
            out.id = inst.id;
            out.xscale = inst.xscale;
            out.yscale = inst.yscale;
            out.rotation = inst.rotation;
            if (!inst.creationFunction.empty()) out.codeIndex = codes.at(inst.creationFunction);
            record.instances.push_back(out);
        }
        Place(game.rooms, room.index, record);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (argc == 2) {
        if (DataFile::WriteFile(DataFile::Game{}, argv[1], error)) return 0;
        std::fprintf(stderr, "mkgame: %s\n", error.c_str());
        return 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkgame <gamedata folder> <output data file>\n       mkgame <output data file>\n");
        return 2;
    }
    Manifest::Game manifest;
    if (!Manifest::Load(argv[1], manifest, error)) {
        std::fprintf(stderr, "mkgame: %s\n", error.c_str());
        return 1;
    }
    std::map<std::string, int> codes = Manifest::FunctionIndices(manifest);
    DataFile::Game game;
    FillHeader(manifest, game);
    FillCode(manifest, game);
    FillScripts(manifest, codes, game);
    FillObjects(manifest, codes, game);
    FillRooms(manifest, codes, game);
    // Encoded sounds are cached beside the output (MKGAME_CACHE names another folder).
    const char* cacheSetting = std::getenv("MKGAME_CACHE");
    std::string output = argv[2];
    std::string cacheFolder = cacheSetting != nullptr && *cacheSetting != '\0' ? cacheSetting
                              : output.find('/') == std::string::npos
                                  ? std::string("asset-cache")
                                  : output.substr(0, output.rfind('/')) + "/asset-cache";
    if (!Assets::Fill(manifest, cacheFolder, game, error) || !DataFile::WriteFile(game, argv[2], error)) {
        std::fprintf(stderr, "mkgame: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
