// Matrix: row-major 4 x 4 single-precision matrices applied to row vectors, and 3-component vectors.
#include "Files/Base/Matrix.h"

#include <cmath>
#include <cstring>

// Pi / 180 in single precision.
static const float DEGREES_TO_RADIANS = 0.017453292f;

void Matrix_Identity(float* out)
{
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

// Element [i][j] is row i of a times column j of b. With row vectors the product applies a first,
// then b. out must not overlap a or b, because elements are stored while both are still being
// read.
float* Matrix_Multiply(float* out, const float* a, const float* b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = sum;
        }
    return out;
}

float* Matrix_Transpose(float* out, const float* in)
{
    // The copy allows out and in to be the same matrix.
    float copy[16];
    std::memcpy(copy, in, sizeof(copy));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i * 4 + j] = copy[j * 4 + i];
    return out;
}

// Row vectors make the rows the images of the axes: at 90 degrees (0, 1, 0) goes to (0, 0, -1).
// Matrix_RotationAxis about (1, 0, 0) turns the opposite way for the same angle; the same holds
// for the Y and Z versions.
void Matrix_RotationX(float* out, float degrees)
{
    float r = degrees * DEGREES_TO_RADIANS, c = std::cos(r), s = std::sin(r);
    Matrix_Identity(out);
    out[5] = c;
    out[6] = -s;
    out[9] = s;
    out[10] = c;
}

void Matrix_RotationY(float* out, float degrees)
{
    float r = degrees * DEGREES_TO_RADIANS, c = std::cos(r), s = std::sin(r);
    Matrix_Identity(out);
    out[0] = c;
    out[2] = s;
    out[8] = -s;
    out[10] = c;
}

void Matrix_RotationZ(float* out, float degrees)
{
    float r = degrees * DEGREES_TO_RADIANS, c = std::cos(r), s = std::sin(r);
    Matrix_Identity(out);
    out[0] = c;
    out[1] = -s;
    out[4] = s;
    out[5] = c;
}

// Normalises the caller's axis in place, so it is changed after the call. Its length must not be
// zero.
void Matrix_RotationAxis(float* out, Vec3* axis, float degrees)
{
    Vec3_Normalise(axis);
    float x = axis->x, y = axis->y, z = axis->z;
    float r = degrees * DEGREES_TO_RADIANS, c = std::cos(r), s = std::sin(r), t = 1.0f - c;
    Matrix_Identity(out);
    out[0] = t * x * x + c;
    out[1] = t * x * y + s * z;
    out[2] = t * x * z - s * y;
    out[4] = t * x * y - s * z;
    out[5] = t * y * y + c;
    out[6] = t * y * z + s * x;
    out[8] = t * x * z + s * y;
    out[9] = t * y * z - s * x;
    out[10] = t * z * z + c;
}

// Builds a view matrix with z pointing from eye to at, x = up × z and y = z × x. The axes fill the
// columns, and the last row moves eye to the origin. eye and at must differ, and up must not be
// parallel to the view direction, or a zero vector gets normalised.
void Matrix_LookAt(float* out, const Vec3* eye, const Vec3* at, const Vec3* up)
{
    Vec3 x, y, z, upNormal;
    Vec3_Sub(&z, at, eye);
    Vec3_Normalise(&z);
    Vec3_Normalised(up, &upNormal);
    Vec3_Cross(&upNormal, &x, &z);
    Vec3_Normalise(&x);
    Vec3_Cross(&z, &y, &x);
    Vec3_Normalise(&y);
    const Vec3* axes[3] = {&x, &y, &z};
    for (int column = 0; column < 3; ++column) {
        out[0 * 4 + column] = axes[column]->x;
        out[1 * 4 + column] = axes[column]->y;
        out[2 * 4 + column] = axes[column]->z;
        out[3 * 4 + column] = -Vec3_Dot(axes[column], eye);
    }
    out[3] = out[7] = out[11] = 0.0f;
    out[15] = 1.0f;
}

// width and height are measured at the near plane. out[11] copies z into w, and after the division
// depth runs from 0 to 1: with znear 1 and zfar 101, z = 1 gives (1.01 - 1.01) / 1 = 0 and z = 101
// gives (102.01 - 1.01) / 101 = 1.
void Matrix_Perspective(float* out, float width, float height, float znear, float zfar)
{
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = 2.0f * znear / width;
    out[5] = 2.0f * znear / height;
    out[10] = zfar / (zfar - znear);
    out[11] = 1.0f;
    out[14] = -znear * zfar / (zfar - znear);
}

// fov is the full vertical angle in radians, unlike the degrees of the rotations; aspect is width
// over height.
void Matrix_PerspectiveFov(float* out, float fov, float aspect, float znear, float zfar)
{
    float f = 1.0f / std::tan(fov / 2.0f);
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = f / aspect;
    out[5] = f;
    out[10] = zfar / (zfar - znear);
    out[11] = 1.0f;
    out[14] = -znear * zfar / (zfar - znear);
}

// Maps znear to 0 and zfar to 1 like the perspective forms, but w stays 1, so size does not depend
// on distance.
void Matrix_Ortho(float* out, float width, float height, float znear, float zfar)
{
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    out[10] = 1.0f / (zfar - znear);
    out[14] = znear / (znear - zfar);
    out[15] = 1.0f;
}

void Vec3_Init(Vec3* v)
{
    v->x = v->y = v->z = -99999.0f;
}

void Vec3_Sub(Vec3* out, const Vec3* a, const Vec3* b)
{
    *out = Vec3{a->x - b->x, a->y - b->y, a->z - b->z};
}

void Vec3_Normalise(Vec3* v)
{
    Vec3_Normalised(v, v);
}

// in and out may be the same vector, since the length and the new components are computed before
// the store. A zero vector gives NaN components, as 0 / 0 is not caught.
void Vec3_Normalised(const Vec3* in, Vec3* out)
{
    float length = std::sqrt(in->x * in->x + in->y * in->y + in->z * in->z);
    *out = Vec3{in->x / length, in->y / length, in->z / length};
}

// The result is the middle parameter and equals a × b; swapping a and b flips its sign. out may be
// a or b.
void Vec3_Cross(const Vec3* a, Vec3* out, const Vec3* b)
{
    *out = Vec3{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

float Vec3_Dot(const Vec3* a, const Vec3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}
