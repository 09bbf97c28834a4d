// DebugFile_fuzz: libFuzzer target over the debug-information file: the input is the whole file; every
// list it gives is then asked what the code objects and the error reports ask (line tables with their
// pairs, source texts, instance names), past both ends too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Files/Runner/DebugFile.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Each chunk prints its line; nobody reads them here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size > 0x100000) return 0;
    if (!MemoryManager::Initialised()) MemoryManager::Init();
    // The file as the runner keeps it: a block of exactly its size.
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size) + 1, __FILE__, __LINE__, false));
    if (size > 0) std::memcpy(data, input, size);
    DebugFile_Load(data, uint32_t(size));

    volatile uint32_t sink = 0;
    for (int k = -1; k < 8; k++) {
        uint32_t words = 0;
        const uint8_t* table = DebugFile_GetLineTable(k, &words);
        for (uint32_t i = 0; table != nullptr && i < words; i++) sink = sink + table[4 * i] + table[4 * i + 3];
        if (const char* source = DebugFile_GetSource(k)) sink = sink + uint32_t(std::strlen(source));
    }
    int instances = DebugFile_GetInstanceCount();
    for (int i = -1; i <= instances && i < 64; i++) {
        if (const char* name = DebugFile_GetInstanceName(i)) sink = sink + uint32_t(std::strlen(name));
    }
    DebugFile_Clear();
    MemoryManager::Free(data);
    return 0;
}
