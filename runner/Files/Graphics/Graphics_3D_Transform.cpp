// Graphics_3D_Transform: the 3-D camera (look-at view with perspective or orthographic projection) and the
// world transform with its stack, through which models are placed.
#include "Files/Graphics/Graphics_3D_Transform.h"

#include <cmath>
#include <cstring>

#include "Files/Base/MathConstants.h"
#include "Files/Base/Matrix.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"

// ---------------------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------------------

SProjectionRecord g_Projection;

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Slots 0 to s_Top hold saved world matrices and the slots above are stale. s_Top is -1 while
// nothing is saved, so it is an index and not a count.
float s_Stack[TRANSFORM_STACK_SLOTS][16];
int s_Top = -1;

// ---------------------------------------------------------------------------------------------------
// Matrix builders that normalise safely (a zero vector stays zero); the others come from Matrix
// (row-major, row vectors: a point is x' = x m0 + y m4 + z m8 + m12 ...)
// ---------------------------------------------------------------------------------------------------

void Normalise(float v[3])
{
    // The exact zero test prevents a division by zero. The vector then stays zero, and the callers
    // get zero axes instead of NaNs.
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;
    for (int i = 0; i < 3; i++) v[i] /= length;
}

// The components are written one by one while a and b are still being read, so out must not be the
// same array as either input.
void Cross(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Builds a view whose z axis runs from the eye to the target, with x = up × z and y = z × x. With
// the eye at (0, 0, -10), the target at the origin and up (0, 1, 0), the axes are the world axes
// and m[14] is 10, so the origin lies at depth 10.
void LookAt(float m[16], const float eye[3], const float at[3], const float up[3])
{
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    Normalise(z);
    float upN[3] = {up[0], up[1], up[2]};
    Normalise(upN);
    float x[3], y[3];
    // The up vector only has to point roughly upwards, because y is rebuilt from z and x below. If
    // it is exactly parallel to z, the product is zero and the x and y columns of the view become
    // zero.
    Cross(x, upN, z);
    Normalise(x);
    Cross(y, z, x);
    Normalise(y);
    std::memset(m, 0, sizeof(float) * 16);
    for (int i = 0; i < 3; i++) {
        m[i * 4 + 0] = x[i];
        m[i * 4 + 1] = y[i];
        m[i * 4 + 2] = z[i];
    }
    // The eye is projected onto each new axis and negated, which moves it to the origin of view
    // space. The rotation stands in the columns because points are row vectors.
    m[12] = -Dot(x, eye);
    m[13] = -Dot(y, eye);
    m[14] = -Dot(z, eye);
    m[15] = 1.0f;
}

void Translation(float m[16], float x, float y, float z)
{
    Matrix_Identity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

void Scaling(float m[16], float x, float y, float z)
{
    Matrix_Identity(m);
    m[0] = x;
    m[5] = y;
    m[10] = z;
}

// The rotation of the matrix unit; a zero axis from a script cannot be normalised, so it keeps the
// matrix that the formula gives for (0, 0, 0) instead of one made of NaNs.
void RotationAxis(float m[16], const float axis[3], float degrees)
{
    Vec3 v{axis[0], axis[1], axis[2]};
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
        Matrix_Identity(m);
        // Only the diagonal is changed, so m[15] stays 1 and nothing is translated. An angle of 60
        // degrees therefore scales the three coordinates by about 0.5.
        m[0] = m[5] = m[10] = std::cos(degrees * DEGREES_TO_RADIANS);
        return;
    }
    Matrix_RotationAxis(m, &v, degrees);
}

// ---------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------

void SetWorld(const float m[16])
{
    GR_SetMatrix(MATRIX_WORLD, m);
}

// world = world x m: what was there transforms the point first, the new transformation after it.
void AddWorld(const float m[16])
{
    // The product goes to an array of its own, so both factors stay intact during the
    // multiplication.
    float world[16], product[16];
    Graphics::GetMatrix(MATRIX_WORLD, world);
    Graphics_MultiplyMatrices(product, world, m);
    SetWorld(product);
}

void SetLookAt(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ, float upX, float upY, float upZ)
{
    const float eye[3] = {eyeX, eyeY, eyeZ}, at[3] = {atX, atY, atZ}, up[3] = {upX, upY, upZ};
    float view[16];
    LookAt(view, eye, at, up);
    GR_SetMatrix(MATRIX_VIEW, view);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Projections
// ---------------------------------------------------------------------------------------------------

void GR_D3D_SetProjection(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ, float upX, float upY,
                          float upZ)
{
    // Replaces the view matrix only. The projection matrix, g_Projection and the view-cull setting
    // keep the values of the last call that set them.
    SetLookAt(eyeX, eyeY, eyeZ, atX, atY, atZ, upX, upY, upZ);
}

void GR_D3D_SetProjectionExt(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ, float upX,
                             float upY, float upZ, float angle, float aspect, float nearPlane, float farPlane)
{
    SetLookAt(eyeX, eyeY, eyeZ, atX, atY, atZ, upX, upY, upZ);
    // The record has to be updated along with the matrix, since the view setup of the graphics
    // layer reads the planes and the projection kind from here.
    g_Projection = {false, nearPlane, farPlane};
    // Both the angle and the aspect take the target's sign, which mirrors y under a render target.
    float sign = static_cast<float>(TargetYSign);
    float projection[16];
    Matrix_PerspectiveFov(projection, angle * DEGREES_TO_RADIANS * sign, aspect * sign, nearPlane, farPlane);
    GR_SetMatrix(MATRIX_PROJECTION, projection);
    GR_D3D_SetViewCullOff(false);
}

// Centres the camera on the rectangle and places it at z = -16000, looking towards positive z.
// With planes at 1 and 32000, the visible world z runs from -15999 to 16000, so drawing around z =
// 0 has room on both sides.
void GR_D3D_SetProjectionOrtho(float x, float y, float w, float h, float angle)
{
    float cx = x + w / 2.0f, cy = y + h / 2.0f;
    // The angle turns the up vector and not the rectangle: 0 degrees gives up (0, 1, 0), and 90
    // degrees gives about (-1, 0, 0).
    double a = -static_cast<double>(angle) * PI_DOUBLE / 180.0;
    SetLookAt(cx, cy, -16000.0f, cx, cy, 0.0f, static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), 0.0f);
    g_Projection = {true, 1.0f, 32000.0f};
    float projection[16];
    // The height carries a minus sign in addition to TargetYSign, so the sign of the target
    // decides which way y is finally mirrored.
    Matrix_Ortho(projection, w, -h * static_cast<float>(TargetYSign), 1.0f, 32000.0f);
    GR_SetMatrix(MATRIX_PROJECTION, projection);
    GR_D3D_SetViewCullOff(true);
}

// The eye stands w in front of the z = 0 plane. The view volume is 1 wide and h / w high at
// distance 1, so at distance w it covers w by h. For 640 by 480 the eye is at z = -640 and the
// volume starts as 1 by 0.75, which makes drawing at z = 0 appear at its plain size.
void GR_D3D_SetProjectionPerspective(float x, float y, float w, float h, float angle)
{
    float cx = x + w / 2.0f, cy = y + h / 2.0f;
    float a = -angle * DEGREES_TO_RADIANS;
    SetLookAt(cx, cy, -w, cx, cy, 0.0f, std::sin(a), std::cos(a), 0.0f);
    g_Projection = {false, 1.0f, 32000.0f};
    float projection[16];
    Matrix_Perspective(projection, w / w, (h / w) * static_cast<float>(TargetYSign), 1.0f, 32000.0f);
    GR_SetMatrix(MATRIX_PROJECTION, projection);
    GR_D3D_SetViewCullOff(false);
}

// ---------------------------------------------------------------------------------------------------
// World transforms
// ---------------------------------------------------------------------------------------------------

void GR_D3D_TransformSetIdentity()
{
    float m[16];
    Matrix_Identity(m);
    SetWorld(m);
}

// The Set functions discard the current world matrix, while the Add functions append to it through
// AddWorld.
void GR_D3D_TransformSetTranslation(float x, float y, float z)
{
    float m[16];
    Translation(m, x, y, z);
    SetWorld(m);
}

void GR_D3D_TransformAddTranslation(float x, float y, float z)
{
    float m[16];
    Translation(m, x, y, z);
    AddWorld(m);
}

void GR_D3D_TransformSetScaling(float x, float y, float z)
{
    float m[16];
    Scaling(m, x, y, z);
    SetWorld(m);
}

// Appended scaling also scales what was added before. After adding a translation of (10, 0, 0), a
// scaling by 2 sends the origin to (20, 0, 0); in the opposite order it ends at (10, 0, 0).
void GR_D3D_TransformAddScaling(float x, float y, float z)
{
    float m[16];
    Scaling(m, x, y, z);
    AddWorld(m);
}

void GR_D3D_TransformSetRotationX(float angle)
{
    float m[16];
    Matrix_RotationX(m, angle);
    SetWorld(m);
}

void GR_D3D_TransformSetRotationY(float angle)
{
    float m[16];
    Matrix_RotationY(m, angle);
    SetWorld(m);
}

void GR_D3D_TransformSetRotationZ(float angle)
{
    float m[16];
    Matrix_RotationZ(m, angle);
    SetWorld(m);
}

void GR_D3D_TransformAddRotationX(float angle)
{
    float m[16];
    Matrix_RotationX(m, angle);
    AddWorld(m);
}

void GR_D3D_TransformAddRotationY(float angle)
{
    float m[16];
    Matrix_RotationY(m, angle);
    AddWorld(m);
}

void GR_D3D_TransformAddRotationZ(float angle)
{
    float m[16];
    Matrix_RotationZ(m, angle);
    AddWorld(m);
}

// The axis rotation takes the negated angle so that it turns the same way as the fixed-axis rotations.
void GR_D3D_TransformSetRotationAxis(float x, float y, float z, float angle)
{
    const float axis[3] = {x, y, z};
    float m[16];
    RotationAxis(m, axis, -angle);
    SetWorld(m);
}

void GR_D3D_TransformAddRotationAxis(float x, float y, float z, float angle)
{
    const float axis[3] = {x, y, z};
    float m[16];
    RotationAxis(m, axis, -angle);
    AddWorld(m);
}

// ---------------------------------------------------------------------------------------------------
// The world-transform stack
// ---------------------------------------------------------------------------------------------------

void GR_D3D_TransformStackClear()
{
    // Only the index is reset. The current world matrix stays in force.
    s_Top = -1;
}

bool GR_D3D_TransformStackEmpty()
{
    return s_Top < 0;
}

bool GR_D3D_TransformStackPush()
{
    // The last usable index is 50, so the 52nd push without a pop is refused and changes nothing.
    if (s_Top >= TRANSFORM_STACK_SLOTS - 1) return false;
    s_Top++;
    // The current matrix is copied and stays active, so later Add calls build on it until a pop
    // brings the copy back.
    Graphics::GetMatrix(MATRIX_WORLD, s_Stack[s_Top]);
    return true;
}

// Restores the saved matrix and releases its slot. On an empty stack it returns false and leaves
// the world matrix as it was.
bool GR_D3D_TransformStackPop()
{
    if (s_Top < 0) return false;
    SetWorld(s_Stack[s_Top]);
    s_Top--;
    return true;
}

// Stores straight into the back end: the sprite cull rectangle is not marked for recomputation here.
bool GR_D3D_TransformStackTop()
{
    if (s_Top < 0) return false;
    Graphics::SetMatrix(MATRIX_WORLD, s_Stack[s_Top]);
    return true;
}

// Drops the newest saved matrix without restoring it, so the current world transform lives on.
bool GR_D3D_TransformStackDiscard()
{
    if (s_Top < 0) return false;
    s_Top--;
    return true;
}

int GR_D3D_TransformStackDepth()
{
    return s_Top;
}

// ---------------------------------------------------------------------------------------------------
// Points and depth
// ---------------------------------------------------------------------------------------------------

void GR_D3D_TransformVertex(float* x, float* y, float* z)
{
    float m[16];
    Graphics::GetMatrix(MATRIX_WORLD, m);
    // Each result needs all three old coordinates, so they are copied before the first one is
    // overwritten.
    float px = *x, py = *y, pz = *z;
    *x = px * m[0] + py * m[4] + pz * m[8] + m[12];
    *y = px * m[1] + py * m[5] + pz * m[9] + m[13];
    *z = px * m[2] + py * m[6] + pz * m[10] + m[14];
}

void GR_D3D_ClearDepth(float depth)
{
    Graphics::Clear(0, depth, 0, 6);
}
