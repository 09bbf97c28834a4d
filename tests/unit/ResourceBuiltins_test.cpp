// The resource builtins through the registry: their order and argument counts, the sprite, background
// and path queries over a data file written by tools/datafile, and the path edits and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "ReportCapture.h"
#include "TestGameLink.h"
#include "datafile/DataFile.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

namespace {

using namespace DataFile;

// Two sprites around an empty slot, two backgrounds, a path around an empty slot.
Game ResourceGame()
{
    // The order in these lists is the index the tests use, since each registry slot is a position
    // in its list. Most tests address the resources by bare number, so inserting or moving one
    // here changes the expected values throughout.
    Game game;
    game.texturePages = {TexturePage{}};
    TexturePageEntry a;
    a.w = a.h = a.cropWidth = a.cropHeight = a.fullWidth = a.fullHeight = 4;
    // Entry b keeps a's stored and crop size of 4 by 4 and differs in its full size, 9 by 2. A
    // query that read the wrong pair of sizes would answer 4 in place of 9 or 2.
    TexturePageEntry b = a;
    b.x = 4;
    b.fullWidth = 9;
    b.fullHeight = 2;
    game.pageEntries = {a, b};

    // Origin, box and box mode are set explicitly, with the left, top, right and bottom of the box
    // all different (1, 0, 2, 3), so a getter that reads a neighbouring field is caught.
    Sprite ball;
    ball.name = "spr_ball";
    ball.width = ball.height = 4;
    ball.left = 1;
    ball.top = 0;
    ball.right = 2;
    ball.bottom = 3;
    ball.xorigin = 2;
    ball.yorigin = 1;
    ball.bboxMode = 2;
    // Three frames over two page entries: an entry may be used more than once, and
    // sprite_get_number counts frames (3), not distinct entries (2).
    ball.frames = {0, 1, 0};
    // The origin, box and box mode keep the defaults of the Sprite type. The query test expects 0
    // for origin and mode and leaves the default box unchecked.
    Sprite wide;
    wide.name = "spr_wide";
    wide.width = 9;
    wide.height = 2;
    wide.precise = false;
    wide.transparent = false;
    wide.frames = {1};
    // The nullopt takes up index 1, so spr_wide is sprite 2. Tests use sprite 1 as a missing
    // sprite that still lies inside the table.
    game.sprites = {ball, std::nullopt, wide};

    Background sky;
    sky.name = "bg_sky";
    // A background has no size of its own here: it comes from its page entry. Through entry 1
    // bg_sky is 9 by 2, through entry 0 bg_plain is 4 by 4.
    sky.pageEntry = 1;
    sky.transparent = true;
    Background plain;
    plain.name = "bg_plain";
    plain.pageEntry = 0;
    game.backgrounds = {sky, plain};

    Path square;
    square.name = "path_square";
    // Each point is x, y and speed. The four corners are 10 apart, so the closed path is 4 * 10 =
    // 40 long. Only the third point has speed 50, which lets a test tell that it read the right
    // point.
    square.points = {{0, 0, 100}, {10, 0, 100}, {10, 10, 50}, {0, 10, 100}};
    game.paths = {square, std::nullopt};

    // No parent is set, and the tests expect -1 for it. The sprite is 2 and the mask 0, so mixing
    // up these two indices shows.
    Object wall;
    wall.name = "obj_wall";
    wall.sprite = 2;
    wall.solid = true;
    wall.visible = false;
    wall.depth = -7;
    wall.mask = 0;
    // The copy takes over sprite, solid, visible, depth and mask, so both objects answer the same
    // for these. Name, parent and persistence alone differ, and parent 0 is obj_wall's place in
    // the list below.
    Object block = wall;
    block.name = "obj_block";
    block.parent = 0;
    block.persistent = true;
    game.objects = {wall, block};
    return game;
}

// Gives each test a freshly registered set of resource builtins and a freshly loaded game. The
// registries are global, so SetUp fills them and TearDown empties them around every test, and
// edits made to the loaded resources in one test don't reach the next through them. The static
// helpers call builtins by name, as a script would.
class ResourceBuiltins : public testing::Test {
protected:
    // Builds the game in memory, writes it as a data file and loads it through the chunk reader,
    // so the tests see resources that went through the real loading path. A failed ASSERT here
    // makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        TestGameLink_Install();
        Run_ChainedGame = false;
        // Builtins left by an earlier test would shift the positions that the registration test
        // compares from index 0, so the registry is emptied before the resource functions are
        // added.
        Builtin_FreeAll();
        InitResourceFunctions();
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Write(ResourceGame(), bytes, error)) << error;
        // The vector ends with SetUp, while the pointer given to Runner_SetGameData has to stay
        // valid for the whole test. The bytes are therefore copied into a block of their own.
        auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(bytes.size()), __FILE__, __LINE__, false));
        std::memcpy(data, bytes.data(), bytes.size());
        Runner_SetGameData(data, uint32_t(bytes.size()));
        testing::internal::CaptureStdout();
        bool loaded = ProcessChunks(data, uint32_t(bytes.size()));
        // The capture is closed before the ASSERT below. ASSERT returns at once on failure, and an
        // open capture would make the next CaptureStdout abort the test program.
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
    }

    // Empties the registries while the game data block still exists, then gives up the data, the
    // builtins and the test link, with the link installed first removed last.
    void TearDown() override
    {
        Sprite_FreeAll();
        Background_FreeAll();
        Path_FreeAll();
        Font_FreeAll();
        FreeGameData();
        Builtin_FreeAll();
        TestGameLink_Remove();
    }

    // Calls a builtin that takes a single index and gives its answer as a number. The index is a
    // double so that tests can pass fractions and see how they are rounded.
    static double Query(const char* name, double index) { return CallBuiltin(name, {Real(index)}).Real(); }

    // The console output of a call (where non-fatal errors appear).
    static std::string Console(const char* name, std::initializer_list<OwnedValue> args, double* result = nullptr)
    {
        // gtest allows one stdout capture at a time, so this helper must not be used inside
        // ReportOf or MessageOf, which open a capture themselves.
        testing::internal::CaptureStdout();
        OwnedValue answer = CallBuiltin(name, args);
        // The answer is stored only when asked for. Tests start their variable at a value such as
        // -5 that no refusal gives, so a leftover can't pass for an answer.
        if (result != nullptr) *result = answer.Real();
        return testing::internal::GetCapturedStdout();
    }
};

// Compares the whole registry with a table, position by position, so a builtin that is added,
// dropped, renamed or moved fails here.
TEST_F(ResourceBuiltins, RegisteredInTheirOrderWithTheirArgumentCounts)
{
    struct SExpected {
        const char* name;
        int argc;
    };
    // The order is part of the check: entry i must match registry index i. A new builtin has to go
    // into this table at the place where it is registered. The -1 of script_execute stands for no
    // fixed argument count, and sprite_replace is listed with 7 although its routine takes 9 as
    // well.
    const SExpected expected[] = {
        {"sprite_name", 1}, {"sprite_exists", 1}, {"sprite_get_name", 1}, {"sprite_get_number", 1},
        {"sprite_get_width", 1}, {"sprite_get_height", 1}, {"sprite_get_transparent", 1}, {"sprite_get_smooth", 1},
        {"sprite_get_preload", 1}, {"sprite_get_xoffset", 1}, {"sprite_get_yoffset", 1}, {"sprite_get_bbox_mode", 1},
        {"sprite_get_bbox_left", 1}, {"sprite_get_bbox_right", 1}, {"sprite_get_bbox_top", 1},
        {"sprite_get_bbox_bottom", 1}, {"sprite_get_precise", 1}, {"sprite_collision_mask", 9},
        {"sprite_set_cache_size", 2}, {"sprite_set_cache_size_ext", 3}, {"font_set_cache_size", 2},
        {"sprite_get_tpe", 2}, {"sprite_set_offset", 3}, {"sprite_set_bbox_mode", 2}, {"sprite_set_bbox", 5},
        {"sprite_set_precise", 2}, {"sprite_set_alpha_from_sprite", 2}, {"sprite_add", 6},
        {"sprite_create_from_screen", 8}, {"sprite_add_from_screen", 7}, {"sprite_create_from_surface", 9},
        {"sprite_add_from_surface", 8}, {"sprite_replace", 7}, {"sprite_add_sprite", 1}, {"sprite_replace_sprite", 2},
        {"sprite_save_strip", 2}, {"sprite_delete", 1}, {"sprite_duplicate", 1}, {"sprite_assign", 2},
        {"sprite_merge", 2}, {"sprite_save", 3}, {"background_name", 1}, {"background_exists", 1},
        {"background_get_name", 1}, {"background_get_width", 1}, {"background_get_height", 1},
        {"background_get_transparent", 1}, {"background_get_smooth", 1}, {"background_get_preload", 1},
        {"background_set_alpha_from_background", 2}, {"background_create_color", 3}, {"background_create_colour", 3},
        {"background_replace", 4}, {"background_create_from_screen", 6}, {"background_create_from_surface", 7},
        {"background_create_gradient", 5}, {"background_add", 3}, {"background_add_background", 1},
        {"background_replace_background", 2}, {"background_delete", 1}, {"background_duplicate", 1},
        {"background_assign", 2}, {"background_save", 2}, {"sound_name", 1}, {"sound_exists", 1},
        {"sound_get_name", 1}, {"sound_get_kind", 1}, {"sound_get_preload", 1}, {"sound_discard", 1},
        {"sound_restore", 1}, {"sound_add", 3}, {"sound_replace", 4}, {"sound_delete", 1}, {"font_name", 1},
        {"font_exists", 1}, {"font_get_name", 1}, {"font_get_fontname", 1}, {"font_get_size", 1},
        {"font_get_bold", 1}, {"font_get_italic", 1}, {"font_get_first", 1}, {"font_get_last", 1}, {"font_add", 6},
        {"font_replace", 7}, {"font_add_sprite", 4}, {"font_add_sprite_ext", 4}, {"font_replace_sprite", 5},
        {"font_replace_sprite_ext", 5}, {"font_delete", 1}, {"script_name", 1}, {"script_exists", 1},
        {"script_get_name", 1}, {"script_get_text", 1}, {"script_execute", -1}, {"path_name", 1}, {"path_exists", 1},
        {"path_get_name", 1}, {"path_get_length", 1}, {"path_get_kind", 1}, {"path_get_closed", 1},
        {"path_get_precision", 1}, {"path_get_number", 1}, {"path_get_point_x", 2}, {"path_get_point_y", 2},
        {"path_get_point_speed", 2}, {"path_get_x", 2}, {"path_get_y", 2}, {"path_get_speed", 2},
        {"path_set_kind", 2}, {"path_set_closed", 2}, {"path_set_precision", 2}, {"path_add", 0},
        {"path_duplicate", 1}, {"path_assign", 2}, {"path_append", 2}, {"path_delete", 1}, {"path_add_point", 4},
        {"path_insert_point", 5}, {"path_change_point", 5}, {"path_delete_point", 2}, {"path_clear_points", 1},
        {"path_reverse", 1}, {"path_mirror", 1}, {"path_flip", 1}, {"path_rotate", 2}, {"path_rescale", 3},
        {"path_shift", 3}, {"timeline_name", 1}, {"timeline_exists", 1}, {"timeline_get_name", 1},
        {"timeline_add", 0}, {"timeline_delete", 1}, {"timeline_moment_clear", 2}, {"timeline_clear", 1},
        {"timeline_moment_add", 3}, {"timeline_moment_add_script", 3}, {"timeline_size", 1},
        {"timeline_max_moment", 1}, {"object_name", 1}, {"object_exists", 1}, {"object_get_name", 1},
        {"object_get_sprite", 1}, {"object_get_solid", 1}, {"object_get_visible", 1}, {"object_get_depth", 1},
        {"object_get_persistent", 1}, {"object_get_mask", 1}, {"object_get_parent", 1}, {"object_get_physics", 1},
        {"object_is_ancestor", 2}, {"object_set_sprite", 2}, {"object_set_solid", 2}, {"object_set_visible", 2},
        {"object_set_depth", 2}, {"object_set_persistent", 2}, {"object_set_mask", 2}, {"object_set_parent", 2},
        {"object_add", 0}, {"object_delete", 1}, {"object_event_clear", 3}, {"object_event_add", 4}, {"room_name", 1},
        {"room_exists", 1}, {"room_get_name", 1}, {"room_set_width", 2}, {"room_set_height", 2},
        {"room_set_caption", 2}, {"room_set_persistent", 2}, {"room_set_code", 2}, {"room_set_background_color", 3},
        {"room_set_background_colour", 3}, {"room_set_background", 12}, {"room_set_view", 16},
        {"room_set_view_enabled", 2}, {"room_add", 0}, {"room_duplicate", 1}, {"room_assign", 2},
        {"room_instance_add", 4}, {"room_instance_clear", 1}, {"room_tile_add", 9}, {"room_tile_add_ext", 12},
        {"room_tile_clear", 1}, {"asset_get_index", 1}, {"asset_get_type", 1},
    };
    // These are ASSERTs because the loop runs to the registry's count while indexing the table:
    // with more builtins than rows it would read past the end of expected.
    ASSERT_EQ(Builtin_Count(), 184);
    ASSERT_EQ(Builtin_Count(), int(sizeof(expected) / sizeof(expected[0])));
    for (int i = 0; i < Builtin_Count(); ++i) {
        // The names are compared as text, since the two pointers come from different places. The
        // index is printed on failure, which shows where the order first went wrong.
        EXPECT_STREQ(Builtin_GetFunction(i)->name, expected[i].name) << i;
        EXPECT_EQ(Builtin_GetFunction(i)->argCount, expected[i].argc) << expected[i].name;
    }
    // The short aliases share the getter's routine.
    EXPECT_EQ(Builtin_GetFunction(0)->routine, Builtin_GetFunction(2)->routine);
}

// Runs each getter over a full record, a mostly default one and two kinds of missing index. It
// shows that a missing sprite gives the getter's default and not a value from some other slot.
TEST_F(ResourceBuiltins, SpriteQueriesAnswerTheRecordOrTheirDefault)
{
    struct SCase {
        const char* name;
        double ball, wide, missing;
    };
    // In the wide column -2 means "not checked" and is skipped by the loop. It is used for the box
    // sides, which spr_wide doesn't set. The default for a missing sprite is -1, except for
    // sprite_exists, which answers 0.
    const SCase cases[] = {
        {"sprite_exists", 1, 1, 0},          {"sprite_get_number", 3, 1, -1},
        {"sprite_get_width", 4, 9, -1},      {"sprite_get_height", 4, 2, -1},
        {"sprite_get_xoffset", 2, 0, -1},    {"sprite_get_yoffset", 1, 0, -1},
        {"sprite_get_bbox_mode", 2, 0, -1},  {"sprite_get_bbox_left", 1, -2, -1},
        {"sprite_get_bbox_top", 0, -2, -1},  {"sprite_get_bbox_right", 2, -2, -1},
        {"sprite_get_bbox_bottom", 3, -2, -1}, {"sprite_get_precise", 1, 0, -1},
        {"sprite_get_transparent", 1, 0, -1},
    };
    for (const SCase& c : cases) {
        if (c.wide != -2) {
            EXPECT_EQ(Query(c.name, 2), c.wide) << c.name;
        }
        EXPECT_EQ(Query(c.name, 0), c.ball) << c.name;
        // Index 1 lies inside the table but holds no sprite, 99 lies beyond it. The two need
        // separate handling in a lookup, an empty entry and a range check, and must give the same
        // answer.
        EXPECT_EQ(Query(c.name, 1), c.missing) << c.name << " of an empty slot";
        EXPECT_EQ(Query(c.name, 99), c.missing) << c.name << " outside the table";
    }
    // Indices are rounded halves to even: 0.5 is sprite 0, 2.5 sprite 2.
    EXPECT_EQ(Query("sprite_get_width", 0.5), 4);
    // Rounding halves up would turn 2.5 into 3, which is past the last sprite, and the answer
    // would be -1 instead of 9. In the same way 0.5 would become the empty slot 1.
    EXPECT_EQ(Query("sprite_get_width", 2.5), 9);
    EXPECT_EQ(CallBuiltin("sprite_get_name", {Real(2)}).Text(), "spr_wide");
    EXPECT_EQ(CallBuiltin("sprite_name", {Real(2)}).Text(), "spr_wide");
    EXPECT_EQ(CallBuiltin("sprite_get_name", {Real(1)}).Text(), "<undefined>");
    // This builtin answers 0 for a missing sprite, unlike the getters above with their -1.
    EXPECT_EQ(CallBuiltin("sprite_get_tpe", {Real(99), Real(0)}).Real(), 0);
}

// Each setter is followed by the matching getter, so the change is seen through the same registry
// that scripts use.
TEST_F(ResourceBuiltins, SpriteSettersChangeExistingSpritesOnly)
{
    CallBuiltin("sprite_set_offset", {Real(0), Real(3), Real(-1)});
    EXPECT_EQ(Query("sprite_get_xoffset", 0), 3);
    // The origin isn't held to the sprite's area: -1 is stored as it is.
    EXPECT_EQ(Query("sprite_get_yoffset", 0), -1);
    // Moving the origin leaves the frames alone: the sprite still has its three.
    EXPECT_EQ(Query("sprite_get_number", 0), 3);
    // Manual mode takes a new box; a bad mode is ignored.
    CallBuiltin("sprite_set_bbox", {Real(0), Real(0), Real(1), Real(3), Real(2)});
    // The right side is the fourth argument, 3, and was 2 in the file. Had the order been left,
    // right, top, bottom, the answer would be 1.
    EXPECT_EQ(Query("sprite_get_bbox_right", 0), 3);
    CallBuiltin("sprite_set_bbox_mode", {Real(0), Real(3)});
    // The box mode stays at the 2 it had in the data file.
    EXPECT_EQ(Query("sprite_get_bbox_mode", 0), 2);
    // A number becomes a flag by comparing it with one half, so 0.4 is false. A plain C++
    // conversion to bool would make it true, as for any value but 0.
    CallBuiltin("sprite_set_precise", {Real(0), Real(0.4)});
    EXPECT_EQ(Query("sprite_get_precise", 0), 0);
    // A missing sprite: nothing, and no report.
    EXPECT_EQ(Console("sprite_set_offset", {Real(1), Real(3), Real(3)}), "");
}

// The refusals print a message to the console and the script goes on. Both the text and the
// returned value are checked, because scripts can depend on either.
TEST_F(ResourceBuiltins, SpriteChangersRefuseMissingSprites)
{
    double result = -5;
    EXPECT_NE(Console("sprite_delete", {Real(1)}, &result).find("Trying to delete non-existing sprite."),
              std::string::npos);
    EXPECT_EQ(result, 0);
    EXPECT_NE(Console("sprite_duplicate", {Real(7)}, &result).find("Trying to duplicate non-existing sprite."),
              std::string::npos);
    EXPECT_EQ(result, 0);
    // The first argument is the destination. Sprite 0 is a proper source, so the refusal comes
    // from the empty slot 1 as the target.
    EXPECT_NE(Console("sprite_assign", {Real(1), Real(0)}).find("Cannot assign to non-existing sprite"),
              std::string::npos);
    // The second argument should be a file name. A number there is refused by the kind check,
    // although sprite 0 exists.
    EXPECT_NE(Console("sprite_replace", {Real(0), Real(5), Real(1), Real(0), Real(0), Real(0), Real(0)}, &result)
                  .find("sprite_replace: illegal argument type"),
              std::string::npos);
    EXPECT_EQ(result, 0);
    // A file that is in neither the save area nor the bundle, or a name climbing out: -1 and no new slot.
    EXPECT_EQ(CallBuiltin("sprite_add", {Text("missing.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("sprite_add", {Text("../../etc/passwd"), Real(1), Real(0), Real(0), Real(0), Real(0)})
                  .Real(),
              -1);
    // The count includes the empty slot: spr_ball, the gap and spr_wide. It is still 3, so none of
    // the refused calls above added a slot.
    EXPECT_EQ(Sprite_Count(), 3);
    EXPECT_NE(Console("sprite_add_sprite", {Text("a")}, &result).find("unsupported function"), std::string::npos);
    EXPECT_EQ(result, -1);

    // A deletion that succeeds answers 1, against the 0 of a refusal.
    EXPECT_EQ(Query("sprite_delete", 2), 1);
    EXPECT_EQ(Query("sprite_exists", 2), 0);
}

// Numbers are read from the argument's real payload without a kind check: an undefined or array argument
// is no runtime error. sprite_replace alone checks kinds, and it takes the older nine arguments too.
TEST_F(ResourceBuiltins, ArgumentKindsAreNotChecked)
{
    OwnedValue undefined;
    undefined.v = Value_MakeUndefined();
    OwnedValue array;
    // The value is first a valid real and is then turned into an array in place.
    array.v = Value_MakeReal(0);
    ValueArray_Create(&array.v);
    // The cases hold pointers to the values above, so the list can mix and reuse them without
    // copying. Those locals must outlive it.
    struct Case {
        const char* name;
        std::vector<const OwnedValue*> args;
    };
    OwnedValue ten = Real(10);
    const Case cases[] = {{"font_exists", {&undefined}},
                          {"object_get_depth", {&undefined}},
                          {"room_set_width", {&array, &ten}},
                          {"sprite_get_width", {&array}},
                          {"timeline_exists", {&undefined}}};
    for (const Case& c : cases) {
        std::vector<Value> args(c.args.size());
        // CallBuiltinOn takes a plain array of Value, so each argument is copied into one. The
        // copies belong to the test, which frees them after the call.
        for (size_t i = 0; i < args.size(); ++i) Value_Copy(&args[i], &c.args[i]->v);
        OwnedValue result;
        // An empty report text means that no runtime error was raised. What the builtin answers is
        // left open, since only the lack of an error matters here.
        EXPECT_EQ(ReportOf([&] { CallBuiltinOn(c.name, &result.v, int(args.size()), args.data()); }), "") << c.name;
        for (Value& a : args) Value_Free(&a);
    }

    // Nine arguments are the older list: the count passes and the kinds are checked.
    std::vector<Value> nine(9);
    // All nine are reals, so the argument that should be a file name has the wrong kind. Getting
    // the kind error shows that the count of nine was accepted first.
    for (Value& a : nine) a = Value_MakeReal(0);
    OwnedValue result;
    EXPECT_NE(ReportOf([&] { CallBuiltinOn("sprite_replace", &result.v, 9, nine.data()); })
                  .find("sprite_replace: illegal argument type"),
              std::string::npos);
    // The same array passed with a count of 8 gives the count error instead: the count is checked
    // before the kinds, and 8 lies between the accepted 7 and 9.
    EXPECT_NE(ReportOf([&] { CallBuiltinOn("sprite_replace", &result.v, 8, nine.data()); })
                  .find("sprite_replace: illegal argument count"),
              std::string::npos);
}

// Reads both backgrounds of the data file. Their sizes and transparency differ, so answers from
// the wrong index show.
TEST_F(ResourceBuiltins, BackgroundQueries)
{
    EXPECT_EQ(Query("background_exists", 1), 1);
    EXPECT_EQ(Query("background_exists", 2), 0);
    // The 9 by 2 is the full size of page entry 1. Its stored and crop sizes are both 4 by 4 and
    // must not be what is answered.
    EXPECT_EQ(Query("background_get_width", 0), 9);
    EXPECT_EQ(Query("background_get_height", 0), 2);
    EXPECT_EQ(Query("background_get_transparent", 0), 1);
    EXPECT_EQ(Query("background_get_transparent", 1), 0);
    // A negative index counts as missing, like one past the end.
    EXPECT_EQ(Query("background_get_width", -1), -1);
    EXPECT_EQ(CallBuiltin("background_name", {Real(1)}).Text(), "bg_plain");
    EXPECT_EQ(CallBuiltin("background_get_name", {Real(5)}).Text(), "<undefined>");
}

// The steps build on each other: the created background, its duplicate and the emptied slot are
// used further down, so their order can't be changed freely.
TEST_F(ResourceBuiltins, BackgroundChangers)
{
    // The data file fills slots 0 and 1, so the new background goes to slot 2, and its generated
    // name ends in that index.
    double made = CallBuiltin("background_create_colour", {Real(3), Real(5), Real(0xFF)}).Real();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(CallBuiltin("background_get_name", {Real(made)}).Text(), "__newbackground2");
    EXPECT_EQ(Query("background_get_width", made), 3);
    EXPECT_EQ(Query("background_get_height", made), 5);
    EXPECT_EQ(Query("background_get_preload", made), 1);
    // The duplicate is appended as background 3 and has the size of its source.
    EXPECT_EQ(Query("background_duplicate", made), 3);
    EXPECT_EQ(Query("background_get_width", 3), 3);

    double result = -5;
    EXPECT_NE(Console("background_delete", {Real(9)}, &result).find("Trying to delete non-existing background."),
              std::string::npos);
    EXPECT_EQ(result, 0);
    EXPECT_NE(Console("background_duplicate", {Real(9)}, &result).find("Trying to duplicate non-existing background."),
              std::string::npos);
    EXPECT_EQ(result, 0);
    // A destination beyond the registry is refused and nothing is made.
    EXPECT_NE(Console("background_assign", {Real(40), Real(0)}).find("Error assigning a background."),
              std::string::npos);
    // Two loaded, one created and one duplicated make four. The refused assignment to index 40
    // didn't stretch the registry.
    EXPECT_EQ(Background_GetCount(), 4);
    // Assigning replaces an existing background: bg_plain was 4 wide and now has the 3 of its
    // source.
    CallBuiltin("background_assign", {Real(1), Real(made)});
    EXPECT_EQ(Query("background_get_width", 1), 3);
    EXPECT_EQ(Query("background_delete", made), 1);
    EXPECT_EQ(Query("background_exists", made), 0);
    // The name goes with the background, so the emptied slot answers like one that was never
    // filled.
    EXPECT_EQ(CallBuiltin("background_get_name", {Real(made)}).Text(), "<undefined>");
    // Assigned into the emptied slot, a background exists again without a name.
    CallBuiltin("background_assign", {Real(made), Real(3)});
    EXPECT_EQ(Query("background_exists", made), 1);
    // The empty text differs from the "<undefined>" of a missing background, so a script can tell
    // an unnamed resource from none.
    EXPECT_EQ(CallBuiltin("background_get_name", {Real(made)}).Text(), "");
    EXPECT_EQ(CallBuiltin("background_name", {Real(made)}).Text(), "");
}

TEST_F(ResourceBuiltins, FontsAddedAtRunTimeAnswerTheirQueries)
{
    // A file in neither place still gives a font of the asked size; first and last are held to 0..255.
    double font = CallBuiltin("font_add", {Text("nowhere.ttf"), Real(12), Real(0.5), Real(0.49), Real(-3), Real(400)})
                      .Real();
    // A negative answer would mean that no font was made, and the queries below would then test
    // nothing, so the test stops here.
    ASSERT_GE(font, 0);
    EXPECT_EQ(Query("font_exists", font), 1);
    EXPECT_EQ(Query("font_get_size", font), 12);
    // Bold was given as 0.5 and italic as 0.49, one on each side of the limit: one half counts as
    // true.
    EXPECT_EQ(Query("font_get_bold", font), 1);
    EXPECT_EQ(Query("font_get_italic", font), 0);
    // The first character was asked as -3 and the last as 400. Each is moved to the nearer end of
    // the range.
    EXPECT_EQ(Query("font_get_first", font), 0);
    EXPECT_EQ(Query("font_get_last", font), 255);
    EXPECT_EQ(CallBuiltin("font_name", {Real(font)}).Text(), "__newfont" + std::to_string(int(font)));

    double result = -5;
    // Sprite 1 is the empty slot of the test game.
    EXPECT_NE(Console("font_add_sprite", {Real(1), Real(32), Real(1), Real(0)}, &result)
                  .find("Trying to create font from non-existing sprite."),
              std::string::npos);
    EXPECT_EQ(result, 0);
    // The font still exists at this point, so the refusal can only be about the sprite. This is
    // why the call comes before font_delete.
    EXPECT_NE(Console("font_replace_sprite", {Real(font), Real(1), Real(32), Real(1), Real(0)}, &result)
                  .find("Trying to replace font from non-existing sprite."),
              std::string::npos);
    EXPECT_EQ(Query("font_delete", font), 1);
    EXPECT_EQ(Query("font_get_size", font), -1);
    EXPECT_EQ(CallBuiltin("font_get_name", {Real(font)}).Text(), "<undefined>");
    // A missing font gives two different texts: "<undefined>" for its resource name and "<no
    // text>" for its font name.
    EXPECT_EQ(CallBuiltin("font_get_fontname", {Real(font)}).Text(), "<no text>");
    // The same index was valid until the deletion above, and now the missing font itself is what
    // is refused.
    EXPECT_NE(Console("font_replace", {Real(font), Text("a.ttf"), Real(1), Real(0), Real(0), Real(32), Real(127)},
                      &result)
                  .find("Trying to replace non-existing font."),
              std::string::npos);
    EXPECT_EQ(result, 0);
}

// Covers the kinds of resource with few queries. The test game has no scripts, timelines or rooms,
// so index 0 is missing for each of them until something is added.
TEST_F(ResourceBuiltins, ObjectScriptTimelineAndRoomBuiltins)
{
    struct SCase {
        const char* name;
        double wall, block, missing;
    };
    // Both objects agree except for persistence and parent. In the parent row the -1 of obj_wall
    // means "no parent" and looks the same as the answer for a missing object.
    const SCase cases[] = {
        {"object_exists", 1, 1, 0},        {"object_get_sprite", 2, 2, -1},  {"object_get_solid", 1, 1, -1},
        {"object_get_visible", 0, 0, -1}, {"object_get_depth", -7, -7, -1}, {"object_get_persistent", 0, 1, -1},
        {"object_get_mask", 0, 0, -1},     {"object_get_parent", -1, 0, -1},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Query(c.name, 0), c.wall) << c.name;
        EXPECT_EQ(Query(c.name, 1), c.block) << c.name;
        // The game has two objects, so 5 lies outside the table.
        EXPECT_EQ(Query(c.name, 5), c.missing) << c.name;
    }
    EXPECT_EQ(CallBuiltin("object_get_name", {Real(1)}).Text(), "obj_block");
    EXPECT_EQ(CallBuiltin("object_name", {Real(-1)}).Text(), "<undefined>");
    EXPECT_EQ(Query("script_exists", 0), 0);
    EXPECT_EQ(CallBuiltin("script_get_name", {Real(0)}).Text(), "<undefined>");
    // The script's text is empty when the script is missing, while its name is "<undefined>".
    EXPECT_EQ(CallBuiltin("script_get_text", {Real(0)}).Text(), "");
    EXPECT_EQ(Query("timeline_exists", 0), 0);
    EXPECT_EQ(Query("room_exists", 0), 0);
    // The timeline counts write no result for a missing timeline: the prepared 0 stays.
    EXPECT_EQ(Query("timeline_size", 3), 0);
    double timeline = CallBuiltin("timeline_add", {}).Real();
    EXPECT_EQ(CallBuiltin("timeline_get_name", {Real(timeline)}).Text(), "__newtimeline" + std::to_string(int(timeline)));
    // A new timeline has no moments and answers 0 to both questions, the same as a missing one.
    // Only timeline_exists tells the two apart.
    EXPECT_EQ(Query("timeline_size", timeline), 0);
    EXPECT_EQ(Query("timeline_max_moment", timeline), 0);
    EXPECT_EQ(Query("timeline_delete", timeline), 1);
    double result = -5;
    EXPECT_NE(Console("timeline_delete", {Real(timeline)}, &result).find("Trying to delete non-existing timeline."),
              std::string::npos);
    EXPECT_EQ(result, 0);

    // Setters change the template; depth is cut toward zero.
    CallBuiltin("object_set_depth", {Real(1.9), Real(-4.7)});
    // The index 1.9 became object 1 and the depth -4.7 became -4. Rounding to nearest would have
    // given object 2, which doesn't exist, and a depth of -5. The getters round their index
    // instead.
    EXPECT_EQ(Query("object_get_depth", 1), -4);
    CallBuiltin("object_set_solid", {Real(1), Real(0.4)});
    CallBuiltin("object_set_visible", {Real(1), Real(0.5)});
    CallBuiltin("object_set_sprite", {Real(1), Real(0)});
    // Solid was set with 0.4 and visible with 0.5, so the first turned false and the second true.
    EXPECT_EQ(Query("object_get_solid", 1), 0);
    EXPECT_EQ(Query("object_get_visible", 1), 1);
    EXPECT_EQ(Query("object_get_sprite", 1), 0);
    // obj_block started as a copy of obj_wall and is its child, yet changing the child's sprite
    // leaves the parent's at 2.
    EXPECT_EQ(Query("object_get_sprite", 0), 2);
    EXPECT_NE(Console("object_delete", {Real(9)}, &result).find("Trying to delete non-existing object."),
              std::string::npos);
    EXPECT_EQ(result, 0);
    EXPECT_NE(Console("room_duplicate", {Real(0)}, &result).find("Trying to duplicate non-existing room."),
              std::string::npos);
    EXPECT_NE(Console("room_assign", {Real(0), Real(3)}).find("Error assigning a room."), std::string::npos);
}

// The parent checks follow a sequence: a refused cycle, then the old link is cut, then the same
// link is accepted. Each step relies on the state left by the one before.
TEST_F(ResourceBuiltins, ParentsEventsAndScriptMoments)
{
    EXPECT_EQ(Query("object_get_physics", 0), 0);
    EXPECT_EQ(Query("object_get_physics", 5), -1);
    // obj_block's parent is obj_wall; an object is not its own ancestor.
    EXPECT_EQ(CallBuiltin("object_is_ancestor", {Real(1), Real(0)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("object_is_ancestor", {Real(0), Real(0)}).Real(), 0);
    // A missing object gives -1, which a script that tests the answer as a plain flag must keep
    // apart from 0, "not an ancestor".
    EXPECT_EQ(CallBuiltin("object_is_ancestor", {Real(5), Real(0)}).Real(), -1);
    // obj_block already has obj_wall as its parent, so making obj_wall a child of obj_block would
    // close a loop, and a walk up the parents would never end.
    EXPECT_NE(Console("object_set_parent", {Real(0), Real(1)}).find("Creating a cycle in the parent relation."),
              std::string::npos);
    EXPECT_NE(Console("object_set_parent", {Real(0), Real(7)}).find("Setting a non-existing parent."),
              std::string::npos);
    // Neither refused call touched the stored parent.
    EXPECT_EQ(Query("object_get_parent", 0), -1);
    CallBuiltin("object_set_parent", {Real(1.9), Real(-1)});  // cut toward zero: object 1
    // The -1 removes the parent. It isn't reported as a non-existing one, unlike the 7 above.
    EXPECT_EQ(Query("object_get_parent", 1), -1);
    EXPECT_EQ(CallBuiltin("object_is_ancestor", {Real(1), Real(0)}).Real(), 0);
    CallBuiltin("object_set_parent", {Real(0), Real(1)});  // no cycle any more
    EXPECT_EQ(Query("object_get_parent", 0), 1);
    EXPECT_NE(Console("object_event_add", {Real(0), Real(0), Real(0), Text("x = 1")})
                  .find("object_event_add :: deprecated function"),
              std::string::npos);
    Console("object_event_clear", {Real(0), Real(0), Real(0)});  // no code there: nothing to clear

    // Script moments are kept in ascending step order.
    double timeline = CallBuiltin("timeline_add", {}).Real();
    // The steps are given out of order, 10, 0, 5, and must be stored as 0, 5, 10.
    for (double step : {10.0, 0.0, 5.0}) CallBuiltin("timeline_moment_add_script", {Real(timeline), Real(step), Real(2)});
    CallBuiltin("timeline_moment_add_script", {Real(timeline), Real(5), Real(3)});  // the moment exists already
    // Four calls give three moments, because the second call for step 5 adds no new one.
    EXPECT_EQ(Query("timeline_size", timeline), 3);
    EXPECT_EQ(Query("timeline_max_moment", timeline), 10);
    const CTimeLine* line = TimeLine_Get(int(timeline));
    // GetTime takes a position in the list and gives the step stored there, so these two lines
    // check the sorted order itself.
    EXPECT_EQ(line->GetTime(0), 0);
    EXPECT_EQ(line->GetTime(1), 5);

    // script_execute refuses a missing script or an index given as text and leaves the result alone.
    OwnedValue prepared = Real(42);
    // The index is the text "0", not the number. The string value is the test's own and is freed
    // at the end.
    Value args[2] = {Value_MakeString("0"), Value_MakeReal(1)};
    testing::internal::CaptureStdout();
    // Console keeps its own result value, so it can't show whether the builtin wrote one. Here the
    // call gets a result already set to 42, and finding 42 afterwards proves that it was left
    // alone.
    CallBuiltinOn("script_execute", &prepared.v, 2, args);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Trying to execute non-existing script."), std::string::npos);
    EXPECT_EQ(prepared.Real(), 42);
    for (Value& a : args) Value_Free(&a);
}

// Edits a stored room through the builtins and reads the CRoom directly, since the registered room
// functions can set its size, layers and views but not read them back.
TEST_F(ResourceBuiltins, StoredRoomEdits)
{
    int room = int(CallBuiltin("room_add", {}).Real());
    // The pointer is kept for the whole test, so this relies on the room staying where it is while
    // it is edited.
    CRoom* stored = Room_Get(room);
    ASSERT_NE(stored, nullptr);
    CallBuiltin("room_set_width", {Real(room), Real(300.5)});
    CallBuiltin("room_set_height", {Real(room), Real(200)});
    CallBuiltin("room_set_code", {Real(room), Text("x = 1;")});
    CallBuiltin("room_set_background_colour", {Real(room), Real(0x123456), Real(0.5)});
    CallBuiltin("room_set_view_enabled", {Real(room), Real(1)});
    EXPECT_EQ(stored->width, 300);  // halves to even
    EXPECT_EQ(stored->height, 200);
    EXPECT_STREQ(stored->codetext, "x = 1;");
    EXPECT_EQ(stored->colour, 0x123456u);
    // The flag was passed as 0.5, which counts as true.
    EXPECT_TRUE(stored->showcolour);
    EXPECT_TRUE(stored->GetViewsEnabled());
    CallBuiltin("room_set_code", {Real(room), Real(0)});
    // An argument that isn't text removes the code: the field becomes null, not an empty string.
    EXPECT_EQ(stored->codetext, nullptr);

    // After the room and the layer number come visible, foreground, the background's index, the
    // position, the two tiling flags, the speeds and the alpha. Layer 2 is edited and shows
    // background 1.
    CallBuiltin("room_set_background", {Real(room), Real(2), Real(1), Real(0), Real(1), Real(1.5), Real(2.25), Real(0),
                                        Real(1), Real(0.5), Real(-1), Real(0.75)});
    const SRoomBackground* layer = stored->GetBackground(2);
    EXPECT_TRUE(layer->visible);
    EXPECT_FALSE(layer->foreground);
    EXPECT_EQ(layer->index, 1);
    // A layer's position keeps its fraction, while the room's width above was rounded.
    EXPECT_FLOAT_EQ(layer->y, 2.25f);
    EXPECT_FALSE(layer->htiled);
    EXPECT_FLOAT_EQ(layer->alpha, 0.75f);

    // All sixteen arguments are proper except for the view number 8, so that is the one thing the
    // call can stumble over.
    std::initializer_list<OwnedValue> view = {Real(room), Real(8), Real(1), Real(10), Real(20), Real(30), Real(40),
                                              Real(1), Real(2), Real(3), Real(4), Real(5), Real(6), Real(7), Real(8),
                                              Real(0)};
    CallBuiltin("room_set_view", view);  // view 8 does not exist
    CallBuiltin("room_set_view", {Real(room), Real(1), Real(1), Real(10.4), Real(20), Real(30), Real(40), Real(1),
                                  Real(2), Real(3), Real(4), Real(5), Real(6), Real(7), Real(8), Real(0)});
    const SRoomView* one = stored->GetView(1);
    EXPECT_TRUE(one->visible);
    // The view's position is rounded to a whole number, 10.4 to 10, although the field is a float.
    EXPECT_FLOAT_EQ(one->xview, 10.0f);
    // The port's width and the vertical speed were given as 3 and 8. In the run 1 to 8 each number
    // occurs once, so an argument stored in a neighbouring field would show.
    EXPECT_EQ(one->wport, 3);
    EXPECT_EQ(one->vspeed, 8);
    EXPECT_EQ(one->object, 0);

    double first = CallBuiltin("room_instance_add", {Real(room), Real(5.7), Real(6), Real(1)}).Real();
    double second = CallBuiltin("room_instance_add", {Real(room), Real(0), Real(0), Real(1)}).Real();
    // Each stored instance gets its own id, one higher than the last.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(CallBuiltin("room_instance_add", {Real(99), Real(0), Real(0), Real(1)}).Real(), -1);
    CallBuiltin("room_instance_clear", {Real(room)});
    EXPECT_EQ(stored->GetInstanceRecords()->count, 2u);  // clearing leaves the stored instances

    // A missing background is reported before the room is looked at.
    double tile = -5;
    // Room 99 and background 7 are both missing, so the message that appears shows which check
    // comes first.
    EXPECT_NE(Console("room_tile_add", {Real(99), Real(7), Real(0), Real(0), Real(4), Real(4), Real(0), Real(0), Real(0)},
                      &tile)
                  .find("Background does not exist."),
              std::string::npos);
    EXPECT_EQ(tile, -1);
    CallBuiltin("room_tile_add", {Real(room), Real(0), Real(0), Real(0), Real(4), Real(4), Real(0), Real(0), Real(0)});
    // The three tiles differ in how alpha is given: not at all, as 0.5 and as 2. The checks below
    // read the colour word that results.
    CallBuiltin("room_tile_add_ext", {Real(room), Real(0), Real(0), Real(0), Real(4), Real(4), Real(0), Real(0),
                                      Real(0), Real(2), Real(2), Real(0.5)});
    CallBuiltin("room_tile_add_ext", {Real(room), Real(0), Real(0), Real(0), Real(4), Real(4), Real(0), Real(0),
                                      Real(0), Real(1), Real(1), Real(2)});
    const SRoomRecordBlock* tiles = stored->GetTileRecords();
    // The entries are indexed right after this, so a wrong count has to stop the test.
    ASSERT_EQ(tiles->count, 3u);
    // The word at offset 44 has the alpha in its top byte and white below. Without an alpha the
    // tile is opaque. For 0.5 the byte is 0.5 * 255 = 127.5, cut to 127 or 0x7F. An alpha of 2 is
    // held to 1 and gives 0xFF.
    EXPECT_EQ(RoomRecord_U32(tiles->entries[0], 44), 0xFFFFFFFFu);
    EXPECT_EQ(RoomRecord_U32(tiles->entries[1], 44), 0x7FFFFFFFu);
    EXPECT_EQ(RoomRecord_U32(tiles->entries[2], 44), 0xFFFFFFFFu);
    CallBuiltin("room_tile_clear", {Real(room)});
    // Clearing the tiles does empty the stored list, unlike room_instance_clear above.
    EXPECT_EQ(stored->GetTileRecords()->count, 0u);
}

// No sound is ever made here, so each sound builtin has to answer with its default or a refusal.
TEST_F(ResourceBuiltins, LegacySoundsAreEmptyWithoutTheAudioSystem)
{
    EXPECT_EQ(Query("sound_exists", 0), 0);
    EXPECT_EQ(CallBuiltin("sound_get_name", {Real(0)}).Text(), "<undefined>");
    EXPECT_EQ(Query("sound_get_kind", 0), -1);
    EXPECT_EQ(Query("sound_get_preload", 0), -1);
    // Starts at 5 so that the expected 0 can't be a leftover.
    double result = 5;
    EXPECT_NE(Console("sound_delete", {Real(0)}, &result).find("Trying to delete non-existing sound."),
              std::string::npos);
    EXPECT_EQ(result, 0);
    EXPECT_NE(Console("sound_replace", {Real(0), Text("a.wav"), Real(0), Real(1)}, &result)
                  .find("Trying to replace non-existing sound."),
              std::string::npos);
}

// Looks names up across the kinds of resource, then among the constants.
TEST_F(ResourceBuiltins, AssetLookupsSearchTheRegistriesInOrder)
{
    struct SCase {
        const char* name;
        double index, type;
    };
    // The type is 0 for objects, 1 for sprites, 4 for backgrounds and 5 for paths. As 0 is a real
    // type, "not found" has to be -1. The index of spr_wide is 2 because the empty slot before it
    // counts, and the upper case name finds nothing.
    const SCase cases[] = {
        {"obj_block", 1, 0}, {"spr_wide", 2, 1}, {"bg_plain", 1, 4}, {"path_square", 0, 5},
        {"SPR_WIDE", -1, -1}, {"nothing", -1, -1},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CallBuiltin("asset_get_index", {Text(c.name)}).Real(), c.index) << c.name;
        EXPECT_EQ(CallBuiltin("asset_get_type", {Text(c.name)}).Real(), c.type) << c.name;
    }
    // An argument that isn't text is answered like an unknown name, without an error.
    EXPECT_EQ(CallBuiltin("asset_get_index", {Real(0)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("asset_get_type", {Real(0)}).Real(), -1);
    // A constant's name matches exactly: case matters.
    Code_Constant_AddReal("c_tint", 255);
    EXPECT_EQ(CallBuiltin("asset_get_index", {Text("c_tint")}).Real(), 255);
    EXPECT_EQ(CallBuiltin("asset_get_index", {Text("C_TINT")}).Real(), -1);
    // A constant has a value but no asset type: the index lookup gives its 255, while the type
    // lookup finds nothing.
    EXPECT_EQ(CallBuiltin("asset_get_type", {Text("c_tint")}).Real(), -1);
    // The fixture's TearDown doesn't clear the constants, so without this line c_tint would stay
    // defined for the tests that follow.
    Code_Constant_FreeAll();
}

// The queries come first, on the path as loaded. The edits after them double its points and reuse
// slots, so the numbers depend on the order of the calls.
TEST_F(ResourceBuiltins, PathQueriesAndEdits)
{
    EXPECT_EQ(Query("path_exists", 0), 1);
    EXPECT_EQ(Query("path_exists", 1), 0);
    EXPECT_EQ(Query("path_get_number", 0), 4);
    // Four sides of 10, including the closing one from (0, 10) back to (0, 0). An open path would
    // be 30 long.
    EXPECT_EQ(Query("path_get_length", 0), 40);
    EXPECT_EQ(Query("path_get_closed", 0), 1);
    EXPECT_EQ(Query("path_get_length", 1), -1);
    EXPECT_EQ(CallBuiltin("path_get_point_speed", {Real(0), Real(2)}).Real(), 50);
    // A point past the last answers the shared point (0, 0, 1).
    EXPECT_EQ(CallBuiltin("path_get_point_speed", {Real(0), Real(9)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("path_get_point_x", {Real(0), Real(9)}).Real(), 0);
    // A missing path gives -1, unlike a missing point on an existing path, which gives 0.
    EXPECT_EQ(CallBuiltin("path_get_point_x", {Real(1), Real(0)}).Real(), -1);
    // Positions run from 0 to 1 along the length. A quarter of 40 is 10, the corner (10, 0), and a
    // half is 20, the corner (10, 10).
    EXPECT_EQ(CallBuiltin("path_get_x", {Real(0), Real(0.25)}).Real(), 10);
    EXPECT_EQ(CallBuiltin("path_get_y", {Real(0), Real(0.5)}).Real(), 10);

    // A new path is named after its index; kind 2 is straight; precision is held to 0..8.
    double added = CallBuiltin("path_add", {}).Real();
    // New paths are appended: the empty slot 1 isn't filled.
    EXPECT_EQ(added, 2);
    EXPECT_EQ(CallBuiltin("path_get_name", {Real(added)}).Text(), "__newpath2");
    CallBuiltin("path_set_kind", {Real(added), Real(2)});
    EXPECT_EQ(Query("path_get_kind", added), 0);
    CallBuiltin("path_set_precision", {Real(added), Real(12)});
    EXPECT_EQ(Query("path_get_precision", added), 8);
    CallBuiltin("path_set_precision", {Real(added), Real(-1)});
    EXPECT_EQ(Query("path_get_precision", added), 0);

    CallBuiltin("path_add_point", {Real(added), Real(1), Real(2), Real(3)});
    CallBuiltin("path_insert_point", {Real(added), Real(1), Real(4), Real(5), Real(6)});  // at the count: appends
    CallBuiltin("path_insert_point", {Real(added), Real(5), Real(7), Real(8), Real(9)});  // out of range: nothing
    // One point was added and one inserted. The insertion at 5 was dropped, not moved to the end.
    EXPECT_EQ(Query("path_get_number", added), 2);
    EXPECT_EQ(CallBuiltin("path_get_point_x", {Real(added), Real(1)}).Real(), 4);
    CallBuiltin("path_append", {Real(0), Real(0)});  // onto itself: doubles the points
    // The four points became eight. The number to copy has to be fixed before copying starts,
    // since the path being read grows as it is written.
    EXPECT_EQ(Query("path_get_number", 0), 8);
    CallBuiltin("path_shift", {Real(added), Real(10), Real(0)});
    // The first point was at x = 1 and moved by 10.
    EXPECT_EQ(CallBuiltin("path_get_point_x", {Real(added), Real(0)}).Real(), 11);
    CallBuiltin("path_clear_points", {Real(added)});
    EXPECT_EQ(Query("path_get_number", added), 0);

    double result = -5;
    EXPECT_NE(Console("path_delete", {Real(1)}, &result).find("Trying to delete non-existing path."),
              std::string::npos);
    EXPECT_EQ(result, 0);
    // The first argument is the path that grows, the second the one that is read. Each has its own
    // message when it is missing.
    EXPECT_NE(Console("path_append", {Real(1), Real(0)}).find("Appending to non-existing path."), std::string::npos);
    EXPECT_NE(Console("path_append", {Real(0), Real(1)}).find("Appending a non-existing path."), std::string::npos);
    // One call prints two messages here, so the whole console text is kept and searched twice.
    std::string both = Console("path_assign", {Real(0), Real(0)});
    EXPECT_NE(both.find("ERROR: Can not assign a path to itself!"), std::string::npos);
    EXPECT_NE(both.find("Error assigning a path."), std::string::npos);
    // Assigning into a deleted slot recreates it without a name.
    EXPECT_EQ(Query("path_delete", added), 1);
    CallBuiltin("path_assign", {Real(added), Real(0)});
    EXPECT_EQ(Query("path_exists", added), 1);
    EXPECT_EQ(CallBuiltin("path_get_name", {Real(added)}).Text(), "");
    // Slot 2 is filled again and slot 1 is still empty, so the duplicate goes to the end of the
    // table as path 3.
    EXPECT_EQ(Query("path_duplicate", 0), 3);
}

}  // namespace
