// VertexBuffersM: OpenGL buffer objects behind frozen script vertex buffers and the triangles of recorded
// 3-D models, with the two draw paths that read from them.
#include "Files/Graphics_API/CommonOpenGL/VertexBuffersM.h"

#include <algorithm>
#include <cstring>

#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/CommonOpenGL/GLFunctions.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Platform/MemoryManager.h"

namespace {

bool BufferObjects()
{
    return g_GraphicsCapabilities.bufferObjects;
}

// The handle must not be null here. Clearing it afterwards is what makes the validity test,
// upload, draw and a second release treat the buffer as having no GL object.
void DeleteHandle(SGLVertexBuffer* buffer)
{
    g_GL.DeleteBuffers(1, &buffer->handle->name);
    delete buffer->handle;
    buffer->handle = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Frozen vertex buffers
// ---------------------------------------------------------------------------------------------------

bool GLVertexBuffer_Create(SGLVertexBuffer* buffer, int format, int vertexCount, int flags)
{
    // The description is filled in before the capability test, so it is set even when the result
    // is false.
    buffer->format = format;
    buffer->stride = VertexFormat_GetStride(format);
    buffer->vertexCount = vertexCount;
    buffer->flags = flags;
    buffer->counters[0] = buffer->counters[1] = 0;
    if (!BufferObjects()) return false;
    // Creating again on the same record first deletes the old GL buffer, which would otherwise
    // leak once the handle is overwritten.
    if (buffer->handle != nullptr) DeleteHandle(buffer);
    buffer->handle = new SGLBufferHandle{0, -1};
    g_GL.GenBuffers(1, &buffer->handle->name);
    return true;
}

void GLVertexBuffer_Upload(SGLVertexBuffer* buffer, const void* data, int size)
{
    if (!BufferObjects() || buffer == nullptr || buffer->handle == nullptr || size < 0) return;
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer->handle->name);
    // BufferData replaces the whole store, so a later upload may have a different size. Flag value
    // 2 selects the streaming hint, and without it the data is declared static.
    g_GL.BufferData(GL_ARRAY_BUFFER, size, data, (buffer->flags & 2) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// True means that a GL name exists, not that vertices have been uploaded into it.
bool GLVertexBuffer_IsValid(const SGLVertexBuffer* buffer)
{
    return BufferObjects() && buffer != nullptr && buffer->handle != nullptr;
}

void GLVertexBuffer_Release(SGLVertexBuffer* buffer)
{
    if (buffer != nullptr && buffer->handle != nullptr) DeleteHandle(buffer);
}

void GLVertexBuffer_Draw(int primitive, int count, int first, int format, SGLTexture* texture,
                         SGLVertexBuffer* buffer)
{
    (void)first;
    if (buffer == nullptr || count < 1 || buffer->handle == nullptr) return;
    // Vertices already batched are drawn first, before the texture binding and the array buffer
    // change under them.
    Graphics::Flush();
    Graphics::SetTexture(g_BaseTextureStage, texture);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer->handle->name);
    // With an array buffer bound, GL reads the null vertex pointer as offset 0 into that buffer.
    Graphics::DrawPrimitives(primitive, count, nullptr, format);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------------------------------------------
// Recordings
// ---------------------------------------------------------------------------------------------------

SGLBufferSet* GraphicsRecorder::CreateBuffers(const SVertexNormal* vertices, int count)
{
    auto* set = static_cast<SGLBufferSet*>(MemoryManager::Alloc(sizeof(SGLBufferSet), __FILE__, __LINE__, true));
    // Rounds up, so a single vertex beyond a full chunk gets a chunk of its own. Each chunk is
    // later drawn as a separate triangle list, so the chunk size has to be a multiple of 3 or a
    // triangle would be split between two chunks.
    set->count = (count + RECORDER_CHUNK_VERTICES - 1) / RECORDER_CHUNK_VERTICES;
    // At least one element is requested, so an empty recording does not ask for zero bytes.
    set->chunks = static_cast<SGLBufferChunk*>(MemoryManager::Alloc(
        static_cast<uint32_t>(sizeof(SGLBufferChunk) * std::max(1, set->count)), __FILE__, __LINE__, true));
    int remaining = count;
    for (int i = 0; i < set->count; i++) {
        GLuint name = 0;
        g_GL.GenBuffers(1, &name);
        g_GL.BindBuffer(GL_ARRAY_BUFFER, name);
        int n = std::min(remaining, RECORDER_CHUNK_VERTICES);
        g_GL.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * static_cast<GLsizeiptr>(sizeof(SVertexNormal)),
                        vertices + (count - remaining), GL_STATIC_DRAW);
        g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
        set->chunks[i] = SGLBufferChunk{name, n};
        remaining -= n;
    }
    return set;
}

// Only the triangle list has GL buffers. Resetting the reference to null makes the next Draw build
// them again from the recorded vertices.
void GraphicsRecorder::FreeBuffers()
{
    SGLBufferSet*& set = m_Lists[RECORDER_TRIANGLES].buffers;
    if (!BufferObjects() || set == nullptr) return;
    for (int i = 0; i < set->count; i++) g_GL.DeleteBuffers(1, &set->chunks[i].name);
    MemoryManager::Free(set->chunks);
    MemoryManager::Free(set);
    set = nullptr;
}

void GraphicsRecorder::Draw(float x, float y, float z)
{
    float saved[16], moved[16];
    Graphics::GetMatrix(MATRIX_WORLD, saved);
    const float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    // The product goes into a separate matrix because the saved one is needed unchanged to put the
    // world transform back.
    Graphics_MultiplyMatrices(moved, translation, saved);
    GR_SetMatrix(MATRIX_WORLD, moved);
    bool repeat = GR_D3D_GetTextureRepeat();
    GR_D3D_SetTextureRepeat(true);
    Graphics::Flush();

    // Both ways out of the function call this, so the caller's world matrix and texture repeat
    // setting survive a draw that stops early.
    auto restore = [&]() {
        GR_D3D_SetTextureRepeat(repeat);
        GR_SetMatrix(MATRIX_WORLD, saved);
    };

    SRecorderList& triangles = m_Lists[RECORDER_TRIANGLES];
    if (triangles.count > 0) {
        // The buffers are built at the first draw and reused until FreeBuffers. Vertices recorded
        // in between would not reach them.
        if (BufferObjects() && triangles.buffers == nullptr) {
            GrowVertices(RECORDER_TRIANGLES, -1);
            triangles.buffers = CreateBuffers(triangles.vertices, triangles.count);
        }
        // A draw without a program to draw with draws nothing at all.
        if (FixedShader_SelectProgram(36) == nullptr) {
            restore();
            return;
        }
        Graphics::DisableVertexAttribs();
        Graphics::SetTexture(g_BaseTextureStage, texture);
        if (BufferObjects()) {
            for (int i = 0; i < triangles.buffers->count; i++) {
                g_GL.BindBuffer(GL_ARRAY_BUFFER, triangles.buffers->chunks[i].name);
                Graphics::DrawPrimitives(PR_TRIANGLELIST, triangles.buffers->chunks[i].count, nullptr, 36);
            }
            // Unbound before the batches below, since a vertex pointer into memory would be taken
            // as an offset while a buffer is bound.
            g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
        } else {
            int remaining = triangles.count;
            while (remaining >= 3) {
                int n = std::min(remaining, RECORDER_MEMORY_RUN);
                // Cuts the run to whole triangles. With 8 vertices and a run limit of at least 8,
                // n becomes 6, and the 2 left over end the loop undrawn.
                n -= n % 3;
                Graphics::DrawPrimitives(PR_TRIANGLELIST, n, triangles.vertices + (triangles.count - remaining), 36);
                remaining -= n;
            }
        }
    }

    // Lines and points go through the vertex batch on every drawing.
    auto batch = [this](int list, int primitive, int multiple) {
        const SRecorderList& l = m_Lists[list];
        int remaining = l.count;
        while (remaining >= multiple) {
            int n = std::min(remaining, Graphics::MaxBatchVertices());
            // Keeps lines whole: 7 remaining vertices with enough room give 6, and the odd one is
            // dropped. The batch limit must be at least the multiple, or n would be 0 and the loop
            // would never advance.
            n -= n % multiple;
            void* v = Graphics::ReserveVertices(primitive, texture, 36, n);
            // A failed reservation abandons the rest of this list only; the state is still
            // restored at the end.
            if (v == nullptr) break;
            std::memcpy(v, l.vertices + (l.count - remaining), sizeof(SVertexNormal) * static_cast<size_t>(n));
            remaining -= n;
        }
    };
    batch(RECORDER_LINES, PR_LINELIST, 2);
    batch(RECORDER_POINTS, PR_POINTLIST, 1);

    // Must come before the restore, as lines and points still waiting in the batch need the moved
    // world matrix and texture repeat.
    Graphics::Flush();
    restore();
}
