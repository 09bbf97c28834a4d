// obj_overlay: the title prompt, drawn in a 480 x 272 screen-space view.
#include "lib/GameSupport.h"

using namespace Game;

namespace {
constexpr double ScreenWidth = 480;
constexpr double ScreenHeight = 272;
constexpr int TitleFont = 0;
}  // namespace

void qvl_Object_obj_overlay_Draw_0(CInstance* self, CInstance* other)
{
    Call(self, other, BI_d3d_set_projection_ortho, {0, 0, ScreenWidth, ScreenHeight, 0});
    Draw_SetAlpha(1);
    Draw_SetColour(c_black);
    Draw_SetFont(TitleFont);
    Call(self, other, BI_draw_text, {1, 1, "Press Enter to begin the game#Press L to log in to GameJolt"});
}
