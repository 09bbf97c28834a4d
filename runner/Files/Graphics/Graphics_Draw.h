// Graphics_Draw: the draw colour and alpha, colour packing, the instance being drawn, and the untextured 2-D
// primitives of the drawing layer, plus the primitive builder through which scripts lay their own point,
// line and triangle lists.
#pragma once

#include "Files/Code/Code_GameLink.h"

#include <cstdint>

class CInstance;
struct STexturePageEntry;

// ---------------------------------------------------------------------------------------------------
// Draw state
// ---------------------------------------------------------------------------------------------------

void Draw_Init();
// Draw colour 0xFF000000 and draw alpha 255 again (game end).
void Draw_ResetState();
// Draw_SetColour, Draw_SetAlpha: direct entries declared in Code_GameLink.h.
void Draw_SetColourBytes(uint8_t b2, uint8_t b1, uint8_t b0);
void Draw_SetColourBytesAlpha(uint8_t b2, uint8_t b1, uint8_t b0, float alpha);
uint32_t Draw_GetColour();
uint32_t Draw_GetColourPacked();
int Draw_GetColourRed();
int Draw_GetColourGreen();
int Draw_GetColourBlue();
float Draw_GetAlpha();
// Set by shader_enable_corner_id: textured draws put corner numbers into bits 0 and 16 of their colours.
extern bool Draw_CornerIdFlag;
// Bits 0 and 16 of a corner's colour replaced by its number (0..3), as every textured quad carries them
// while corner ids are on.
inline uint32_t Draw_WithCornerId(uint32_t colour, int corner)
{
    colour &= ~0x00010001u;
    if (corner & 1) colour |= 0x00000001u;
    if (corner & 2) colour |= 0x00010000u;
    return colour;
}
uint32_t Draw_GetAlphaByte();
int Colour_FromRGB(uint8_t red, uint8_t green, uint8_t blue);
uint32_t Colour_ToDevice(uint32_t packed);
int Colour_MergeD(int colour1, int colour2, double amount);
// Segments of a full ellipse: clamped to 4..64 and rounded down to a multiple of 4.
void Draw_SetCirclePrecision(int n);
int Draw_GetCirclePrecision();
// The instance that is drawing its own sprite (null otherwise); skeleton drawing uses its state.
void Draw_SetCurrentInstance(CInstance* instance);
CInstance* Draw_GetCurrentInstance();

// ---------------------------------------------------------------------------------------------------
// Primitives (colours c are 0xBBGGRR, packed with the draw alpha)
// ---------------------------------------------------------------------------------------------------

void Draw_Clear(uint32_t packed);
void Draw_ClearAlpha(int colour, float alpha);
void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, int c);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, int c1, int c2);
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, int c1, int c2);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, int c1, int c2, int c3,
                         bool outline);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void Draw_RectangleColour(float x1, float y1, float x2, float y2, int c1, int c2, int c3, int c4, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, int cCentre, int cEdge, bool outline);
void Draw_Circle(float x, float y, float r, bool outline);
void Draw_CircleColour(float x, float y, float r, int cCentre, int cEdge, bool outline);
void Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, int cCentre, int cEdge,
                          bool outline);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
void Draw_HealthBar(float x1, float y1, float x2, float y2, float amount, int cBack, int cMin, int cMid, int cMax,
                    int direction, bool showBack, bool showBorder);

// ---------------------------------------------------------------------------------------------------
// Primitive builder
// ---------------------------------------------------------------------------------------------------

constexpr int DRAW_PRIMITIVE_VERTICES = 1001;

void Draw_PrimitiveBegin(int kind, int texture);
void Draw_Vertex(float x, float y);
void Draw_VertexColour(float x, float y, int c, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(float x, float y, float u, float v, int c, float alpha);
void Draw_PrimitiveEnd();
int Draw_PrimitiveCount();

// The texture-page entry that the 2-D and the 3-D primitive builders map texture coordinates through, with
// the pixel size of its page; beginning a primitive of either kind replaces it for both.
struct SPrimitivePage {
    STexturePageEntry* entry;
    float width, height;
};
extern SPrimitivePage g_PrimitivePage;
// Makes the entry (null: none) the primitive builders' page entry and reads its page size.
void Draw_SetPrimitivePage(STexturePageEntry* entry);
// u and v through the primitive page entry: (entry x + u x crop width) / page width; unchanged without one.
void Draw_MapPrimitiveUV(float& u, float& v);
