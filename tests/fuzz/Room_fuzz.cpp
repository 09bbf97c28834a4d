// Room_fuzz: libFuzzer target over the ROOM reader: the input is a whole data-file image whose first
// byte is the format version and whose ROOM chunk body starts at offset 4; loaded rooms also make a live
// room with their instances and tiles.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Code/Code_Function.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8 || size > 0x100000) return 0;
    // The loader reads the image the runner keeps in memory.
    auto* image = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, false));
    std::memcpy(image, data, size);
    g_LoadedGame.data = image;
    g_LoadedGame.size = uint32_t(size);
    Data_FileBase = image;
    Data_FileSize = uint32_t(size);
    Data_FormatVersion = data[0] % 16;
    DataFile_ClearFault();
    Room_Init();
    if (Room_Load(image + 4, uint32_t(size - 4), image) && Room_Count() <= 16) {
        for (int i = 0; i < Room_Count(); ++i) {
            CRoom live;
            live.CreateFromRoom(Room_Get(i), true);
            live.SortTiles();
        }
    }
    Room_FreeAll();
    Code_FreeEntries();
    DataFile_ClearFault();
    g_LoadedGame.data = nullptr;
    g_LoadedGame.size = 0;
    Data_FileBase = nullptr;
    Data_FileSize = 0;
    MemoryManager::Free(image);
    return 0;
}
