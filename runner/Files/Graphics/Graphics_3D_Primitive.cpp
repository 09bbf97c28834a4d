// Graphics_3D_Primitive: 3-D primitives opened with a kind and a texture and filled with vertices (with or
// without normal, texture coordinates and colour), and the six shapes built from them.
#include "Files/Graphics/Graphics_3D_Primitive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/MathConstants.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/Sprite/TexturePage.h"

// ---------------------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr int MAX_STEPS = 128;

// Vertices a piece of each kind holds before it is split; 999 keeps triangle lists whole.
const int KIND_CAPACITY[7] = {0, 1000, 1000, 1000, 999, 1000, 1000};

struct SPrimitive3D {
    SVertexNormal vertices[D3D_PRIMITIVE_VERTICES] = {};
    int count = 0;
    int kind = 0;
    int texture = -1;
    int capacity = 0;
    GraphicsRecorder* recorder = nullptr;
};

SPrimitive3D s_Prim;

struct SRing {
    int steps;
    float cosTable[MAX_STEPS + 1];
    float sinTable[MAX_STEPS + 1];
};

// ---------------------------------------------------------------------------------------------------
// Vertices
// ---------------------------------------------------------------------------------------------------

// Vertices that follow the draw colour have bit 0 clear, those with their own colour have it set, so that
// a recording can tell which ones to recolour.
uint32_t DrawColourWord()
{
    return Draw_GetColour() & ~1u;
}

uint32_t OwnColourWord(int colour, float alpha)
{
    return Colour_WithAlphaByte(colour | 1, Colour_AlphaToByte(alpha));
}

// Ends the current piece and starts the next with what keeps strips and fans continuous.
void Split()
{
    SVertexNormal* v = s_Prim.vertices;
    int before = s_Prim.count;
    SVertexNormal keep[2] = {};
    int kind = s_Prim.kind;
    if (before >= 2) {
        if (kind == PR_LINESTRIP) {
            keep[0] = v[before - 1];
        } else if (kind == PR_TRIANGLESTRIP) {
            keep[0] = v[before - 2];
            keep[1] = v[before - 1];
        } else if (kind == PR_TRIANGLEFAN) {
            keep[0] = v[0];
            keep[1] = v[before - 1];
        }
    }
    GR_D3D_PrimitiveEnd();
    s_Prim.count = 0;
    if (before < 2) return;
    if (kind == PR_LINESTRIP) {
        v[s_Prim.count++] = keep[0];
    } else if (kind == PR_TRIANGLESTRIP) {
        // After an odd count a repeated vertex keeps the winding of the triangles that follow.
        if (before & 1) v[s_Prim.count++] = keep[0];
        v[s_Prim.count++] = keep[0];
        v[s_Prim.count++] = keep[1];
    } else if (kind == PR_TRIANGLEFAN) {
        v[s_Prim.count++] = keep[0];
        v[s_Prim.count++] = keep[1];
    }
}

void AddVertex(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v)
{
    if (s_Prim.count >= s_Prim.capacity) Split();
    if (s_Prim.count >= D3D_PRIMITIVE_VERTICES) return;
    s_Prim.vertices[s_Prim.count++] = SVertexNormal{x, y, z, nx, ny, nz, colour, u, v};
}

void AddMappedVertex(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v)
{
    Draw_MapPrimitiveUV(u, v);
    AddVertex(x, y, z, nx, ny, nz, colour, u, v);
}

// A strip or fan goes to the batch as the list of the triangles the rasteriser makes of it, each with its
// vertices in the order the rasteriser takes them (a strip's odd triangles start with their second vertex,
// so that each keeps its facing and its last vertex last; a fan's start at the hub), so that the pixels are
// the same. As a list it joins the lists drawn before and after it: a model's shapes, built of lists,
// strips and fans, become one draw.
void PutTriangles(int kind, SGLTexture* texture, const SVertexNormal* v, int count)
{
    if (count < 3) return;
    int triangles = count - 2;
    auto* out = static_cast<SVertexNormal*>(
        Graphics::ReserveVerticesCountedAs(PR_TRIANGLELIST, texture, 36, triangles * 3, kind, count));
    if (out == nullptr) return;
    for (int i = 2; i < count; i++) {
        if (kind == PR_TRIANGLEFAN) {
            *out++ = v[0];
            *out++ = v[i - 1];
        } else if (i & 1) {
            *out++ = v[i - 1];
            *out++ = v[i - 2];
        } else {
            *out++ = v[i - 2];
            *out++ = v[i - 1];
        }
        *out++ = v[i];
    }
}

// A shape vertex: draw colour, mapped texture coordinates.
void PutShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    AddMappedVertex(x, y, z, nx, ny, nz, DrawColourWord(), u, v);
}

// ---------------------------------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------------------------------

// Shapes draw with texture repeat on, and the setting is put back after them. A batch joins only draws
// reserved under the same sampler settings, so a change of the setting ends the batch before the shape and
// after it; a setting put back and set again between two shapes never reaches GL. The flushes before and
// after a shape are counted all the same.
class CShapeFrame {
public:
    CShapeFrame() : m_Repeat(GR_D3D_GetTextureRepeat())
    {
        Graphics::CountFlush();
        GR_D3D_SetTextureRepeat(true);
    }
    ~CShapeFrame()
    {
        Graphics::CountFlush();
        GR_D3D_SetTextureRepeat(m_Repeat);
    }
    CShapeFrame(const CShapeFrame&) = delete;
    CShapeFrame& operator=(const CShapeFrame&) = delete;

private:
    bool m_Repeat;
};

void BuildRing(SRing& ring, int steps)
{
    ring.steps = std::clamp(steps, 3, MAX_STEPS);
    for (int i = 0; i <= ring.steps; i++) {
        float angle = static_cast<float>(i) * 2.0f * PI_SINGLE / static_cast<float>(ring.steps);
        ring.cosTable[i] = std::cos(angle);
        ring.sinTable[i] = std::sin(angle);
    }
}

// The fan that closes the bottom of a cylinder or cone, wound the other way round from the top.
void BottomCap(const SRing& ring, int texture, float cx, float cy, float rx, float ry, float z1)
{
    GR_D3D_PrimitiveBegin(PR_TRIANGLEFAN, texture);
    PutShapeVertex(cx, cy, z1, 0, 0, -1, 0, 0);
    for (int i = ring.steps; i >= 0; i--)
        PutShapeVertex(cx + ring.cosTable[i] * rx, cy + ring.sinTable[i] * ry, z1, 0, 0, -1, 0, 0);
    GR_D3D_PrimitiveEnd();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------------------------------

void GR_D3D_PrimitiveBegin(int kind, int texture)
{
    s_Prim.count = 0;
    s_Prim.kind = kind;
    s_Prim.texture = -1;
    Draw_SetPrimitivePage(nullptr);
    if (GR_Texture_Exists(texture)) {
        s_Prim.texture = texture;
    } else if (texture != -1) {
        // Anything but a live texture-page entry is drawn without a texture.
        STexturePageEntry* entry = TPE_FromHandle(texture);
        if (entry != nullptr) {
            Draw_SetPrimitivePage(entry);
            s_Prim.texture = entry->texture;
        }
    }
    s_Prim.capacity = kind >= 0 && kind <= 6 ? KIND_CAPACITY[kind] : 0;
}

void GR_D3D_Vertex(float x, float y, float z)
{
    AddVertex(x, y, z, 0, 0, 0, DrawColourWord(), 0, 0);
}

void GR_D3D_VertexColour(float x, float y, float z, int colour, float alpha)
{
    AddVertex(x, y, z, 0, 0, 0, OwnColourWord(colour, alpha), 0, 0);
}

void GR_D3D_VertexTexture(float x, float y, float z, float u, float v)
{
    AddMappedVertex(x, y, z, 0, 0, 0, DrawColourWord(), u, v);
}

void GR_D3D_VertexTextureColour(float x, float y, float z, float u, float v, int colour, float alpha)
{
    AddMappedVertex(x, y, z, 0, 0, 0, OwnColourWord(colour, alpha), u, v);
}

void GR_D3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz)
{
    AddVertex(x, y, z, nx, ny, nz, DrawColourWord(), 0, 0);
}

void GR_D3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int colour, float alpha)
{
    AddVertex(x, y, z, nx, ny, nz, OwnColourWord(colour, alpha), 0, 0);
}

void GR_D3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    AddMappedVertex(x, y, z, nx, ny, nz, DrawColourWord(), u, v);
}

void GR_D3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                      int colour, float alpha)
{
    AddMappedVertex(x, y, z, nx, ny, nz, OwnColourWord(colour, alpha), u, v);
}

// Hands the vertices over but keeps them: only a begin empties the primitive.
void GR_D3D_PrimitiveEnd()
{
    if (s_Prim.kind < PR_POINTLIST || s_Prim.kind > PR_TRIANGLEFAN || s_Prim.count <= 0) return;
    if (s_Prim.recorder != nullptr) {
        s_Prim.recorder->AddPrimitive(s_Prim.kind, s_Prim.count, s_Prim.vertices);
        return;
    }
    SGLTexture* texture = GR_Texture_GetGLTexture(s_Prim.texture);
    if (s_Prim.kind == PR_TRIANGLESTRIP || s_Prim.kind == PR_TRIANGLEFAN) {
        PutTriangles(s_Prim.kind, texture, s_Prim.vertices, s_Prim.count);
        return;
    }
    void* v = Graphics::ReserveVertices(s_Prim.kind, texture, 36, s_Prim.count);
    if (v != nullptr) std::memcpy(v, s_Prim.vertices, sizeof(SVertexNormal) * static_cast<size_t>(s_Prim.count));
}

void GR_D3D_SetRecorder(GraphicsRecorder* recorder)
{
    s_Prim.recorder = recorder;
}

GraphicsRecorder* GR_D3D_GetRecorder()
{
    return s_Prim.recorder;
}

int GR_D3D_PrimitiveCount()
{
    return s_Prim.count;
}

const SVertexNormal* GR_D3D_PrimitiveVertices()
{
    return s_Prim.vertices;
}

// ---------------------------------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------------------------------

void GR_D3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                      float vrepeat)
{
    struct SFace {
        float normal[3];
        float corner[4][3];  // a, b, c, d
    };
    const SFace faces[6] = {
        {{0, 0, -1}, {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}}},
        {{0, 0, 1}, {{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}}},
        {{0, 1, 0}, {{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}}},
        {{1, 0, 0}, {{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}}},
        {{0, -1, 0}, {{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}}},
        {{-1, 0, 0}, {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}},
    };
    // Each face is a (0, 0), b (0, v), c (h, v), c, d (h, 0), a; the top face swaps the b and d coordinates.
    const int order[6] = {0, 1, 2, 2, 3, 0};
    CShapeFrame frame;
    GR_D3D_PrimitiveBegin(PR_TRIANGLELIST, texture);
    for (int f = 0; f < 6; f++) {
        const float tex[4][2] = {{0, 0},
                                 {f == 1 ? hrepeat : 0, f == 1 ? 0 : vrepeat},
                                 {hrepeat, vrepeat},
                                 {f == 1 ? 0 : hrepeat, f == 1 ? vrepeat : 0}};
        const float* n = faces[f].normal;
        for (int k : order) {
            const float* p = faces[f].corner[k];
            PutShapeVertex(p[0], p[1], p[2], n[0], n[1], n[2], tex[k][0], tex[k][1]);
        }
    }
    GR_D3D_PrimitiveEnd();
}

void GR_D3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                         float vrepeat, bool closed, int steps)
{
    SRing ring;
    BuildRing(ring, steps);
    float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f, rx = (x2 - x1) / 2.0f, ry = (y2 - y1) / 2.0f;
    float n = static_cast<float>(ring.steps);
    CShapeFrame frame;
    if (closed) {
        GR_D3D_PrimitiveBegin(PR_TRIANGLEFAN, texture);
        PutShapeVertex(cx, cy, z2, 0, 0, 1, 0, vrepeat);
        for (int i = 0; i <= ring.steps; i++)
            PutShapeVertex(cx + ring.cosTable[i] * rx, cy + ring.sinTable[i] * ry, z2, 0, 0, 1, 0, vrepeat);
        GR_D3D_PrimitiveEnd();
    }
    GR_D3D_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
    for (int i = 0; i <= ring.steps; i++) {
        float px = cx + ring.cosTable[i] * rx, py = cy + ring.sinTable[i] * ry;
        float u = hrepeat * static_cast<float>(i) / n;
        PutShapeVertex(px, py, z2, ring.cosTable[i], ring.sinTable[i], 0, u, vrepeat);
        PutShapeVertex(px, py, z1, ring.cosTable[i], ring.sinTable[i], 0, u, 0);
    }
    GR_D3D_PrimitiveEnd();
    if (closed) BottomCap(ring, texture, cx, cy, rx, ry, z1);
}

void GR_D3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                     float vrepeat, bool closed, int steps)
{
    SRing ring;
    BuildRing(ring, steps);
    float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f, rx = (x2 - x1) / 2.0f, ry = (y2 - y1) / 2.0f;
    float n = static_cast<float>(ring.steps);
    CShapeFrame frame;
    GR_D3D_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
    for (int i = 0; i <= ring.steps; i++) {
        float u = hrepeat * static_cast<float>(i) / n;
        PutShapeVertex(cx, cy, z2, 0, 0, 1, u, vrepeat);
        PutShapeVertex(cx + ring.cosTable[i] * rx, cy + ring.sinTable[i] * ry, z1, ring.cosTable[i],
                       ring.sinTable[i], 0, u, 0);
    }
    GR_D3D_PrimitiveEnd();
    if (closed) BottomCap(ring, texture, cx, cy, rx, ry, z1);
}

void GR_D3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                          float vrepeat, int steps)
{
    SRing ring;
    BuildRing(ring, steps);
    float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f, cz = (z1 + z2) / 2.0f;
    float rx = (x2 - x1) / 2.0f, ry = (y2 - y1) / 2.0f, rz = (z2 - z1) / 2.0f;
    int rings = (ring.steps + 1) / 2;
    float n = static_cast<float>(ring.steps), r = static_cast<float>(rings);
    CShapeFrame frame;
    for (int j = 0; j < rings; j++) {
        float a0 = static_cast<float>(j) * PI_SINGLE / r, a1 = static_cast<float>(j + 1) * PI_SINGLE / r;
        float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        float v0 = vrepeat * static_cast<float>(j) / r, v1 = vrepeat * static_cast<float>(j + 1) / r;
        GR_D3D_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
        for (int i = 0; i <= ring.steps; i++) {
            float ci = ring.cosTable[i], si = ring.sinTable[i];
            float u = hrepeat * static_cast<float>(i) / n;
            PutShapeVertex(cx + rx * s0 * ci, cy + ry * s0 * si, cz + rz * c0, s0 * ci, s0 * si, c0, u, v0);
            PutShapeVertex(cx + rx * s1 * ci, cy + ry * s1 * si, cz + rz * c1, s1 * ci, s1 * si, c1, u, v1);
        }
        GR_D3D_PrimitiveEnd();
    }
}

void GR_D3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                     float vrepeat)
{
    float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length == 0.0f) return;
    float nx = (y2 - y1) / length, ny = -(x2 - x1) / length;
    CShapeFrame frame;
    GR_D3D_PrimitiveBegin(PR_TRIANGLEFAN, texture);
    PutShapeVertex(x1, y1, z1, nx, ny, 0, 0, 0);
    PutShapeVertex(x2, y2, z1, nx, ny, 0, hrepeat, 0);
    PutShapeVertex(x2, y2, z2, nx, ny, 0, hrepeat, vrepeat);
    PutShapeVertex(x1, y1, z2, nx, ny, 0, 0, vrepeat);
    GR_D3D_PrimitiveEnd();
}

void GR_D3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                      float vrepeat)
{
    float length = std::sqrt((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
    if (length == 0.0f) return;
    float nx = -(z2 - z1) / length, nz = (x2 - x1) / length;
    CShapeFrame frame;
    GR_D3D_PrimitiveBegin(PR_TRIANGLEFAN, texture);
    PutShapeVertex(x1, y1, z1, nx, 0, nz, 0, 0);
    PutShapeVertex(x1, y2, z1, nx, 0, nz, 0, vrepeat);
    PutShapeVertex(x2, y2, z2, nx, 0, nz, hrepeat, vrepeat);
    PutShapeVertex(x2, y1, z2, nx, 0, nz, hrepeat, 0);
    GR_D3D_PrimitiveEnd();
}
