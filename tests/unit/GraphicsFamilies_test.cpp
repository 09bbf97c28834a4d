// The graphics group's shapes, primitives, surfaces and tiles through the builtin registry: the tile data
// of the current room, and on a real driver the pixels that the builtins draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/TexturePage.h"
#include "RealGLFixture.h"
#include "TempSaveArea.h"
#include "ReportCapture.h"

namespace {

// The reals of a one-row array result.
std::vector<double> Row(const OwnedValue& v)
{
    std::vector<double> out;
    // The type is tested before arr is read, since other kinds of value have no array to look at.
    // The odd single value matches no list the tests expect, so a wrong kind of result fails the
    // comparison.
    if (!Value_IsArray(&v.v) || v.v.arr->rowCount != 1) return {-12345};
    for (int i = 0; i < v.v.arr->rows[0].length; i++) out.push_back(v.v.arr->rows[0].values[i].real);
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Tiles of the current room
// ---------------------------------------------------------------------------------------------------

class TileBuiltins : public ::testing::Test {
protected:
    // The tile builtins work on Run_Room, so it is pointed at an empty room owned by the fixture.
    // Each test therefore starts with no tiles and with one 8 x 8 background to cut them from.
    void SetUp() override
    {
        g_CommandLine.headless = true;
        // Earlier registrations are dropped first, so the registry holds just the graphics group.
        Builtin_FreeAll();
        InitGraphicFunctions();
        m_SavedRoom = Run_Room;
        Run_Room = &m_Room;
        // Output printed while the background is made is swallowed to keep it out of the test log.
        testing::internal::CaptureStdout();
        m_Background = Background_CreateNew();
        Background_Get(m_Background)->CreateColour(8, 8, 0x0000FF, false);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        Background_Delete(m_Background);
        // The fixture's room is destroyed with the test, so the global must stop pointing at it
        // here.
        Run_Room = m_SavedRoom;
        Builtin_FreeAll();
        g_CommandLine.headless = false;
        // Tests that provoke errors may leave this flag set; clearing it keeps the next test from
        // starting in an error state.
        Code_ErrorOccurred = false;
    }

    // Adds a tile showing the 8 x 8 region at the background's origin, and returns the new tile's
    // id, or -1 when the builtin refuses.
    double Add(double x, double y, double depth)
    {
        return CallBuiltinAs("tile_add", nullptr, nullptr, {double(m_Background), 0, 0, 8, 8, x, y, depth});
    }

    CRoom m_Room;
    CRoom* m_SavedRoom = nullptr;
    int m_Background = -1;
};

TEST_F(TileBuiltins, AddedTilesAreReadChangedAndFoundByIdAndLayer)
{
    // A room without tiles leaves the lists' result as it came.
    OwnedValue ids = CallBuiltin("tile_get_ids", {});
    // The result is still a plain real here, not an empty array, so a script has to check the kind
    // before it indexes.
    EXPECT_TRUE(Value_IsReal(&ids.v));
    EXPECT_EQ(CallBuiltin("tile_get_ids_at_depth", {Real(5)}).Real(), 0);

    // Ids are handed out in steps of one. The depth 50.25 has an exact binary form, so it can be
    // found again by equality in either precision.
    double a = Add(10, 20, 100), b = Add(30, 20, 100), c = Add(0, 0, 50.25);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    // Ids are never reused after a delete.
    CallBuiltin("tile_delete", {Real(c)});
    EXPECT_EQ(CallBuiltin("tile_exists", {Real(c)}).Real(), 0);
    double d = Add(0, 0, 50.25);
    EXPECT_EQ(d, c + 1);
    // The tiles left are a, b and d; c was deleted.
    EXPECT_EQ(CallBuiltin("tile_get_count", {}).Real(), 3);

    // The defaults of an added tile, read through the getters.
    struct Get {
        const char* builtin;
        double expected;
    };
    // All of these read tile a, which was added at (10, 20) with depth 100. The scale, blend and
    // alpha were not passed to tile_add, so they show its defaults.
    for (const Get& g : std::vector<Get>{{"tile_get_x", 10}, {"tile_get_y", 20}, {"tile_get_width", 8},
                                         {"tile_get_depth", 100}, {"tile_get_visible", 1}, {"tile_get_xscale", 1},
                                         {"tile_get_blend", 0xFFFFFF}, {"tile_get_alpha", 1},
                                         {"tile_get_background", double(m_Background)}})
        EXPECT_EQ(CallBuiltin(g.builtin, {Real(a)}).Real(), g.expected) << g.builtin;

    // Setters convert as their table says: visible at 0.5, region and blend rounded, scales single precision.
    CallBuiltin("tile_set_visible", {Real(a), Real(0.5)});
    EXPECT_EQ(CallBuiltin("tile_get_visible", {Real(a)}).Real(), 1);
    // Just under one half counts as false, which leaves tile a hidden until the layer is shown
    // further down.
    CallBuiltin("tile_set_visible", {Real(a), Real(0.49)});
    EXPECT_EQ(CallBuiltin("tile_get_visible", {Real(a)}).Real(), 0);
    CallBuiltin("tile_set_region", {Real(a), Real(1.5), Real(2.5), Real(3), Real(4)});
    // Halves go to the even neighbour: 1.5 and 2.5 both become 2.
    EXPECT_EQ(CallBuiltin("tile_get_left", {Real(a)}).Real(), 2);
    EXPECT_EQ(CallBuiltin("tile_get_top", {Real(a)}).Real(), 2);
    EXPECT_EQ(CallBuiltin("tile_get_height", {Real(a)}).Real(), 4);
    CallBuiltin("tile_set_scale", {Real(a), Real(0.1), Real(2)});
    // The scale is kept as a float, so the value read back is 0.1f widened to double, which is not
    // equal to 0.1.
    EXPECT_EQ(CallBuiltin("tile_get_xscale", {Real(a)}).Real(), double(0.1f));
    CallBuiltin("tile_set_alpha", {Real(a), Real(0.25)});
    CallBuiltin("tile_set_blend", {Real(a), Real(0x123456)});
    EXPECT_EQ(CallBuiltin("tile_get_alpha", {Real(a)}).Real(), 0.25);
    EXPECT_EQ(CallBuiltin("tile_get_blend", {Real(a)}).Real(), 0x123456);
    // Tile a goes back to its plain scale before the layer calls below. Its region stays 3 x 4
    // from the call above.
    CallBuiltin("tile_set_scale", {Real(a), Real(1), Real(1)});

    // Lists in index order; a depth that no tile has gives [0].
    EXPECT_EQ(Row(CallBuiltin("tile_get_ids", {})), (std::vector<double>{a, b, d}));
    // Tiles a and b share depth 100, while d is alone at 50.25; the depth has to match exactly to
    // be listed.
    EXPECT_EQ(Row(CallBuiltin("tile_get_ids_at_depth", {Real(100)})), (std::vector<double>{a, b}));
    EXPECT_EQ(Row(CallBuiltin("tile_get_ids_at_depth", {Real(50.25)})), (std::vector<double>{d}));
    EXPECT_EQ(Row(CallBuiltin("tile_get_ids_at_depth", {Real(7)})), (std::vector<double>{0}));
    // The index is cut, not rounded: 2.7 means index 2, which is d. Rounding would give 3, one
    // past the end, and so the -1 of the next line.
    EXPECT_EQ(CallBuiltin("tile_get_id", {Real(2.7)}).Real(), d);
    EXPECT_EQ(CallBuiltin("tile_get_id", {Real(3)}).Real(), -1);

    // Finding in a layer: left and top edges inside, right and bottom outside.
    EXPECT_EQ(CallBuiltin("tile_layer_find", {Real(100), Real(30), Real(20)}).Real(), b);
    // Tile b covers x from 30 up to 38 and y from 20 up to 28. The point x = 38 is just past its
    // right edge, and y = 28 in the next check is just past its bottom edge.
    EXPECT_EQ(CallBuiltin("tile_layer_find", {Real(100), Real(38), Real(24)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("tile_layer_find", {Real(100), Real(34), Real(28)}).Real(), -1);
    // The shift is added to every tile of the layer, so b goes from (30, 20) to (31, 15).
    CallBuiltin("tile_layer_shift", {Real(100), Real(1), Real(-5)});
    EXPECT_EQ(CallBuiltin("tile_get_x", {Real(b)}).Real(), 31);
    EXPECT_EQ(CallBuiltin("tile_get_y", {Real(b)}).Real(), 15);
    // The whole layer moves to depth 200. The point (32, 16) lies inside the shifted b, so it is
    // missed at the old depth and found at the new one.
    CallBuiltin("tile_layer_depth", {Real(100), Real(200)});
    EXPECT_EQ(CallBuiltin("tile_layer_find", {Real(100), Real(32), Real(16)}).Real(), -1);
    EXPECT_EQ(CallBuiltin("tile_layer_find", {Real(200), Real(32), Real(16)}).Real(), b);
    // Tile a was hidden by the 0.49 above; showing its layer makes it visible again.
    CallBuiltin("tile_layer_show", {Real(200)});
    EXPECT_EQ(CallBuiltin("tile_get_visible", {Real(a)}).Real(), 1);
    // A point that is not a number removes nothing.
    CallBuiltin("tile_layer_delete_at", {Real(200), Real(NAN), Real(0)});
    EXPECT_EQ(CallBuiltin("tile_get_count", {}).Real(), 3);
    // Only b is hit. Tile a is in the same layer but now starts at (11, 15) and is 3 wide, so it
    // ends well before x = 32.
    CallBuiltin("tile_layer_delete_at", {Real(200), Real(32), Real(16)});
    EXPECT_EQ(Row(CallBuiltin("tile_get_ids", {})), (std::vector<double>{a, d}));
    // Removes what is left at depth 200, which is a; d is kept because its depth is 50.25.
    CallBuiltin("tile_layer_delete", {Real(200)});
    EXPECT_EQ(Row(CallBuiltin("tile_get_ids", {})), (std::vector<double>{d}));
}

TEST_F(TileBuiltins, MissingTilesAndBackgroundsAndBadArgumentsAreReported)
{
    // One real tile is in the room, so the lookups below fail because of the id and not because
    // the room is empty.
    double a = Add(0, 0, 0);
    EXPECT_EQ(MessageOf([] { CallBuiltin("tile_get_x", {Real(12345)}); }), "Tile does not exist.");
    // After the error is reported the getter still gives a value, 0, so a caller cannot tell a
    // missing tile from a tile at x = 0 by the result alone.
    EXPECT_EQ(CallBuiltin("tile_get_x", {Real(12345)}).Real(), 0);
    EXPECT_EQ(MessageOf([] { CallBuiltin("tile_set_alpha", {Real(12345), Real(0)}); }), "Tile does not exist.");
    EXPECT_EQ(MessageOf([] { CallBuiltin("tile_delete", {Real(12345)}); }), "Tile does not exist.");
    // Asking whether a tile exists is the one lookup here that stays silent for a missing id.
    EXPECT_EQ(MessageOf([] { CallBuiltin("tile_exists", {Real(12345)}); }), "");
    EXPECT_EQ(MessageOf([] { CallBuiltin("tile_get_id", {Text("0")}); }), "Incorrect argument type");
    EXPECT_EQ(MessageOf([] { CallBuiltin("tile_get_ids_at_depth", {Text("0")}); }), "Incorrect arguments");
    // tile_get_ids takes no arguments, so a single one is enough to be refused. The call goes
    // through CallBuiltinOn to pass the count and the result slot directly.
    Value none = Value_MakeReal(0), result = Value_MakeReal(0);
    EXPECT_EQ(MessageOf([&] { CallBuiltinOn("tile_get_ids", &result, 1, &none); }), "Incorrect argument count");
    EXPECT_EQ(MessageOf([] { CallBuiltin("tile_add", {Real(999), Real(0), Real(0), Real(1), Real(1), Real(0),
                                                      Real(0), Real(0)}); }),
              "Background does not exist.");
    // A refused add returns -1, and the count that follows shows that no tile was left behind in
    // the room.
    EXPECT_EQ(CallBuiltin("tile_add", {Real(999), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0), Real(0)})
                  .Real(),
              -1);
    EXPECT_EQ(CallBuiltin("tile_get_count", {}).Real(), 1);
    // tile_get_x goes through single precision: an id that a float cannot hold is not found.
    m_Room.GetTile(0)->id = 16777217;
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. It becomes 16777216, an id
    // that no tile has.
    EXPECT_EQ(MessageOf([] { CallBuiltin("tile_get_x", {Real(16777217)}); }), "Tile does not exist.");
    // The same id is found here, so tile_exists keeps it exact on its way to the lookup.
    EXPECT_EQ(CallBuiltin("tile_exists", {Real(16777217)}).Real(), 1);
    (void)a;
}

// ---------------------------------------------------------------------------------------------------
// Real driver
// ---------------------------------------------------------------------------------------------------

constexpr int SIZE = RealGL::SIZE;
// Pixels as they are read back: alpha in the top byte, then blue, green and red. The colours
// passed to the builtins have the same order without the alpha, so 0x0000FF is red in both.
constexpr uint32_t BLACK = 0xFF000000u, RED = 0xFF0000FFu, GREEN = 0xFF00FF00u, BLUE = 0xFFFF0000u,
                   WHITE = 0xFFFFFFFFu;

// The graphics group registered and the back end drawing 2-D into the SIZE x SIZE window, cleared to
// black; EndScreen lets go of what it made.
void StartScreen()
{
    g_CommandLine.headless = true;
    Builtin_FreeAll();
    InitGraphicFunctions();
    // Window, back buffer, viewport and view area all get the same size, so one drawing unit is
    // one pixel and the tests can name pixels by their drawing coordinates.
    g_WindowSize.width = g_WindowSize.height = SIZE;
    g_GraphicsDisplay.backBufferWidth = g_GraphicsDisplay.backBufferHeight = SIZE;
    GR_Window_SetScreenSize(SIZE, SIZE);
    RenderTarget_ResetStack();
    SetupBlankTexture();
    Draw_ResetState();
    GR_D3D_TransformSetIdentity();
    GR_D3D_SetViewport(0, 0, SIZE, SIZE);
    GR_D3D_SetViewArea(0, 0, SIZE, SIZE, 0);
    // Vertices still waiting in the batch are sent before the clear, so they are wiped by it and
    // cannot be drawn over the cleared window later.
    Graphics::Flush();
    Graphics::ClearAll(int(BLACK));
}

// Frees surfaces, sprites and textures and puts the shared state back. It must run while the GL
// context is still there, so both fixtures call it before they release the context.
void EndScreen()
{
    GR_Surface_FreeAll();
    Sprite_FreeAll();
    GR_Texture_FreeAll();
    FreeTextureResources();
    RenderTarget_ResetStack();
    Builtin_FreeAll();
    g_CommandLine.headless = false;
    Code_ErrorOccurred = false;
}

// Runs the builtins against a real GL driver and reads the window's pixels back. The room has the
// size of the window, and the globals that a test changes are saved and put back around it.
class GraphicsFamiliesRealGL : public RealGL::Fixture {
protected:
    void SetUp() override
    {
        RealGL::Fixture::SetUp();
        // Without a context there is nothing to draw on, and the calls below would reach GL.
        // TearDown makes the same test, so it does not restore values that were never saved.
        if (RealGL::Context().context == EGL_NO_CONTEXT) return;
        // Saved before StartScreen overwrites the window size.
        m_SavedWindow = g_WindowSize;
        StartScreen();
        m_SavedRoom = Run_Room;
        Run_Room = &m_Room;
        m_Room.width = SIZE;
        m_Room.height = SIZE;
        g_GraphicsDisplay.viewCullOff = true;
        m_Interpolation = GR_D3D_GetTextureInterpolation();
        // With interpolation on, texels near an edge would blend with their neighbours and the
        // exact colour comparisons would fail.
        GR_D3D_SetTextureInterpolation(false);
    }

    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) {
            g_GraphicsDisplay.viewCullOff = false;
            GR_D3D_SetTextureInterpolation(m_Interpolation);
            // Comes before the base class's TearDown because it frees GL objects.
            EndScreen();
            Run_Room = m_SavedRoom;
            g_WindowSize = m_SavedWindow;
        }
        RealGL::Fixture::TearDown();
    }

    // The window's pixel at (x, y) from the top left, as 0xAABBGGRR.
    static uint32_t At(int x, int y)
    {
        // Drawing calls only collect vertices; without the flush the pixel would be read before
        // the latest shapes had reached the window.
        Graphics::Flush();
        return GR_D3D_GetPixel(x, y);
    }

    static void Clear() { Graphics::ClearAll(int(BLACK)); }

    CRoom m_Room;
    CRoom* m_SavedRoom = nullptr;
    SWindowSizeState m_SavedWindow{};
    bool m_Interpolation = true;
};

TEST_F(GraphicsFamiliesRealGL, ShapesFillOrOutlineByTheirFlag)
{
    CallBuiltin("draw_set_colour", {Real(0x0000FF)});
    // 0.49 is no outline: filled. 0.5 is an outline.
    CallBuiltin("draw_rectangle", {Real(4), Real(4), Real(13), Real(13), Real(0.49)});
    // An outline from 20 to 29: its left, right and top edges are checked below at x = 20, x = 29
    // and y = 4.
    CallBuiltin("draw_rectangle", {Real(20), Real(4), Real(29), Real(13), Real(0.5)});
    CallBuiltin("draw_circle", {Real(12), Real(40), Real(8), Real(0)});
    CallBuiltin("draw_circle_colour", {Real(40), Real(40), Real(8), Real(0x00FF00), Real(0x00FF00), Real(1)});
    EXPECT_EQ(At(8, 8), RED);
    EXPECT_EQ(At(4, 4), RED);
    // The far corner at 13 is part of the filled shape and 14 is not, so a rectangle from 4 to 13
    // is 10 pixels wide.
    EXPECT_EQ(At(13, 13), RED);
    EXPECT_EQ(At(14, 8), BLACK);
    EXPECT_EQ(At(20, 8), RED);
    EXPECT_EQ(At(29, 8), RED);
    EXPECT_EQ(At(24, 4), RED);
    EXPECT_EQ(At(24, 8), BLACK) << "an outline leaves the inside";
    EXPECT_EQ(At(12, 40), RED);
    EXPECT_EQ(At(12, 45), RED);
    EXPECT_EQ(At(40, 40), BLACK) << "an outlined circle leaves its centre";
    // With centre 40 and radius 8, the outline passes through y = 32 at the top and x = 32 at the
    // left.
    EXPECT_EQ(At(40, 32), GREEN);
    EXPECT_EQ(At(32, 40), GREEN);

    // Four corner colours and the draw alpha of the colour forms.
    Clear();
    CallBuiltin("draw_rectangle_colour", {Real(0), Real(0), Real(15), Real(15), Real(0x0000FF), Real(0x0000FF),
                                          Real(0xFF0000), Real(0xFF0000), Real(0)});
    // Limits are used instead of exact colours because the gradient has already begun at the
    // pixel's centre: 1.5 of 16 rows down, red is near 231 and blue near 24.
    EXPECT_GT(At(1, 1) & 0xFF, 0xD0u) << "top-left is the first colour";
    EXPECT_LT((At(1, 1) >> 16) & 0xFF, 0x30u);
    EXPECT_GT((At(1, 14) >> 16) & 0xFF, 0xD0u) << "bottom-left is the fourth colour";
    EXPECT_LT(At(1, 14) & 0xFF, 0x30u);
    // GL keeps an error until it is asked for, so one check at the end covers the calls made
    // during the test.
    EXPECT_EQ(g_GL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GraphicsFamiliesRealGL, PrimitivesMapTextureHandlesOfWholeTexturesAndPageEntries)
{
    // A 4 x 4 frame with four coloured 2 x 2 quarters: red, green / blue, white.
    const uint32_t r = RED, g = GREEN, b = BLUE, w = WHITE;
    // Rows run from the top down, four pixels each, and each quarter has its own colour, so a
    // flipped or swapped coordinate shows up as a wrong colour.
    const std::vector<uint32_t> pixels = {r, r, g, g, r, r, g, g, b, b, w, w, b, b, w, w};
    int sprite = Sprite_CreateFromPixels(pixels.data(), 4, 4, 1, false, false, 0, 0);
    ASSERT_GE(sprite, 0);
    OwnedValue handle = CallBuiltin("sprite_get_texture", {Real(sprite), Real(0)});
    ASSERT_TRUE(Value_IsPointer(&handle.v));

    // Vertices without a colour take the draw colour: white leaves the texels as they are.
    CallBuiltin("draw_set_colour", {Real(0xFFFFFF)});
    // Draws a square with the texture stretched once across it. The first three vertices rely on
    // the draw colour and the last one brings its own white, so both vertex builtins take part in
    // one primitive.
    auto quad = [](const OwnedValue& texture, float x, float y, float size) {
        CallBuiltin("draw_primitive_begin_texture", {Real(5), texture});
        CallBuiltin("draw_vertex_texture", {Real(x), Real(y), Real(0), Real(0)});
        CallBuiltin("draw_vertex_texture", {Real(x + size), Real(y), Real(1), Real(0)});
        CallBuiltin("draw_vertex_texture", {Real(x), Real(y + size), Real(0), Real(1)});
        CallBuiltin("draw_vertex_texture_colour", {Real(x + size), Real(y + size), Real(1), Real(1), Real(0xFFFFFF),
                                                   Real(1)});
        CallBuiltin("draw_primitive_end", {});
    };
    // The whole texture stretched over 32 x 32 pixels.
    quad(handle, 0, 0, 32);
    // Each texel quarter covers 16 x 16 pixels: x = 20 is in the right half and y = 20 in the
    // lower half.
    EXPECT_EQ(At(4, 4), RED);
    EXPECT_EQ(At(20, 4), GREEN);
    EXPECT_EQ(At(4, 20), BLUE);
    EXPECT_EQ(At(28, 28), WHITE);
    EXPECT_EQ(At(33, 4), BLACK);

    // A page entry on that texture (its top-right quarter): u and v run over the entry only.
    int texture = static_cast<int>(reinterpret_cast<intptr_t>(handle.v.ptr));
    // The entry starts at texel (2, 0) and is 2 x 2, which is the green quarter. Reading the whole
    // texture instead would make the pixel at (41, 41) red.
    STexturePageEntry entry{2, 0, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(texture)};
    OwnedValue page;
    // A handle is a number carried in a pointer value. It is not an address and is looked up,
    // never followed.
    Value_SetPointer(&page.v, reinterpret_cast<void*>(static_cast<intptr_t>(TPE_GetHandle(&entry))));
    quad(page, 40, 40, 16);
    EXPECT_EQ(At(41, 41), GREEN);
    EXPECT_EQ(At(54, 54), GREEN);

    // Texture queries answer for whole textures only.
    EXPECT_EQ(CallBuiltin("texture_exists", {handle}).Real(), 1);
    EXPECT_EQ(CallBuiltin("texture_get_width", {handle}).Real(), GR_Texture_GetWidth(texture));
    // A page entry can be drawn with, but it is no texture of its own, so the answer is 0 for its
    // handle.
    EXPECT_EQ(CallBuiltin("texture_exists", {page}).Real(), 0);
    // The entry lives on this function's stack, so its handle is withdrawn while the entry is
    // still valid.
    TPE_Forget(&entry);

    // A forged handle is refused with a runtime error, not followed (caught here instead of ending the run).
    OwnedValue forged;
    Value_SetPointer(&forged.v, reinterpret_cast<void*>(static_cast<intptr_t>(TPE_HANDLE_BASE + 4242)));
    Clear();
    Debug_ErrorCatchMode = true;
    Code_ErrorHappened = false;
    testing::internal::CaptureStdout();
    // The begin call is the one that refuses the handle; the vertex and end calls that follow in
    // the helper still run and must cope with that.
    quad(forged, 0, 0, 16);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Code_ErrorHappened);
    // Catch mode and the error flag are global, so both go back to false before other tests run.
    Debug_ErrorCatchMode = false;
    Code_ErrorHappened = false;
    EXPECT_EQ(g_GL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GraphicsFamiliesRealGL, SurfacesAreDrawnIntoReadBackDrawnAndFreed)
{
    OwnedValue id = CallBuiltin("surface_create", {Real(16), Real(16)});
    int surface = static_cast<int>(id.Real());
    ASSERT_GE(surface, 0);
    EXPECT_EQ(CallBuiltin("surface_exists", {id}).Real(), 1);
    EXPECT_EQ(CallBuiltin("surface_get_width", {id}).Real(), 16);
    OwnedValue texture = CallBuiltin("surface_get_texture", {id});
    EXPECT_TRUE(Value_IsPointer(&texture.v));

    // Returns 1 when the target was set. Every successful call needs a matching reset, or later
    // drawing would still go into the surface.
    EXPECT_EQ(CallBuiltin("surface_set_target", {id}).Real(), 1);
    CallBuiltin("draw_clear", {Real(0x00FF00)});
    // Red 1, green 2 and blue 3 differ, so a swapped channel would show in the values read back.
    // The patch covers pixels 0 to 3 in both directions on a green ground.
    CallBuiltin("draw_set_colour", {Real(0x030201)});
    CallBuiltin("draw_rectangle", {Real(0), Real(0), Real(3), Real(3), Real(0)});
    EXPECT_EQ(CallBuiltin("surface_reset_target", {}).Real(), 1);
    // A target index outside 0..3 sets nothing: no push for the reset to pop.
    for (double index : {4.0, -1.0}) {
        EXPECT_EQ(CallBuiltin("surface_set_target_ext", {Real(index), id}).Real(), 0) << index;
        EXPECT_EQ(CallBuiltin("surface_reset_target", {}).Real(), 0) << index;
    }

    // Pixels read back with and without their alpha.
    EXPECT_EQ(CallBuiltin("surface_getpixel", {id, Real(1), Real(1)}).Real(), 1 + 2 * 256 + 3 * 65536);
    // With alpha the value goes past the range of a signed 32-bit integer, so the sum is worked
    // out in double.
    EXPECT_EQ(CallBuiltin("surface_getpixel_ext", {id, Real(1), Real(1)}).Real(),
              1 + 2 * 256 + 3 * 65536 + 255.0 * 16777216);
    EXPECT_EQ(CallBuiltin("surface_getpixel", {id, Real(8), Real(8)}).Real(), 0x00FF00);

    // Drawn plain and scaled.
    CallBuiltin("draw_surface", {id, Real(40), Real(8)});
    // At twice the size the surface fills (0, 32) to (32, 64) and its patch the first 8 x 8 pixels
    // of that. So (7, 39) is the last patch pixel and (8, 40) is green.
    CallBuiltin("draw_surface_ext", {id, Real(0), Real(32), Real(2), Real(2), Real(0), Real(0xFFFFFF), Real(1)});
    // The surface's origin is at (40, 8), which makes this pixel (1, 1) of the surface, inside the
    // patch.
    EXPECT_EQ(At(41, 9), 0xFF030201u);
    EXPECT_EQ(At(50, 20), GREEN);
    // The surface is 16 wide, so 40 + 16 = 56 is the first column it does not touch.
    EXPECT_EQ(At(56, 8), BLACK);
    EXPECT_EQ(At(7, 39), 0xFF030201u);
    EXPECT_EQ(At(8, 40), GREEN);
    EXPECT_EQ(At(31, 63), GREEN);
    EXPECT_EQ(At(32, 40), BLACK);

    // A copy of a part into a second surface.
    OwnedValue second = CallBuiltin("surface_create", {Real(8), Real(8)});
    // The 4 x 4 block at (2, 2) goes to (4, 4), so pixel (5, 5) comes from (3, 3), the patch's
    // last pixel, and (7, 7) from (5, 5), which is green.
    CallBuiltin("surface_copy_part", {second, Real(4), Real(4), id, Real(2), Real(2), Real(4), Real(4)});
    EXPECT_EQ(CallBuiltin("surface_getpixel", {second, Real(5), Real(5)}).Real(), 0x030201);
    EXPECT_EQ(CallBuiltin("surface_getpixel", {second, Real(7), Real(7)}).Real(), 0x00FF00);
    // Outside the copied block the new surface is still empty, with colour and alpha both 0.
    EXPECT_EQ(CallBuiltin("surface_getpixel_ext", {second, Real(1), Real(1)}).Real(), 0);

    // Freed: gone, reported when used, and nothing more is drawn.
    CallBuiltin("surface_free", {id});
    EXPECT_EQ(CallBuiltin("surface_exists", {id}).Real(), 0);
    // A surface that is gone has width -1, which differs from the 0 of a surface that exists
    // without any width.
    EXPECT_EQ(CallBuiltin("surface_get_width", {id}).Real(), -1);
    // Wiped first, so that the black pixel checked at the end proves that the refused draws left
    // nothing.
    Clear();
    EXPECT_EQ(MessageOf([&] { CallBuiltin("draw_surface", {id, Real(0), Real(0)}); }),
              "Trying to use non-existing surface.");
    EXPECT_EQ(MessageOf([&] { CallBuiltin("draw_surface_part", {id, Real(0), Real(0), Real(4), Real(4), Real(0),
                                                                Real(0)}); }),
              "Trying to use non-existing surface.");
    EXPECT_EQ(MessageOf([&] { CallBuiltin("surface_copy", {second, Real(0), Real(0), id}); }),
              "Trying to use non-existing surface.");
    // Reading from a freed surface gives 0, the same value as a black pixel.
    EXPECT_EQ(CallBuiltin("surface_getpixel", {id, Real(0), Real(0)}).Real(), 0);
    // The return value 0 means that the target was not changed, so no reset follows here.
    EXPECT_EQ(CallBuiltin("surface_set_target", {id}).Real(), 0);
    EXPECT_EQ(At(1, 1), BLACK);
    EXPECT_EQ(g_GL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GraphicsFamiliesRealGL, SurfaceSizesAndSavesAreChecked)
{
    EXPECT_EQ(MessageOf([] { CallBuiltin("surface_create", {Real(0), Real(10)}); }), "Invalid surface dimensions");
    EXPECT_EQ(MessageOf([] { CallBuiltin("surface_create", {Real(-5), Real(10)}); }), "Invalid surface dimensions");
    // A size between 0 and 1 passes the test in single precision and makes a surface of size 0; drawing into
    // it, clearing it and drawing it touch no pixel of the window.
    double thin = -1;
    // MessageOf gives back only the message, so the surface id is carried out through the captured
    // variable. It starts at -1, which the next check would catch if the call gave no id.
    EXPECT_EQ(MessageOf([&] { thin = CallBuiltin("surface_create", {Real(0.5), Real(10)}).Real(); }), "");
    ASSERT_GE(thin, 0);
    EXPECT_EQ(CallBuiltin("surface_exists", {Real(thin)}).Real(), 1);
    // The width of 0.5 is cut to 0 when it is stored, while the height of 10 is kept.
    EXPECT_EQ(CallBuiltin("surface_get_width", {Real(thin)}).Real(), 0);
    EXPECT_EQ(CallBuiltin("surface_get_height", {Real(thin)}).Real(), 10);
    Clear();
    // A surface of width 0 is still accepted as a target and is pushed, so it needs its reset like
    // any other.
    EXPECT_EQ(CallBuiltin("surface_set_target", {Real(thin)}).Real(), 1);
    CallBuiltin("draw_clear", {Real(0x00FF00)});
    CallBuiltin("draw_rectangle", {Real(0), Real(0), Real(8), Real(8), Real(0)});
    EXPECT_EQ(CallBuiltin("surface_reset_target", {}).Real(), 1);
    CallBuiltin("draw_surface_ext", {Real(thin), Real(0), Real(0), Real(4), Real(4), Real(0), Real(0xFFFFFF), Real(1)});
    EXPECT_EQ(At(1, 1), BLACK);
    EXPECT_EQ(g_GL.GetError(), GLenum(GL_NO_ERROR));
    // Resized to size 0, a surface stays.
    OwnedValue shrunk = CallBuiltin("surface_create", {Real(4), Real(4)});
    // The same cut as at creation: 0.5 passes the check, becomes 0, and the call reports success.
    EXPECT_EQ(CallBuiltin("surface_resize", {shrunk, Real(0.5), Real(0.5)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("surface_exists", {shrunk}).Real(), 1);
    EXPECT_EQ(CallBuiltin("surface_get_width", {shrunk}).Real(), 0);
    CallBuiltin("surface_free", {Real(thin)});
    CallBuiltin("surface_free", {shrunk});
    EXPECT_EQ(MessageOf([] { CallBuiltin("surface_create_ext", {Real(1), Real(1), Real(0)}); }),
              "surface_create_ext() not supported");
    OwnedValue id = CallBuiltin("surface_create", {Real(4), Real(4)});
    EXPECT_EQ(MessageOf([&] { CallBuiltin("surface_resize", {id, Real(0), Real(4)}); }),
              "Invalid surface dimensions");
    // Sizes have an upper limit as well, and 8193 is past it. A text in place of a number gets a
    // different message than a bad size does.
    EXPECT_EQ(MessageOf([&] { CallBuiltin("surface_resize", {id, Real(8193), Real(4)}); }),
              "Invalid surface dimensions");
    EXPECT_EQ(MessageOf([&] { CallBuiltin("surface_resize", {id, Text("8"), Real(4)}); }), "Invalid arguments");
    EXPECT_EQ(MessageOf([] { CallBuiltin("surface_resize", {Real(777), Real(8), Real(4)}); }),
              "Surface does not exist");
    // Two arguments where three are needed, passed through CallBuiltinOn so that the count is
    // explicit.
    Value two[2] = {Value_MakeReal(0), Value_MakeReal(8)};
    Value result = Value_MakeReal(0);
    EXPECT_EQ(MessageOf([&] { CallBuiltinOn("surface_resize", &result, 2, two); }), "Invalid argument count");
    // The new size is cut and not rounded, so 8.9 gives a width of 8.
    EXPECT_EQ(CallBuiltin("surface_resize", {id, Real(8.9), Real(6)}).Real(), 1);
    EXPECT_EQ(CallBuiltin("surface_get_width", {id}).Real(), 8);
    EXPECT_EQ(CallBuiltin("surface_get_height", {id}).Real(), 6);

    // The application surface is resized by the next frame.
    int32_t application = g_ApplicationSurface;
    // The number 4321 only has to equal the id passed below, since the request is recorded and not
    // carried out inside the call.
    g_ApplicationSurface = 4321;
    Run_ApplicationSurface.resizePending = false;
    EXPECT_EQ(CallBuiltin("surface_resize", {Real(4321), Real(320), Real(240)}).Real(), 1);
    EXPECT_TRUE(Run_ApplicationSurface.resizePending);
    // The requested size waits here until it is applied, so code that needs the new size cannot
    // count on it right after the call.
    EXPECT_EQ(Run_ApplicationSurface.pendingWidth, 320);
    // The request is withdrawn and the real id put back, or a later frame would act on the made-up
    // size.
    Run_ApplicationSurface.resizePending = false;
    g_ApplicationSurface = application;

    EXPECT_EQ(MessageOf([&] { CallBuiltin("surface_save", {id, Text("")}); }),
              "Trying to save surface to empty image file name.");
    // The file name is a number here, not a text, and is reported as an empty name.
    EXPECT_EQ(MessageOf([&] { CallBuiltin("surface_save_part", {id, Real(0), Real(0), Real(0), Real(1), Real(1)}); }),
              "Trying to save surface to empty image file name.");
}

TEST_F(GraphicsFamiliesRealGL, TilesAddedAndMovedAreDrawnWhereTheirRecordsSay)
{
    int background = Background_CreateNew();
    testing::internal::CaptureStdout();
    Background_Get(background)->CreateColour(8, 8, 0x00FF00, true);
    testing::internal::GetCapturedStdout();
    // The room's tiles drawn as the room drawing does: the source region at the position, scaled and blended.
    auto drawTiles = [this] {
        // Cleared on each call, so the pixels show the tile records as they are now and nothing
        // from an earlier position.
        Clear();
        for (int i = 0; i < m_Room.GetTileCount(); i++) {
            const STile* t = m_Room.GetTile(i);
            if (t->visible)
                Background_Get(t->background)
                    ->DrawPart(float(t->left), float(t->top), float(t->width), float(t->height), t->x, t->y,
                               t->xscale, t->yscale, t->blend, t->alpha);
        }
    };
    // A 4 x 4 tile at (10, 10) covers pixels 10 to 13 in both directions, so x = 14 stays black.
    double id = CallBuiltinAs("tile_add", nullptr, nullptr, {double(background), 0, 0, 4, 4, 10, 10, 100});
    drawTiles();
    EXPECT_EQ(At(10, 10), GREEN);
    EXPECT_EQ(At(13, 13), GREEN);
    EXPECT_EQ(At(14, 13), BLACK);

    CallBuiltin("tile_set_position", {Real(id), Real(30.4), Real(10)});
    // At twice the width the tile runs from x = 30.4 to 38.4, so pixels 31 and 37 are well inside
    // whichever way the fraction at the edges is rounded.
    CallBuiltin("tile_set_scale", {Real(id), Real(2), Real(1)});
    drawTiles();
    EXPECT_EQ(At(12, 12), BLACK);
    EXPECT_EQ(At(31, 10), GREEN);
    EXPECT_EQ(At(37, 13), GREEN);

    CallBuiltin("tile_layer_shift", {Real(100), Real(0), Real(20)});
    // The blend colour multiplies the texels, so black turns the whole tile black.
    CallBuiltin("tile_set_blend", {Real(id), Real(0x000000)});
    drawTiles();
    EXPECT_EQ(At(31, 12), BLACK);
    // White multiplies by one and brings the green back, which shows the tile at its shifted
    // position: y went from 10 to 30.
    CallBuiltin("tile_set_blend", {Real(id), Real(0xFFFFFF)});
    drawTiles();
    EXPECT_EQ(At(31, 30), GREEN);

    // The record stays in the room with its visible flag off, and the drawing loop above passes
    // over it.
    CallBuiltin("tile_layer_hide", {Real(100)});
    drawTiles();
    EXPECT_EQ(At(31, 30), BLACK);
    // Deleted before the GL error check, so that the check also covers the release of the
    // background.
    Background_Delete(background);
    EXPECT_EQ(g_GL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GraphicsFamiliesRealGL, PixelsAreReadBackFromTheScreen)
{
    CallBuiltin("draw_clear", {Real(0xFFFFFF)});
    CallBuiltin("draw_set_colour", {Real(0x030201)});
    CallBuiltin("draw_point", {Real(5), Real(6)});
    Graphics::Flush();
    // 16777215 is 0xFFFFFF, the colour without alpha. The extended form puts the alpha of 255
    // above it, which gives 4294967295, or 2^32 - 1.
    EXPECT_EQ(CallBuiltin("draw_getpixel", {Real(0), Real(0)}).Real(), 16777215);
    EXPECT_EQ(CallBuiltin("draw_getpixel_ext", {Real(0), Real(0)}).Real(), 4294967295.0);
    // The fraction in x = 5.4 is dropped, so the pixel read is the one drawn at 5.
    EXPECT_EQ(CallBuiltin("draw_getpixel", {Real(5.4), Real(6)}).Real(), 0x030201);
    // draw_clear_alpha keeps its own alpha.
    CallBuiltin("draw_clear_alpha", {Real(0x0000FF), Real(0)});
    // With alpha 0 the extended value has nothing above the colour and equals the plain one.
    EXPECT_EQ(CallBuiltin("draw_getpixel_ext", {Real(0), Real(0)}).Real(), 0x0000FF);
}

}  // namespace

namespace {

// Screenshots and saved surfaces land as PNG files in a private save area.
class GraphicsFiles : public TempSaveArea {
protected:
    void SetUp() override
    {
        TempSaveArea::SetUp();
        // The skip leaves SetUp before m_Prepared is set, and TearDown then keeps away from the GL
        // state and the saved window size, which were never set up.
        if (!RealGL::Prepare()) GTEST_SKIP() << RealGL::Context().failure;
        m_Prepared = true;
        m_SavedWindow = g_WindowSize;
        StartScreen();
    }
    void TearDown() override
    {
        if (m_Prepared) {
            EndScreen();
            g_WindowSize = m_SavedWindow;
            // The context goes last, after EndScreen has freed the textures and surfaces that live
            // in it.
            RealGL::Release();
        }
        TempSaveArea::TearDown();
    }

    // Width and height from a PNG file's header; 0 x 0 when there is no such file.
    std::pair<int, int> PngSize(const std::string& name) const
    {
        std::string bytes = ReadRaw(SaveDir() + name);
        // The height ends at byte 23, so a shorter file cannot be read. A missing file takes the
        // same way out, provided it reads as empty. Bytes 1 to 3 of every PNG file spell the
        // format's name.
        if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
        // PNG stores numbers with the highest byte first. The cast to uint8_t matters because a
        // char may be signed: a byte such as 0x80 would otherwise become negative and spoil the
        // bytes above it.
        auto word = [&](size_t at) {
            return (uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) | (uint8_t(bytes[at + 2]) << 8) |
                   uint8_t(bytes[at + 3]);
        };
        // Eight bytes of signature and eight for the length and type of the first chunk come
        // before the width at 16 and the height at 20.
        return {word(16), word(20)};
    }

    bool m_Prepared = false;
    SWindowSizeState m_SavedWindow{};
};

TEST_F(GraphicsFiles, ScreenshotsAndSurfacesAreSavedAsPngFilesOfTheirSize)
{
    CallBuiltin("screen_save", {Text("whole.png")});
    EXPECT_EQ(PngSize("whole.png"), std::make_pair(SIZE, SIZE));
    // The part is clipped to the screen: from x = -10, 50 wide, 40 remain.
    CallBuiltin("screen_save_part", {Text("part.png"), Real(-10), Real(4), Real(50), Real(8)});
    EXPECT_EQ(PngSize("part.png"), std::make_pair(40, 8));
    // The part starts one column past the right edge, so nothing is left after clipping and no
    // file is written.
    CallBuiltin("screen_save_part", {Text("none.png"), Real(SIZE), Real(0), Real(5), Real(5)});
    EXPECT_EQ(PngSize("none.png"), std::make_pair(0, 0));

    OwnedValue surface = CallBuiltin("surface_create", {Real(12), Real(6)});
    CallBuiltin("surface_save", {surface, Text("surface.png")});
    EXPECT_EQ(PngSize("surface.png"), std::make_pair(12, 6));
    CallBuiltin("surface_save_part", {surface, Text("corner.png"), Real(1), Real(1), Real(3.5), Real(2)});
    // The width of 3.5 is rounded to 4 here, unlike the sizes given to surface_resize, which are
    // cut.
    EXPECT_EQ(PngSize("corner.png"), std::make_pair(4, 2));
    EXPECT_EQ(MessageOf([] { CallBuiltin("surface_save", {Real(4444), Text("missing.png")}); }),
              "Trying to use non-existing surface.");
    // The refused save must not leave an empty or partial file under that name.
    EXPECT_EQ(PngSize("missing.png"), std::make_pair(0, 0));
}

}  // namespace
