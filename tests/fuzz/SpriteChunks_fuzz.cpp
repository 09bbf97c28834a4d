// SpriteChunks_fuzz: libFuzzer target over the SPRT, BGND and PATH readers, on raw input and on a valid
// file (with texture-page entries, sprites with masks, backgrounds and paths) with the input's bytes
// written over it; what loads is then asked for frames, collisions and path positions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/TexturePage.h"
#include "Platform/MemoryManager.h"
#include "datafile/DataFile.h"

namespace {

const std::vector<uint8_t>& ValidFile()
{
    static std::vector<uint8_t> bytes = [] {
        DataFile::Game game;
        game.texturePages = {DataFile::TexturePage{}};
        DataFile::TexturePageEntry entry;
        entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = 3;
        game.pageEntries = {entry, entry};
        DataFile::Sprite sprite;
        sprite.name = "s";
        sprite.width = 3;
        sprite.height = 2;
        sprite.right = 2;
        sprite.bottom = 1;
        sprite.frames = {0, 1};
        sprite.masks = {{1, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 1}};
        game.sprites = {sprite, std::nullopt, sprite};
        DataFile::Background background;
        background.name = "b";
        background.pageEntry = 1;
        game.backgrounds = {background};
        DataFile::Path path;
        path.name = "p";
        path.kind = 1;
        path.points = {{0, 0, 100}, {50, 0, 50}, {50, 50, 100}};
        game.paths = {path, std::nullopt};
        std::vector<uint8_t> out;
        std::string error;
        DataFile::Write(game, out, error);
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

// Asks every loaded resource what the game would ask.
void Exercise()
{
    const int box[4] = {0, 0, 7, 7};
    for (int i = 0; i < Sprite_Count() && i < 16; i++) {
        CSprite* sprite = Sprite_Get(i);
        if (sprite == nullptr) continue;
        for (int frame = -1; frame <= 2; frame++) {
            TPE_FromHandle(sprite->GetTexture(frame));
            PreciseCollision(sprite, frame, box, 2, 2, 1.5f, -1, 30, sprite, frame + 1, box, 3, 1, 1, 1, 0);
            sprite->LineCollision(frame, box, 2, 2, 1, 2, 45, 0, 0, 7, 5);
            sprite->EllipseCollision(frame, box, 1, 1, 1, 1, 0, box);
        }
    }
    for (int i = 0; i < Path_Count() && i < 16; i++) {
        if (const CPath* path = Path_Get(i)) {
            for (float t : {0.0f, 0.3f, 1.0f}) path->XPosition(t);
        }
    }
    if (CBackground* background = Background_Get(0)) TPE_FromHandle(background->GetTexture());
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
    if (file.size() < 8 || file.size() > 0x100000) return 0;
    // The readers read the image the runner keeps in memory.
    auto* image = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(file.size()), __FILE__, __LINE__, false));
    std::memcpy(image, file.data(), file.size());
    g_LoadedGame.data = image;
    g_LoadedGame.size = uint32_t(file.size());
    Data_FileBase = image;
    Data_FileSize = uint32_t(file.size());
    DataFile_ClearFault();

    bool loaded = true;
    for (size_t at = 8; loaded && at + 8 <= file.size();) {
        uint32_t length = U32(image + at + 4);
        if (length > file.size() - at - 8) break;
        const uint8_t* body = image + at + 8;
        if (std::memcmp(image + at, "SPRT", 4) == 0) loaded = Sprite_Load(body, length, image);
        if (std::memcmp(image + at, "BGND", 4) == 0) loaded = Background_Load(body, length, image);
        if (std::memcmp(image + at, "PATH", 4) == 0) loaded = Path_LoadChunk(body, length, image);
        at += 8 + size_t(length);
    }
    if (loaded && !DataFile_HasFault()) Exercise();

    Sprite_FreeAll();
    Background_FreeAll();
    Path_FreeAll();
    TexturePage_Clear();
    DataFile_ClearFault();
    g_LoadedGame.data = nullptr;
    g_LoadedGame.size = 0;
    Data_FileBase = nullptr;
    Data_FileSize = 0;
    MemoryManager::Free(image);
    return 0;
}
