// Function_Graphics: the graphics builtin group's registrar, and the direct entries through which compiled
// game code draws text and sprites and sets draw state with native arguments.
#pragma once

#include "Files/Code/Code_GameLink.h"

#include <cstdint>

class CInstance;
struct Value;

// Registers the graphics group in its fixed order.
void InitGraphicFunctions();

// Texture builtins (Function_Texture.cpp), registered by InitGraphicFunctions.
void F_SpriteGetTexture(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_BackgroundGetTexture(Value* result, CInstance* self, CInstance* other, int argc, Value* args);

// Direct entries for compiled code. The text entries draw a private copy of the text.
// Draw_SetFont: a direct entry declared in Code_GameLink.h.
void Draw_SetHAlign(int align);
void Draw_SetVAlign(int align);
void Draw_Text(float x, float y, const char* text);
void Draw_TextTransformed(float x, float y, const char* text, float xscale, float yscale, float angle);
void Draw_TextColour(float x, float y, const char* text, int c1, int c2, int c3, int c4, float alpha);
void Draw_TextTransformedColour(float x, float y, const char* text, float xscale, float yscale, float angle, int c1,
                                int c2, int c3, int c4, float alpha);
void Draw_TextExtColour(float x, float y, const char* text, int sep, int width, int c1, int c2, int c3, int c4,
                        float alpha);
void Draw_TextExtTransformedColour(float x, float y, const char* text, int sep, int width, float xscale, float yscale,
                                   float angle, int c1, int c2, int c3, int c4, float alpha);
// Draw_SpriteExt: a direct entry declared in Code_GameLink.h.
// Draws the instance's own sprite with its image fields (draw_self).
void Draw_Self(CInstance* self);
int Make_ColourRGB(int r, int g, int b);
void Draw_SetBlendMode(int mode);
