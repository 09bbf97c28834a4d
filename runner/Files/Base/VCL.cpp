// VCL: small text helpers of the base library.
#include "Files/Base/VCL.h"

#include <cstring>

#include "Platform/MemoryManager.h"

namespace {

bool IsKept(char c)
{
    return static_cast<signed char>(c) >= 33;
}

// Copies length characters of text into *dest, reusing its block when it is large enough.
void CopyInto(char** dest, const char* text, size_t length)
{
    uint32_t need = static_cast<uint32_t>(length) + 1;
    if (*dest == nullptr || MemoryManager::GetSize(*dest) < need) {
        MemoryManager::Free(*dest);
        *dest = static_cast<char*>(MemoryManager::Alloc(need, "Files/Base/VCL", __LINE__, true));
    }
    std::memmove(*dest, text, length);
    (*dest)[length] = '\0';
}

}  // namespace

void VCL_Trim(char** dest, const char* src)
{
    if (src == nullptr) src = "";
    size_t length = std::strlen(src);
    size_t first = 0;
    while (first < length && !IsKept(src[first])) ++first;
    size_t last = length;
    while (last > first && !IsKept(src[last - 1])) --last;
    CopyInto(dest, src + first, last - first);
}
