// Graphics_Window: the mapping between window, application surface, ports and room views (mouse positions
// and pointer placement), and the window properties of the graphics layer.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------------
// View mappings
// ---------------------------------------------------------------------------------------------------

constexpr int VIEW_MAPPING_SLOTS = 32;

// What the room drawer drew through one view this frame.
struct SViewMapping {
    uint8_t used;
    float viewX, viewY, viewWidth, viewHeight;  // room coordinates
    float portX, portY, portWidth, portHeight;  // application-surface pixels
    float angle;                                // degrees
    int32_t surfaceId;                          // -1 the screen
};

void GR_Window_Init();
void GR_Window_ClearAllViewMappings();
void GR_Window_SetViewMapping(int slot, float portX, float portY, float portWidth, float portHeight, float viewX,
                              float viewY, float viewWidth, float viewHeight, float angle, int surfaceId);
void GR_Window_ClearViewMapping(int slot);
// The slot's mapping, null outside 0..31.
const SViewMapping* GR_Window_GetViewMapping(int slot);
int GR_Window_ViewMappingCount();
// Where the application surface appears in the window (letterboxed when the game keeps its aspect).
void GR_Window_GetApplicationPosition(int* left, int* top, int* right, int* bottom);
// A window point (relative to the application position) through one slot into the room; the outputs are
// left alone when the slot is unused or its port has no size.
void GR_Window_WindowToRoom(int slot, int windowX, int windowY, int* roomX, int* roomY);
// A room point through one slot into application-surface pixels.
void GR_Window_RoomToWindow(int slot, float roomX, float roomY, int* x, int* y);
// A window point into the room through the on-screen views, the highest-numbered first.
void GR_Window_WindowToRoomViews(int windowX, int windowY, int* roomX, int* roomY);
void GR_Window_GetMouseRoom(int* x, int* y, int device);
int GR_Window_GetMouseRoomX(int device);
int GR_Window_GetMouseRoomY(int device);
int GR_Window_GetMouseX();
int GR_Window_GetMouseY();
int GR_Window_GetViewMouseX(int slot);
int GR_Window_GetViewMouseY(int slot);
void GR_Window_SetViewMouse(int slot, float roomX, float roomY);
void GR_Window_SetViewsMouse(float roomX, float roomY);

// ---------------------------------------------------------------------------------------------------
// Window properties
// ---------------------------------------------------------------------------------------------------

// Keeps a copy of the caption ("" for null) and sets it as the X11 window name; the X11 result.
bool GR_Window_SetCaption(const char* text);
// The caption text (null until a caption is first set).
const char* GR_Window_GetCaption();
// The size of what a frame draws into (640 x 480 until set).
int GR_Window_GetScreenWidth();
int GR_Window_GetScreenHeight();
void GR_Window_SetScreenSize(int width, int height);
// Window pixels to GUI-layer units (the GUI size, or the window's where it is negative).
void GR_Window_WindowToGUI(int x, int y, int* gx, int* gy);
// The GUI size that display_set_gui_size sets: the size of the GUI layer and the reference size of the
// virtual keys; -1 in either (its value until set) means the window's size there.
struct SGUISize {
    int32_t width;
    int32_t height;
};
extern SGUISize Display_GUISize;
// Moves and sizes the window: GR_Window_SetPosition, then GR_Window_SetSize.
void GR_Window_SetRectangle(int x, int y, int width, int height);
void GR_Window_SetColour(int colour);
int GR_Window_GetColour();
void GR_Window_SetMinWidth(int value);
void GR_Window_SetMaxWidth(int value);
void GR_Window_SetMinHeight(int value);
void GR_Window_SetMaxHeight(int value);
