// Function_Graphics: the graphics builtin group: text, sprite drawing, draw colour and alpha, display and
// window queries, and the direct entries that compiled game code calls with native arguments.
#include "Files/Function/Function_Graphics.h"

#include <cmath>
#include <cstdio>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics_API/Graphics_ScreenM.h"
#include "Files/Graphics_API/Graphics_WindowM.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Argument conversions: numeric arguments are read as reals without looking at their kind.
// ---------------------------------------------------------------------------------------------------

namespace {

// A double into 32 bits; NaN and values out of range give 0.
inline int ToInt(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return static_cast<int>(d);
}

inline float F(const Value* a, int i) { return static_cast<float>(a[i].real); }
inline int Trunc(const Value* a, int i) { return ToInt(std::trunc(a[i].real)); }
inline int Nearest(const Value* a, int i) { return ToInt(std::nearbyint(a[i].real)); }
inline int FNearest(const Value* a, int i) { return ToInt(std::nearbyint(static_cast<double>(F(a, i)))); }
inline int FFloor(const Value* a, int i) { return ToInt(std::floor(static_cast<double>(F(a, i)))); }
// Truncation into an unsigned word: reals from 2^31 up keep their high bit.
inline uint32_t Unsigned(const Value* a, int i)
{
    double d = std::trunc(a[i].real);
    if (!(d > -4294967296.0 && d < 4294967296.0)) return 0;
    return d < 0 ? static_cast<uint32_t>(static_cast<int64_t>(d)) : static_cast<uint32_t>(d);
}

// The text of a value as drawn: strings unchanged, anything else in the text form of `string`.
// Owned is set when the caller must free the returned text.
const char* TextArg(const Value* v, bool* owned)
{
    if (v->kind == VALUE_STRING) {
        *owned = false;
        return v->str != nullptr ? v->str : "";
    }
    *owned = true;
    return String_FromValue(v);
}

// The sprite and frame of a sprite builtin: sprite truncated, frame floored in single precision; a
// negative frame becomes the caller's image index. Null after reporting a missing sprite.
CSprite* SpriteArgs(CInstance* self, const Value* a, int* frame)
{
    int sprite = Trunc(a, 0);
    *frame = FFloor(a, 1);
    if (*frame < 0 && self != nullptr) *frame = static_cast<int>(std::floor(self->i_imageindex));
    if (!Sprite_Exists(sprite)) {
        ShowErrorReport("Trying to draw non-existing sprite.", false);
        return nullptr;
    }
    return Sprite_Get(sprite);
}

// ---------------------------------------------------------------------------------------------------
// Display and window
// ---------------------------------------------------------------------------------------------------

void F_DisplayGetWidth(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, Display_GetWidth());
}

void F_DisplayGetHeight(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, Display_GetHeight());
}

void F_DisplayMouseGetX(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, Display_GetMouseX());
}

void F_DisplayMouseGetY(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, Display_GetMouseY());
}

void F_DisplayReset(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, 0.0);
    // The anti-aliasing level has no effect on this back end.
    Display_SetVSync(Trunc(a, 1) > 0);
    Run_DisplayResetRequest = 1;
}

void F_WindowGetWidth(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, GR_Window_GetWidth());
}

void F_WindowGetHeight(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, GR_Window_GetHeight());
}

void F_WindowMouseGetX(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, GR_Window_GetMouseX());
}

void F_WindowMouseGetY(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, GR_Window_GetMouseY());
}

void F_WindowMouseSet(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_Window_SetMousePosition(Nearest(a, 0), Nearest(a, 1));
}

// ---------------------------------------------------------------------------------------------------
// Draw colour and alpha
// ---------------------------------------------------------------------------------------------------

void F_DrawSetColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_SetColour(static_cast<int>(Unsigned(a, 0) & 0xFFFFFFu));
}

void F_DrawSetAlpha(Value*, CInstance*, CInstance*, int, Value* a) { Draw_SetAlpha(F(a, 0)); }

void F_DrawGetColour(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, Draw_GetColour() & 0xFFFFFFu);
}

void F_DrawGetAlpha(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, static_cast<float>(Draw_GetAlphaByte()) / 255.0f);
}

// r + g x 256 + b x 65536 without clamping.
void F_MakeColourRGB(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, static_cast<double>(Trunc(a, 0)) + Trunc(a, 1) * 256.0 + Trunc(a, 2) * 65536.0);
}

// The components are integer remainders, so a negative colour gives negative parts.
void F_ColourGetRed(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, Nearest(a, 0) % 256);
}
void F_ColourGetGreen(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, (Nearest(a, 0) / 256) % 256);
}
void F_ColourGetBlue(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, (Nearest(a, 0) / 65536) % 256);
}

// ---------------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------------

void F_DrawSetFont(Value*, CInstance*, CInstance*, int, Value* a) { GR_Text_SetFont(FFloor(a, 0)); }
void F_DrawSetHAlign(Value*, CInstance*, CInstance*, int, Value* a) { GR_Text_SetHAlign(FFloor(a, 0)); }
void F_DrawSetVAlign(Value*, CInstance*, CInstance*, int, Value* a) { GR_Text_SetVAlign(FFloor(a, 0)); }

// The text argument of a drawing builtin, freed with the holder when it was made for the call.
struct SText {
    bool owned = false;
    const char* text;
    explicit SText(const Value* v) : text(TextArg(v, &owned)) {}
    ~SText()
    {
        if (owned) MemoryManager::Free(const_cast<char*>(text));
    }
    SText(const SText&) = delete;
    SText& operator=(const SText&) = delete;
};

// Measurements need a string; anything else is reported and measures -1.
void Measure(Value* result, const Value* a, int sep, int width, bool height)
{
    Value_SetReal(result, -1.0);
    if (a[0].kind != VALUE_STRING) {
        ShowErrorReport(height ? "string_height: parameter is not a string!"
                               : "string_width: parameter is not a string!",
                        false);
        return;
    }
    const char* text = a[0].str != nullptr ? a[0].str : "";
    Value_SetReal(result, height ? GR_Text_StringHeight(text, sep, width) : GR_Text_StringWidth(text, sep, width));
}

void F_StringWidth(Value* r, CInstance*, CInstance*, int, Value* a) { Measure(r, a, -1, -1, false); }
void F_StringHeight(Value* r, CInstance*, CInstance*, int, Value* a) { Measure(r, a, -1, -1, true); }
void F_StringWidthExt(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Measure(r, a, FNearest(a, 1), FNearest(a, 2), false);
}
void F_StringHeightExt(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Measure(r, a, FNearest(a, 1), FNearest(a, 2), true);
}

void F_DrawText(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    GR_Text_Draw(F(a, 0), F(a, 1), t.text, -1, -1);
}

void F_DrawTextExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    GR_Text_Draw(F(a, 0), F(a, 1), t.text, FNearest(a, 3), FNearest(a, 4));
}

void F_DrawTextTransformed(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    GR_Text_DrawTransformed(F(a, 0), F(a, 1), t.text, -1, -1, F(a, 3), F(a, 4), F(a, 5));
}

void F_DrawTextExtTransformed(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    GR_Text_DrawTransformed(F(a, 0), F(a, 1), t.text, FNearest(a, 3), FNearest(a, 4), F(a, 5), F(a, 6), F(a, 7));
}

void F_DrawTextColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    GR_Text_DrawColour(F(a, 0), F(a, 1), t.text, -1, -1, Nearest(a, 3), Nearest(a, 4), Nearest(a, 5), Nearest(a, 6),
                       F(a, 7));
}

void F_DrawTextTransformedColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    GR_Text_DrawTransformedColour(F(a, 0), F(a, 1), t.text, -1, -1, F(a, 3), F(a, 4), F(a, 5), Nearest(a, 6),
                                  Nearest(a, 7), Nearest(a, 8), Nearest(a, 9), F(a, 10));
}

void F_DrawTextExtColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    GR_Text_DrawColour(F(a, 0), F(a, 1), t.text, FNearest(a, 3), FNearest(a, 4), Nearest(a, 5), Nearest(a, 6),
                       Nearest(a, 7), Nearest(a, 8), F(a, 9));
}

void F_DrawTextExtTransformedColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    GR_Text_DrawTransformedColour(F(a, 0), F(a, 1), t.text, FNearest(a, 3), FNearest(a, 4), F(a, 5), F(a, 6),
                                  F(a, 7), Nearest(a, 8), Nearest(a, 9), Nearest(a, 10), Nearest(a, 11), F(a, 12));
}

// ---------------------------------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------------------------------

void F_DrawSprite(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = SpriteArgs(self, a, &frame);
    if (sprite != nullptr) sprite->DrawSimple(frame, F(a, 2), F(a, 3));
}

void F_DrawSpriteExt(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = SpriteArgs(self, a, &frame);
    if (sprite != nullptr)
        sprite->Draw(frame, F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), static_cast<uint32_t>(Nearest(a, 7)),
                     F(a, 8));
}

void F_DrawSpriteStretched(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = SpriteArgs(self, a, &frame);
    if (sprite != nullptr) sprite->DrawStretched(frame, F(a, 2), F(a, 3), F(a, 4), F(a, 5), 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSpriteStretchedExt(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = SpriteArgs(self, a, &frame);
    if (sprite != nullptr)
        sprite->DrawStretched(frame, F(a, 2), F(a, 3), F(a, 4), F(a, 5), static_cast<uint32_t>(Nearest(a, 6)),
                              F(a, 7));
}

// The sprite of a builtin that draws bitmap frames only; vector and skeleton sprites are refused by name.
CSprite* BitmapSpriteArgs(CInstance* self, const Value* a, int* frame, const char* builtin)
{
    CSprite* sprite = SpriteArgs(self, a, frame);
    if (sprite == nullptr || (sprite->GetKind() != 1 && sprite->GetKind() != 2)) return sprite;
    char message[128];
    snprintf(message, sizeof message, "%s: not supported for %s", builtin,
             sprite->GetKind() == 1 ? "vector sprites" : "skeleton based sprites");
    ShowErrorReport(message, false);
    return nullptr;
}

void F_DrawSpritePart(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = BitmapSpriteArgs(self, a, &frame, "draw_sprite_part");
    if (sprite != nullptr)
        sprite->DrawPart(frame, F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), 1, 1, 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSpritePartExt(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = BitmapSpriteArgs(self, a, &frame, "draw_sprite_part_ext");
    if (sprite != nullptr)
        sprite->DrawPart(frame, F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8), F(a, 9),
                         static_cast<uint32_t>(Nearest(a, 10)), F(a, 11));
}

void F_DrawSpriteGeneral(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = BitmapSpriteArgs(self, a, &frame, "draw_sprite_general");
    if (sprite != nullptr)
        sprite->DrawGeneral(frame, F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8), F(a, 9), F(a, 10),
                            static_cast<uint32_t>(Nearest(a, 11)), static_cast<uint32_t>(Nearest(a, 12)),
                            static_cast<uint32_t>(Nearest(a, 13)), static_cast<uint32_t>(Nearest(a, 14)), F(a, 15));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Direct entries
// ---------------------------------------------------------------------------------------------------

void Draw_SetFont(int font)
{
    GR_Text_SetFont(font);
}

void Draw_SpriteExt(CInstance* self, int sprite, int frame, float x, float y, float xscale, float yscale,
                    float angle, int colour, float alpha)
{
    if (frame < 0 && self != nullptr) frame = static_cast<int>(self->i_imageindex);
    // A sprite that does not exist draws nothing.
    CSprite* s = Sprite_Exists(sprite) ? Sprite_Get(sprite) : nullptr;
    if (s != nullptr) s->Draw(frame, x, y, xscale, yscale, angle, static_cast<uint32_t>(colour), alpha);
}

// ---------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------

// The names of the group that exist so far, in the group's fixed order; a "colour" name follows its
// "color" twin.
void InitGraphicFunctions()
{
    Builtin_Add("display_get_width", F_DisplayGetWidth, 0);
    Builtin_Add("display_get_height", F_DisplayGetHeight, 0);
    Builtin_Add("display_reset", F_DisplayReset, 2);
    Builtin_Add("display_mouse_get_x", F_DisplayMouseGetX, 0);
    Builtin_Add("display_mouse_get_y", F_DisplayMouseGetY, 0);
    Builtin_Add("window_get_width", F_WindowGetWidth, 0);
    Builtin_Add("window_get_height", F_WindowGetHeight, 0);
    Builtin_Add("window_mouse_get_x", F_WindowMouseGetX, 0);
    Builtin_Add("window_mouse_get_y", F_WindowMouseGetY, 0);
    Builtin_Add("window_mouse_set", F_WindowMouseSet, 2);
    Builtin_Add("draw_set_color", F_DrawSetColour, 1);
    Builtin_Add("draw_set_colour", F_DrawSetColour, 1);
    Builtin_Add("draw_set_alpha", F_DrawSetAlpha, 1);
    Builtin_Add("draw_get_color", F_DrawGetColour, 0);
    Builtin_Add("draw_get_colour", F_DrawGetColour, 0);
    Builtin_Add("draw_get_alpha", F_DrawGetAlpha, 0);
    Builtin_Add("make_color", F_MakeColourRGB, 3);
    Builtin_Add("make_colour", F_MakeColourRGB, 3);
    Builtin_Add("make_color_rgb", F_MakeColourRGB, 3);
    Builtin_Add("make_colour_rgb", F_MakeColourRGB, 3);
    Builtin_Add("color_get_red", F_ColourGetRed, 1);
    Builtin_Add("colour_get_red", F_ColourGetRed, 1);
    Builtin_Add("color_get_green", F_ColourGetGreen, 1);
    Builtin_Add("colour_get_green", F_ColourGetGreen, 1);
    Builtin_Add("color_get_blue", F_ColourGetBlue, 1);
    Builtin_Add("colour_get_blue", F_ColourGetBlue, 1);
    Builtin_Add("sprite_get_texture", F_SpriteGetTexture, 2);
    Builtin_Add("background_get_texture", F_BackgroundGetTexture, 1);
    Builtin_Add("draw_set_font", F_DrawSetFont, 1);
    Builtin_Add("draw_set_halign", F_DrawSetHAlign, 1);
    Builtin_Add("draw_set_valign", F_DrawSetVAlign, 1);
    Builtin_Add("string_width", F_StringWidth, 1);
    Builtin_Add("string_height", F_StringHeight, 1);
    Builtin_Add("string_width_ext", F_StringWidthExt, 3);
    Builtin_Add("string_height_ext", F_StringHeightExt, 3);
    Builtin_Add("draw_text", F_DrawText, 3);
    Builtin_Add("draw_text_ext", F_DrawTextExt, 5);
    Builtin_Add("draw_text_transformed", F_DrawTextTransformed, 6);
    Builtin_Add("draw_text_ext_transformed", F_DrawTextExtTransformed, 8);
    Builtin_Add("draw_text_color", F_DrawTextColour, 8);
    Builtin_Add("draw_text_colour", F_DrawTextColour, 8);
    Builtin_Add("draw_text_transformed_color", F_DrawTextTransformedColour, 11);
    Builtin_Add("draw_text_transformed_colour", F_DrawTextTransformedColour, 11);
    Builtin_Add("draw_text_ext_color", F_DrawTextExtColour, 10);
    Builtin_Add("draw_text_ext_colour", F_DrawTextExtColour, 10);
    Builtin_Add("draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13);
    Builtin_Add("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13);
    Builtin_Add("draw_sprite", F_DrawSprite, 4);
    Builtin_Add("draw_sprite_ext", F_DrawSpriteExt, 9);
    Builtin_Add("draw_sprite_stretched", F_DrawSpriteStretched, 6);
    Builtin_Add("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8);
    Builtin_Add("draw_sprite_part", F_DrawSpritePart, 8);
    Builtin_Add("draw_sprite_part_ext", F_DrawSpritePartExt, 12);
    Builtin_Add("draw_sprite_general", F_DrawSpriteGeneral, 16);
}
