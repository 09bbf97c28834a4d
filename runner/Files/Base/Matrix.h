// Matrix: row-major 4 x 4 single-precision matrices applied to row vectors, and 3-component vectors.
#pragma once

// A matrix is 16 floats, element [row][column] at row * 4 + column; a point (x, y, z, 1) is multiplied
// from the left, so the translation is in elements 12 to 14 and in a * b the transform a acts first.
struct Vec3 {
    float x, y, z;
};

// out = a * b; out must be neither a nor b.
// The identity matrix.
void Matrix_Identity(float* out);
float* Matrix_Multiply(float* out, const float* a, const float* b);
float* Matrix_Transpose(float* out, const float* in);
// Rotations by degrees; positive angles turn counter-clockwise on the y-down screen.
void Matrix_RotationX(float* out, float degrees);
void Matrix_RotationY(float* out, float degrees);
void Matrix_RotationZ(float* out, float degrees);
// Normalises the caller's axis in place first.
void Matrix_RotationAxis(float* out, Vec3* axis, float degrees);
void Matrix_LookAt(float* out, const Vec3* eye, const Vec3* at, const Vec3* up);
void Matrix_Perspective(float* out, float width, float height, float znear, float zfar);
// fov is the vertical field of view in radians.
void Matrix_PerspectiveFov(float* out, float fov, float aspect, float znear, float zfar);
void Matrix_Ortho(float* out, float width, float height, float znear, float zfar);

// (-99999, -99999, -99999) marks a vector that is not yet set.
void Vec3_Init(Vec3* v);
void Vec3_Sub(Vec3* out, const Vec3* a, const Vec3* b);
void Vec3_Normalise(Vec3* v);
void Vec3_Normalised(const Vec3* in, Vec3* out);
// out = a cross b.
void Vec3_Cross(const Vec3* a, Vec3* out, const Vec3* b);
float Vec3_Dot(const Vec3* a, const Vec3* b);
