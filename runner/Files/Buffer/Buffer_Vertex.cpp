// Buffer_Vertex: script-defined vertex formats and their table.
#include "Files/Buffer/Buffer_Vertex.h"

#include "Files/Graphics_API/CommonOpenGL/Graphics_FunctionsM.h"
#include "Platform/MemoryManager.h"

namespace {

SVertexFormat** s_Formats = nullptr;
int32_t s_FormatCount = 0;

}  // namespace

SVertexFormat* VertexFormat_Get(int32_t handle)
{
    if (handle < VERTEX_FORMAT_HANDLE_BIT) return nullptr;
    int32_t slot = handle & ~VERTEX_FORMAT_HANDLE_BIT;
    if (slot < 0 || slot >= s_FormatCount) return nullptr;
    return s_Formats[slot];
}

void VertexFormat_Register(SVertexFormat* format)
{
    int32_t slot = 0;
    while (slot < s_FormatCount && s_Formats[slot] != nullptr) slot++;
    if (slot == s_FormatCount) {
        MemoryManager::ReAllocTyped(&s_Formats, static_cast<uint32_t>(sizeof(SVertexFormat*) * (s_FormatCount + 1)),
                                    __FILE__, __LINE__);
        s_FormatCount++;
    }
    s_Formats[slot] = format;
    format->handle = slot | VERTEX_FORMAT_HANDLE_BIT;
}

void VertexFormat_Free(SVertexFormat* format)
{
    if (format == nullptr) return;
    for (int32_t slot = 0; slot < s_FormatCount; slot++)
        if (s_Formats[slot] == format) s_Formats[slot] = nullptr;
    VertexFormat_FreeGLElements(format);
    MemoryManager::Free(format->elements);
    MemoryManager::Free(format);
}
