// Graphics_Draw: the draw colour and alpha of the drawing layer and its 2-D primitives.
// Only the draw alpha that textured drawing reads is kept so far.
#pragma once

void Draw_SetAlpha(float alpha);
// The draw alpha as a float 0..1 (1 at start).
float Draw_GetAlpha();

// Set by shader_enable_corner_id: textured draws put corner numbers into bits 0 and 16 of their colours.
extern bool Draw_CornerIdFlag;
