// Runner_Form: the loaded game's state that other subsystems ask for (the project name and the string table for now).
#include "Files/Runner/Runner_Form.h"

#include <cstring>

#include "Platform/MemoryManager.h"

static char* s_ProjectName = nullptr;

static struct {
    const uint8_t* file;
    uint32_t fileSize;
    const uint8_t* offsets;  // count little-endian u32, possibly unaligned
    int32_t count;
} s_Strings;

const char* Runner_GetProjectName()
{
    return s_ProjectName != nullptr ? s_ProjectName : "";
}

void Runner_SetProjectName(const char* name)
{
    MemoryManager::Free(s_ProjectName);
    s_ProjectName = nullptr;
    if (name == nullptr || name[0] == '\0') return;
    size_t length = strlen(name);
    s_ProjectName = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + 1), __FILE__, __LINE__, true));
    memcpy(s_ProjectName, name, length);
}

void DataFile_SetStringTable(const uint8_t* file, uint32_t fileSize, const uint8_t* offsets, int32_t count)
{
    if (file == nullptr || offsets == nullptr || count < 0) {
        s_Strings = {};
        return;
    }
    s_Strings = {file, fileSize, offsets, count};
}

const char* DataFile_GetString(int32_t index)
{
    if (s_Strings.file == nullptr || index < 0 || index >= s_Strings.count) return nullptr;
    uint32_t offset;
    memcpy(&offset, s_Strings.offsets + 4 * index, 4);
    if (offset == 0 || offset > s_Strings.fileSize || s_Strings.fileSize - offset < 5) return nullptr;
    uint32_t length;
    memcpy(&length, s_Strings.file + offset, 4);
    if (length > s_Strings.fileSize - offset - 5) return nullptr;  // the text and its terminating zero
    const char* text = reinterpret_cast<const char*>(s_Strings.file + offset + 4);
    return text[length] == '\0' ? text : nullptr;
}
