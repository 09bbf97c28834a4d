// The graphics builtin group through the registry: registration order and counts, argument conversions,
// reports for missing resources, and on a real driver the pixels of text and sprites drawn by builtins.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCall.h"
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

class GraphicsGroup : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_CommandLine.headless = true;
        Builtin_FreeAll();
        InitGraphicFunctions();
        Draw_ResetState();
    }
    void TearDown() override
    {
        Builtin_FreeAll();
        Draw_ResetState();
        Run_DisplayResetRequest = 0;
        g_CommandLine.headless = false;
        Code_ErrorOccurred = false;
    }
};

TEST_F(GraphicsGroup, RegistersItsNamesInOrderWithTheirCounts)
{
    struct Entry {
        const char* name;
        int count;
    };
    const std::vector<Entry> expected = {
        {"display_get_width", 0},     {"display_get_height", 0}, {"display_reset", 2},
        {"display_mouse_get_x", 0},   {"display_mouse_get_y", 0}, {"window_get_width", 0},   {"window_get_height", 0},
        {"window_mouse_get_x", 0},    {"window_mouse_get_y", 0}, {"window_mouse_set", 2},
        {"draw_set_color", 1},        {"draw_set_colour", 1},    {"draw_set_alpha", 1},
        {"draw_get_color", 0},        {"draw_get_colour", 0},    {"draw_get_alpha", 0},
        {"make_color", 3},            {"make_colour", 3},        {"make_color_rgb", 3},
        {"make_colour_rgb", 3},       {"color_get_red", 1},      {"colour_get_red", 1},
        {"color_get_green", 1},       {"colour_get_green", 1},   {"color_get_blue", 1},
        {"colour_get_blue", 1},
        {"sprite_get_texture", 2},    {"background_get_texture", 1}, {"draw_set_font", 1},
        {"draw_set_halign", 1},       {"draw_set_valign", 1},    {"string_width", 1},
        {"string_height", 1},         {"string_width_ext", 3},   {"string_height_ext", 3},
        {"draw_text", 3},             {"draw_text_ext", 5},      {"draw_text_transformed", 6},
        {"draw_text_ext_transformed", 8}, {"draw_text_color", 8}, {"draw_text_colour", 8},
        {"draw_text_transformed_color", 11}, {"draw_text_transformed_colour", 11},
        {"draw_text_ext_color", 10},  {"draw_text_ext_colour", 10},
        {"draw_text_ext_transformed_color", 13}, {"draw_text_ext_transformed_colour", 13},
        {"draw_sprite", 4},           {"draw_sprite_ext", 9},    {"draw_sprite_stretched", 6},
        {"draw_sprite_stretched_ext", 8}, {"draw_sprite_part", 8}, {"draw_sprite_part_ext", 12},
        {"draw_sprite_general", 16},
    };
    ASSERT_EQ(Builtin_Count(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); i++) {
        const char* name = nullptr;
        int count = -5;
        Builtin_GetEntry(static_cast<int>(i), &name, nullptr, &count);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, expected[i].name) << "entry " << i;
        EXPECT_EQ(count, expected[i].count) << expected[i].name;
    }
    // The two spellings are two entries with one routine, the "color" one first.
    int color = -1, colour = -1;
    ASSERT_TRUE(Function_FindId("draw_set_color", &color));
    ASSERT_TRUE(Function_FindId("draw_set_colour", &colour));
    EXPECT_EQ(colour, color + 1);
    EXPECT_EQ(Builtin_GetFunction(color)->routine, Builtin_GetFunction(colour)->routine);
}

TEST_F(GraphicsGroup, ColourAlphaAndDisplayResetConvertTheirArguments)
{
    struct Case {
        double in;
        uint32_t colour;
    };
    // Unsigned truncation, then the low 24 bits.
    for (const Case& c : {Case{0x123456, 0x123456u}, Case{16777216.0 + 0xABCDEF, 0xABCDEFu},
                          Case{255.9, 255u}, Case{-1, 0xFFFFFFu}, Case{4278190080.0 + 7, 7u}}) {
        CallBuiltin("draw_set_colour", {Real(c.in)});
        EXPECT_EQ(CallBuiltin("draw_get_colour", {}).Real(), c.colour) << c.in;
    }
    CallBuiltin("draw_set_color", {Real(0x0000FF)});
    EXPECT_EQ(CallBuiltin("draw_get_color", {}).Real(), 0x0000FF);

    // Alpha is kept as a byte, clamped to 0..1; the colour stays.
    CallBuiltin("draw_set_alpha", {Real(0.5)});
    EXPECT_FLOAT_EQ(static_cast<float>(CallBuiltin("draw_get_alpha", {}).Real()), 127.0f / 255.0f);
    CallBuiltin("draw_set_alpha", {Real(3)});
    EXPECT_EQ(CallBuiltin("draw_get_alpha", {}).Real(), 1.0);
    CallBuiltin("draw_set_alpha", {Real(-2)});
    EXPECT_EQ(CallBuiltin("draw_get_alpha", {}).Real(), 0.0);
    EXPECT_EQ(CallBuiltin("draw_get_colour", {}).Real(), 0x0000FF);

    // Colours from components are not clamped; components are integer remainders.
    EXPECT_EQ(CallBuiltin("make_colour_rgb", {Real(1.9), Real(2), Real(3)}).Real(), 1 + 2 * 256 + 3 * 65536);
    EXPECT_EQ(CallBuiltin("make_color", {Real(300), Real(0), Real(0)}).Real(), 300);
    EXPECT_EQ(CallBuiltin("colour_get_red", {Real(0x123456)}).Real(), 0x56);
    EXPECT_EQ(CallBuiltin("color_get_green", {Real(0x123456)}).Real(), 0x34);
    EXPECT_EQ(CallBuiltin("colour_get_blue", {Real(0x123456)}).Real(), 0x12);
    EXPECT_EQ(CallBuiltin("colour_get_red", {Real(-1)}).Real(), -1);

    // Alignments are floored in single precision.
    CallBuiltin("draw_set_halign", {Real(1.9)});
    EXPECT_EQ(GR_Text_GetHAlign(), 1);
    CallBuiltin("draw_set_valign", {Real(2.5)});
    EXPECT_EQ(GR_Text_GetVAlign(), 2);
    GR_Text_ResetState();

    // vsync truncates: 0.5 is off, 1 is on; either way a reset is asked for the next frame.
    bool before = Display_GetVSync();
    Run_DisplayResetRequest = 0;
    EXPECT_EQ(CallBuiltin("display_reset", {Real(0), Real(0.5)}).Real(), 0.0);
    EXPECT_FALSE(Display_GetVSync());
    EXPECT_EQ(Run_DisplayResetRequest, 1);
    CallBuiltin("display_reset", {Real(0), Real(1)});
    EXPECT_TRUE(Display_GetVSync());
    Display_SetVSync(before);
}

TEST_F(GraphicsGroup, MissingSpritesAndBackgroundsAreReportedAndLeaveTheResult)
{
    Sprite_FreeAll();
    OwnedValue result;
    std::string report = ReportOf([&] {
        OwnedValue r = CallBuiltin("sprite_get_texture", {Real(3), Real(0)});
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
    EXPECT_EQ(width.Real(), -1.0);
    report = ReportOf([] { CallBuiltin("string_height", {Real(5)}); });
    EXPECT_NE(report.find("string_height: parameter is not a string!"), std::string::npos) << report;
    // The direct entry draws nothing for a missing sprite, and says nothing.
    EXPECT_EQ(ReportOf([] { Draw_SpriteExt(nullptr, 77, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }), "");
}

// ---------------------------------------------------------------------------------------------------
// Real driver
// ---------------------------------------------------------------------------------------------------

constexpr int SIZE = RealGL::SIZE;

class GraphicsBuiltinsRealGL : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
        g_CommandLine.headless = true;
        EmbeddedData_SetTable(EmbeddedData_BuiltInTable());
        Builtin_FreeAll();
        InitGraphicFunctions();
        Graphics_ResetActiveTexture();
        Draw_ResetState();
        GR_Text_ResetState();
        GR_D3D_TransformSetIdentity();
        GR_D3D_SetProjectionOrtho(0, 0, SIZE, SIZE, 0);
        g_GraphicsDisplay.viewCullOff = true;
        // Nearest sampling, so that scaled frames keep sharp edges.
        m_Interpolation = GR_D3D_GetTextureInterpolation();
        GR_D3D_SetTextureInterpolation(false);
        Graphics::ClearAll(static_cast<int>(0xFF000000u));
    }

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

    static uint32_t RoomPixel(int x, int y) { return Pixel(x, SIZE - 1 - y); }

    bool m_Interpolation = true;

    static std::vector<uint32_t> Screen()
    {
        Graphics::Flush();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++) pixels.push_back(RoomPixel(x, y));
        return pixels;
    }
};

TEST_F(GraphicsBuiltinsRealGL, DrawTextOfANumberDrawsItsTextWhereTheTextLayerDoes)
{
    // The built-in font, white, the real 12 drawn through the builtin ...
    CallBuiltin("draw_set_font", {Real(-1)});
    CallBuiltin("draw_set_colour", {Real(0xFFFFFF)});
    CallBuiltin("draw_text", {Real(6), Real(10), Real(12)});
    std::vector<uint32_t> viaBuiltin = Screen();
    int lit = 0;
    for (uint32_t p : viaBuiltin) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 10);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < SIZE; x++) EXPECT_EQ(viaBuiltin[y * SIZE + x] & 0xFFFFFF, 0u) << x << "," << y;

    // ... puts exactly the pixels of the text "12" drawn by the text layer.
    Graphics::ClearAll(static_cast<int>(0xFF000000u));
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

TEST_F(GraphicsBuiltinsRealGL, DrawSpriteAndItsExtFormsPlaceTheFrame)
{
    // A 4 x 4 frame, a red quarter top left and white elsewhere, origin top left; bytes R, G, B, A.
    const uint32_t r = 0xFF0000FFu, w = 0xFFFFFFFFu;
    const std::vector<uint32_t> pixels = {r, r, w, w, r, r, w, w, w, w, w, w, w, w, w, w};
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
    EXPECT_EQ(g_GL.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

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
        EXPECT_EQ(static_cast<int>(reinterpret_cast<intptr_t>(handle.v.ptr)), s->GetTexture(c.second)) << c.first;
    }
}

}  // namespace
