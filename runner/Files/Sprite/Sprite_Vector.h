// Sprite_Vector: the records of a vector sprite's payload: definitions (shapes of pre-triangulated paths
// with fill styles and line colours, and bitmaps), the timeline of frames with their placements, the
// gradient colour rule, and the anti-aliasing switches that vector drawing reads.
#pragma once

#include <cstdint>

struct SGLTexture;

// Pixels per shape unit.
constexpr float VECTOR_UNIT_SCALE = 0.05f;

enum EVectorDefinition { VECTOR_SHAPE = 1, VECTOR_BITMAP = 2 };
enum EVectorFill { VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2, VECTOR_FILL_BITMAP = 3 };

struct SVectorPath {
    float* fillPoints;          // x, y pairs, shape units
    uint16_t* pointPairs;       // not drawn
    uint16_t* fillTriangles;    // index triples into the fill points
    float* linePoints;
    uint16_t* lineTriangles;
    uint16_t* fillFringeEdges;  // index pairs into the fill points
    float* fillFringeOffsets;   // one x, y pair per fill point
    uint16_t* lineFringeEdges;
    float* lineFringeOffsets;
    uint32_t unused;
    int32_t fillStyle;   // -1: no fill
    int32_t lineColour;  // -1: no line
    uint32_t counts[9];  // pairs or triples of lists 1 to 9
};

enum EVectorPathList {
    VP_FILL_POINTS,
    VP_POINT_PAIRS,
    VP_FILL_TRIANGLES,
    VP_LINE_POINTS,
    VP_LINE_TRIANGLES,
    VP_FILL_FRINGE_EDGES,
    VP_FILL_FRINGE_OFFSETS,
    VP_LINE_FRINGE_EDGES,
    VP_LINE_FRINGE_OFFSETS,
};

struct SVectorFillSolid {
    uint32_t type;
    uint32_t colour;  // ARGB: red in bits 0-7
};

struct SVectorGradientStop {
    uint32_t ratio;  // 0..255
    uint32_t colour;
};

struct SVectorFillGradient {
    uint32_t type;
    uint32_t kind;  // 0 linear, 1 radial
    float matrix[16];
    uint32_t stopCount;
    SVectorGradientStop* stops;
    int32_t textureId;
    SGLTexture* texture;
};

struct SVectorFillBitmap {
    uint32_t type;
    uint32_t flags;  // 0 and 2 repeat
    uint32_t bitmapId;
    int32_t definition;  // -1: no earlier definition has the id
    float matrix[16];
};

struct SVectorStyleGroup {
    SVectorPath* paths;
    void** fillStyles;  // first word of each is its type; null for an unknown type
    uint32_t* lineColours;
    uint32_t pathCount, fillStyleCount, lineColourCount;
};

struct SVectorShape {
    uint32_t type, id;
    SVectorStyleGroup* groups;
    float bounds[4];
    uint32_t groupCount;
};

struct SVectorBitmap {
    uint32_t type, id;
    int32_t textureId;
    SGLTexture* texture;
    int32_t width, height;
};

struct SVectorEmpty {
    uint32_t type, id;
};

struct SVectorPlacement {
    uint32_t flag;        // non-zero: draws its definition
    uint32_t definition;  // index into the definitions
    int32_t depth;
    int32_t clipDepth;    // above 0: a clip mask up to that depth
    int32_t multiply[4];  // red, green, blue, alpha; 256 is 1.0
    int32_t add[4];
    int32_t fringeAdd[4];
    float bounds[4];      // pixels
    float matrix[16];     // shape units
};

struct SVectorFrame {
    SVectorPlacement* placements;
    float bounds[4];
    int32_t placementCount;
};

struct SVectorTimeline {
    SVectorFrame* frames;
    uint32_t unused;
    float xmin, xmax, ymin, ymax;  // pixels
    int32_t frameCount;
};

// The gradient's colour at a ratio 0..255 (ARGB); 0 for a null fill or one without stops.
uint32_t VectorGradient_GetColour(const SVectorFillGradient* fill, int ratio);
// Makes the gradient's texture: 256 x 1 for linear, 64 x 64 for radial, none for another kind.
void VectorGradient_CreateTexture(SVectorFillGradient* fill);

// Anti-aliasing of vector sprites: on or off, and the level (0..1) that vector drawing reads.
extern bool Draw_SwfAAEnabled;
extern float Draw_SwfAALevel;
