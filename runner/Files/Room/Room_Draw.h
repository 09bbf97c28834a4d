// Room_Draw: the room drawer's state that the graphics layer reads, and its GUI projection.
// Only that state and the GUI projection are kept so far; the drawing of rooms arrives with the rooms.
#pragma once

struct SRoomDrawState {
    bool guiPass;                  // true while the GUI events draw
    bool applicationSurfaceInUse;  // application_surface_enable at the start of the room draw
    float portScaleX, portScaleY;  // application surface size over the span of all visible ports
    int viewIndex;                 // the view being drawn
};
extern SRoomDrawState Room_DrawState;

// Viewport over the whole window and an orthographic projection of the window size.
void Room_SetupGUIProjection();
