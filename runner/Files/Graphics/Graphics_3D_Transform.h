// Graphics_3D_Transform: the 3-D camera (look-at view with perspective or orthographic projection) and the
// world transform with its stack, through which models are placed.
#pragma once

// The projection record, shared with the view setup of the graphics layer.
struct SProjectionRecord {
    bool isOrthographic = true;
    float nearPlane = 1.0f;
    float farPlane = 32000.0f;
};
extern SProjectionRecord g_Projection;

constexpr int TRANSFORM_STACK_SLOTS = 51;

void GR_D3D_SetProjection(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ, float upX, float upY,
                          float upZ);
void GR_D3D_SetProjectionExt(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ, float upX,
                             float upY, float upZ, float angle, float aspect, float nearPlane, float farPlane);
void GR_D3D_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void GR_D3D_SetProjectionPerspective(float x, float y, float w, float h, float angle);

void GR_D3D_TransformSetIdentity();
void GR_D3D_TransformSetTranslation(float x, float y, float z);
void GR_D3D_TransformAddTranslation(float x, float y, float z);
void GR_D3D_TransformSetScaling(float x, float y, float z);
void GR_D3D_TransformAddScaling(float x, float y, float z);
void GR_D3D_TransformSetRotationX(float angle);
void GR_D3D_TransformSetRotationY(float angle);
void GR_D3D_TransformSetRotationZ(float angle);
void GR_D3D_TransformAddRotationX(float angle);
void GR_D3D_TransformAddRotationY(float angle);
void GR_D3D_TransformAddRotationZ(float angle);
void GR_D3D_TransformSetRotationAxis(float x, float y, float z, float angle);
void GR_D3D_TransformAddRotationAxis(float x, float y, float z, float angle);

void GR_D3D_TransformStackClear();
bool GR_D3D_TransformStackEmpty();
bool GR_D3D_TransformStackPush();
bool GR_D3D_TransformStackPop();
bool GR_D3D_TransformStackTop();
bool GR_D3D_TransformStackDiscard();
// The index of the top slot, -1 when the stack is empty.
int GR_D3D_TransformStackDepth();

// Transforms the point in place by the world matrix (no division by w).
void GR_D3D_TransformVertex(float* x, float* y, float* z);
// Clears depth and stencil, the colour untouched.
void GR_D3D_ClearDepth(float depth);
