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


// Colours of this family pass through single precision before rounding.

void F_DrawPoint(Value*, CInstance*, CInstance*, int, Value* a) { Draw_Point(Arg_Single(a, 0), Arg_Single(a, 1)); }

// The handlers in this group leave the result, both instances and the argument count unnamed, so
// none of them answers a value or can notice a missing argument. The count in SHAPE_BUILTINS is
// therefore what has to cover the highest index a handler reads.
void F_DrawPointColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    // This colour is read as an unsigned number and then cast, not taken through Arg_SingleNearest
    // like the colours of the other shapes here. Switching it to the common form would change the
    // result for values a float can't hold exactly.
    Draw_PointColour(Arg_Single(a, 0), Arg_Single(a, 1), static_cast<int>(Arg_Unsigned(a, 2)));
}

void F_DrawLine(Value*, CInstance*, CInstance*, int, Value* a) { Draw_Line(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3)); }

void F_DrawLineWidth(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_LineWidth(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4));
}

void F_DrawLineColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Single precision holds whole numbers exactly up to 2^24, so a 24-bit colour survives the
    // trip: 16777215 (0xFFFFFF) stays as it is. Larger values may shift, as 16777217 becomes
    // 16777216 before the rounding.
    Draw_LineColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_SingleNearest(a, 4), Arg_SingleNearest(a, 5));
}

void F_DrawLineWidthColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The width takes index 4, so the two colours sit at 5 and 6, one place later than in
    // F_DrawLineColour.
    Draw_LineWidthColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_SingleNearest(a, 5), Arg_SingleNearest(a, 6));
}

void F_DrawRectangle(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_Rectangle(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_SingleBool(a, 4));
}

void F_DrawRectangleColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    // One colour for each of the four corners, at 4 to 7, pushes the flag to index 8; in the plain
    // rectangle it is at 4.
    Draw_RectangleColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_SingleNearest(a, 4), Arg_SingleNearest(a, 5), Arg_SingleNearest(a, 6), Arg_SingleNearest(a, 7), Arg_SingleBool(a, 8));
}

// The short forms of the round rectangle curve their corners by 10 in both directions.
void F_DrawRoundRect(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_RoundRect(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), 10, 10, Arg_SingleBool(a, 4));
}

void F_DrawRoundRectExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The two corner sizes come from the script here, at 4 and 5, which moves the flag from index
    // 4 of the short form to 6.
    Draw_RoundRect(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_SingleBool(a, 6));
}

void F_DrawRoundRectColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_RoundRectColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), 10, 10, Arg_SingleNearest(a, 4), Arg_SingleNearest(a, 5), Arg_SingleBool(a, 6));
}

void F_DrawRoundRectColourExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Same target as the short colour form, but with the corner sizes at 4 and 5 the colours move
    // to 6 and 7 and the flag to 8. A change to the argument order has to be made in both
    // handlers.
    Draw_RoundRectColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_SingleNearest(a, 6), Arg_SingleNearest(a, 7), Arg_SingleBool(a, 8));
}

void F_DrawTriangle(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_Triangle(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_SingleBool(a, 6));
}

void F_DrawTriangleColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Three corners use indices 0 to 5, then 6 to 8 give one colour per corner in the same order,
    // and the flag comes last at 9.
    Draw_TriangleColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_SingleNearest(a, 6), Arg_SingleNearest(a, 7), Arg_SingleNearest(a, 8), Arg_SingleBool(a, 9));
}

void F_DrawCircle(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_Circle(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_SingleBool(a, 3));
}

void F_DrawCircleColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_CircleColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_SingleNearest(a, 3), Arg_SingleNearest(a, 4), Arg_SingleBool(a, 5));
}

void F_DrawEllipse(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_Ellipse(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_SingleBool(a, 4));
}

void F_DrawEllipseColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_EllipseColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_SingleNearest(a, 4), Arg_SingleNearest(a, 5), Arg_SingleBool(a, 6));
}

void F_DrawArrow(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The fifth argument is a size and is read as a number; in rectangles, ellipses and buttons
    // the same index is a flag.
    Draw_Arrow(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4));
}

void F_DrawButton(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_Button(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_SingleBool(a, 4));
}

// The bar goes from the minimum colour through their even mix to the maximum colour.
void F_DrawHealthBar(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Both end colours are read into locals because each is used twice: once for the mix and once
    // in the call itself.
    int minColour = Arg_SingleNearest(a, 6), maxColour = Arg_SingleNearest(a, 7);
    // The factor 0.5 weighs both ends equally, so a channel of 0 in the minimum colour and 200 in
    // the maximum comes out at 100. The casts are there because the merge works on unsigned
    // colours while the drawing call takes int.
    int midColour = static_cast<int>(
        Colour_Merge(static_cast<uint32_t>(minColour), static_cast<uint32_t>(maxColour), 0.5f));
    // The script passes only two bar colours; the mixed one is slipped in between them, so from
    // there on the parameters of Draw_HealthBar run one ahead of the script's indices. Index 5 is
    // a colour too, while 8 is a rounded number and 9 and 10 are flags.
    Draw_HealthBar(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_SingleNearest(a, 5), minColour, midColour, maxColour, Arg_SingleNearest(a, 8),
                   Arg_SingleBool(a, 9), Arg_SingleBool(a, 10));
}

// An absolute path is drawn where it is stored; otherwise shifted to start at (x, y).
void F_DrawPath(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The index is rounded, not cut: 2.7 names path 3.
    int path = Arg_Nearest(a, 0);
    // This test has to stay ahead of Path_Get, whose result is dereferenced below without a null
    // check.
    if (!Path_Exists(path)) {
        ShowErrorReport("Trying to drawn non-existing path.", false);
        return;
    }
    // In the absolute case the script's x and y are not read at all; zeros fill their places.
    if (Arg_Bool(a, 3))
        Path_Get(path)->Draw(0, 0, true);
    else
        Path_Get(path)->Draw(Arg_Single(a, 1), Arg_Single(a, 2), false);
}

void F_DrawSetCirclePrecision(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_SetCirclePrecision(Arg_SingleNearest(a, 0));
}

// The -1 stands for no texture, so both begin builtins share one entry point.
void F_DrawPrimitiveBegin(Value*, CInstance*, CInstance*, int, Value* a) { Draw_PrimitiveBegin(Arg_SingleNearest(a, 0), -1); }

// The texture is a checked handle: Draw_PrimitiveBegin refuses what names no texture or page entry.
void F_DrawPrimitiveBeginTexture(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Separate locals make the kind be read before the texture; as call arguments their order
    // would be unspecified in C++.
    int kind = Arg_Nearest(a, 0);
    int texture = Arg_GetInt32OrPointer(a, 1);
    Draw_PrimitiveBegin(kind, texture);
}

void F_DrawPrimitiveEnd(Value*, CInstance*, CInstance*, int, Value*) { Draw_PrimitiveEnd(); }
// The vertex builtins pass no handle of a primitive, so a vertex goes to whatever
// Draw_PrimitiveBegin last set up. Scripts have to call begin, the vertices and end in that order.
void F_DrawVertex(Value*, CInstance*, CInstance*, int, Value* a) { Draw_Vertex(Arg_Single(a, 0), Arg_Single(a, 1)); }

void F_DrawVertexColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    // The colour is rounded to a whole number, but the alpha after it must keep its fraction,
    // hence the plain Arg_Single.
    Draw_VertexColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_SingleNearest(a, 2), Arg_Single(a, 3));
}

void F_DrawVertexTexture(Value*, CInstance*, CInstance*, int, Value* a)
{
    Draw_VertexTexture(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3));
}

void F_DrawVertexTextureColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Position and texture coordinates fill 0 to 3, so colour and alpha come at 4 and 5 instead of
    // the 2 and 3 of F_DrawVertexColour.
    Draw_VertexTextureColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_SingleNearest(a, 4), Arg_Single(a, 5));
}

// Each count is one more than the highest index its handler reads: draw_healthbar reads up to
// index 10 and is registered with 11. The color and colour spellings are separate rows that share
// one handler, so their counts must be changed together. Row order is registration order and
// should be kept.
const SBuiltinRecord SHAPE_BUILTINS[] = {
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
};

}  // namespace

void GraphicsFamily_AddShapes()
{
    // The table goes in without a length and has no closing row, so its size has to come from the
    // array type; a plain pointer would lose it.
    Builtin_AddTable(SHAPE_BUILTINS);
}
