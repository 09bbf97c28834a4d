// Font_fuzz: libFuzzer target over the FONT reader, on raw input (first byte odd: the rest is a data-file
// image whose FONT chunk body starts at offset 4 and runs to its end) and on a valid file with fonts,
// written by tools/datafile, with the input's bytes written over it. Every loaded font is then measured
// over a line of characters, which walks its glyph table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"
#include "datafile/DataFile.h"

namespace {

struct ValidFile {
    std::vector<uint8_t> bytes;
    size_t body = 0;  // the FONT chunk's body and length
    uint32_t length = 0;
};

// Two fonts with kerning pairs on one texture-page entry, and an empty slot between them.
const ValidFile& Valid()
{
    static ValidFile file = [] {
        DataFile::Game game;
        game.pageEntries.push_back({0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0});
        game.texturePages.push_back({0, {}});
        DataFile::Font font;
        font.name = "f0";
        font.faceName = "Face";
        font.pageEntry = 0;
        font.antialias = 2;
        font.glyphs = {{' ', 0, 0, 0, 0, 4, 0, {}}, {'A', 0, 0, 8, 10, 9, 0, {{' ', 1}}}, {'g', 8, 0, 7, 12, 8, -1, {}}};
        DataFile::Font other = font;
        other.name = "f1";
        other.glyphs.pop_back();
        game.fonts = {font, std::nullopt, other};
        ValidFile written;
        std::string error;
        DataFile::Write(game, written.bytes, error);
        for (size_t at = 8; at + 8 <= written.bytes.size();) {
            uint32_t length;
            std::memcpy(&length, &written.bytes[at + 4], 4);
            if (std::memcmp(&written.bytes[at], "FONT", 4) == 0) {
                written.body = at + 8;
                written.length = length;
            }
            at += 8 + length;
        }
        return written;
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size > 0x100000) return 0;
    std::vector<uint8_t> file;
    size_t body = 4;
    uint32_t length = 0;
    if (size > 0 && (input[0] & 1) != 0) {
        file.assign(input + 1, input + size);
        if (file.size() < 8) return 0;
        length = uint32_t(file.size() - 4);
    } else {
        const ValidFile& valid = Valid();
        file = valid.bytes;
        body = valid.body;
        length = valid.length;
        if (size >= 3) {
            size_t at = (size_t(input[1]) | size_t(input[2]) << 8) % file.size();
            for (size_t i = 3; i < size && at < file.size(); i++, at++) file[at] = input[i];
        }
    }

    // The reader keeps the glyph records where they lie, so it reads the image the runner keeps in memory.
    auto* image = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(file.size()), __FILE__, __LINE__, false));
    std::memcpy(image, file.data(), file.size());
    g_LoadedGame.data = image;
    g_LoadedGame.size = uint32_t(file.size());
    Data_FileBase = image;
    Data_FileSize = uint32_t(file.size());
    DataFile_ClearFault();
    Font_Clear();
    if (Font_Load(image + body, length, image)) {
        static const uint16_t line[] = {' ', 'A', 'g', '0', '~', 0x20AC, 0xFFFF, 0};
        for (int i = 0; i < Font_GetCount() && i < 64; i++) {
            CFontQV* font = Font_Get(i);
            if (font == nullptr) continue;
            font->TextWidth(line);
            font->TextHeight(line);
            Font_Find(Font_GetName(i));
        }
    }
    Font_Clear();
    DataFile_ClearFault();
    g_LoadedGame.data = nullptr;
    g_LoadedGame.size = 0;
    Data_FileBase = nullptr;
    Data_FileSize = 0;
    MemoryManager::Free(image);
    return 0;
}
