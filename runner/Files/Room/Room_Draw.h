// Room_Draw: the drawing of the current room each frame (views, backgrounds, tiles, instances and
// particle systems by depth, the draw events, the application surface, the GUI layer and the cursor),
// the views' following of their targets and the GUI layer's state and transforms.
#pragma once

#include <cstdint>

class CInstance;

struct SRoomDrawState {
    bool guiPass;                  // true while the GUI events draw
    bool applicationSurfaceInUse;  // application_surface_enable at the start of the room draw
    float portScaleX, portScaleY;  // application surface size over the span of all visible ports
    int viewIndex;                 // the view being drawn
};
extern SRoomDrawState Room_DrawState;

// The GUI layer's settings (display_set_gui_maximise; its size is Display_GUISize) and its inverse
// transform.
constexpr float GUI_OFFSET_UNSET = 2147483648.0f;
struct SRoomGUIState {
    bool maximise;
    float offsetX, offsetY;  // GUI_OFFSET_UNSET: not given
    float scaleX, scaleY;
    float inverse[16];  // window positions to GUI positions; zero until first computed
    int32_t mouseOriginX, mouseOriginY;
};
extern SRoomGUIState Room_GUI;

// Back to the start values, the GUI size among them (room initialisation).
void Room_ResetDrawState();

// Draws the current room for this frame.
void DrawRoom();
// Draws the room for one view into the current target; rect is the view-bounds rectangle.
void DrawTheRoom(const int32_t rect[4]);

// Set by the end-to-end test hook RUNNER_TEST_DRAW_CALLS: runs at the end of each drawing of the room
// (after the end-of-draw events, in room coordinates). Null otherwise.
extern void (*Room_TestDrawHook)();
// Runs the event for every visible live instance that has it, deepest first.
void PerformDrawEventAll(const int32_t rect[4], int type, int subtype);
// The same, clearing the target with the window colour just before the first event when clearFirst;
// whether it cleared.
bool PerformDrawEventAllClear(const int32_t rect[4], int type, int subtype, bool clearFirst);
// Puts the surface into the rectangle of the current target (letterboxed with keepAspect).
void DrawApplicationSurface(int surface, int x, int y, int width, int height, bool keepAspect, bool resetStates);
// The default drawing of an instance: its draw event when its object or an ancestor has one, else its
// sprite's frame at its image index, position, scale, angle, blend colour and alpha (nothing when the
// sprite does not exist). floorFrame takes the plain draw's frame as the floor of the image index, else
// as the image index truncated toward zero.
void DrawInstance(CInstance* inst, bool floorFrame);

// Views follow their targets; view mappings and the port scale are recorded.
void Room_UpdateViews();
// Asks for the screen size the current room needs.
void Room_UpdateWindowSize();
// The GUI view and its inverse.
void Room_ComputeGUIMatrices(float gui[16], float inverse[16], float* scaleX, float* scaleY, float* offsetX,
                             float* offsetY);
void Room_SetupGUIView();
// Viewport over the whole window, an orthographic projection of the window size, then the GUI view.
void Room_SetupGUIProjection();
