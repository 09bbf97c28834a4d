// Function_D3D: the 3-D builtin group: 3-D mode and device switches, primitives and shapes, projections and
// world transforms, matrices, frustum culling, lights, models, alpha blending and batch flushes.
#include "Files/Function/Function_D3D.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Matrix.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Texture.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_3D_Transform.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/Support/Linux/Support_FileM.h"

// ---------------------------------------------------------------------------------------------------
// Module state and argument conversions
// ---------------------------------------------------------------------------------------------------

namespace {

// Number of rows in s_Planes. F_FrustumBuild gives row 4 a case of its own, so its sign table,
// that test and this count have to change together.
constexpr int PLANE_COUNT = 6;
// One plane per row as a, b, c, d, where a point is on the inner side when a*x + b*y + c*z + d is
// not negative. F_FrustumBuild fills the rows in the order left, right, top, bottom, near, far;
// F_FrustumTestSphere reads them and Frustum_GetPlanes exposes them.
float s_Planes[PLANE_COUNT][4];

// The single static instance runs D3D_ResetState during static initialisation, so the planes hold
// their reset values even when a script tests a sphere before it has built a frustum.
struct SPlaneInitialiser {
    SPlaneInitialiser() { D3D_ResetState(); }
} s_PlaneInitialiser;

// Hands a matrix to the script as one flat row of 16 reals with element i equal to m[i].
// ReadMatrix takes the same layout, so the result of matrix_get, matrix_build or matrix_multiply
// can go straight back into matrix_set or matrix_multiply.
void ReturnMatrix(Value* result, const float m[16])
{
    // The count has to agree with the number of values that follow it; the floats are widened to
    // double because script reals are doubles.
    Value_CreateRealArray(result, 16, double(m[0]), double(m[1]), double(m[2]), double(m[3]), double(m[4]),
                          double(m[5]), double(m[6]), double(m[7]), double(m[8]), double(m[9]), double(m[10]),
                          double(m[11]), double(m[12]), double(m[13]), double(m[14]), double(m[15]));
}

// The 16 reals of a matrix argument; false when its first row is not exactly 16 long.
bool ReadMatrix(const Value* v, float out[16])
{
    // A null block, an array without rows and a first row of any other length are all refused
    // before an element is read. Rows after the first are ignored, so a 4 by 4 nested array does
    // not count as a matrix.
    const ValueArray* block = Value_GetArray(v);
    if (block == nullptr || block->rowCount < 1 || block->rows[0].length != 16) return false;
    for (int i = 0; i < 16; i++) out[i] = static_cast<float>(block->rows[0].values[i].real);
    return true;
}

// Matrix type argument: true with the type, or false after the fatal report.
bool MatrixType(const Value* args, int* type)
{
    // The kind is tested before the number is read, so callers can pass their raw arguments and
    // simply return on false, the report having been made here.
    if (!Value_IsReal(&args[0])) {
        ShowErrorReport("Illegal argument type", true);
        return false;
    }
    *type = Real_ToInt32(args[0].real);
    // A range test, which relies on the matrix type constants being consecutive from MATRIX_VIEW
    // to MATRIX_WORLD. The type has already been written at this point, so callers must go by the
    // return value and not by *type.
    if (*type < MATRIX_VIEW || *type > MATRIX_WORLD) {
        ShowErrorReport("Illegal matrix type", true);
        return false;
    }
    return true;
}

// Splits a packed colour whose lowest byte is the first channel into floats from 0 to 1. The top
// byte is dropped and the fourth float is always 1. For 0x00FF8000 the result is 0, 128/255 (about
// 0.502), 1, 1.
void ColourToFloats(uint32_t colour, float out[4])
{
    out[0] = static_cast<float>(colour & 0xFF) * (1.0f / 255.0f);
    out[1] = static_cast<float>((colour >> 8) & 0xFF) * (1.0f / 255.0f);
    out[2] = static_cast<float>((colour >> 16) & 0xFF) * (1.0f / 255.0f);
    out[3] = 1.0f;
}

// The light index argument, or -1 after the report.
int LightIndex(const Value* args)
{
    int index = Real_ToInt32(args[0].real);
    // The report spells out 0 to 7 as fixed text, so a change of D3D_LIGHT_COUNT needs a change of
    // the message too. The light tables are indexed with this value directly, which makes this the
    // only bounds check before those writes.
    if (index < 0 || index >= D3D_LIGHT_COUNT) {
        ShowErrorReport("Light index out of range - must be between 0 and 7 (inclusive)", false);
        return -1;
    }
    return index;
}

// ---------------------------------------------------------------------------------------------------
// 3-D mode and device switches
// ---------------------------------------------------------------------------------------------------

void F_D3DStart(Value* result, CInstance*, CInstance*, int, Value*)
{
    // The result is 1 in every case; the graphics call reports nothing back here.
    GR_D3D_Set3DMode(true);
    Value_SetReal(result, 1);
}

// Counterpart of F_D3DStart: the same call with false, and again a fixed result of 1.
void F_D3DEnd(Value* result, CInstance*, CInstance*, int, Value*)
{
    GR_D3D_Set3DMode(false);
    Value_SetReal(result, 1);
}

// The plain forwarding builtins, here and further down, leave their result parameter unnamed and
// never write it. They also ignore the argument count, so the count in their D3D_BUILTINS row has
// to cover the highest index they read.
void F_D3DSetPerspective(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_SetPerspective(Arg_Bool(a, 0)); }
void F_D3DSetHidden(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_SetHidden(Arg_Bool(a, 0)); }
void F_D3DSetDepth(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_SetDepth(Arg_Single(a, 0)); }
void F_D3DSetShading(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_SetShading(Arg_Bool(a, 0)); }
void F_D3DSetCulling(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_SetCulling(Arg_Bool(a, 0)); }
void F_D3DSetZWriteEnable(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_SetZWriteEnable(Arg_Bool(a, 0)); }

// The lighting switch lives in two places, the shared light table and the graphics state. Both are
// set from the same argument; updating only one would let them disagree.
void F_D3DSetLighting(Value*, CInstance*, CInstance*, int, Value* a)
{
    g_D3DLightTable.lighting = Arg_Bool(a, 0);
    GR_D3D_SetLighting(Arg_Bool(a, 0));
}

// Start and end are whole numbers cut to 16 bits, so 32768 and above come out negative.
void F_D3DSetFog(Value*, CInstance*, CInstance*, int, Value* a)
{
    // Keeps the low 16 bits as a signed number: 1000 stays 1000, while 70000 becomes 4464 (70000 -
    // 65536). Only start and end are cut this way; the colour in argument 1 is rounded at full
    // width.
    auto cut = [](double d) { return static_cast<int>(static_cast<int16_t>(Real_ToInt32(d))); };
    GR_D3D_SetFog(Arg_Bool(a, 0), Arg_Nearest(a, 1), cut(a[2].real), cut(a[3].real));
}

// ---------------------------------------------------------------------------------------------------
// Primitives and shapes
// ---------------------------------------------------------------------------------------------------

void F_D3DPrimitiveBegin(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_PrimitiveBegin(Arg_Nearest(a, 0), -1); }

// The texture is read with Arg_GetInt32OrPointer, as in the shape builtins and d3d_model_draw, and
// not rounded like other whole numbers. The untextured variant passes -1 in this place.
void F_D3DPrimitiveBeginTexture(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_PrimitiveBegin(Arg_Nearest(a, 0), Arg_GetInt32OrPointer(a, 1));
}

void F_D3DPrimitiveEnd(Value*, CInstance*, CInstance*, int, Value*) { GR_D3D_PrimitiveEnd(); }
// The vertex builtins share one argument order: position, then normal, then texture coordinates,
// then colour and alpha, with the parts a variant lacks left out. The d3d_model_vertex builtins
// use the same order, moved up by one for the model id.
void F_D3DVertex(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_Vertex(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2)); }

// The colour is a whole number and is rounded, while the alpha after it stays a fraction. The
// other colour variants treat their last two arguments in the same way.
void F_D3DVertexColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_VertexColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Nearest(a, 3), Arg_Single(a, 4));
}

void F_D3DVertexTexture(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_VertexTexture(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4));
}

void F_D3DVertexTextureColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_VertexTextureColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Nearest(a, 5), Arg_Single(a, 6));
}

void F_D3DVertexNormal(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_VertexNormal(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5));
}

void F_D3DVertexNormalColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_VertexNormalColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Nearest(a, 6), Arg_Single(a, 7));
}

void F_D3DVertexNormalTexture(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_VertexNormalTexture(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7));
}

// The full form: position in 0 to 2, normal in 3 to 5, texture coordinates in 6 and 7, colour in 8
// and alpha in 9.
void F_D3DVertexNormalTextureColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_VertexNormalTextureColour(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7),
                                     Arg_Nearest(a, 8), Arg_Single(a, 9));
}

// The shapes take two corners in 0 to 5, the texture in 6 and the two texture repeats in 7 and 8.
// The model versions have no texture argument, since a model gets its texture when it is drawn;
// that is why d3d_model_block also has 9 arguments although it starts with an id.
void F_D3DDrawBlock(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_DrawBlock(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_GetInt32OrPointer(a, 6), Arg_Single(a, 7), Arg_Single(a, 8));
}

// After the nine arguments common to the shapes come a truth value in 9 and a whole number in 10.
// AddModelCommand has to treat the same pair specially for the model version.
void F_D3DDrawCylinder(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_DrawCylinder(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_GetInt32OrPointer(a, 6), Arg_Single(a, 7), Arg_Single(a, 8),
                        Arg_Bool(a, 9), Arg_Nearest(a, 10));
}

void F_D3DDrawCone(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_DrawCone(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_GetInt32OrPointer(a, 6), Arg_Single(a, 7), Arg_Single(a, 8), Arg_Bool(a, 9),
                    Arg_Nearest(a, 10));
}

// Has no truth value, so the whole number sits in argument 9 and not in 10 as for the cylinder and
// the cone.
void F_D3DDrawEllipsoid(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_DrawEllipsoid(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_GetInt32OrPointer(a, 6), Arg_Single(a, 7), Arg_Single(a, 8),
                         Arg_Nearest(a, 9));
}

void F_D3DDrawWall(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_DrawWall(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_GetInt32OrPointer(a, 6), Arg_Single(a, 7), Arg_Single(a, 8));
}

void F_D3DDrawFloor(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_DrawFloor(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_GetInt32OrPointer(a, 6), Arg_Single(a, 7), Arg_Single(a, 8));
}

// ---------------------------------------------------------------------------------------------------
// Projections and world transforms
// ---------------------------------------------------------------------------------------------------

void F_D3DSetProjection(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_SetProjection(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7), Arg_Single(a, 8));
}

// Reads up to a[12], so the row in D3D_BUILTINS must keep its count of 13.
void F_D3DSetProjectionExt(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_SetProjectionExt(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), Arg_Single(a, 5), Arg_Single(a, 6), Arg_Single(a, 7), Arg_Single(a, 8), Arg_Single(a, 9),
                            Arg_Single(a, 10), Arg_Single(a, 11), Arg_Single(a, 12));
}

void F_D3DSetProjectionOrtho(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_SetProjectionOrtho(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4));
}

void F_D3DSetProjectionPerspective(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_SetProjectionPerspective(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4));
}

void F_D3DTransformSetIdentity(Value*, CInstance*, CInstance*, int, Value*) { GR_D3D_TransformSetIdentity(); }

void F_D3DTransformSetTranslation(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_TransformSetTranslation(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2));
}

void F_D3DTransformSetScaling(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_TransformSetScaling(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2));
}

void F_D3DTransformSetRotationX(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_TransformSetRotationX(Arg_Single(a, 0)); }
void F_D3DTransformSetRotationY(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_TransformSetRotationY(Arg_Single(a, 0)); }
void F_D3DTransformSetRotationZ(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_TransformSetRotationZ(Arg_Single(a, 0)); }

void F_D3DTransformSetRotationAxis(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_TransformSetRotationAxis(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3));
}

void F_D3DTransformAddTranslation(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_TransformAddTranslation(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2));
}

void F_D3DTransformAddScaling(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_TransformAddScaling(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2));
}

void F_D3DTransformAddRotationX(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_TransformAddRotationX(Arg_Single(a, 0)); }
void F_D3DTransformAddRotationY(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_TransformAddRotationY(Arg_Single(a, 0)); }
void F_D3DTransformAddRotationZ(Value*, CInstance*, CInstance*, int, Value* a) { GR_D3D_TransformAddRotationZ(Arg_Single(a, 0)); }

void F_D3DTransformAddRotationAxis(Value*, CInstance*, CInstance*, int, Value* a)
{
    GR_D3D_TransformAddRotationAxis(Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3));
}

void F_D3DTransformStackClear(Value*, CInstance*, CInstance*, int, Value*) { GR_D3D_TransformStackClear(); }

// The stack builtins, apart from the clear, turn the bool of the transform module into 1 or 0. For
// push, pop, top and discard that result is the only sign of failure a script gets, as nothing is
// reported here.
void F_D3DTransformStackEmpty(Value* r, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(r, GR_D3D_TransformStackEmpty() ? 1 : 0);
}

void F_D3DTransformStackPush(Value* r, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(r, GR_D3D_TransformStackPush() ? 1 : 0);
}

void F_D3DTransformStackPop(Value* r, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(r, GR_D3D_TransformStackPop() ? 1 : 0);
}

void F_D3DTransformStackTop(Value* r, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(r, GR_D3D_TransformStackTop() ? 1 : 0);
}

void F_D3DTransformStackDiscard(Value* r, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(r, GR_D3D_TransformStackDiscard() ? 1 : 0);
}

// Checks its own argument count and kinds, unlike the other transform builtins. After a report the
// result is left as the caller set it.
void F_D3DTransformVertex(Value* result, CInstance*, CInstance*, int argc, Value* a)
{
    if (argc != 3) {
        ShowErrorReport("Illegal argument count or type", true);
        return;
    }
    if (!Arg_AllReal(a, 3)) {
        ShowErrorReport("Illegal argument type", true);
        return;
    }
    // Local copies, because the transform call writes the new position back through the pointers.
    // The script's arguments stay unchanged and the new point is returned as an array of three.
    float x = Arg_Single(a, 0), y = Arg_Single(a, 1), z = Arg_Single(a, 2);
    GR_D3D_TransformVertex(&x, &y, &z);
    Value_CreateRealArray(result, 3, double(x), double(y), double(z));
}

// ---------------------------------------------------------------------------------------------------
// Matrices and the frustum
// ---------------------------------------------------------------------------------------------------

void F_MatrixGet(Value* result, CInstance*, CInstance*, int argc, Value* a)
{
    if (argc != 1) {
        ShowErrorReport("Illegal argument count", true);
        return;
    }
    int type = 0;
    // MatrixType has already reported the problem, so a second report here would be a duplicate.
    if (!MatrixType(a, &type)) return;
    float m[16];
    Graphics::GetMatrix(type, m);
    ReturnMatrix(result, m);
}

// Stored straight into the back end, so the 2-D cull rectangle is not recomputed.
void F_MatrixSet(Value*, CInstance*, CInstance*, int argc, Value* a)
{
    if (argc != 2) {
        ShowErrorReport("Illegal argument count", true);
        return;
    }
    // Both kinds are checked before any conversion, so from here on MatrixType can fail only on
    // the range of the type.
    if (!Value_IsReal(&a[0]) || !Value_IsArray(&a[1])) {
        ShowErrorReport("Illegal argument type", true);
        return;
    }
    int type = 0;
    if (!MatrixType(a, &type)) return;
    float m[16];
    // The array is read completely into a local before the back end is touched, so a malformed
    // matrix leaves the current one in place.
    if (!ReadMatrix(&a[1], m)) {
        ShowErrorReport("Illegal matrix", true);
        return;
    }
    Graphics::SetMatrix(type, m);
}

// Builds one matrix from a translation (0 to 2), angles in degrees about x, y and z (3 to 5) and
// scales (6 to 8). Points are row vectors, so the translation is in the last row. A point is
// turned about y, then x, then z, then scaled along the fixed axes, then moved.
void F_MatrixBuild(Value* result, CInstance*, CInstance*, int argc, Value* a)
{
    if (argc != 9) {
        ShowErrorReport("Illegal argument count or type", true);
        return;
    }
    if (!Arg_AllReal(a, 9)) {
        ShowErrorReport("Illegal argument type", true);
        return;
    }
    // k is pi / 180, which turns degrees into radians. The angles are negated, so a z angle of 90
    // takes the point (1, 0, 0) to (0, -1, 0), not to (0, 1, 0).
    const float k = 0.017453292f;
    float ra = -(Arg_Single(a, 3) * k), rb = -(Arg_Single(a, 4) * k), rc = -(Arg_Single(a, 5) * k);
    // Sine and cosine are computed in double and then cut to float. Using the float versions could
    // change the last bits of the matrix a script gets back.
    float sa = static_cast<float>(std::sin(double(ra))), ca = static_cast<float>(std::cos(double(ra)));
    float sb = static_cast<float>(std::sin(double(rb))), cb = static_cast<float>(std::cos(double(rb)));
    float sc = static_cast<float>(std::sin(double(rc))), cc = static_cast<float>(std::cos(double(rc)));
    float sx = Arg_Single(a, 6), sy = Arg_Single(a, 7), sz = Arg_Single(a, 8);
    // Each scale multiplies a column, not a row, so it acts after the rotation. With a z angle of
    // 90, scales 2, 1, 1 and no translation, (1, 0, 0) becomes (0, -1, 0), unstretched, while (0,
    // 1, 0) becomes (2, 0, 0).
    const float m[16] = {(cc * cb - sc * sa * sb) * sx, (sc * cb + cc * sa * sb) * sy, -ca * sb * sz, 0,
                         -sc * ca * sx, cc * ca * sy, sa * sz, 0,
                         (cc * sb + sc * sa * cb) * sx, (sc * sb - cc * sa * cb) * sy, ca * cb * sz, 0,
                         Arg_Single(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), 1};
    ReturnMatrix(result, m);
}

// The order of the arguments matters. In the row-vector layout used here the first matrix acts
// first, just as F_FrustumBuild multiplies view by projection.
void F_MatrixMultiply(Value* result, CInstance*, CInstance*, int argc, Value* a)
{
    if (argc != 2) {
        ShowErrorReport("Illegal argument count", true);
        return;
    }
    if (!Value_IsArray(&a[0]) || !Value_IsArray(&a[1])) {
        ShowErrorReport("Illegal argument type", true);
        return;
    }
    float m1[16], m2[16], out[16];
    // The second matrix is not read when the first is bad, and either failure gives the same
    // single report. The product goes to a separate array, so neither input is overwritten while
    // it is still needed.
    if (!ReadMatrix(&a[0], m1) || !ReadMatrix(&a[1], m2)) {
        ShowErrorReport("Illegal matrix", true);
        return;
    }
    Matrix_Multiply(out, m1, m2);
    ReturnMatrix(result, out);
}

// Derives the six planes from the view and projection matrices in force at the moment of the call.
// The planes are a snapshot: after a change of either matrix, frustum_test_sphere goes on using
// the old ones until this runs again.
void F_FrustumBuild(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    // Set before the check, so the result is 0 both after a build and after the report.
    Value_SetReal(result, 0);
    if (argc != 0) {
        ShowErrorReport("Illegal argument count or type", true);
        return;
    }
    float view[16], projection[16], m[16];
    Graphics::GetMatrix(MATRIX_VIEW, view);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    // The world matrix is left out on purpose of the product, so the planes are in world space and
    // spheres must be given in world coordinates.
    Matrix_Multiply(m, view, projection);
    // Column c of m is (m[c], m[4 + c], m[8 + c], m[12 + c]).
    auto column = [&m](int c, int row) { return m[row * 4 + c]; };
    // Each pair is the column to combine and its sign; the plane is column 3 plus sign times that
    // column. Row 1, {0, -1}, gives w - x, which is not negative while x <= w, the right side. Row
    // 5, {2, -1}, gives w - z, the far side.
    const int sign[PLANE_COUNT][2] = {{0, 1}, {0, -1}, {1, -1}, {1, 1}, {2, 0}, {2, -1}};
    for (int p = 0; p < PLANE_COUNT; p++) {
        for (int row = 0; row < 4; row++) {
            float axis = column(sign[p][0], row);
            // Clip-space depth runs from 0 to w here, so the near condition is simply z >= 0 and
            // column 2 is used without column 3. The sign of 0 in that table row is therefore
            // never read. A projection with depth from -w to w would need w + z instead.
            if (p == 4)
                s_Planes[p][row] = axis;  // near = z
            else
                s_Planes[p][row] = column(3, row) + static_cast<float>(sign[p][1]) * axis;
        }
        Vec3 normal = {s_Planes[p][0], s_Planes[p][1], s_Planes[p][2]};
        Vec3_Normalise(&normal);
        s_Planes[p][0] = normal.x;
        s_Planes[p][1] = normal.y;
        s_Planes[p][2] = normal.z;
    }
}

// Returns 0 when the sphere is wholly behind at least one plane and 1 otherwise. Passing all six
// tests does not prove an overlap: a sphere near an edge or corner of the frustum can pass while
// being outside it.
void F_FrustumTestSphere(Value* result, CInstance*, CInstance*, int argc, Value* a)
{
    if (argc != 4) {
        ShowErrorReport("Illegal argument count", true);
        return;
    }
    if (!Value_IsReal(&a[0])) {
        ShowErrorReport("Illegal argument type", true);
        return;
    }
    float x = Arg_Single(a, 0), y = Arg_Single(a, 1), z = Arg_Single(a, 2), radius = Arg_Single(a, 3);
    for (const float* plane : s_Planes) {
        // The first failing plane settles the answer. With the plane (1, 0, 0, 5) and x = -7, a
        // radius of 1 gives -1 and rejects the sphere, while a radius of 2 gives exactly 0, which
        // still counts as inside.
        if (plane[0] * x + plane[1] * y + plane[2] * z + plane[3] + radius < 0) {
            Value_SetReal(result, 0);
            return;
        }
    }
    Value_SetReal(result, 1);
}

// ---------------------------------------------------------------------------------------------------
// Lights
// ---------------------------------------------------------------------------------------------------

void F_D3DLightDefineAmbient(Value*, CInstance*, CInstance*, int, Value* a)
{
    // An argument that is not a number is ignored without a report, and the ambient colour stays
    // as it was.
    if (!Value_IsReal(&a[0])) return;
    // As with the lighting switch, the value is kept in the light table as well as sent to the
    // back end, and both copies have to be updated.
    g_D3DLightTable.ambient = Arg_Word(a, 0);
    Graphics::SetAmbientLight(Real_ToInt32(a[0].real));
}

// Defines a light slot as directional, in the light table and in the back end. It does not touch
// the enabled flag; that belongs to F_D3DLightEnable, so a light can be defined and switched on in
// either order.
void F_D3DLightDefineDirection(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // The -1 stays in place on success as well, so a script cannot tell a bad index from a good
    // one by the result.
    Value_SetReal(result, -1);
    int index = LightIndex(a);
    if (index < 0) return;
    float dx = Arg_Single(a, 1), dy = Arg_Single(a, 2), dz = Arg_Single(a, 3);
    // Scales the direction to length 1: (0, 3, 4) has length 5, so the scale is 0.2 and the
    // direction becomes (0, 0.6, 0.8).
    float scale = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
    dx *= scale;
    dy *= scale;
    dz *= scale;
    int colour = Real_ToInt32(a[4].real);
    // The table holds the reversed direction, pointing towards the light, with 1 in the fourth
    // float. The back end call below takes the direction as it was given, so the two must not be
    // swapped.
    const float direction[4] = {-dx, -dy, -dz, 1.0f};
    std::memcpy(g_D3DLightTable.direction[index], direction, sizeof direction);
    // A slot is either directional or a point light. Clearing the other row removes what an
    // earlier definition of the same index left behind; otherwise the slot would describe both
    // kinds at once.
    std::memset(g_D3DLightTable.positionRange[index], 0, sizeof g_D3DLightTable.positionRange[index]);
    ColourToFloats(static_cast<uint32_t>(colour), g_D3DLightTable.colour[index]);
    Graphics::SetDirectionalLight(index, dx, dy, dz, colour);
}

// Point light counterpart of F_D3DLightDefineDirection, with the same index check, the same
// lasting result of -1 and the same pairing of table and back end.
void F_D3DLightDefinePoint(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, -1);
    int index = LightIndex(a);
    if (index < 0) return;
    int colour = Real_ToInt32(a[5].real);
    // Position in the first three floats and range in the fourth, all as given; nothing is
    // normalised or negated here.
    const float positionRange[4] = {Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4)};
    // Zeroes the whole direction row including its fourth float, which is 1 for a directional
    // light and so goes back to 0 for a point light.
    std::memset(g_D3DLightTable.direction[index], 0, sizeof g_D3DLightTable.direction[index]);
    std::memcpy(g_D3DLightTable.positionRange[index], positionRange, sizeof positionRange);
    ColourToFloats(static_cast<uint32_t>(colour), g_D3DLightTable.colour[index]);
    Graphics::SetPointLight(index, Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_Single(a, 4), colour);
}

// Switches a slot on or off without changing its definition, so a light that is disabled and
// enabled again keeps its colour and position.
void F_D3DLightEnable(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, -1);
    int index = LightIndex(a);
    if (index < 0) return;
    // The table stores the flag as a float, 1 or 0, while the back end gets the bool.
    g_D3DLightTable.enabled[index] = Arg_Bool(a, 1) ? 1.0f : 0.0f;
    Graphics::EnableLight(index, Arg_Bool(a, 1));
}

// ---------------------------------------------------------------------------------------------------
// Models
// ---------------------------------------------------------------------------------------------------

// A command from the builtin's arguments after the id; int fields rounded, the others floats.
void AddModelCommand(int kind, int fields, const Value* a)
{
    // Starts from all zeros, so fields beyond the given count hold 0 and not leftover stack
    // contents.
    SModelCommand command = {};
    command.kind = kind;
    for (int k = 0; k < fields; k++) {
        // Field k comes from argument k + 1, since argument 0 is the model id. Model_FieldIsInt
        // decides whether the i or the f member is written, and readers must use the same rule.
        // Field 8 of a cylinder or cone is a truth value and becomes 1 or 0 instead of being
        // rounded; it is argument 9 of the builtin.
        if (Model_FieldIsInt(kind, k))
            command.field[k].i = (kind == MODEL_CYLINDER || kind == MODEL_CONE) && k == 8 ? (Arg_Bool(a, k + 1) ? 1 : 0)
                                                                                         : Arg_Nearest(a, k + 1);
        else
            command.field[k].f = Arg_Single(a, k + 1);
    }
    Model_AddCommand(Arg_Nearest(a, 0), command);
}

// The result is the id that the other model builtins expect as their first argument.
void F_D3DModelCreate(Value* r, CInstance*, CInstance*, int, Value*) { Value_SetReal(r, Model_Create()); }
void F_D3DModelDestroy(Value*, CInstance*, CInstance*, int, Value* a) { Model_Destroy(Arg_Nearest(a, 0)); }
void F_D3DModelClear(Value*, CInstance*, CInstance*, int, Value* a) { Model_Clear(Arg_Nearest(a, 0)); }

// The save area is searched before the bundle; a found file gives 1 whether or not it loads.
void F_D3DModelLoad(Value* result, CInstance*, CInstance*, int, Value* a)
{
    // Three results are possible: -1 for a wrong argument kind or a null name, 0 when no path was
    // found, and 1 once one was.
    Value_SetReal(result, -1);
    if (!Value_IsReal(&a[0]) || !Value_IsString(&a[1]) || a[1].str == nullptr) return;
    const char* name = a[1].str;
    char path[LOADSAVE_SHORT_PATH_SIZE];
    bool found = false;
    // If the name exists in the save area but its path cannot be built, found stays false and the
    // bundle is not tried. The script then gets 0 and the console message, as for a missing model.
    if (LoadSave_SaveFileExists(name))
        found = LoadSave_SaveFileName(path, sizeof path, name);
    else if (LoadSave_BundleFileExists(name))
        found = LoadSave_BundleFileName(path, sizeof path, name);
    if (!found) {
        Value_SetReal(result, 0);
        g_Console.Output("d3d_model_load - unable to find file %s\n", name);
        return;
    }
    Value_SetReal(result, 1);
    Model_Load(Arg_Nearest(a, 0), path);
}

// Gives -1 for unusable arguments, 0 when the path cannot be built or the save fails, and 1 when
// the model was written. The target is a save-area path; the bundle is not involved.
void F_D3DModelSave(Value* result, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(result, -1);
    if (!Value_IsReal(&a[0]) || !Value_IsString(&a[1]) || a[1].str == nullptr) return;
    char path[LOADSAVE_PATH_SIZE];
    if (!LoadSave_SaveFileName(path, sizeof path, a[1].str)) {
        Value_SetReal(result, 0);
        return;
    }
    // Has to come before the save: a name with a folder in it, such as "models/house", could not
    // be opened for writing while that folder is missing.
    File_CreateParentDirectory(path);
    Value_SetReal(result, Model_Save(Arg_Nearest(a, 0), path) ? 1 : 0);
}

// The texture is given here and not stored in the model commands, so the same model can be drawn
// with different textures.
void F_D3DModelDraw(Value*, CInstance*, CInstance*, int, Value* a)
{
    Model_Draw(Arg_Nearest(a, 0), Arg_Single(a, 1), Arg_Single(a, 2), Arg_Single(a, 3), Arg_GetInt32OrPointer(a, 4));
}

// Does not use AddModelCommand, because the kind has to be rounded and yet stored in the float
// member. The helper would either round it into the integer member or store it as a float without
// rounding.
void F_D3DModelPrimitiveBegin(Value*, CInstance*, CInstance*, int, Value* a)
{
    SModelCommand command = {};
    command.kind = MODEL_PRIMITIVE_BEGIN;
    command.field[0].f = static_cast<float>(Arg_Nearest(a, 1));
    Model_AddCommand(Arg_Nearest(a, 0), command);
}

// The number given to AddModelCommand counts the fields after the model id, so it is one less than
// the argument count in D3D_BUILTINS: 0 fields with 1 argument here, 3 with 4 for
// d3d_model_vertex. A count set too high would read past the arguments.
void F_D3DModelPrimitiveEnd(Value*, CInstance*, CInstance*, int, Value* a) { AddModelCommand(MODEL_PRIMITIVE_END, 0, a); }
void F_D3DModelVertex(Value*, CInstance*, CInstance*, int, Value* a) { AddModelCommand(MODEL_VERTEX, 3, a); }
void F_D3DModelVertexColour(Value*, CInstance*, CInstance*, int, Value* a) { AddModelCommand(MODEL_VERTEX_COLOUR, 5, a); }
void F_D3DModelVertexTexture(Value*, CInstance*, CInstance*, int, Value* a) { AddModelCommand(MODEL_VERTEX_TEXTURE, 5, a); }

void F_D3DModelVertexTextureColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    AddModelCommand(MODEL_VERTEX_TEXTURE_COLOUR, 7, a);
}

void F_D3DModelVertexNormal(Value*, CInstance*, CInstance*, int, Value* a) { AddModelCommand(MODEL_VERTEX_NORMAL, 6, a); }

void F_D3DModelVertexNormalColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    AddModelCommand(MODEL_VERTEX_NORMAL_COLOUR, 8, a);
}

void F_D3DModelVertexNormalTexture(Value*, CInstance*, CInstance*, int, Value* a)
{
    AddModelCommand(MODEL_VERTEX_NORMAL_TEXTURE, 8, a);
}

// The largest vertex command: position, normal, texture coordinates, colour and alpha make 10
// fields, 11 arguments with the id.
void F_D3DModelVertexNormalTextureColour(Value*, CInstance*, CInstance*, int, Value* a)
{
    AddModelCommand(MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, 10, a);
}

void F_D3DModelBlock(Value*, CInstance*, CInstance*, int, Value* a) { AddModelCommand(MODEL_BLOCK, 8, a); }
// Two corners, two repeats, the truth value and the whole number make 10 fields. The truth value
// lands in field 8, which AddModelCommand singles out for this kind and for MODEL_CONE.
void F_D3DModelCylinder(Value*, CInstance*, CInstance*, int, Value* a) { AddModelCommand(MODEL_CYLINDER, 10, a); }
void F_D3DModelCone(Value*, CInstance*, CInstance*, int, Value* a) { AddModelCommand(MODEL_CONE, 10, a); }
// One field fewer than the cylinder, since the truth value is missing; field 8 is therefore an
// ordinary field here, outside the special case in AddModelCommand.
void F_D3DModelEllipsoid(Value*, CInstance*, CInstance*, int, Value* a) { AddModelCommand(MODEL_ELLIPSOID, 9, a); }
void F_D3DModelWall(Value*, CInstance*, CInstance*, int, Value* a) { AddModelCommand(MODEL_WALL, 8, a); }
void F_D3DModelFloor(Value*, CInstance*, CInstance*, int, Value* a) { AddModelCommand(MODEL_FLOOR, 8, a); }

// ---------------------------------------------------------------------------------------------------
// Alpha blending and flushes
// ---------------------------------------------------------------------------------------------------

void F_DrawEnableAlphaBlend(Value* result, CInstance*, CInstance*, int argc, Value* a)
{
    // The result is 0 on every path, so a failed check shows only in its report, which is
    // non-fatal here, unlike those of the matrix builtins.
    Value_SetReal(result, 0);
    if (argc != 1) {
        ShowErrorReport("Illegal argument count", false);
        return;
    }
    if (!Value_IsReal(&a[0])) {
        ShowErrorReport("Illegal argument type: true/false expected", false);
        return;
    }
    // The number is handed on as a whole number and is not reduced to 0 or 1 first.
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, static_cast<int>(Arg_Word(a, 0)));
}

void F_DrawTextureFlush(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, 0);
    // The batch goes out before the textures are flushed. The other way round, drawing that is
    // still queued would run after the flush of the textures it uses.
    Graphics::Flush();
    GR_Texture_FlushAll();
}

// Sends out the queued batch only; unlike draw_texture_flush it leaves the textures alone.
void F_DrawFlush(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, 0);
    Graphics::Flush();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// State for tests
// ---------------------------------------------------------------------------------------------------

const float* Frustum_GetPlanes()
{
    // Points at the live table, 24 floats in a row with plane p starting at p * 4. A later
    // frustum_build or D3D_ResetState changes what the caller sees.
    return &s_Planes[0][0];
}

// Puts the planes and the light table back to their start values. Only these tables change: the
// back end is not called, so lights already set or enabled there stay as they are.
void D3D_ResetState()
{
    for (float* plane : s_Planes) {
        Vec3 v;
        Vec3_Init(&v);
        plane[0] = v.x;
        plane[1] = v.y;
        plane[2] = v.z;
        plane[3] = 0;
    }
    // Replaces the whole table at once, so a field added to SD3DLightTable later is reset without
    // a change here.
    g_D3DLightTable = SD3DLightTable{};
}

// ---------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord D3D_BUILTINS[] = {
    {"d3d_start", F_D3DStart, 0, true},
    {"d3d_end", F_D3DEnd, 0, true},
    {"d3d_set_perspective", F_D3DSetPerspective, 1, true},
    {"d3d_set_hidden", F_D3DSetHidden, 1, true},
    {"d3d_set_depth", F_D3DSetDepth, 1, true},
    {"d3d_set_lighting", F_D3DSetLighting, 1, true},
    {"d3d_set_shading", F_D3DSetShading, 1, true},
    {"d3d_set_fog", F_D3DSetFog, 4, true},
    {"d3d_set_culling", F_D3DSetCulling, 1, true},
    {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1, true},
    {"d3d_primitive_begin", F_D3DPrimitiveBegin, 1, true},
    {"d3d_primitive_begin_texture", F_D3DPrimitiveBeginTexture, 2, true},
    {"d3d_primitive_end", F_D3DPrimitiveEnd, 0, true},
    {"d3d_vertex", F_D3DVertex, 3, true},
    {"d3d_vertex_color", F_D3DVertexColour, 5, true},
    {"d3d_vertex_colour", F_D3DVertexColour, 5, true},
    {"d3d_vertex_texture", F_D3DVertexTexture, 5, true},
    {"d3d_vertex_texture_color", F_D3DVertexTextureColour, 7, true},
    {"d3d_vertex_texture_colour", F_D3DVertexTextureColour, 7, true},
    {"d3d_vertex_normal", F_D3DVertexNormal, 6, true},
    {"d3d_vertex_normal_color", F_D3DVertexNormalColour, 8, true},
    {"d3d_vertex_normal_colour", F_D3DVertexNormalColour, 8, true},
    {"d3d_vertex_normal_texture", F_D3DVertexNormalTexture, 8, true},
    {"d3d_vertex_normal_texture_color", F_D3DVertexNormalTextureColour, 10, true},
    {"d3d_vertex_normal_texture_colour", F_D3DVertexNormalTextureColour, 10, true},
    {"d3d_draw_block", F_D3DDrawBlock, 9, true},
    {"d3d_draw_cylinder", F_D3DDrawCylinder, 11, true},
    {"d3d_draw_cone", F_D3DDrawCone, 11, true},
    {"d3d_draw_ellipsoid", F_D3DDrawEllipsoid, 10, true},
    {"d3d_draw_wall", F_D3DDrawWall, 9, true},
    {"d3d_draw_floor", F_D3DDrawFloor, 9, true},
    {"d3d_set_projection", F_D3DSetProjection, 9, true},
    {"d3d_set_projection_ext", F_D3DSetProjectionExt, 13, true},
    {"d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5, true},
    {"d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5, true},
    {"d3d_transform_set_identity", F_D3DTransformSetIdentity, 0, true},
    {"d3d_transform_set_translation", F_D3DTransformSetTranslation, 3, true},
    {"d3d_transform_set_scaling", F_D3DTransformSetScaling, 3, true},
    {"d3d_transform_set_rotation_x", F_D3DTransformSetRotationX, 1, true},
    {"d3d_transform_set_rotation_y", F_D3DTransformSetRotationY, 1, true},
    {"d3d_transform_set_rotation_z", F_D3DTransformSetRotationZ, 1, true},
    {"d3d_transform_set_rotation_axis", F_D3DTransformSetRotationAxis, 4, true},
    {"d3d_transform_add_translation", F_D3DTransformAddTranslation, 3, true},
    {"d3d_transform_add_scaling", F_D3DTransformAddScaling, 3, true},
    {"d3d_transform_add_rotation_x", F_D3DTransformAddRotationX, 1, true},
    {"d3d_transform_add_rotation_y", F_D3DTransformAddRotationY, 1, true},
    {"d3d_transform_add_rotation_z", F_D3DTransformAddRotationZ, 1, true},
    {"d3d_transform_add_rotation_axis", F_D3DTransformAddRotationAxis, 4, true},
    {"d3d_transform_stack_clear", F_D3DTransformStackClear, 0, true},
    {"d3d_transform_stack_empty", F_D3DTransformStackEmpty, 0, true},
    {"d3d_transform_stack_push", F_D3DTransformStackPush, 0, true},
    {"d3d_transform_stack_pop", F_D3DTransformStackPop, 0, true},
    {"d3d_transform_stack_top", F_D3DTransformStackTop, 0, true},
    {"d3d_transform_stack_discard", F_D3DTransformStackDiscard, 0, true},
    {"d3d_transform_vertex", F_D3DTransformVertex, 3, true},
    {"matrix_get", F_MatrixGet, 1, true},
    {"matrix_set", F_MatrixSet, 2, true},
    {"matrix_build", F_MatrixBuild, 9, true},
    {"matrix_multiply", F_MatrixMultiply, 2, true},
    {"frustum_build", F_FrustumBuild, 0, true},
    {"frustum_test_sphere", F_FrustumTestSphere, 4, true},
    {"d3d_light_define_ambient", F_D3DLightDefineAmbient, 1, true},
    {"d3d_light_define_direction", F_D3DLightDefineDirection, 5, true},
    {"d3d_light_define_point", F_D3DLightDefinePoint, 6, true},
    {"d3d_light_enable", F_D3DLightEnable, 2, true},
    {"d3d_model_create", F_D3DModelCreate, 0, true},
    {"d3d_model_destroy", F_D3DModelDestroy, 1, true},
    {"d3d_model_clear", F_D3DModelClear, 1, true},
    {"d3d_model_load", F_D3DModelLoad, 2, true},
    {"d3d_model_save", F_D3DModelSave, 2, true},
    {"d3d_model_draw", F_D3DModelDraw, 5, true},
    {"d3d_model_primitive_begin", F_D3DModelPrimitiveBegin, 2, true},
    {"d3d_model_primitive_end", F_D3DModelPrimitiveEnd, 1, true},
    {"d3d_model_vertex", F_D3DModelVertex, 4, true},
    {"d3d_model_vertex_color", F_D3DModelVertexColour, 6, true},
    {"d3d_model_vertex_colour", F_D3DModelVertexColour, 6, true},
    {"d3d_model_vertex_texture", F_D3DModelVertexTexture, 6, true},
    {"d3d_model_vertex_texture_color", F_D3DModelVertexTextureColour, 8, true},
    {"d3d_model_vertex_texture_colour", F_D3DModelVertexTextureColour, 8, true},
    {"d3d_model_vertex_normal", F_D3DModelVertexNormal, 7, true},
    {"d3d_model_vertex_normal_color", F_D3DModelVertexNormalColour, 9, true},
    {"d3d_model_vertex_normal_colour", F_D3DModelVertexNormalColour, 9, true},
    {"d3d_model_vertex_normal_texture", F_D3DModelVertexNormalTexture, 9, true},
    {"d3d_model_vertex_normal_texture_color", F_D3DModelVertexNormalTextureColour, 11, true},
    {"d3d_model_vertex_normal_texture_colour", F_D3DModelVertexNormalTextureColour, 11, true},
    {"d3d_model_block", F_D3DModelBlock, 9, true},
    {"d3d_model_cylinder", F_D3DModelCylinder, 11, true},
    {"d3d_model_cone", F_D3DModelCone, 11, true},
    {"d3d_model_ellipsoid", F_D3DModelEllipsoid, 10, true},
    {"d3d_model_wall", F_D3DModelWall, 9, true},
    {"d3d_model_floor", F_D3DModelFloor, 9, true},
    {"Brommet_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1},
    {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
};

// Adds the whole table in order. Because a row's position is its function index, inserting,
// removing or moving a row shifts the index of every row after it. The color and colour spellings
// are separate rows sharing one function, and each takes an index. The last four rows leave out
// the fourth field, which gets its default.
void Init3DFunctions()
{
    Builtin_AddTable(D3D_BUILTINS);
}
