// ObjectLoad_fuzz: libFuzzer target over the OBJT loader as the chunk loop runs it: the input is a whole
// data-file image whose first byte is the format version and whose OBJT chunk body starts at offset 4.
// Every failure must be a recorded data-file fault (the start-up then ends with "Damaged data file: ..."),
// never a partial registry; small games that load also build their per-event lists.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Each chunk prints its line; nobody reads them here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 8 || size > 0x100000) return 0;
    if (!MemoryManager::Initialised()) MemoryManager::Init();
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, false));
    std::memcpy(data, input, size);
    Runner_SetGameData(data, uint32_t(size));
    Data_FormatVersion = data[0] % 16;
    g_LoadedGame.bytecodeVersion = Data_FormatVersion;
    DataFile_ClearFault();
    Object_Init();

    static const uint8_t TAG[4] = {'O', 'B', 'J', 'T'};
    bool loaded = ProcessChunk(TAG, data + 4, uint32_t(size - 4), nullptr);
    if (!loaded && std::strncmp(DataFile_FaultText(), "Damaged data file: ", 19) != 0) {
        std::fprintf(stderr, "the OBJT chunk failed without a data-file fault: \"%s\"\n", DataFile_FaultText());
        std::abort();
    }
    if (loaded && Object_GetCount() <= 64) Object_BuildEventLists();

    Object_FreeEventLists();
    Object_FreeAll();
    DataFile_ClearFault();
    Runner_SetGameData(nullptr, 0);
    return 0;
}
