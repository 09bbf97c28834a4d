// Option_Main: the game options: the window options of the general header and options.ini, the option
// set and the named constants of the OPTN chunk.
#include "Files/Option/Option_Main.h"

#include <cstdlib>
#include <cstring>

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

// Holds the game's options in one global object and fills its option set and constants from a
// data-file chunk that comes in two layouts. Option_Init puts the defaults in place, and
// Option_Load then overwrites them, driven by one table that pairs each flag with its place in
// either layout. Both layouts end in a count and a list of name and value offsets, so the
// constants share one loop. The texts are owned copies, and constantCount tells how many entries
// are live, so it must agree with the two arrays whenever they are resized or freed.
SGameOptions g_GameOptions;

namespace {

// Tested on the chunk's first word, which the old layout uses for fullScreen.
constexpr uint32_t NEW_LAYOUT_BIT = 0x80000000u;
constexpr uint32_t NEW_LAYOUT_HEADER = 0x40;  // bytes before the constants
// 36 words are 144 bytes; the last one, word 35, holds the constant count.
constexpr uint32_t OLD_LAYOUT_WORDS = 36;

// The flag bits of the new layout and the word of the old layout that holds each (bit 19 is not read).
struct SFlagPlace {
    int bit;
    int word;
    bool SGameOptions::*option;
};

// Option_Init and both branches of Option_Load walk this table, so a new row takes effect in all
// three. Example: displayReset is bit 7 of the new flags word, or word 9 (byte 36) of the old
// layout.
const SFlagPlace FLAGS[] = {
    {0, 0, &SGameOptions::fullScreen},     {1, 1, &SGameOptions::flag1},
    {2, 2, &SGameOptions::newAudio},       {3, 3, &SGameOptions::flag3},
    {4, 4, &SGameOptions::showCursor},     {5, 6, &SGameOptions::flag5},
    {6, 7, &SGameOptions::flag6},          {7, 9, &SGameOptions::displayReset},
    {8, 13, &SGameOptions::flag8},         {15, 22, &SGameOptions::flag15},
    {16, 23, &SGameOptions::flag16},       {17, 27, &SGameOptions::flag17},
    {18, 29, &SGameOptions::flag18},       {20, 31, &SGameOptions::flag20},
    {21, 32, &SGameOptions::errorsFatal},  {22, 33, &SGameOptions::variableErrors},
};

// Entry i of a text array takes a copy of text, reusing its block when that is large enough.
void StoreText(char** array, int i, const char* text)
{
    if (text == nullptr) {
        MemoryManager::Free(array[i]);
        array[i] = nullptr;
        return;
    }
    uint32_t need = uint32_t(strlen(text) + 1);
    // A block of 10 bytes is kept for a text that needs 7, but replaced for one that needs 12.
    if (array[i] == nullptr || MemoryManager::GetSize(array[i]) < need) {
        MemoryManager::Free(array[i]);
        array[i] = static_cast<char*>(MemoryManager::Alloc(need, __FILE__, __LINE__, false));
    }
    memcpy(array[i], text, need);
}

// Going from 5 to 3 frees texts 3 and 4; going from 3 to 5 nulls entries 3 and 4. With newCount 0
// the pointer array itself stays allocated, and its owner must free it.
void ResizeTexts(char*** array, int oldCount, int newCount)
{
    for (int i = newCount; i < oldCount; i++) {
        MemoryManager::Free((*array)[i]);
        (*array)[i] = nullptr;
    }
    if (newCount == 0) return;
    MemoryManager::ReAllocTyped(array, uint32_t(newCount) * sizeof(char*), __FILE__, __LINE__);
    // StoreText takes a non-null entry for a block it may reuse, so new slots must not hold
    // leftover bytes.
    for (int i = oldCount; i < newCount; i++) (*array)[i] = nullptr;
}

}  // namespace

// The old copy is freed before name is read, so name must not point into it.
void GameOptions_SetIniDisplayName(const char* name)
{
    MemoryManager::Free(g_GameOptions.iniDisplayName);
    g_GameOptions.iniDisplayName = nullptr;
    if (name == nullptr) return;
    uint32_t length = static_cast<uint32_t>(strlen(name));
    g_GameOptions.iniDisplayName = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    memcpy(g_GameOptions.iniDisplayName, name, length + 1);
}

void Option_Init()
{
    SGameOptions defaults;
    SGameOptions& o = g_GameOptions;
    // The defaults come from the member initialisers of SGameOptions, reached through the table's
    // member pointers.
    for (const SFlagPlace& place : FLAGS) o.*place.option = defaults.*place.option;
    for (int i = 0; i < 6; i++) o.flags9to14[i] = true;
    o.valueA = defaults.valueA;
    o.windowColour = defaults.windowColour;
    for (int i = 0; i < 3; i++) o.valuesB[i] = 0;
    o.valueE = 0;
    o.valueF = 0;
    o.pointerG = nullptr;
    o.valueH = 1;
    // The old arrays are forgotten only in their count; Option_Load reuses their blocks.
    for (int i = 0; i < o.constantCount; i++) {
        MemoryManager::Free(o.constantNames[i]);
        MemoryManager::Free(o.constantValues[i]);
        o.constantNames[i] = o.constantValues[i] = nullptr;
    }
    // With the count at 0, the next ResizeTexts treats every slot as new and nulls it.
    o.constantCount = 0;
}

bool Option_Load(const uint8_t* body, uint32_t length, const uint8_t* fileBase)
{
    SGameOptions& o = g_GameOptions;
    uint32_t first = 0;
    if (!Chunk_U32(body, length, 0, &first, "OPTN")) return false;
    bool newLayout = (first & NEW_LAYOUT_BIT) != 0;
    // The new layout of another version is left unread (the defaults stay), however short it is.
    uint32_t version = 0;
    if (newLayout && (!Chunk_U32(body, length, 4, &version, "OPTN") || version != 2)) return false;
    uint32_t constantsAt = newLayout ? NEW_LAYOUT_HEADER : OLD_LAYOUT_WORDS * 4;
    if (length < constantsAt) return DataFile_Damaged("OPTN chunk of %u bytes is too short", length);
    // Does no bounds check of its own: the length test above covers the fixed words, and the count
    // test below covers the constants.
    auto word = [&](uint32_t at) { return DataFile_U32(body + at); };
    uint32_t count = 0;

    if (newLayout) {
        uint32_t flags = word(8);
        for (const SFlagPlace& place : FLAGS) o.*place.option = ((flags >> place.bit) & 1) != 0;
        for (int i = 0; i < 6; i++) o.flags9to14[i] = ((flags >> (9 + i)) & 1) != 0;
        // Below bytecode version 5 the flag keeps the value it had.
        o.flag23 = g_LoadedGame.bytecodeVersion >= 5 ? ((flags >> 23) & 1) != 0 : o.flag23;
        o.flag24 = ((flags >> 24) & 1) != 0;
        o.flag25 = ((flags >> 25) & 1) != 0;
        o.valueA = int32_t(word(0x10));
        o.windowColour = word(0x14);
        GR_Window_SetColour(o.windowColour);
        for (int i = 0; i < 3; i++) o.valuesB[i] = int32_t(word(0x18 + 4 * i));
        o.valueE = int32_t(word(0x24));
        o.valueF = int32_t(word(0x28));
        o.pointerG = fileBase + word(0x34);
        o.valueH = word(0x38) != 0 ? 1 : 0;
        count = word(0x3C);
    } else {
        for (const SFlagPlace& place : FLAGS) o.*place.option = word(4 * place.word) != 0;
        // Entry 0 is bit 9 in the new layout and word 15, byte 60, here.
        static const int WORDS9TO14[6] = {15, 16, 17, 18, 19, 20};
        for (int i = 0; i < 6; i++) o.flags9to14[i] = word(4 * WORDS9TO14[i]) != 0;
        if (g_LoadedGame.bytecodeVersion >= 5) o.flag23 = word(4 * 34) != 0;
        o.valueA = int32_t(word(4 * 5));
        o.windowColour = word(4 * 8);
        GR_Window_SetColour(o.windowColour);
        for (int i = 0; i < 3; i++) o.valuesB[i] = int32_t(word(4 * (10 + i)));
        o.valueE = int32_t(word(4 * 14));
        o.valueF = int32_t(word(4 * 21));
        o.pointerG = fileBase + word(4 * 26);
        o.valueH = word(4 * 28) != 0 ? 1 : 0;
        count = word(4 * 35);
    }
    // Comes after both branches so that the command line wins over the chunk.
    if (g_CommandLine.inAWindow) o.fullScreen = false;

    // Dividing avoids the wrap of count * 8, which is 0 in 32 bits for 0x20000000. A new-layout
    // chunk of 80 bytes has room for (80 - 64) / 8 = 2 constants.
    if (count > (length - constantsAt) / 8) {
        return DataFile_Damaged("OPTN lists %u constants in %u bytes", count, length - constantsAt);
    }
    int oldCount = o.constantCount;
    ResizeTexts(&o.constantNames, oldCount, int(count));
    ResizeTexts(&o.constantValues, oldCount, int(count));
    // Set before the loop, so that an early return still leaves a count matching the arrays and
    // every slot either null or an owned block.
    o.constantCount = int(count);
    for (uint32_t i = 0; i < count; i++) {
        // Each constant takes 8 bytes, name offset first: constant 1 of the new layout has its
        // name at byte 72 and its value at 76.
        const char* name = DataFile_Text(word(constantsAt + 8 * i), "OPTN constant name");
        const char* value = DataFile_Text(word(constantsAt + 8 * i + 4), "OPTN constant value");
        if (DataFile_HasFault()) return false;
        StoreText(o.constantNames, int(i), name);
        StoreText(o.constantValues, int(i), value);
        // A constant without a name is not a version number.
        if (name == nullptr) continue;
        // A missing value gives 0, as does text that does not start with a number; if the name
        // occurs twice, the later one stands.
        if (strcmp(name, "VersionMajor") == 0) o.versionMajor = value != nullptr ? atoi(value) : 0;
        if (strcmp(name, "VersionMinor") == 0) o.versionMinor = value != nullptr ? atoi(value) : 0;
    }
    return true;
}

void Option_FreeAll()
{
    SGameOptions& o = g_GameOptions;
    // The texts go first, since they are reached only through the arrays freed below.
    ResizeTexts(&o.constantNames, o.constantCount, 0);
    ResizeTexts(&o.constantValues, o.constantCount, 0);
    MemoryManager::Free(o.constantNames);
    MemoryManager::Free(o.constantValues);
    o.constantNames = o.constantValues = nullptr;
    o.constantCount = 0;
}
