// GraphicsRecorder: the geometry cache of a model for one texture: the primitives the 3-D primitive layer
// would hand to the batch, kept as plain triangle, line and point lists.
#pragma once

#include <cstdint>

#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"

struct SGLTexture;
struct SGLBufferSet;

// The colour of a recording that holds no vertex following the draw colour: it is never recoloured.
constexpr int RECORDER_NEVER_RECOLOUR = 1;

enum ERecorderList { RECORDER_TRIANGLES = 0, RECORDER_LINES = 1, RECORDER_POINTS = 2 };

struct SRecorderList {
    SVertexNormal* vertices = nullptr;
    SGLBufferSet* buffers = nullptr;  // GPU copy; only the triangle list ever gets one
    int count = 0;
    int capacity = 0;
};

class GraphicsRecorder {
public:
    GraphicsRecorder();
    ~GraphicsRecorder();
    GraphicsRecorder(const GraphicsRecorder&) = delete;
    GraphicsRecorder& operator=(const GraphicsRecorder&) = delete;

    void SetColour(int colour);
    int GetColour() const { return m_Colour; }
    void AddPrimitive(int kind, int count, const SVertexNormal* vertices);
    // Makes room for add more vertices and copies them to the end; add -1 shrinks the list to its count.
    void GrowVertices(int list, int add, const SVertexNormal* vertices = nullptr);
    void Recolour(int colour);
    // Drops the GPU copy of the triangles, so the next drawing uploads them again.
    void FreeBuffers();
    // Draws the recording moved by (x, y, z) in its own space, then by the world transform; the triangles
    // are uploaded to buffer objects on the first drawing.
    void Draw(float x, float y, float z);
    // Buffer objects of at most RECORDER_CHUNK_VERTICES vertices each holding the vertices.
    static SGLBufferSet* CreateBuffers(const SVertexNormal* vertices, int count);

    const SRecorderList& List(int list) const { return m_Lists[list]; }

    GraphicsRecorder* next = nullptr;
    GraphicsRecorder* previous = nullptr;
    int textureKey = -1;
    SGLTexture* texture = nullptr;

private:
    void Append(int list, const SVertexNormal& v0, const SVertexNormal& v1, const SVertexNormal& v2);

    int m_Colour = -2;
    SRecorderList m_Lists[3];
};
