// Matrix: row-major 4 x 4 single-precision matrices applied to row vectors, and 3-component vectors.
// Only the view and projection builders that the graphics layer needs are kept so far.
#pragma once

// A matrix is 16 floats, element [row][column] at row * 4 + column; a point (x, y, z, 1) is multiplied
// from the left, so the translation is in elements 12 to 14 and in a * b the transform a acts first.
struct Vec3 {
    float x, y, z;
};

void Matrix_LookAt(float* out, const Vec3* eye, const Vec3* at, const Vec3* up);
void Matrix_Perspective(float* out, float width, float height, float znear, float zfar);
void Matrix_Ortho(float* out, float width, float height, float znear, float zfar);
