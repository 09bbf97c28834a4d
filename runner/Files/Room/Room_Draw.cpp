// Room_Draw: the room drawer's state that the graphics layer reads, and its GUI projection.
// Only that state and the GUI projection are kept so far; the drawing of rooms arrives with the rooms.
#include "Files/Room/Room_Draw.h"

#include "Files/Base/Matrix.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"

SRoomDrawState Room_DrawState = {false, false, 1.0f, 1.0f, 0};

void Room_SetupGUIProjection()
{
    int width = GR_Window_GetWidth();
    int height = GR_Window_GetHeight();
    GR_D3D_SetViewport(0, 0, width, height);
    float projection[16];
    Matrix_Ortho(projection, float(width), float(height * TargetYSign), 1.0f, 32000.0f);
    GR_SetMatrix(MATRIX_PROJECTION, projection);
}
