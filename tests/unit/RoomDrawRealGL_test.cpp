// Room drawing on a real driver: two views into the application surface, the surface scaled onto a window
// of another size, the GUI layer drawn over it at its own size, the view following and the unbalanced
// surface stack.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Object/Event_Names.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "ObjectWorld.h"
#include "RealGLFixture.h"
#include "ReportCapture.h"

namespace {

constexpr int SIZE = RealGL::SIZE;
constexpr uint32_t GREY = 0xFFC0C0C0u;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t RED = 0xFF0000FFu;
constexpr uint32_t BLUE = 0xFFFF0000u;

int s_Blue = -1;
int s_Surface = -1;
int s_GUIEvents = 0;

void DrawBlueInGUI(CInstance*, CInstance*)
{
    s_GUIEvents++;
    Sprite_Get(s_Blue)->DrawSimple(0, 20, 20);
}

void SetTargetAndForget(CInstance*, CInstance*)
{
    GR_Surface_SetTarget(0, s_Surface);
}

std::vector<bool> s_ResetAnswers;

// A Draw event that resets the target it finds (as surface_reset_target does) and draws a blue square after.
void PopTargetAndDrawBlue(CInstance*, CInstance*)
{
    s_ResetAnswers.push_back(GR_Surface_ResetTarget());
    Sprite_Get(s_Blue)->DrawSimple(0, 30, 30);
}

// A Post Draw event's drawing: a blue square in the middle of the window, under the surface's copy.
void DrawBlueInPostDraw(CInstance*, CInstance*)
{
    Sprite_Get(s_Blue)->DrawSimple(0, 30, 30);
}

// A Post Draw event that moves the view by (10, 5) pixels and, when s_MaskRed is set, leaves the red channel
// unwritten: what it leaves in force reaches the application surface's copy into the window.
bool s_MaskRed = false;

void MoveTheViewInPostDraw(CInstance*, CInstance*)
{
    float view[16], moved[16];
    float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 5, 0, 1};
    Graphics::GetMatrix(MATRIX_VIEW, view);
    Graphics_MultiplyMatrices(moved, shift, view);
    Graphics::SetMatrix(MATRIX_VIEW, moved);
    if (s_MaskRed) g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, 14);
}

class RoomDrawRealGL : public ObjectWorld {
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        if (!RealGL::Prepare()) GTEST_SKIP() << RealGL::Context().failure;
        Draw_ResetState();
        GR_D3D_TransformSetIdentity();
        m_savedWindow = g_WindowSize;
        g_WindowSize.width = g_WindowSize.height = SIZE;
        Run_InitGlobals();
        Room_ResetDrawState();
        GR_Window_ClearAllViewMappings();
        s_GUIEvents = 0;
        testing::internal::CaptureStdout();
        m_green = Square(GREEN);
        m_red = Square(RED);
        s_Blue = Square(BLUE);
        testing::internal::GetCapturedStdout();
    }

    void TearDown() override
    {
        if (RealGL::Context().context != EGL_NO_CONTEXT) {
            while (GR_Surface_StackCount() > 0 && GR_Surface_ResetTarget()) {
            }
            GR_Surface_FreeAll();
            Sprite_FreeAll();
            GR_Texture_FreeAll();
            RealGL::Release();
            g_WindowSize = m_savedWindow;
            Run_InitGlobals();
            Room_ResetDrawState();
            GR_Window_ClearAllViewMappings();
        }
        ObjectWorld::TearDown();
    }

    // A 4 x 4 sprite of one colour with its origin in the middle.
    static int Square(uint32_t colour)
    {
        const std::vector<uint32_t> pixels(16, colour);
        return Sprite_CreateFromPixels(pixels.data(), 4, 4, 1, false, false, 2, 2);
    }

    CInstance* Place(int sprite, float x, float y)
    {
        if (m_plain < 0) m_plain = AddObject();
        CInstance* inst = AddInstance(m_plain);
        inst->SetPosition(x, y);
        inst->SetSpriteIndex(sprite);
        return inst;
    }

    void SetView(int index, float xview, float wview, int xport, int wport)
    {
        SRoomView* view = m_room.GetView(index);
        view->visible = true;
        view->xview = xview;
        view->yview = 0;
        view->wview = wview;
        view->hview = SIZE;
        view->xport = xport;
        view->yport = 0;
        view->wport = wport;
        view->hport = SIZE;
    }

    // Every window pixel, rows from the top.
    static std::vector<uint32_t> WindowPixels()
    {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++) pixels.push_back(WindowPixel(x, y));
        return pixels;
    }

    // The window's pixel at (x, y), rows from the top.
    static uint32_t WindowPixel(int x, int y) { return RealGL::ReadPixel(x, SIZE - 1 - y); }

    int m_plain = -1;
    int m_green = -1;
    int m_red = -1;
    SWindowSizeState m_savedWindow = {};
};

TEST_F(RoomDrawRealGL, TwoViewsAndTheGUILayer)
{
    m_room.width = 2 * SIZE;
    m_room.height = SIZE;
    m_room.enableviews = true;
    SetView(0, 0, SIZE / 2, 0, SIZE / 2);
    SetView(1, SIZE, SIZE / 2, SIZE / 2, SIZE / 2);
    Room_UpdateWindowSize();
    Place(m_green, 10, 10);            // view 0: window (10, 10)
    Place(m_red, SIZE + 10, 20);       // view 1: window (32 + 10, 20)
    Place(m_green, SIZE / 2 + 8, 10);  // between the views: not shown
    int gui = AddObject();
    Define(gui, EVENT_DRAW, EVENT_DRAW_GUI, DrawBlueInGUI);
    AddInstance(gui);
    Display_GUISize = SGUISize{SIZE / 2, SIZE / 2};  // GUI units are two window pixels
    // Built as the game's start builds them: the draw events that no object answers are passed over, and
    // the GUI event still runs.
    Object_BuildEventLists();

    DrawRoom();
    Graphics::Flush();

    EXPECT_EQ(WindowPixel(10, 10), GREEN);
    EXPECT_EQ(WindowPixel(13, 10), GREY);
    EXPECT_EQ(WindowPixel(42, 20), RED);
    EXPECT_EQ(WindowPixel(10, 20), GREY);
    EXPECT_EQ(WindowPixel(8, 40), GREY);
    EXPECT_EQ(WindowPixel(SIZE / 2 + 8, 10), GREY);
    // The GUI square covers GUI (18..22) twice over: window 36..44 in both directions.
    EXPECT_EQ(s_GUIEvents, 1);
    EXPECT_EQ(WindowPixel(40, 40), BLUE);
    EXPECT_EQ(WindowPixel(37, 37), BLUE);
    EXPECT_EQ(WindowPixel(43, 43), BLUE);
    EXPECT_EQ(WindowPixel(34, 40), GREY);
    EXPECT_EQ(WindowPixel(46, 40), GREY);

    // Both views were mapped; the ports span the surface, so the port scale is 1.
    EXPECT_TRUE(GR_Window_GetViewMapping(0)->used);
    EXPECT_TRUE(GR_Window_GetViewMapping(1)->used);
    EXPECT_FLOAT_EQ(Room_DrawState.portScaleX, 1.0f);
    EXPECT_EQ(Run_ViewCurrent, 0);
}

TEST_F(RoomDrawRealGL, TheApplicationSurfaceScalesOntoTheWindow)
{
    m_room.width = m_room.height = SIZE / 2;
    Room_UpdateWindowSize();  // the back buffer, and so the application surface, is 32 x 32
    Place(m_green, 8, 8);
    DrawRoom();
    Graphics::Flush();
    EXPECT_EQ(Run_ApplicationSurface.width, SIZE / 2);
    EXPECT_EQ(GR_Surface_GetWidth(Run_ApplicationSurface.id), SIZE / 2);
    // The 4 x 4 square at 6..10 becomes 12..20 in the window (its edge pixels may be filtered).
    EXPECT_EQ(WindowPixel(14, 14), GREEN);
    EXPECT_EQ(WindowPixel(17, 17), GREEN);
    EXPECT_EQ(WindowPixel(8, 16), GREY);
    EXPECT_EQ(WindowPixel(24, 16), GREY);

    // Switched off, the surface is freed and the room is drawn straight over the whole window.
    Run_ApplicationSurface.enabled = false;
    int id = Run_ApplicationSurface.id;
    DrawRoom();
    Graphics::Flush();
    EXPECT_FALSE(GR_Surface_Exists(id));
    EXPECT_EQ(Run_ApplicationSurface.width, SIZE);
    EXPECT_EQ(WindowPixel(16, 16), GREEN);
    EXPECT_EQ(WindowPixel(10, 16), GREY);
}

// The room is drawn into the application surface, which is then drawn over the window: a Draw event finds
// the surface as the target it can reset (surface_reset_target answers 1), what is drawn into the window after
// that is covered by the surface's copy, and so is what a Post Draw event draws, however plain the copy.
TEST_F(RoomDrawRealGL, TheRoomIsDrawnIntoTheApplicationSurfaceThenOverTheWindow)
{
    m_room.width = m_room.height = SIZE;
    Room_UpdateWindowSize();  // the application surface is as large as the window
    Place(m_green, 10, 10);
    int popping = AddObject();
    Define(popping, EVENT_DRAW, EVENT_DRAW_NORMAL, PopTargetAndDrawBlue);
    CInstance* popper = AddInstance(popping);
    int post = AddObject();
    Define(post, EVENT_DRAW, EVENT_DRAW_POST, DrawBlueInPostDraw);
    CInstance* poster = AddInstance(post);
    for (bool popInDraw : {true, false}) {
        popper->i_visible = popInDraw;
        poster->i_visible = !popInDraw;
        s_ResetAnswers.clear();
        Draw_Clear(0xFF000000u);
        DrawRoom();
        Graphics::Flush();
        if (popInDraw) EXPECT_EQ(s_ResetAnswers, std::vector<bool>{true});
        // The popping instance is the later one, drawn first: the green square after it went to the window too.
        EXPECT_EQ(WindowPixel(10, 10), popInDraw ? GREY : GREEN) << popInDraw;
        EXPECT_EQ(WindowPixel(30, 30), GREY) << popInDraw;
        EXPECT_EQ(GR_Surface_StackCount(), 0) << popInDraw;
    }
}

// The surface put over a window of its own size lands pixel for pixel with the filtering on: a checkerboard
// of four colours keeps every pixel, none mixed with its neighbours; the filter setting is the game's again
// after the frame.
TEST_F(RoomDrawRealGL, TheApplicationSurfaceLandsPixelForPixelOnAWindowOfItsSize)
{
    m_room.width = m_room.height = SIZE;
    Room_UpdateWindowSize();
    const uint32_t colours[4] = {GREEN, RED, BLUE, 0xFF10E0F0u};
    std::vector<uint32_t> pixels(64);
    for (int i = 0; i < 64; i++) pixels[i] = colours[(i % 8 + i / 8) % 4];
    int checker = Sprite_CreateFromPixels(pixels.data(), 8, 8, 1, false, false, 0, 0);
    Place(checker, 21, 13);
    GR_D3D_SetTextureInterpolation(true);
    DrawRoom();
    Graphics::Flush();
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(WindowPixel(21 + x, 13 + y), pixels[y * 8 + x]) << x << "," << y;
    EXPECT_EQ(WindowPixel(20, 13), GREY);
    EXPECT_EQ(WindowPixel(29, 20), GREY);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, SAMPLER_MAGFILTER), 0);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, SAMPLER_MINFILTER), 0);
}

// The surface's copy into a window of its size follows the matrices and the colour channels that a Post
// Draw event leaves in force: moved by (10, 5) pixels, with the red channel written or kept.
TEST_F(RoomDrawRealGL, TheApplicationSurfacesCopyFollowsWhatThePostDrawLeavesInForce)
{
    m_room.width = m_room.height = SIZE;
    Room_UpdateWindowSize();
    Place(m_red, 10, 10);
    int post = AddObject();
    Define(post, EVENT_DRAW, EVENT_DRAW_POST, MoveTheViewInPostDraw);
    AddInstance(post);
    for (bool maskRed : {false, true}) {
        s_MaskRed = maskRed;
        Draw_Clear(0xFF000000u);
        DrawRoom();
        Graphics::Flush();
        g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, 15);
        // Left of and above the moved copy: the window as it was cleared.
        uint32_t window = 0xFF000000u;
        EXPECT_EQ(WindowPixel(5, 20), window) << maskRed;
        EXPECT_EQ(WindowPixel(20, 2), window) << maskRed;
        // The square at 8..11 lands at 18..21 by 13..16.
        EXPECT_EQ(WindowPixel(18, 13), maskRed ? (RED & 0xFFFFFF00u) | (window & 0xFFu) : RED) << maskRed;
        EXPECT_EQ(WindowPixel(21, 16), maskRed ? (RED & 0xFFFFFF00u) | (window & 0xFFu) : RED) << maskRed;
        EXPECT_EQ(WindowPixel(22, 16), maskRed ? (GREY & 0xFFFFFF00u) | (window & 0xFFu) : GREY) << maskRed;
        EXPECT_EQ(WindowPixel(10, 10), maskRed ? (GREY & 0xFFFFFF00u) | (window & 0xFFu) : GREY) << maskRed;
    }
    s_MaskRed = false;
}

// A target still set after the views, whether a Draw event set it or the step left it set before the draw,
// is reported and skips the rest of the frame (the GUI layer among it); the stack and view_current stay as
// they are, so the next frame reports again.
TEST_F(RoomDrawRealGL, AnUnbalancedSurfaceStackSkipsTheRestOfTheFrame)
{
    testing::internal::CaptureStdout();
    s_Surface = GR_Surface_Create(8, 8, -1);
    testing::internal::GetCapturedStdout();
    ASSERT_GE(s_Surface, 0);
    m_room.enableviews = true;
    SetView(0, 0, SIZE, 0, SIZE);
    int drawing = AddObject();
    Define(drawing, EVENT_DRAW, EVENT_DRAW_NORMAL, SetTargetAndForget);
    CInstance* setter = AddInstance(drawing);
    int gui = AddObject();
    Define(gui, EVENT_DRAW, EVENT_DRAW_GUI, DrawBlueInGUI);
    AddInstance(gui);
    for (bool inTheDraw : {true, false}) {
        setter->i_visible = inTheDraw;
        if (!inTheDraw) ASSERT_TRUE(GR_Surface_SetTarget(0, s_Surface));
        EXPECT_NE(ReportOf(DrawRoom).find("Unbalanced surface stack. You MUST use surface_reset_target() for each set."),
                  std::string::npos)
            << inTheDraw;
        EXPECT_EQ(s_GUIEvents, 0);
        EXPECT_EQ(GR_Surface_StackCount(), SURFACE_STACK_PUSH) << inTheDraw;
        EXPECT_EQ(Run_ViewCurrent, 7) << inTheDraw;
        GR_Surface_ResetTarget();
    }
}

// The frame leaves the room's picture (without the GUI layer) in the application surface, for a script that
// reads it after the draw.
TEST_F(RoomDrawRealGL, TheApplicationSurfaceHoldsTheRoomsPictureAfterTheFrame)
{
    m_room.width = m_room.height = SIZE;
    Room_UpdateWindowSize();  // the application surface is as large as the window
    Place(m_green, 10, 10);
    int gui = AddObject();
    Define(gui, EVENT_DRAW, EVENT_DRAW_GUI, DrawBlueInGUI);
    AddInstance(gui);
    DrawRoom();
    Graphics::Flush();
    ASSERT_EQ(WindowPixel(20, 20), BLUE);
    SSurface* surface = GR_Surface_Get(Run_ApplicationSurface.id);
    ASSERT_NE(surface, nullptr);
    for (auto [x, y, colour] : {std::tuple{10, 10, GREEN}, std::tuple{20, 20, GREY}}) {
        uint8_t* bytes = Graphics::ReadSurfacePixels(GR_Texture_GetGLTexture(surface->textureId), x, y, 1, 1);
        ASSERT_NE(bytes, nullptr);
        uint32_t pixel = 0;
        std::memcpy(&pixel, bytes, sizeof pixel);
        MemoryManager::Free(bytes);
        EXPECT_EQ(pixel, colour) << x;
    }
}

// Views follow their target within the borders, clamped to the room and limited by their speed.
TEST_F(RoomDrawRealGL, ViewsFollowTheirTarget)
{
    m_room.width = 2000;
    m_room.height = 480;
    m_room.enableviews = true;
    SRoomView* view = m_room.GetView(0);
    view->visible = true;
    view->wview = 640;
    view->hview = 480;
    view->hborder = 32;
    CInstance* target = Place(m_green, 1000, 100);
    view->object = target->GetID();
    Room_UpdateViews();
    EXPECT_FLOAT_EQ(view->xview, 392);
    view->xview = 0;
    view->hspeed = 8;
    Room_UpdateViews();
    EXPECT_FLOAT_EQ(view->xview, 8);
    view->hspeed = -1;
    view->hborder = 400;
    Room_UpdateViews();
    EXPECT_FLOAT_EQ(view->xview, 680);
    view->wview = 2400;
    Room_UpdateViews();
    EXPECT_FLOAT_EQ(view->xview, -400);
    target->i_deactivated = true;
    view->xview = 5;
    Room_UpdateViews();
    EXPECT_FLOAT_EQ(view->xview, 5);
}

// The GUI transform: with a GUI of half the window the scale is 2, with a GUI of size 0 it has no end; in
// maximise mode with scale 2 the GUI's 0..320 by 0..240 fill a 640 x 480 window.
TEST_F(RoomDrawRealGL, GUITransforms)
{
    g_WindowSize.width = 640;
    g_WindowSize.height = 480;
    float gui[16], inverse[16], sx, sy, ox, oy;
    Display_GUISize = SGUISize{320, 240};
    Room_ComputeGUIMatrices(gui, inverse, &sx, &sy, &ox, &oy);
    EXPECT_FLOAT_EQ(sx, 2);
    EXPECT_FLOAT_EQ(sy, 2);
    EXPECT_FLOAT_EQ(ox, -320);
    // A GUI of no size stretches each unit without end: the layer shows nothing and its view bounds close
    // on the origin.
    Display_GUISize = SGUISize{0, 0};
    Room_SetupGUIView();
    Room_ComputeGUIMatrices(gui, inverse, &sx, &sy, &ox, &oy);
    EXPECT_EQ(sx, std::numeric_limits<float>::infinity());
    EXPECT_EQ(sy, std::numeric_limits<float>::infinity());
    EXPECT_EQ(inverse[0], 0.0f);
    int left, top, right, bottom;
    GR_D3D_GetViewBounds(&left, &top, &right, &bottom);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(bottom, 0);
    Display_GUISize = SGUISize{-1, -1};
    Room_GUI = SRoomGUIState{true, GUI_OFFSET_UNSET, GUI_OFFSET_UNSET, 2.0f, 2.0f, {}, 0, 0};
    Room_SetupGUIView();
    GR_D3D_GetViewBounds(&left, &top, &right, &bottom);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(right, 320);
    EXPECT_EQ(bottom, 240);
}

}  // namespace
