// Room_Draw: the drawing of the current room each frame (views, backgrounds, tiles, instances and
// particle systems by depth, the draw events, the application surface, the GUI layer and the cursor),
// the views' following of their targets and the GUI layer's state and transforms.
#include "Files/Room/Room_Draw.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Base/Matrix.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Value.h"
#include "Files/Base/ProfileSection.h"
#include "Files/Graphics/DebugOverlay.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/ShaderManagerM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/Graphics_ScreenM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Event_Class.h"
#include "Files/Object/Event_Names.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Platform/Linux/TFormM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

// Draws one frame of the current room in fixed stages: DrawRoom readies the application surface,
// runs the pre-draw events, draws the room per view or whole through DrawTheRoom, then runs the
// post-draw events, puts the surface into the window and ends with the GUI events and the cursor.
// Inside DrawTheRoom, items go from the largest depth to the smallest, which relies on the tiles
// having been sorted just before. Room_DrawState carries the port scales from Room_UpdateViews to
// DrawViews, and Room_GUI holds the GUI layer's settings with the inverse matrix worked out from
// them. The application surface must be prepared before the views are updated, since the port
// scales are taken from its size.
SRoomDrawState Room_DrawState = {false, false, 1.0f, 1.0f, 0};
SRoomGUIState Room_GUI = {false, GUI_OFFSET_UNSET, GUI_OFFSET_UNSET, 1.0f, 1.0f, {}, 0, 0};

namespace {

// Larger depths lie further back. The gap between 11000 and 12000 keeps capped items apart from
// the background layers, and the end-draw events at -13000 lie beyond the foreground layers at
// -12000.
constexpr float BACKGROUND_DEPTH = 12000.0f;
constexpr float FOREGROUND_DEPTH = -12000.0f;
constexpr float DRAW_END_DEPTH = -13000.0f;
constexpr float MAX_3D_DEPTH = 11000.0f;
// The merge loops take a particle depth at or below this as meaning that no particle system is
// left to draw.
constexpr float PARTICLES_PRESENT = -100000000.0f;
// Render states that the application surface's drawing switches off: culling, depth test, lighting,
// fog, blending, alpha test and stencil test.
constexpr int SURFACE_DRAW_STATES[] = {RS_CULLMODE, RS_ZENABLE, RS_LIGHTING, RS_FOGENABLE, RS_ALPHABLENDENABLE,
                                       RS_ALPHATESTENABLE, RS_STENCILENABLE};

// Whether the last PrepareApplicationSurface ended with a usable surface. When it did not, the
// next enabled frame takes the size from the saved one or the back buffer, because the disabled
// branch has meanwhile overwritten app.width and app.height with the window's size.
bool s_ApplicationSurfaceWasActive = false;

// The alpha byte is forced to 255, so a clear with this colour is opaque.
uint32_t WindowColour()
{
    return 0xFF000000u | uint32_t(GR_Window_GetColour());
}

// rect is left, top, right, bottom. The bounds are written straight into the display state, so the
// cull rectangle derived from them has to be marked stale here as well.
void SetViewBounds(const int32_t rect[4])
{
    std::memcpy(g_GraphicsDisplay.viewBounds, rect, 4 * sizeof(int32_t));
    GR_D3D_MarkCullRectDirty();
}

void CurrentViewBounds(int32_t rect[4])
{
    GR_D3D_GetViewBounds(&rect[0], &rect[1], &rect[2], &rect[3]);
}

bool Drawable(const CInstance* inst)
{
    return inst->IsLive() && inst->GetVisible();
}

// Instances, tiles and particle systems are held in front of the backgrounds (in 2-D mode every depth is 0).
void SetItemDepth(float depth)
{
    // Capped on the far side alone: 15000 becomes 11000, in front of the backgrounds' 12000, while
    // -12500 passes unchanged and so goes beyond the foreground layers' -12000.
    GR_D3D_SetDepth(std::min(depth, MAX_3D_DEPTH));
}

// The frame index as a whole number the sprite draw takes modulo its frame count.
int FrameOf(float index)
{
    // Converting a float outside the int range is undefined in C++, so such values give frame 0.
    // NaN fails the comparison too and also gives 0.
    return std::fabs(index) < 2147483648.0f ? int(index) : 0;
}

// Draws one of the two groups of layers, chosen by foreground. Layers go in index order, so a
// higher index paints over a lower one. DrawTheRoom calls this twice, once behind and once in
// front of the room's items.
void DrawBackgroundLayers(CRoom* room, const int32_t rect[4], bool foreground)
{
    for (int i = 0; i < ROOM_LAYERS; i++) {
        const SRoomBackground* layer = room->GetBackground(i);
        if (layer == nullptr || !layer->visible || layer->foreground != foreground) continue;
        CBackground* background = Background_Get(layer->index);
        // A layer whose background does not exist is skipped without an error; the layers after it
        // are still drawn.
        if (background == nullptr) continue;
        // DrawTiled takes a corner and a size, so the bounds' right and bottom edges are turned
        // into width and height.
        background->DrawTiled(layer->x, layer->y, layer->xscale, layer->yscale, layer->htiled, layer->vtiled,
                              float(rect[0]), float(rect[1]), float(rect[2] - rect[0]), float(rect[3] - rect[1]),
                              layer->blend, layer->alpha);
    }
}

// Tests the tile's scaled rectangle against the view bounds. A tile that merely touches an edge
// counts as visible.
bool TileVisible(const STile& tile, const int32_t rect[4])
{
    if (!tile.visible) return false;
    float x1 = tile.x, x2 = tile.x + float(tile.width) * tile.xscale;
    float y1 = tile.y, y2 = tile.y + float(tile.height) * tile.yscale;
    // A negative scale puts the second edge before the first: x 100, width 32, xscale -1 gives 100
    // and 68. Without the swap the overlap test would compare the wrong edges.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    return x2 >= float(rect[0]) && x1 <= float(rect[2]) && y2 >= float(rect[1]) && y1 <= float(rect[3]);
}

void DrawTile(const STile& tile, const int32_t rect[4])
{
    CBackground* background = Background_Get(tile.background);
    if (background == nullptr || !TileVisible(tile, rect)) return;
    SetItemDepth(tile.depth);
    background->DrawPart(float(tile.left), float(tile.top), float(tile.width), float(tile.height), tile.x, tile.y,
                         tile.xscale, tile.yscale, tile.blend, tile.alpha);
}

void DrawParticlesAt(float depth)
{
    SetItemDepth(depth);
    ParticleSystem_DrawAtDepth(depth);
}

// The next instance from inst backwards (toward smaller depths) that is to be drawn.
CInstance* DrawableFrom(CInstance* inst)
{
    while (inst != nullptr && !Drawable(inst)) inst = inst->GetListPrev();
    // Null at the front of the list, or when nothing further on is live and visible; the walks
    // take that as the end of the instances.
    return inst;
}

// Merges three sequences that each run from large depth to small: the sorted tiles from index 0,
// the active list from its tail, and the particle depths. At one shared depth the order is
// instance, particles, tile, so the tile ends on top. For example, with an instance at 5, a tile
// at 10 and particles at 10, the particles come first, then the tile, then the instance.
void DrawRoomTilesInstances(CRoom* room, const int32_t rect[4])
{
    int tile = 0;
    int tileCount = room->GetTileCount();
    // Skips hidden tiles. tileCount is captured by reference, so the search uses the count
    // refreshed at the end of a pass, and GetTile is not asked for an index beyond it.
    auto nextTile = [&](int from) {
        while (from < tileCount && !room->GetTile(from)->visible) from++;
        return from;
    };
    tile = nextTile(0);
    CInstance* inst = DrawableFrom(room->GetActiveList()->GetTail());
    float p = ParticleSystem_MaxDepth();
    while (tile < tileCount || inst != nullptr || p > PARTICLES_PRESENT) {
        // Particles must lie strictly behind the instance but may share the tile's depth. The two
        // comparisons together settle the order of items with equal depth.
        if (inst == nullptr || p > inst->GetDepth()) {
            if ((tile >= tileCount || p >= room->GetTile(tile)->depth) && p > PARTICLES_PRESENT) {
                DrawParticlesAt(p);
                // Moves on to the next particle depth strictly below p; drawing at p handles that
                // whole depth in one call.
                p = ParticleSystem_MaxDepthBelow(p);
                continue;
            }
        }
        if (inst != nullptr) {
            // Strictly greater, so an instance at the same depth as a tile is drawn before it.
            if (tile < tileCount && room->GetTile(tile)->depth > inst->GetDepth()) {
                DrawTile(*room->GetTile(tile), rect);
                tile = nextTile(tile + 1);
            } else {
                // Read before the draw, so the walk does not depend on inst's own links after its
                // draw event has run.
                CInstance* prev = inst->GetListPrev();
                DrawInstance(inst, true);
                inst = DrawableFrom(prev);
            }
        } else if (tile < tileCount) {
            DrawTile(*room->GetTile(tile), rect);
            tile = nextTile(tile + 1);
        } else {
            break;
        }
        // A draw event may have added or removed tiles.
        tileCount = room->GetTileCount();
    }
    // Submits what the walk has batched before the caller changes the depth for the foreground
    // layers.
    Graphics::Flush();
}

// The same merge without tiles, for a room that has instances and particles. Instances at or
// behind the particle depth go first: with instances at 10 and 0 and particles at 0, both
// instances are drawn and then the particles. Once the particle depths run out, the second loop
// draws the remaining instances.
void DrawRoomInstancesParticles(CRoom* room)
{
    CInstance* inst = DrawableFrom(room->GetActiveList()->GetTail());
    float p = ParticleSystem_MaxDepth();
    while (p > PARTICLES_PRESENT) {
        if (inst != nullptr && inst->GetDepth() >= p) {
            CInstance* prev = inst->GetListPrev();
            DrawInstance(inst, true);
            inst = DrawableFrom(prev);
            continue;
        }
        DrawParticlesAt(p);
        p = ParticleSystem_MaxDepthBelow(p);
    }
    while (inst != nullptr) {
        CInstance* prev = inst->GetListPrev();
        DrawInstance(inst, true);
        inst = DrawableFrom(prev);
    }
}

// The plain walk for a room with neither tiles nor particles. It passes false for floorFrame, so
// DrawInstance truncates the image index here, where the two merging walks round it down.
void DrawRoomInstances(CRoom* room)
{
    for (CInstance* inst = DrawableFrom(room->GetActiveList()->GetTail()); inst != nullptr;) {
        CInstance* prev = inst->GetListPrev();
        DrawInstance(inst, false);
        inst = DrawableFrom(prev);
    }
}

// Keeps the application surface: made when it is first needed, resized on request, freed once disabled.
bool PrepareApplicationSurface()
{
    SApplicationSurface& app = Run_ApplicationSurface;
    int windowWidth = GR_Window_GetWidth(), windowHeight = GR_Window_GetHeight();
    if (app.enabled) {
        // Its size is the one saved when it was switched off, at first the back-buffer size the room asked for.
        if (!s_ApplicationSurfaceWasActive || app.width <= 0 || app.height <= 0) {
            int backBufferWidth, backBufferHeight;
            GR_D3D_GetBackBufferSize(&backBufferWidth, &backBufferHeight);
            app.width = app.savedWidth > 0 ? app.savedWidth : backBufferWidth;
            app.height = app.savedHeight > 0 ? app.savedHeight : backBufferHeight;
        }
        if (app.id < 0 || !GR_Surface_Exists(app.id)) {
            int id = GR_Surface_Create(app.width, app.height, -1);
            // A failed creation leaves the fixed id in place. The existence test at the end then
            // decides whether the frame can use a surface, and the next frame tries the creation
            // again if there is still none.
            app.id = id >= 0 ? id : APPLICATION_SURFACE_ID;
            g_ApplicationSurface = app.id;
            if (id >= 0) {
                g_ApplicationSurfaceWidth = app.width;
                g_ApplicationSurfaceHeight = app.height;
                GR_Window_SetScreenSize(app.width, app.height);
            }
        }
        // The request is dropped before it is tried, so a resize that is refused or has a size
        // below 1 is not repeated each frame. The recorded size changes only when the resize
        // succeeded.
        if (app.resizePending) {
            app.resizePending = false;
            if (app.pendingWidth > 0 && app.pendingHeight > 0 && GR_Surface_Resize(app.id, app.pendingWidth, app.pendingHeight)) {
                app.width = app.pendingWidth;
                app.height = app.pendingHeight;
            }
        }
    } else {
        // With the surface off, its size follows the window, so the port scales in
        // Room_UpdateViews fit the ports to the window instead.
        app.width = windowWidth;
        app.height = windowHeight;
        if (GR_Surface_Exists(app.id)) GR_Surface_Free(app.id, true);
        app.id = APPLICATION_SURFACE_ID;
        g_ApplicationSurface = SURFACE_NO_APPLICATION;
    }
    // Without a surface (graphics not up, or the creation failed) the room draws straight into the window.
    bool active = app.enabled && GR_Surface_Exists(app.id);
    // Remembered for the next frame's choice of size, and published in Room_DrawState for code
    // outside this function.
    s_ApplicationSurfaceWasActive = active;
    Room_DrawState.applicationSurfaceInUse = active;
    return active;
}

// Draws the room once per visible view, in index order, so a later view paints over an earlier one
// where their ports overlap. Expects Room_UpdateViews to have set the port scales for this frame.
void DrawViews(CRoom* room)
{
    // Done once for the whole target, before the first view, as a clear between views could wipe
    // out ports already drawn.
    if (room->clearviews) Draw_Clear(WindowColour());
    for (int i = 0; i < ROOM_LAYERS; i++) {
        // Set for hidden views as well, so after the loop it is left at the last index, 7, during
        // the post-draw and GUI events, until DrawRoom sets it back to 0.
        Run_ViewCurrent = i;
        Room_DrawState.viewIndex = i;
        const SRoomView* view = room->GetView(i);
        if (view == nullptr || !view->visible) continue;
        float scaleX = Room_DrawState.portScaleX, scaleY = Room_DrawState.portScaleY;
        bool ownSurface = view->surface_id != -1 && GR_Surface_Exists(view->surface_id);
        if (ownSurface) {
            // What is batched so far belongs to the old target and must reach it before the target
            // changes.
            Graphics::Flush();
            // If the target cannot be set, the view falls back to its port on the current target,
            // and no reset is made for it below.
            ownSurface = GR_Surface_SetTarget(0, view->surface_id);
        }
        if (ownSurface) {
            // A view with its own surface fills that surface entirely; its port and the port
            // scales play no part.
            GR_D3D_SetViewport(0, 0, GR_Surface_GetWidth(view->surface_id), GR_Surface_GetHeight(view->surface_id));
        } else {
            // Ports are in the room's units and are stretched to the target: with ports spanning
            // 640 and an application surface 1280 wide the scale is 2, so a port at 320 of width
            // 320 covers pixels 640 to 1280.
            GR_D3D_SetViewport(Real_ToInt32(float(view->xport) * scaleX), Real_ToInt32(float(view->yport) * scaleY),
                               Real_ToInt32(float(view->wport) * scaleX), Real_ToInt32(float(view->hport) * scaleY));
        }
        GR_D3D_SetViewArea(view->xview, view->yview, view->wview, view->hview, view->angle);
        int32_t rect[4];
        CurrentViewBounds(rect);
        DrawTheRoom(rect);
        if (ownSurface) GR_Surface_ResetTarget();
        // The next view starts from the same scales, whatever the draw events of this view did to
        // them.
        Room_DrawState.portScaleX = scaleX;
        Room_DrawState.portScaleY = scaleY;
    }
    Graphics::Flush();
}

// Draws the cursor sprite at the first pointer position in window pixels, over the GUI layer. It
// sets the view matrix alone and relies on the projection left by the GUI pass.
void DrawCursor(int windowWidth, int windowHeight)
{
    CSprite* sprite = Sprite_Get(Run_CursorSprite);
    if (sprite == nullptr) return;
    float view[16];
    Matrix_Identity(view);
    // The GUI projection has its origin in the middle of the window. For a window 800 wide the
    // shift is -400, so pointer x 0 falls on the left edge.
    view[12] = -float(windowWidth) / 2.0f;
    view[13] = -float(windowHeight) / 2.0f;
    view[14] = 16000.0f;
    GR_SetMatrix(MATRIX_VIEW, view);
    // The view bounds still describe the GUI layer, which may be scaled or shifted, so culling
    // against them could drop a cursor that is on screen. The former setting is put back after the
    // draw.
    bool cullOff = GR_D3D_GetViewCullOff();
    GR_D3D_SetViewCullOff(true);
    // The step counter serves as the frame index, so the cursor advances by one frame per step;
    // the modulo keeps the value within int.
    sprite->Draw(int(Run_StepCounter % 0x7FFFFFFF), float(IO_PointerPositions[0].x), float(IO_PointerPositions[0].y),
                 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    GR_D3D_SetViewCullOff(cullOff);
}

}  // namespace

// Called at the end of DrawTheRoom when set, which means once per visible view in a room with
// views.
void (*Room_TestDrawHook)() = nullptr;

void Room_ResetDrawState()
{
    Room_DrawState = SRoomDrawState{false, false, 1.0f, 1.0f, 0};
    Room_GUI = SRoomGUIState{false, GUI_OFFSET_UNSET, GUI_OFFSET_UNSET, 1.0f, 1.0f, {}, 0, 0};
    // A width or height of -1 means that no GUI size is set, and the window's own size is used for
    // it.
    Display_GUISize = SGUISize{-1, -1};
}

// ---------------------------------------------------------------------------------------------------
// Instances and events
// ---------------------------------------------------------------------------------------------------

void DrawInstance(CInstance* inst, bool floorFrame)
{
    // In 2-D mode the painting order alone decides what covers what, so the depth is set for 3-D
    // mode only.
    if (g_GraphicsDisplay.mode3D) SetItemDepth(inst->GetDepth());
    const CObject* object = inst->GetObject();
    // A normal draw event replaces the default drawing altogether: the sprite then appears only if
    // the event draws it.
    if (object != nullptr && object->HasEvent(EVENT_DRAW, EVENT_DRAW_NORMAL)) {
        PerformInstanceEvent(inst, inst, EVENT_DRAW, EVENT_DRAW_NORMAL);
        return;
    }
    CSprite* sprite = Sprite_Get(inst->i_spriteindex);
    if (sprite == nullptr) return;
    // The instance is the current drawn instance while its own sprite is drawn.
    Draw_SetCurrentInstance(inst);
    // With no scaling, rotation, blending or transparency the cheaper simple draw gives the same
    // picture.
    if (inst->i_imagescalex == 1.0f && inst->i_imagescaley == 1.0f && inst->i_imageangle == 0.0f &&
        inst->i_imageblend == 0xFFFFFF && inst->i_imagealpha == 1.0f) {
        // The two roundings differ below zero: an image index of -0.5 becomes frame -1 when
        // rounded down and frame 0 when truncated.
        float index = floorFrame ? std::floor(inst->i_imageindex) : std::trunc(inst->i_imageindex);
        sprite->DrawSimple(FrameOf(index), inst->i_x, inst->i_y);
    } else {
        sprite->Draw(FrameOf(std::trunc(inst->i_imageindex)), inst->i_x, inst->i_y, inst->i_imagescalex,
                     inst->i_imagescaley, inst->i_imageangle, inst->i_imageblend, inst->i_imagealpha);
    }
    Draw_SetCurrentInstance(nullptr);
}

// Runs one draw event for the visible live instances whose object answers it, from the largest
// depth to the smallest. With clearFirst the window is cleared just before the first such event.
// The result tells whether that happened, so that the caller can clear later if nothing answered.
bool PerformDrawEventAllClear(const int32_t rect[4], int type, int subtype, bool clearFirst)
{
    // The bounds are set even when no event runs, so code drawing after this call finds them in
    // place.
    SetViewBounds(rect);
    bool cleared = false;
    // Most draw events (pre, begin, end, the GUI's, post) are answered by no object at all: the walk over
    // every instance of the room, a few times a frame, would find none.
    if (Run_Room == nullptr || Object_NoneAnswers(type, subtype)) return false;
    for (CInstance* inst = Run_Room->GetActiveList()->GetTail(); inst != nullptr;) {
        CInstance* prev = inst->GetListPrev();
        const CObject* object = inst->GetObject();
        if (Drawable(inst) && object != nullptr && object->HasEvent(type, subtype)) {
            if (clearFirst && !cleared) {
                Draw_Clear(WindowColour());
                cleared = true;
            }
            PerformInstanceEvent(inst, inst, type, subtype);
        }
        inst = prev;
    }
    return cleared;
}

void PerformDrawEventAll(const int32_t rect[4], int type, int subtype)
{
    PerformDrawEventAllClear(rect, type, subtype, false);
}

// ---------------------------------------------------------------------------------------------------
// The room
// ---------------------------------------------------------------------------------------------------

void DrawTheRoom(const int32_t rect[4])
{
    // Draws the room into the current target for one set of view bounds. The viewport and view
    // area must already be set. The order is clear, begin-draw events, background layers, items by
    // depth, foreground layers, end-draw events.
    ProfileScope scope(PROFILE_SECTION_DRAW_THE_ROOM);
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    SetViewBounds(rect);
    int flags = 0;
    uint32_t colour = 0;
    // The value 1 goes in with showcolour alone, so a 3-D room without a background colour still
    // clears, but leaves the colour out. In 2-D mode with showcolour off nothing is cleared, and
    // what the target already holds stays beneath the room.
    if (g_GraphicsDisplay.mode3D) flags |= 2;
    if (room->showcolour) {
        colour = 0xFF000000u | room->colour;
        flags |= 1;
    }
    if (flags != 0) Graphics::Clear(int(colour), 1.0f, 0, flags | 2 | 4);

    PerformDrawEventAll(rect, EVENT_DRAW, EVENT_DRAW_BEGIN);
    GR_D3D_SetDepth(BACKGROUND_DEPTH);
    DrawBackgroundLayers(room, rect, false);
    bool instances = room->GetActiveList()->GetHead() != nullptr;
    // The three-way walk also handles a room with no instances, where only particles may be left.
    // The two simpler walks save the tile checks when there are no tiles.
    if (room->GetTileCount() > 0 || !instances) {
        DrawRoomTilesInstances(room, rect);
    } else if (ParticleSystem_MaxDepth() > PARTICLE_NO_DEPTH) {
        DrawRoomInstancesParticles(room);
    } else {
        DrawRoomInstances(room);
    }
    GR_D3D_SetDepth(FOREGROUND_DEPTH);
    DrawBackgroundLayers(room, rect, true);
    GR_D3D_SetDepth(DRAW_END_DEPTH);
    PerformDrawEventAll(rect, EVENT_DRAW, EVENT_DRAW_END);
    if (Room_TestDrawHook != nullptr) Room_TestDrawHook();
}

namespace {

// The place of a surface drawn into the rectangle x, y, width x height, kept to the surface's aspect on
// request: out[4] = left, top, width, height.
void SurfacePlace(const SSurface* s, int x, int y, int width, int height, bool keepAspect, float out[4])
{
    float fx = float(x), fy = float(y), fw = float(width), fh = float(height);
    if (keepAspect) {
        // Needs a surface height above 0, which DrawApplicationSurface checks first. A 640x480
        // surface in 1280x720 would need a height of 960, so its width shrinks to 960 and it
        // starts at x 160. In 600x600 it becomes 600x450 and starts at y 75.
        float aspect = float(s->width) / float(s->height);
        if (fh > fw / aspect) {
            float h = fw * (float(s->height) / float(s->width));
            fy += (fh - h) / 2.0f;
            fh = h;
        } else if (fw / aspect > fh) {
            float w = fh * aspect;
            fx += (fw - w) / 2.0f;
            fw = w;
        }
    }
    out[0] = fx;
    out[1] = fy;
    out[2] = fw;
    out[3] = fh;
}

// Whether the surface's draw at place[] puts one texel on each target pixel: drawn at its own size at a whole
// pixel, through the built-in program, with the world transform untouched. Each pixel then samples its
// texel at the texel's centre, where the filtered mix of the neighbours is that texel alone.
bool SurfaceDrawIsOneToOne(const SSurface* s, const float place[4])
{
    SGLTexture* texture = GR_Texture_GetGLTexture(s->textureId);
    if (texture == nullptr || GLTexture_GetWidth(texture) != s->width || GLTexture_GetHeight(texture) != s->height)
        return false;
    if (place[2] != float(s->width) || place[3] != float(s->height) || place[0] != std::floor(place[0]) ||
        place[1] != std::floor(place[1]))
        return false;
    // A shader of the game's own, bound or merely requested, could move the quad or read other
    // texels, so the draw no longer counts as one to one.
    if (Shader_CurrentIndex() != -1 || Shader_RequestedIndex() != -1 || Shader_Current != nullptr) return false;
    float world[16];
    Graphics::GetMatrix(MATRIX_WORLD, world);
    // Indices 0, 5, 10 and 15 are the diagonal. The comparison with the identity is exact, so the
    // slightest scaling or shift rules the shortcut out.
    for (int i = 0; i < 16; i++)
        if (world[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    return true;
}

// The window rectangle, in GL pixels, that the surface's one-to-one draw at place[] covers: its texel
// columns from out[0] to out[2], its texel rows, GL row 0 first, from out[1] to out[3]. False unless the
// draw puts each texel unchanged on one pixel of exactly that rectangle: all four colour channels are
// written, and the matrices and the viewport carry the quad to whole pixels, neither turned nor in
// perspective, inside the depth range.
bool SurfaceCopyRectangle(const SSurface* s, const float place[4], int out[4])
{
    if ((g_RenderStateManager.GetRenderState(RS_COLORWRITEENABLE) & 15) != 15) return false;
    // A point is a row times the matrix: rows 0 to 3 are the images of x, y, z and 1.
    const float* m = Graphics::GetMatrices() + 16 * MATRIX_WORLD_VIEW_PROJECTION;
    // The first two terms would mix x and y, which is a turn or a shear; the other two would make
    // w vary over the quad, which is perspective. With all four at zero, w is the same at the
    // corners and can be worked out once.
    if (m[1] != 0.0f || m[4] != 0.0f || m[3] != 0.0f || m[7] != 0.0f) return false;
    int viewX, viewY, viewWidth, viewHeight;
    Graphics::GetViewport(&viewX, &viewY, &viewWidth, &viewHeight);
    // The viewport counts from the top of the window and GL from the bottom. In a window 600 high,
    // a viewport at y 100 with height 200 starts at GL row 300.
    double glViewY = double(GR_Window_GetHeight() - (viewY + viewHeight));
    double z = GR_D3D_GetDepth();
    const double xs[2] = {place[0], double(place[0]) + place[2]};
    const double ys[2] = {place[1], double(place[1]) + place[3]};
    double w = z * m[11] + m[15];
    // Written as a negation so that NaN is refused too.
    if (!(w > 0.0)) return false;
    double edges[4];
    for (int i = 0; i < 2; i++) {
        for (int j = 0; j < 2; j++) {
            double clipZ = xs[i] * m[2] + ys[j] * m[6] + z * m[10] + m[14];
            if (!(clipZ >= -w && clipZ <= w)) return false;
        }
        double x = (xs[i] * m[0] + z * m[8] + m[12]) / w;
        double y = (ys[i] * m[5] + z * m[9] + m[13]) / w;
        // Maps -1..1 onto the viewport: x -1 gives its left edge and x 1 its right edge.
        edges[2 * i] = viewX + (x + 1.0) * viewWidth / 2.0;
        edges[2 * i + 1] = glViewY + (y + 1.0) * viewHeight / 2.0;
    }
    for (int i = 0; i < 4; i++) {
        double whole = std::nearbyint(edges[i]);
        // Allows for rounding in the matrices: 799.999 passes as 800, while 800.01 is refused and
        // takes the ordinary draw.
        if (std::fabs(edges[i] - whole) > 1.0 / 256.0) return false;
        out[i] = int(whole);
    }
    // The size must match exactly, but the direction may be either: out[1] greater than out[3]
    // means that the rows run downwards in GL.
    return std::abs(out[2] - out[0]) == s->width && std::abs(out[3] - out[1]) == s->height;
}

}  // namespace

// Draws a surface into the rectangle, fitted to its aspect if asked, as a plain pixel copy where
// that gives the same result. With resetStates the states that would disturb the draw are off
// during it and are put back at the end; without it the draw uses the states as they stand and
// leaves the recorded application rectangle alone.
void DrawApplicationSurface(int surface, int x, int y, int width, int height, bool keepAspect, bool resetStates)
{
    // Earlier batches must be drawn with the states they were queued under, before any of those
    // are switched off.
    Graphics::Flush();
    SSurface* s = GR_Surface_Get(surface);
    if (s == nullptr || s->textureId < 0 || s->width < 1 || s->height < 1) return;
    if (resetStates)
        for (int state : SURFACE_DRAW_STATES) Graphics::SetRenderState(state, 0);
    float place[4];
    SurfacePlace(s, x, y, width, height, keepAspect, place);
    float fx = place[0], fy = place[1], fw = place[2], fh = place[3];
    // A one-to-one draw gives the same pixels sampled nearest as filtered, and the software rasteriser
    // samples nearest at about two thirds of the cost over the whole window; the filter goes back after.
    bool nearest = resetStates && SurfaceDrawIsOneToOne(s, place);
    int magFilter = g_RenderStateManager.GetSamplerState(0, SAMPLER_MAGFILTER);
    int minFilter = g_RenderStateManager.GetSamplerState(0, SAMPLER_MINFILTER);
    if (nearest) {
        g_RenderStateManager.SetSamplerState(0, SAMPLER_MAGFILTER, 1);
        g_RenderStateManager.SetSamplerState(0, SAMPLER_MINFILTER, 1);
    }
    // Such a draw through the built-in program is a copy of the surface's pixels: the surface is copied into
    // the window as it stands, with the render states applied as the draw applies them.
    int copy[4];
    if (nearest && SurfaceCopyRectangle(s, place, copy)) {
        // The copy does not pass through the normal draw, which would apply pending states itself,
        // so they are applied here.
        g_RenderStateManager.Flush();
        // The copy may refuse; the ordinary stretched draw then takes its place, still with the
        // nearest filter.
        if (!CopyRenderTargetToWindow(GR_Texture_GetGLTexture(s->textureId), copy))
            GR_Surface_DrawStretched(surface, fx, fy, fw, fh, 0xFFFFFF, 1.0f);
    } else {
        GR_Surface_DrawStretched(surface, fx, fy, fw, fh, 0xFFFFFF, 1.0f);
    }
    // The quad must be submitted before the filters and states go back, or it would be drawn with
    // the restored ones.
    Graphics::Flush();
    if (nearest) {
        g_RenderStateManager.SetSamplerState(0, SAMPLER_MAGFILTER, magFilter);
        g_RenderStateManager.SetSamplerState(0, SAMPLER_MINFILTER, minFilter);
    }
    if (!resetStates) return;
    g_WindowSize.appLeft = Real_ToInt32(fx);
    g_WindowSize.appTop = 0;
    g_WindowSize.appRight = Real_ToInt32(fx + fw);
    g_WindowSize.appBottom = GR_Window_GetHeight();
    // The cache applies its values again: what was switched off here goes back to what it holds.
    for (int state : SURFACE_DRAW_STATES) Graphics::SetRenderState(state, g_RenderStateManager.AppliedRenderState(state));
}

void DrawRoom()
{
    // The section covers every drawing of the room, also the one that action_sleep asks for.
    ProfileScope scope(PROFILE_SECTION_DRAW_ROOM);
    TimingStack_Push(0xFF00FF00u, "DrawRoom");
    CRoom* room = Run_Room;
    int windowWidth = GR_Window_GetWidth(), windowHeight = GR_Window_GetHeight();
    // Done before the test for a room, so the surface is also created, resized or freed while no
    // room is current.
    bool active = PrepareApplicationSurface();
    SApplicationSurface& app = Run_ApplicationSurface;
    if (room == nullptr) {
        TimingStack_Pop();
        return;
    }

    GR_D3D_SetViewport(0, 0, windowWidth, windowHeight);
    GR_D3D_SetViewArea(0, 0, float(windowWidth), float(windowHeight), 0);
    Room_DrawState.portScaleX = Room_DrawState.portScaleY = 1.0f;

    const int32_t window[4] = {0, 0, windowWidth, windowHeight};
    // The window needs its own clear only when the room goes to the application surface; otherwise
    // the room is drawn straight into the window.
    bool clearFirst = room->clearwindow && active;
    bool cleared = PerformDrawEventAllClear(window, EVENT_DRAW, EVENT_DRAW_PRE, clearFirst);
    // When no instance answers the pre-draw event the clear is still owed, and it is made before
    // the post-draw events. When one did answer, a second clear would wipe out what it drew.
    bool clearLater = clearFirst && !cleared;

    bool pushed = active && GR_Surface_SetTarget(0, app.id);
    Room_UpdateViews();
    // The tile walk expects the largest depth first. Sorting comes after the pre-draw events,
    // which may have added tiles or changed their depths.
    room->SortTiles();

    if (room->enableviews) {
        DrawViews(room);
    } else {
        Run_ViewCurrent = 0;
        Room_DrawState.viewIndex = 0;
        Graphics::Flush();
        int width = active ? app.width : windowWidth, height = active ? app.height : windowHeight;
        // Without views the whole room is stretched over the whole target: a 640x480 room on a
        // 1280x960 surface is drawn at twice its size.
        GR_D3D_SetViewport(0, 0, width, height);
        GR_D3D_SetViewArea(0, 0, float(room->GetWidth()), float(room->GetHeight()), 0);
        int32_t rect[4];
        CurrentViewBounds(rect);
        DrawTheRoom(rect);
    }
    // Undone only if it was set above; otherwise this would take away a target that a script had
    // set.
    if (pushed) GR_Surface_ResetTarget();

    // Any target still set, in this frame's events or left over from the step, skips the rest of the frame;
    // the script's targets and view_current stay as they are, so the next frame reports again.
    if (GR_Surface_StackCount() > 0) {
        ShowErrorReport("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
        TimingStack_Pop();
        return;
    }

    // The post-draw events and the surface's draw run flat in window pixels, so 3-D mode is held
    // off until they are done.
    bool mode3D = g_GraphicsDisplay.mode3D;
    g_GraphicsDisplay.mode3D = false;
    GR_D3D_SetViewport(0, 0, windowWidth, windowHeight);
    GR_D3D_SetViewArea(0, 0, float(windowWidth), float(windowHeight), 0);
    float scaleX = Room_DrawState.portScaleX, scaleY = Room_DrawState.portScaleY;
    Room_DrawState.portScaleX = Room_DrawState.portScaleY = 1.0f;
    // Has to come before the post-draw events and the surface, which would otherwise be erased.
    if (clearLater) Draw_Clear(WindowColour());
    PerformDrawEventAll(window, EVENT_DRAW, EVENT_DRAW_POST);
    Room_DrawState.portScaleX = scaleX;
    Room_DrawState.portScaleY = scaleY;

    if (app.autoDraw && active)
        DrawApplicationSurface(app.id, 0, 0, windowWidth, windowHeight, g_GraphicsDisplay.keepAspectOption, true);

    // The room's real mode is back before Set3DMode switches it off for the GUI, and the saved
    // value is used again once the GUI and the cursor are drawn.
    g_GraphicsDisplay.mode3D = mode3D;
    // Saved here and written back after the last Set3DMode call, so the room's own choice outlasts
    // the GUI pass.
    bool perspective = g_GraphicsStateFlags.perspective;
    GR_D3D_Set3DMode(false);
    GR_D3D_SetDepth(0.0f);

    Room_DrawState.guiPass = true;
    Room_SetupGUIProjection();
    int32_t gui[4];
    CurrentViewBounds(gui);
    // The three GUI events share one set of bounds, read once after the projection is set up.
    PerformDrawEventAll(gui, EVENT_DRAW, EVENT_DRAW_GUI_BEGIN);
    PerformDrawEventAll(gui, EVENT_DRAW, EVENT_DRAW_GUI);
    PerformDrawEventAll(gui, EVENT_DRAW, EVENT_DRAW_GUI_END);
    Room_DrawState.guiPass = false;

    // Comes after the GUI events, so the cursor lies on top of everything.
    DrawCursor(windowWidth, windowHeight);
    Graphics::Flush();

    GR_D3D_Set3DMode(mode3D);
    g_GraphicsStateFlags.perspective = perspective;
    Run_ViewCurrent = 0;
    Room_DrawState.viewIndex = 0;
    TimingStack_Pop();
}

// ---------------------------------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------------------------------

void Room_UpdateViews()
{
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    if (!room->enableviews) {
        // With views off no mapping from an earlier frame may remain.
        for (int i = 0; i < ROOM_LAYERS; i++) GR_Window_ClearViewMapping(i);
        return;
    }
    for (int i = 0; i < ROOM_LAYERS; i++) {
        SRoomView* view = room->GetView(i);
        if (view == nullptr || !view->visible || view->object < 0) continue;
        CInstance* target = Command_FindInTarget(view->object, [](CInstance*) { return true; });
        if (target == nullptr) continue;
        target->GetBBox();
        float px = std::floor(target->i_x), py = std::floor(target->i_y);
        // Shifts the view just enough to keep the target inside the border. With start 0, size 640
        // and border 32, a target at 620 reaches 652 and moves the view to 12. A border of half
        // the view or more leaves no free zone, so the view is centred on the target.
        auto follow = [](float p, float border, float start, float size) {
            if (2.0f * border >= size) return p - size / 2.0f;
            if (p - border < start) return p - border;
            if (p + border > start + size) return p + border - size;
            return start;
        };
        float nx = follow(px, float(view->hborder), view->xview, view->wview);
        float ny = follow(py, float(view->vborder), view->yview, view->hview);
        // The far edge is checked last and wins when the view is larger than the room: room 320
        // and view 640 give -320.
        if (nx < 0) nx = 0;
        if (nx + view->wview > float(room->GetWidth())) nx = float(room->GetWidth()) - view->wview;
        if (ny < 0) ny = 0;
        if (ny + view->hview > float(room->GetHeight())) ny = float(room->GetHeight()) - view->hview;
        // Caps the movement per call: from 100 towards 120 at speed 4 the view reaches 104. Speed
        // 0 holds it still, and a negative speed sets no limit.
        auto limit = [](float n, float current, int speed) {
            if (speed < 0) return n;
            float s = float(speed);
            if (current > n && current - n > s) n = current - s;
            if (n > current && n - current > s) n = current + s;
            return n;
        };
        view->xview = limit(nx, view->xview, view->hspeed);
        view->yview = limit(ny, view->yview, view->vspeed);
    }
    // Start values beyond ordinary ports, so the first visible view replaces them. The result is
    // the box around the visible ports.
    float left = 999999.0f, right = -999999.0f, top = 999999.0f, bottom = -999999.0f;
    for (int i = 0; i < ROOM_LAYERS; i++) {
        GR_Window_ClearViewMapping(i);
        const SRoomView* v = room->GetView(i);
        if (v == nullptr || !v->visible) continue;
        GR_Window_SetViewMapping(i, float(v->xport), float(v->yport), float(v->wport), float(v->hport), v->xview,
                                 v->yview, v->wview, v->hview, v->angle, v->surface_id);
        left = std::min(left, float(v->xport));
        right = std::max(right, float(v->xport + v->wport));
        top = std::min(top, float(v->yport));
        bottom = std::max(bottom, float(v->yport + v->hport));
    }
    // The port box is spread over the application surface: ports from 0 to 640 on a surface 1280
    // wide give a scale of 2.
    Room_DrawState.portScaleX = float(Run_ApplicationSurface.width) / (right - left);
    Room_DrawState.portScaleY = float(Run_ApplicationSurface.height) / (bottom - top);
}

// Sets the back-buffer size that the room asks for: the furthest right and bottom edges of the
// visible ports, or the room's size without views. Two ports of width 640 at 0 and 640 give 1280.
// PrepareApplicationSurface falls back on this size when no other is saved.
void Room_UpdateWindowSize()
{
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    int width, height;
    if (room->enableviews) {
        // The smallest size with views on, which also holds when no view is visible.
        width = height = 8;
        for (int i = 0; i < ROOM_LAYERS; i++) {
            const SRoomView* v = room->GetView(i);
            if (v == nullptr || !v->visible) continue;
            // Ports set by a script or a saved game may be anything: the sum is taken wide and held in range.
            width = int(std::clamp<int64_t>(std::max<int64_t>(width, int64_t(v->xport) + v->wport), 8, INT32_MAX));
            height = int(std::clamp<int64_t>(std::max<int64_t>(height, int64_t(v->yport) + v->hport), 8, INT32_MAX));
        }
    } else {
        width = room->GetWidth();
        height = room->GetHeight();
    }
    GR_D3D_SetBackBufferSize(width, height);
}

// ---------------------------------------------------------------------------------------------------
// The GUI layer
// ---------------------------------------------------------------------------------------------------

void Room_ComputeGUIMatrices(float gui[16], float inverse[16], float* scaleX, float* scaleY, float* offsetX,
                             float* offsetY)
{
    // Builds the matrix from GUI coordinates to window-centred ones, and its counterpart from
    // window pixels to GUI coordinates. With a window 1280 wide, an application rectangle of 960
    // and a GUI width of 480, the scale is 2 and the offset -480, so GUI x 0 lands on pixel 160.
    Matrix_Identity(gui);
    Matrix_Identity(inverse);
    float windowWidth = float(GR_Window_GetWidth()), windowHeight = float(GR_Window_GetHeight());
    float gw = Display_GUISize.width != -1 ? float(Display_GUISize.width) : windowWidth;
    float gh = Display_GUISize.height != -1 ? float(Display_GUISize.height) : windowHeight;
    int left, top, right, bottom;
    GR_Window_GetApplicationPosition(&left, &top, &right, &bottom);
    float aw = float(right - left), ah = float(bottom - top);
    // Maximised, the GUI starts at the window's corner, moved by any offsets that are set, and
    // takes its scale from Room_GUI. Otherwise it is fitted to the application rectangle.
    if (Room_GUI.maximise) {
        *offsetX = -std::floor(windowWidth / 2.0f);
        *offsetY = -std::floor(windowHeight / 2.0f);
        if (Room_GUI.offsetX != GUI_OFFSET_UNSET) *offsetX += Room_GUI.offsetX;
        if (Room_GUI.offsetY != GUI_OFFSET_UNSET) *offsetY += Room_GUI.offsetY;
        *scaleX = Room_GUI.scaleX;
        *scaleY = Room_GUI.scaleY;
    } else {
        *scaleX = Display_GUISize.width == -1 ? 1.0f : aw / gw;
        *scaleY = Display_GUISize.height == -1 ? 1.0f : ah / gh;
        *offsetX = -std::floor(aw / 2.0f);
        *offsetY = -std::floor(ah / 2.0f);
    }
    gui[0] = *scaleX;
    gui[5] = *scaleY;
    gui[12] = *offsetX;
    gui[13] = *offsetY;
    gui[14] = 1.0f;
    inverse[0] = 1.0f / *scaleX;
    inverse[5] = 1.0f / *scaleY;
    // Half the window is added because the input counts from the window's corner, not its middle.
    // In the example above this is -(-480 + 640) / 2 = -80, so pixel 160 maps to 160 / 2 - 80 = 0.
    inverse[12] = -(*offsetX + windowWidth / 2.0f) / *scaleX;
    inverse[13] = -(*offsetY + windowHeight / 2.0f) / *scaleY;
    inverse[14] = -1.0f;
}

// Sets the GUI's view matrix, stores the inverse in Room_GUI and sets the view bounds to the part
// of the GUI plane that the window shows.
void Room_SetupGUIView()
{
    float gui[16], scaleX, scaleY, offsetX, offsetY;
    Room_ComputeGUIMatrices(gui, Room_GUI.inverse, &scaleX, &scaleY, &offsetX, &offsetY);
    GR_SetMatrix(MATRIX_VIEW, gui);
    float halfWidth = float(GR_Window_GetWidth()) / 2.0f, halfHeight = float(GR_Window_GetHeight()) / 2.0f;
    // The window's corners taken back through the scale and offset, rounded outwards so that
    // partly covered units are included. With scale 2 and offset -480 in a window 1280 wide, the
    // bounds run from -80 to 560.
    const int32_t rect[4] = {Real_ToInt32(std::floor((-halfWidth - offsetX) / scaleX)),
                             Real_ToInt32(std::floor((-halfHeight - offsetY) / scaleY)),
                             Real_ToInt32(std::ceil((halfWidth - offsetX) / scaleX)),
                             Real_ToInt32(std::ceil((halfHeight - offsetY) / scaleY))};
    SetViewBounds(rect);
}

void Room_SetupGUIProjection()
{
    int width = GR_Window_GetWidth();
    int height = GR_Window_GetHeight();
    GR_D3D_SetViewport(0, 0, width, height);
    float projection[16];
    // The sign of the height follows the current target's vertical direction. The depth range of 1
    // to 32000 takes in both the GUI matrix's 1 and the cursor's 16000.
    Matrix_Ortho(projection, float(width), -float(height) * float(TargetYSign), 1.0f, 32000.0f);
    GR_SetMatrix(MATRIX_PROJECTION, projection);
    Room_SetupGUIView();
}
