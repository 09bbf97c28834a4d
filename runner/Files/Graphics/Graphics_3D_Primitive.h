// Graphics_3D_Primitive: 3-D primitives opened with a kind and a texture and filled with vertices (with or
// without normal, texture coordinates and colour), and the six shapes built from them.
#pragma once

#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"

class GraphicsRecorder;

constexpr int D3D_PRIMITIVE_VERTICES = 1001;

// Texture arguments: -1 none, a texture id, or the handle of a texture-page entry.
void GR_D3D_PrimitiveBegin(int kind, int texture);
void GR_D3D_Vertex(float x, float y, float z);
void GR_D3D_VertexColour(float x, float y, float z, int colour, float alpha);
void GR_D3D_VertexTexture(float x, float y, float z, float u, float v);
void GR_D3D_VertexTextureColour(float x, float y, float z, float u, float v, int colour, float alpha);
void GR_D3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_D3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int colour, float alpha);
void GR_D3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_D3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                      int colour, float alpha);
void GR_D3D_PrimitiveEnd();

void GR_D3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                      float vrepeat);
void GR_D3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                         float vrepeat, bool closed, int steps);
void GR_D3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                     float vrepeat, bool closed, int steps);
void GR_D3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                          float vrepeat, int steps);
void GR_D3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                     float vrepeat);
void GR_D3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                      float vrepeat);

// While a recorder is set, ended primitives go to it instead of the vertex batch (model drawing).
void GR_D3D_SetRecorder(GraphicsRecorder* recorder);
GraphicsRecorder* GR_D3D_GetRecorder();

// What the open primitive holds, for tests.
int GR_D3D_PrimitiveCount();
const SVertexNormal* GR_D3D_PrimitiveVertices();
