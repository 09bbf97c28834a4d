// Function_D3D: the 3-D builtin group: 3-D mode and device switches, primitives and shapes, projections and
// world transforms, matrices, frustum culling, lights, models, alpha blending and batch flushes.
#pragma once

#include <cstdint>

constexpr int D3D_LIGHT_COUNT = 8;

// The lights as scripts defined them, read by the uniform upload of user shaders.
struct SD3DLightTable {
    float direction[D3D_LIGHT_COUNT][4];        // the normalised direction negated, w 1; zeros for a point light
    float positionRange[D3D_LIGHT_COUNT][4];    // x, y, z, range; zeros for a directional light
    float colour[D3D_LIGHT_COUNT][4];           // red, green, blue, alpha in 0..1
    float enabled[D3D_LIGHT_COUNT];             // 1 or 0
    bool lighting;
    uint32_t ambient;  // engine colour
};
extern SD3DLightTable g_D3DLightTable;

// The six frustum planes (a, b, c, d) of the last frustum_build: left, right, top, bottom, near, far.
const float* Frustum_GetPlanes();
// Puts the frustum planes and the light table back to their start values (tests).
void D3D_ResetState();

void Init3DFunctions();
