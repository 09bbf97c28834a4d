// Function_Graphics: the graphics builtin group's text, sprite and background, colour and draw-state
// builtins, the direct entries that compiled game code calls with native arguments, and the registrar
// that enters the whole group in its fixed order.
#include "Files/Function/Function_Graphics.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Colour.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_GraphicsArgs.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Global.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {


// The text of a value as drawn: strings unchanged, anything else in the text form of `string`.
// Owned is set when the caller must free the returned text.
const char* TextArg(const Value* v, bool* owned)
{
    if (v->kind == VALUE_STRING) {
        *owned = false;
        // A string value with a null pointer is drawn as the empty literal, which must not be
        // freed, so it counts as not owned.
        return v->str != nullptr ? v->str : "";
    }
    *owned = true;
    return String_FromValue(v);
}

// The sprite and frame of a sprite builtin: sprite truncated, frame floored in single precision; a
// negative frame becomes the caller's image index. Null after reporting a missing sprite.
CSprite* SpriteArgs(CInstance* self, const Value* a, int* frame)
{
    // The two conversions differ: sprite 2.7 selects sprite 2, while frame -0.5 floors to -1 and
    // so counts as negative in the test below.
    int sprite = Arg_Trunc(a, 0);
    *frame = Arg_SingleFloor(a, 1);
    // The image index is floored too, so -1 on an instance at 2.7 draws frame 2. Without an
    // instance the negative frame is passed on unchanged.
    if (*frame < 0 && self != nullptr) *frame = static_cast<int>(std::floor(self->i_imageindex));
    if (!Sprite_Exists(sprite)) {
        ShowErrorReport("Trying to draw non-existing sprite.", false);
        return nullptr;
    }
    return Sprite_Get(sprite);
}

// ---------------------------------------------------------------------------------------------------
// Draw colour and alpha
// ---------------------------------------------------------------------------------------------------

void F_DrawSetColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Only the low 24 bits are kept, so 0xFF0000FF sets the colour 0x0000FF.
    Draw_SetColour(static_cast<int>(Arg_Unsigned(a, 0) & 0xFFFFFFu));
}

void F_DrawSetAlpha(Value*, CInstance*, CInstance*, int, Value* a) { Draw_SetAlpha(Arg_Single(a, 0)); }

void F_DrawGetColour(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, Draw_GetColour() & 0xFFFFFFu);
}

void F_DrawGetAlpha(Value* result, CInstance*, CInstance*, int, Value*)
{
    // Alpha is read back from a byte, so it comes in steps of 1/255: a stored 128 returns about
    // 0.502, not exactly 0.5.
    Value_SetReal(result, static_cast<float>(Draw_GetAlphaByte()) / 255.0f);
}

// r + g x 256 + b x 65536 without clamping.
void F_MakeColourRGB(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // Multiplying in floating point keeps large components from overflowing an int: a blue of
    // 40000 adds 2621440000, beyond the 32-bit signed range. In the normal case 255, 128, 0 gives
    // 255 + 32768 = 33023.
    Value_SetReal(result, static_cast<double>(Arg_Trunc(a, 0)) + Arg_Trunc(a, 1) * 256.0 + Arg_Trunc(a, 2) * 65536.0);
}

// The components are integer remainders, so a negative colour gives negative parts.
void F_ColourGetRed(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, Arg_Nearest(a, 0) % 256);
}
void F_ColourGetGreen(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // The division drops the red part and the remainder drops the blue part: 33023 / 256 is 128,
    // which is the green that went in.
    Value_SetReal(result, (Arg_Nearest(a, 0) / 256) % 256);
}
void F_ColourGetBlue(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, (Arg_Nearest(a, 0) / 65536) % 256);
}

// ---------------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------------

void F_DrawSetFont(Value*, CInstance*, CInstance*, int, Value* a) { GR_Text_SetFont(Arg_SingleFloor(a, 0)); }
void F_DrawSetHAlign(Value*, CInstance*, CInstance*, int, Value* a) { GR_Text_SetHAlign(Arg_SingleFloor(a, 0)); }
void F_DrawSetVAlign(Value*, CInstance*, CInstance*, int, Value* a) { GR_Text_SetVAlign(Arg_SingleFloor(a, 0)); }

// The text argument of a drawing builtin, freed with the holder when it was made for the call.
struct SText {
    // This member must stay declared before the text. Members are initialised in declaration
    // order, so the flag first gets its default and TextArg then writes the real answer through
    // the pointer. In the other order the default would overwrite that answer and converted text
    // would never be freed.
    bool owned = false;
    const char* text;
    explicit SText(const Value* v) : text(TextArg(v, &owned)) {}
    ~SText()
    {
        // Only text converted for this call is freed. A string argument still belongs to its
        // value, and the empty literal was never allocated.
        if (owned) MemoryManager::Free(const_cast<char*>(text));
    }
    // A copy would hold the same pointer and flag, and both destructors would free the text, so
    // copying is ruled out.
    SText(const SText&) = delete;
    SText& operator=(const SText&) = delete;
};

// Measurements need a string; anything else measures -1, and the plain forms also report it.
void Measure(Value* result, const Value* a, int sep, int width, bool height, bool report)
{
    // Storing -1 first means the early return below already has its answer in place.
    Value_SetReal(result, -1.0);
    if (a[0].kind != VALUE_STRING) {
        if (report) {
            ShowErrorReport(height ? "string_height: parameter is not a string!"
                                   : "string_width: parameter is not a string!",
                            false);
        }
        return;
    }
    const char* text = a[0].str != nullptr ? a[0].str : "";
    Value_SetReal(result, height ? GR_Text_StringHeight(text, sep, width) : GR_Text_StringWidth(text, sep, width));
}

// The plain forms pass -1 for both separation and width, as draw_text does, so measuring and
// drawing ask the text layer for the same layout.
void F_StringWidth(Value* r, CInstance*, CInstance*, int, Value* a) { Measure(r, a, -1, -1, false, true); }
void F_StringHeight(Value* r, CInstance*, CInstance*, int, Value* a) { Measure(r, a, -1, -1, true, true); }
void F_StringWidthExt(Value* r, CInstance*, CInstance*, int, Value* a)
{
    // Separation and width are rounded to the nearest integer, just as draw_text_ext rounds them,
    // so the same script values measure and draw alike. No report is asked for: a number in place
    // of the string quietly gives -1.
    Measure(r, a, Arg_SingleNearest(a, 1), Arg_SingleNearest(a, 2), false, false);
}
void F_StringHeightExt(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Measure(r, a, Arg_SingleNearest(a, 1), Arg_SingleNearest(a, 2), true, false);
}

void F_DrawText(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The holder lives until the function returns, so text made from a number stays valid for the
    // whole draw call and is freed afterwards. The other text builtins rely on the same scope.
    SText t(&a[2]);
    GR_Text_Draw(Arg_Single(a, 0), Arg_Single(a, 1), t.text, -1, -1);
}

void F_DrawTextExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    GR_Text_Draw(Arg_Single(a, 0), Arg_Single(a, 1), t.text, Arg_SingleNearest(a, 3), Arg_SingleNearest(a, 4));
}

void F_DrawTextTransformed(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    GR_Text_DrawTransformed(Arg_Single(a, 0), Arg_Single(a, 1), t.text, -1, -1, Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5));
}

void F_DrawTextExtTransformed(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    // Separation and width sit in slots 3 and 4, which moves the two scales to 5 and 6 and the
    // angle to 7; in the form without them, scales and angle start at slot 3.
    GR_Text_DrawTransformed(Arg_Single(a, 0), Arg_Single(a, 1), t.text, Arg_SingleNearest(a, 3), Arg_SingleNearest(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7));
}

void F_DrawTextColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    // Slots 3 to 6 are the four colours, handed on in script order, and slot 7 is the alpha, which
    // replaces the current draw alpha as an explicit argument.
    GR_Text_DrawColour(Arg_Single(a, 0), Arg_Single(a, 1), t.text, -1, -1, Arg_Nearest(a, 3), Arg_Nearest(a, 4), Arg_Nearest(a, 5), Arg_Nearest(a, 6),
                       Arg_Single(a, 7));
}

void F_DrawTextTransformedColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    // The scales and angle come first, in slots 3 to 5, then the four colours in 6 to 9 and the
    // alpha in 10. The two -1 values stand where the extended form passes separation and width.
    GR_Text_DrawTransformedColour(Arg_Single(a, 0), Arg_Single(a, 1), t.text, -1, -1, Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Nearest(a, 6),
                                  Arg_Nearest(a, 7), Arg_Nearest(a, 8), Arg_Nearest(a, 9), Arg_Single(a, 10));
}

void F_DrawTextExtColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    GR_Text_DrawColour(Arg_Single(a, 0), Arg_Single(a, 1), t.text, Arg_SingleNearest(a, 3), Arg_SingleNearest(a, 4), Arg_Nearest(a, 5), Arg_Nearest(a, 6),
                       Arg_Nearest(a, 7), Arg_Nearest(a, 8), Arg_Single(a, 9));
}

void F_DrawTextExtTransformedColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    SText t(&a[2]);
    // This form takes the full list: separation and width in 3 and 4, scales and angle in 5 to 7,
    // colours in 8 to 11, alpha in 12. That is 13 slots, the count its table rows declare.
    GR_Text_DrawTransformedColour(Arg_Single(a, 0), Arg_Single(a, 1), t.text, Arg_SingleNearest(a, 3), Arg_SingleNearest(a, 4), Arg_Single(a, 5), Arg_Single(a, 6),
                                  Arg_Single(a, 7), Arg_Nearest(a, 8), Arg_Nearest(a, 9), Arg_Nearest(a, 10), Arg_Nearest(a, 11), Arg_Single(a, 12));
}

// ---------------------------------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------------------------------

void F_DrawSprite(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = SpriteArgs(self, a, &frame);
    // A null here means SpriteArgs has already reported the missing sprite, so the builtin simply
    // does nothing more. The other sprite builtins follow the same pattern.
    if (sprite != nullptr) sprite->DrawSimple(frame, Arg_Single(a, 2), Arg_Single(a, 3));
}

void F_DrawSpriteExt(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = SpriteArgs(self, a, &frame);
    // Slots 4 and 5 are the scales, 6 the angle, 7 the blend colour and 8 the alpha. The current
    // draw colour and alpha are not passed on; the script's own values are.
    if (sprite != nullptr)
        sprite->Draw(frame, Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), static_cast<uint32_t>(Arg_Nearest(a, 7)),
                     Arg_Single(a, 8));
}

void F_DrawSpriteStretched(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = SpriteArgs(self, a, &frame);
    // The plain form has no colour or alpha argument, so it passes white and the current draw
    // alpha. The extended form below takes both from the script instead. The part and tiled
    // builtins, for sprites and backgrounds, split the same way.
    if (sprite != nullptr) sprite->DrawStretched(frame, Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSpriteStretchedExt(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = SpriteArgs(self, a, &frame);
    if (sprite != nullptr)
        sprite->DrawStretched(frame, Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), static_cast<uint32_t>(Arg_Nearest(a, 6)),
                              Arg_Single(a, 7));
}

// True, after a report that names the builtin, for the vector and skeleton sprites that only bitmap
// drawing refuses.
bool RefuseKind(const CSprite* sprite, const char* builtin)
{
    // Kinds 1 and 2 are refused and every other kind is let through, so a new kind of sprite
    // without bitmap frames would have to be added to this test.
    if (sprite->GetKind() != 1 && sprite->GetKind() != 2) return false;
    char message[128];
    // The buffer size bounds the write, so an overlong builtin name would be cut short rather than
    // run past the array.
    snprintf(message, sizeof message, "%s: not supported for %s", builtin,
             sprite->GetKind() == 1 ? "vector sprites" : "skeleton based sprites");
    ShowErrorReport(message, false);
    return true;
}

// The sprite of a builtin that draws bitmap frames only.
CSprite* BitmapSpriteArgs(CInstance* self, const Value* a, int* frame, const char* builtin)
{
    CSprite* sprite = SpriteArgs(self, a, frame);
    // The order of the two tests matters: a null sprite must end the expression before RefuseKind
    // reads its kind. It also keeps a failed call to a single report, since SpriteArgs has already
    // spoken for the missing sprite.
    return sprite == nullptr || RefuseKind(sprite, builtin) ? nullptr : sprite;
}

void F_DrawSpritePart(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = BitmapSpriteArgs(self, a, &frame, "draw_sprite_part");
    // The two 1 values stand in the positions where the extended form passes slots 8 and 9, so the
    // part is drawn unscaled, in white and with the current draw alpha.
    if (sprite != nullptr)
        sprite->DrawPart(frame, Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7), 1, 1, 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSpritePartExt(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = BitmapSpriteArgs(self, a, &frame, "draw_sprite_part_ext");
    if (sprite != nullptr)
        sprite->DrawPart(frame, Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7), Arg_Single(a, 8), Arg_Single(a, 9),
                         static_cast<uint32_t>(Arg_Nearest(a, 10)), Arg_Single(a, 11));
}

void F_DrawSpriteGeneral(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = BitmapSpriteArgs(self, a, &frame, "draw_sprite_general");
    // This form reads all 16 slots: ten floats from slot 2 to 11 exclusive of the colours, which
    // fill 11 to 14 in script order, and the alpha in 15.
    if (sprite != nullptr)
        sprite->DrawGeneral(frame, Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7), Arg_Single(a, 8), Arg_Single(a, 9), Arg_Single(a, 10),
                            static_cast<uint32_t>(Arg_Nearest(a, 11)), static_cast<uint32_t>(Arg_Nearest(a, 12)),
                            static_cast<uint32_t>(Arg_Nearest(a, 13)), static_cast<uint32_t>(Arg_Nearest(a, 14)), Arg_Single(a, 15));
}

// draw_sprite_pos takes its sprite and frame truncated, with no image-index stand-in: the sprite's own
// modulo makes a negative frame count back from the last one.
void F_DrawSpritePos(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Truncation also treats fractions differently from SpriteArgs: a value of -0.5 becomes 0
    // here, where flooring would make it -1.
    int index = Arg_Trunc(a, 0);
    if (!Sprite_Exists(index)) {
        ShowErrorReport("Trying to draw non-existing sprite.", false);
        return;
    }
    CSprite* sprite = Sprite_Get(index);
    // The kind test needs a valid sprite, so it comes after the existence check. Slots 2 to 9 are
    // eight coordinates passed in script order, and slot 10 is the alpha.
    if (!RefuseKind(sprite, "draw_sprite_pos"))
        sprite->DrawPos(Arg_Trunc(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7), Arg_Single(a, 8), Arg_Single(a, 9),
                        0xFFFFFFFFu, Arg_Single(a, 10));
}

// The clip region of the tiled forms: the current room, as floats.
void RoomClip(float* width, float* height)
{
    *width = Run_Room != nullptr ? static_cast<float>(Run_Room->GetWidth()) : 0.0f;
    *height = Run_Room != nullptr ? static_cast<float>(Run_Room->GetHeight()) : 0.0f;
}

void F_DrawSpriteTiled(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = SpriteArgs(self, a, &frame);
    if (sprite == nullptr) return;
    float w, h;
    RoomClip(&w, &h);
    // The region runs from 0, 0 to the room's width and height. With no current room both sizes
    // are 0, so the region handed on is empty.
    sprite->DrawTiled(frame, Arg_Single(a, 2), Arg_Single(a, 3), 1, 1, true, true, 0, 0, w, h, 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSpriteTiledExt(Value*, CInstance* self, CInstance*, int, Value* a)
{
    int frame = 0;
    CSprite* sprite = SpriteArgs(self, a, &frame);
    if (sprite == nullptr) return;
    float w, h;
    RoomClip(&w, &h);
    // Slots 4 and 5 replace the fixed scale of 1 in the plain form, and slots 6 and 7 supply the
    // colour and alpha. The region is still the room, whatever the scale.
    sprite->DrawTiled(frame, Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), true, true, 0, 0, w, h, Arg_Colour(a, 6), Arg_Single(a, 7));
}

void F_DrawSelf(Value*, CInstance* self, CInstance*, int, Value*)
{
    // The work is left to the direct entry, so scripts and compiled code share one set of checks
    // and one way of setting the current instance.
    Draw_Self(self);
}

// Backgrounds are rounded to the nearest index where sprites are truncated.
CBackground* BackgroundArgs(const Value* a)
{
    // An index of 2.7 therefore picks background 3, while the same number given to a sprite
    // builtin picks sprite 2.
    int index = Arg_Nearest(a, 0);
    if (!Background_Exists(index)) {
        ShowErrorReport("Trying to draw non-existing background.", false);
        return nullptr;
    }
    return Background_Get(index);
}

void F_DrawBackground(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The pointer is tested in the condition itself, so a missing background, already reported by
    // BackgroundArgs, ends the call. Background builtins have no frame slot, so their position
    // starts at slot 1 instead of 2.
    if (CBackground* b = BackgroundArgs(a)) b->DrawSimple(Arg_Single(a, 1), Arg_Single(a, 2));
}

void F_DrawBackgroundExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    if (CBackground* b = BackgroundArgs(a))
        b->DrawExt(Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Colour(a, 6), Arg_Single(a, 7));
}

void F_DrawBackgroundStretched(Value*, CInstance*, CInstance*, int, Value* a)
{
    if (CBackground* b = BackgroundArgs(a))
        b->DrawStretched(Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawBackgroundStretchedExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    if (CBackground* b = BackgroundArgs(a))
        b->DrawStretched(Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Colour(a, 5), Arg_Single(a, 6));
}

void F_DrawBackgroundPart(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Unit scale, white and the current draw alpha fill the places that the extended form reads
    // from slots 7 to 10.
    if (CBackground* b = BackgroundArgs(a))
        b->DrawPart(Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), 1, 1, 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawBackgroundPartExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    if (CBackground* b = BackgroundArgs(a))
        b->DrawPart(Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7), Arg_Single(a, 8), Arg_Colour(a, 9), Arg_Single(a, 10));
}

void F_DrawBackgroundGeneral(Value*, CInstance*, CInstance*, int, Value* a)
{
    // With no frame slot the layout is one shorter than for sprites: nine floats in 1 to 9, four
    // colours in 10 to 13 and the alpha in 14, 15 slots in all.
    if (CBackground* b = BackgroundArgs(a))
        b->DrawGeneral(Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7), Arg_Single(a, 8), Arg_Single(a, 9),
                       Arg_Colour(a, 10), Arg_Colour(a, 11), Arg_Colour(a, 12), Arg_Colour(a, 13), Arg_Single(a, 14));
}

void F_DrawBackgroundTiled(Value*, CInstance*, CInstance*, int, Value* a)
{
    CBackground* b = BackgroundArgs(a);
    // The check comes before the room size is read, because nothing is left to draw without a
    // background.
    if (b == nullptr) return;
    float w, h;
    RoomClip(&w, &h);
    b->DrawTiled(Arg_Single(a, 1), Arg_Single(a, 2), 1, 1, true, true, 0, 0, w, h, 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawBackgroundTiledExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    CBackground* b = BackgroundArgs(a);
    if (b == nullptr) return;
    float w, h;
    RoomClip(&w, &h);
    b->DrawTiled(Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), true, true, 0, 0, w, h, Arg_Colour(a, 5), Arg_Single(a, 6));
}

// ---------------------------------------------------------------------------------------------------
// Colour arithmetic, pixel read-back and render states
// ---------------------------------------------------------------------------------------------------

// The back-buffer pixel under a room point of the view being drawn, as 0xAABBGGRR.
uint32_t PixelAt(const Value* a)
{
    int x = 0, y = 0;
    // The conversion uses the view being drawn, so the same room point can name a different pixel
    // when another view is current.
    GR_Window_RoomToWindow(Run_ViewCurrent, Arg_Single(a, 0), Arg_Single(a, 1), &x, &y);
    return GR_D3D_GetPixel(x, y);
}

void F_DrawGetPixel(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // The mask removes the alpha byte, so an opaque red pixel, 0xFF0000FF, returns 255, a value
    // the colour builtins can take directly.
    Value_SetReal(result, PixelAt(a) & 0xFFFFFFu);
}

void F_DrawGetPixelExt(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // All 32 bits are returned unsigned, so the same opaque red pixel gives the positive number
    // 4278190335.
    Value_SetReal(result, PixelAt(a));
}

void F_MakeColourHSV(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // The casts to a byte wrap instead of clamping: a hue of 256 becomes 0 and one of -1 becomes
    // 255.
    SColourHSV hsv = Colour_SetHSV(static_cast<uint8_t>(Arg_Nearest(a, 0)), static_cast<uint8_t>(Arg_Nearest(a, 1)),
                                   static_cast<uint8_t>(Arg_Nearest(a, 2)));
    Value_SetReal(result, Colour_FromHSV(hsv));
}

void F_ColourGetHue(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // The whole colour is converted and one component picked out; the saturation and value
    // builtins repeat the same conversion for theirs.
    Value_SetReal(result, Colour_ToHSV(Arg_Colour(a, 0)).h);
}
void F_ColourGetSaturation(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, Colour_ToHSV(Arg_Colour(a, 0)).s);
}
void F_ColourGetValue(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, Colour_ToHSV(Arg_Colour(a, 0)).v);
}

void F_MergeColour(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // Slots 0 and 1 are the two colours, rounded to integers, while the amount in slot 2 stays a
    // float and is handed on without clamping.
    Value_SetReal(result, Colour_Merge(static_cast<uint32_t>(Arg_SingleNearest(a, 0)), static_cast<uint32_t>(Arg_SingleNearest(a, 1)),
                                       Arg_Single(a, 2)));
}

void F_DrawSetBlendMode(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_SetBlendMode(Arg_SingleNearest(a, 0)); }

void F_DrawSetBlendModeExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_SetBlendModeExt(Arg_SingleNearest(a, 0), Arg_SingleNearest(a, 1));
}

void F_DrawSetColourWriteEnable(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The four flags are passed in script order and converted one by one, so each channel switch
    // is independent of the others.
    GR_D3D_SetColourWriteEnable(Arg_BoolStrict(a, 0), Arg_BoolStrict(a, 1), Arg_BoolStrict(a, 2), Arg_BoolStrict(a, 3));
}

void F_DrawSetAlphaTest(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_SetAlphaTest(Arg_BoolStrict(a, 0)); }

void F_DrawSetAlphaTestRefValue(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_SetAlphaTestRef(Arg_Nearest(a, 0));
}

void F_DrawGetAlphaTest(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, GR_D3D_GetAlphaTest() ? 1.0 : 0.0);
}

void F_DrawGetAlphaTestRefValue(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, static_cast<uint32_t>(GR_D3D_GetAlphaTestRef()));
}

// draw_clear is always opaque; draw_clear_alpha puts its own alpha over the colour.
void F_DrawClear(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The OR forces the top byte to full: a colour of 255 clears to 0xFF0000FF, and whatever the
    // script had in those bits is overridden.
    Draw_Clear(static_cast<uint32_t>(Arg_SingleNearest(a, 0)) | 0xFF000000u);
}

void F_DrawClearAlpha(Value*, CInstance*, CInstance*, int, Value* a) { Draw_ClearAlpha(Arg_SingleNearest(a, 0), Arg_Single(a, 1)); }

// Textured quads mark their corners in their vertex colours while the flag is set.
void F_ShaderEnableCornerId(Value* result, CInstance*, CInstance*, int argc, Value* a)
{
    // Every path returns this -1, success included, so a script cannot use the result to tell
    // whether the flag was changed.
    Value_SetReal(result, -1.0);
    if (argc != 1) {
        ShowErrorReport("draw_enable_corner_id: Illegal argument count", false);
        return;
    }
    if (!Value_IsReal(&a[0])) {
        ShowErrorReport("draw_enable_corner_id: Illegal argument type", false);
        return;
    }
    // The comparison is strict, so 0.5 clears the flag and 1 sets it. The flag keeps its value
    // after the call and affects later draws until it is set again.
    Draw_CornerIdFlag = a[0].real > 0.5;
}

// ---------------------------------------------------------------------------------------------------
// Family tables
// ---------------------------------------------------------------------------------------------------

const SBuiltinRecord COLOUR_BUILTINS[] = {
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
    {"draw_set_color", F_DrawSetColour, 1},
    {"draw_set_colour", F_DrawSetColour, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_color", F_DrawGetColour, 0},
    {"draw_get_colour", F_DrawGetColour, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color", F_MakeColourRGB, 3},
    {"make_colour", F_MakeColourRGB, 3},
    {"make_color_rgb", F_MakeColourRGB, 3},
    {"make_colour_rgb", F_MakeColourRGB, 3},
    {"make_color_hsv", F_MakeColourHSV, 3},
    {"make_colour_hsv", F_MakeColourHSV, 3},
    {"color_get_red", F_ColourGetRed, 1},
    {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_green", F_ColourGetGreen, 1},
    {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_blue", F_ColourGetBlue, 1},
    {"colour_get_blue", F_ColourGetBlue, 1},
    {"color_get_hue", F_ColourGetHue, 1},
    {"colour_get_hue", F_ColourGetHue, 1},
    {"color_get_saturation", F_ColourGetSaturation, 1},
    {"colour_get_saturation", F_ColourGetSaturation, 1},
    {"color_get_value", F_ColourGetValue, 1},
    {"colour_get_value", F_ColourGetValue, 1},
    {"merge_color", F_MergeColour, 3},
    {"merge_colour", F_MergeColour, 3},
    {"draw_set_blend_mode", F_DrawSetBlendMode, 1},
    {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2},
    {"draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4},
    {"draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4},
    {"draw_set_alpha_test", F_DrawSetAlphaTest, 1},
    {"draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRefValue, 1},
    {"draw_get_alpha_test", F_DrawGetAlphaTest, 0},
    {"draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRefValue, 0},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
};

// Row order is part of the contract: inserting a row in the middle moves the index of each row
// after it. The number in a row equals the slots its handler reads, 16 for draw_sprite_general
// with its last read at slot 15. Nearly all handlers ignore their argument count, so a handler
// that starts reading another slot needs its row raised as well.
const SBuiltinRecord TEXT_SPRITE_BUILTINS[] = {
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_set_halign", F_DrawSetHAlign, 1},
    {"draw_set_valign", F_DrawSetVAlign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColour, 8},
    {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_color", F_DrawTextExtColour, 10},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    {"draw_background", F_DrawBackground, 3},
    {"draw_background_ext", F_DrawBackgroundExt, 8},
    {"draw_background_stretched", F_DrawBackgroundStretched, 5},
    {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7},
    {"draw_background_part", F_DrawBackgroundPart, 7},
    {"draw_background_part_ext", F_DrawBackgroundPartExt, 11},
    {"draw_background_general", F_DrawBackgroundGeneral, 15},
    {"draw_background_tiled", F_DrawBackgroundTiled, 3},
    {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7},
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1},
};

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
    // The cast truncates where the script builtin floors. Both give 2 for an image index of 2.7
    // and differ only for negative ones, such as -0.5, which becomes 0 here and -1 there.
    if (frame < 0 && self != nullptr) frame = static_cast<int>(self->i_imageindex);
    // A sprite that does not exist draws nothing.
    CSprite* s = Sprite_Exists(sprite) ? Sprite_Get(sprite) : nullptr;
    // Unlike the script builtin, this entry stays silent about a missing sprite. The remaining
    // values go through as native arguments, with no rounding or conversion except the cast of the
    // colour to unsigned.
    if (s != nullptr) s->Draw(frame, x, y, xscale, yscale, angle, static_cast<uint32_t>(colour), alpha);
}


void Draw_SetHAlign(int align)
{
    GR_Text_SetHAlign(align);
}

void Draw_SetVAlign(int align)
{
    GR_Text_SetVAlign(align);
}

namespace {

// Compiled code's texts are drawn from a private copy, so that a text freed or changed during the draw
// cannot reach the text layer.
struct STextCopy {
    char* text;
    // A null source stays null and reaches the text layer that way, whereas the script path
    // replaces a null string with an empty one.
    explicit STextCopy(const char* source) : text(source != nullptr ? String_Duplicate(source) : nullptr) {}
    // No ownership flag is needed as in SText, because the pointer is never borrowed: it is either
    // this holder's own duplicate or null.
    ~STextCopy() { MemoryManager::Free(text); }
    // Copying is forbidden for the same reason as in SText: two holders would free one duplicate.
    STextCopy(const STextCopy&) = delete;
    STextCopy& operator=(const STextCopy&) = delete;
};

}  // namespace

void Draw_Text(float x, float y, const char* text)
{
    STextCopy copy(text);
    // The duplicate is released only when the function returns, after the draw is over. The -1
    // pair matches what the script builtin passes for separation and width.
    GR_Text_Draw(x, y, copy.text, -1, -1);
}

void Draw_TextTransformed(float x, float y, const char* text, float xscale, float yscale, float angle)
{
    STextCopy copy(text);
    GR_Text_DrawTransformed(x, y, copy.text, -1, -1, xscale, yscale, angle);
}

void Draw_TextColour(float x, float y, const char* text, int c1, int c2, int c3, int c4, float alpha)
{
    STextCopy copy(text);
    GR_Text_DrawColour(x, y, copy.text, -1, -1, c1, c2, c3, c4, alpha);
}

void Draw_TextTransformedColour(float x, float y, const char* text, float xscale, float yscale, float angle, int c1,
                                int c2, int c3, int c4, float alpha)
{
    STextCopy copy(text);
    GR_Text_DrawTransformedColour(x, y, copy.text, -1, -1, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

void Draw_TextExtColour(float x, float y, const char* text, int sep, int width, int c1, int c2, int c3, int c4,
                        float alpha)
{
    STextCopy copy(text);
    // Separation and width arrive as integers from the caller, so the rounding done by the script
    // builtin has no counterpart here.
    GR_Text_DrawColour(x, y, copy.text, sep, width, c1, c2, c3, c4, alpha);
}

void Draw_TextExtTransformedColour(float x, float y, const char* text, int sep, int width, float xscale, float yscale,
                                   float angle, int c1, int c2, int c3, int c4, float alpha)
{
    STextCopy copy(text);
    GR_Text_DrawTransformedColour(x, y, copy.text, sep, width, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

void Draw_Self(CInstance* self)
{
    // A call without an instance is ignored quietly, before any of its fields are read.
    if (self == nullptr) return;
    int index = self->i_spriteindex;
    if (!Sprite_Exists(index)) {
        // Here a missing sprite is reported, in contrast to Draw_SpriteExt. Both early returns
        // come before the current instance is set, so neither leaves it pointing at this one.
        ShowErrorReport("Trying to draw non-existing sprite.", false);
        return;
    }
    // The instance has to be registered before the draw, so that code reached from the sprite's
    // Draw can find out which instance it is drawing for.
    Draw_SetCurrentInstance(self);
    // Frame, position, scale, angle, blend and alpha all come from the instance, so the current
    // draw colour and alpha are not passed. An image index of 2.9 draws frame 2.
    Sprite_Get(index)->Draw(static_cast<int>(std::floor(self->i_imageindex)), self->i_x, self->i_y,
                            self->i_imagescalex, self->i_imagescaley, self->i_imageangle, self->i_imageblend,
                            self->i_imagealpha);
    // The current instance is reset to null, not to its earlier value, so a caller that had set
    // one must set it again after this call.
    Draw_SetCurrentInstance(nullptr);
}

int Make_ColourRGB(int r, int g, int b)
{
    // Red takes the lowest byte: 255, 128, 0 gives 33023, as the script builtin does. The sum is
    // plain int arithmetic without clamping; components from 0 to 255 reach at most 16777215,
    // while a green of 256 would carry into blue.
    return r + g * 256 + b * 65536;
}

void Draw_SetBlendMode(int mode)
{
    // The script builtin ends in the same call after rounding its argument, so both routes change
    // one shared blend state.
    GR_D3D_SetBlendMode(mode);
}

// ---------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------

// The families in the group's fixed order: the position of a row is its function index. A "colour" name
// follows its "color" twin.
void InitGraphicFunctions()
{
    // The order of these calls fixes the function indices just as the rows inside a table do.
    // Moving a family, or adding a row to an early one, shifts the index of each builtin
    // registered after it, so new builtins disturb the least at the very end.
    GraphicsFamily_AddDisplay();
    Builtin_AddTable(COLOUR_BUILTINS);
    GraphicsFamily_AddShapes();
    GraphicsFamily_AddTextures();
    Builtin_AddTable(TEXT_SPRITE_BUILTINS);
    GraphicsFamily_AddTiles();
    GraphicsFamily_AddSurfaces();
    GraphicsFamily_AddSkeleton();
    GraphicsFamily_AddSwf();
}
