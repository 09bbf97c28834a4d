// Graphics_Draw: the draw colour and alpha, colour packing, the instance being drawn, and the untextured 2-D
// primitives of the drawing layer, plus the primitive builder through which scripts lay their own point,
// line and triangle lists.
#include "Files/Graphics/Graphics_Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/MathConstants.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Sprite/TexturePage.h"

// ---------------------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------------------

SPrimitivePage g_PrimitivePage = {nullptr, 1.0f, 1.0f};

bool Draw_CornerIdFlag = false;

namespace {

// The tables hold one entry more than this, so that entry n can close the loop of a full ellipse.
constexpr int MAX_PRECISION = 64;
constexpr int LARGEST_TEXTURE_ID = 16384;

// Holds the current colour and alpha together with the circle tables. The top byte of colour is
// kept equal to alpha: a setter that changes one repacks the other, so primitives can use colour
// as it stands.
struct SDrawState {
    uint32_t colour = 0xFF000000u;
    uint32_t alpha = 255;
    int precision = 0;
    float cosTable[MAX_PRECISION + 1] = {};
    float sinTable[MAX_PRECISION + 1] = {};

    // The tables of n segments, n already a multiple of 4 in 4..64.
    void BuildTables(int n)
    {
        // Entry i is the cosine or sine of i/n of a full turn. With n = 24 a step is 15 degrees
        // and entry 6 is 90 degrees. The loop runs to n inclusive, so a caller may read point i +
        // 1 of the last segment without wrapping the index.
        precision = n;
        for (int i = 0; i <= n; i++) {
            float angle = static_cast<float>(2 * i) * PI_SINGLE / static_cast<float>(n);
            cosTable[i] = std::cos(angle);
            sinTable[i] = std::sin(angle);
        }
    }

    // Usable before the start-up sets the precision.
    SDrawState() { BuildTables(24); }
};

struct SPrimitiveBuilder {
    int kind = 0;
    int texture = -1;
    int count = 0;
    SVertex vertices[DRAW_PRIMITIVE_VERTICES] = {};
};

SDrawState s_Draw;
CInstance* s_CurrentDrawnInstance = nullptr;
SPrimitiveBuilder s_Builder;

// Replaces the top byte of a colour with the current draw alpha, so whatever the caller had there
// is dropped. With alpha 127, 0x0000FF becomes 0x7F0000FF.
uint32_t Packed(int colour)
{
    return Colour_WithAlphaByte(colour, s_Draw.alpha);
}

// The 16 is the byte size of one vertex: three floats and a colour word. A null result means there
// is nowhere to write, and the callers then skip the primitive.
SVertexColoured* ReserveColoured(int kind, int count)
{
    return static_cast<SVertexColoured*>(Graphics::ReserveVertices(kind, nullptr, 16, count));
}

SVertex* ReservePlain(int kind, int count)
{
    return static_cast<SVertex*>(Graphics::ReserveVertices(kind, nullptr, 24, count));
}

SVertexColoured Coloured(float x, float y, uint32_t colour)
{
    return SVertexColoured{x, y, GR_D3D_GetDepth(), colour};
}

SVertex Plain(float x, float y, uint32_t colour)
{
    return SVertex{0.0f, 0.0f, colour, x, y, GR_D3D_GetDepth()};
}

bool IsWhole(float value)
{
    return std::floor(value) == value;
}

void TriangleCore(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
                  bool outline)
{
    SVertex* v = outline ? ReservePlain(PR_LINESTRIP, 4) : ReservePlain(PR_TRIANGLELIST, 3);
    if (v == nullptr) return;
    v[0] = Plain(x1, y1, c1);
    v[1] = Plain(x2, y2, c2);
    v[2] = Plain(x3, y3, c3);
    if (outline) v[3] = v[0];
}

void LineWidthCore(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A line without length has no direction, and the divisions below would be by zero.
    if (length == 0.0f) return;
    x1 += 0.01f;
    y1 += 0.01f;
    x2 += 0.01f;
    y2 += 0.01f;
    // (hx, hy) points along the line and is half the width long; turned by a quarter it gives the
    // offset (-hy, hx) to one side. A line from (0, 0) to (10, 0) with width 4 gives hx = 2 and hy
    // = 0, so its long edges lie 2 to either side of it.
    float hx = 0.5f * width * (x2 - x1) / length;
    float hy = 0.5f * width * (y2 - y1) / length;
    SVertexColoured* v = ReserveColoured(PR_TRIANGLEFAN, 4);
    if (v == nullptr) return;
    v[0] = Coloured(x1 - hy, y1 + hx, c1);
    v[1] = Coloured(x2 - hy, y2 + hx, c2);
    v[2] = Coloured(x2 + hy, y2 - hx, c2);
    v[3] = Coloured(x1 + hy, y1 - hx, c1);
}

// The colours go to top left, top right, bottom right and bottom left. The fifth vertex closes the
// outline; in the filled fan it only adds a triangle without area.
void RectangleColourCore(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         bool outline)
{
    SVertex* v;
    if (outline) {
        x1 += 0.01f;
        y1 += 0.01f;
        x2 += 0.01f;
        y2 += 0.01f;
        v = ReservePlain(PR_LINESTRIP, 5);
    } else {
        // Corners name pixels inclusively, so the far edge moves one further: 0 to 9 spans ten
        // pixels and ends at 10.
        x2 += 1.0f;
        y2 += 1.0f;
        v = ReservePlain(PR_TRIANGLEFAN, 5);
    }
    if (v == nullptr) return;
    // The corners are ordered only after the nudges, so the colours follow the ordered corners.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // An edge on a whole number is moved slightly past it, 10 becoming 10.01. An outline corner
    // given as 9 is already 9.01 here and is left alone.
    if (IsWhole(x2)) x2 += 0.01f;
    if (IsWhole(y2)) y2 += 0.01f;
    v[0] = Plain(x1, y1, c1);
    v[1] = Plain(x2, y1, c2);
    v[2] = Plain(x2, y2, c3);
    v[3] = Plain(x1, y2, c4);
    v[4] = v[0];
}

// Takes the bounding box and derives centre and radii from it; the absolute differences let the
// corners come in either order. Points come from the tables by index, so the smoothness depends on
// the circle precision in force at the call.
void EllipseCore(float x1, float y1, float x2, float y2, uint32_t cCentre, uint32_t cEdge, bool outline)
{
    float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    float rx = std::fabs(x1 - x2) / 2.0f, ry = std::fabs(y1 - y2) / 2.0f;
    int n = s_Draw.precision;
    auto point = [&](int i, uint32_t colour) {
        return Coloured(cx + rx * s_Draw.cosTable[i], cy + ry * s_Draw.sinTable[i], colour);
    };
    if (outline) {
        SVertexColoured* v = ReserveColoured(PR_LINESTRIP, n + 1);
        if (v == nullptr) return;
        for (int i = 0; i <= n; i++) v[i] = point(i, cEdge);
        return;
    }
    SVertexColoured* v = ReserveColoured(PR_TRIANGLELIST, n * 3);
    if (v == nullptr) return;
    for (int i = 0; i < n; i++) {
        v[i * 3] = Coloured(cx, cy, cCentre);
        v[i * 3 + 1] = point(i, cEdge);
        v[i * 3 + 2] = point(i + 1, cEdge);
    }
}

// rx and ry are full widths of the corner ellipses, as the halving below shows. dx and dy are the
// distances from the middle to the corner ellipse centres: width 100 with rx 20 gives dx = 40, and
// the arc adds 10 to reach the edge at 50.
void RoundRectCore(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t cCentre, uint32_t cEdge,
                   bool outline)
{
    float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    // A corner wider than the rectangle would push dx below zero and cross the arcs over; at the
    // cap dx is 0 and the arcs meet in the middle.
    rx = std::min(rx, w);
    ry = std::min(ry, h);
    float dx = w / 2.0f - rx / 2.0f, dy = h / 2.0f - ry / 2.0f;
    int n = s_Draw.precision;
    int q = n / 4;
    // One centre, four runs of n/4 + 1 points and one closing point make n + 6 vertices, 30 at 24
    // segments. This sum must stay in step with the loops below.
    SVertex* v = ReservePlain(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, n + 6);
    if (v == nullptr) return;
    int k = 0;
    v[k++] = Plain(cx, cy, cCentre);
    // Four quarter ellipses, each run including both of its ends.
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // Neighbouring runs share the angle index at their joint but use different corner centres, so
    // the step between them draws the straight side.
    for (int run = 0; run < 4; run++)
        for (int i = run * q; i <= (run + 1) * q; i++)
            v[k++] = Plain(cx + signs[run][0] * dx + rx * s_Draw.cosTable[i] / 2.0f,
                           cy + signs[run][1] * dy + ry * s_Draw.sinTable[i] / 2.0f, cEdge);
    v[k] = v[1];
    // An outline has no use for the centre point; overwriting it with the first arc point makes
    // the strip's first segment empty.
    if (outline) v[0] = v[1];
}

void RoundRectOrdered(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t cCentre, uint32_t cEdge,
                      bool outline)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (IsWhole(x2)) x2 += 0.01f;
    if (IsWhole(y2)) y2 += 0.01f;
    RoundRectCore(x1, y1, x2, y2, rx, ry, cCentre, cEdge, outline);
}

void AddBuilderVertex(float x, float y, float u, float v, uint32_t colour)
{
    // Vertices past the limit are dropped without a message, so count never exceeds the array and
    // Draw_PrimitiveEnd can copy count entries. The depth is taken when the vertex is added, not
    // when the primitive ends.
    if (s_Builder.count >= DRAW_PRIMITIVE_VERTICES) return;
    s_Builder.vertices[s_Builder.count++] = SVertex{u, v, colour, x, y, GR_D3D_GetDepth()};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Draw state
// ---------------------------------------------------------------------------------------------------

void Draw_Init()
{
    Draw_SetCirclePrecision(24);
}

void Draw_ResetState()
{
    s_Draw.colour = 0xFF000000u;
    s_Draw.alpha = 255;
}

void Draw_SetColour(int colour)
{
    s_Draw.colour = Packed(colour);
}

// The byte is stored first because Packed reads it. An alpha of 0.5 becomes 127, so Draw_GetAlpha
// then returns about 0.498.
void Draw_SetAlpha(float alpha)
{
    s_Draw.alpha = Colour_AlphaToByte(alpha);
    s_Draw.colour = Packed(static_cast<int>(s_Draw.colour));
}

void Draw_SetColourBytes(uint8_t b2, uint8_t b1, uint8_t b0)
{
    s_Draw.colour = Colour_FromBytes(b2, b1, b0, s_Draw.alpha);
}

void Draw_SetColourBytesAlpha(uint8_t b2, uint8_t b1, uint8_t b0, float alpha)
{
    // Must come before the call below, which packs the bytes with the stored alpha.
    s_Draw.alpha = Colour_AlphaToByte(alpha);
    Draw_SetColourBytes(b2, b1, b0);
}

uint32_t Draw_GetColour()
{
    return s_Draw.colour;
}

uint32_t Draw_GetColourPacked()
{
    return s_Draw.colour;
}

int Draw_GetColourRed()
{
    return static_cast<int>(s_Draw.colour & 0xFF);
}

int Draw_GetColourGreen()
{
    return static_cast<int>((s_Draw.colour >> 8) & 0xFF);
}

int Draw_GetColourBlue()
{
    return static_cast<int>((s_Draw.colour >> 16) & 0xFF);
}

float Draw_GetAlpha()
{
    return static_cast<float>(s_Draw.alpha) / 255.0f;
}

uint32_t Draw_GetAlphaByte()
{
    return s_Draw.alpha;
}

int Colour_FromRGB(uint8_t red, uint8_t green, uint8_t blue)
{
    return (blue << 16) | (green << 8) | red;
}

uint32_t Colour_ToDevice(uint32_t packed)
{
    return packed;
}

// Mixes the three low bytes one by one in double precision and leaves the top byte 0. Amount is
// not clamped, so it is expected within 0 to 1: 0 gives colour1 and 1 gives colour2. Black to
// 0x0000FF at 0.5 is 127.5, which lrint in its default mode rounds to 128.
int Colour_MergeD(int colour1, int colour2, double amount)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        double c1 = static_cast<double>((static_cast<uint32_t>(colour1) >> shift) & 0xFF);
        double c2 = static_cast<double>((static_cast<uint32_t>(colour2) >> shift) & 0xFF);
        result |= (static_cast<uint32_t>(std::lrint(c1 * (1.0 - amount) + c2 * amount)) & 0xFF) << shift;
    }
    return static_cast<int>(result);
}

void Draw_SetCirclePrecision(int n)
{
    // Clamping precedes the rounding: 3 becomes 4, 30 becomes 28 and 100 becomes 64. RoundRectCore
    // needs the multiple of 4, as it splits the table into four equal quarters.
    s_Draw.BuildTables(std::clamp(n, 4, MAX_PRECISION) / 4 * 4);
}

int Draw_GetCirclePrecision()
{
    return s_Draw.precision;
}

void Draw_SetCurrentInstance(CInstance* instance)
{
    s_CurrentDrawnInstance = instance;
}

CInstance* Draw_GetCurrentInstance()
{
    return s_CurrentDrawnInstance;
}

// ---------------------------------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------------------------------

// A surface's texture always has exactly the surface's size (a render target keeps the size asked for), so
// the clear never has to widen a surface's viewport to the texture's.
void Draw_Clear(uint32_t packed)
{
    Graphics::ClearAll(static_cast<int>(packed));
}

void Draw_ClearAlpha(int colour, float alpha)
{
    Draw_Clear(static_cast<uint32_t>(colour) | (Colour_AlphaToByte(alpha) << 24));
}

void Draw_Point(float x, float y)
{
    SVertexColoured* v = ReserveColoured(PR_POINTLIST, 1);
    if (v != nullptr) v[0] = Coloured(x + 0.01f, y + 0.01f, s_Draw.colour);
}

void Draw_PointColour(float x, float y, int c)
{
    SVertexColoured* v = ReserveColoured(PR_POINTLIST, 1);
    if (v != nullptr) v[0] = Coloured(x + 0.01f, y + 0.01f, Packed(c));
}

void Draw_Line(float x1, float y1, float x2, float y2)
{
    Draw_LineColour(x1, y1, x2, y2, static_cast<int>(s_Draw.colour), static_cast<int>(s_Draw.colour));
}

void Draw_LineColour(float x1, float y1, float x2, float y2, int c1, int c2)
{
    SVertexColoured* v = ReserveColoured(PR_LINELIST, 2);
    if (v == nullptr) return;
    v[0] = Coloured(x1 + 0.01f, y1 + 0.01f, Packed(c1));
    v[1] = Coloured(x2 + 0.01f, y2 + 0.01f, Packed(c2));
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    LineWidthCore(x1, y1, x2, y2, width, s_Draw.colour, s_Draw.colour);
}

void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, int c1, int c2)
{
    LineWidthCore(x1, y1, x2, y2, width, Packed(c1), Packed(c2));
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    TriangleCore(x1, y1, x2, y2, x3, y3, s_Draw.colour, s_Draw.colour, s_Draw.colour, outline);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, int c1, int c2, int c3,
                         bool outline)
{
    TriangleCore(x1, y1, x2, y2, x3, y3, Packed(c1), Packed(c2), Packed(c3), outline);
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    float left = std::min(x1, x2), right = std::max(x1, x2);
    float top = std::min(y1, y2), bottom = std::max(y1, y2);
    uint32_t c = s_Draw.colour;
    if (outline) {
        left += 0.01f;
        top += 0.01f;
        right += 0.01f;
        bottom += 0.01f;
        const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        SVertex* strip = ReservePlain(PR_LINESTRIP, 5);
        if (strip == nullptr) return;
        for (int i = 0; i < 5; i++) strip[i] = Plain(corners[i % 4][0], corners[i % 4][1], c);
        // The corner pixels themselves, which a line strip may leave out.
        SVertex* points = ReservePlain(PR_POINTLIST, 4);
        if (points == nullptr) return;
        for (int i = 0; i < 4; i++) points[i] = Plain(corners[i][0], corners[i][1], c);
        return;
    }
    right += 1.0f;
    bottom += 1.0f;
    SVertex* v = ReservePlain(PR_TRIANGLELIST, 6);
    if (v == nullptr) return;
    v[0] = Plain(left, top, c);
    v[1] = Plain(right, top, c);
    v[2] = Plain(right, bottom, c);
    v[3] = Plain(right, bottom, c);
    v[4] = Plain(left, bottom, c);
    v[5] = Plain(left, top, c);
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, int c1, int c2, int c3, int c4, bool outline)
{
    RectangleColourCore(x1, y1, x2, y2, Packed(c1), Packed(c2), Packed(c3), Packed(c4), outline);
}

void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    EllipseCore(x1, y1, x2, y2, s_Draw.colour, s_Draw.colour, outline);
}

void Draw_EllipseColour(float x1, float y1, float x2, float y2, int cCentre, int cEdge, bool outline)
{
    EllipseCore(x1, y1, x2, y2, Packed(cCentre), Packed(cEdge), outline);
}

void Draw_Circle(float x, float y, float r, bool outline)
{
    EllipseCore(x - r, y - r, x + r, y + r, s_Draw.colour, s_Draw.colour, outline);
}

void Draw_CircleColour(float x, float y, float r, int cCentre, int cEdge, bool outline)
{
    EllipseCore(x - r, y - r, x + r, y + r, Packed(cCentre), Packed(cEdge), outline);
}

void Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline)
{
    RoundRectOrdered(x1, y1, x2, y2, rx, ry, s_Draw.colour, s_Draw.colour, outline);
}

void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, int cCentre, int cEdge,
                          bool outline)
{
    RoundRectOrdered(x1, y1, x2, y2, rx, ry, Packed(cCentre), Packed(cEdge), outline);
}

// The head is a triangle with its tip at (x2, y2), size long and two thirds of size wide. From (0,
// 0) to (10, 0) with size 6 its base corners are (4, 2) and (4, -2).
void Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    float dx = x2 - x1, dy = y2 - y1;
    float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f) return;
    size = std::min(size, length);
    float ax = size * dx / length, ay = size * dy / length;
    Draw_Line(x1, y1, x2, y2);
    Draw_Triangle(x2 - ax - ay / 3.0f, y2 - ay + ax / 3.0f, x2, y2, x2 - ax + ay / 3.0f, y2 - ay - ax / 3.0f, false);
}

// Two triangles that meet on the diagonal from top right to bottom left give the lit and the
// shaded edges. The face comes last, inset by 2 and in the current draw colour, so it covers the
// triangles except for a rim.
void Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    int light = up ? 0xFFFFFF : 0x808080;
    int dark = up ? 0x808080 : 0xFFFFFF;
    Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
    Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    Draw_Rectangle(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, false);
}

// Amount is a percentage. The full background is drawn first and the filled part over it, so the
// order of the calls matters. At amount 0 nothing is drawn beyond the background.
void Draw_HealthBar(float x1, float y1, float x2, float y2, float amount, int cBack, int cMin, int cMid, int cMax,
                    int direction, bool showBack, bool showBorder)
{
    if (showBack) {
        Draw_RectangleColour(x1, y1, x2, y2, cBack, cBack, cBack, cBack, false);
        if (showBorder) Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    amount = std::clamp(amount, 0.0f, 100.0f);
    if (amount == 0.0f) return;
    float f = amount / 100.0f;
    float bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
    // One edge of the bar stays fixed and the opposite one moves. With x from 0 to 200 and amount
    // 25, the default fills 0 to 50 from the left, and direction 1 fills 150 to 200 from the
    // right.
    switch (direction) {
    case 1: bx1 = x2 - f * (x2 - x1); break;
    case 2: by2 = y1 + f * (y2 - y1); break;
    case 3: by1 = y2 - f * (y2 - y1); break;
    default: bx2 = x1 + f * (x2 - x1); break;
    }
    // The scale has two halves that meet at cMid: amount 25 is halfway from cMin to cMid, 50 is
    // cMid itself, and 75 is halfway from cMid to cMax.
    int colour = amount > 50.0f ? Colour_MergeF(cMid, cMax, (amount - 50.0f) / 50.0f)
                                : Colour_MergeF(cMin, cMid, amount / 50.0f);
    Draw_RectangleColour(bx1, by1, bx2, by2, colour, colour, colour, colour, false);
    if (showBorder) Draw_RectangleColour(bx1, by1, bx2, by2, 0, 0, 0, 0, true);
}

// ---------------------------------------------------------------------------------------------------
// Primitive builder
// ---------------------------------------------------------------------------------------------------

void Draw_SetPrimitivePage(STexturePageEntry* entry)
{
    g_PrimitivePage.entry = entry;
    // A size of 1 is used until the page is known, so Draw_MapPrimitiveUV divides by 1 and not by
    // 0 when the entry's texture cannot be found.
    g_PrimitivePage.width = 1.0f;
    g_PrimitivePage.height = 1.0f;
    if (entry == nullptr) return;
    SGLTexture* page = GR_Texture_GetGLTexture(entry->texture);
    if (page == nullptr) return;
    g_PrimitivePage.width = static_cast<float>(GLTexture_GetWidth(page));
    g_PrimitivePage.height = static_cast<float>(GLTexture_GetHeight(page));
}

void Draw_MapPrimitiveUV(float& u, float& v)
{
    const STexturePageEntry* entry = g_PrimitivePage.entry;
    if (entry == nullptr) return;
    // Entry x 64, crop width 32 and page width 256 turn u = 0.5 into (64 + 16) / 256 = 0.3125.
    u = (static_cast<float>(entry->x) + u * static_cast<float>(entry->cropW)) / g_PrimitivePage.width;
    v = (static_cast<float>(entry->y) + v * static_cast<float>(entry->cropH)) / g_PrimitivePage.height;
}

void Draw_PrimitiveBegin(int kind, int texture)
{
    s_Builder.count = 0;
    s_Builder.kind = kind;
    s_Builder.texture = texture;
    // Drops the entry of the previous primitive; otherwise its mapping would be applied to the
    // coordinates of a plain texture.
    Draw_SetPrimitivePage(nullptr);
    if (texture == -1 || GR_Texture_Exists(texture)) return;
    // Values above every texture id are handles of texture-page entries; anything that is neither is refused.
    if (static_cast<uint32_t>(texture) > LARGEST_TEXTURE_ID) {
        STexturePageEntry* entry = TPE_FromHandle(texture);
        if (entry != nullptr) {
            Draw_SetPrimitivePage(entry);
            s_Builder.texture = entry->texture;
            return;
        }
    }
    RuntimeError("Illegal texture supplied.");
}

void Draw_Vertex(float x, float y)
{
    AddBuilderVertex(x, y, 0.0f, 0.0f, s_Draw.colour);
}

void Draw_VertexColour(float x, float y, int c, float alpha)
{
    // The alpha belongs to this vertex alone; the draw alpha plays no part.
    AddBuilderVertex(x, y, 0.0f, 0.0f, Colour_WithAlphaByte(c, Colour_AlphaToByte(alpha)));
}

void Draw_VertexTexture(float x, float y, float u, float v)
{
    Draw_MapPrimitiveUV(u, v);
    AddBuilderVertex(x, y, u, v, s_Draw.colour);
}

void Draw_VertexTextureColour(float x, float y, float u, float v, int c, float alpha)
{
    Draw_MapPrimitiveUV(u, v);
    AddBuilderVertex(x, y, u, v, Colour_WithAlphaByte(c, Colour_AlphaToByte(alpha)));
}

// Submits the collected vertices and leaves the builder as it is, so the count stays readable
// until the next Draw_PrimitiveBegin. An unknown kind submits nothing.
void Draw_PrimitiveEnd()
{
    int n = s_Builder.count;
    int primitives;
    // The figure only tells whether at least one full primitive exists, for example three vertices
    // for a fan; the reservation uses the vertex count n.
    switch (s_Builder.kind) {
    case PR_POINTLIST: primitives = n; break;
    case PR_LINELIST: primitives = n / 2; break;
    case PR_LINESTRIP: primitives = n - 1; break;
    case PR_TRIANGLELIST: primitives = n / 3; break;
    case PR_TRIANGLESTRIP:
    case PR_TRIANGLEFAN: primitives = n - 2; break;
    default: return;
    }
    if (primitives <= 0) return;
    void* v = Graphics::ReserveVertices(s_Builder.kind, GR_Texture_GetGLTexture(s_Builder.texture), 24, n);
    if (v != nullptr) std::memcpy(v, s_Builder.vertices, sizeof(SVertex) * static_cast<size_t>(n));
}

int Draw_PrimitiveCount()
{
    return s_Builder.count;
}
