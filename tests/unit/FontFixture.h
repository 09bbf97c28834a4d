// FontFixture: a small game with fonts written by tools/datafile (a texture page of block glyphs and its
// entry, three fonts and an empty slot), loaded the way the runner reads it, and a private bundle folder
// holding DejaVu Sans Mono and a file that is no font.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/DataFile.h"
#include "Files/Font/Font_Main.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/TexturePage.h"
#include "Platform/MemoryManager.h"

namespace FontFixture {

inline uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

inline void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

inline void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    std::memcpy(&bytes[at], &value, 2);
}

constexpr int PAGE_WIDTH = 32, PAGE_HEIGHT = 16;

// The page: A is a solid 6 x 8 block at (0, 0); B a 6 x 8 frame at (8, 0) whose inner 2 x 4 texels at
// (10, 2) are clear; W a solid 10 x 10 block at (16, 0). Glyph texels are opaque white, the rest clear.
inline std::vector<uint8_t> PageImage()
{
    std::vector<uint32_t> pixels(PAGE_WIDTH * PAGE_HEIGHT, 0);
    auto fill = [&](int left, int top, int width, int height, uint32_t value) {
        for (int y = top; y < top + height; y++)
            for (int x = left; x < left + width; x++) pixels[size_t(y * PAGE_WIDTH + x)] = value;
    };
    fill(0, 0, 6, 8, 0xFFFFFFFFu);
    fill(8, 0, 6, 8, 0xFFFFFFFFu);
    fill(10, 2, 2, 4, 0);
    fill(16, 0, 10, 10, 0xFFFFFFFFu);
    std::vector<uint8_t> image(16 + pixels.size() * 4);
    const int32_t header[4] = {0, PAGE_WIDTH, PAGE_HEIGHT, 0};
    std::memcpy(image.data(), header, sizeof header);
    std::memcpy(image.data(), "RAW ", 4);
    std::memcpy(&image[16], pixels.data(), pixels.size() * 4);
    return image;
}

// Font 0 "fnt_dialogue": space, A, B (offset 1) and W on the page; slot 1 empty; font 2 "fnt_title" with
// A only; font 3 again "fnt_dialogue", at twice the scale.
inline DataFile::Game DialogueGame()
{
    DataFile::Game game;
    game.texturePages.push_back({0, PageImage()});
    game.pageEntries.push_back({0, 0, PAGE_WIDTH, PAGE_HEIGHT, 0, 0, PAGE_WIDTH, PAGE_HEIGHT, PAGE_WIDTH, PAGE_HEIGHT, 0});
    DataFile::Font dialogue;
    dialogue.name = "fnt_dialogue";
    dialogue.faceName = "Dialogue Sans";
    dialogue.size = 14;
    dialogue.bold = true;
    dialogue.charset = 1;
    dialogue.antialias = 1;
    dialogue.pageEntry = 0;
    dialogue.glyphs = {{' ', 30, 0, 0, 0, 4, 0, {}},
                       {'A', 0, 0, 6, 8, 7, 0, {}},
                       {'B', 8, 0, 6, 8, 7, 1, {{'A', -1}}},
                       {'W', 16, 0, 10, 10, 11, 0, {}}};
    DataFile::Font title;
    title.name = "fnt_title";
    title.italic = true;
    title.pageEntry = 0;
    title.glyphs = {{'A', 0, 0, 6, 8, 7, 0, {}}};
    DataFile::Font large = dialogue;
    large.xscale = large.yscale = 2.0f;
    game.fonts = {dialogue, std::nullopt, title, large};
    return game;
}

inline std::vector<uint8_t> Written(const DataFile::Game& game)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(DataFile::Write(game, bytes, error)) << error;
    return bytes;
}

// The file offset of the FONT chunk's body, 0 when there is none.
inline size_t FontBody(const std::vector<uint8_t>& bytes)
{
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + Get32(bytes, at + 4))
        if (std::memcmp(&bytes[at], "FONT", 4) == 0) return at + 8;
    return 0;
}

// The chunks in file order as the runner's second pass reads them: FONT, then TPAG kept for TXTR, which
// makes the page textures. False when the FONT chunk was refused.
inline bool LoadFontBytes(const std::vector<uint8_t>& bytes)
{
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, false));
    std::memcpy(data, bytes.data(), bytes.size());
    Runner_SetGameData(data, uint32_t(bytes.size()));
    DataFile_ClearFault();
    Font_Clear();
    bool loaded = true;
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + Get32(bytes, at + 4)) {
        uint8_t* body = data + at + 8;
        uint32_t length = Get32(bytes, at + 4);
        if (std::memcmp(&bytes[at], "FONT", 4) == 0) loaded = Font_Load(body, length, data);
        if (std::memcmp(&bytes[at], "TPAG", 4) == 0) TexturePage_KeepChunk(body, length);
        if (std::memcmp(&bytes[at], "TXTR", 4) == 0) TXTR_Load(body, length, data, uint32_t(bytes.size()));
    }
    return loaded && !DataFile_HasFault();
}

inline bool LoadFonts(const DataFile::Game& game)
{
    return LoadFontBytes(Written(game));
}

inline void UnloadFonts()
{
    Font_Clear();
    TexturePage_Clear();
    MemoryManager::Free(g_LoadedGame.data);
    g_LoadedGame.data = nullptr;
    g_LoadedGame.size = 0;
    Data_FileBase = nullptr;
    Data_FileSize = 0;
    DataFile_ClearFault();
}

constexpr const char* DEJAVU_MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A fresh working directory whose bundle ("assets/") holds "dejavusansmono.ttf", "dejavusans.ttf" (a face
// with kerning) and "notafont.ttf".
struct TempBundle {
    std::string root;
    std::filesystem::path oldCwd;

    TempBundle()
    {
        char pattern[] = "/tmp/runner-fonts-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        root = pattern;
        oldCwd = std::filesystem::current_path();
        std::filesystem::create_directories(root + "/assets");
        std::filesystem::copy_file(DEJAVU_MONO, root + "/assets/dejavusansmono.ttf");
        std::filesystem::copy_file(DEJAVU_SANS, root + "/assets/dejavusans.ttf");
        std::ofstream(root + "/assets/notafont.ttf", std::ios::binary) << "this is not a font file at all";
        std::filesystem::current_path(root);
    }

    ~TempBundle()
    {
        if (root.empty()) return;
        std::filesystem::current_path(oldCwd);
        std::filesystem::remove_all(root);
    }
};

}  // namespace FontFixture
