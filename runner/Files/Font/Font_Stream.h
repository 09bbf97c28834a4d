// Font_Stream: the flat null-safe wrappers over the font operations; each forwards to the CFontQV
// operation of the same name and does nothing, or returns 0 (null for the name), for a null font.
#pragma once

#include <cstdint>

class CFontQV;
class MemoryStream;

CFontQV* FontQV_Create();
// bold and italic are true only when 1.
CFontQV* FontQV_CreateFromFile(const char* fileName, int size, int bold, int italic, int first, int last);
void FontQV_Delete(CFontQV* font);
const char* FontQV_GetName(const CFontQV* font);
int FontQV_GetSize(const CFontQV* font);
int FontQV_GetBold(const CFontQV* font);
int FontQV_GetItalic(const CFontQV* font);
int FontQV_GetFirst(const CFontQV* font);
int FontQV_GetLast(const CFontQV* font);
void FontQV_Assign(CFontQV* font, const CFontQV* other);
int FontQV_LoadFromStream(CFontQV* font, MemoryStream* stream);
void FontQV_CreateTexture(CFontQV* font);
void FontQV_FreeTexture(CFontQV* font);
void FontQV_DrawString(CFontQV* font, float x, float y, const uint16_t* text, int colour, float alpha);
void FontQV_DrawStringTransformed(CFontQV* font, float x, float y, const uint16_t* text, float xscale, float yscale,
                                  float angle, int colour, float alpha);
void FontQV_DrawStringColour(CFontQV* font, float x, float y, const uint16_t* text, int c1, int c2, int c3, int c4,
                             float alpha);
void FontQV_DrawStringTransformedColour(CFontQV* font, float x, float y, const uint16_t* text, float xscale,
                                        float yscale, float angle, int c1, int c2, int c3, int c4, float alpha);
int FontQV_TextWidth(CFontQV* font, const uint16_t* text);
int FontQV_TextHeight(const CFontQV* font, const uint16_t* text);
