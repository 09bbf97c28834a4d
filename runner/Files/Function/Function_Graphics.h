// Function_Graphics: the graphics builtin group: text, sprite drawing, draw colour and alpha, display and
// window queries, and the direct entries that compiled game code calls with native arguments.
#pragma once

#include <cstdint>

class CInstance;
struct Value;

// Registers the graphics group in its fixed order.
void InitGraphicFunctions();

// Texture builtins (Function_Texture.cpp), registered by InitGraphicFunctions.
void F_SpriteGetTexture(Value* result, CInstance* self, CInstance* other, int argc, Value* args);
void F_BackgroundGetTexture(Value* result, CInstance* self, CInstance* other, int argc, Value* args);

// Direct entries for compiled code.
void Draw_SetFont(int font);
void Draw_SpriteExt(CInstance* self, int sprite, int frame, float x, float y, float xscale, float yscale,
                    float angle, int colour, float alpha);
