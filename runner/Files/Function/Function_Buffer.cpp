// Function_Buffer: the byte-buffer builtins and the asynchronous buffer saves and loads. File names go
// through the save area like every other file name; an asynchronous load keeps the buffer's id, so a buffer
// deleted before the load runs is not written.
#include "Files/Function/Function_Buffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/Linux/LoadSave.h"
#include "Files/IO/Whitelist.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"


namespace {

// ---------------------------------------------------------------------------------------------------
// The common frame: argument count and kinds, buffer ids
// ---------------------------------------------------------------------------------------------------

void Report(const char* prefix, const char* message)
{
    // ShowErrorReport takes one text, so the two pieces are joined here. Callers go on after it:
    // the builtins below return with the default result they set at their start.
    std::string text = std::string(prefix) + message;
    ShowErrorReport(text.c_str(), false);
}

// kinds: one letter per argument, r a real, s a string, ? anything. Reports and answers false on a
// mismatch.
bool CheckArgs(int argc, const Value* args, const char* kinds, const char* prefix = "")
{
    // The count is compared before the kinds, so the loop below can index both kinds and args up
    // to argc. With "rsr", exactly three arguments are accepted: a real, a string and a real.
    if (argc != int(strlen(kinds))) {
        Report(prefix, "Illegal argument count");
        return false;
    }
    for (int i = 0; i < argc; i++) {
        // The letter ? matches neither test and so lets any kind through. The builtin must then
        // check that argument itself, as F_BufferWrite does.
        if ((kinds[i] == 'r' && args[i].kind != VALUE_REAL) || (kinds[i] == 's' && args[i].kind != VALUE_STRING)) {
            Report(prefix, "Illegal argument type");
            return false;
        }
    }
    return true;
}

// Null means the report has already been made, so a caller only has to return. The prefix and
// message let a builtin name itself or the role of the buffer in the report.
IBuffer* GetBuffer(const Value* v, const char* prefix = "", const char* message = "Illegal Buffer Index")
{
    IBuffer* buffer = BufferPool_Get(Arg_TruncOrMin(v, 0));
    if (buffer == nullptr) Report(prefix, message);
    return buffer;
}

// Frees what the result holds before storing the real. That lets a builtin set its failure value
// first and overwrite it later with the answer.
void SetReal(Value* result, double d)
{
    Value_Free(result);
    Value_SetReal(result, d);
}

// A string value that holds no text.
void SetNoText(Value* result)
{
    // The kind is string but the pointer is null, so whoever reads this value must allow for a
    // null str. The hash builtins use it so that a failed check still yields a string and not a
    // number.
    Value_Free(result);
    result->kind = VALUE_STRING;
    result->str = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Builtins
// ---------------------------------------------------------------------------------------------------

static BUILTIN(F_BufferCreate)
{
    // The failure value is stored before any check, so each early return below leaves -1 in the
    // result.
    SetReal(result, -1.0);
    if (!CheckArgs(argc, args, "rrr", "buffer_create: ")) return;
    // The limits are tested on the reals, before they become ints: a size of 0.5 is refused, and
    // so is an alignment of 1024.5, while 1 and 1024 themselves are accepted.
    if (args[0].real < 1.0) {
        Report("buffer_create: ", "Illegal size");
        return;
    }
    if (args[2].real < 1.0 || args[2].real > 1024.0) {
        Report("buffer_create: ", "Illegal alignment size");
        return;
    }
    SetReal(result, BufferPool_Create(Arg_TruncOrMin(args, 0), Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2)));
}

static BUILTIN(F_BufferDelete)
{
    SetReal(result, 0.0);
    if (!CheckArgs(argc, args, "r")) return;
    // The id goes straight to the pool without GetBuffer, so this builtin makes no "Illegal Buffer
    // Index" report.
    BufferPool_Delete(Arg_TruncOrMin(args, 0));
}

static BUILTIN(F_BufferWrite)
{
    SetReal(result, -1.0);
    // The third argument is left open because its kind depends on the buffer type, which is known
    // only after the second argument has been read.
    if (!CheckArgs(argc, args, "rr?")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer == nullptr) return;
    int type = Arg_TruncOrMin(args, 1);
    bool wantsText = type == BUFFER_STRING || type == BUFFER_TEXT;
    // The two text types take a string and every other type takes a real. Neither is converted to
    // the other: the number 5 written as BUFFER_STRING is reported and nothing is written.
    if (args[2].kind != (wantsText ? VALUE_STRING : VALUE_REAL)) {
        Report("", "Wrong qvl type for buffer type");
        return;
    }
    SetReal(result, buffer->Write(type, &args[2]));
}

static BUILTIN(F_BufferRead)
{
    SetReal(result, 0.0);
    if (!CheckArgs(argc, args, "rr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    // Read fills the result in place. When the buffer does not exist, the 0 set above stays.
    if (buffer != nullptr) buffer->Read(Arg_TruncOrMin(args, 1), result);
}

static BUILTIN(F_BufferPoke)
{
    SetReal(result, 0.0);
    // The value must be a real here, so a text is refused with "Illegal argument type", whereas
    // F_BufferWrite accepts one for its text types.
    if (!CheckArgs(argc, args, "rrrr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer != nullptr) buffer->Poke(Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2), &args[3]);
}

static BUILTIN(F_BufferPeek)
{
    SetReal(result, 0.0);
    if (!CheckArgs(argc, args, "rrr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer != nullptr) buffer->Peek(Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2), result);
}

static BUILTIN(F_BufferSeek)
{
    SetReal(result, -1.0);
    if (!CheckArgs(argc, args, "rrr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer != nullptr) SetReal(result, buffer->Seek(Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2)));
}

static BUILTIN(F_BufferSave)
{
    SetReal(result, 0.0);
    if (!CheckArgs(argc, args, "rs")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    // The same call as in F_BufferSaveExt, with 0 and -1 standing in for the two numbers that
    // builtin takes from its arguments.
    if (buffer != nullptr) buffer->Save(args[1].str, 0, -1);
}

static BUILTIN(F_BufferSaveExt)
{
    SetReal(result, 0.0);
    if (!CheckArgs(argc, args, "rsrr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer != nullptr) buffer->Save(args[1].str, Arg_TruncOrMin(args, 2), Arg_TruncOrMin(args, 3));
}

// A new grow buffer in the lowest empty slot, or -1 after "Cannot load buffer file" when fill fails.
template <typename TFill>
int NewFilledBuffer(TFill fill)
{
    // The buffer starts with size 0 and type grow, so the fill step can bring in data whose length
    // is not known beforehand.
    int id = BufferPool_Create(0, BUFFER_GROW, 1);
    if (id < 0) return -1;
    if (!fill(BufferPool_Get(id))) {
        // The half-made buffer is deleted before the report, so a failed load leaves no slot
        // occupied and the caller gets no id to clean up.
        BufferPool_Delete(id);
        Report("", "Cannot load buffer file");
        return -1;
    }
    return id;
}

static BUILTIN(F_BufferLoad)
{
    SetReal(result, -1.0);
    if (!CheckArgs(argc, args, "s")) return;
    const char* name = args[0].str;
    // The null test sits inside the fill step, so a name without text ends like an unreadable
    // file: the new buffer is deleted, the report is made and the result is -1.
    SetReal(result, NewFilledBuffer([name](IBuffer* b) { return name != nullptr && b->Load(name, 0, -1, 0); }));
}

static BUILTIN(F_BufferLoadExt)
{
    SetReal(result, 0.0);
    if (!CheckArgs(argc, args, "rsr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    // A name without text is skipped silently, and Load's answer is not looked at. The result is 0
    // in all cases, so a script cannot learn from it whether the load worked.
    if (buffer != nullptr && args[1].str != nullptr) buffer->Load(args[1].str, 0, -1, Arg_TruncOrMin(args, 2));
}

static BUILTIN(F_BufferLoadPartial)
{
    SetReal(result, 0.0);
    if (!CheckArgs(argc, args, "rsrrr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer != nullptr && args[1].str != nullptr) {
        buffer->Load(args[1].str, Arg_TruncOrMin(args, 2), Arg_TruncOrMin(args, 3), Arg_TruncOrMin(args, 4));
    }
}

static BUILTIN(F_BufferCopy)
{
    SetReal(result, 0.0);
    if (!CheckArgs(argc, args, "rrrrr")) return;
    IBuffer* source = GetBuffer(&args[0], "", "Illegal Source Buffer Index");
    if (source == nullptr) return;
    IBuffer* destination = GetBuffer(&args[3], "", "Illegal Source Buffer Index");
    if (destination == nullptr) return;
    // The buffers are compared after the ids are resolved, so two arguments that lead to the same
    // buffer are refused even if the numbers were written differently.
    if (source == destination) {
        Report("", "Source and Destination buffers can't be the same");
        return;
    }
    source->Copy(Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2), destination, Arg_TruncOrMin(args, 4));
}

static BUILTIN(F_BufferFill)
{
    SetReal(result, 0.0);
    if (!CheckArgs(argc, args, "rrrrr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    // Fill takes its arguments in another order than the script gives them: the script's last
    // argument goes second, and the value, the fourth, goes last. Keep this mapping when changing
    // either side.
    if (buffer != nullptr) buffer->Fill(Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 4), Arg_TruncOrMin(args, 2), &args[3]);
}

static BUILTIN(F_BufferGetSize)
{
    // -1 marks a failed check, which keeps it apart from 0, the size of an empty buffer.
    SetReal(result, -1.0);
    if (!CheckArgs(argc, args, "r")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer != nullptr) SetReal(result, buffer->GetSize());
}

static BUILTIN(F_BufferTell)
{
    SetReal(result, -1.0);
    if (!CheckArgs(argc, args, "r")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer != nullptr) SetReal(result, buffer->GetPosition());
}

static BUILTIN(F_BufferResize)
{
    SetReal(result, 0.0);
    if (!CheckArgs(argc, args, "rr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer != nullptr) buffer->Resize(Arg_TruncOrMin(args, 1));
}

static BUILTIN(F_BufferMD5)
{
    // Set before the checks, so a bad argument or buffer id gives a string without text, where
    // most builtins here give a number.
    SetNoText(result);
    if (!CheckArgs(argc, args, "rrr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer != nullptr) buffer->MD5(result, Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2));
}

static BUILTIN(F_BufferSHA1)
{
    SetNoText(result);
    if (!CheckArgs(argc, args, "rrr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer != nullptr) buffer->SHA1(result, Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2));
}

static BUILTIN(F_BufferBase64Encode)
{
    // The failure value is a number, although success gives text, so a script can tell the two
    // apart by the kind of the result.
    SetReal(result, -1.0);
    if (!CheckArgs(argc, args, "rrr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    if (buffer != nullptr) buffer->Base64Encode(result, Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2));
}

static BUILTIN(F_BufferBase64Decode)
{
    SetReal(result, -1.0);
    if (!CheckArgs(argc, args, "s")) return;
    const char* text = args[0].str;
    // Uses the same path as F_BufferLoad: if decoding fails, the new buffer is deleted, the report
    // is made and the result is -1, otherwise the result is the new id.
    SetReal(result, NewFilledBuffer([text](IBuffer* b) { return b->Base64Decode(text, 0, -1); }));
}

static BUILTIN(F_BufferBase64DecodeExt)
{
    SetReal(result, 0.0);
    if (!CheckArgs(argc, args, "rsr")) return;
    IBuffer* buffer = GetBuffer(&args[0]);
    // Decodes into a buffer that already exists. The answer of Base64Decode is dropped, so the
    // result stays 0 whether it worked or not.
    if (buffer != nullptr) buffer->Base64Decode(args[1].str, Arg_TruncOrMin(args, 2), -1);
}

static BUILTIN(F_BufferSizeof)
{
    SetReal(result, -1.0);
    if (!CheckArgs(argc, args, "r")) return;
    SetReal(result, Buffer_SizeOfType(Arg_TruncOrMin(args, 0)));
}

// The pointer value holds the address of the buffer's bytes, for an extension that is handed it (-1 when
// the checks fail).
static BUILTIN(F_BufferGetAddress)
{
    Value_Free(result);
    // Failure is the address -1 and not null, so the receiver has to compare with that value.
    Value_SetPointer(result, reinterpret_cast<void*>(intptr_t(-1)));
    if (!CheckArgs(argc, args, "r", "buffer_get_address: ")) return;
    IBuffer* buffer = GetBuffer(&args[0], "buffer_get_address: ");
    if (buffer == nullptr) return;
    // The bytes themselves, for an extension that is handed the pointer.
    Value_SetPointer(result, buffer->GetData());
}

// The shared body of both surface builtins, with get choosing the direction. The result is -1 on
// every path, also after a transfer, so only the reports tell a script that something was refused.
void SurfaceTransfer(Value* result, int argc, Value* args, const char* prefix, bool get)
{
    SetReal(result, -1.0);
    if (!CheckArgs(argc, args, "rrrrr", prefix)) return;
    IBuffer* buffer = GetBuffer(&args[0], prefix);
    if (buffer == nullptr) return;
    // The surface is checked only after the buffer, so with both ids wrong the script sees the
    // buffer's report alone.
    if (!GR_Surface_Exists(Arg_TruncOrMin(args, 1))) {
        Report(prefix, "surface does not exist");
        return;
    }
    if (get) {
        buffer->GetSurface(Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2), Arg_TruncOrMin(args, 3), Arg_TruncOrMin(args, 4));
    } else {
        // The third script argument is not passed on in this direction, but CheckArgs still
        // requires it to be a real.
        buffer->SetSurface(Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 3), Arg_TruncOrMin(args, 4));
    }
}

static BUILTIN(F_BufferGetSurface)
{
    SurfaceTransfer(result, argc, args, "Error in buffer_get_surface(): ", true);
}

static BUILTIN(F_BufferSetSurface)
{
    SurfaceTransfer(result, argc, args, "Error in buffer_set_surface(): ", false);
}

// The vertex bytes of a vertex buffer that a buffer may be made from or copied from.
struct SVertexSource {
    // Borrowed from the vertex buffer, not copied, so a source must be used up before that vertex
    // buffer is changed or deleted.
    const uint8_t* data;
    int bytes;        // the whole vertex data
    // Already limited to what the vertex buffer's memory can hold, so it may be lower than the
    // vertex buffer's own count.
    int vertexCount;
    int stride;
    const SVertexFormat* format;
};

// The checks on the vertex buffer itself, in order; reports with the builtin's prefix and answers false.
bool GetVertexSource(const Value* arg, const std::string& prefix, bool copy, SVertexSource* out)
{
    // The copy flag changes only the wording of the reports. The checks and their order are the
    // same for creating and for copying.
    SVertexBuffer* vb = VertexBuffer_Get(Arg_TruncOrMin(arg, 0));
    if (vb == nullptr) {
        Report(prefix.c_str(), copy ? "Illegal Vertex Buffer Index" : "Specified vertex buffer doesn't exist.");
        return false;
    }
    if (vb->frozen) {
        Report(prefix.c_str(), copy ? "Can't copy from frozen vertex buffer." : "Can't create buffer from frozen vertex buffer.");
        return false;
    }
    const SVertexFormat* format = VertexFormat_Get(vb->format);
    // Every counted vertex is handed on, but never past the vertex buffer's memory.
    int64_t held = format != nullptr && format->stride > 0 ? int64_t(vb->capacity) / format->stride : 0;
    // With a capacity of 100 bytes and a stride of 24, held is 4, so a vertex count of 6 is cut to
    // 4 and no read goes past byte 96.
    int vertices = int(std::min<int64_t>(vb->vertexCount, held));
    // A missing format or a stride of 0 made held 0, so both end here as an empty vertex buffer.
    // Past this point format is not null and at least one vertex exists.
    if (vertices < 1 || vb->data == nullptr) {
        Report(prefix.c_str(), copy ? "Can't copy from empty vertex buffer." : "Can't create buffer from empty vertex buffer.");
        return false;
    }
    out->data = vb->data;
    out->vertexCount = vertices;
    out->stride = format->stride;
    // This cannot exceed the capacity, because vertices was limited to the capacity divided by the
    // same stride.
    out->bytes = vertices * format->stride;
    out->format = format;
    return true;
}

// A run of vertices: a count below 1 and a first vertex outside the buffer are refused; the count is cut at
// the vertex buffer's end.
bool GetVertexRun(const Value* args, const std::string& prefix, const SVertexSource& source, int* first, int* count)
{
    *first = Arg_TruncOrMin(args, 0);
    *count = Arg_TruncOrMin(args, 1);
    // args points at the pair itself, first vertex and then count, because the pair stands at a
    // different position in each builtin that calls this.
    if (*count < 1) {
        Report(prefix.c_str(), "Specified number of verts invalid.");
        return false;
    }
    if (*first < 0 || *first >= source.vertexCount) {
        Report(prefix.c_str(), "Specified start vertex out of range.");
        return false;
    }
    // With 10 vertices, a first of 8 and a count of 5, the count becomes 2. Comparing with the
    // difference avoids adding first and count, a sum that could overflow for a huge count.
    if (*count > source.vertexCount - *first) *count = source.vertexCount - *first;
    return true;
}

// A new buffer holding count vertices from first; its id is the result as soon as the pool answers.
void CreateFromVertices(Value* result, const Value* args, const SVertexSource& source, int first, int count)
{
    // Callers pass a run that lies within the source, so this product is at most source.bytes and
    // fits an int.
    int size = count * source.stride;
    int id = BufferPool_Create(size, Arg_TruncOrMin(args, 1), Arg_TruncOrMin(args, 2));
    // Stored before the buffer is looked up, so if creation failed the script receives the pool's
    // own answer, and the report follows.
    SetReal(result, id);
    IBuffer* buffer = BufferPool_Get(id);
    if (buffer == nullptr) {
        Report("buffer_create_from_vertex_buffer: ", "Error occurred created buffer");
        return;
    }
    // Copies size bytes, starting at the first wanted vertex, to the start of a buffer created
    // with exactly that size. That is why neither growing nor wrapping is asked for.
    buffer->CopyFromMemory(source.data, source.bytes, first * source.stride, size, 0, false, false, false);
    // Only a big-endian build swaps bytes. It works on the new buffer's copy, so the vertex buffer
    // keeps its own byte order.
    if constexpr (std::endian::native == std::endian::big) {
        VertexFormat_EndianSwap(source.format, buffer->GetData(), count, 0, buffer->GetSize(), false);
    }
}

// Reads the third argument as a real without testing its kind, so CheckArgs must have passed
// first. Both limits, 1 and 1024, are accepted.
bool CheckAlignment(const Value* args, const std::string& prefix)
{
    if (args[2].real < 1.0 || args[2].real > 1024.0) {
        Report(prefix.c_str(), "Illegal alignment size");
        return false;
    }
    return true;
}

static BUILTIN(F_BufferCreateFromVertexBuffer)
{
    SetReal(result, -1.0);
    const std::string prefix = "buffer_create_from_vertex_buffer: ";
    if (!CheckArgs(argc, args, "rrr", prefix.c_str())) return;
    SVertexSource source;
    // The source is checked before the alignment, so when both are wrong only the vertex buffer is
    // reported. Nothing has been created yet on either return.
    if (!GetVertexSource(&args[0], prefix, false, &source) || !CheckAlignment(args, prefix)) return;
    CreateFromVertices(result, args, source, 0, source.vertexCount);
}

static BUILTIN(F_BufferCreateFromVertexBufferExt)
{
    SetReal(result, -1.0);
    const std::string prefix = "buffer_create_from_vertex_buffer_ext: ";
    if (!CheckArgs(argc, args, "rrrrr", prefix.c_str())) return;
    SVertexSource source;
    if (!GetVertexSource(&args[0], prefix, false, &source) || !CheckAlignment(args, prefix)) return;
    int first, count;
    if (!GetVertexRun(&args[3], prefix, source, &first, &count)) return;
    CreateFromVertices(result, args, source, first, count);
}

static BUILTIN(F_BufferCopyFromVertexBuffer)
{
    SetReal(result, 0.0);
    const std::string prefix = "buffer_copy_from_vertex_buffer: ";
    if (!CheckArgs(argc, args, "rrrrr", prefix.c_str())) return;
    SVertexSource source;
    if (!GetVertexSource(&args[0], prefix, true, &source)) return;
    int first, count;
    if (!GetVertexRun(&args[1], prefix, source, &first, &count)) return;
    IBuffer* destination = GetBuffer(&args[3], prefix.c_str(), "Illegal Destination Buffer Index");
    if (destination == nullptr) return;
    int offset = Arg_TruncOrMin(args, 4);
    // A buffer of size 0 may grow whatever its type, because otherwise it would have no room for a
    // single vertex.
    bool grow = destination->GetType() == BUFFER_GROW || destination->GetSize() == 0;
    bool wrap = destination->GetType() == BUFFER_WRAP;
    int end = destination->CopyFromMemory(source.data, source.bytes, first * source.stride, count * source.stride,
                                          offset, grow, wrap, false);
    if constexpr (std::endian::native == std::endian::big) {
        if (end >= 0) {
            // Read after the copy, because growing may have changed the size.
            int size = destination->GetSize();
            // Finds where the copied bytes begin. In a wrap buffer of 16 bytes, offset -4 gives 12
            // and offset 20 gives 4. The added size is needed because % keeps the sign of a
            // negative offset. Without wrapping, a negative offset counts as 0.
            int start = wrap && size > 0 ? ((offset % size) + size) % size : std::max(offset, 0);
            VertexFormat_EndianSwap(source.format, destination->GetData(), count, start, size, wrap);
        }
    } else {
        (void)end;
    }
}

// ---------------------------------------------------------------------------------------------------
// Asynchronous saves and loads
// ---------------------------------------------------------------------------------------------------

constexpr int ASYNC_EVENT_SAVE_LOAD = 72;

// One file of a request. The entries of a request form a singly linked list and own their file
// name and bytes, which FreeEntries releases together with them.
struct SAsyncSaveLoadEntry {
    SAsyncSaveLoadEntry* next;
    int32_t bufferId;  // loads: the buffer to fill, while that id still names it (its serial)
    // An id can be given to a new buffer after a delete. Comparing serials keeps a late load from
    // filling that newer buffer.
    uint32_t bufferSerial;
    char* fileName;
    uint8_t* data;     // saves: the bytes taken when the save was requested
    // For a save, the number of bytes actually taken. For a load, the size the script asked for,
    // unchecked at that point.
    int32_t size;
    // For a load, the position in the buffer where the file's bytes go. A save only records it,
    // since its bytes were already cut out at the request.
    int32_t offset;
};

// One asynchronous request, either all saves or all loads. AsyncSaveLoad_Process does the file
// work and marks it finished, and AsyncSaveLoad_Complete turns the outcome into the map for the
// event. It owns its entries and its group text.
class ASYNC_SAVE_LOAD_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
    ASYNC_SAVE_LOAD_REQ_CONTEXT(bool save, SAsyncSaveLoadEntry* list, const char* groupName, bool isGrouped);
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    SAsyncSaveLoadEntry* entries;
    char* group;
    bool isSave;
    // Starts as success and drops to 0 at the first entry that fails. Nothing sets it back, so one
    // failure marks the whole group.
    int32_t status = 1;
    int32_t error = 0;
    bool grouped;
};

// What the async builtins gather between calls. The lists hold entries only while a group is open,
// since a lone entry is started at once, and at most one of them is filled, because saves and
// loads refuse to mix.
struct SPendingSaveLoad {
    SAsyncSaveLoadEntry* saves = nullptr;
    SAsyncSaveLoadEntry* loads = nullptr;
    // Non-null exactly while a group is open, which is how the builtins tell grouped calls from
    // lone ones.
    char* group = nullptr;
    char* subtitle = nullptr;
    char* slotTitle = nullptr;
    bool showDialog = false;
    int32_t savePadIndex = 0;
    int32_t saveSlotSize = 0;
};
SPendingSaveLoad s_Pending;

void FreeEntries(SAsyncSaveLoadEntry* entry)
{
    while (entry != nullptr) {
        // The link must be read before the entry that holds it is freed.
        SAsyncSaveLoadEntry* next = entry->next;
        MemoryManager::Free(entry->fileName);
        MemoryManager::Free(entry->data);
        MemoryManager::Free(entry);
        entry = next;
    }
}

int AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* request, void* userData, int* mapIdOut)
{
    (void)userData;
    // The cast holds because only the constructor of this class registers this function.
    auto* context = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    *mapIdOut = BuildDsMap(3, "id", double(context->id), nullptr, "status", double(context->status), nullptr,
                           "error", double(context->error), nullptr);
    return ASYNC_EVENT_SAVE_LOAD;
}

// "group/name" as one text.
std::string GroupPath(const char* group, const char* name)
{
    return std::string(group) + "/" + name;
}

void* ReadEither(const char* name, int* size)
{
    // The save area comes first, so a file saved there hides a bundled one of the same name. The
    // caller frees the returned bytes.
    void* bytes = LoadSave_ReadSaveFile(name, size);
    return bytes != nullptr ? bytes : LoadSave_ReadBundleFile(name, size);
}

void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* request)
{
    auto* context = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    // Without this test, another call on a finished request would write its files or fill its
    // buffers a second time.
    if (context->state == ASYNC_STATE_FINISHED) return;
    for (SAsyncSaveLoadEntry* entry = context->entries; entry != nullptr; entry = entry->next) {
        std::string path = GroupPath(context->group, entry->fileName);
        if (context->isSave) {
            // A failure is only noted, and the loop goes on, so the remaining files of the group
            // are still written.
            if (!LoadSave_WriteSaveFile(path.c_str(), entry->data, entry->size)) context->status = 0;
            continue;
        }
        int length = 0;
        void* bytes = ReadEither(path.c_str(), &length);
        // For group "g" and file "a", the order is "g/a" in the save area, "g/a" in the bundle,
        // then plain "a" in the save area and in the bundle. The first hit wins.
        if (bytes == nullptr) bytes = ReadEither(entry->fileName, &length);
        IBuffer* buffer = BufferPool_Get(entry->bufferId);
        // A buffer deleted before the load runs is not written, nor one made since under its id.
        if (buffer != nullptr && buffer->GetSerial() != entry->bufferSerial) buffer = nullptr;
        if (bytes == nullptr || buffer == nullptr) {
            context->status = 0;
        } else {
            // Growing is allowed here, so the target need not be large enough for the file
            // beforehand.
            buffer->CopyFromMemory(bytes, length, 0, entry->size, entry->offset, true, false, false);
        }
        MemoryManager::Free(bytes);
    }
    // Set after the last entry, and on failure too: the state says only that the work is over,
    // while status carries the outcome.
    context->state = ASYNC_STATE_FINISHED;
}

// Takes over the entry list but duplicates the group name, so F_BufferAsyncGroupEnd can free its
// own text right after starting the request.
ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(bool save, SAsyncSaveLoadEntry* list, const char* groupName,
                                                         bool isGrouped)
    : HTTP_REQ_CONTEXT(nullptr, 0, AsyncSaveLoad_Complete, nullptr, nullptr),
      entries(list),
      group(String_Duplicate(groupName)),
      isSave(save),
      grouped(isGrouped)
{
    // An inherited member cannot stand in the initializer list, so it is set in the body.
    process = AsyncSaveLoad_Process;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT()
{
    FreeEntries(entries);
    MemoryManager::Free(group);
}

int AsyncSaveLoad_Start(bool save, SAsyncSaveLoadEntry* list, const char* group, bool grouped)
{
    // The new request owns the list from here on. If the pending pointers stayed,
    // AsyncSaveLoad_Reset would free the same entries again and the next call would add to a
    // request already started.
    s_Pending.saves = nullptr;
    s_Pending.loads = nullptr;
    return (new ASYNC_SAVE_LOAD_REQ_CONTEXT(save, list, group, grouped))->id;
}

SAsyncSaveLoadEntry* NewEntry(SAsyncSaveLoadEntry** list, const char* name)
{
    // The block has to come back cleared: a load never sets data, and a save never sets the buffer
    // id or serial, yet FreeEntries hands data to Free for both.
    auto* entry =
        static_cast<SAsyncSaveLoadEntry*>(MemoryManager::Alloc(sizeof(SAsyncSaveLoadEntry), __FILE__, __LINE__, true));
    entry->fileName = String_Duplicate(name);
    // Entries are put at the front, so a group handles its files in reverse: requests for a, b, c
    // are processed as c, b, a.
    entry->next = *list;
    *list = entry;
    return entry;
}

// The request of a lone entry outside a group, or -1 inside one.
double StartUngrouped(bool save)
{
    // Inside a group the entry just waits in its list, and the script gets the request id from
    // buffer_async_group_end.
    if (s_Pending.group != nullptr) return -1.0;
    // A lone file is put under the group name "default", so saving "a.bin" writes "default/a.bin",
    // and a lone load looks there first.
    return AsyncSaveLoad_Start(save, save ? s_Pending.saves : s_Pending.loads, "default", false);
}

// The arguments of an async save or load: buffer, file name, offset and size through the argument
// readers (a wrong kind is their fatal error). False, silently, when the name holds no text or no buffer has
// the id: these builtins have no message of their own for a buffer that is not there.
struct SAsyncArgs {
    IBuffer* buffer;
    int32_t bufferId;
    const char* name;
    int32_t offset;
    int32_t size;
};

bool ReadAsyncArgs(const Value* args, SAsyncArgs* out)
{
    // All four arguments are read before any test, so a wrong kind is raised even when the name or
    // the buffer would have been refused silently.
    out->bufferId = Arg_GetInt32(args, 0);
    out->name = Arg_GetString(args, 1);
    out->offset = Arg_GetInt32(args, 2);
    out->size = Arg_GetInt32(args, 3);
    if (out->name == nullptr) return false;
    out->buffer = BufferPool_Get(out->bufferId);
    return out->buffer != nullptr;
}

static BUILTIN(F_BufferSaveAsync)
{
    SetReal(result, -1.0);
    // A request has a single isSave flag for all its entries, so a save cannot join a group that
    // already holds loads.
    if (s_Pending.loads != nullptr) {
        RuntimeError("mixing async save and loads in the same group");
        return;
    }
    SAsyncArgs a;
    if (!ReadAsyncArgs(args, &a)) return;
    int length = 0;
    // The bytes are copied at the time of the call, so later writes to the buffer, or its
    // deletion, do not change what is saved. The length comes back from the copy and replaces the
    // requested size.
    uint8_t* bytes = a.buffer->CopyOutRange(a.offset, a.size, &length);
    SAsyncSaveLoadEntry* entry = NewEntry(&s_Pending.saves, a.name);
    entry->data = bytes;
    entry->size = length;
    entry->offset = a.offset;
    SetReal(result, StartUngrouped(true));
}

static BUILTIN(F_BufferLoadAsync)
{
    SetReal(result, -1.0);
    if (s_Pending.saves != nullptr) {
        RuntimeError("mixing async save and loads in the same group");
        return;
    }
    SAsyncArgs a;
    if (!ReadAsyncArgs(args, &a)) return;
    SAsyncSaveLoadEntry* entry = NewEntry(&s_Pending.loads, a.name);
    entry->bufferId = a.bufferId;
    // Only the id and serial are kept, never the pointer, because the buffer may be gone by the
    // time the load runs.
    entry->bufferSerial = a.buffer->GetSerial();
    entry->offset = a.offset;
    entry->size = a.size;
    SetReal(result, StartUngrouped(false));
}

static BUILTIN(F_BufferAsyncGroupBegin)
{
    if (s_Pending.group != nullptr) {
        RuntimeError("only one buffer group at a time");
        return;
    }
    const char* name = Arg_GetString(args, 0);
    if (name == nullptr) return;
    // The group name becomes the folder part of each path in GroupPath, so a slash in it would
    // change the folder depth.
    if (strpbrk(name, " \t\r\n\\/") != nullptr) {
        RuntimeError("Group name should not contain whitespace or slash characters.");
        return;
    }
    s_Pending.group = String_Duplicate(name);
}

static BUILTIN(F_BufferAsyncGroupEnd)
{
    SetReal(result, -1.0);
    if (s_Pending.group == nullptr) {
        RuntimeError("no matching buffer_group_begin");
        return;
    }
    // Must be worked out before the start calls, because AsyncSaveLoad_Start clears both lists and
    // every group would then look empty.
    bool empty = s_Pending.loads == nullptr && s_Pending.saves == nullptr;
    if (s_Pending.loads != nullptr) {
        SetReal(result, AsyncSaveLoad_Start(false, s_Pending.loads, s_Pending.group, true));
    } else if (s_Pending.saves != nullptr) {
        SetReal(result, AsyncSaveLoad_Start(true, s_Pending.saves, s_Pending.group, true));
    }
    // The group closes whatever follows, so that a report that returns leaves none open.
    MemoryManager::Free(s_Pending.group);
    s_Pending.group = nullptr;
    if (empty) RuntimeError("no content in group to save");
}

void KeepText(char** slot, const Value* args)
{
    // The new text is read before the old one is freed. A null text is stored as an empty one, so
    // after a call the slot does not go back to null through a missing text.
    const char* text = Arg_GetString(args, 1);
    MemoryManager::Free(*slot);
    *slot = String_Duplicate(text != nullptr ? text : "");
}

// "temprloc" names a folder whose files the file functions then use where they are, outside the save
// area (a prefix entry of the file whitelist). Names and values go through the argument readers: a
// number where a text is due, or the reverse, is their fatal error.
static BUILTIN(F_BUFFER_Async_Group_Option)
{
    // Only subtitle, slottitle and showdialog turn this into 1. The other options take effect as
    // well but leave the result at 0.
    SetReal(result, 0.0);
    if (argc != 2) return;
    const char* option = Arg_GetString(args, 0);
    if (option == nullptr) return;
    if (strcmp(option, "subtitle") == 0) {
        KeepText(&s_Pending.subtitle, args);
        SetReal(result, 1.0);
    } else if (strcmp(option, "slottitle") == 0) {
        KeepText(&s_Pending.slotTitle, args);
        SetReal(result, 1.0);
    } else if (strcmp(option, "showdialog") == 0) {
        s_Pending.showDialog = Arg_GetReal(args, 1) > 0.0;
        SetReal(result, 1.0);
    } else if (strcmp(option, "temprloc") == 0) {
        const char* folder = Arg_GetString(args, 1);
        if (folder != nullptr) Whitelist_Add(&File_Whitelist, folder, true);
    } else if (strcmp(option, "savepadindex") == 0) {
        s_Pending.savePadIndex = Real_ToInt32(Arg_GetReal(args, 1));
    } else if (strcmp(option, "saveslotsize") == 0) {
        s_Pending.saveSlotSize = Real_ToInt32(Arg_GetReal(args, 1));
    } else {
        // An unknown option is only written to the console, so the script carries on with the
        // result 0.
        g_Console.Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    }
}

}  // namespace

void AsyncSaveLoad_Reset()
{
    // Frees only what is still waiting. Entries of requests already started belong to those
    // requests, since AsyncSaveLoad_Start dropped the pending pointers to them.
    FreeEntries(s_Pending.saves);
    FreeEntries(s_Pending.loads);
    MemoryManager::Free(s_Pending.group);
    MemoryManager::Free(s_Pending.subtitle);
    MemoryManager::Free(s_Pending.slotTitle);
    // Puts every field back to its default, so no freed pointer remains and no group counts as
    // open.
    s_Pending = SPendingSaveLoad{};
}

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord BUFFER_BUILTINS[] = {
    {"buffer_create", F_BufferCreate, 3},
    {"buffer_delete", F_BufferDelete, 1},
    {"buffer_write", F_BufferWrite, 3},
    {"buffer_read", F_BufferRead, 2},
    {"buffer_poke", F_BufferPoke, 4},
    {"buffer_peek", F_BufferPeek, 3},
    {"buffer_seek", F_BufferSeek, 3},
    {"buffer_save", F_BufferSave, 2},
    {"buffer_save_ext", F_BufferSaveExt, 4},
    {"buffer_load", F_BufferLoad, 1},
    {"buffer_load_ext", F_BufferLoadExt, 3},
    {"buffer_load_partial", F_BufferLoadPartial, 5},
    {"buffer_save_async", F_BufferSaveAsync, 4},
    {"buffer_load_async", F_BufferLoadAsync, 4},
    {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1},
    {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0},
    {"buffer_async_group_option", F_BUFFER_Async_Group_Option, 2},
    {"buffer_copy", F_BufferCopy, 5},
    {"buffer_fill", F_BufferFill, 5},
    {"buffer_get_size", F_BufferGetSize, 1},
    {"buffer_tell", F_BufferTell, 1},
    {"buffer_resize", F_BufferResize, 2},
    {"buffer_md5", F_BufferMD5, 3},
    {"buffer_sha1", F_BufferSHA1, 3},
    {"buffer_base64_encode", F_BufferBase64Encode, 3},
    {"buffer_base64_decode", F_BufferBase64Decode, 1},
    {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
    {"buffer_sizeof", F_BufferSizeof, 1},
    {"buffer_get_address", F_BufferGetAddress, 1},
    {"buffer_get_surface", F_BufferGetSurface, 5},
    {"buffer_set_surface", F_BufferSetSurface, 5},
    {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5},
    {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5},
};

void InitBufferFunctions()
{
    // The number in each row matches the arguments its builtin checks or reads, such as 5 for
    // buffer_copy and its "rrrrr". Change both together.
    Builtin_AddTable(BUFFER_BUILTINS);
}
