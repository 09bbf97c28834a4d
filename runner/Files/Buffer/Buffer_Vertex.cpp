// Buffer_Vertex: script-defined vertex formats with their table and builder, and the vertex buffers that
// scripts fill element by element, submit through the batch or freeze into GL buffer objects.
#include "Files/Buffer/Buffer_Vertex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Graphics_API/CommonOpenGL/VertexBuffersM.h"
#include "Files/Sprite/TexturePage.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------------------

namespace {

// The largest block the memory manager can record (its size field keeps 31 bits): a capacity beyond it
// cannot be allocated, and every offset and size below it fits a signed int.
constexpr uint32_t VERTEX_BUFFER_MAX_BYTES = 0x7FFFFFFFu;
// Capacity in bytes of a buffer made by vertex_create_buffer, which takes no size; at a stride of
// 24 it holds 1365 whole vertices before EnsureRoom has to grow it.
constexpr uint32_t VERTEX_BUFFER_DEFAULT_BYTES = 32768;
// The floor for sizes asked by vertex_create_buffer_ext and for copies made by
// vertex_create_buffer_from_buffer. The _ext copy does not use it and allocates exactly the bytes
// it needs.
constexpr uint32_t VERTEX_BUFFER_MIN_BYTES = 256;

// The table owns its formats. A null slot is free and is taken again by VertexFormat_Register; a
// format's handle is its slot number with VERTEX_FORMAT_HANDLE_BIT set.
SVertexFormat** s_Formats = nullptr;
int32_t s_FormatCount = 0;

// The format builder: the open format and the bit its next element gets (0 when full or idle).
SVertexFormat* s_Building = nullptr;
uint32_t s_NextBit = 0;

// A script's buffer id is the index in this table. s_BufferCount is the number of slots, free ones
// included, not the number of live buffers.
SVertexBuffer** s_Buffers = nullptr;
int s_BufferCount = 0;

// Passes true where the milder reports in this unit pass false. It can return, so callers must
// leave after it; being void, it lets them write return Fatal(...) in one statement.
void Fatal(const char* message)
{
    ShowErrorReport(message, true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The format table
// ---------------------------------------------------------------------------------------------------

SVertexFormat* VertexFormat_Get(int32_t handle)
{
    // A plain slot number without the handle bit is refused. That makes 0, which a buffer's format
    // fields hold for no format, resolve to null.
    if (handle < VERTEX_FORMAT_HANDLE_BIT) return nullptr;
    int32_t slot = handle & ~VERTEX_FORMAT_HANDLE_BIT;
    if (slot < 0 || slot >= s_FormatCount) return nullptr;
    return s_Formats[slot];
}

// Looser than VertexFormat_Get: the bit is masked off without being required, so a plain slot
// number passes too. A true result alone does not mean that VertexFormat_Get accepts the same
// value.
bool VertexFormat_Exists(int32_t handle)
{
    int32_t slot = handle & ~VERTEX_FORMAT_HANDLE_BIT;
    return slot >= 0 && slot < s_FormatCount && s_Formats[slot] != nullptr;
}

// Takes ownership of the format and gives it its handle. The lowest free slot is used first, so
// the handle of a deleted format can come back for a different one.
void VertexFormat_Register(SVertexFormat* format)
{
    int32_t slot = 0;
    while (slot < s_FormatCount && s_Formats[slot] != nullptr) slot++;
    if (slot == s_FormatCount) {
        // Grows by a single slot, and only when the scan found no free one; the new slot is filled
        // just below, so it is never read before it is set.
        MemoryManager::ReAllocTyped(&s_Formats, static_cast<uint32_t>(sizeof(SVertexFormat*) * (s_FormatCount + 1)),
                                    __FILE__, __LINE__);
        s_FormatCount++;
    }
    s_Formats[slot] = format;
    format->handle = slot | VERTEX_FORMAT_HANDLE_BIT;
}

// Buffers refer to a format by handle and look it up at each use, so clearing the slot is enough
// to make them find null. The GL elements go first because their release still needs the format
// block.
void VertexFormat_Free(SVertexFormat* format)
{
    if (format == nullptr) return;
    // Searches by pointer and not by handle, so a format that was never registered simply matches
    // no slot.
    for (int32_t slot = 0; slot < s_FormatCount; slot++)
        if (s_Formats[slot] == format) s_Formats[slot] = nullptr;
    VertexFormat_FreeGLElements(format);
    MemoryManager::Free(format->elements);
    MemoryManager::Free(format);
}

// Frees each format directly, since VertexFormat_Free would scan the whole table again for each
// one. A format still open in the builder is not in the table and is not touched here.
void VertexFormat_FreeAll()
{
    for (int32_t slot = 0; slot < s_FormatCount; slot++) {
        SVertexFormat* format = s_Formats[slot];
        if (format == nullptr) continue;
        VertexFormat_FreeGLElements(format);
        MemoryManager::Free(format->elements);
        MemoryManager::Free(format);
    }
    MemoryManager::Free(s_Formats);
    s_Formats = nullptr;
    s_FormatCount = 0;
}

void VertexFormat_Reset()
{
    VertexFormat_FreeAll();
    // An open format belongs to the builder alone until vertex_format_end registers it. Its GL
    // elements are built only there, so the element array and the block are all there is to free.
    if (s_Building != nullptr) {
        MemoryManager::Free(s_Building->elements);
        MemoryManager::Free(s_Building);
    }
    s_Building = nullptr;
    s_NextBit = 0;
}

// Types 1 to 4 are that many floats; 5 and 6 are a single packed word of four bytes. Any other
// type gives 0, as does the unused entry at index 0.
int VertexFormat_TypeSize(int type)
{
    static const int SIZES[7] = {0, 4, 8, 12, 16, 4, 4};
    return type >= 1 && type <= 6 ? SIZES[type] : 0;
}

// The packed types 5 and 6 count as one component, so VertexFormat_EndianSwap reverses their four
// bytes as one word.
int VertexFormat_TypeComponents(int type)
{
    static const int COMPONENTS[7] = {0, 1, 2, 3, 4, 1, 1};
    return type >= 1 && type <= 6 ? COMPONENTS[type] : 0;
}

// Holds for all six types, so size is components times this: type 3 gives 3 * 4 = 12, type 5 gives
// 1 * 4 = 4.
int VertexFormat_TypeComponentSize(int type)
{
    return type >= 1 && type <= 6 ? 4 : 0;
}

// Reverses the bytes of every component of count vertices, the first at byte start of data. A
// negative size means that the length is unknown and no limit is applied, which is why it cannot
// be combined with wrap.
void VertexFormat_EndianSwap(const SVertexFormat* format, uint8_t* data, int count, int start, int size, bool wrap)
{
    if (format == nullptr || data == nullptr || (wrap && size < 0)) return;
    const int64_t stride = format->stride;
    if (stride <= 0 || count <= 0) return;
    bool wrapping = false;
    if (size >= 0) {
        if (wrap) {
            if (size == 0) return;
            // At most as many vertices as fit in the block once, so that going round the end never
            // swaps the same bytes back. With size 100 and stride 24, a count of 10 becomes 4;
            // from start 40 they reach byte 136, so wrapping is set.
            count = static_cast<int>(std::min<int64_t>(count, size / stride));
            wrapping = int64_t(start) + count * stride > size;
        } else if (int64_t(start) + count * stride > size) {
            // Without wrap only whole vertices before the end are kept: size 100, start 40 and
            // stride 24 leave 60 / 24 = 2.
            count = start > size ? 0 : static_cast<int>((int64_t(size) - start) / stride);
        }
    }
    if (start < 0 && !wrapping) return;
    const int64_t modulus = wrapping ? size : 0;
    // The modulus is applied to each byte, not to each component, because a component may begin in
    // the last bytes of the block and continue at its front. A modulus of 0 means plain indexing.
    auto at = [&](int64_t index) -> uint8_t& { return data[modulus != 0 ? index % modulus : index]; };
    int64_t vertex = wrapping ? ((int64_t(start) % modulus) + modulus) % modulus : start;
    for (int v = 0; v < count; v++) {
        for (int e = 0; e < format->elementCount; e++) {
            const SVertexElement& element = format->elements[e];
            const int components = VertexFormat_TypeComponents(element.type);
            for (int c = 0; c < components; c++) {
                // Components are four bytes each; exchanging the outer pair and then the inner
                // pair turns 11 22 33 44 into 44 33 22 11.
                const int64_t first = vertex + element.offset + int64_t(c) * 4;
                std::swap(at(first), at(first + 3));
                std::swap(at(first + 1), at(first + 2));
            }
        }
        // With size 100 and stride 24, the vertex after the one at 88 starts at 112 % 100 = 12.
        vertex = wrapping ? (vertex + stride) % modulus : vertex + stride;
    }
}

// ---------------------------------------------------------------------------------------------------
// Format builtins
// ---------------------------------------------------------------------------------------------------

namespace {

// Appends an element at the current stride, so elements are packed in call order without padding.
// A 3D position, a colour and a texture coordinate get offsets 0, 12 and 16 and bits 1, 2 and 4,
// giving a stride of 24 and usageBits of 7. The caller must have checked CanAdd.
void AddElement(int type, int usage)
{
    SVertexFormat* f = s_Building;
    uint32_t offset = static_cast<uint32_t>(f->stride);
    MemoryManager::ReAllocTyped(&f->elements, static_cast<uint32_t>(sizeof(SVertexElement) * (f->elementCount + 1)),
                                __FILE__, __LINE__);
    f->elements[f->elementCount] = SVertexElement{offset, type, usage, s_NextBit};
    f->usageBits |= s_NextBit;
    f->stride = static_cast<int32_t>(offset) + VertexFormat_TypeSize(type);
    f->elementCount++;
    // After the 32nd element the bit is shifted out and becomes 0, which CanAdd reports as too
    // many elements.
    s_NextBit <<= 1;
}

// The checks every add builtin makes; false after the report.
bool CanAdd(const char* name, int argc, int wanted)
{
    char message[128];
    // The order matters: s_NextBit is also 0 when no format is open, so the missing format has to
    // be tested before the full one.
    const char* problem = argc != wanted          ? "Illegal argument count"
                          : s_Building == nullptr ? "haven't started a new format."
                          : s_NextBit == 0        ? "Too many elements"
                                                  : nullptr;
    if (problem == nullptr) return true;
    std::snprintf(message, sizeof message, "%s(): %s", name, problem);
    ShowErrorReport(message, false);
    return false;
}

// One body serves the five fixed add builtins. Usage is 1 for position, 2 for colour, 3 for normal
// and 4 for texture coordinate; Type separates only the 2D and 3D positions when the name for an
// error report is picked.
template <int Type, int Usage>
void F_VertexFormatAdd(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    Value_SetReal(result, -1);
    const char* name = Usage == 1 ? (Type == 2 ? "vertex_format_add_position" : "vertex_format_add_position_3d")
                       : Usage == 2 ? "vertex_format_add_colour"
                       : Usage == 3 ? "vertex_format_add_normal"
                                    : "vertex_format_add_textcoord";
    if (CanAdd(name, argc, 0)) AddElement(Type, Usage);
}

void F_VertexFormatAddCustom(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1);
    if (argc != 2) {
        ShowErrorReport("vertex_format_add_custom(): Illegal argument count", false);
        return;
    }
    if (!Arg_AllReal(args, 2)) {
        ShowErrorReport("vertex_format_add_custom(): incorrect formats.", false);
        return;
    }
    // The argument count is already known to be right, so this call tests only that a format is
    // open and has a bit left.
    if (!CanAdd("vertex_format_add_custom", argc, 2)) return;
    int type = Real_ToInt32(args[0].real), usage = Real_ToInt32(args[1].real);
    if (type < 1 || type > 6) {
        ShowErrorReport("vertex_format_add_custom(): illegal types", false);
        return;
    }
    // Repeating a type and usage within one format is allowed, since each element has its own bit;
    // the writers then fill equal elements in the order they were added.
    if (usage < 1 || usage > 14) {
        ShowErrorReport("vertex_format_add_custom(): illegal usage", false);
        return;
    }
    AddElement(type, usage);
}

void F_VertexFormatBegin(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    Value_SetReal(result, -1);
    if (argc != 0) {
        ShowErrorReport("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    if (s_Building != nullptr) {
        ShowErrorReport("vertex_format_begin(): Can't start a new format, still creating another one.", false);
        return;
    }
    // The cleared block is an empty format: no elements, stride 0 and no usage bits, which
    // AddElement builds on. The first element gets bit 1.
    s_Building = static_cast<SVertexFormat*>(MemoryManager::Alloc(sizeof(SVertexFormat), __FILE__, __LINE__, true));
    s_NextBit = 1;
}

void F_VertexFormatEnd(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    Value_SetReal(result, -1);
    if (argc != 0) {
        ShowErrorReport("vertex_format_end(): Illegal argument count", false);
        return;
    }
    if (s_Building == nullptr) {
        ShowErrorReport("vertex_format_end(): Can't end format, you haven't started one yet.", false);
        return;
    }
    // Registering comes first because it sets the handle that is returned to the script. Ownership
    // passes to the table here, so s_Building is only set to null below and not freed.
    VertexFormat_Register(s_Building);
    VertexFormat_BuildGLElements(s_Building);
    Value_SetReal(result, s_Building->handle);
    s_Building = nullptr;
    s_NextBit = 0;
}

// A handle that matches no format is ignored without a report. The whole handle is compared, so a
// plain slot number deletes nothing.
void F_VertexFormatDelete(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1);
    if (argc != 1) {
        Fatal("vertex_format_delete(): Illegal argument count");
        return;
    }
    if (!Value_IsReal(&args[0])) {
        Fatal("vertex_format_delete(): Illegal argument type");
        return;
    }
    uint32_t handle = Arg_Word(args, 0);
    for (int32_t slot = 0; slot < s_FormatCount; slot++) {
        SVertexFormat* format = s_Formats[slot];
        if (format == nullptr || static_cast<uint32_t>(format->handle) != handle) continue;
        VertexFormat_Free(format);
        return;
    }
}

}  // namespace

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord VERTEX_FORMAT_BUILTINS[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0},
    {"vertex_format_delete", F_VertexFormatDelete, 1},
    {"vertex_format_end", F_VertexFormatEnd, 0},
    {"vertex_format_add_position", F_VertexFormatAdd<2, 1>, 0},
    {"vertex_format_add_position_3d", F_VertexFormatAdd<3, 1>, 0},
    {"vertex_format_add_colour", F_VertexFormatAdd<5, 2>, 0},
    {"vertex_format_add_normal", F_VertexFormatAdd<3, 3>, 0},
    {"vertex_format_add_textcoord", F_VertexFormatAdd<2, 4>, 0},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
};

void InitVertexFormatFunctions()
{
    Builtin_AddTable(VERTEX_FORMAT_BUILTINS);
}

// ---------------------------------------------------------------------------------------------------
// The buffer table
// ---------------------------------------------------------------------------------------------------

SVertexBuffer* VertexBuffer_Get(int id)
{
    // Null covers both an id outside the table and a slot whose buffer was freed.
    return id >= 0 && id < s_BufferCount ? s_Buffers[id] : nullptr;
}

// Returns the id, or -1 when the capacity is more than the memory manager can record. The lowest
// free slot is taken, so the id of a deleted buffer can be handed out again.
int VertexBuffer_Create(uint32_t capacity)
{
    if (capacity > VERTEX_BUFFER_MAX_BYTES) return -1;
    int id = 0;
    while (id < s_BufferCount && s_Buffers[id] != nullptr) id++;
    if (id == s_BufferCount) {
        int grown = s_BufferCount == 0 ? 32 : s_BufferCount * 2;
        MemoryManager::ReAllocTyped(&s_Buffers, static_cast<uint32_t>(sizeof(SVertexBuffer*) * grown), __FILE__,
                                    __LINE__);
        s_BufferCount = grown;
    }
    // The cleared block means no format, not frozen, nothing written and no GL buffer.
    auto* buffer = static_cast<SVertexBuffer*>(MemoryManager::Alloc(sizeof(SVertexBuffer), __FILE__, __LINE__, true));
    buffer->capacity = capacity;
    // A capacity of 0 leaves data null, as for a copy of no vertices; EnsureRoom allocates it if
    // something is written later.
    if (capacity > 0) buffer->data = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    s_Buffers[id] = buffer;
    return id;
}

namespace {

// Frees the GL object before the structure that names it. The pointer is cleared, so a second call
// does nothing; the buffer's frozen flag is left as it is.
void DeleteGLBuffer(SVertexBuffer* buffer)
{
    if (buffer->glBuffer == nullptr) return;
    GLVertexBuffer_Release(buffer->glBuffer);
    delete buffer->glBuffer;
    buffer->glBuffer = nullptr;
}

// Grows the data (new bytes zero) until it holds need bytes; false when the grown capacity is more than
// the memory manager can allocate.
bool EnsureRoom(SVertexBuffer* buffer, uint64_t need, uint32_t stride)
{
    if (need <= buffer->capacity) return true;
    // Each round adds half the capacity and one stride: from 256 bytes with stride 24, a need of
    // 264 gives 256 + 128 + 24 = 408. Adding at least 1 keeps the loop moving from a capacity of
    // 0, and 64 bits keep the sum from wrapping.
    uint64_t capacity = buffer->capacity;
    while (capacity < need) capacity = capacity + capacity / 2 + std::max<uint32_t>(stride, 1);
    // Refused before anything is changed, so the old data and capacity stay valid. The writers
    // then drop the element without a report.
    if (capacity > VERTEX_BUFFER_MAX_BYTES) return false;
    MemoryManager::ReAllocTyped(&buffer->data, static_cast<uint32_t>(capacity), __FILE__, __LINE__);
    // Submit may draw bytes of the capacity that no writer has filled, so the added part must be
    // zeroed here.
    std::memset(buffer->data + buffer->capacity, 0, static_cast<size_t>(capacity - buffer->capacity));
    buffer->capacity = static_cast<uint32_t>(capacity);
    return true;
}

}  // namespace

// False means that there was no such buffer, which only vertex_delete_buffer turns into an error.
// Emptying the slot makes the id free for VertexBuffer_Create.
bool VertexBuffer_Free(int id)
{
    SVertexBuffer* buffer = VertexBuffer_Get(id);
    if (buffer == nullptr) return false;
    MemoryManager::Free(buffer->data);
    DeleteGLBuffer(buffer);
    MemoryManager::Free(buffer);
    s_Buffers[id] = nullptr;
    return true;
}

// Moves the vertices into a GL buffer object and gives up the memory copy. It needs the format
// that vertex_end stored; without one the buffer is left unchanged.
void VertexBuffer_Freeze(SVertexBuffer* buffer)
{
    if (buffer == nullptr || VertexFormat_Get(buffer->format) == nullptr) return;
    DeleteGLBuffer(buffer);
    buffer->glBuffer = new SGLVertexBuffer{};
    if (!GLVertexBuffer_Create(buffer->glBuffer, buffer->format, buffer->vertexCount, 0)) {
        // When a first freeze fails here, the buffer keeps its data and stays unfrozen, so it can
        // still be drawn from memory.
        DeleteGLBuffer(buffer);
        return;
    }
    if (buffer->data != nullptr) GLVertexBuffer_Upload(buffer->glBuffer, buffer->data, static_cast<int>(buffer->used));
    // From here on the writers and vertex_begin refuse the buffer. The vertex count and capacity
    // are kept, so drawing and the size queries still have them after the data is gone.
    buffer->frozen = true;
    MemoryManager::Free(buffer->data);
    buffer->data = nullptr;
}

// Lets go of the GL objects only; the buffers keep their slots, counts and frozen flags.
void VertexBuffer_ReleaseAllGL()
{
    for (int id = 0; id < s_BufferCount; id++)
        if (s_Buffers[id] != nullptr) DeleteGLBuffer(s_Buffers[id]);
}

void VertexBuffer_FreeAll()
{
    for (int id = 0; id < s_BufferCount; id++) VertexBuffer_Free(id);
    MemoryManager::Free(s_Buffers);
    s_Buffers = nullptr;
    s_BufferCount = 0;
}

// ---------------------------------------------------------------------------------------------------
// The writers
// ---------------------------------------------------------------------------------------------------

namespace {

// The values start at args[1] because args[0] is the buffer id. Script reals are narrowed to
// single precision and copied as raw bytes.
void PutFloats(uint8_t* at, const Value* args, int count)
{
    for (int i = 0; i < count; i++) {
        float f = static_cast<float>(args[1 + i].real);
        std::memcpy(at + 4 * i, &f, 4);
    }
}

void PutWord(uint8_t* at, uint32_t word)
{
    std::memcpy(at, &word, 4);
}

// These give PutFloats a fixed count so that they fit the put pointer of SWriter. They know
// nothing of usage: the texture coordinate and vertex_float2 writers share PutPosition.
void PutPosition(uint8_t* at, const Value* a) { PutFloats(at, a, 2); }
void PutPosition3D(uint8_t* at, const Value* a) { PutFloats(at, a, 3); }
void PutFloat1(uint8_t* at, const Value* a) { PutFloats(at, a, 1); }
void PutFloat4(uint8_t* at, const Value* a) { PutFloats(at, a, 4); }

void PutColour(uint8_t* at, const Value* a)
{
    PutWord(at, Colour_WithAlphaByte(static_cast<int>(Arg_Word(a, 1)),
                                     Colour_AlphaToByte(static_cast<float>(a[2].real))));
}

// 0xAARRGGBB becomes 0xAABBGGRR.
void PutArgb(uint8_t* at, const Value* a)
{
    // Alpha and green keep their places while red and blue change over: 0x80FF4020 becomes
    // 0x802040FF.
    uint32_t w = Arg_Word(a, 1);
    PutWord(at, (w & 0xFF00FF00u) | ((w & 0xFF) << 16) | ((w >> 16) & 0xFF));
}

void PutUbyte4(uint8_t* at, const Value* a)
{
    // Each value keeps only its low eight bits: 256 is stored as 0 and -1 as 255.
    for (int i = 0; i < 4; i++) at[i] = static_cast<uint8_t>(Real_ToInt32(a[1 + i].real));
}

// One row describes a writer for both modes. argc includes the buffer id, and type is a format
// type code, so VertexFormat_TypeSize(type) must equal the number of bytes that put writes.
struct SWriter {
    const char* name;
    int argc;
    int usage;  // 0: any usage
    int type;
    void (*put)(uint8_t* at, const Value* args);
};

// This order is shared by WRITERS, SWAPPED_WRITER_NAMES, the number list of WriterRoutines and the
// F_VertexWrite numbers in VERTEX_BUFFER_BUILTINS. A new writer has to take the same position in
// all of them.
enum { W_POSITION, W_POSITION_3D, W_COLOUR, W_ARGB, W_TEXCOORD, W_NORMAL, W_FLOAT1, W_FLOAT2, W_FLOAT3, W_FLOAT4,
       W_UBYTE4, WRITER_COUNT };

const SWriter WRITERS[WRITER_COUNT] = {
    {"vertex_position", 3, 1, 2, PutPosition},  {"vertex_position_3d", 4, 1, 3, PutPosition3D},
    {"vertex_colour", 3, 2, 5, PutColour},      {"vertex_argb", 2, 2, 5, PutArgb},
    {"vertex_texcoord", 3, 4, 2, PutPosition},  {"vertex_normal", 4, 3, 3, PutPosition3D},
    {"vertex_float1", 2, 0, 1, PutFloat1},      {"vertex_float2", 3, 0, 2, PutPosition},
    {"vertex_float3", 4, 0, 3, PutPosition3D},  {"vertex_float4", 5, 0, 4, PutFloat4},
    {"vertex_ubyte4", 5, 0, 6, PutUbyte4},
};

// Puts the value at the offset of the first matching element that is still unwritten in the
// current vertex, so a script may write a vertex's elements in any order. With two texture
// coordinates, the first call fills the first and the second call the other; a third before the
// vertex is complete is an error.
void WriteValidating(const SWriter& w, Value* result, int argc, Value* args)
{
    Value_SetReal(result, 0);
    if (argc != w.argc) return Fatal("VERTEX BUILDER: Illegal argument count");
    if (!Arg_AllReal(args, argc)) return Fatal("VERTEX BUILDER: Illegal argument type");
    SVertexBuffer* buffer = VertexBuffer_Get(Real_ToInt32(args[0].real));
    if (buffer == nullptr || buffer->frozen) return Fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
    const SVertexFormat* format = VertexFormat_Get(buffer->buildingFormat);
    // buildingFormat is set only between vertex_begin and vertex_end, so this also stops writes
    // after the end.
    if (format == nullptr) return Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    uint32_t stride = static_cast<uint32_t>(format->stride);
    // Room for the whole vertex is made with its first element; the later ones land inside that
    // stride and need no further test.
    if (buffer->writtenBits == 0 && !EnsureRoom(buffer, uint64_t(buffer->used) + stride, stride)) return;

    const SVertexElement* element = nullptr;
    // Separates the two failures below: the format has no such element at all, or each one it has
    // is already written.
    bool present = false;
    for (int e = 0; e < format->elementCount && element == nullptr; e++) {
        const SVertexElement& candidate = format->elements[e];
        if (candidate.type != w.type || (w.usage != 0 && candidate.usage != w.usage)) continue;
        present = true;
        if ((buffer->writtenBits & candidate.bit) == 0) element = &candidate;
    }
    if (!present) return Fatal("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    if (element == nullptr) return Fatal("VERTEX BUILDER: element already written, must write the whole vertex first\n\n");

    buffer->writtenBits |= element->bit;
    // used stays at the start of the vertex until all its elements are in, so the element's offset
    // is added to it.
    w.put(buffer->data + buffer->used + element->offset, args);
    // All bits set means a complete vertex: for three elements, writtenBits reaches 7. Only then
    // do used and the vertex count move on.
    if (buffer->writtenBits == format->usageBits) {
        buffer->writtenBits = 0;
        buffer->used += stride;
        buffer->vertexCount++;
    }
}

// Appends without checks of the format; a buffer that is missing or frozen is left alone.
void WriteRelease(const SWriter& w, Value* result, Value* args)
{
    Value_SetReal(result, 0);
    SVertexBuffer* buffer = VertexBuffer_Get(Real_ToInt32(args[0].real));
    if (buffer == nullptr || buffer->frozen) return;
    const SVertexFormat* format = VertexFormat_Get(buffer->buildingFormat);
    // The format is looked up only for its stride, which sets the growth step. Without a format
    // the step falls back to the least that EnsureRoom adds.
    uint32_t stride = format != nullptr ? static_cast<uint32_t>(format->stride) : 0;
    uint32_t size = static_cast<uint32_t>(VertexFormat_TypeSize(w.type));
    if (!EnsureRoom(buffer, uint64_t(buffer->used) + size, stride)) return;
    // The value goes right after the previous one, whatever its type, so the script must write
    // elements in the order the format lists them.
    w.put(buffer->data + buffer->used, args);
    // Here used moves on with each element and not with each vertex as in WriteValidating, and
    // elementCounter tracks progress in place of writtenBits.
    buffer->used += size;
    // A format without elements never completes a vertex.
    if (++buffer->elementCounter == buffer->elementsPerVertex) {
        buffer->elementCounter = 0;
        buffer->vertexCount++;
    }
}

// A builtin routine gets no argument that says which writer it is, so the template makes a
// separate function for each index into WRITERS.
template <int W>
void F_VertexWrite(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    WriteValidating(WRITERS[W], result, argc, args);
}

template <int W>
void F_VertexWriteRelease(Value* result, CInstance*, CInstance*, int, Value* args)
{
    WriteRelease(WRITERS[W], result, args);
}

// Expands the number list into two arrays of routines, in which position w holds the routine of
// WRITERS[w].
template <int... W>
struct SWriterRoutines {
    static constexpr TRoutine validating[] = {F_VertexWrite<W>...};
    static constexpr TRoutine release[] = {F_VertexWriteRelease<W>...};
};
using WriterRoutines = SWriterRoutines<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10>;

// ---------------------------------------------------------------------------------------------------
// Buffer builtins
// ---------------------------------------------------------------------------------------------------

// The GL texture of a texture argument: a texture id, -1 for none, or a texture-page entry handle.
SGLTexture* SubmitTexture(int texture)
{
    // Texture ids are tried before page entry handles. A value that is neither gives null, the
    // same as -1, so the draw goes on without a texture.
    if (texture == -1) return nullptr;
    if (GR_Texture_Exists(texture)) return GR_Texture_GetGLTexture(texture);
    STexturePageEntry* entry = TPE_FromHandle(texture);
    return entry != nullptr ? GR_Texture_GetGLTexture(entry->texture) : nullptr;
}

// Common to both modes, so anything that cannot be drawn returns quietly; F_VertexSubmit makes its
// reports before calling it. The format used is the one stored by vertex_end, not one still being
// built.
void Submit(Value* result, Value* args)
{
    Value_SetReal(result, -1);
    SVertexBuffer* buffer = VertexBuffer_Get(Real_ToInt32(args[0].real));
    int kind = Real_ToInt32(args[1].real);
    SGLTexture* texture = SubmitTexture(Arg_GetInt32OrPointer(args, 2));
    if (buffer == nullptr) return;
    const SVertexFormat* format = VertexFormat_Get(buffer->format);
    if (format == nullptr || format->stride <= 0 || buffer->vertexCount <= 0) return;
    if (buffer->frozen) {
        if (!GLVertexBuffer_IsValid(buffer->glBuffer)) VertexBuffer_Freeze(buffer);
        GLVertexBuffer_Draw(kind, buffer->vertexCount, 0, format->handle, texture, buffer->glBuffer);
        return;
    }
    // Never a read past the buffer's memory, whatever the counts say. Release-mode writers may count vertices
    // that take fewer bytes than a stride; they draw from the zero-filled capacity beyond what was written.
    int count = static_cast<int>(std::min<uint64_t>(buffer->vertexCount, buffer->capacity / uint32_t(format->stride)));
    size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(format->stride);
    // The batch is limited in vertices and also in bytes, at 36 for each vertex it can hold. With
    // a stride of 48 the byte limit comes first, at three quarters of MaxBatchVertices.
    if (count <= Graphics::MaxBatchVertices() && bytes <= static_cast<size_t>(Graphics::MaxBatchVertices()) * 36) {
        void* v = Graphics::ReserveVertices(kind, texture, format->handle, count);
        if (v != nullptr) std::memcpy(v, buffer->data, bytes);
        return;
    }
    // A buffer larger than the batch is drawn straight from its memory.
    Graphics::Flush();
    // This path goes around ReserveVertices, which otherwise takes the texture, so it is set by
    // hand. The flush has to come before it so that vertices already queued are drawn first and
    // with their own texture.
    Graphics::SetTexture(g_BaseTextureStage, texture);
    Graphics::DrawPrimitives(kind, count, buffer->data, format->handle);
}

void F_VertexSubmitRelease(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    // Submit reads three arguments, so a shorter call must stop here; the result is then left
    // untouched.
    if (argc < 3) return;
    Submit(result, args);
}

void F_VertexSubmit(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1);
    if (argc != 3) return Fatal("vertex_submit: Illegal argument count");
    // Unlike the other arguments, a texture may arrive as an integer or a pointer as well as a
    // real, matching what Submit reads with Arg_GetInt32OrPointer.
    uint32_t textureKind = Value_GetKind(&args[2]);
    if (!Value_IsReal(&args[0]) || !Value_IsReal(&args[1]) ||
        (textureKind != VALUE_REAL && textureKind != VALUE_INT64 && textureKind != VALUE_INT32 &&
         textureKind != VALUE_PTR))
        return Fatal("vertex_submit: Illegal argument type");
    SVertexBuffer* buffer = VertexBuffer_Get(Real_ToInt32(args[0].real));
    if (buffer == nullptr) return Fatal("vertex_submit: Illegal vertex buffer specified.");
    // The format stays 0 until the first vertex_end, or until the buffer is made from bytes.
    if (buffer->format == 0) return Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
    int kind = Real_ToInt32(args[1].real);
    if (kind < PR_POINTLIST || kind > PR_TRIANGLESTRIP) return Fatal("vertex_submit: Primitive type error.");
    Submit(result, args);
}

void F_VertexFreezeRelease(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1);
    if (argc < 1) return;
    SVertexBuffer* buffer = VertexBuffer_Get(Real_ToInt32(args[0].real));
    // A frozen buffer is skipped because its memory copy is gone and there would be nothing to
    // upload.
    if (buffer != nullptr && !buffer->frozen) VertexBuffer_Freeze(buffer);
}

void F_VertexFreeze(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1);
    if (argc != 1) return Fatal("vertex_freeze: Illegal argument count");
    if (!Value_IsReal(&args[0])) return Fatal("vertex_freeze: Illegal argument type");
    SVertexBuffer* buffer = VertexBuffer_Get(Real_ToInt32(args[0].real));
    if (buffer == nullptr || buffer->frozen) return Fatal("vertex_freeze: Illegal vertex buffer specified.");
    // buildingFormat is not 0 from vertex_begin until vertex_end, so the vertices may still be
    // incomplete.
    if (buffer->buildingFormat != 0) return Fatal("vertex_freeze: must end the vertex builder first");
    VertexBuffer_Freeze(buffer);
}

void F_VertexCreateBuffer(Value* result, CInstance*, CInstance*, int argc, Value*)
{
    Value_SetReal(result, -1);
    if (argc != 0) return Fatal("vertex_create_buffer: Illegal argument count");
    Value_SetReal(result, VertexBuffer_Create(VERTEX_BUFFER_DEFAULT_BYTES));
}

void F_VertexCreateBufferExt(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1);
    if (argc != 1) return Fatal("vertex_create_buffer: Illegal argument count");
    if (!Value_IsReal(&args[0])) return Fatal("vertex_create_buffer: Illegal argument type");
    // A request for 10 bytes gets 256. One above VERTEX_BUFFER_MAX_BYTES makes the script receive
    // -1.
    Value_SetReal(result, VertexBuffer_Create(std::max(Arg_Word(args, 0), VERTEX_BUFFER_MIN_BYTES)));
}

void F_VertexDeleteBuffer(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1);
    if (argc != 1) return Fatal("vertex_delete_buffer: Illegal argument count");
    if (!Value_IsReal(&args[0])) return Fatal("vertex_delete_buffer: Illegal argument type");
    if (!VertexBuffer_Free(Real_ToInt32(args[0].real))) Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
}

void F_VertexBegin(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0);
    if (argc != 2) return Fatal("vertex_begin: Illegal argument count");
    if (!Arg_AllReal(args, 2)) return Fatal("vertex_begin: Illegal argument type");
    SVertexBuffer* buffer = VertexBuffer_Get(Real_ToInt32(args[0].real));
    if (buffer == nullptr || buffer->frozen) return Fatal("vertex_begin: Illegal vertex buffer specified.");
    const SVertexFormat* format = VertexFormat_Get(Real_ToInt32(args[1].real));
    if (format == nullptr) return Fatal("vertex_begin: Illegal vertex format specified.");
    // Starts the buffer again from byte 0 and keeps its capacity, so filling it anew each frame
    // need not allocate. Progress for both writer modes is reset, as either may follow.
    buffer->writtenBits = 0;
    buffer->buildingFormat = format->handle;
    buffer->used = 0;
    buffer->vertexCount = 0;
    buffer->elementCounter = 0;
    // Copied from the format so that WriteRelease can tell when a vertex is complete without
    // reading the format's elements.
    buffer->elementsPerVertex = format->elementCount;
}

void F_VertexEnd(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0);
    if (argc != 1) return Fatal("vertex_end: Illegal argument count");
    if (!Value_IsReal(&args[0])) return Fatal("vertex_end: Illegal argument type");
    SVertexBuffer* buffer = VertexBuffer_Get(Real_ToInt32(args[0].real));
    if (buffer == nullptr || buffer->frozen) return Fatal("vertex_end: Illegal vertex buffer specified.");
    // Only the validating writers set writtenBits, so a vertex left incomplete by the release
    // writers is not noticed here.
    if (buffer->writtenBits != 0) return Fatal("vertex_end: Must finish writing vertex before end.");
    // Moving the handle from buildingFormat to format is what allows submitting and freezing and
    // ends writing.
    buffer->format = buffer->buildingFormat;
    buffer->buildingFormat = 0;
}

void F_VertexGetNumber(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0);
    if (argc != 1) return Fatal("vertex_get_number: Illegal argument count");
    if (!Value_IsReal(&args[0])) return Fatal("vertex_get_number: Illegal argument type");
    SVertexBuffer* buffer = VertexBuffer_Get(Real_ToInt32(args[0].real));
    if (buffer == nullptr) return Fatal("vertex_get_number: specified vertex buffer doesn't exists");
    Value_SetReal(result, buffer->vertexCount);
}

void F_VertexGetBufferSize(Value* result, CInstance*, CInstance*, int, Value* args)
{
    SVertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
    if (buffer == nullptr) {
        Value_SetReal(result, -1);
        RuntimeError("Vertex Buffer index is out of range");
        return;
    }
    // The allocated capacity in bytes, not the bytes written; freezing does not change it.
    Value_SetReal(result, buffer->capacity);
}

// A vertex buffer holding the bytes, ended with the format; -1 when it cannot be made.
int BufferFromBytes(const SVertexFormat* format, uint32_t capacity, uint32_t used, int vertexCount)
{
    // Leaves the buffer as vertex_end would, with format set and buildingFormat 0, so it can be
    // submitted at once. The data is still zero; the caller copies the bytes in afterwards.
    int id = VertexBuffer_Create(capacity);
    SVertexBuffer* buffer = VertexBuffer_Get(id);
    if (buffer == nullptr) return -1;
    buffer->used = used;
    buffer->vertexCount = vertexCount;
    buffer->format = format->handle;
    buffer->elementsPerVertex = format->elementCount;
    return id;
}

void F_VertexCreateBufferFromBuffer(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1);
    if (argc != 2) return Fatal("vertex_create_buffer_from_buffer: Illegal argument count");
    if (!Arg_AllReal(args, 2)) return Fatal("vertex_create_buffer_from_buffer: Illegal argument type");
    IBuffer* bytes = BufferPool_Get(Real_ToInt32(args[0].real));
    if (bytes == nullptr) return Fatal("vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    const SVertexFormat* format = VertexFormat_Get(Real_ToInt32(args[1].real));
    if (format == nullptr) return Fatal("vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
    uint32_t used = static_cast<uint32_t>(std::max(0, bytes->GetUsedSize()));
    // Only whole vertices are counted: 100 bytes at stride 24 make 4 vertices. All 100 bytes are
    // still copied. A format without elements has stride 0, which must not be divided by.
    int count = format->stride > 0 ? static_cast<int>(used / static_cast<uint32_t>(format->stride)) : 0;
    int id = BufferFromBytes(format, std::max(used, VERTEX_BUFFER_MIN_BYTES), used, count);
    if (id < 0) return Fatal("vertex_create_buffer_from_buffer: could not create vertex buffer");
    if (used > 0) std::memcpy(VertexBuffer_Get(id)->data, bytes->GetData(), used);
    Value_SetReal(result, id);
}

void F_VertexCreateBufferFromBufferExt(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, -1);
    if (argc != 4) return Fatal("vertex_create_buffer_from_buffer_ext: Illegal argument count");
    if (!Arg_AllReal(args, 4)) return Fatal("vertex_create_buffer_from_buffer_ext: Illegal argument type");
    IBuffer* bytes = BufferPool_Get(Real_ToInt32(args[0].real));
    if (bytes == nullptr) return Fatal("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists");
    const SVertexFormat* format = VertexFormat_Get(Real_ToInt32(args[1].real));
    if (format == nullptr) return Fatal("vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
    int offset = Real_ToInt32(args[2].real), count = Real_ToInt32(args[3].real);
    // Computed in 64 bits so that a large product cannot wrap: 200000000 vertices of 24 bytes are
    // 4800000000, which the next test refuses. A negative count becomes the largest value and
    // fails the same way.
    uint64_t size = count < 0 ? UINT64_MAX : uint64_t(count) * uint64_t(std::max(0, format->stride));
    int id = size > VERTEX_BUFFER_MAX_BYTES ? -1
                                            : BufferFromBytes(format, uint32_t(size), uint32_t(size), count);
    if (id < 0) return Fatal("vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
    // The size has passed the limit of 31 bits, so the casts to int keep its value. The
    // destination was allocated with exactly this many bytes; the last argument tells the copy
    // whether the source is a wrapping buffer.
    if (size > 0)
        Buffer_CopyMemory(VertexBuffer_Get(id)->data, int(size), bytes->GetData(), bytes->GetSize(), offset, int(size),
                          0, false, bytes->GetType() == BUFFER_WRAP);
    Value_SetReal(result, id);
}

// The thirteen names whose routines the release mode swaps.
const char* const SWAPPED_WRITER_NAMES[WRITER_COUNT] = {
    "vertex_position", "vertex_position_3d", "vertex_colour", "vertex_argb",   "vertex_texcoord", "vertex_normal",
    "vertex_float1",   "vertex_float2",      "vertex_float3", "vertex_float4", "vertex_ubyte4",
};

}  // namespace

// Swaps the eleven writers, submit and freeze between the checked and unchecked routines. The
// builtin table starts with the checked ones. The two kinds of writer track a partly written
// vertex in different fields, so the switch belongs between vertices, not inside one.
void VertexBuilder_SetValidating(bool validating)
{
    for (int w = 0; w < WRITER_COUNT; w++)
        Builtin_Replace(SWAPPED_WRITER_NAMES[w],
                        validating ? WriterRoutines::validating[w] : WriterRoutines::release[w]);
    Builtin_Replace("vertex_submit", validating ? F_VertexSubmit : F_VertexSubmitRelease);
    Builtin_Replace("vertex_freeze", validating ? F_VertexFreeze : F_VertexFreezeRelease);
}

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord VERTEX_BUFFER_BUILTINS[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, 0},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, 1},
    {"vertex_begin", F_VertexBegin, 2},
    {"vertex_end", F_VertexEnd, 1},
    {"vertex_position", F_VertexWrite<0>, 3},
    {"vertex_position_3d", F_VertexWrite<1>, 4},
    {"vertex_colour", F_VertexWrite<2>, 3},
    {"vertex_argb", F_VertexWrite<3>, 2},
    {"vertex_texcoord", F_VertexWrite<4>, 3},
    {"vertex_normal", F_VertexWrite<5>, 4},
    {"vertex_float1", F_VertexWrite<6>, 2},
    {"vertex_float2", F_VertexWrite<7>, 3},
    {"vertex_float3", F_VertexWrite<8>, 4},
    {"vertex_float4", F_VertexWrite<9>, 5},
    {"vertex_ubyte4", F_VertexWrite<10>, 5},
    {"vertex_submit", F_VertexSubmit, 3},
    {"vertex_freeze", F_VertexFreeze, 1},
    {"vertex_get_number", F_VertexGetNumber, 1},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, 1},
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4},
};

void InitVertexBufferFunctions()
{
    Builtin_AddTable(VERTEX_BUFFER_BUILTINS);
}
