// Graphics_Draw: the draw colour and alpha of the drawing layer and its 2-D primitives.
// Only the draw alpha that textured drawing reads is kept so far.
#include "Files/Graphics/Graphics_Draw.h"

bool Draw_CornerIdFlag = false;

namespace {

float s_DrawAlpha = 1.0f;

}  // namespace

void Draw_SetAlpha(float alpha)
{
    s_DrawAlpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
}

float Draw_GetAlpha()
{
    return s_DrawAlpha;
}
