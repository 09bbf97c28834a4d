// Debug_ReadCommands: the debugger's questions about the running game, each answered with one reply frame:
// the update, instances, watch expressions, the state, arrays, ds windows, buffers, pixels, the change of a
// ds entry, and batches of these.
#include "Files/Debug/Debug_ReadCommands.h"

#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_VMBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Debug_Values.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_DisplayM.h"
#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Files/Graphics_API/CommonOpenGL/TexturesM.h"
#include "Files/Networking/kjSocket.h"
#include "Files/Room/Instance_Class.h"
#include "Files/Run/Run_CommandLine.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Global.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// Answers a debugger packet with one reply about the running game, and carries out the few
// requests that change it. Debug_ProcessReadPacket opens the reply frame and Debug_ReadCommand
// picks a handler, which reads its fields in wire order from the shared SDebugRequest and appends
// to the shared reply; a batch runs several handlers over the same pair. Lists write their count
// first and patch it when fewer entries were written. The frame goes out only if the request was
// never read past its end. Watches run bytecode, so VM_CurrentContext and the error modes are
// saved and put back around them.
constexpr int BLOCK = 1024;
// Stands where a count or size would, so that something absent differs from something empty.
constexpr uint32_t MISSING = 0xFFFFFFFFu;

int s_RequestBufferId = -1;
// Made by the first watch that is evaluated and then kept; it serves as self and other when no
// code is running.
CInstance* s_WatchInstance = nullptr;

void WriteMemory(IBuffer* reply)
{
    int64_t used = 0, freeBytes = 0;
    Debug_GetMemoryStats(&used, &freeBytes);
    reply->WriteU32(uint32_t(used - Debug_LinkBufferBytes(reply)));
    reply->WriteU64(uint64_t(freeBytes));
}

// ---------------------------------------------------------------------------------------------------
// Command 1: update
// ---------------------------------------------------------------------------------------------------

void ReadUpdate(SDebugRequest* request, IBuffer* reply)
{
    uint32_t echo = request->U32();
    int32_t flags = request->S32();
    // Tested before any state changes, so a request cut short keeps the frame-rate sum and the
    // captured output for the next update.
    if (!request->Ok()) return;
    reply->WriteU32(Run_Paused ? 1u : 0u);
    reply->WriteU32(echo);
    // INT32_MIN tells the client that no unpaused frame was counted since the last update.
    // Otherwise the mean is cut to a whole number: frames at 60, 61 and 61 give 182 / 3, sent as
    // 60.
    int32_t rate = INT32_MIN;
    if (Debug_FrameRateCount > 0) rate = int32_t(Debug_FrameRateSum / float(Debug_FrameRateCount));
    Debug_FrameRateSum = 0.0f;
    Debug_FrameRateCount = 0;
    reply->WriteS32(rate);
    WriteMemory(reply);
    Debug_WriteOutput(reply);
    // Bit 0 asks for the profiler and bit 1 for frames without pacing: flags 3 gives both, flags 0
    // neither. The profiler is switched before it writes, so its data follows the new setting.
    g_Profiler.SetEnabled((flags & 1) != 0);
    Run_FramePacing = (flags & 2) == 0;
    g_Profiler.WriteDebuggerData(reply);
}

// ---------------------------------------------------------------------------------------------------
// Command 7: instances by id
// ---------------------------------------------------------------------------------------------------

void ReadInstances(SDebugRequest* request, IBuffer* reply)
{
    uint32_t n = request->U32();
    if (!request->Ok()) return;
    // Remembers where the count stands, to overwrite it if the loop ends early. Each pass reads 4
    // bytes, so a huge count ends with the packet.
    int at = reply->GetPosition();
    reply->WriteU32(n);
    uint32_t written = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t id = request->U32();
        if (!request->Ok()) break;
        reply->WriteU32(id);
        CInstance* inst = CInstance::FindByID(int32_t(id));
        if (inst != nullptr) {
            reply->WriteU32(1);
            GetDebugInstance(reply, inst);
        } else {
            // An unknown id still takes its two words, so the client can keep its place in the
            // list.
            reply->WriteU32(0);
        }
        written++;
    }
    if (written != n) {
        int end = reply->GetPosition();
        reply->Seek(0, at);
        reply->WriteU32(written);
        reply->Seek(0, end);
    }
}

// ---------------------------------------------------------------------------------------------------
// Command 9: watches
// ---------------------------------------------------------------------------------------------------

// Reads the {name, count, offsets} references of a watch and patches each named word of the code; an offset
// whose word lies outside the code is refused.
bool PatchReferences(SDebugRequest* request, VMBuffer* code, bool variables)
{
    uint32_t count = request->U32();
    for (uint32_t i = 0; i < count && request->Ok(); ++i) {
        char* name = request->String();
        uint32_t offsets = request->U32();
        if (!request->Ok()) {
            MemoryManager::Free(name);
            return false;
        }
        int id = -1;
        if (variables) {
            id = Variable_NameToId(name);
        } else {
            Function_FindId(name, &id);
        }
        MemoryManager::Free(name);
        for (uint32_t k = 0; k < offsets; ++k) {
            uint32_t o = request->U32();
            if (!request->Ok()) return false;
            // The sum is made in 64 bits: in 32 bits an offset of 0xFFFFFFFC plus 8 would wrap to
            // 4 and pass. In 16 bytes of code the last offset accepted is 8, which patches bytes
            // 12 to 15.
            if (int64_t(o) + 8 > code->GetSize()) return false;  // a word outside the code
            uint8_t* word = code->GetData() + o + 4;
            // A variable word keeps its top three bits and takes the id in the lower 29:
            // 0xA0000005 with id 12 becomes 0xA000000C. A function word is the id alone.
            uint32_t value = variables ? ((Network_ReadWord(word) & 0xE0000000u) | (uint32_t(id) & 0x1FFFFFFFu))
                                       : uint32_t(id);
            std::memcpy(word, &value, 4);
        }
    }
    return request->Ok();
}

void ReadWatches(SDebugRequest* request, IBuffer* reply)
{
    // A watch arrives as id, source text, bytecode, variable references, function references,
    // strings and string uses, and the reads below must follow that order. The source text is read
    // only to get past it.
    uint32_t n = request->U32();
    if (!request->Ok()) return;
    int at = reply->GetPosition();
    reply->WriteU32(n);
    VMExec* running = VM_CurrentContext;
    uint32_t written = 0;
    for (uint32_t w = 0; w < n; ++w) {
        uint32_t watchId = request->U32();
        char* source = request->String();
        uint32_t size = request->U32();
        const uint8_t* bytes = request->Bytes(size);
        if (!request->Ok()) {
            MemoryManager::Free(source);
            break;
        }
        VMBuffer code;
        // The packet stays as received: references are patched in a copy. An empty watch still
        // asks for 4 bytes rather than none.
        code.m_data = static_cast<uint8_t*>(MemoryManager::Alloc(size > 0 ? size : 4, __FILE__, __LINE__, true));
        code.m_size = int32_t(size);
        code.m_owned = true;
        if (size > 0) std::memcpy(code.m_data, bytes, size);
        bool ok = PatchReferences(request, &code, true) && PatchReferences(request, &code, false);
        uint32_t stringCount = ok ? request->U32() : 0;
        char** strings = nullptr;
        uint32_t stringsRead = 0;
        if (ok && request->Ok() && stringCount > 0) {
            // Each string takes at least its 4-byte count: no more can be there.
            if (stringCount > uint32_t(request->Remaining()) / 4u) {
                ok = false;
            } else {
                strings = static_cast<char**>(MemoryManager::Alloc(stringCount * sizeof(char*), __FILE__, __LINE__, true));
                for (; stringsRead < stringCount && request->Ok(); ++stringsRead) strings[stringsRead] = request->String();
            }
        }
        uint32_t uses = ok && request->Ok() ? request->U32() : 0;
        for (uint32_t u = 0; u < uses && request->Ok() && ok; ++u) {
            uint32_t o = request->U32();
            if (!request->Ok()) break;
            // The offset points just past the word to replace, so 4 is the lowest that fits:
            // offset 4 rewrites bytes 0 to 3, and an offset equal to the code size rewrites the
            // last 4 bytes.
            if (o < 4 || int64_t(o) > code.GetSize()) {  // a word outside the code
                ok = false;
                break;
            }
            uint32_t push = 0xC0070000u;
            std::memcpy(code.GetData() + o - 4, &push, 4);
        }
        ok = ok && request->Ok();
        if (ok) {
            Value result;
            // The strings are lent to the machine for this one run and taken back before they are
            // freed below.
            VM_EvalStrings = strings;
            VM_EvalStringCount = int32_t(stringsRead);
            // Debug_EvaluateWatch leaves the context null, so it is put back before each watch;
            // otherwise the second one would lose the self, other and locals of the stopped code.
            VM_CurrentContext = running;
            Debug_EvaluateWatch(&code, &result);
            VM_EvalStrings = nullptr;
            VM_EvalStringCount = 0;
            reply->WriteU32(watchId);
            GetDebugValue(&result, reply);
            Value_Free(&result);
            written++;
        }
        for (uint32_t k = 0; k < stringsRead; ++k) MemoryManager::Free(strings[k]);
        MemoryManager::Free(strings);
        MemoryManager::Free(source);
        // A refused watch ends the list, because its remaining fields are unread and the start of
        // the next one is not known: with three watches and the second refused, the count becomes
        // 1.
        if (!ok) break;
    }
    VM_CurrentContext = running;
    if (written != n) {
        int end = reply->GetPosition();
        reply->Seek(0, at);
        reply->WriteU32(written);
        reply->Seek(0, end);
    }
}

// ---------------------------------------------------------------------------------------------------
// Command 10: state
// ---------------------------------------------------------------------------------------------------

void WriteCallStack(IBuffer* reply, VMExec* context, bool include)
{
    // MISSING takes the place of the argument count when the stack was not asked for.
    if (!include) {
        reply->WriteU32(MISSING);
        return;
    }
    reply->WriteU32(uint32_t(Variable_ArgumentCount));
    for (int i = 0; i < Variable_ArgumentCount && i < 16; ++i) GetDebugValue(&Variable_Arguments[i], reply);
    int at = reply->GetPosition();
    reply->WriteU32(0);
    uint32_t m = 0;
    // A call record sits at the frame pointer, and its link gives the next frame as a distance
    // back from the end of the stack: a stack of 4096 bytes and a link of 256 lead to stackBase +
    // 3840. The walk ends when the call depth is used up, at the stack top or at a record without
    // code.
    uint8_t* frame = context->framePointer;
    CVariableList* locals = context->locals;
    (void)locals;
    for (int depth = context->callDepth; depth > 0 && frame != context->stackTop; --depth) {
        const auto* record = reinterpret_cast<const SVMCallRecord*>(frame);
        if (record->code == nullptr) break;
        reply->WriteU64(uint64_t(reinterpret_cast<uintptr_t>(record->code->GetData())));
        reply->WriteU32(uint32_t(record->returnPc));
        reply->WriteU32(uint32_t(record->self != nullptr ? record->self->i_id : -1));
        reply->WriteU32(uint32_t(record->other != nullptr ? record->other->i_id : -1));
        // Held to the range 0 to 16, and the clamped number is the one sent, so count and values
        // agree.
        int c = record->argumentCount < 0 ? 0 : (record->argumentCount > 16 ? 16 : record->argumentCount);
        reply->WriteU32(uint32_t(c));
        for (int i = 0; i < c; ++i) GetDebugValue(&record->savedArguments[i], reply);
        GetDebugVariables(reply, record->locals, true);
        m++;
        frame = context->stackBase + context->stackSize - record->link;
    }
    int end = reply->GetPosition();
    reply->Seek(0, at);
    reply->WriteU32(m);
    reply->Seek(0, end);
}

void WriteRenderState(IBuffer* reply, bool include)
{
    if (!include) {
        reply->WriteU32(0);
        return;
    }
    reply->WriteU32(35);
    g_RenderStateManager.WriteStates(reply);
    reply->WriteU32(Draw_GetColourPacked());
    reply->WriteU32(Draw_GetAlphaByte());
    reply->WriteU32(g_GraphicsDisplay.mode3D ? 1u : 0u);
}

void WriteSurfaceList(IBuffer* reply, bool include)
{
    if (!include) {
        reply->WriteU32(0);
        return;
    }
    int textures = GR_Texture_Count();
    reply->WriteS32(textures);
    // Without textures the list ends after this one number, with neither the application surface
    // nor a surface count.
    if (textures <= 0) return;
    reply->WriteS32(g_ApplicationSurface);
    int at = reply->GetPosition();
    reply->WriteU32(0);
    // The callback captures nothing, so the reply and the running count travel through its
    // argument pointer. The count is known only after the walk and is patched over the 0 written
    // above.
    struct SCount {
        IBuffer* reply;
        uint32_t count;
    } walk{reply, 0};
    GR_Surface_ForEachId(
        [](int id, void* argument) {
            auto* w = static_cast<SCount*>(argument);
            w->reply->WriteU32(uint32_t(id));
            w->count++;
        },
        &walk);
    int end = reply->GetPosition();
    reply->Seek(0, at);
    reply->WriteU32(walk.count);
    reply->Seek(0, end);
}

void ReadState(SDebugRequest* request, IBuffer* reply)
{
    // The bits choose the optional parts: 1 instances, 2 render state, 4 surfaces, 8 globals, 16
    // locals, 32 the self instance, 64 the call stack. Flags 72 asks for globals and the call
    // stack.
    int32_t flags = request->S32();
    if (!request->Ok()) return;
    reply->WriteU32(Run_Paused ? 1u : 0u);
    // A running game gets a short answer, as there is no stopped code to describe; the first word
    // tells the client which layout follows.
    if (!Run_Paused) {
        GetDebugVariables(reply, Variable_GetGlobalList(), (flags & 8) != 0);
        GetDSCounts(reply);
        GetDebugInstanceList(reply, (flags & 1) != 0);
        return;
    }
    WriteMemory(reply);
    VMExec* context = VM_CurrentContext;
    if (context != nullptr) {
        reply->WriteU64(uint64_t(reinterpret_cast<uintptr_t>(context->codeData)));
        reply->WriteU32(uint32_t(context->pc));
        reply->WriteU32(uint32_t(context->self != nullptr ? context->self->i_id : -1));
        reply->WriteU32(uint32_t(context->other != nullptr ? context->other->i_id : -1));
        GetDebugVariables(reply, context->locals, (flags & 16) != 0);
        if ((flags & 32) != 0 && context->self != nullptr) {
            reply->WriteU32(1);
            GetDebugInstance(reply, context->self);
        } else {
            reply->WriteU32(0);
        }
        WriteCallStack(reply, context, (flags & 64) != 0);
    } else {
        // Paused with no code running: all ones stands where the code address would, and the
        // globals follow directly.
        reply->WriteU64(~uint64_t(0));
    }
    GetDebugVariables(reply, Variable_GetGlobalList(), (flags & 8) != 0);
    Debug_WriteOutput(reply);
    GetDSCounts(reply);
    GetDebugInstanceList(reply, (flags & 1) != 0);
    WriteRenderState(reply, (flags & 2) != 0);
    WriteSurfaceList(reply, (flags & 4) != 0);
    Debug_WriteErrorText(reply);
}

// ---------------------------------------------------------------------------------------------------
// Commands 11, 12, 15, 16, 17
// ---------------------------------------------------------------------------------------------------

void ReadArrays(SDebugRequest* request, IBuffer* reply)
{
    uint32_t n = request->U32();
    if (!request->Ok()) return;
    int at = reply->GetPosition();
    reply->WriteU32(n);
    uint32_t written = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t handle = request->U64();
        int32_t first = request->S32();
        if (!request->Ok()) break;
        Debug_WriteArrayWindow(reply, handle, first);
        written++;
    }
    if (written != n) {
        int end = reply->GetPosition();
        reply->Seek(0, at);
        reply->WriteU32(written);
        reply->Seek(0, end);
    }
}

void ReadDSViews(SDebugRequest* request, IBuffer* reply)
{
    uint32_t n = request->U32();
    if (!request->Ok()) return;
    int at = reply->GetPosition();
    reply->WriteU32(n);
    uint32_t written = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t kind = request->U32();
        int32_t id = request->S32();
        int32_t start = request->S32();
        if (!request->Ok()) break;
        // The entry is echoed before the lookup, so an unknown kind still takes these three words.
        // A negative start is echoed as 0 but passed on unchanged.
        reply->WriteU32(kind);
        reply->WriteU32(uint32_t(id));
        reply->WriteU32(uint32_t(start < 0 ? 0 : start));
        switch (kind) {
        case DEBUG_DS_LIST: GetDSList(reply, id, start); break;
        case DEBUG_DS_MAP: GetDSMap(reply, id, start); break;
        case DEBUG_DS_STACK: GetDSStack(reply, id, start); break;
        case DEBUG_DS_QUEUE: GetDSQueue(reply, id, start); break;
        case DEBUG_DS_PRIORITY: GetDSPriority(reply, id, start); break;
        case DEBUG_DS_GRID: GetDSGrid(reply, id, start); break;
        default: break;
        }
        written++;
    }
    if (written != n) {
        int end = reply->GetPosition();
        reply->Seek(0, at);
        reply->WriteU32(written);
        reply->Seek(0, end);
    }
}

void ReadBuffers(SDebugRequest* request, IBuffer* reply)
{
    int32_t n = request->S32();
    if (!request->Ok()) return;
    int at = reply->GetPosition();
    reply->WriteU32(uint32_t(n));
    int32_t written = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t id = request->S32();
        uint32_t block = request->U32();
        if (!request->Ok()) break;
        reply->WriteU32(uint32_t(id));
        written++;
        // The packet being read sits in the buffer pool too; its id is answered as missing, so it
        // is not shown as a buffer of the game.
        IBuffer* buffer = id == s_RequestBufferId ? nullptr : BufferPool_Get(id);
        if (buffer == nullptr) {
            reply->WriteU32(MISSING);
            continue;
        }
        int size = buffer->GetSize();
        // A block past the end shows the last one: with 2500 bytes, block 5 would start at 5120,
        // so start becomes 2048 and length 452. An empty buffer gives 0 and 0. The 64-bit product
        // holds any block number.
        int64_t start = int64_t(block) * BLOCK;
        if (start >= size) start = size > 0 ? int64_t((size - 1) / BLOCK) * BLOCK : 0;
        int64_t length = size - start < BLOCK ? size - start : BLOCK;
        if (length < 0) length = 0;
        reply->WriteU32(uint32_t(size));
        reply->WriteU32(uint32_t(buffer->GetType()));
        reply->WriteU32(uint32_t(buffer->GetAlignment()));
        reply->WriteU32(uint32_t(buffer->GetPosition()));
        reply->WriteU32(uint32_t(start));
        reply->WriteU32(uint32_t(length));
        if (length > 0) {
            int position = reply->GetPosition();
            reply->CopyFromMemory(buffer->GetData(), size, int(start), int(length), position, true, false, false);
            reply->Seek(0, position + int(length));
        }
    }
    // A negative count runs no pass and is patched to 0 here.
    if (written != n) {
        int end = reply->GetPosition();
        reply->Seek(0, at);
        reply->WriteU32(uint32_t(written));
        reply->Seek(0, end);
    }
}

void SetDSValue(SDebugRequest* request, IBuffer* reply)
{
    uint32_t kind = request->U32();
    int32_t id = request->S32();
    int32_t index = request->S32();
    // Only the grid uses the second index, but it is read for every kind, since the value's fields
    // come right behind it.
    int32_t second = request->S32();
    uint32_t isString = request->U32();
    Value value;
    // The text is handed over to the value and not freed here; Value_Free is called on both ways
    // out.
    if (isString == 1) {
        char* text = request->String();
        if (text != nullptr) Value_SetStringOwned(&value, text);
    } else {
        Value_SetReal(&value, request->F64());
    }
    // Nothing has been changed yet, so a damaged request leaves the structure as it was.
    if (!request->Ok()) {
        Value_Free(&value);
        return;
    }
    bool done = false;
    switch (kind) {
    case DEBUG_DS_LIST: done = SetDSList(id, index, &value); break;
    case DEBUG_DS_MAP: done = SetDSMap(id, index, &value); break;
    case DEBUG_DS_STACK: done = SetDSStack(id, index, &value); break;
    case DEBUG_DS_QUEUE: done = SetDSQueue(id, index, &value); break;
    case DEBUG_DS_PRIORITY: done = SetDSPriority(id, index, &value); break;
    case DEBUG_DS_GRID: done = SetDSGrid(id, index, second, &value); break;
    default: break;
    }
    Value_Free(&value);
    reply->WriteU32(done ? 1u : 0u);
}

// The pixels of a texture or a surface's texture as a new RGBA copy; null when they cannot be read.
uint8_t* ReadPixels(int textureId, bool surface, int* width, int* height)
{
    if (!Graphics::IsInitialised()) return nullptr;
    // Drawing still queued must reach the texture before its pixels are read.
    Graphics::Flush();
    SGLTexture* texture = GR_Texture_GetGLTexture(textureId);
    if (texture == nullptr) return nullptr;
    *width = GLTexture_GetWidth(texture);
    *height = GLTexture_GetHeight(texture);
    if (*width <= 0 || *height <= 0) return nullptr;
    return surface ? Graphics::ReadSurfacePixels(texture, 0, 0, *width, *height)
                   : Graphics::ReadTexturePixels(texture, 0, 0, *width, *height);
}

void ReadPixelsCommand(SDebugRequest* request, IBuffer* reply)
{
    int32_t n = request->S32();
    if (!request->Ok()) return;
    int at = reply->GetPosition();
    reply->WriteU32(uint32_t(n));
    int32_t written = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t id = request->S32();
        uint32_t isTexture = request->U32();
        if (!request->Ok()) break;
        written++;
        int textureId = id, surfaceId = -1;
        if (isTexture == 0) {
            // A surface is read through its texture; a surface that is gone gives -1 and no read.
            SSurface* surface = GR_Surface_Get(id);
            textureId = surface != nullptr ? surface->textureId : -1;
            surfaceId = id;
        }
        int width = 0, height = 0;
        uint8_t* pixels = textureId >= 0 ? ReadPixels(textureId, isTexture == 0, &width, &height) : nullptr;
        if (pixels == nullptr) {
            // This one word ends the entry; otherwise texture id, surface id (-1 for a texture),
            // width, height, byte count and pixels are sent.
            reply->WriteS32(-1);
            continue;
        }
        int bytes = width * height * 4;
        reply->WriteS32(textureId);
        reply->WriteS32(surfaceId);
        reply->WriteU32(uint32_t(width));
        reply->WriteU32(uint32_t(height));
        reply->WriteU32(uint32_t(bytes));
        reply->WriteBytes(pixels, 1, bytes);
        MemoryManager::Free(pixels);
    }
    if (written != n) {
        int end = reply->GetPosition();
        reply->Seek(0, at);
        reply->WriteU32(uint32_t(written));
        reply->Seek(0, end);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------------------------------

int Debug_RequestBufferId()
{
    return s_RequestBufferId;
}

// Runs the watch as if inside the stopped code, with its self, other and locals. Meanwhile errors
// are caught and error dialogs are off, so a bad expression turns into a text in the result and
// does not stop the game. VM_CurrentContext is null on return, and a caller that still needs it
// must restore it, as ReadWatches does.
void Debug_EvaluateWatch(VMBuffer* code, Value* result)
{
    if (s_WatchInstance == nullptr) s_WatchInstance = new CInstance(0.0f, 0.0f, 0, 0, false);
    Value_SetReal(result, 0.0);
    VMExec* running = VM_CurrentContext;
    CInstance* self = running != nullptr ? running->self : s_WatchInstance;
    CInstance* other = running != nullptr ? running->other : s_WatchInstance;
    bool catchMode = Debug_ErrorCatchMode;
    bool dialogs = g_CommandLine.showErrors;
    Debug_ErrorCatchMode = true;
    g_CommandLine.showErrors = false;
    Code_ErrorHappened = false;
    bool checked = VM_RunWatch(code, self, other, running != nullptr ? running->locals : nullptr, result);
    VM_CurrentContext = nullptr;
    if (!checked || Code_ErrorHappened) Value_SetString(result, "Unable to evaluate");
    // Cleared again so that the watch's error is not taken for one of the game; the two modes go
    // back to their saved values, not to fixed ones.
    Code_ErrorHappened = false;
    Debug_ErrorCatchMode = catchMode;
    g_CommandLine.showErrors = dialogs;
}

void Debug_ReadCommand(int command, IBuffer* reply, SDebugRequest* request)
{
    switch (command) {
    case 1: ReadUpdate(request, reply); break;
    case 7: ReadInstances(request, reply); break;
    case 9: ReadWatches(request, reply); break;
    case 10: ReadState(request, reply); break;
    case 11: ReadArrays(request, reply); break;
    case 12: ReadDSViews(request, reply); break;
    case 15: ReadBuffers(request, reply); break;
    case 16: SetDSValue(request, reply); break;
    case 17: ReadPixelsCommand(request, reply); break;
    // Also reached by a batch inside a batch, as 18 is handled only in Debug_ProcessReadPacket.
    default: g_Console.Output("Debug_ReadCommand: unknown command %d\n", command); break;
    }
}

void Debug_ProcessReadPacket(int command, kjSocket* socket, IBuffer* reply, const uint8_t* packet, int length)
{
    // The request has a buffer id of its own while it is read; the buffers command never hands it out.
    s_RequestBufferId = BufferPool_CreateFromMemory(const_cast<uint8_t*>(packet), length, false);
    SDebugRequest request(packet, length);
    Debug_BeginReply(reply, uint32_t(command));
    request.Skip(16);
    if (command == 18) {
        int32_t n = request.S32();
        reply->WriteU32(uint32_t(n));
        for (int32_t i = 0; i < n && request.Ok(); ++i) {
            int32_t sub = request.S32();
            if (!request.Ok()) break;
            reply->WriteU32(uint32_t(sub));
            Debug_ReadCommand(sub, reply, &request);
        }
    } else {
        Debug_ReadCommand(command, reply, &request);
    }
    // A request that ends before its fields gets no reply.
    if (request.Ok()) Debug_SendReply(socket, reply);
    // There is no return between creating this buffer and here, so the pool entry and the id end
    // together even for a damaged request.
    BufferPool_Delete(s_RequestBufferId);
    s_RequestBufferId = -1;
}
