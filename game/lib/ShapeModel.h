// ShapeModel: the model record that every model object of the game carries (its model variables and the
// shape table `shapes`), the writer that fills it from a model's data table, the model renderer that a
// model object's draw event runs, and the animation step that its step event runs.
#pragma once

#include <span>

#include "GameSupport.h"

namespace Game {

// Columns of a row of `shapes`. Columns 16 .. 31 are key 0 of the shape's pose; key k holds the same
// columns 16k further on.
namespace ShapeColumn {
enum : int {
    shapeid = 0,
    shapetype = 1,   // 1 wall, 2 triangle, 3 block, 4 cylinder, 5 ellipsoid, 6 cone
    shapename = 2,
    hidden = 3,
    texfile = 4,
    texindex = 5,    // background index, or sprite index when texsprite is not 0; -1 none
    closed = 6,
    steps = 7,
    lastkey = 8,
    texsprite = 9,
    texperiod = 10,
    flag11 = 11,     // carried, read by no code
    col13 = 13,      // carried, read by no code
    hrepeat = 14,
    vrepeat = 15,
    keyframe = 16,
    keycolour = 17,
    keyalpha = 18,
    xoffset = 19,
    yoffset = 20,
    zoffset = 21,
    xsize = 22,
    ysize = 23,
    zsize = 24,
    zrotation = 27,
    easing = 28,     // flags of the segment that starts at this key: 1024 ease-out, 2048 ease-in of ysize
    xrotation = 29,
    yrotation = 30,
};
constexpr int KEY_STRIDE = 16;
constexpr int ROW_STRIDE = 32000;  // element [row, column] is row x 32000 + column
}  // namespace ShapeColumn

// One shape of a model's data table: the columns in which the shapes of a model differ. Column 5 is a
// copy of the texture variable, which the writer first sets to the background index.
struct ShapeRow {
    double shapeid;
    double shapetype;
    const char* shapename;
    const char* texfile;
    int texvar;          // SLOT_ of the row's texture variable
    double background;   // the texture variable's value
    double closed;
    double flag11;
    double xoffset, yoffset, zoffset;
    double xsize, ysize, zsize;
    double zrotation, xrotation;
    double yrotation = 0;  // the tilt about y, drawn by the styles that pivot about y
    double easing = 0;     // key 0's easing flags
};

// The columns that every shape row of a model holds alike; each shape has the one key, at frame 0.
struct ShapeRowShared {
    double hidden = 0;
    double steps = 24;
    double texsprite = 0;
    double texperiod = 0;
    double col13 = 0;
    double hrepeat = 1;
    double vrepeat = 1;
    double keycolour = 16777215;
    double keyalpha = 1;
};

struct ShapeModelData {
    std::span<const ShapeRow> rows;
    ShapeRowShared shared;
    // Row 0's key sizes: the model-wide scale along x, y and z.
    double scale[3] = {1, 1, 1};
    double z = 0;  // the height at which the model stands
};

// The create event's model block: the texture variables in row order, the model variables (version,
// z, the animation variables, maxshape), then rows 0 .. maxshape of `shapes`, row 0 the defaults row.
void ShapeModel_Write(CInstance* self, const ShapeModelData& model);

// Axes of a style's scale and offsets.
enum ShapeAxis : unsigned { AXIS_X = 1, AXIS_Y = 2, AXIS_Z = 4, ALL_AXES = 7 };
// The axis about which a shape is tilted around the middle of its height, if any.
enum class ShapePivot { x, y, xy, none };

// The steps of the pose that a model object's draw applies to each shape; the default is the full pose.
struct ShapeModelStyle {
    bool turn = true;    // the shape's own turn about its vertical axis (zrotation)
    bool scale = false;  // a model-wide scale from the sizes of row 0's keys stretches offsets and sizes
    unsigned scaled = ALL_AXES;   // the axes that the model-wide scale stretches (the only sizes of row 0
                                  // that are read); the others keep 1
    ShapePivot pivot = ShapePivot::x;  // tilt by xrotation (x), yrotation (y), both in turn (xy), or none
    unsigned offsets = ALL_AXES;  // the offset columns that move the shape, the only ones read; none: no
                                  // offset translation
    bool ease = false;   // between two keys, ysize follows the easing flags of the earlier key
    // A key is taken when `frame` lies within the epsilon of its frame with the bound included (the
    // player's model); otherwise only when the difference is strictly below the epsilon.
    bool keyBoundIncluded = false;
};

// A model object's draw event: every shape row that is not hidden, posed by its keys at `frame`, drawn
// white and opaque as one textured primitive, turned with the whole model by facing (degrees) and placed
// at the instance's x, y, z. The draw colour and alpha are left as they were found, the world transform
// at the identity once a shape was drawn.
void ShapeModelRenderer(CInstance* self, CInstance* other, double facing, ShapeModelStyle style = {});

// A model object's animation step: moves `frame` by `animspeed` while `playanim` is on, wrapping,
// stopping or reversing at 0 and `maxframe` as `loopanim` and `playbf` say.
void ShapeModel_Animate(CInstance* self);

// The turning animation step: the animation step, then `direction` += 0.2, so the model turns on the spot
// once in 1800 steps.
void ShapeModel_AnimateTurning(CInstance* self);

}  // namespace Game
