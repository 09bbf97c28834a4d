// Graphics_Text: text laid out in lines ("#" breaks, CR and LF, word wrapping at a width), aligned, measured
// and drawn with the current font.
#pragma once

#include <cstdint>

#include "Platform/List.h"

class CFontQV;

// The lines of a text live in a TStringList: each is a zero-terminated run of 16-bit characters inside the
// list's character block, stored in the list as its text pointer. The line of that index, null past the end.
uint16_t* GR_Text_Line(const TStringList& list, int index);

constexpr int TEXT_NO_WRAP = 10000000;

void GR_Text_SetFont(int index);
int GR_Text_GetFont();
void GR_Text_SetHAlign(int align);
int GR_Text_GetHAlign();
void GR_Text_SetVAlign(int align);
int GR_Text_GetVAlign();

// Texts are UTF-8 with "#" as a line break and a backslash before "#" for a "#"; the caller's text is never
// changed. sep < 0 means the font's line height; width < 0 means no wrapping.
int GR_Text_StringWidth(const char* text, int sep, int width);
int GR_Text_StringHeight(const char* text, int sep, int width);
void GR_Text_Draw(float x, float y, const char* text, int sep, int width);
void GR_Text_DrawTransformed(float x, float y, const char* text, int sep, int width, float xscale, float yscale,
                             float angle);
void GR_Text_DrawColour(float x, float y, const char* text, int sep, int width, int c1, int c2, int c3, int c4,
                        float alpha);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int sep, int width, float xscale,
                                   float yscale, float angle, int c1, int c2, int c3, int c4, float alpha);
void GR_Text_SplitLines(const char* text, int width, TStringList* list);

void GR_Text_SelectFont();
CFontQV* GR_Text_CurrentFont();
void GR_Text_CreateDefaultFont();
// The font file the built-in font is rendered from when it is next created (null: the system's); the text
// must outlive the font. The tests name a missing file to get the runner's dot sheet.
void GR_Text_SetDefaultFontFile(const char* path);
void GR_Text_ResetState();
void GR_Text_Shutdown();
