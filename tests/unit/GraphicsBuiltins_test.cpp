// The graphics builtin group through the registry: registration order and counts, argument conversions,
// reports for missing resources, and on a real driver the pixels of text and sprites drawn by builtins.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/Graphics_ScreenM.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Platform/EmbeddedData.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"
#include "RealGLFixture.h"
#include "ReportCapture.h"

namespace {

// Runs the graphics builtins with the headless flag set and no driver. Each test starts from a
// registry refilled with this group and from the default draw state. Whatever a test changes
// outside those two it has to put back itself, because the engine state is global and outlives the
// fixture object.
class GraphicsGroup : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_CommandLine.headless = true;
        // The registry is emptied before the group is added so that its first name lands at index
        // 0. The order test walks from index 0 and compares the total count, so entries left over
        // from elsewhere would shift every name.
        Builtin_FreeAll();
        InitGraphicFunctions();
        Draw_ResetState();
    }
    // Undoes the globals that tests here touch. The display_reset calls leave
    // Run_DisplayResetRequest at 1, and an error flag left set by a provoked report would carry
    // over into the next test.
    void TearDown() override
    {
        Builtin_FreeAll();
        Draw_ResetState();
        Run_DisplayResetRequest = 0;
        g_CommandLine.headless = false;
        Code_ErrorOccurred = false;
    }
};

// Checks the registry in two ways: by index against a full table, which fixes order and counts,
// and then by name for the doubled spellings, which must share one routine.
TEST_F(GraphicsGroup, RegistersItsNamesInOrderWithTheirCounts)
{
    // Every name of the group in its fixed order with its argument count.
    struct Entry {
        const char* name;
        int count;
    };
    // The position in this table is the expected registry index. A builtin added to the group
    // needs its row at the same place in the order, and the size check below raised with it; a row
    // in the wrong place makes the rows after it fail too.
    const std::vector<Entry> expected = {
        {"display_get_width", 0}, {"display_get_height", 0}, {"display_get_colordepth", 0},
        {"display_get_frequency", 0}, {"display_get_orientation", 0}, {"display_set_size", 2},
        {"display_set_colordepth", 1}, {"display_set_frequency", 1}, {"display_set_all", 4}, {"display_test_all", 4},
        {"display_reset", 2}, {"display_mouse_get_x", 0}, {"display_mouse_get_y", 0}, {"display_mouse_set", 2},
        {"draw_enable_drawevent", 1}, {"window_set_visible", 1}, {"window_get_visible", 0},
        {"window_set_fullscreen", 1}, {"window_get_fullscreen", 0}, {"window_set_showborder", 1},
        {"window_get_showborder", 0}, {"window_set_showicons", 1}, {"window_get_showicons", 0},
        {"window_set_stayontop", 1}, {"window_get_stayontop", 0}, {"window_set_sizeable", 1},
        {"window_get_sizeable", 0}, {"window_set_caption", 1}, {"window_get_caption", 0}, {"window_set_cursor", 1},
        {"window_get_cursor", 0}, {"window_set_color", 1}, {"window_set_colour", 1}, {"window_get_color", 0},
        {"window_get_colour", 0}, {"window_set_min_width", 1}, {"window_set_max_width", 1},
        {"window_set_min_height", 1}, {"window_set_max_height", 1}, {"window_set_position", 2},
        {"window_set_size", 2}, {"window_set_rectangle", 4}, {"window_center", 0}, {"window_default", 0},
        {"window_get_x", 0}, {"window_get_y", 0}, {"window_get_width", 0}, {"window_get_height", 0},
        {"window_get_visible_rects", 4}, {"window_mouse_get_x", 0}, {"window_mouse_get_y", 0},
        {"window_mouse_set", 2}, {"window_view_mouse_get_x", 1}, {"window_view_mouse_get_y", 1},
        {"window_view_mouse_set", 3}, {"window_views_mouse_get_x", 0}, {"window_views_mouse_get_y", 0},
        {"window_views_mouse_set", 2}, {"screen_save", 1}, {"screen_save_part", 5}, {"draw_getpixel", 2},
        {"draw_getpixel_ext", 2}, {"draw_set_color", 1}, {"draw_set_colour", 1}, {"draw_set_alpha", 1},
        {"draw_get_color", 0}, {"draw_get_colour", 0}, {"draw_get_alpha", 0}, {"make_color", 3}, {"make_colour", 3},
        {"make_color_rgb", 3}, {"make_colour_rgb", 3}, {"make_color_hsv", 3}, {"make_colour_hsv", 3},
        {"color_get_red", 1}, {"colour_get_red", 1}, {"color_get_green", 1}, {"colour_get_green", 1},
        {"color_get_blue", 1}, {"colour_get_blue", 1}, {"color_get_hue", 1}, {"colour_get_hue", 1},
        {"color_get_saturation", 1}, {"colour_get_saturation", 1}, {"color_get_value", 1}, {"colour_get_value", 1},
        {"merge_color", 3}, {"merge_colour", 3}, {"draw_set_blend_mode", 1}, {"draw_set_blend_mode_ext", 2},
        {"draw_set_color_write_enable", 4}, {"draw_set_colour_write_enable", 4}, {"draw_set_alpha_test", 1},
        {"draw_set_alpha_test_ref_value", 1}, {"draw_get_alpha_test", 0}, {"draw_get_alpha_test_ref_value", 0},
        {"draw_clear", 1}, {"draw_clear_alpha", 2}, {"draw_point", 2}, {"draw_line", 4}, {"draw_line_width", 5},
        {"draw_rectangle", 5}, {"draw_roundrect", 5}, {"draw_roundrect_ext", 7}, {"draw_triangle", 7},
        {"draw_circle", 4}, {"draw_ellipse", 5}, {"draw_arrow", 5}, {"draw_button", 5}, {"draw_healthbar", 11},
        {"draw_path", 4}, {"draw_point_color", 3}, {"draw_point_colour", 3}, {"draw_line_color", 6},
        {"draw_line_colour", 6}, {"draw_line_width_color", 7}, {"draw_line_width_colour", 7},
        {"draw_rectangle_color", 9}, {"draw_rectangle_colour", 9}, {"draw_roundrect_color", 7},
        {"draw_roundrect_colour", 7}, {"draw_roundrect_color_ext", 9}, {"draw_roundrect_colour_ext", 9},
        {"draw_triangle_color", 10}, {"draw_triangle_colour", 10}, {"draw_circle_color", 6},
        {"draw_circle_colour", 6}, {"draw_ellipse_color", 7}, {"draw_ellipse_colour", 7},
        {"draw_set_circle_precision", 1}, {"draw_primitive_begin", 1}, {"draw_primitive_begin_texture", 2},
        {"draw_primitive_end", 0}, {"draw_vertex", 2}, {"draw_vertex_color", 4}, {"draw_vertex_colour", 4},
        {"draw_vertex_texture", 4}, {"draw_vertex_texture_color", 6}, {"draw_vertex_texture_colour", 6},
        {"sprite_get_uvs", 2}, {"background_get_uvs", 2}, {"font_get_uvs", 2}, {"sprite_get_texture", 2},
        {"background_get_texture", 1}, {"font_get_texture", 1}, {"texture_exists", 1},
        {"texture_set_interpolation", 1}, {"texture_set_interpolation_ext", 2}, {"texture_set_blending", 1},
        {"texture_set_repeat", 1}, {"texture_set_repeat_ext", 2}, {"texture_get_width", 1},
        {"texture_get_height", 1}, {"texture_preload", 1}, {"texture_set_priority", 2}, {"draw_set_font", 1},
        {"draw_set_halign", 1}, {"draw_set_valign", 1}, {"string_width", 1}, {"string_height", 1},
        {"string_width_ext", 3}, {"string_height_ext", 3}, {"draw_text", 3}, {"draw_text_ext", 5},
        {"draw_text_transformed", 6}, {"draw_text_ext_transformed", 8}, {"draw_text_color", 8},
        {"draw_text_colour", 8}, {"draw_text_transformed_color", 11}, {"draw_text_transformed_colour", 11},
        {"draw_text_ext_color", 10}, {"draw_text_ext_colour", 10}, {"draw_text_ext_transformed_color", 13},
        {"draw_text_ext_transformed_colour", 13}, {"draw_self", 0}, {"draw_sprite", 4}, {"draw_sprite_ext", 9},
        {"draw_sprite_pos", 11}, {"draw_sprite_stretched", 6}, {"draw_sprite_stretched_ext", 8},
        {"draw_sprite_part", 8}, {"draw_sprite_part_ext", 12}, {"draw_sprite_general", 16}, {"draw_sprite_tiled", 4},
        {"draw_sprite_tiled_ext", 8}, {"draw_background", 3}, {"draw_background_ext", 8},
        {"draw_background_stretched", 5}, {"draw_background_stretched_ext", 7}, {"draw_background_part", 7},
        {"draw_background_part_ext", 11}, {"draw_background_general", 15}, {"draw_background_tiled", 3},
        {"draw_background_tiled_ext", 7}, {"shader_enable_corner_id", 1}, {"tile_get_x", 1}, {"tile_get_y", 1},
        {"tile_get_left", 1}, {"tile_get_top", 1}, {"tile_get_width", 1}, {"tile_get_height", 1},
        {"tile_get_depth", 1}, {"tile_get_visible", 1}, {"tile_get_xscale", 1}, {"tile_get_yscale", 1},
        {"tile_get_blend", 1}, {"tile_get_alpha", 1}, {"tile_get_background", 1}, {"tile_set_visible", 2},
        {"tile_set_background", 2}, {"tile_set_region", 5}, {"tile_set_position", 3}, {"tile_set_depth", 2},
        {"tile_set_scale", 3}, {"tile_set_blend", 2}, {"tile_set_alpha", 2}, {"tile_get_count", 0},
        {"tile_get_id", 1}, {"tile_get_ids", 0}, {"tile_get_ids_at_depth", 1}, {"tile_add", 8}, {"tile_exists", 1},
        {"tile_delete", 1}, {"tile_layer_hide", 1}, {"tile_layer_show", 1}, {"tile_layer_delete", 1},
        {"tile_layer_shift", 3}, {"tile_layer_find", 3}, {"tile_layer_delete_at", 3}, {"tile_layer_depth", 2},
        {"surface_create", 2}, {"surface_create_ext", 3}, {"surface_resize", 3}, {"surface_free", 1},
        {"surface_exists", 1}, {"surface_get_width", 1}, {"surface_get_height", 1}, {"surface_get_texture", 1},
        {"surface_set_target", 1}, {"surface_set_target_ext", 2}, {"surface_reset_target", 0}, {"draw_surface", 3},
        {"draw_surface_ext", 8}, {"draw_surface_stretched", 5}, {"draw_surface_stretched_ext", 7},
        {"draw_surface_part", 7}, {"draw_surface_part_ext", 11}, {"draw_surface_general", 15},
        {"draw_surface_tiled", 3}, {"draw_surface_tiled_ext", 7}, {"surface_save", 2}, {"surface_save_part", 6},
        {"surface_getpixel", 3}, {"surface_getpixel_ext", 3}, {"surface_copy", 4}, {"surface_copy_part", 8},
        {"skeleton_animation_set", 1}, {"skeleton_animation_get", 0},
        {"skeleton_animation_mix", 3}, {"skeleton_animation_set_ext", 2},
        {"skeleton_animation_get_ext", 1}, {"skeleton_animation_get_duration", 1},
        {"skeleton_animation_clear", 1}, {"skeleton_skin_set", 2}, {"skeleton_skin_get", 2},
        {"skeleton_attachment_set", 2}, {"skeleton_attachment_get", 2},
        {"skeleton_attachment_create", 1}, {"skeleton_collision_draw_set", 1},
        {"skeleton_bone_data_get", 2}, {"skeleton_bone_data_set", 2},
        {"skeleton_bone_state_get", 2}, {"skeleton_bone_state_set", 2}, {"draw_skeleton", 11},
        {"draw_skeleton_time", 11}, {"draw_skeleton_collision", 9},
        {"skeleton_animation_list", 2}, {"skeleton_skin_list", 2}, {"skeleton_slot_data", 2},
        {"draw_enable_swf_aa", 1}, {"draw_set_swf_aa_level", 1}, {"draw_get_swf_aa_level", 0},
    };
    // Pins the table itself. Without it, a row dropped here together with its registration would
    // go unnoticed, since the loop and the final count only compare the two with each other.
    ASSERT_EQ(expected.size(), 282u);
    int index = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        const char* name = nullptr;
        // The start values match no row: the name is null and no expected count is negative. An
        // entry that the lookup leaves unfilled therefore fails instead of passing by accident.
        int count = -5;
        // The index moves on within the call, so the failure text below subtracts 1 to name the
        // entry just read.
        Builtin_GetEntry(index++, &name, nullptr, &count);
        ASSERT_NE(name, nullptr) << expected[i].name;
        EXPECT_STREQ(name, expected[i].name) << "entry " << index - 1;
        EXPECT_EQ(count, expected[i].count) << expected[i].name;
    }
    // After the loop the index equals the number of rows. The loop alone can't see names
    // registered after the last row; this comparison does.
    EXPECT_EQ(Builtin_Count(), index);
    // The two spellings are two entries with one routine, the "color" one first.
    for (const char* colour : {"draw_set_colour", "merge_colour", "draw_vertex_texture_colour", "window_get_colour"}) {
        std::string color = colour;
        // Swaps the six letters of "colour" for "color", so merge_colour becomes merge_color. Each
        // name in the list must contain "colour": otherwise find returns npos and replace throws.
        color.replace(color.find("colour"), 6, "color");
        int a = -1, b = -1;
        // Both lookups are asserts because the ids are used below to fetch the routines, and an id
        // still at -1 would be no valid index.
        ASSERT_TRUE(Function_FindId(color.c_str(), &a)) << color;
        ASSERT_TRUE(Function_FindId(colour, &b)) << colour;
        // Neighbouring ids show that the "color" entry was registered directly before its twin, so
        // a pair split by another name fails here even if both names work.
        EXPECT_EQ(b, a + 1) << colour;
        EXPECT_EQ(Builtin_GetFunction(a)->routine, Builtin_GetFunction(b)->routine) << colour;
    }
    // So are the two animation getters, which differ only in their registered counts.
    EXPECT_EQ(RoutineOf("skeleton_animation_get"), RoutineOf("skeleton_animation_get_ext"));
}

// Sends values through the setters and reads them back through the getters, so each check covers
// both conversions. The inputs are picked so that truncating, rounding, clamping and wrapping give
// different answers.
TEST_F(GraphicsGroup, ColourAlphaAndDisplayResetConvertTheirArguments)
{
    struct Case {
        double in;
        uint32_t colour;
    };
    // Unsigned truncation, then the low 24 bits.
    for (const Case& c : {Case{0x123456, 0x123456u}, Case{16777216.0 + 0xABCDEF, 0xABCDEFu},
                          Case{255.9, 255u}, Case{-1, 0xFFFFFFu}, Case{4278190080.0 + 7, 7u}}) {
        // Traced: 16777216 is bit 24, so adding 0xABCDEF leaves just 0xABCDEF; 255.9 becomes 255,
        // not 256; -1 wraps to 0xFFFFFFFF and keeps 0xFFFFFF; 4278190080 is 0xFF000000, so adding
        // 7 leaves 7.
        CallBuiltin("draw_set_colour", {Real(c.in)});
        EXPECT_EQ(CallBuiltin("draw_get_colour", {}).Real(), c.colour) << c.in;
    }
    // The other spelling must write the same state. The value also stays in place for the check
    // after the alpha calls that the colour bits were not disturbed.
    CallBuiltin("draw_set_color", {Real(0x0000FF)});
    EXPECT_EQ(CallBuiltin("draw_get_color", {}).Real(), 0x0000FF);

    // Alpha is kept as a byte, clamped to 0..1; the colour stays.
    CallBuiltin("draw_set_alpha", {Real(0.5)});
    // 0.5 times 255 is 127.5, which is stored as 127. The getter therefore returns 127/255, about
    // 0.498, and not the 0.5 that was passed in.
    EXPECT_FLOAT_EQ(static_cast<float>(CallBuiltin("draw_get_alpha", {}).Real()), 127.0f / 255.0f);
    CallBuiltin("draw_set_alpha", {Real(3)});
    EXPECT_EQ(CallBuiltin("draw_get_alpha", {}).Real(), 1.0);
    CallBuiltin("draw_set_alpha", {Real(-2)});
    EXPECT_EQ(CallBuiltin("draw_get_alpha", {}).Real(), 0.0);
    EXPECT_EQ(CallBuiltin("draw_get_colour", {}).Real(), 0x0000FF);

    // Colours from components are not clamped; components are integer remainders.
    EXPECT_EQ(CallBuiltin("make_colour_rgb", {Real(1.9), Real(2), Real(3)}).Real(), 1 + 2 * 256 + 3 * 65536);
    // A red of 300 spills into the green byte, since 300 is 1 * 256 + 44. Callers get the plain
    // sum back, not 255.
    EXPECT_EQ(CallBuiltin("make_color", {Real(300), Real(0), Real(0)}).Real(), 300);
    EXPECT_EQ(CallBuiltin("colour_get_red", {Real(0x123456)}).Real(), 0x56);
    EXPECT_EQ(CallBuiltin("color_get_green", {Real(0x123456)}).Real(), 0x34);
    EXPECT_EQ(CallBuiltin("colour_get_blue", {Real(0x123456)}).Real(), 0x12);
    // The remainder keeps its sign: -1 % 256 is -1 in C++, where masking the low byte would have
    // given 255.
    EXPECT_EQ(CallBuiltin("colour_get_red", {Real(-1)}).Real(), -1);

    // Alignments are floored in single precision.
    CallBuiltin("draw_set_halign", {Real(1.9)});
    // The result is read from the text layer, not through a builtin, which shows that the setter
    // reaches the state used for drawing. 1.9 gives 1 and 2.5 gives 2, so neither is rounded up.
    EXPECT_EQ(GR_Text_GetHAlign(), 1);
    CallBuiltin("draw_set_valign", {Real(2.5)});
    EXPECT_EQ(GR_Text_GetVAlign(), 2);
    // Alignment lives in the text layer and the fixture has no text reset of its own, so the test
    // clears it here to keep later text from being drawn shifted.
    GR_Text_ResetState();

    // vsync truncates: 0.5 is off, 1 is on; either way a reset is asked for the next frame.
    bool before = Display_GetVSync();
    // Cleared first so that the 1 seen afterwards can only come from the display_reset call below.
    Run_DisplayResetRequest = 0;
    EXPECT_EQ(CallBuiltin("display_reset", {Real(0), Real(0.5)}).Real(), 0.0);
    EXPECT_FALSE(Display_GetVSync());
    EXPECT_EQ(Run_DisplayResetRequest, 1);
    CallBuiltin("display_reset", {Real(0), Real(1)});
    EXPECT_TRUE(Display_GetVSync());
    Display_SetVSync(before);
}

// Asks for sprites and backgrounds that don't exist and checks the report text as well as the
// value the caller is left with. Reports are searched for a part of their text, because the full
// report may hold more than the message.
TEST_F(GraphicsGroup, MissingSpritesAndBackgroundsAreReportedAndLeaveTheResult)
{
    // With all sprites gone, the indices 3 and 5 used below are sure to be missing whatever ran
    // before.
    Sprite_FreeAll();
    OwnedValue result;
    std::string report = ReportOf([&] {
        OwnedValue r = CallBuiltin("sprite_get_texture", {Real(3), Real(0)});
        // The builtin's result dies with the lambda, so it is copied to the outer value for the
        // checks after the report has been captured.
        Value_Copy(&result.v, &r.v);
    });
    EXPECT_NE(report.find("Trying to get texture from non-existing sprite."), std::string::npos) << report;
    EXPECT_TRUE(Value_IsReal(&result.v));
    EXPECT_EQ(result.Real(), 0.0);

    report = ReportOf([] { CallBuiltin("background_get_texture", {Real(-1)}); });
    EXPECT_NE(report.find("Trying to get texture from non-existing background."), std::string::npos) << report;
    report = ReportOf([] { CallBuiltin("draw_sprite", {Real(5), Real(0), Real(1), Real(1)}); });
    EXPECT_NE(report.find("Trying to draw non-existing sprite."), std::string::npos) << report;
    report = ReportOf([] {
        CallBuiltin("draw_sprite_ext", {Real(-1), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0),
                                        Real(0xFFFFFF), Real(1)});
    });
    EXPECT_NE(report.find("Trying to draw non-existing sprite."), std::string::npos) << report;
    // Measurements need a string.
    OwnedValue width;
    report = ReportOf([&] {
        OwnedValue r = CallBuiltin("string_width", {Real(5)});
        Value_Copy(&width.v, &r.v);
    });
    EXPECT_NE(report.find("string_width: parameter is not a string!"), std::string::npos) << report;
    // A failed measurement gives -1, which can't be mistaken for the 0 that a missing sprite's
    // texture gives above.
    EXPECT_EQ(width.Real(), -1.0);
    report = ReportOf([] { CallBuiltin("string_height", {Real(5)}); });
    EXPECT_NE(report.find("string_height: parameter is not a string!"), std::string::npos) << report;
    // Their _ext forms report nothing.
    for (const char* name : {"string_width_ext", "string_height_ext"}) {
        OwnedValue measured;
        // Comparing with an empty string is stricter than the searches above: any report at all
        // fails. The -1 result is then the caller's only sign that the text was not a string.
        EXPECT_EQ(ReportOf([&] {
                      OwnedValue r = CallBuiltin(name, {Real(5), Real(-1), Real(-1)});
                      Value_Copy(&measured.v, &r.v);
                  }),
                  "")
            << name;
        EXPECT_EQ(measured.Real(), -1.0) << name;
    }
    // The direct entry draws nothing for a missing sprite, and says nothing.
    EXPECT_EQ(ReportOf([] { Draw_SpriteExt(nullptr, 77, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }), "");
}

// The first half is a table of pure calculations; the rest changes render state. Each state block
// remembers the old value or ends by setting a fixed one, so that the next test doesn't inherit
// its last input.
TEST_F(GraphicsGroup, ColourArithmeticAndRenderStatesConvertTheirArguments)
{
    struct Case {
        const char* builtin;
        std::vector<double> args;
        double expected;
    };
    // Traced: hue 85 of 255 is 120 degrees, pure green, 0x00FF00 or 65280. Hue 256 wraps to 0.
    // Merging black and white at 0.5 gives 127.5 per channel, rounded to the even 128, 0x80. At
    // 0.25 from 0x0000FF to 0x00FF00, red is 191.25, so 0xBF, and green 63.75, so 0x40. An amount
    // of 256 times a red of 1 gives 256, which wraps to 0 in a byte.
    const std::vector<Case> cases = {
        // HSV bytes wrap; hue 255 is 360 degrees, the same as 0.
        {"make_colour_hsv", {0, 255, 255}, 255},
        {"make_color_hsv", {255, 255, 255}, 255},
        {"make_colour_hsv", {85, 255, 255}, 65280},
        {"make_colour_hsv", {256, 0, 128}, 0x808080},
        {"make_colour_hsv", {0.5, 0, 128}, 0x808080},  // 0.5 rounds to the even 0
        {"colour_get_hue", {65280}, 85},
        {"color_get_saturation", {0x808080}, 0},
        {"colour_get_value", {0x808080}, 128},
        {"colour_get_value", {0x0000FF - 0.4}, 255},  // the colour is rounded first
        // The mix rounds halves to even per channel and wraps outside 0..1.
        {"merge_colour", {0, 0xFFFFFF, 0.5}, 0x808080},
        {"merge_color", {0x0000FF, 0x00FF00, 0.25}, 0x0040BF},
        {"merge_colour", {0, 0x000001, 256}, 0},
        {"make_colour_rgb", {256, 0, 0}, 256},
    };
    // The two null pointers stand for the calling instances: colour arithmetic has to work without
    // any. A failure prints just the builtin's name, so rows with the same name are told apart by
    // their expected value.
    for (const Case& c : cases) EXPECT_EQ(CallBuiltinAs(c.builtin, nullptr, nullptr, c.args), c.expected) << c.builtin;
    EXPECT_EQ(Make_ColourRGB(1, 2, 3), 1 + 2 * 256 + 3 * 65536);

    // Circle precision: clamped to 4..64, lowered to a multiple of 4; the argument is rounded.
    for (const auto& c : std::vector<std::pair<double, int>>{{30, 28}, {2, 4}, {100, 64}, {7.5, 8}, {9.4, 8}}) {
        // 30 drops to 28, 2 rises to the lower limit 4 and 100 falls to 64. 7.5 rounds to 8 and
        // stays 8, where truncation would give 7 and then 4. 9.4 rounds to 9 and drops to 8.
        CallBuiltin("draw_set_circle_precision", {Real(c.first)});
        EXPECT_EQ(Draw_GetCirclePrecision(), c.second) << c.first;
    }
    // The precision is global, and the loop would otherwise leave its last result, 8, for later
    // tests.
    Draw_SetCirclePrecision(24);

    // Alpha test: strict flag (0.5 is off) and a rounded reference read back unsigned.
    bool alphaTest = GR_D3D_GetAlphaTest();
    int reference = GR_D3D_GetAlphaTestRef();
    CallBuiltin("draw_set_alpha_test_ref_value", {Real(2.5)});
    // 2.5 goes to the even neighbour 2, not up to 3.
    EXPECT_EQ(CallBuiltin("draw_get_alpha_test_ref_value", {}).Real(), 2);
    CallBuiltin("draw_set_alpha_test_ref_value", {Real(-1)});
    // The stored -1 comes back as a 32-bit unsigned number, 2^32 - 1, so a script never sees a
    // negative reference.
    EXPECT_EQ(CallBuiltin("draw_get_alpha_test_ref_value", {}).Real(), 4294967295.0);
    GR_D3D_SetAlphaTestRef(reference);
    EXPECT_EQ(CallBuiltin("draw_get_alpha_test", {}).Real(), alphaTest ? 1 : 0);
    GR_D3D_SetAlphaTest(alphaTest);

    // Texture sampler switches: flag (single precision, at least 0.5); stages outside 0..7 change nothing.
    bool repeat = GR_D3D_GetTextureRepeatStage(7);
    CallBuiltin("texture_set_repeat_ext", {Real(7), Real(0.5)});
    // 0.5 turns the switch on and 0.49 below turns it off, which places the limit exactly at one
    // half, inclusive.
    EXPECT_TRUE(GR_D3D_GetTextureRepeatStage(7));
    CallBuiltin("texture_set_repeat_ext", {Real(7), Real(0.49)});
    EXPECT_FALSE(GR_D3D_GetTextureRepeatStage(7));
    // Stage 7 is off at this point and the flag passed is on. If stage 8 were clamped to the last
    // stage, 7 would switch on and the next check would fail.
    CallBuiltin("texture_set_repeat_ext", {Real(8), Real(1)});
    EXPECT_FALSE(GR_D3D_GetTextureRepeatStage(7));
    GR_D3D_SetTextureRepeatStage(7, repeat);
}

// Covers fixed answers, type and count checks, and switches whose thresholds differ from one
// builtin to another. After a rejected call the state is read again to show that it did not
// change.
TEST_F(GraphicsGroup, DisplayWindowAndSwitchesAnswerAndCheckTheirCalls)
{
    EXPECT_EQ(CallBuiltin("display_get_colordepth", {}).Real(), 32);
    EXPECT_EQ(CallBuiltin("display_get_frequency", {}).Real(), 60);
    EXPECT_EQ(CallBuiltin("display_get_orientation", {}).Real(), 0);
    // The arguments describe no sensible display mode, yet the answer is 1: the test shows that
    // the builtin accepts them regardless.
    EXPECT_EQ(CallBuiltin("display_test_all", {Real(1), Real(2), Real(3), Real(4)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("window_get_visible", {}).Real(), 1);
    CallBuiltin("window_set_visible", {Real(0)});
    // Hiding the window has no visible effect here; the getter still answers 1 after a call with
    // 0.
    EXPECT_EQ(CallBuiltin("window_get_visible", {}).Real(), 1);
    EXPECT_EQ(CallBuiltin("window_get_stayontop", {}).Real(), 0);

    // No visible rectangles: an array whose only row is empty.
    OwnedValue rects = CallBuiltin("window_get_visible_rects", {Real(0), Real(0), Real(10), Real(10)});
    ASSERT_TRUE(Value_IsArray(&rects.v));
    // Asserted before rows[0] is touched. Scripts get an array even when there is nothing to list,
    // so they can ask for its length without checking the type first.
    ASSERT_EQ(rects.v.arr->rowCount, 1);
    EXPECT_EQ(rects.v.arr->rows[0].length, 0);

    // The caption must be a string.
    EXPECT_EQ(MessageOf([] { CallBuiltin("window_set_caption", {Real(5)}); }),
              "Illegal argument type, expected a string");
    CallBuiltin("window_set_caption", {Text("Caption")});
    EXPECT_EQ(CallBuiltin("window_get_caption", {}).Text(), "Caption");

    // The drawing switches check their calls: nothing changes after a report.
    CallBuiltin("draw_set_swf_aa_level", {Real(1.5)});
    EXPECT_EQ(CallBuiltin("draw_get_swf_aa_level", {}).Real(), 1.0);
    CallBuiltin("draw_set_swf_aa_level", {Real(-2)});
    EXPECT_EQ(CallBuiltin("draw_get_swf_aa_level", {}).Real(), 0.0);
    // A named call passes just the arguments it is given, so the wrong count is built by hand: two
    // values for a builtin registered with one.
    Value two[2] = {Value_MakeReal(0.5), Value_MakeReal(0.5)};
    Value result = Value_MakeReal(0);
    // The level read next is still 0. If the call had gone on after the report, the state might
    // have changed before the script was stopped.
    EXPECT_EQ(MessageOf([&] { CallBuiltinOn("draw_set_swf_aa_level", &result, 2, two); }), "Illegal argument count");
    EXPECT_EQ(CallBuiltin("draw_get_swf_aa_level", {}).Real(), 0.0);
    CallBuiltin("draw_set_swf_aa_level", {Real(1)});
    EXPECT_EQ(MessageOf([] { CallBuiltin("draw_enable_drawevent", {Text("no")}); }), "Illegal argument type");
    EXPECT_TRUE(Run_DrawEvents);
    CallBuiltin("draw_enable_drawevent", {Real(0.5)});
    // For this switch 0.5 counts as on and 0.4 as off. The corner id switch further down is
    // strict: 0.6 is on but 0.5 is off. Sharing one flag conversion between the two would break
    // one of these tests.
    EXPECT_TRUE(Run_DrawEvents);
    CallBuiltin("draw_enable_drawevent", {Real(0.4)});
    EXPECT_FALSE(Run_DrawEvents);
    // Run_DrawEvents is global and the fixture doesn't reset it, so a false left here would carry
    // over to later tests.
    Run_DrawEvents = true;
    EXPECT_EQ(MessageOf([] { CallBuiltin("shader_enable_corner_id", {Text("1")}); }),
              "draw_enable_corner_id: Illegal argument type");
    EXPECT_EQ(CallBuiltin("shader_enable_corner_id", {Real(0.6)}).Real(), -1);
    EXPECT_TRUE(Draw_CornerIdFlag);
    CallBuiltin("shader_enable_corner_id", {Real(0.5)});
    EXPECT_FALSE(Draw_CornerIdFlag);

    // Screenshots need a file name; an empty rectangle saves nothing and says nothing.
    EXPECT_EQ(MessageOf([] { CallBuiltin("screen_save", {Text("")}); }),
              "Trying to save screen to empty image file name.");
    // A number in place of the file name gives the same message as an empty string, so there is no
    // separate type error to expect.
    EXPECT_EQ(MessageOf([] { CallBuiltin("screen_save_part", {Real(3), Real(0), Real(0), Real(4), Real(4)}); }),
              "Trying to save screen to empty image file name.");
    // The rectangle is 0 wide and 4 high. The name is valid here, so the silence comes from the
    // empty size and not from the name check.
    EXPECT_EQ(MessageOf([] { CallBuiltin("screen_save_part", {Text("x.png"), Real(0), Real(0), Real(0), Real(4)}); }),
              "");
}

// Each kind of resource has its own report text, compared here in full. The high index 999 stands
// for something that was never created.
TEST_F(GraphicsGroup, MissingPathsSurfacesAndKindsAreReported)
{
    EXPECT_EQ(MessageOf([] { CallBuiltin("draw_path", {Real(40), Real(0), Real(0), Real(1)}); }),
              "Trying to drawn non-existing path.");
    EXPECT_EQ(MessageOf([] { CallBuiltin("draw_surface", {Real(999), Real(0), Real(0)}); }),
              "Trying to use non-existing surface.");
    EXPECT_EQ(MessageOf([] { CallBuiltin("draw_background", {Real(999), Real(0), Real(0)}); }),
              "Trying to draw non-existing background.");
    EXPECT_EQ(MessageOf([] { CallBuiltin("font_get_uvs", {Real(999), Real(0)}); }),
              "trying to get texture from non-existing font");
    // After the report the result is the number 0 and not an array, so a script can't index it
    // like the result for an existing font.
    EXPECT_EQ(CallBuiltin("font_get_uvs", {Real(999), Real(0)}).Real(), 0);
    EXPECT_EQ(MessageOf([] { CallBuiltin("draw_sprite_pos", {Real(999), Real(0), Real(0), Real(0), Real(0), Real(0),
                                                            Real(0), Real(0), Real(0), Real(0), Real(1)}); }),
              "Trying to draw non-existing sprite.");
    // draw_self reads the caller's sprite; the current drawn instance is never left set.
    CInstance self(0, 0, 100001, -1, false);
    // The missing index is put on the instance itself because draw_self has no arguments: the
    // sprite can only come from the caller.
    self.i_spriteindex = 999;
    EXPECT_EQ(MessageOf([&] { CallBuiltinAs("draw_self", &self, &self, {}); }), "Trying to draw non-existing sprite.");
    // Checked after the failing draw on purpose: the report path must also leave no drawn instance
    // behind, or later drawing could refer to this local object.
    EXPECT_EQ(Draw_GetCurrentInstance(), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Real driver
// ---------------------------------------------------------------------------------------------------

constexpr int SIZE = RealGL::SIZE;

// Draws through the builtins on a real OpenGL context and reads the pixels back. Every test starts
// with an opaque black picture, so "nothing drawn here" is checked as zero in the low 24 bits of a
// pixel.
class GraphicsBuiltinsRealGL : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        // A return in the base SetUp doesn't leave this one, so the missing context is checked
        // again before the engine setup below. TearDown makes the same check and skips what was
        // never set up.
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
        g_CommandLine.headless = true;
        EmbeddedData_SetTable(EmbeddedData_BuiltInTable());
        Builtin_FreeAll();
        InitGraphicFunctions();
        Graphics_ResetActiveTexture();
        Draw_ResetState();
        GR_Text_ResetState();
        GR_D3D_TransformSetIdentity();
        // Maps SIZE by SIZE room units onto the picture, one unit per pixel. With any other scale
        // the edge pixels that the tests name would move.
        GR_D3D_SetProjectionOrtho(0, 0, SIZE, SIZE, 0);
        g_GraphicsDisplay.viewCullOff = true;
        // Nearest sampling, so that scaled frames keep sharp edges.
        m_Interpolation = GR_D3D_GetTextureInterpolation();
        GR_D3D_SetTextureInterpolation(false);
        // Opaque black. The value doesn't fit a signed int as a positive number, hence the cast.
        Graphics::ClearAll(static_cast<int>(0xFF000000u));
    }

    // The engine's fonts, sprites and textures are released before the base fixture is torn down,
    // because freeing GL objects needs the context they belong to.
    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) {
            g_GraphicsDisplay.viewCullOff = false;
            GR_D3D_SetTextureInterpolation(m_Interpolation);
            GR_Text_Shutdown();
            Sprite_FreeAll();
            GR_Texture_FreeAll();
            Builtin_FreeAll();
            g_CommandLine.headless = false;
        }
        RealGL::Fixture::TearDown();
    }

    // Rooms count y downwards and OpenGL reads rows from the bottom, so room row 0 is picture row
    // SIZE - 1. Pixels hold red in the lowest byte: 0xFF0000FF is opaque red.
    static uint32_t RoomPixel(int x, int y) { return Pixel(x, SIZE - 1 - y); }

    bool m_Interpolation = true;

    // Returns the whole picture row by row from the top, so room pixel (x, y) is at y * SIZE + x.
    // It flushes first, since pending drawing would be missing from the pixels; tests that read
    // single pixels flush themselves.
    static std::vector<uint32_t> Screen()
    {
        Graphics::Flush();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++) pixels.push_back(RoomPixel(x, y));
        return pixels;
    }
};

// Compares whole pictures, one drawn by the builtin and one by the text layer, so no glyph shapes
// need to be written down here. The number must be turned into the same text a script would see.
TEST_F(GraphicsBuiltinsRealGL, DrawTextOfANumberDrawsItsTextWhereTheTextLayerDoes)
{
    // The built-in font, white, the real 12 drawn through the builtin ...
    CallBuiltin("draw_set_font", {Real(-1)});
    CallBuiltin("draw_set_colour", {Real(0xFFFFFF)});
    CallBuiltin("draw_text", {Real(6), Real(10), Real(12)});
    std::vector<uint32_t> viaBuiltin = Screen();
    int lit = 0;
    for (uint32_t p : viaBuiltin) lit += (p & 0xFFFFFF) != 0;
    // Guards the comparison below: two empty pictures would also be equal, so some text must
    // really be there.
    EXPECT_GT(lit, 10);
    // The text was placed at y 10, so the rows 0 to 9 must still be black.
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < SIZE; x++) EXPECT_EQ(viaBuiltin[y * SIZE + x] & 0xFFFFFF, 0u) << x << "," << y;

    // ... puts exactly the pixels of the text "12" drawn by the text layer.
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    // The two -1 values leave line spacing and wrapping at their defaults, as in plain draw_text.
    GR_Text_Draw(6, 10, "12", -1, -1);
    EXPECT_EQ(Screen(), viaBuiltin);

    // 0.5 draws as "0.50"; the font set by the direct entry is the one drawn with.
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    Draw_SetFont(-1);
    CallBuiltin("draw_text", {Real(2), Real(30), Real(0.5)});
    std::vector<uint32_t> half = Screen();
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    GR_Text_Draw(2, 30, "0.50", -1, -1);
    EXPECT_EQ(Screen(), half);
}

// Draws one small frame in four ways at separate places and then probes the last pixel inside and
// the first one outside the edges, where an error of one pixel in position or size shows.
TEST_F(GraphicsBuiltinsRealGL, DrawSpriteAndItsExtFormsPlaceTheFrame)
{
    // A 4 x 4 frame, a red quarter top left and white elsewhere, origin top left; bytes R, G, B, A.
    const uint32_t r = 0xFF0000FFu, w = 0xFFFFFFFFu;
    const std::vector<uint32_t> pixels = {r, r, w, w, r, r, w, w, w, w, w, w, w, w, w, w};
    // Width, height and frame count come first, and the last two arguments are the origin. With
    // the origin at 0, 0 the draw position is the frame's top-left pixel.
    int sprite = Sprite_CreateFromPixels(pixels.data(), 4, 4, 1, false, false, 0, 0);
    ASSERT_GE(sprite, 0);

    // Plain, at (10, 20), with sprite 0.9 truncated to the sprite.
    CallBuiltin("draw_sprite", {Real(sprite + 0.9), Real(0), Real(10), Real(20)});
    // Scaled by 2 and blended with green.
    CallBuiltin("draw_sprite_ext", {Real(sprite), Real(0), Real(30), Real(20), Real(2), Real(2), Real(0),
                                    Real(0x00FF00), Real(1)});
    // Its top-left quarter stretched to 6 x 2 at (2, 50).
    CallBuiltin("draw_sprite_part_ext", {Real(sprite), Real(0), Real(0), Real(0), Real(2), Real(2), Real(2),
                                         Real(50), Real(3), Real(1), Real(0xFFFFFF), Real(1)});
    // The direct entry, scaled by 3, untinted.
    Draw_SpriteExt(nullptr, sprite, 0, 40, 40, 3, 3, 0, 0xFFFFFF, 1);
    Graphics::Flush();

    // The plain frame covers columns 10 to 13 and rows 20 to 23. Its red quarter ends at (11, 21),
    // and the three black checks lie just left, right and below.
    EXPECT_EQ(RoomPixel(10, 20), 0xFF0000FFu);
    EXPECT_EQ(RoomPixel(11, 21), 0xFF0000FFu);
    EXPECT_EQ(RoomPixel(12, 20), 0xFFFFFFFFu);
    EXPECT_EQ(RoomPixel(13, 23), 0xFFFFFFFFu);
    EXPECT_EQ(RoomPixel(9, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(RoomPixel(14, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(RoomPixel(10, 24) & 0xFFFFFF, 0u);

    // Green tint: red x green is black, white x green is green; 8 x 8 pixels from (30, 20).
    EXPECT_EQ(RoomPixel(33, 23) & 0xFFFFFF, 0u);
    EXPECT_EQ(RoomPixel(34, 20), 0xFF00FF00u);
    EXPECT_EQ(RoomPixel(37, 27), 0xFF00FF00u);
    EXPECT_EQ(RoomPixel(38, 27) & 0xFFFFFF, 0u);

    // 12 x 12 pixels from (40, 40), the red quarter 6 x 6.
    EXPECT_EQ(RoomPixel(45, 45), 0xFF0000FFu);
    EXPECT_EQ(RoomPixel(46, 45), 0xFFFFFFFFu);
    EXPECT_EQ(RoomPixel(51, 51), 0xFFFFFFFFu);
    EXPECT_EQ(RoomPixel(52, 51) & 0xFFFFFF, 0u);

    EXPECT_EQ(RoomPixel(2, 50), 0xFF0000FFu);
    EXPECT_EQ(RoomPixel(7, 51), 0xFF0000FFu);
    EXPECT_EQ(RoomPixel(8, 50) & 0xFFFFFF, 0u);
    EXPECT_EQ(RoomPixel(2, 52) & 0xFFFFFF, 0u);
    // A GL error raised by a draw may still leave plausible pixels, so the error state is checked
    // as well.
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

// Frame handles reach scripts with the pointer type but carry a texture number. The test compares
// them with what the sprite itself gives for the expected frame.
TEST_F(GraphicsBuiltinsRealGL, SpriteAndFrameHandlesArePointerValues)
{
    // Three 1 x 1 frames in a strip.
    const std::vector<uint32_t> pixels = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    int sprite = Sprite_CreateFromPixels(pixels.data(), 3, 1, 3, false, false, 0, 0);
    ASSERT_GE(sprite, 0);
    CSprite* s = Sprite_Get(sprite);
    // The frame goes to the nearest integer, halves to even: 1.5 is frame 2, 2.5 frame 2, 0.4 frame 0.
    for (const auto& c : std::vector<std::pair<double, int>>{{1.5, 2}, {2.5, 2}, {0.4, 0}, {4, 1}}) {
        OwnedValue handle = CallBuiltin("sprite_get_texture", {Real(sprite), Real(c.first)});
        ASSERT_EQ(Value_GetKind(&handle.v), static_cast<uint32_t>(VALUE_PTR)) << c.first;
        // The pointer is not an address to follow. It goes through intptr_t because a direct cast
        // from a pointer to the smaller int is not allowed on 64-bit targets.
        EXPECT_EQ(static_cast<int>(reinterpret_cast<intptr_t>(handle.v.ptr)), s->GetTexture(c.second)) << c.first;
    }
}

}  // namespace

namespace {

// Uses the plain text picture as the reference for the other text calls. The string has a line
// break, so line spacing is compared too, and the picture is cleared before each new drawing.
TEST_F(GraphicsBuiltinsRealGL, TextDirectEntriesAndExtFormsDrawAsTheBuiltins)
{
    CallBuiltin("draw_set_font", {Real(-1)});
    CallBuiltin("draw_set_colour", {Real(0xFFFFFF)});
    CallBuiltin("draw_text", {Real(3), Real(5), Text("Hi\n5")});
    std::vector<uint32_t> plain = Screen();
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    // sep -1 and width -1: exactly draw_text.
    CallBuiltin("draw_text_ext", {Real(3), Real(5), Text("Hi\n5"), Real(-1), Real(-1)});
    EXPECT_EQ(Screen(), plain);
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    // The direct entry draws a copy of the text with the same font state.
    Draw_Text(3, 5, "Hi\n5");
    EXPECT_EQ(Screen(), plain);

    // Corner colours: the colour forms and their direct entries agree, and white corners match plain text.
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    // White in all four corners at alpha 1 multiplies each pixel by one, so the coloured path must
    // give the plain picture bit for bit.
    CallBuiltin("draw_text_colour", {Real(3), Real(5), Text("Hi\n5"), Real(0xFFFFFF), Real(0xFFFFFF),
                                     Real(0xFFFFFF), Real(0xFFFFFF), Real(1)});
    EXPECT_EQ(Screen(), plain);
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    CallBuiltin("draw_text_ext_colour", {Real(3), Real(5), Text("Hi\n5"), Real(-1), Real(-1), Real(0x00FF00),
                                         Real(0x00FF00), Real(0x00FF00), Real(0x00FF00), Real(1)});
    std::vector<uint32_t> green = Screen();
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    Draw_TextExtColour(3, 5, "Hi\n5", -1, -1, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 1);
    EXPECT_EQ(Screen(), green);
    // A green tint on white text keeps alpha and green and removes red and blue. The mask
    // 0xFF00FF00 does the same to the plain picture, soft glyph edges included.
    for (size_t i = 0; i < green.size(); i++) EXPECT_EQ(green[i], plain[i] & 0xFF00FF00u) << i;
}

// Covers tiling, draw_self and backgrounds in one room. The picture is cleared between the three
// parts, so the black checks in each part can't be spoilt by the drawing before it.
TEST_F(GraphicsBuiltinsRealGL, TiledSpritesCoverTheRoomAndBackgroundsAndDrawSelfDrawWhereAsked)
{
    CRoom room;
    room.width = SIZE;
    room.height = SIZE;
    GR_D3D_SetViewArea(0, 0, SIZE, SIZE, 0);
    CRoom* saved = Run_Room;
    Run_Room = &room;
    const uint32_t r = 0xFF0000FFu, w = 0xFFFFFFFFu;
    // Only the top-left pixel is red, which makes the grid's offset visible once the frame is
    // repeated.
    const std::vector<uint32_t> pixels = {r, w, w, w};
    int sprite = Sprite_CreateFromPixels(pixels.data(), 2, 2, 1, false, false, 0, 0);
    ASSERT_GE(sprite, 0);
    // Tiled on the grid through (1, 1) across and down the whole room.
    CallBuiltin("draw_sprite_tiled", {Real(sprite), Real(0), Real(1), Real(1)});
    Graphics::Flush();
    // Tiles start at odd coordinates, so red falls where x and y are both odd. Row 0 and column 0
    // are white because they belong to tiles starting at -1, which must be drawn as well. The
    // assert stops at the first wrong pixel instead of listing thousands.
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) ASSERT_EQ(RoomPixel(x, y), x % 2 == 1 && y % 2 == 1 ? r : w) << x << "," << y;

    // draw_self: the instance's sprite, frame, position, scale and blend; no drawn instance before or after.
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    CInstance self(0, 0, 100001, -1, false);
    self.i_spriteindex = sprite;
    self.i_x = 30;
    self.i_y = 20;
    // The 2 x 2 frame at scale 3 covers 30 to 35 across and 20 to 25 down, with the red part 3 x
    // 3. That is why (33, 20) is the first green pixel and (36, 25) lies outside.
    self.i_imagescalex = 3;
    self.i_imagescaley = 3;
    self.i_imageblend = 0x00FF00;
    EXPECT_EQ(Draw_GetCurrentInstance(), nullptr);
    CallBuiltinAs("draw_self", &self, &self, {});
    EXPECT_EQ(Draw_GetCurrentInstance(), nullptr);
    Graphics::Flush();
    EXPECT_EQ(RoomPixel(30, 20) & 0xFFFFFF, 0u) << "red times green";
    EXPECT_EQ(RoomPixel(33, 20), 0xFF00FF00u);
    EXPECT_EQ(RoomPixel(35, 25), 0xFF00FF00u);
    EXPECT_EQ(RoomPixel(36, 25) & 0xFFFFFF, 0u);

    // A background of its own texture, rounded to the nearest index, scaled.
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
    int background = Background_CreateNew();
    // Anything printed while the background is created is caught and dropped, which keeps it out
    // of the test output.
    testing::internal::CaptureStdout();
    Background_Get(background)->CreateColour(4, 4, 0x00FF00, true);
    testing::internal::GetCapturedStdout();
    // The 4 x 4 background scaled by 2 and 3 is 8 x 12 pixels, columns 40 to 47 and rows 2 to 13.
    // The added 0.4 must round away and not select another background.
    CallBuiltin("draw_background_ext", {Real(background + 0.4), Real(40), Real(2), Real(2), Real(3), Real(0),
                                        Real(0xFFFFFF), Real(1)});
    // Here the size is given directly: 10 x 2 pixels from (2, 40), so (11, 41) is the last one
    // covered.
    CallBuiltin("draw_background_stretched", {Real(background), Real(2), Real(40), Real(10), Real(2)});
    Graphics::Flush();
    EXPECT_EQ(RoomPixel(40, 2), 0xFF00FF00u);
    EXPECT_EQ(RoomPixel(47, 13), 0xFF00FF00u);
    EXPECT_EQ(RoomPixel(48, 13) & 0xFFFFFF, 0u);
    EXPECT_EQ(RoomPixel(47, 14) & 0xFFFFFF, 0u);
    EXPECT_EQ(RoomPixel(11, 41), 0xFF00FF00u);
    EXPECT_EQ(RoomPixel(12, 41) & 0xFFFFFF, 0u);
    EXPECT_EQ(RoomPixel(11, 42) & 0xFFFFFF, 0u);
    OwnedValue backgroundUVs = CallBuiltin("background_get_uvs", {Real(background), Real(0)});
    ASSERT_TRUE(Value_IsArray(&backgroundUVs.v));
    EXPECT_EQ(backgroundUVs.v.arr->rows[0].length, 4);
    // The third value is the right edge. 1.0 means that the background fills its texture and isn't
    // one part of a larger page.
    EXPECT_EQ(backgroundUVs.v.arr->rows[0].values[2].real, 1.0);
    // The fixture's teardown frees sprites and textures but not backgrounds, so this one is
    // removed by the test.
    Background_Delete(background);

    // A whole-texture frame covers the whole texture.
    OwnedValue uvs = CallBuiltin("sprite_get_uvs", {Real(sprite), Real(0)});
    ASSERT_TRUE(Value_IsArray(&uvs.v));
    std::vector<double> row;
    // The row is copied at its real length, so the comparison below fails for a missing or extra
    // value too. A sprite gives eight values where the background gave four.
    for (int i = 0; i < uvs.v.arr->rows[0].length; i++) row.push_back(uvs.v.arr->rows[0].values[i].real);
    EXPECT_EQ(row, (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    Run_Room = saved;
}

}  // namespace
