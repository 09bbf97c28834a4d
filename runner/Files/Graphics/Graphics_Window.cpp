// Graphics_Window: the mapping between window, application surface, ports and room views (mouse positions
// and pointer placement), and the window properties of the graphics layer.
#include "Files/Graphics/Graphics_Window.h"

#include <cmath>
#include <cstring>

#include "Files/Base/MathConstants.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/Run_Global.h"
#include "Platform/MemoryManager.h"

// Converts points between window pixels, application-surface pixels and room coordinates, and
// keeps a few window properties. GR_Window_SetViewMapping fills a table of slots that the
// conversions read through UsedSlot, so a slot has no effect until it is mapped. From window to
// room, the application position is taken off first, then the point is scaled to surface pixels,
// placed in the port and carried into the view, turned back if the view is rotated. RoomToPort
// makes the opposite trip for pointer placement. Caption, colour, screen size and size limits are
// stored apart from the mappings.
SGUISize Display_GUISize = {-1, -1};

namespace {


SViewMapping s_Mappings[VIEW_MAPPING_SLOTS] = {};
// Equals the number of slots whose used flag is set; the functions that write the flag adjust it
// along with the slot.
int s_MappingCount = 0;

char* s_Caption = nullptr;
uint32_t s_WindowColour = 0xFF000000u;
int s_MinWidth = -1, s_MaxWidth = -1, s_MinHeight = -1, s_MaxHeight = -1;
int s_ScreenWidth = 640;
int s_ScreenHeight = 480;

const SViewMapping* UsedSlot(int slot)
{
    if (slot < 0 || slot >= VIEW_MAPPING_SLOTS || !s_Mappings[slot].used) return nullptr;
    return &s_Mappings[slot];
}

int Round(double value)
{
    return Real_ToInt32(std::round(value));
}

// Any angle between -1 and 1 degree counts as none.
bool Unrotated(float angle)
{
    return Real_ToInt32(angle) == 0;
}

// A room point in the slot's port, as floats.
void RoomToPort(const SViewMapping& m, float x, float y, double* px, double* py)
{
    // The callers rule out a view size of zero, which would divide here. With a view 320 wide at
    // 100 and a port 640 wide, room x 260 lies 640 * 160 / 320 = 320 into the port.
    double dx = m.portWidth * (x - m.viewX) / m.viewWidth;
    double dy = m.portHeight * (y - m.viewY) / m.viewHeight;
    if (Unrotated(m.angle)) {
        *px = m.portX + dx;
        *py = m.portY + dy;
        return;
    }
    // The turn is about the port's centre, so the offset is measured from there. At 90 degrees a
    // point 100 right of the centre lands 100 above it.
    dx -= m.portWidth / 2;
    dy -= m.portHeight / 2;
    double theta = m.angle * PI_DOUBLE / 180.0;
    *px = m.portX + m.portWidth / 2 + dx * std::cos(theta) + dy * std::sin(theta);
    *py = m.portY + m.portHeight / 2 - dx * std::sin(theta) + dy * std::cos(theta);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// View mappings
// ---------------------------------------------------------------------------------------------------

void GR_Window_Init()
{
    GR_Window_ClearAllViewMappings();
}

void GR_Window_ClearAllViewMappings()
{
    std::memset(s_Mappings, 0, sizeof s_Mappings);
    s_MappingCount = 0;
}

void GR_Window_SetViewMapping(int slot, float portX, float portY, float portWidth, float portHeight, float viewX,
                              float viewY, float viewWidth, float viewHeight, float angle, int surfaceId)
{
    if (slot < 0 || slot >= VIEW_MAPPING_SLOTS) return;
    SViewMapping& m = s_Mappings[slot];
    // Rewriting a used slot must not count it twice.
    if (!m.used) s_MappingCount++;
    m = SViewMapping{1, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, angle, surfaceId};
}

void GR_Window_ClearViewMapping(int slot)
{
    if (slot < 0 || slot >= VIEW_MAPPING_SLOTS) return;
    if (s_Mappings[slot].used) s_MappingCount--;
    // Only the flag is cleared; the old rectangles stay readable through GR_Window_GetViewMapping.
    s_Mappings[slot].used = 0;
}

// Also returns a slot that is free, so callers have to look at its used field.
const SViewMapping* GR_Window_GetViewMapping(int slot)
{
    return (slot >= 0 && slot < VIEW_MAPPING_SLOTS) ? &s_Mappings[slot] : nullptr;
}

int GR_Window_ViewMappingCount()
{
    return s_MappingCount;
}

void GR_Window_GetApplicationPosition(int* left, int* top, int* right, int* bottom)
{
    float ww = float(GR_Window_GetWidth());
    float wh = float(GR_Window_GetHeight());
    *left = *top = 0;
    *right = int(ww);
    *bottom = int(wh);
    if (!g_GraphicsDisplay.keepAspectOption || !Room_DrawState.applicationSurfaceInUse) return;
    float aw = float(g_ApplicationSurfaceWidth);
    float ah = float(g_ApplicationSurfaceHeight);
    if (aw <= 0 || ah <= 0) return;
    float aspect = aw / ah;
    // The surface's size comes from scripts: an extreme aspect must not leave the integer range.
    if (wh > ww / aspect) {
        // Bars above and below: an 800 x 600 window and a 640 x 360 surface give a height of 450,
        // top 75 and bottom 525.
        float sh = ww * (ah / aw);
        *top = Real_ToInt32((wh - sh) / 2);
        *right = int(ww);
        *bottom = Real_ToInt32(sh + float(*top));
    } else {
        float sw = wh * aspect;
        *left = Real_ToInt32((ww - sw) / 2);
        *right = Real_ToInt32(sw + float(*left));
        *bottom = int(wh);
    }
}

void GR_Window_WindowToRoom(int slot, int windowX, int windowY, int* roomX, int* roomY)
{
    const SViewMapping* m = UsedSlot(slot);
    if (m == nullptr || m->portWidth == 0 || m->portHeight == 0) return;
    int left, top, right, bottom;
    GR_Window_GetApplicationPosition(&left, &top, &right, &bottom);
    // Surface pixels per window pixel. The bars on both sides are equal, so twice the offset comes
    // off: a window 600 high with top 75 shows 450 pixels of surface, and a surface 360 high gives
    // sy 0.8.
    float sx = float(g_ApplicationSurfaceWidth) / float(GR_Window_GetWidth() - 2 * left);
    float sy = float(g_ApplicationSurfaceHeight) / float(GR_Window_GetHeight() - 2 * top);
    // Both terms are cut to whole pixels before the subtraction, so a port starting at 10.7 counts
    // from 10.
    float px = std::trunc(windowX * (sx / Room_DrawState.portScaleX)) - std::trunc(m->portX);
    float py = std::trunc(windowY * (sy / Room_DrawState.portScaleY)) - std::trunc(m->portY);
    double dx = double(m->viewWidth) * px / m->portWidth;
    double dy = double(m->viewHeight) * py / m->portHeight;
    if (Unrotated(m->angle)) {
        *roomX = Round(m->viewX + dx);
        *roomY = Round(m->viewY + dy);
        return;
    }
    dx -= m->viewWidth / 2.0;
    dy -= m->viewHeight / 2.0;
    // The negated angle undoes the turn of RoomToPort: at 90 degrees an offset of (0, -100) comes
    // back as (100, 0).
    double theta = -m->angle * PI_DOUBLE / 180.0;
    *roomX = Round(m->viewX + m->viewWidth / 2.0 + dx * std::cos(theta) + dy * std::sin(theta));
    *roomY = Round(m->viewY + m->viewHeight / 2.0 - dx * std::sin(theta) + dy * std::cos(theta));
}

// The rounded room point is written first and stays as the answer for a slot that is unused or
// whose view has no size.
void GR_Window_RoomToWindow(int slot, float roomX, float roomY, int* x, int* y)
{
    *x = Round(roomX);
    *y = Round(roomY);
    const SViewMapping* m = UsedSlot(slot);
    if (m == nullptr || m->viewWidth == 0 || m->viewHeight == 0) return;
    double px, py;
    RoomToPort(*m, roomX, roomY, &px, &py);
    *x = Round(px);
    *y = Round(py);
}

// Stops at the first view that contains the converted point. If none does, the result of the last
// view converted stands. The outputs should hold a value on entry: GR_Window_WindowToRoom leaves
// them alone for a port without size, and they are read right after it.
void GR_Window_WindowToRoomViews(int windowX, int windowY, int* roomX, int* roomY)
{
    int left, top, right, bottom;
    GR_Window_GetApplicationPosition(&left, &top, &right, &bottom);
    windowX -= left;
    windowY -= top;
    bool mapped = false;
    if (Run_Room != nullptr) {
        for (int slot = VIEW_MAPPING_SLOTS - 1; slot >= 0; slot--) {
            const SViewMapping* m = UsedSlot(slot);
            const SRoomView* view = Run_Room->GetView(slot);
            if (m == nullptr || view == nullptr || !view->visible || view->surface_id != -1) continue;
            mapped = true;
            GR_Window_WindowToRoom(slot, windowX, windowY, roomX, roomY);
            // The far edges are outside: a view 320 wide at 0 takes 319 but not 320. A rotated
            // view is tested by its unrotated rectangle.
            if (m->viewX <= *roomX && *roomX < m->viewX + m->viewWidth && m->viewY <= *roomY &&
                *roomY < m->viewY + m->viewHeight)
                return;
        }
    }
    if (mapped) return;
    // No view took part, so the room is stretched over the application area: a room 1280 wide in a
    // window 640 wide without bars turns x 100 into 200. Without a room the scale stays 1.
    float sx = 1.0f, sy = 1.0f;
    if (Run_Room != nullptr) {
        sx = float(Run_Room->GetWidth()) / float(GR_Window_GetWidth() - 2 * left);
        sy = float(Run_Room->GetHeight()) / float(GR_Window_GetHeight() - 2 * top);
    }
    *roomX = Real_ToInt32(windowX * sx);
    *roomY = Real_ToInt32(windowY * sy);
}

void GR_Window_GetMouseRoom(int* x, int* y, int device)
{
    if (device < 0 || device >= IO_DEVICE_COUNT) {
        *x = *y = 0;
        return;
    }
    const SIOPoint& p = IO_PointerPositions[device];
    // Without a room the raw window position is the answer, with the application offset left in.
    if (Run_Room == nullptr) {
        *x = p.x;
        *y = p.y;
        return;
    }
    GR_Window_WindowToRoomViews(p.x, p.y, x, y);
}

int GR_Window_GetMouseRoomX(int device)
{
    int x = 0, y = 0;
    GR_Window_GetMouseRoom(&x, &y, device);
    return x;
}

int GR_Window_GetMouseRoomY(int device)
{
    int x = 0, y = 0;
    GR_Window_GetMouseRoom(&x, &y, device);
    return y;
}

int GR_Window_GetMouseX()
{
    return IO_PointerPositions[0].x;
}

int GR_Window_GetMouseY()
{
    return IO_PointerPositions[0].y;
}

// A slot that is unused or has no port answers the window position relative to the application surface.
int GR_Window_GetViewMouseX(int slot)
{
    int left, top, right, bottom;
    GR_Window_GetApplicationPosition(&left, &top, &right, &bottom);
    // x and y go in by value and come back through the pointers, so a slot that cannot convert
    // leaves the window position in them.
    int x = IO_PointerPositions[0].x - left, y = IO_PointerPositions[0].y - top;
    GR_Window_WindowToRoom(slot, x, y, &x, &y);
    return x;
}

int GR_Window_GetViewMouseY(int slot)
{
    int left, top, right, bottom;
    GR_Window_GetApplicationPosition(&left, &top, &right, &bottom);
    int x = IO_PointerPositions[0].x - left, y = IO_PointerPositions[0].y - top;
    GR_Window_WindowToRoom(slot, x, y, &x, &y);
    return y;
}

void GR_Window_SetViewMouse(int slot, float roomX, float roomY)
{
    const SViewMapping* m = UsedSlot(slot);
    if (m == nullptr || m->viewWidth == 0 || m->viewHeight == 0) return;
    double px, py;
    RoomToPort(*m, roomX, roomY, &px, &py);
    GR_Window_SetMousePosition(Real_ToInt32(px), Real_ToInt32(py));
}

// Only the lowest used slot can place the pointer; the search ends there even if that slot's view
// has no size.
void GR_Window_SetViewsMouse(float roomX, float roomY)
{
    for (int slot = 0; slot < VIEW_MAPPING_SLOTS; slot++) {
        if (UsedSlot(slot) != nullptr) {
            GR_Window_SetViewMouse(slot, roomX, roomY);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Window properties
// ---------------------------------------------------------------------------------------------------

bool GR_Window_SetCaption(const char* text)
{
    if (text == nullptr) text = "";
    MemoryManager::Free(s_Caption);
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    s_Caption = static_cast<char*>(MemoryManager::Alloc(length + 1, "Files/Graphics/Graphics_Window.cpp", 730, false));
    std::memcpy(s_Caption, text, length + 1);
    return GR_Window_ApplyCaption();
}

// The pointer lasts until the next GR_Window_SetCaption, which frees the text.
const char* GR_Window_GetCaption()
{
    return s_Caption;
}

int GR_Window_GetScreenWidth()
{
    return s_ScreenWidth;
}

int GR_Window_GetScreenHeight()
{
    return s_ScreenHeight;
}

void GR_Window_SetScreenSize(int width, int height)
{
    s_ScreenWidth = width;
    s_ScreenHeight = height;
}

void GR_Window_SetRectangle(int x, int y, int width, int height)
{
    GR_Window_SetPosition(x, y);
    GR_Window_SetSize(width, height);
}

void GR_Window_SetColour(int colour)
{
    // The top byte is forced to opaque here and masked off again by GR_Window_GetColour.
    s_WindowColour = 0xFF000000u | static_cast<uint32_t>(colour);
}

void GR_Window_WindowToGUI(int x, int y, int* gx, int* gy)
{
    // 64-bit values keep the products below from overflowing. A GUI 320 wide in a window 1280 wide
    // turns x 640 into 160; a window size of zero answers 0.
    int64_t windowWidth = GR_Window_GetWidth(), windowHeight = GR_Window_GetHeight();
    int64_t gw = Display_GUISize.width >= 0 ? Display_GUISize.width : windowWidth;
    int64_t gh = Display_GUISize.height >= 0 ? Display_GUISize.height : windowHeight;
    *gx = windowWidth != 0 ? int(gw * x / windowWidth) : 0;
    *gy = windowHeight != 0 ? int(gh * y / windowHeight) : 0;
}

int GR_Window_GetColour()
{
    return static_cast<int>(s_WindowColour & 0xFFFFFFu);
}

// The size limits are kept; the window layer's size-hint update does nothing in this build.
void GR_Window_SetMinWidth(int value)
{
    s_MinWidth = value;
}

void GR_Window_SetMaxWidth(int value)
{
    s_MaxWidth = value;
}

void GR_Window_SetMinHeight(int value)
{
    s_MinHeight = value;
}

void GR_Window_SetMaxHeight(int value)
{
    s_MaxHeight = value;
}
