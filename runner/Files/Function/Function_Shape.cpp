// Function_Shape: the shape and primitive builtins of the graphics group: points, lines, rectangles,
// round rectangles, triangles, circles, ellipses, arrows, buttons, health bars, paths, and the user
// primitives built vertex by vertex.
#include <cstdint>

#include "Files/Base/Colour.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_GraphicsArgs.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"

namespace {

using namespace GraphicsArgs;

// Colours of this family pass through single precision before rounding.
inline int C(const Value* a, int i) { return FNearest(a, i); }

void F_DrawPoint(Value*, CInstance*, CInstance*, int, Value* a) { Draw_Point(F(a, 0), F(a, 1)); }

void F_DrawPointColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_PointColour(F(a, 0), F(a, 1), static_cast<int>(Unsigned(a, 2)));
}

void F_DrawLine(Value*, CInstance*, CInstance*, int, Value* a) { Draw_Line(F(a, 0), F(a, 1), F(a, 2), F(a, 3)); }

void F_DrawLineWidth(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_LineWidth(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}

void F_DrawLineColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_LineColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5));
}

void F_DrawLineWidthColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_LineWidthColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), C(a, 5), C(a, 6));
}

void F_DrawRectangle(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_Rectangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), Flag(a, 4));
}

void F_DrawRectangleColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_RectangleColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5), C(a, 6), C(a, 7), Flag(a, 8));
}

// The short forms of the round rectangle curve their corners by 10 in both directions.
void F_DrawRoundRect(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_RoundRect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), 10, 10, Flag(a, 4));
}

void F_DrawRoundRectExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_RoundRect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), Flag(a, 6));
}

void F_DrawRoundRectColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_RoundRectColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), 10, 10, C(a, 4), C(a, 5), Flag(a, 6));
}

void F_DrawRoundRectColourExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_RoundRectColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), C(a, 6), C(a, 7), Flag(a, 8));
}

void F_DrawTriangle(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_Triangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), Flag(a, 6));
}

void F_DrawTriangleColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_TriangleColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), C(a, 6), C(a, 7), C(a, 8), Flag(a, 9));
}

void F_DrawCircle(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_Circle(F(a, 0), F(a, 1), F(a, 2), Flag(a, 3));
}

void F_DrawCircleColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_CircleColour(F(a, 0), F(a, 1), F(a, 2), C(a, 3), C(a, 4), Flag(a, 5));
}

void F_DrawEllipse(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_Ellipse(F(a, 0), F(a, 1), F(a, 2), F(a, 3), Flag(a, 4));
}

void F_DrawEllipseColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_EllipseColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5), Flag(a, 6));
}

void F_DrawArrow(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_Arrow(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}

void F_DrawButton(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_Button(F(a, 0), F(a, 1), F(a, 2), F(a, 3), Flag(a, 4));
}

// The bar goes from the minimum colour through their even mix to the maximum colour.
void F_DrawHealthBar(Value*, CInstance*, CInstance*, int, Value* a)
{
    int minColour = C(a, 6), maxColour = C(a, 7);
    int midColour = static_cast<int>(
        Colour_Merge(static_cast<uint32_t>(minColour), static_cast<uint32_t>(maxColour), 0.5f));
    Draw_HealthBar(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), C(a, 5), minColour, midColour, maxColour, C(a, 8),
                   Flag(a, 9), Flag(a, 10));
}

// An absolute path is drawn where it is stored; otherwise shifted to start at (x, y).
void F_DrawPath(Value*, CInstance*, CInstance*, int, Value* a)
{
    int path = Nearest(a, 0);
    if (!Path_Exists(path)) {
        ShowErrorReport("Trying to drawn non-existing path.", false);
        return;
    }
    if (DFlag(a, 3))
        Path_Get(path)->Draw(0, 0, true);
    else
        Path_Get(path)->Draw(F(a, 1), F(a, 2), false);
}

void F_DrawSetCirclePrecision(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_SetCirclePrecision(FNearest(a, 0));
}

void F_DrawPrimitiveBegin(Value*, CInstance*, CInstance*, int, Value* a) { Draw_PrimitiveBegin(FNearest(a, 0), -1); }

// The texture is a checked handle: Draw_PrimitiveBegin refuses what names no texture or page entry.
void F_DrawPrimitiveBeginTexture(Value*, CInstance*, CInstance*, int, Value* a)
{
    int kind = Nearest(a, 0);
    int texture = Arg_GetInt32OrPointer(a, 1);
    Draw_PrimitiveBegin(kind, texture);
}

void F_DrawPrimitiveEnd(Value*, CInstance*, CInstance*, int, Value*) { Draw_PrimitiveEnd(); }
void F_DrawVertex(Value*, CInstance*, CInstance*, int, Value* a) { Draw_Vertex(F(a, 0), F(a, 1)); }

void F_DrawVertexColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_VertexColour(F(a, 0), F(a, 1), C(a, 2), F(a, 3));
}

void F_DrawVertexTexture(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_VertexTexture(F(a, 0), F(a, 1), F(a, 2), F(a, 3));
}

void F_DrawVertexTextureColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_VertexTextureColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), F(a, 5));
}

const SGraphicsBuiltin SHAPE_BUILTINS[] = {
    {"draw_point", F_DrawPoint, 2},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_roundrect", F_DrawRoundRect, 5},
    {"draw_roundrect_ext", F_DrawRoundRectExt, 7},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthBar, 11},
    {"draw_path", F_DrawPath, 4},
    {"draw_point_color", F_DrawPointColour, 3},
    {"draw_point_colour", F_DrawPointColour, 3},
    {"draw_line_color", F_DrawLineColour, 6},
    {"draw_line_colour", F_DrawLineColour, 6},
    {"draw_line_width_color", F_DrawLineWidthColour, 7},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7},
    {"draw_rectangle_color", F_DrawRectangleColour, 9},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7},
    {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 9},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 9},
    {"draw_triangle_color", F_DrawTriangleColour, 10},
    {"draw_triangle_colour", F_DrawTriangleColour, 10},
    {"draw_circle_color", F_DrawCircleColour, 6},
    {"draw_circle_colour", F_DrawCircleColour, 6},
    {"draw_ellipse_color", F_DrawEllipseColour, 7},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColour, 4},
    {"draw_vertex_colour", F_DrawVertexColour, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
    {nullptr, nullptr, 0},
};

}  // namespace

const SGraphicsBuiltin* GraphicsFamily_Shapes()
{
    return SHAPE_BUILTINS;
}
