// Buffer_Vertex: script-defined vertex formats with their table and builder, and the vertex buffers that
// scripts fill element by element, submit through the batch or freeze into GL buffer objects.
#pragma once

#include <cstdint>

struct SGLVertexElement;
struct SGLVertexBuffer;

constexpr int32_t VERTEX_FORMAT_HANDLE_BIT = 0x1000000;
// The most elements one format holds (one bit each in the usage bits).
constexpr int VERTEX_FORMAT_MAX_ELEMENTS = 32;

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
// Whether the slot of the handle (bit 24 ignored) holds a format.
bool VertexFormat_Exists(int32_t handle);
// Stores a finished format in the first empty slot of the table and sets its handle.
void VertexFormat_Register(SVertexFormat* format);
// Empties the slots that hold the format and frees it with its element arrays.
void VertexFormat_Free(SVertexFormat* format);
// Frees every registered format and the table.
void VertexFormat_FreeAll();
// FreeAll, and the builder idle with any open format dropped (game end).
void VertexFormat_Reset();
int VertexFormat_TypeSize(int type);
int VertexFormat_TypeComponents(int type);
int VertexFormat_TypeComponentSize(int type);
// Reverses the bytes of every 4-byte component of every element of count vertices from data + start.
// size >= 0 bounds the vertices to the data: without wrap the count is cut so that they end within size;
// with wrap at most size / stride vertices are swapped and byte offsets run modulo size. Nothing for null
// data, or for a negative size with wrap. Byte-order conversion for big-endian hosts.
void VertexFormat_EndianSwap(const SVertexFormat* format, uint8_t* data, int count, int start, int size, bool wrap);

void InitVertexFormatFunctions();

// ---------------------------------------------------------------------------------------------------
// Vertex buffers
// ---------------------------------------------------------------------------------------------------

// One vertex buffer. Formats are held by handle and looked up on use, so a deleted format is never read.
struct SVertexBuffer {
    uint8_t* data;             // zero-filled when allocated; null once frozen
    uint32_t capacity;         // bytes allocated
    uint32_t used;             // bytes written
    int32_t elementCounter;    // release-mode writers: values of the vertex under way
    int32_t elementsPerVertex;
    uint32_t writtenBits;      // validating writers: elements of the vertex under way
    int32_t vertexCount;
    bool frozen;
    int32_t buildingFormat;    // handle between vertex_begin and vertex_end, 0 otherwise
    int32_t format;            // handle of the finished contents, 0 before the first vertex_end
    SGLVertexBuffer* glBuffer;  // present while frozen
};

// The buffer of an id, null for an id outside the table or an empty slot.
SVertexBuffer* VertexBuffer_Get(int id);
// A new buffer of that many zero bytes in the first empty slot; -1 when the memory cannot be had.
int VertexBuffer_Create(uint32_t capacity);
bool VertexBuffer_Free(int id);
// Moves the contents to a GL buffer object; the buffer stays in memory when there are none.
void VertexBuffer_Freeze(SVertexBuffer* buffer);
// Releases the GL buffer of every buffer (display shut-down); data and frozen flags stay.
void VertexBuffer_ReleaseAllGL();
// Frees every buffer and the table (tests and shut-down).
void VertexBuffer_FreeAll();
// Installs the validating writers, vertex_submit and vertex_freeze (true) or the unchecked ones (false).
void VertexBuilder_SetValidating(bool validating);

void InitVertexBufferFunctions();
