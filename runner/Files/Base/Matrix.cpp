// Matrix: row-major 4 x 4 single-precision matrices applied to row vectors, and 3-component vectors.
// Only the view and projection builders that the graphics layer needs are kept so far.
#include "Files/Base/Matrix.h"

#include <cmath>
#include <cstring>

namespace {

Vec3 Normalised(Vec3 v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    float scale = length != 0.0f ? 1.0f / length : 0.0f;
    return {v.x * scale, v.y * scale, v.z * scale};
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

void Matrix_LookAt(float* out, const Vec3* eye, const Vec3* at, const Vec3* up)
{
    Vec3 z = Normalised({at->x - eye->x, at->y - eye->y, at->z - eye->z});
    Vec3 x = Normalised(Cross(Normalised(*up), z));
    Vec3 y = Normalised(Cross(z, x));
    const float m[16] = {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0,
                         -Dot(x, *eye), -Dot(y, *eye), -Dot(z, *eye), 1};
    std::memcpy(out, m, sizeof m);
}

void Matrix_Perspective(float* out, float width, float height, float znear, float zfar)
{
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = 2 * znear / width;
    out[5] = 2 * znear / height;
    out[10] = zfar / (zfar - znear);
    out[11] = 1;
    out[14] = -znear * zfar / (zfar - znear);
}

void Matrix_Ortho(float* out, float width, float height, float znear, float zfar)
{
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = 2 / width;
    out[5] = 2 / height;
    out[10] = 1 / (zfar - znear);
    out[14] = znear / (znear - zfar);
    out[15] = 1;
}
