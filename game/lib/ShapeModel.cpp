// ShapeModel: the model record's writer, the model renderer and the animation step shared by every
// model object of the game.
#include "ShapeModel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Files/Code/Value_Operators.h"
#include "Files/Function/Function_Math.h"

namespace Game {

namespace {

using namespace ShapeColumn;

constexpr double MODEL_VERSION = 1.68;
constexpr double MODEL_MAX_FRAME = 59;
constexpr int WHITE = 0xFFFFFF;
constexpr int TRIANGLE_LIST = 4;  // pr_trianglelist

int Element(int row, int column)
{
    return row * ROW_STRIDE + column;
}

// ---------------------------------------------------------------------------------------------------
// Writing the record
// ---------------------------------------------------------------------------------------------------

void PutReal(Value* shapes, int row, int column, double value)
{
    Value_SetReal(Value_ArrayWriteSlot(shapes, Element(row, column)), value);
}

void PutText(Value* shapes, int row, int column, const char* text)
{
    Value_SetString(Value_ArrayWriteSlot(shapes, Element(row, column)), text);
}

void PutCopy(Value* shapes, int row, int column, const Value& value)
{
    Value_Copy(Value_ArrayWriteSlot(shapes, Element(row, column)), &value);
}

void PutDefaultsRow(Value* shapes, const double (&scale)[3])
{
    PutReal(shapes, 0, shapeid, 0);
    PutReal(shapes, 0, shapetype, 0);
    PutText(shapes, 0, shapename, "all");
    PutReal(shapes, 0, hidden, 0);
    PutText(shapes, 0, texfile, "");
    PutReal(shapes, 0, texindex, -1);
    for (int column = closed; column <= flag11; ++column) PutReal(shapes, 0, column, 0);
    PutReal(shapes, 0, col13, 0);
    PutReal(shapes, 0, hrepeat, 1);
    PutReal(shapes, 0, vrepeat, 1);
    PutReal(shapes, 0, keyframe, 0);
    PutReal(shapes, 0, keycolour, 16777215);
    PutReal(shapes, 0, keyalpha, 1);
    for (int column : {xoffset, yoffset, zoffset}) PutReal(shapes, 0, column, 0);
    for (int axis = 0; axis < 3; ++axis) PutReal(shapes, 0, xsize + axis, scale[axis]);
    for (int column = zsize + 1; column <= 31; ++column) PutReal(shapes, 0, column, 0);
}

// Columns in ascending order, column 12 left unwritten.
void PutShapeRow(Value* shapes, int r, const ShapeRow& row, const ShapeRowShared& shared, const Value& texture)
{
    PutReal(shapes, r, shapeid, row.shapeid);
    PutReal(shapes, r, shapetype, row.shapetype);
    PutText(shapes, r, shapename, row.shapename);
    PutReal(shapes, r, hidden, shared.hidden);
    PutText(shapes, r, texfile, row.texfile);
    PutCopy(shapes, r, texindex, texture);
    PutReal(shapes, r, closed, row.closed);
    PutReal(shapes, r, steps, shared.steps);
    PutReal(shapes, r, lastkey, 0);
    PutReal(shapes, r, texsprite, shared.texsprite);
    PutReal(shapes, r, texperiod, shared.texperiod);
    PutReal(shapes, r, flag11, row.flag11);
    PutReal(shapes, r, col13, shared.col13);
    PutReal(shapes, r, hrepeat, shared.hrepeat);
    PutReal(shapes, r, vrepeat, shared.vrepeat);
    PutReal(shapes, r, keyframe, 0);
    PutReal(shapes, r, keycolour, shared.keycolour);
    PutReal(shapes, r, keyalpha, shared.keyalpha);
    PutReal(shapes, r, xoffset, row.xoffset);
    PutReal(shapes, r, yoffset, row.yoffset);
    PutReal(shapes, r, zoffset, row.zoffset);
    PutReal(shapes, r, xsize, row.xsize);
    PutReal(shapes, r, ysize, row.ysize);
    PutReal(shapes, r, zsize, row.zsize);
    PutReal(shapes, r, 25, 0);
    PutReal(shapes, r, 26, 0);
    PutReal(shapes, r, zrotation, row.zrotation);
    PutReal(shapes, r, easing, row.easing);
    PutReal(shapes, r, xrotation, row.xrotation);
    PutReal(shapes, r, yrotation, row.yrotation);
    PutReal(shapes, r, 31, 0);
}

// ---------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------

// A cell of `shapes`, null once the runner has raised its index error (the drawing then stops).
const Value* Cell(Value* shapes, int row, int column)
{
    if (!Value_IsArray(shapes)) {
        Value_ArrayRead(shapes, Element(row, column));
        return nullptr;
    }
    return Value_ArrayRead(shapes, Element(row, column));
}

// A cell's number; the model tables hold reals in every column that is drawn with.
double Number(const Value* v)
{
    return Value_NumberOrZero(v);
}

// The nine pose values of a shape at one frame.
struct Pose {
    double px, py, pz, hx, hy, h, rz, rx, ry;
};

// Pose columns, in the order of Pose.
constexpr int POSE_COLUMNS[] = {xoffset, yoffset, zoffset, xsize, ysize, zsize, zrotation, xrotation, yrotation};
constexpr int POSE_SIZE = sizeof POSE_COLUMNS / sizeof POSE_COLUMNS[0];
using PoseValues = double[POSE_SIZE];

// Indices of the angles in a pose.
constexpr int POSE_Z_ROTATION = 6;
constexpr int POSE_X_ROTATION = 7;
constexpr int POSE_Y_ROTATION = 8;
constexpr unsigned ALL_POSE_VALUES = (1u << POSE_SIZE) - 1;

// The pose values that a style's draw takes from a key: an offset or an angle that its transform does
// not apply is not read, so a row that ends before that column draws as well as a full one.
unsigned PoseValuesRead(ShapeModelStyle style)
{
    unsigned read = ALL_POSE_VALUES;
    for (unsigned n = 0; n < 3; ++n) {
        if ((style.offsets & (1u << n)) == 0) read &= ~(1u << n);
    }
    if (!style.turn) read &= ~(1u << POSE_Z_ROTATION);
    if (style.pivot != ShapePivot::x && style.pivot != ShapePivot::xy) read &= ~(1u << POSE_X_ROTATION);
    if (style.pivot != ShapePivot::y && style.pivot != ShapePivot::xy) read &= ~(1u << POSE_Y_ROTATION);
    return read;
}

// The key's pose values of the mask (the others 0); false once a read has raised the runner's error.
bool KeyValues(Value* shapes, int row, int key, PoseValues& values, unsigned read = ALL_POSE_VALUES)
{
    for (int n = 0; n < POSE_SIZE; ++n) {
        values[n] = 0;
        if ((read & (1u << n)) == 0) continue;
        const Value* v = Cell(shapes, row, key * KEY_STRIDE + POSE_COLUMNS[n]);
        if (v == nullptr) return false;
        values[n] = Number(v);
    }
    return true;
}

// Where ysize stands on a segment whose linear fraction is t, as the earlier key's easing flags say: the
// flags' payload read as a real whatever the cell's kind (an integer's bits make a tiny real) and
// truncated to a 64-bit integer, bit 1024 a sine ease-out, else bit 2048 a sine ease-in, else linear; a
// payload that does not fit 64 bits has neither bit. The sines go through the script builtin, which
// rounds results below 1e-5 to 0.
double EasedFraction(CInstance* self, CInstance* other, const Value* flags, double t)
{
    double payload;
    std::memcpy(&payload, &flags->real, sizeof payload);
    constexpr double TWO_TO_63 = 9223372036854775808.0;
    int64_t m = payload >= -TWO_TO_63 && payload < TWO_TO_63 ? static_cast<int64_t>(payload) : 0;
    // Pi and 3 pi / 2 to 15 digits, as the models were made with.
    constexpr double PI = 3.14159265358979;
    constexpr double THREE_HALVES_PI = 4.71238898038469;
    if ((m & 1024) != 0) return Call(self, other, BI_sin, {t * 0.5 * PI});
    if ((m & 2048) != 0) return Call(self, other, BI_sin, {t * 0.5 * PI + THREE_HALVES_PI}) + 1;
    return t;
}

// Index of ysize in a pose.
constexpr int POSE_Y_SIZE = 4;

// The row's pose values at `frame`, sizes whole: the key at that frame, an interpolation between
// the keys around it, or the last key past them. A frame below the first key (outside every model of
// the game) takes the first. With the style's `ease`, ysize between two keys follows the earlier key's
// flags.
bool KeyPose(CInstance* self, CInstance* other, Value* shapes, int row, const Value& frame, PoseValues& values,
             ShapeModelStyle style, unsigned read, int* taken = nullptr)
{
    const bool ease = style.ease;
    if (taken != nullptr) *taken = -1;
    const Value* last = Cell(shapes, row, lastkey);
    if (last == nullptr) return false;
    double lastKey = Number(last);
    int j = 0;
    for (; !Greater(j, lastKey); ++j) {
        const Value* kf = Cell(shapes, row, j * KEY_STRIDE + keyframe);
        if (kf == nullptr) return false;
        if (!Value_IsReal(kf) || !Value_IsReal(&frame)) continue;
        if (Greater(kf->real, frame.real)) {
            if (j == 0) break;
            const Value* before = Cell(shapes, row, (j - 1) * KEY_STRIDE + keyframe);
            PoseValues b;
            if (before == nullptr || !KeyValues(shapes, row, j - 1, values, read) || !KeyValues(shapes, row, j, b, read)) {
                return false;
            }
            double t = (frame.real - Number(before)) / (kf->real - Number(before));
            double eased = t;
            if (ease) {
                const Value* flags = Cell(shapes, row, (j - 1) * KEY_STRIDE + easing);
                if (flags == nullptr) return false;
                eased = EasedFraction(self, other, flags, t);
            }
            for (int n = 0; n < POSE_SIZE; ++n) values[n] += (n == POSE_Y_SIZE ? eased : t) * (b[n] - values[n]);
            return true;
        }
        // The key is taken when the difference is below the epsilon, or at it where the style says so.
        double difference = std::fabs(kf->real - frame.real);
        if (style.keyBoundIncluded ? difference <= g_MathEpsilon : difference < g_MathEpsilon) break;
    }
    int key = j > lastKey ? j - 1 : j;
    if (taken != nullptr) *taken = key;
    return KeyValues(shapes, row, key, values, read);
}

// The products of a scaled style: an offset that moves the shape, or the height, multiplied by the
// model-wide factor of its axis is a value multiplication, so a taken key's cell that is not a real
// raises the language's error for it; false once it has.
bool ScaledOperandsAreReal(Value* shapes, int row, int key, ShapeModelStyle style, const double (&scale)[3])
{
    struct Product {
        unsigned axis;
        int column;
        bool moves;
    };
    const Product products[] = {{AXIS_X, xoffset, (style.offsets & AXIS_X) != 0},
                                {AXIS_Y, yoffset, (style.offsets & AXIS_Y) != 0},
                                {AXIS_Z, zoffset, (style.offsets & AXIS_Z) != 0},
                                {AXIS_Z, zsize, true}};
    for (const Product& product : products) {
        if (!product.moves || (style.scaled & product.axis) == 0) continue;
        const Value* cell = Cell(shapes, row, key * KEY_STRIDE + product.column);
        if (cell == nullptr) return false;
        if (Value_IsReal(cell)) continue;
        int n = product.axis == AXIS_X ? 0 : product.axis == AXIS_Y ? 1 : 2;
        Value factor = Value_MakeReal(scale[n]);
        Value scaled = Value_MakeUndefined();
        Value_Mul(&scaled, cell, &factor);
        Value_Free(&scaled);
        return false;
    }
    return true;
}

// The pose that the row is drawn with: offsets and sizes stretched by the model-wide scale (1, 1, 1
// without one), sizes halved.
bool FindPose(CInstance* self, CInstance* other, Value* shapes, int row, const Value& frame,
              const double (&scale)[3], ShapeModelStyle style, Pose& pose)
{
    PoseValues v;
    int key = -1;
    if (!KeyPose(self, other, shapes, row, frame, v, style, PoseValuesRead(style), &key)) return false;
    if (style.scale && key >= 0 && !ScaledOperandsAreReal(shapes, row, key, style, scale)) return false;
    pose = {v[0] * scale[0], v[1] * scale[1], v[2] * scale[2], 0.5 * v[3] * scale[0],
            0.5 * v[4] * scale[1], v[5] * scale[2], v[6], v[7], v[8]};
    return true;
}

// The texture of a row: its own texindex, else row 0's, else none (-1). A sprite texture runs through
// the sprite's sub-images once every texperiod model frames. The caller frees the value.
bool FindTexture(CInstance* self, CInstance* other, Value* shapes, int row, const Value& frame, Value& tex)
{
    tex = Value_MakeReal(-1);
    int source = -1;
    for (int r : {row, 0}) {
        const Value* index = Cell(shapes, r, texindex);
        if (index == nullptr) return false;
        if (!Equal(Number(index), -1)) {
            source = r;
            break;
        }
    }
    if (source < 0) return true;
    const Value* index = Cell(shapes, source, texindex);
    const Value* sprite = Cell(shapes, source, texsprite);
    if (sprite == nullptr) return false;
    if (Equal(Number(sprite), 0)) {
        tex = CallValue(self, other, BI_background_get_texture, {*index});
        return true;
    }
    const Value* period = Cell(shapes, source, texperiod);
    if (period == nullptr) return false;
    double p = Number(period);
    double n = Call(self, other, BI_sprite_get_number, {*index});
    double f = Value_IsReal(&frame) ? frame.real : 0.0;
    double sub = Call(self, other, BI_floor, {std::fmod(f, p) * n / p});
    tex = CallValue(self, other, BI_sprite_get_texture, {*index, sub});
    return true;
}

void Transform(CInstance* self, CInstance* other, const Pose& pose, double facing, ShapeModelStyle style)
{
    Call(self, other, BI_d3d_transform_set_identity);
    if (style.pivot != ShapePivot::none) {
        Call(self, other, BI_d3d_transform_add_translation, {0, 0, -0.5 * pose.h});
        if (style.pivot != ShapePivot::y) Call(self, other, BI_d3d_transform_add_rotation_x, {pose.rx});
        if (style.pivot != ShapePivot::x) Call(self, other, BI_d3d_transform_add_rotation_y, {pose.ry});
        Call(self, other, BI_d3d_transform_add_translation, {0, 0, 0.5 * pose.h});
    }
    if (style.turn) Call(self, other, BI_d3d_transform_add_rotation_z, {pose.rz});
    if (style.offsets != 0) {
        auto offset = [&](unsigned axis, double value) { return (style.offsets & axis) != 0 ? value : 0.0; };
        Call(self, other, BI_d3d_transform_add_translation,
             {offset(AXIS_X, pose.px), offset(AXIS_Y, pose.py), offset(AXIS_Z, pose.pz)});
    }
    Call(self, other, BI_d3d_transform_add_rotation_z, {facing});
    Call(self, other, BI_d3d_transform_add_translation, {Var(self, VAR_x), Var(self, VAR_y), Slot(self, SLOT_z)});
}

// The primitive of the shape's type over the box (-hx, -hy, h) .. (hx, hy, 0) of its own space.
bool Primitive(CInstance* self, CInstance* other, Value* shapes, int row, const Pose& p, const Value& tex)
{
    double c[16];
    for (int column : {shapetype, closed, steps, hrepeat, vrepeat}) {
        const Value* v = Cell(shapes, row, column);
        if (v == nullptr) return false;
        c[column] = Number(v);
    }
    double hr = c[hrepeat], vr = c[vrepeat];
    switch (static_cast<int>(std::trunc(c[shapetype]))) {
    case 1:
        Call(self, other, BI_d3d_draw_wall, {-p.hx, 0, p.h, p.hx, 0, 0, tex, hr, vr});
        break;
    case 2:
        Call(self, other, BI_d3d_primitive_begin_texture, {TRIANGLE_LIST, tex});
        Call(self, other, BI_d3d_vertex_normal_texture, {0, 0, p.h, 0, 1, 0, 0.5 * hr, 0});
        Call(self, other, BI_d3d_vertex_normal_texture, {-p.hx, 0, 0, 0, 1, 0, 0, vr});
        Call(self, other, BI_d3d_vertex_normal_texture, {p.hx, 0, 0, 0, 1, 0, hr, vr});
        Call(self, other, BI_d3d_primitive_end);
        break;
    case 3:
        Call(self, other, BI_d3d_draw_block, {-p.hx, -p.hy, p.h, p.hx, p.hy, 0, tex, hr, vr});
        break;
    case 4:
        Call(self, other, BI_d3d_draw_cylinder, {-p.hx, -p.hy, p.h, p.hx, p.hy, 0, tex, hr, vr, c[closed], c[steps]});
        break;
    case 5:
        Call(self, other, BI_d3d_draw_ellipsoid, {-p.hx, -p.hy, p.h, p.hx, p.hy, 0, tex, hr, vr, c[steps]});
        break;
    case 6:
        Call(self, other, BI_d3d_draw_cone, {-p.hx, -p.hy, p.h, p.hx, p.hy, 0, tex, hr, vr, c[closed], c[steps]});
        break;
    default:
        break;
    }
    return true;
}

// Draws row i; false once a read of the table has raised the runner's error.
bool DrawShape(CInstance* self, CInstance* other, Value* slots, int row, double facing, ShapeModelStyle style,
               const double (&scale)[3])
{
    Value* shapes = &slots[SLOT_shapes];
    const Value* hide = Cell(shapes, row, hidden);
    if (hide == nullptr) return false;
    if (Number(hide) > 0.5) return true;
    Value frame = Value_MakeUndefined();
    Value_Copy(&frame, &slots[SLOT_frame]);
    Value tex = Value_MakeReal(-1);
    Pose pose{};
    bool ok = FindTexture(self, other, shapes, row, frame, tex) &&
              FindPose(self, other, shapes, row, frame, scale, style, pose);
    if (ok) {
        Draw_SetColour(WHITE);
        Draw_SetAlpha(1);
        Transform(self, other, pose, facing, style);
        ok = Primitive(self, other, shapes, row, pose, tex);
        Call(self, other, BI_d3d_transform_set_identity);
    }
    Value_Free(&tex);
    Value_Free(&frame);
    return ok;
}

// ---------------------------------------------------------------------------------------------------
// Animation
// ---------------------------------------------------------------------------------------------------

// frame := min(maxframe, frame + animspeed), through the script language's addition and its `min`, so
// maxframe itself whenever the sum reaches or passes it, and a frame or maxframe that is not a number
// is reported as `min`'s argument of the wrong kind.
void MoveForward(Value* slots)
{
    Value sum = Value_MakeUndefined();
    Value_Add(&sum, &slots[SLOT_frame], &slots[SLOT_animspeed]);
    Value bound = Value_MakeUndefined();
    Value_Copy(&bound, &slots[SLOT_maxframe]);
    Value* arguments[] = {&bound, &sum};
    Value least = Value_MakeUndefined();
    Math_Min(&least, 2, arguments);
    Value_Copy(&slots[SLOT_frame], &least);
    Value_Free(&least);
    Value_Free(&bound);
    Value_Free(&sum);
}

// frame := max(0, frame - animspeed), through the script language's subtraction and its `max`: exactly
// 0 whenever the difference reaches or passes it.
void MoveBackward(Value* slots)
{
    Value difference = Value_MakeUndefined();
    Value_Sub(&difference, &slots[SLOT_frame], &slots[SLOT_animspeed]);
    Value zero = Value_MakeReal(0);
    Value* arguments[] = {&zero, &difference};
    Value most = Value_MakeUndefined();
    Math_Max(&most, 2, arguments);
    Value_Copy(&slots[SLOT_frame], &most);
    Value_Free(&most);
    Value_Free(&difference);
}

}  // namespace

void ShapeModel_Write(CInstance* self, const ShapeModelData& model)
{
    Value* slots = GameLink_InstanceSlots(self);
    if (slots == nullptr) return;
    for (const ShapeRow& row : model.rows) SetSlot(self, row.texvar, row.background);
    SetSlot(self, SLOT_version, MODEL_VERSION);
    SetSlot(self, SLOT_z, model.z);
    SetSlot(self, SLOT_playanim, 0);
    SetSlot(self, SLOT_loopanim, 1);
    SetSlot(self, SLOT_playdir, 1);
    SetSlot(self, SLOT_playbf, 0);
    SetSlot(self, SLOT_animspeed, 1);
    SetSlot(self, SLOT_maxframe, MODEL_MAX_FRAME);
    SetSlot(self, SLOT_frame, 0);
    SetSlot(self, SLOT_maxshape, static_cast<double>(model.rows.size()));
    Value* shapes = &slots[SLOT_shapes];
    PutDefaultsRow(shapes, model.scale);
    int r = 1;
    for (const ShapeRow& row : model.rows) {
        PutShapeRow(shapes, r++, row, model.shared, slots[row.texvar]);
    }
}

void ShapeModelRenderer(CInstance* self, CInstance* other, double facing, ShapeModelStyle style)
{
    double savedColour = Call(self, other, BI_draw_get_color);
    double savedAlpha = Call(self, other, BI_draw_get_alpha);
    Value* slots = GameLink_InstanceSlots(self);
    // The model-wide scale: the sizes of row 0's keys at `frame`, unhalved, once per call; of row 0's key
    // columns only the sizes of the scaled axes are read.
    double scale[3] = {1, 1, 1};
    bool ok = slots != nullptr;
    if (ok && style.scale) {
        PoseValues v;
        unsigned read = 0;
        for (unsigned n = 0; n < 3; ++n) {
            if ((style.scaled & (1u << n)) != 0) read |= 1u << (3 + n);
        }
        ShapeModelStyle search = style;
        search.ease = false;
        ok = KeyPose(self, other, &slots[SLOT_shapes], 0, slots[SLOT_frame], v, search, read);
        for (int n = 0; n < 3; ++n) {
            if ((style.scaled & (1u << n)) != 0) scale[n] = v[3 + n];
        }
    }
    for (double i = 1; ok && Value_IsReal(&slots[SLOT_maxshape]) && !Greater(i, slots[SLOT_maxshape].real); i += 1) {
        ok = DrawShape(self, other, slots, static_cast<int>(i), facing, style, scale);
    }
    Draw_SetColour(Real_ToInt32(savedColour));
    Draw_SetAlpha(static_cast<float>(savedAlpha));
}

void ShapeModel_Animate(CInstance* self)
{
    Value* slots = GameLink_InstanceSlots(self);
    if (slots == nullptr) return;
    // playdir counts as 1, and frame as 0, within the epsilon, bounds included; the end is the script
    // language's equality of frame and maxframe, which leaves the bound out.
    bool forward = Equal(Number(&slots[SLOT_playdir]), 1);
    bool looping = Number(&slots[SLOT_loopanim]) > 0.5;
    bool playing = Number(&slots[SLOT_playanim]) > 0.5;
    bool backAndForth = Number(&slots[SLOT_playbf]) > 0.5;
    auto atEnd = [&] { return Value_Equal(&slots[SLOT_frame], &slots[SLOT_maxframe]); };
    auto atStart = [&] { return Equal(Number(&slots[SLOT_frame]), 0); };
    if (forward && looping) {
        if (!playing) return;
        if (!atEnd()) MoveForward(slots);
        else if (backAndForth) Value_SetReal(&slots[SLOT_playdir], -1);
        else Value_SetReal(&slots[SLOT_frame], 0);
    } else if (forward) {
        if (playing) MoveForward(slots);
        if (atEnd()) {
            if (backAndForth) Value_SetReal(&slots[SLOT_playdir], -1);
            else Value_SetReal(&slots[SLOT_playanim], 0);
        }
    } else if (looping) {
        if (!playing) return;
        if (!atStart()) MoveBackward(slots);
        else if (backAndForth) Value_SetReal(&slots[SLOT_playdir], 1);
        else Value_Copy(&slots[SLOT_frame], &slots[SLOT_maxframe]);
    } else {
        if (playing) MoveBackward(slots);
        if (atStart()) {
            if (backAndForth) Value_SetReal(&slots[SLOT_playdir], 1);
            Value_SetReal(&slots[SLOT_playanim], 0);
        }
    }
}

void ShapeModel_AnimateTurning(CInstance* self)
{
    constexpr double TURN_PER_STEP = 0.2;
    ShapeModel_Animate(self);
    SetVar(self, VAR_direction, Var(self, VAR_direction) + TURN_PER_STEP);
}

}  // namespace Game
