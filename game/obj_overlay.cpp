// obj_overlay: the title prompt, drawn in a 480 x 272 screen-space view.
#include "lib/GameSupport.h"

using namespace Game;

namespace {
constexpr double SCREEN_WIDTH = 480;
constexpr double SCREEN_HEIGHT = 272;
constexpr int TITLE_FONT = 0;
}  // namespace

void qvl_Object_obj_overlay_Draw_0(CInstance* self, CInstance* other)
{
    Call(self, other, BI_d3d_set_projection_ortho, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0});
    Draw_SetAlpha(1);
    Draw_SetColour(c_black);
    Draw_SetFont(TITLE_FONT);
    Call(self, other, BI_draw_text, {1, 1, "Press Enter to begin the game#Press L to log in to GameJolt"});
}
