// The generated link tables and game.unx agree: the function table and the code entries name the same
// function at every index, and every index the generated header names holds that name in the data.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "GameHarness.h"
#include "../unit/DeathTest.h"
#include "lib/GameSupport.h"

namespace {

std::vector<uint8_t> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    if (at + 4 > bytes.size()) return 0;
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The names of the CODE chunk's entries, in order ("" for an entry that cannot be read).
std::vector<std::string> CodeNames(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> names;
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + size_t(U32(bytes, at + 4))) {
        if (std::memcmp(&bytes[at], "CODE", 4) != 0) continue;
        uint32_t count = U32(bytes, at + 8);
        for (uint32_t i = 0; i < count && at + 12 + 4 * i + 4 <= bytes.size(); ++i) {
            uint32_t entry = U32(bytes, at + 12 + 4 * i);
            uint32_t text = U32(bytes, entry);
            uint32_t length = U32(bytes, text - 4);
            bool inside = entry != 0 && text >= 4 && size_t(text) + length <= bytes.size();
            names.push_back(inside ? std::string(reinterpret_cast<const char*>(&bytes[text]), length) : "");
        }
    }
    return names;
}

// How many function names begin with prefix.
int FunctionsNamed(const char* prefix)
{
    int count = 0;
    for (int k = 0; k < GAME_FUNCTION_COUNT; ++k) {
        if (std::strncmp(GameLink_Functions[k].name, prefix, std::strlen(prefix)) == 0) ++count;
    }
    return count;
}

}  // namespace

TEST(GameData, CodeEntriesNameTheFunctionTableInOrder)
{
    std::vector<std::string> names = CodeNames(ReadFile(GAME_DATA_FILE));
    ASSERT_EQ(names.size(), size_t(GAME_FUNCTION_COUNT));
    for (int k = 0; k < GAME_FUNCTION_COUNT; ++k) {
        EXPECT_EQ(names[size_t(k)], GameLink_Functions[k].name) << "code index " << k;
        EXPECT_NE(GameLink_Functions[k].function, nullptr) << GameLink_Functions[k].name;
    }
}

TEST(GameData, LinkTablesHoldTheCompiledGameCounts)
{
    // The compiled game binds 747 functions by position and 216 variables and 79 builtins by name: the
    // 77 its code calls through the table, and the two alpha-test switches of its flat pictures.
    // Of its 161 instance slots, 148 are those its code reads or writes and 13 are unused.
    struct Count {
        const char* what;
        int expected;
        int actual;
    };
    const int builtinVariables = GAME_VARIABLE_COUNT - GAME_INSTANCE_VARIABLE_COUNT - GAME_GLOBAL_COUNT;
    const Count counts[] = {
        {"functions", 747, GAME_FUNCTION_COUNT},
        {"object events", 639, FunctionsNamed("qvl_Object_")},
        {"scripts", 38, FunctionsNamed("qvl_Script_")},
        {"room creation codes", 13, FunctionsNamed("qvl_Room_")},
        {"instance creation codes", 57, FunctionsNamed("qvl_RoomCC_")},
        {"builtin variables", 25, builtinVariables},
        {"instance variables", 161, GAME_INSTANCE_VARIABLE_COUNT},
        {"globals", 30, GAME_GLOBAL_COUNT},
        {"variables", 216, GAME_VARIABLE_COUNT},
        {"builtins", 79, GAME_BUILTIN_COUNT},
    };
    for (const Count& c : counts) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(GameData, InstanceCreationCodeSitsAtTheCodeIndexInItsName)
{
    // qvl_RoomCC_<room>_<n>_Create is code index n; the room codes fill the gaps, the first of them
    // right after the object events and scripts.
    int checked = 0;
    int firstRoomCode = -1;
    for (int k = 0; k < GAME_FUNCTION_COUNT; ++k) {
        const std::string name = GameLink_Functions[k].name;
        if (name.rfind("qvl_Room_", 0) == 0 && firstRoomCode < 0) firstRoomCode = k;
        if (name.rfind("qvl_RoomCC_", 0) != 0) continue;
        const std::string rest = name.substr(0, name.size() - std::strlen("_Create"));
        EXPECT_EQ(rest.substr(rest.rfind('_') + 1), std::to_string(k)) << name;
        ++checked;
    }
    EXPECT_EQ(checked, 57);
    EXPECT_EQ(firstRoomCode, 639 + 38);
}

TEST(GameData, TablesHaveTheCompiledGameShape)
{
    // The variable table is the builtin variables, then the instance slots, then the globals; every
    // list ends with a null.
    EXPECT_EQ(GAME_VARIABLE_COUNT, 25 + GAME_INSTANCE_VARIABLE_COUNT + GAME_GLOBAL_COUNT);
    EXPECT_EQ(GameLink_VariableList[GAME_VARIABLE_COUNT], nullptr);
    EXPECT_EQ(GameLink_BuiltinList[GAME_BUILTIN_COUNT], nullptr);
    EXPECT_STREQ(GameLink_Variables[VAR_x].name, "x");
    EXPECT_STREQ(GameLink_Variables[25 + SLOT_z].name, "z");
    EXPECT_STREQ(GameLink_Variables[25 + GAME_INSTANCE_VARIABLE_COUNT + GLOBAL_pastaon].name, "pastaon");
    EXPECT_STREQ(GameLink_Builtins[BI_d3d_start].name, "d3d_start");
}

// Every builtin of the game's table is called through its slot; a slot the linker left unlinked is the
// runner's runtime error, not a call passed over.
TEST(GameData, AnUnlinkedBuiltinSlotIsARuntimeError)
{
    RUNNER_EXPECT_EXIT((GameLink_Builtins[BI_d3d_start].slot = -1, Game::Call(nullptr, nullptr, BI_d3d_start)), 1,
                       "Call to an unlinked builtin slot -1");
}

class GameDataLoaded : public GameHarness {};

TEST_F(GameDataLoaded, EveryNamedIndexHoldsThatNameInTheData)
{
    ASSERT_TRUE(Load()) << Console();
    int checked = 0;
    for (int i = 0; i < GameLink_NamedIndexCount; ++i) {
        const SGameNamedIndex& named = GameLink_NamedIndices[i];
        const char* found = nullptr;
        if (std::strcmp(named.kind, "object") == 0) {
            found = Object_GetName(named.index);
        } else if (std::strcmp(named.kind, "room") == 0) {
            found = Room_GetName(named.index);
        } else if (std::strcmp(named.kind, "script") == 0) {
            found = Script_GetName(named.index);
        } else if (std::strcmp(named.kind, "background") == 0) {
            found = Background_GetName(named.index);
        } else if (std::strcmp(named.kind, "sprite") == 0) {
            found = Sprite_GetName(named.index);
        } else if (std::strcmp(named.kind, "sound") == 0) {
            if (!g_GameOptions.newAudio) continue;  // sound names are kept by the audio system, off with no device
            found = Audio_GetName(named.index);
        } else if (std::strcmp(named.kind, "font") == 0) {
            found = Font_GetName(named.index);
        } else {
            continue;
        }
        ++checked;
        EXPECT_STREQ(found, named.name) << named.kind << " " << named.index;
    }
    EXPECT_GT(checked, 200 + 130 + 98 + 2);
}

TEST_F(GameDataLoaded, LinkBindsEveryBuiltinVariableAndGameVariable)
{
    ASSERT_TRUE(Load()) << Console();
    for (int row = 0; row < GAME_VARIABLE_COUNT; ++row) {
        EXPECT_GE(GameLink_Variables[row].id, 0) << GameLink_Variables[row].name;
    }
}
