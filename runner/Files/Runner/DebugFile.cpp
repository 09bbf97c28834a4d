// DebugFile: the debug-information file beside the data file: line tables and source texts of the code
// entries, and the names of the room instances that carry creation code.
#include "Files/Runner/DebugFile.h"

#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Runner/Runner_Form.h"

namespace {

struct SDebugState {
    const uint8_t* base;
    uint32_t size;
    const uint8_t* lineTables;
    uint32_t lineTableCount;
    const uint8_t* sources;
    uint32_t sourceCount;
    const uint8_t* instances;
    uint32_t instanceCount;
};

SDebugState s_Debug = {};

// The list {u32 count, count u32 offsets} at the start of a body, checked against the body.
bool ReadList(const uint8_t* body, uint32_t length, const uint8_t** list, uint32_t* count)
{
    if (length < 4 || DataFile_U32(body) > (length - 4) / 4) return false;
    *count = DataFile_U32(body);
    *list = body + 4;
    return true;
}

// The entry k of a list as a debug-file offset with at least bytes bytes after it; 0 when none.
uint32_t Entry(const uint8_t* list, uint32_t count, int k, uint32_t bytes)
{
    if (list == nullptr || k < 0 || uint32_t(k) >= count) return 0;
    uint32_t offset = DataFile_U32(list + 4 * uint32_t(k));
    if (offset == 0 || offset > s_Debug.size || s_Debug.size - offset < bytes) return 0;
    return offset;
}

// The NUL-terminated text at a debug-file offset, null when it is not one.
const char* Text(uint32_t offset)
{
    if (offset == 0 || offset >= s_Debug.size) return nullptr;
    const char* text = reinterpret_cast<const char*>(s_Debug.base + offset);
    return memchr(text, 0, s_Debug.size - offset) != nullptr ? text : nullptr;
}

}  // namespace

bool DebugFile_Load(const uint8_t* data, uint32_t size)
{
    DebugFile_Clear();
    s_Debug.base = data;
    s_Debug.size = size;
    if (data == nullptr || size < 8 || DataFile_U32(data + 4) != size - 8) return true;
    uint32_t at = 8;
    while (size - at >= 8) {
        const uint8_t* header = data + at;
        uint32_t length = DataFile_U32(header + 4);
        char tag[DATAFILE_TAG_TEXT_SIZE];
        DataFile_TagText(header, tag);
        g_Console.Output("Process Chunk: %s   %d\n", tag, int(length));
        if (length > size - at - 8) break;
        const uint8_t* body = header + 8;
        if (length != 0) {
            if (memcmp(header, "DBGI", 4) == 0) DBGI_Load(body, length, data);
            else if (memcmp(header, "SCPT", 4) == 0) DebugSCPT_Load(body, length, data);
            else if (memcmp(header, "INST", 4) == 0) INST_Load(body, length, data);
        }
        at += 8 + length;
    }
    return true;
}

bool DBGI_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    return ReadList(body, length, &s_Debug.lineTables, &s_Debug.lineTableCount);
}

bool DebugSCPT_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    return ReadList(body, length, &s_Debug.sources, &s_Debug.sourceCount);
}

bool INST_Load(const uint8_t* body, uint32_t length, const uint8_t*)
{
    return ReadList(body, length, &s_Debug.instances, &s_Debug.instanceCount);
}

const uint8_t* DebugFile_GetLineTable(int k, uint32_t* wordCount)
{
    *wordCount = 0;
    uint32_t offset = Entry(s_Debug.lineTables, s_Debug.lineTableCount, k, 4);
    if (offset == 0) return nullptr;
    uint32_t n = DataFile_U32(s_Debug.base + offset);
    if (n > (s_Debug.size - offset - 4) / 4) return nullptr;
    *wordCount = n;
    return s_Debug.base + offset + 4;
}

const char* DebugFile_GetSource(int k)
{
    uint32_t offset = Entry(s_Debug.sources, s_Debug.sourceCount, k, 4);
    return offset != 0 ? Text(DataFile_U32(s_Debug.base + offset)) : nullptr;
}

const char* DebugFile_GetInstanceName(int i)
{
    uint32_t offset = Entry(s_Debug.instances, s_Debug.instanceCount, i, 4);
    return offset != 0 ? Text(DataFile_U32(s_Debug.base + offset)) : nullptr;
}

int DebugFile_GetInstanceCount()
{
    return s_Debug.instances != nullptr ? int(s_Debug.instanceCount) : 0;
}

void DebugFile_Clear()
{
    s_Debug = {};
}
