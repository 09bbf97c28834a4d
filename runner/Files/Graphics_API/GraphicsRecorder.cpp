// GraphicsRecorder: the geometry cache of a model for one texture: the primitives the 3-D primitive layer
// would hand to the batch, kept as plain triangle, line and point lists.
#include "Files/Graphics_API/GraphicsRecorder.h"

#include <cstring>

#include "Platform/MemoryManager.h"

GraphicsRecorder::GraphicsRecorder() = default;

GraphicsRecorder::~GraphicsRecorder()
{
    // Copying is deleted in the class, so this object alone owns the three vertex arrays and frees
    // them once.
    FreeBuffers();
    for (SRecorderList& list : m_Lists) MemoryManager::Free(list.vertices);
}

void GraphicsRecorder::SetColour(int colour)
{
    // Clearing the lowest bit keeps a real colour from ever equalling RECORDER_NEVER_RECOLOUR,
    // which is 1: 0xFFFFFF is stored as 0xFFFFFE.
    m_Colour = colour == RECORDER_NEVER_RECOLOUR ? RECORDER_NEVER_RECOLOUR : (colour & ~1);
}

// The source must not point into this list's own array, because growing frees that array before
// the new vertices are copied.
void GraphicsRecorder::GrowVertices(int list, int add, const SVertexNormal* vertices)
{
    SRecorderList& l = m_Lists[list];
    if (add == 0) return;
    if (add == -1) {
        if (l.capacity == l.count) return;
        SVertexNormal* fitted = nullptr;
        if (l.count > 0) {
            uint32_t bytes = sizeof(SVertexNormal) * static_cast<uint32_t>(l.count);
            fitted = static_cast<SVertexNormal*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
            std::memcpy(fitted, l.vertices, sizeof(SVertexNormal) * static_cast<size_t>(l.count));
        }
        // An empty list ends here with a null array and zero capacity, the state it started in.
        MemoryManager::Free(l.vertices);
        l.vertices = fitted;
        l.capacity = l.count;
        return;
    }
    if (add < 0) return;
    if (l.count + add > l.capacity) {
        // The first allocation is exact and later ones double: with 3 of 3 slots used, adding 10
        // needs 13, so the capacity goes 3, 6, 12, 24.
        int capacity = l.capacity == 0 ? add : l.capacity;
        while (capacity < l.count + add) capacity *= 2;
        auto* grown = static_cast<SVertexNormal*>(
            MemoryManager::Alloc(sizeof(SVertexNormal) * static_cast<uint32_t>(capacity), __FILE__, __LINE__, false));
        if (l.count > 0) std::memcpy(grown, l.vertices, sizeof(SVertexNormal) * static_cast<size_t>(l.count));
        MemoryManager::Free(l.vertices);
        l.vertices = grown;
        l.capacity = capacity;
    }
    // With no source the slots are only reserved: the count still advances, but nothing is written
    // to them here.
    if (vertices != nullptr)
        std::memcpy(l.vertices + l.count, vertices, sizeof(SVertexNormal) * static_cast<size_t>(add));
    l.count += add;
}

void GraphicsRecorder::Append(int list, const SVertexNormal& v0, const SVertexNormal& v1, const SVertexNormal& v2)
{
    const SVertexNormal triple[3] = {v0, v1, v2};
    GrowVertices(list, 3, triple);
}

void GraphicsRecorder::AddPrimitive(int kind, int count, const SVertexNormal* v)
{
    if (count <= 0 || v == nullptr) return;
    switch (kind) {
    case PR_LINELIST: GrowVertices(RECORDER_LINES, count, v); break;
    case PR_LINESTRIP:
        // Four strip points become three pairs, six vertices in all; a single point gives no line.
        for (int i = 0; i + 1 < count; i++) {
            const SVertexNormal pair[2] = {v[i], v[i + 1]};
            GrowVertices(RECORDER_LINES, 2, pair);
        }
        break;
    case PR_TRIANGLELIST: GrowVertices(RECORDER_TRIANGLES, count, v); break;
    case PR_TRIANGLESTRIP:
        // Every odd triangle is reversed so that all keep the facing they had in the strip.
        for (int i = 0; i + 2 < count; i++) {
            // Five strip vertices give (0, 1, 2), (3, 2, 1) and (2, 3, 4).
            if (i % 2 == 0)
                Append(RECORDER_TRIANGLES, v[i], v[i + 1], v[i + 2]);
            else
                Append(RECORDER_TRIANGLES, v[i + 2], v[i + 1], v[i]);
        }
        break;
    case PR_TRIANGLEFAN:
        // Every triangle shares vertex 0: five fan vertices give (0, 1, 2), (0, 2, 3) and (0, 3,
        // 4).
        for (int i = 1; i + 1 < count; i++) Append(RECORDER_TRIANGLES, v[0], v[i], v[i + 1]);
        break;
    default: GrowVertices(RECORDER_POINTS, count, v); break;
    }
}

void GraphicsRecorder::Recolour(int colour)
{
    if (m_Colour == RECORDER_NEVER_RECOLOUR) return;
    uint32_t oldColour = static_cast<uint32_t>(m_Colour);
    uint32_t newColour = static_cast<uint32_t>(colour) & ~1u;
    // A vertex follows the draw colour only if all 32 bits match the recorded colour; vertices
    // with other colours keep them.
    for (SRecorderList& list : m_Lists)
        for (int i = 0; i < list.count; i++)
            if (list.vertices[i].colour == oldColour) list.vertices[i].colour = newColour;
    // The uploaded triangles still carry the old colour, so they can't be drawn again.
    FreeBuffers();
    // The masked value is kept because the next recolouring searches the vertices for exactly this
    // colour.
    m_Colour = static_cast<int>(newColour);
}
