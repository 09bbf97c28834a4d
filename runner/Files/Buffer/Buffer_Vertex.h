// Buffer_Vertex: script-defined vertex formats and their table.
#pragma once

#include <cstdint>

struct SGLVertexElement;

constexpr int32_t VERTEX_FORMAT_HANDLE_BIT = 0x1000000;

// One element of a vertex format.
struct SVertexElement {
    uint32_t offset;  // bytes from the start of the vertex
    int32_t type;     // 1..4 floats, 5 colour bytes (normalised), 6 four bytes
    int32_t usage;    // 1 position, 2 colour, 3 normal, 4 texture coordinate, up to 14
    uint32_t bit;     // 1 << the element's index
};

// One vertex format.
struct SVertexFormat {
    int32_t handle;                 // slot OR 0x1000000
    int32_t elementCount;
    SVertexElement* elements;
    SGLVertexElement* glElements;   // built when the format is finished
    uint32_t usageBits;
    int32_t stride;
};

// The format of a handle, or null when the handle names no registered format.
SVertexFormat* VertexFormat_Get(int32_t handle);
// Stores a finished format in the first empty slot of the table and sets its handle.
void VertexFormat_Register(SVertexFormat* format);
// Empties the slots that hold the format and frees it with its element arrays.
void VertexFormat_Free(SVertexFormat* format);
