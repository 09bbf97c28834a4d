// VertexBuffersM: OpenGL buffer objects behind frozen script vertex buffers and the triangles of recorded
// 3-D models, with the two draw paths that read from them.
#pragma once

#include <cstdint>

struct SGLTexture;

// The OpenGL name of a buffer object (0 until generated) and a spare word (-1).
struct SGLBufferHandle {
    uint32_t name;
    int32_t spare;
};

// The GPU side of a frozen vertex buffer.
struct SGLVertexBuffer {
    int32_t flags;  // bit 1: the data changes often
    SGLBufferHandle* handle;
    int32_t format;  // vertex-format word: a stride or a format handle
    int32_t stride;
    int32_t vertexCount;
    int32_t counters[2];
};

// One buffer object of a recording's triangles, and the set of them.
struct SGLBufferChunk {
    uint32_t name;
    int32_t count;
};
struct SGLBufferSet {
    SGLBufferChunk* chunks;
    int32_t count;
};

// The most vertices one buffer object of a recording holds (a multiple of 3).
constexpr int RECORDER_CHUNK_VERTICES = 999999;
// The most vertices one draw from memory hands to the driver.
constexpr int RECORDER_MEMORY_RUN = 1000000;

// Stores the format, stride, count and flags, then makes a new GL buffer; false without buffer objects.
bool GLVertexBuffer_Create(SGLVertexBuffer* buffer, int format, int vertexCount, int flags);
void GLVertexBuffer_Upload(SGLVertexBuffer* buffer, const void* data, int size);
bool GLVertexBuffer_IsValid(const SGLVertexBuffer* buffer);
void GLVertexBuffer_Release(SGLVertexBuffer* buffer);
// Flushes the batch and draws count vertices from the buffer object; first is not used.
void GLVertexBuffer_Draw(int primitive, int count, int first, int format, SGLTexture* texture,
                         SGLVertexBuffer* buffer);
