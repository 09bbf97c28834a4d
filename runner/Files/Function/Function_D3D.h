// Function_D3D: the 3-D builtin group: 3-D mode and device switches, primitives and shapes, projections and
// world transforms, matrices, frustum culling, lights, models, alpha blending and batch flushes.
#pragma once

// The six frustum planes (a, b, c, d) of the last frustum_build: left, right, top, bottom, near, far.
const float* Frustum_GetPlanes();
// Puts the frustum planes and the light table (Graphics_Support) back to their start values (tests).
void D3D_ResetState();

void Init3DFunctions();
